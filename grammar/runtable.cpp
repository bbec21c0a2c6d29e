// The run tables of a compiled project: made from the graph, written out for
// people to read.
#include "grammar/runtable.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <sstream>
#include <string>
#include <unordered_map>

#include "foundation/stackguard.h"
#include "foundation/whaterror.h"
#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/production_br.h"
#include "grammar/production_cond.h"
#include "grammar/production_count.h"
#include "grammar/production_if.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_t.h"
#include "runtime/symbol.h"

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

// A step's code as a listing shows it: a terminal's action, a condition, an
// action's code; empty for the others.
std::string Code(const SStep& step)
{
    if (!step.node) return {};
    switch (step.kind) {
    case ENodeKind::T:
        return OneLine(static_cast<const CProduction_T&>(*step.node).GetActionText());
    case ENodeKind::COND:
        return OneLine(static_cast<const CProduction_COND&>(*step.node).GetCondition());
    case ENodeKind::IF:
        return OneLine(static_cast<const CProduction_IF&>(*step.node).GetCondition());
    case ENodeKind::SEM:
        return OneLine(step.node->GetText());
    default:
        return {};
    }
}

std::vector<int32_t> Members(const CBSet& set)
{
    std::vector<int32_t> members;
    for (int32_t n = set.First(); n >= 0; n = set.Next(n)) members.push_back(n);
    return members;
}

// The token sets of a table's steps, each distinct set kept once.
class CSetPool {
public:
    explicit CSetPool(std::vector<CBSet>& sets) : m_sets(sets) {}

    // The number of `set`; `kNone` for the empty set.
    int32_t Number(const CBSet& set)
    {
        if (set.IsEmpty()) return CRunTable::kNone;
        const std::size_t hash = set.Hash();
        const auto [begin, end] = m_byHash.equal_range(hash);
        for (auto it = begin; it != end; ++it)
            if (m_sets[static_cast<size_t>(it->second)] == set) return it->second;
        const auto number = static_cast<int32_t>(m_sets.size());
        m_byHash.emplace(hash, number);
        m_sets.push_back(set);
        return number;
    }

private:
    std::vector<CBSet>& m_sets;
    // One entry per distinct set (almost every hash has one set): a list
    // beside each entry took a second block per set while the tables, the
    // compile's largest use of memory, are made.
    std::unordered_multimap<std::size_t, int32_t> m_byHash;
};

// Numbers the nodes of one production into its steps. A chain's nodes get
// consecutive numbers; the chains of their bodies come after the chain.
class CTableBuilder {
public:
    CTableBuilder(std::vector<SStep>& steps,
                  const std::unordered_map<const CProduction_LINK*, int32_t>& productions,
                  const CRunTable::ScannerNumber& scannerNumber, CSetPool& sets)
        : m_steps(steps), m_productions(productions), m_scannerNumber(scannerNumber), m_sets(sets)
    {}

    // The step `first` becomes, with the rest of its chain; `kNone` for none.
    int32_t Chain(CProduction* first)
    {
        if (!first) return CRunTable::kNone;
        // The chain's nodes take the next numbers up to the first node that
        // has one already (an earlier chain runs into it) or the chain's end.
        const size_t begin = m_steps.size();
        int32_t joins = CRunTable::kNone;
        for (CProduction* node = first; node; node = node->GetNextSibling()) {
            const auto [found, added] =
                m_index.try_emplace(node, static_cast<int32_t>(m_steps.size()));
            if (!added) {
                joins = found->second;
                break;
            }
            m_steps.emplace_back();
        }
        const size_t end = m_steps.size();
        if (begin == end) return joins;
        // Numbered first, made second: a step's bodies come after its chain.
        const CProduction* previous = nullptr;
        CProduction* node = first;
        for (size_t at = begin; at < end; ++at) {
            const int32_t next = at + 1 < end ? static_cast<int32_t>(at + 1) : joins;
            SStep step = Make(*node, previous, next);
            m_steps[at] = std::move(step);
            previous = node;
            node = node->GetNextSibling();
        }
        return static_cast<int32_t>(begin);
    }

private:
    // A structure's body or an alternative: a chain that runs in a block
    // scope of its own where its code declares names. Each nesting level
    // takes a few frames; where the thread's stack runs low the body's
    // steps are made on a stack segment, so a rule nested to its limit
    // costs heap, not the host's stack.
    int32_t Body(CProduction* first)
    {
        const int32_t at = utl::WithStackLeft([&] { return Chain(first); });
        if (at != CRunTable::kNone)
            m_steps[static_cast<size_t>(at)].ownScope = first->NeedsOwnScope();
        return at;
    }

