// The run tables of a compiled project: made from the graph, written out for
// people to read.
#include "grammar/runtable.h"

#include <sstream>
#include <string>
#include <unordered_map>

#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/production_br.h"
#include "grammar/production_cond.h"
#include "grammar/production_count.h"
#include "grammar/production_if.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_t.h"

namespace {

using SStep = CRunTable::SStep;

// Script code on one line: runs of white space become one blank, and a long
// text is cut, as a listing names the code rather than shows it.
std::string OneLine(const std::string& code)
{
    constexpr size_t kLongest = 60;
    std::string line;
    bool blank = false;
    for (const char c : code) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = !line.empty();
            continue;
        }
        if (blank) line += ' ';
        blank = false;
        line += c;
    }
    if (line.size() > kLongest) line = line.substr(0, kLongest - 3) + "...";
    return line;
}

// The largest token number an alternatives node's dense row holds.
constexpr int32_t kDenseRowTokens = 1 << 16;

std::vector<int32_t> Members(const CBSet& set)
{
    std::vector<int32_t> members;
    for (int32_t n = set.First(); n >= 0; n = set.Next(n)) members.push_back(n);
    return members;
}

// Numbers the nodes of one production into its steps. A chain's nodes get
// consecutive numbers; the chains of their bodies come after the chain.
class CTableBuilder {
public:
    CTableBuilder(std::vector<SStep>& steps,
                  const std::unordered_map<const CProduction_LINK*, int32_t>& productions,
                  const CRunTable::ScannerNumber& scannerNumber)
        : m_steps(steps), m_productions(productions), m_scannerNumber(scannerNumber)
    {}

    // The step `first` becomes, with the rest of its chain; `kNone` for none.
    int32_t Chain(CProduction* first)
    {
        if (!first) return CRunTable::kNone;
        std::vector<CProduction*> chain;
        for (CProduction* node = first; node && m_index.count(node) == 0;
             node = node->GetNextSibling()) {
            m_index[node] = static_cast<int32_t>(m_steps.size());
            m_steps.emplace_back();
            chain.push_back(node);
        }
        for (CProduction* node : chain) {
            const int32_t at = m_index[node];
            SStep step = Make(*node);
            m_steps[static_cast<size_t>(at)] = std::move(step);
        }
        return m_index[first];
    }

private:
    SStep Make(CProduction& node)
    {
        SStep step;
        step.kind = node.GetType();
        step.node = &node;
        if (CProduction* next = node.GetNextSibling()) step.next = m_index[next];
        const CProduction::SAnalysisWords words = node.GetAnalysisWords();
        step.breakSym = words.breakSym;
        step.skipSym = words.skipSym;
        step.atRuleEnd = node.IsAtRuleEnd();
        if (const CNodeScanner* scanner = node.GetNextScanner())
            step.scanner = m_scannerNumber ? m_scannerNumber(scanner) : CRunTable::kNone;
        switch (step.kind) {
        case ENodeKind::T:
            step.symbol = node.GetSym();
            step.code = OneLine(static_cast<CProduction_T&>(node).GetActionText());
            break;
        case ENodeKind::NT: {
            auto& call = static_cast<CProduction_NT&>(node);
            step.inclusion = node.IsInclusion();
            const auto found = m_productions.find(call.GetLink());
            if (found != m_productions.end()) step.production = found->second;
            break;
        }
        case ENodeKind::ALT: {
            const auto& alternatives = static_cast<CProduction_ALT&>(node);
            for (const auto& [token, alternative] : alternatives.GetTokenAlts())
                step.decisions.emplace_back(token, Chain(alternative));
            for (const auto& [token, at] : step.decisions) {
                // A number far beyond the registered tokens stays off the row
                // (the run then finds its step among the decisions).
                if (token < 0 || token > kDenseRowTokens) continue;
                if (static_cast<size_t>(token) >= step.row.size())
                    step.row.resize(static_cast<size_t>(token) + 1, CRunTable::kNone);
                step.row[static_cast<size_t>(token)] = at;
            }
            // An alternative no token chooses (its tokens went to another in
            // an LL(1) conflict) still has its steps, for a listing to show.
            for (const auto& [position, alternative] : alternatives) Chain(alternative);
            break;
        }
        case ENodeKind::OPT:
        case ENodeKind::OREP:
        case ENodeKind::REP:
            step.first = Members(node.GetStoredFirstSet());
            step.body = Chain(node.GetFirstChild());
            break;
        case ENodeKind::COUNT: {
            const auto& count = static_cast<const CProduction_COUNT&>(node);
            step.first = Members(node.GetStoredFirstSet());
            step.minCount = count.GetMinLoopCount();
            step.maxCount = count.GetMaxLoopCount();
            step.body = Chain(node.GetFirstChild());
            break;
        }
        case ENodeKind::COND:
            step.code = OneLine(static_cast<CProduction_COND&>(node).GetCondition());
            step.body = Chain(node.GetFirstChild());
            break;
        case ENodeKind::IF: {
            auto& branch = static_cast<CProduction_IF&>(node);
            step.code = OneLine(branch.GetCondition());
            step.body = Chain(branch.GetIfBranch());
            step.elseBody = Chain(branch.GetElseBranch());
            break;
        }
        case ENodeKind::SEM:
            step.code = OneLine(node.GetText());
            break;
        case ENodeKind::BR:
            step.symbol = node.GetSym();
            break;
        default:
            break;
        }
        return step;
    }