    // An IF's branch: a body whose first step the IF tests as it tests a
    // structure's, and whether it may consume nothing.
    int32_t Branch(CProduction* first)
    {
        const int32_t at = Body(first);
        if (at == CRunTable::kNone) return at;
        SStep& step = m_steps[static_cast<size_t>(at)];
        step.firstSet = m_sets.Number(first->GetStoredFirstSet());
        step.secondSet = m_sets.Number(first->GetDbgFirstSet());
        step.nullable = first->IsNullableNode();
        Words(*first, step);
        return at;
    }

    // The break and skip symbols a token test reads.
    static void Words(const CProduction& node, SStep& step)
    {
        const CProduction::SAnalysisWords words = node.GetAnalysisWords();
        step.breakSym = BreakSymbol(words.breakSym);
        step.skipSym = words.skipSym;
    }

    // A node's break symbol in the step's byte: the analysis gives a node
    // only the symbol of a BREAK or an EXIT, or none.
    static int8_t BreakSymbol(int32_t symbol)
    {
        static_assert(morva::kTokenExitOk <= INT8_MAX && morva::kTokenExitErr <= INT8_MAX &&
                      morva::kTokenBreak <= INT8_MAX);
        if (symbol != CRunTable::kNone && symbol != morva::kTokenBreak &&
            symbol != morva::kTokenExitOk && symbol != morva::kTokenExitErr)
            throw CWhatErrorInternal("break symbol " + std::to_string(symbol));
        return static_cast<int8_t>(symbol);
    }

    // `previous`: the node before `node` in its chain, or null; `next`: the
    // step of the node after it.
    SStep Make(CProduction& node, const CProduction* previous, int32_t next)
    {
        SStep step;
        step.kind = node.GetType();
        step.node = &node;
        step.next = next;
        // Each kind keeps what its run reads: a terminal its scanners, a
        // structure the tokens that may begin it, code its machine.
        switch (step.kind) {
        case ENodeKind::T:
        case ENodeKind::ANY:
        case ENodeKind::NT:
            step.atRuleEnd = node.IsAtRuleEnd();
            step.nextScanner = node.GetNextScanner();
            if (const CNodeScanner* scanner = step.nextScanner)
                step.scanner = m_scannerNumber ? m_scannerNumber(scanner) : CRunTable::kNone;
            step.skipScanner = node.GetSkipScanner();
            break;
        case ENodeKind::ALT:
        case ENodeKind::OPT:
        case ENodeKind::OREP:
        case ENodeKind::REP:
        case ENodeKind::COND:
            step.firstSet = m_sets.Number(node.GetStoredFirstSet());
            break;
        case ENodeKind::COUNT:
            step.firstSet = m_sets.Number(node.GetStoredFirstSet());
            // The first pass of a required count also takes the second set.
            step.secondSet = m_sets.Number(node.GetDbgFirstSet());
            break;
        default:
            break;
        }
        if (step.firstSet != CRunTable::kNone || step.kind == ENodeKind::T ||
            step.kind == ENodeKind::ANY || step.kind == ENodeKind::SKIP ||
            step.kind == ENodeKind::ALT || step.kind == ENodeKind::OPT ||
            step.kind == ENodeKind::OREP || step.kind == ENodeKind::REP ||
            step.kind == ENodeKind::COUNT || step.kind == ENodeKind::COND)
            Words(node, step);
        if (step.kind == ENodeKind::SEM || step.kind == ENodeKind::NT)
            step.emptyAlternative = node.IsEmptyAlternative();
        if (step.kind == ENodeKind::IF) step.nullable = node.IsNullableNode();
        if (step.kind == ENodeKind::T || step.kind == ENodeKind::NT ||
            step.kind == ENodeKind::SEM || step.kind == ENodeKind::COND ||
            step.kind == ENodeKind::IF)
            step.machine = node.GetMachine();
        const bool gives = step.kind == ENodeKind::NT ||
                           (step.kind == ENodeKind::T &&
                            static_cast<CProduction_T&>(node).GetMemberFunction() != nullptr);
        if (gives) {
            // The action before the step waits for the step's value; the
            // compilation handed it the action's machine unless the action's
            // code did not compile, and the action's run hands it then.
            step.returnMachine = node.GetRtnMachine();
            if (!step.returnMachine && previous && previous->GetType() == ENodeKind::SEM)
                step.returnMachine = previous->GetMachine();
        }
        switch (step.kind) {
        case ENodeKind::T:
        case ENodeKind::ANY:
        case ENodeKind::SKIP: {
            auto& terminal = static_cast<CProduction_T&>(node);
            step.symbol = node.GetSym();
            step.runsAction = !terminal.GetActionText().empty();
            if (CTokenFunction* function = terminal.GetMemberFunction()) {
                auto details = std::make_unique<CRunTable::SDetails>();
                details->function = function;
                step.details = std::move(details);
            }
            break;
        }
        case ENodeKind::NT: {
            auto& call = static_cast<CProduction_NT&>(node);
            step.inclusion = node.IsInclusion();
            const auto found = m_productions.find(call.GetLink());
            if (found != m_productions.end()) step.production = found->second;
            step.bindsNothing =
                call.BindsNothing() && call.GetLink() && call.GetLink()->DeclaresNothing();
            break;
        }
        case ENodeKind::ALT: {
            const auto& alternatives = static_cast<CProduction_ALT&>(node);
            step.genError = alternatives.GetGenError();
            auto choices = std::make_unique<CRunTable::SDetails>();
            std::vector<std::pair<int32_t, int32_t>>& decisions = choices->decisions;
            std::vector<int32_t>& row = choices->row;
            for (const auto& [token, alternative] : alternatives.GetTokenAlts())
                decisions.emplace_back(token, Body(alternative));
            // The row holds token numbers up to four times the decisions
            // plus 256: a few alternatives chosen by late numbers (keywords
            // of a large grammar) must not each cost a row as wide as the
            // token table. A number beyond the row is found among the
            // decisions, which are in token order.
            const size_t rowLimit = 4 * decisions.size() + 256;
            for (const auto& [token, at] : decisions) {
                if (token < 0 || static_cast<size_t>(token) >= rowLimit) continue;
                if (static_cast<size_t>(token) >= row.size())
                    row.resize(static_cast<size_t>(token) + 1, CRunTable::kNone);
                row[static_cast<size_t>(token)] = at;
            }
            step.details = std::move(choices);
            // An alternative no token chooses (its tokens went to another in
            // an LL(1) conflict) still has its steps, for a listing to show.
            for (const auto& [position, alternative] : alternatives) Body(alternative);
            break;
        }
        case ENodeKind::OPT:
        case ENodeKind::OREP:
        case ENodeKind::REP:
            step.body = Body(node.GetFirstChild());
            break;
        case ENodeKind::COUNT: {
            const auto& count = static_cast<const CProduction_COUNT&>(node);
            auto details = std::make_unique<CRunTable::SDetails>();
            details->minCount = count.GetMinLoopCount();
            details->maxCount = count.GetMaxLoopCount();
            step.details = std::move(details);
            step.body = Body(node.GetFirstChild());
            break;
        }
        case ENodeKind::COND:
            step.body = Body(node.GetFirstChild());
            break;
        case ENodeKind::IF: {
            auto& branch = static_cast<CProduction_IF&>(node);
            step.body = Branch(branch.GetIfBranch());
            const int32_t elseBody = Branch(branch.GetElseBranch());
            if (elseBody != CRunTable::kNone) {
                auto details = std::make_unique<CRunTable::SDetails>();
                details->elseBody = elseBody;
                step.details = std::move(details);
            }
            break;
        }
        case ENodeKind::BR: {
            const auto& exit = static_cast<const CProduction_BR&>(node);
            step.exit = exit.GetExit();
            step.exitOk = exit.GetOk();
            break;
        }
        default:
            break;
        }
        return step;
    }