    std::vector<SStep>& m_steps;
    const std::unordered_map<const CProduction_LINK*, int32_t>& m_productions;
    const CRunTable::ScannerNumber& m_scannerNumber;
    std::unordered_map<const CProduction*, int32_t> m_index;
};

// Whether a run without actions may pass over the action `step`: it is not
// the last of its chain (whose value is the chain's), consumes no EPS, and
// the step after it waits already with its machine, as the compilation
// left it (the action would only write it again).
bool Passable(const std::vector<SStep>& steps, const SStep& step)
{
    if (step.kind != ENodeKind::SEM || step.next == CRunTable::kNone) return false;
    if (step.node->IsEmptyAlternative()) return false;
    const SStep& next = steps[static_cast<size_t>(step.next)];
    return next.node->GetRtnMachine() == step.node->GetMachine();
}

// Each step's `quietNext`.
void QuietNext(std::vector<SStep>& steps)
{
    for (SStep& step : steps) {
        int32_t next = step.next;
        while (next != CRunTable::kNone && Passable(steps, steps[static_cast<size_t>(next)]))
            next = steps[static_cast<size_t>(next)].next;
        step.quietNext = next;
    }
}

std::string StepNumber(int32_t step)
{
    return step == CRunTable::kNone ? std::string("-") : std::to_string(step);
}

}  // namespace

CRunTable CRunTable::Build(const std::vector<CProduction_LINK*>& heads, TokenNames tokenNames,
                           const ScannerNumber& scannerNumber)
{
    CRunTable table;
    table.m_tokenNames = std::move(tokenNames);
    std::unordered_map<const CProduction_LINK*, int32_t> places;
    for (CProduction_LINK* head : heads) {
        if (!head || places.count(head) != 0) continue;
        places[head] = static_cast<int32_t>(table.m_productions.size());
        SProduction production;
        production.name = head->GetName();
        production.head = head;
        table.m_productions.push_back(std::move(production));
    }
    for (SProduction& production : table.m_productions) {
        auto* head = const_cast<CProduction_LINK*>(production.head);
        CTableBuilder(production.steps, places, scannerNumber).Chain(head->GetFirstChild());
    }
    for (SProduction& production : table.m_productions) QuietNext(production.steps);
    for (size_t p = 0; p < table.m_productions.size(); ++p) {
        const SProduction& production = table.m_productions[p];
        const auto at = static_cast<int32_t>(p);
        table.m_places.emplace(production.head, SPlace{at, kNone});
        for (size_t step = 0; step < production.steps.size(); ++step)
            table.m_places.emplace(production.steps[step].node,
                                   SPlace{at, static_cast<int32_t>(step)});
    }
    return table;
}