    std::vector<SStep>& m_steps;
    const std::unordered_map<const CProduction_LINK*, int32_t>& m_productions;
    const CRunTable::ScannerNumber& m_scannerNumber;
    CSetPool& m_sets;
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

// The first step from `next` on that a run without actions does not pass
// over (`kNone` for none).
int32_t QuietFrom(const std::vector<SStep>& steps, int32_t next)
{
    while (next != CRunTable::kNone && Passable(steps, steps[static_cast<size_t>(next)]))
        next = steps[static_cast<size_t>(next)].next;
    return next;
}

// Whether a token step's chain ends for a run without actions where only
// actions follow it: the last of them gives the chain the value the token
// step leaves (the start value), unless it consumes an EPS, and the token's
// member function, whose value the last action would replace, is not there.
bool EndsQuietly(const std::vector<SStep>& steps, const SStep& step, int32_t next)
{
    if (next == CRunTable::kNone || step.Function()) return false;
    if (step.kind != ENodeKind::T && step.kind != ENodeKind::ANY && step.kind != ENodeKind::SKIP)
        return false;
    const SStep& last = steps[static_cast<size_t>(next)];
    return last.kind == ENodeKind::SEM && last.next == CRunTable::kNone &&
           !last.node->IsEmptyAlternative();
}

// Each step's `quietNext`, and the production's `quietStart`; true when an
// action step of the production has code.
bool QuietNext(CRunTable::SProduction& production)
{
    std::vector<SStep>& steps = production.steps;
    bool actionCode = false;
    for (SStep& step : steps) {
        if (step.kind == ENodeKind::SEM && step.machine) actionCode = true;
        const int32_t next = QuietFrom(steps, step.next);
        step.quietNext = EndsQuietly(steps, step, next) ? CRunTable::kNone : next;
    }
    production.quietStart = steps.empty() ? 0 : QuietFrom(steps, 0);
    return actionCode;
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
    CSetPool sets(table.m_sets);
    // The steps are made in one vector, grown by doubling once for all the
    // productions; each production keeps them as long as the project, so it
    // takes a copy that holds only the room they fill.
    std::vector<SStep> made;
    for (SProduction& production : table.m_productions) {
        auto* head = const_cast<CProduction_LINK*>(production.head);
        production.startRule = head->GetIsStartRule();
        made.clear();
        CTableBuilder(made, places, scannerNumber, sets).Chain(head->GetFirstChild());
        production.steps.assign(std::make_move_iterator(made.begin()),
                                std::make_move_iterator(made.end()));
    }
    table.MakeSetRows();
    for (SProduction& production : table.m_productions) {
        if (QuietNext(production)) table.m_actionCode = true;
    }
    // Sized once: grown by doubling, the index of a large grammar would keep
    // up to twice the room it needs.
    size_t placeCount = table.m_productions.size();
    for (const SProduction& production : table.m_productions) placeCount += production.steps.size();
    table.m_places.reserve(placeCount);
    for (size_t p = 0; p < table.m_productions.size(); ++p) {
        const SProduction& production = table.m_productions[p];
        const auto at = static_cast<int32_t>(p);
        table.m_places.emplace_back(production.head, SPlace{at, kNone});
        for (size_t step = 0; step < production.steps.size(); ++step)
            table.m_places.emplace_back(production.steps[step].node,
                                        SPlace{at, static_cast<int32_t>(step)});
    }
    table.SortPlaces();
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
    CSetPool sets(table.m_sets);
    CTableBuilder(production.steps, none, noNumbers, sets).Chain(&first);
    table.MakeSetRows();
    table.m_actionCode = QuietNext(production);
    table.m_places.reserve(production.steps.size());
    for (size_t step = 0; step < production.steps.size(); ++step)
        table.m_places.emplace_back(production.steps[step].node,
                                    SPlace{0, static_cast<int32_t>(step)});
    table.SortPlaces();
    return table;
}

void CRunTable::MakeSetRows()
{
    m_setRows.assign(m_sets.size(), SSetRow());
    m_setBits.clear();
    for (size_t number = 0; number < m_sets.size(); ++number) {
        const CBSet& set = m_sets[number];
        SSetRow& row = m_setRows[number];
        int32_t first = -1;
        int32_t last = -1;
        set.FirstLast(first, last);
        if (first < 0) continue;
        row.firstWord = static_cast<uint32_t>(first) / 64;
        const uint32_t words = static_cast<uint32_t>(last) / 64 - row.firstWord + 1;
        if (words > kSetRowWords) {
            row.wide = true;
            continue;
        }
        row.offset = static_cast<uint32_t>(m_setBits.size());
        row.words = words;
        m_setBits.resize(m_setBits.size() + words, 0);
        for (int32_t token = first; token >= 0; token = set.Next(token)) {
            const auto bit = static_cast<uint32_t>(token);
            m_setBits[row.offset + bit / 64 - row.firstWord] |= uint64_t{1} << (bit % 64);
        }
    }
}

void CRunTable::SortPlaces()
{
    // Sorted in place: a stable sort's buffer, half the index, was the last
    // block of a large grammar's compile and set its peak.
    std::sort(m_places.begin(), m_places.end(),
              [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
    // A node listed twice keeps the place it was listed with first. The
    // places are listed by production, then step (a head before its steps),
    // so that is the least of its places.
    const auto earlier = [](const SPlace& a, const SPlace& b) {
        return a.production != b.production ? a.production < b.production : a.step < b.step;
    };
    size_t kept = 0;
    for (size_t i = 0; i < m_places.size(); ++i) {
        if (kept != 0 && m_places[kept - 1].first == m_places[i].first) {
            if (earlier(m_places[i].second, m_places[kept - 1].second))
                m_places[kept - 1].second = m_places[i].second;
            continue;
        }
        m_places[kept++] = m_places[i];
    }
    m_places.resize(kept);
    m_places.shrink_to_fit();
}

const CRunTable::SPlace* CRunTable::PlaceOf(const CProduction* node) const
{
    const auto found = std::lower_bound(m_places.begin(), m_places.end(), node,
                                        [](const auto& place, const CProduction* wanted) {
                                            return std::less<>()(place.first, wanted);
                                        });
    return found == m_places.end() || found->first != node ? nullptr : &found->second;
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

std::string CRunTable::SetText(int32_t set) const
{
    return set == kNone ? std::string("{}") : TokenList(Members(Set(set)));
}

std::string CRunTable::Listing(const StepNote& note) const
{
    std::ostringstream out;
    for (const SProduction& production : m_productions) {
        out << "production " << production.name << " (" << production.steps.size()
            << (production.steps.size() == 1 ? " step" : " steps")
            << (production.startRule ? ", start" : "");
        if (production.quietStart != 0) out << ", quiet " << StepNumber(production.quietStart);
        out << ")\n";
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
            if (step.quietNext != step.next) out << "  quiet " << StepNumber(step.quietNext);
            switch (step.kind) {
            case ENodeKind::T:
            case ENodeKind::ANY:
            case ENodeKind::SKIP:
                out << "  token " << TokenName(step.symbol);
                if (step.runsAction) out << "  action {" << Code(step) << '}';
                if (step.Function()) out << "  function";
                break;
            case ENodeKind::NT:
                out << "  call "
                    << (step.production == kNone
                            ? std::string("?")
                            : m_productions[static_cast<size_t>(step.production)].name);
                // Its code binds the arguments, unless the call binds nothing.
                if (step.bindsNothing)
                    out << "  class scope";
                else if (step.machine)
                    out << "  binds";
                break;
            case ENodeKind::ALT:
                out << "  decide {";
                for (size_t i = 0; i < step.details->decisions.size(); ++i)
                    out << (i ? ", " : "") << TokenName(step.details->decisions[i].first) << " -> "
                        << step.details->decisions[i].second;
                out << '}';
                if (step.genError) out << "  strict";
                break;
            case ENodeKind::OPT:
            case ENodeKind::OREP:
            case ENodeKind::REP:
                out << "  body " << StepNumber(step.body);
                break;
            case ENodeKind::COUNT:
                out << "  passes " << step.MinCount() << ".."
                    << (step.MaxCount() == CProduction_COUNT::kNoMaximum
                            ? std::string("*")
                            : std::to_string(step.MaxCount()))
                    << "  body " << StepNumber(step.body);
                break;
            case ENodeKind::COND:
                out << "  while {" << Code(step) << "}  body " << StepNumber(step.body);
                break;
            case ENodeKind::IF:
                out << "  if {" << Code(step) << "}  then " << StepNumber(step.body) << "  else "
                    << StepNumber(step.ElseBody());
                break;
            case ENodeKind::SEM:
                out << "  action {" << Code(step) << '}';
                break;
            case ENodeKind::BR:
                out << (step.exit ? (step.exitOk ? "  exit ok" : "  exit failed") : "  break");
                break;
            default:
                break;
            }
            if (step.firstSet != kNone) out << "  first " << SetText(step.firstSet);
            if (step.secondSet != kNone) out << "  second " << SetText(step.secondSet);
            if (step.breakSym != kNone) out << "  break " << TokenName(step.breakSym);
            if (step.skipSym != kNone) out << "  skip " << TokenName(step.skipSym);
            if (step.scanner != kNone) out << "  scanner " << step.scanner;
            if (step.skipScanner) out << "  skip scanner";
            if (step.atRuleEnd) out << "  rule end";
            if (step.nullable) out << "  nullable";
            if (step.emptyAlternative) out << "  eps";
            if (step.ownScope) out << "  block";
            if (step.returnMachine) out << "  value to action";
            if (note) out << note(production, step);
            out << '\n';
        }
    }
    return out.str();
}