CRunTable CRunTable::BuildChain(CProduction& first)
{
    CRunTable table;
    table.m_productions.emplace_back();
    SProduction& production = table.m_productions.back();
    production.name = first.GetParentLinkName();
    const std::unordered_map<const CProduction_LINK*, int32_t> none;
    const ScannerNumber noNumbers;
    CTableBuilder(production.steps, none, noNumbers).Chain(&first);
    QuietNext(production.steps);
    for (size_t step = 0; step < production.steps.size(); ++step)
        table.m_places.emplace(production.steps[step].node, SPlace{0, static_cast<int32_t>(step)});
    return table;
}

const CRunTable::SProduction* CRunTable::Find(const std::string& name) const
{
    for (const SProduction& production : m_productions)
        if (production.name == name) return &production;
    return nullptr;
}

std::string CRunTable::TokenName(int32_t token) const
{
    const auto found = m_tokenNames.find(token);
    if (found != m_tokenNames.end() && !found->second.empty()) return found->second;
    return "#" + std::to_string(token);
}

std::string CRunTable::TokenList(const std::vector<int32_t>& tokens) const
{
    std::string text = "{";
    for (size_t i = 0; i < tokens.size(); ++i) text += (i ? " " : "") + TokenName(tokens[i]);
    return text + "}";
}

std::string CRunTable::Listing(const StepNote& note) const
{
    std::ostringstream out;
    for (const SProduction& production : m_productions) {
        out << "production " << production.name << " (" << production.steps.size()
            << (production.steps.size() == 1 ? " step)\n" : " steps)\n");
        // Step numbers right-aligned, kinds in a column of their own.
        const size_t width =
            production.steps.empty() ? 1 : std::to_string(production.steps.size() - 1).size();
        for (size_t at = 0; at < production.steps.size(); ++at) {
            const SStep& step = production.steps[at];
            std::string kind = NodeKindNames(step.kind).name;
            if (step.inclusion) kind = "INCL";
            const std::string number = std::to_string(at);
            out << std::string(2 + width - number.size(), ' ') << number << ' ' << kind
                << std::string(kind.size() < 5 ? 5 - kind.size() : 0, ' ') << " next "
                << StepNumber(step.next);
            switch (step.kind) {
            case ENodeKind::T:
                out << "  token " << TokenName(step.symbol);
                if (!step.code.empty()) out << "  action {" << step.code << '}';
                break;
            case ENodeKind::NT:
                out << "  call "
                    << (step.production == kNone
                            ? std::string("?")
                            : m_productions[static_cast<size_t>(step.production)].name);
                break;
            case ENodeKind::ALT:
                out << "  decide {";
                for (size_t i = 0; i < step.decisions.size(); ++i)
                    out << (i ? ", " : "") << TokenName(step.decisions[i].first) << " -> "
                        << step.decisions[i].second;
                out << '}';
                break;
            case ENodeKind::OPT:
            case ENodeKind::OREP:
            case ENodeKind::REP:
                out << "  first " << TokenList(step.first) << "  body " << StepNumber(step.body);
                break;
            case ENodeKind::COUNT:
                out << "  first " << TokenList(step.first) << "  passes " << step.minCount << ".."
                    << (step.maxCount == CProduction_COUNT::kNoMaximum
                            ? std::string("*")
                            : std::to_string(step.maxCount))
                    << "  body " << StepNumber(step.body);
                break;
            case ENodeKind::COND:
                out << "  while {" << step.code << "}  body " << StepNumber(step.body);
                break;
            case ENodeKind::IF:
                out << "  if {" << step.code << "}  then " << StepNumber(step.body) << "  else "
                    << StepNumber(step.elseBody);
                break;
            case ENodeKind::SEM:
                out << "  action {" << step.code << '}';
                break;
            case ENodeKind::BR:
                out << "  symbol " << TokenName(step.symbol);
                break;
            default:
                break;
            }
            if (step.breakSym != kNone) out << "  break " << TokenName(step.breakSym);
            if (step.skipSym != kNone) out << "  skip " << TokenName(step.skipSym);
            if (step.scanner != kNone) out << "  scanner " << step.scanner;
            if (step.atRuleEnd) out << "  rule end";
            if (note) out << note(production, step);
            out << '\n';
        }
    }
    return out.str();
}
