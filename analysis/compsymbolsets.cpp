#include "analysis/compsymbolsets.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/fo_ntermnullable.h"
#include "analysis/visitorcheckll1.h"
#include "analysis/visitorcompcirculargraph.h"
#include "analysis/visitorcompletegraph.h"
#include "analysis/visitorcompnextset.h"
#include "analysis/visitorcompskipset.h"
#include "analysis/visitorsetbreaknexts.h"
#include "analysis/visitorcompisatruleend.h"
#include "compiler/codata.h"
#include "compiler/cosubdata.h"
#include "foundation/compilerprogress.h"
#include "foundation/mverrordata.h"
#include "foundation/trace.h"
#include "grammar/chainanswers.h"
#include "grammar/childchains.h"
#include "grammar/production_alt.h"
#include "grammar/production_any.h"
#include "grammar/production_if.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "runtime/symbol.h"

namespace {
// Engine texts shown while the sets are computed.
constexpr int kTitleNullable = 47;  // "checking whether non-terminals are nullable"
constexpr int kTitleCircular = 48;  // "checking circularity"
constexpr int kTitleFirst = 49;     // "computing first sets"
constexpr int kTitleFollow = 50;    // "computing follow sets"
constexpr int kTitleLL1 = 51;       // "checking LL(1) condition"
}  // namespace

CCompSymbolSets::CCompSymbolSets(CCoData* coData, CMVErrorData* errors,
                                 CCompilerProgressAbstr* progress)
    : CCompSymbolSetsBase(coData, errors, progress)
{
    Traced("CCompSymbolSets2::CCompSymbolSets2", trace::kMethod, [] {});
}

CCompSymbolSets::~CCompSymbolSets()
{
    Traced("CCompSymbolSets2::~CCompSymbolSets2", trace::kMethod, [] {});
}

bool CCompSymbolSets::CompSymbolSets(bool bAll)
{
    return Traced("CCompSymbolSets::CompSymbolSets(bool bAll)", trace::kMethod, [&] {
        if (!CCompSymbolSetsBase::CompSymbolSets(bAll) || !ProgressStep()) return false;
        CompAllNullable(bAll);
        CompAtRuleEnd(bAll);
        return true;
    });
}

bool CCompSymbolSets::CompSymbolSets(bool bIsNullableWarning, bool bStartSuccNullableWarning,
                                     bool bNoSkipFailAlt, bool bNoAnyFailAlt, bool bComplete,
                                     bool* pOk)
{
    return Traced("CCompSymbolSets::CompSymbolSets", trace::kMethod, [&] {
        if (!ProgressStep()) return false;
        // The links stay as they are from here on: the descents along leading
        // calls are kept for every pass.
        const CLeadingCallsPass leadingCalls;
        if (bIsNullableWarning) CheckNTermNullable();
        if (CheckCircular() != 0) return false;
        SetupAnys();
        const std::vector<CProduction_LINK*> calleesFirst = CalleesFirst(RegisteredRules());
        CompNTFirstSets(calleesFirst);
        CompNTFollowSets();
        CompAnySets(true);
        CompSkipSyms();
        ShowTitle(kTitleFirst);
        CompNodeFirstSets(calleesFirst);
        ShowTitle(kTitleFollow);
        if (!ProgressStep()) return false;
        CompleteGraph(bComplete);
        if (!ProgressStep()) return false;
        if (!CompAllNextSets()) return false;
        CompBreakNext();
        if (!ProgressStep()) return false;
        {
            // From here on the graph stays as it is: what a rule's body
            // leads to is found once for all its calls.
            const CRuleAnswersPass ruleAnswers;
            if (bNoAnyFailAlt) CompAnySets(false);
            CompSkipSets(bNoSkipFailAlt);
        }
        CleanUpEps();
        ShowTitle(kTitleLL1);
        if (pOk != nullptr) *pOk = !m_pErrorData->HasStrongErrors();
        bool checked = true;
        CheckLL1(bStartSuccNullableWarning, &checked);
        // The sets just computed may be those that scanners registered by an
        // earlier compilation borrow.
        m_pCoData->RefileScanners();
        return ProgressStep();
    });
}

bool CCompSymbolSets::CompAllNullable(bool bAll)
{
    return Traced("CCompSymbolSets::CompAllNullable", trace::kMethod, [&] {
        // Without a current sub-grammar there are no registered rules to walk.
        if (!bAll && m_pCoData->GetActualSubData() == nullptr) return true;
        // Called rules first, each asked again while it changes something: a
        // rule's flags wait for those of the rule its body begins with, and a
        // rule's own flags for each other, so in the order written a chain of
        // such rules would take one sweep per rule. The flags are the same in
        // any order.
        const std::vector<CProduction_LINK*> rules = CalleesFirst(RulesOf(bAll));
        // A sweep that changes something makes a flag final, and a final
        // flag never changes back: both fixpoints end. A rule whose walk
        // left every flag it can set final would change nothing if asked
        // again, so it is asked no more. Nor is a rule asked again at once
        // while a flag of it waits on a rule it calls (one further on in a
        // cycle of calls): its walk does not set the called rule's flags,
        // so the next sweep, after that rule, asks it instead.
        const auto sweep = [&rules](auto ask) {
            std::vector<bool> settled(rules.size(), false);
            for (bool changed = true; changed;) {
                changed = false;
                for (std::size_t place = 0; place < rules.size(); ++place) {
                    for (bool again = true; again && !settled[place];) {
                        again = false;
                        bool waitsOnCall = false;
                        settled[place] = ask(rules[place], again, waitsOnCall);
                        changed = changed || again;
                        if (waitsOnCall) break;
                    }
                }
            }
        };
        sweep([](CProduction_LINK* rule, bool& changed, bool& waitsOnCall) {
            return rule->CompNullableGraphSettled(changed, waitsOnCall);
        });
        sweep([](CProduction_LINK* rule, bool& changed, bool& waitsOnCall) {
            return rule->CompNullableNextGraphSettled(changed, waitsOnCall);
        });
        return true;
    });
}

void CCompSymbolSets::CompAtRuleEnd(bool bAll)
{
    Traced("CCompSymbolSets::CompAtRuleEnd", trace::kMethod, [&] {
        if (!bAll && m_pCoData->GetActualSubData() == nullptr) return;
        CVisitorCompIsAtRuleEnd mark;
        mark.SetProgress(m_pProgress);
        for (CProduction_LINK* rule : RulesOf(bAll)) mark(rule);
    });
}

void CCompSymbolSets::CheckNTermNullable()
{
    Traced("CCompSymbolSets::CheckNTermNullable", trace::kMethod, [&] {
        ShowTitle(kTitleNullable);
        const CFO_NTermNullable warn(m_pErrorData);
        for (CProduction_LINK* rule : RegisteredRules()) warn(rule);
    });
}

int CCompSymbolSets::CheckCircular()
{
    return Traced("CCompSymbolSets::CheckCircular", trace::kMethod, [&] {
        ShowTitle(kTitleCircular);
        const int32_t before = m_pErrorData->GetErrorCount();
        if (m_pCoData->GetActualSubData() != nullptr) {
            CVisitorCompCircularGraph check(m_pErrorData);
            for (CProduction_LINK* rule : RegisteredRules()) check(rule);
        }
        return static_cast<int>(m_pErrorData->GetErrorCount() - before);
    });
}

void CCompSymbolSets::SetupAnys()
{
    Traced("CCompSymbolSets::SetupAnys", trace::kMethod, [&] {
        const CBSet tokens = m_pCoData->GetAllSubTokensSet();
        for (CProduction_ANY* any : m_pCoData->AnyTokens()) any->FirstSetUnite(tokens);
    });
}

namespace {
// Appends the rules a rule's body calls to `called`, in walk order; a
// called rule is not entered. `chains` is room for the walk, empty after.
void AppendCalledRules(CProduction_LINK* rule, std::vector<CProduction_LINK*>& called,
                       std::vector<CProduction*>& chains)
{
    chains.assign(1, rule->GetFirstChild());
    while (!chains.empty()) {
        CProduction* node = chains.back();
        chains.pop_back();
        for (; node != nullptr; node = node->GetNextSibling()) {
            switch (node->GetType()) {
            case ENodeKind::NT:
                if (CProduction* head = node->GetFirstChild();
                    head != nullptr && head->GetType() == ENodeKind::Link)
                    called.push_back(static_cast<CProduction_LINK*>(head));
                break;
            case ENodeKind::ALT:
                for (const auto& alternative : *static_cast<CProduction_ALT*>(node))
                    chains.push_back(alternative.second);
                break;
            case ENodeKind::IF:
                chains.push_back(static_cast<CProduction_IF*>(node)->GetElseBranch());
                chains.push_back(node->GetFirstChild());
                break;
            case ENodeKind::OPT:
            case ENodeKind::OREP:
            case ENodeKind::REP:
            case ENodeKind::COUNT:
            case ENodeKind::COND:
                chains.push_back(node->GetFirstChild());
                break;
            default:
                break;
            }
        }
    }
}

// The rules of `rules`, in their order, from which a node that `marked`
// accepts can be reached: the rule's head, a node of its own body, or a
// node of a rule it calls however many calls down. A pass whose work comes
// only from such nodes would change nothing in the other rules. A node
// whose children this does not know counts as reaching one.
template <class Marked>
std::vector<CProduction_LINK*> RulesReaching(const std::vector<CProduction_LINK*>& rules,
                                             const Marked& marked)
{
    // Every rule met, the listed ones first, known by its place.
    std::unordered_map<const CProduction*, std::size_t> places;
    places.reserve(rules.size());
    std::vector<CProduction*> heads;
    heads.reserve(rules.size());
    const auto place = [&](CProduction* head) {
        const auto [entry, added] = places.try_emplace(head, heads.size());
        if (added) heads.push_back(head);
        return entry->second;
    };
    for (CProduction_LINK* rule : rules) place(rule);
    std::vector<bool> reaches;
    std::vector<std::pair<std::size_t, std::size_t>> calls;  // (called, caller), by place
    std::vector<CProduction*> chains;
    for (std::size_t scanned = 0; scanned < heads.size(); ++scanned) {
        chains.assign(1, heads[scanned]->GetFirstChild());
        bool found = marked(heads[scanned]);
        while (!chains.empty() && !found) {
            CProduction* node = chains.back();
            chains.pop_back();
            for (; node != nullptr && !found; node = node->GetNextSibling()) {
                if (marked(node)) {
                    found = true;
                    break;
                }
                switch (node->GetType()) {
                case ENodeKind::NT:
                    if (CProduction* called = node->GetFirstChild()) {
                        if (called->GetType() == ENodeKind::Link)
                            calls.emplace_back(place(called), scanned);
                        else
                            found = true;
                    }
                    break;
                default:
                    if (HasNestedChains(node->GetType()))
                        ForEachChildChain(node,
                                          [&](CProduction* chain) { chains.push_back(chain); });
                    else
                        found = node->GetFirstChild() != nullptr;
                    break;
                }
            }
        }
        reaches.push_back(found);
    }
    // What a rule reaches, its callers reach: the calls by called rule.
    std::sort(calls.begin(), calls.end());
    std::vector<std::size_t> spread;
    for (std::size_t at = 0; at < heads.size(); ++at)
        if (reaches[at]) spread.push_back(at);
    while (!spread.empty()) {
        const std::size_t at = spread.back();
        spread.pop_back();
        auto call =
            std::lower_bound(calls.begin(), calls.end(), std::make_pair(at, std::size_t{0}));
        for (; call != calls.end() && call->first == at; ++call) {
            if (reaches[call->second]) continue;
            reaches[call->second] = true;
            spread.push_back(call->second);
        }
    }
    std::vector<CProduction_LINK*> reaching;
    for (CProduction_LINK* rule : rules)
        if (reaches[places.at(rule)]) reaching.push_back(rule);
    return reaching;
}

// The rules from which an any-token node can be reached: a rule's
// any-token sets come from the any-token nodes its walk meets, there and
// through its calls.
std::vector<CProduction_LINK*> RulesReachingAnyToken(const std::vector<CProduction_LINK*>& rules)
{
    return RulesReaching(rules,
                         [](const CProduction* node) { return node->GetType() == ENodeKind::ANY; });
}

// The rules from which a skip node, or a node that holds a skip symbol
// already, can be reached: every symbol the skip-symbol pass hands on
// comes from one of them, through the rule's chains and its leading calls,
// and "none" changes no node's symbol.
std::vector<CProduction_LINK*> RulesReachingSkipSymbol(const std::vector<CProduction_LINK*>& rules)
{
    return RulesReaching(rules, [](const CProduction* node) {
        return node->GetType() == ENodeKind::SKIP || node->GetAnalysisWords().skipSym != -1;
    });
}

// The rules from which a skip or an any-token node can be reached: the skip
// sets pass writes only to such nodes, met in the rule's walk or through
// its calls.
std::vector<CProduction_LINK*> RulesReachingSkipOrAnyToken(
    const std::vector<CProduction_LINK*>& rules)
{
    return RulesReaching(rules, [](const CProduction* node) {
        return node->GetType() == ENodeKind::SKIP || node->GetType() == ENodeKind::ANY;
    });
}
}  // namespace

std::vector<CProduction_LINK*> CCompSymbolSets::CalleesFirst(
    const std::vector<CProduction_LINK*>& rules)
{
    // A depth-first walk over the calls with an explicit stack; a rule is
    // written out when everything it calls is done or already on the way.
    // The rules are known by their place in one sorted list: a rule not in
    // it is not walked, and a flag per place says whether it was entered.
    std::vector<CProduction_LINK*> listed(rules.begin(), rules.end());
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    std::vector<bool> entered(listed.size(), false);
    // Enters a listed rule not entered yet; answers whether it did.
    const auto enter = [&listed, &entered](CProduction_LINK* rule) {
        const auto found = std::lower_bound(listed.begin(), listed.end(), rule);
        if (found == listed.end() || *found != rule) return false;
        const auto place = static_cast<std::size_t>(found - listed.begin());
        if (entered[place]) return false;
        entered[place] = true;
        return true;
    };
    std::vector<CProduction_LINK*> order;
    order.reserve(listed.size());
    // The rules each rule on the way calls lie in one list, the innermost
    // rule's last: a rule's are dropped when it is written out.
    struct SFrame {
        CProduction_LINK* rule;
        std::size_t begin;  // its called rules in `called`
        std::size_t next;
    };
    std::vector<SFrame> frames;
    std::vector<CProduction_LINK*> called;
    std::vector<CProduction*> chains;
    const auto push = [&](CProduction_LINK* rule) {
        frames.push_back({rule, called.size(), called.size()});
        AppendCalledRules(rule, called, chains);
    };
    for (CProduction_LINK* start : rules) {
        if (!enter(start)) continue;
        push(start);
        while (!frames.empty()) {
            SFrame& top = frames.back();
            if (top.next < called.size()) {
                CProduction_LINK* rule = called[top.next++];
                if (enter(rule)) push(rule);  // may move `top`: not used after
                continue;
            }
            order.push_back(top.rule);
            called.resize(top.begin);
            frames.pop_back();
        }
    }
    return order;
}

void CCompSymbolSets::CompNTFirstSets() { CompNTFirstSets(CalleesFirst(RegisteredRules())); }

void CCompSymbolSets::CompNTFirstSets(const std::vector<CProduction_LINK*>& calleesFirst)
{
    Traced("CCompSymbolSets::CompNTFirstSets", trace::kMethod, [&] {
        // The order only spares the walks a long descent along called rules:
        // the stored sets are the same in any order.
        for (CProduction_LINK* rule : calleesFirst) {
            CBSet set;
            CProdVisitedSet visited;
            rule->CompNTFirstSet(set, visited, ready::kRuleFirst);
        }
    });
}

CCompSymbolSets::RuleIndex CCompSymbolSets::IndexOf(const std::vector<CProduction_LINK*>& rules)
{
    RuleIndex index;
    for (size_t place = 0; place < rules.size(); ++place)
        index.emplace(rules[place]->GetSym(), std::make_pair(place, rules[place]));
    return index;
}

void CCompSymbolSets::CompNTFollowSets()
{
    Traced("CCompSymbolSets::CompNTFollowSets", trace::kMethod, [&] {
        const std::vector<CProduction_LINK*> rules = RegisteredRules();
        {
            // The tokens after a node, asked from every call it follows, are
            // kept for the walk.
            const CChainAnswersPass pass;
            CProdVisitedSet visited;
            for (CProduction_LINK* rule : rules) {
                if (CProduction* body = rule->GetFirstChild()) body->CompNTFollowSet(rule, visited);
            }
        }
        const RuleIndex index = IndexOf(rules);
        for (CProduction_LINK* rule : rules) {
            VisitedRules completed;
            Complete(rule, rule, completed, index);
        }
    });
}

void CCompSymbolSets::Complete(CProduction_LINK* x, CProduction_LINK* s, VisitedRules& visited)
{
    Complete(x, s, visited, IndexOf(RegisteredRules()));
}

// A rule and its start, in the order of the sets' text.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void CCompSymbolSets::Complete(CProduction_LINK* x, CProduction_LINK* s, VisitedRules& visited,
                               const RuleIndex& index)
{
    Traced("CCompSymbolSets::Complete", trace::kMethod, [&] {
        // One frame per rule being completed: the registered rules at whose
        // end it stands, in list order, and how far they are merged. A rule
        // taken from `ends` is first completed itself (its frame pushed),
        // then merged; `entered` says the first half is done.
        struct SFrame {
            CProduction_LINK* rule;
            std::vector<std::pair<size_t, CProduction_LINK*>> ends;
            size_t next = 0;
            bool entered = false;
        };
        std::vector<SFrame> frames;
        auto enter = [&](CProduction_LINK* rule) {
            if (!visited.insert(rule).second) return;
            SFrame frame{rule, {}};
            const CBSet& aux = rule->GetAuxNtSet();
            for (int32_t number = aux.First(); number >= 0; number = aux.Next(number)) {
                auto found = index.find(number);
                if (found != index.end()) frame.ends.push_back(found->second);
            }
            std::sort(frame.ends.begin(), frame.ends.end());
            frames.push_back(std::move(frame));
        };
        enter(x);
        while (!frames.empty()) {
            SFrame& top = frames.back();
            if (top.next == top.ends.size()) {
                top.rule->SetIsReady(ready::kNextSet);
                frames.pop_back();
                continue;
            }
            CProduction_LINK* end = top.ends[top.next].second;
            if (!top.entered) {
                top.entered = true;
                enter(end);  // may push: `top` is not used after this
                continue;
            }
            CProduction_LINK* rule = top.rule;
            rule->UnitedFollowSetUnite(end->CProduction::GetFollowSet());
            // The set itself, not a copy: a rule at its own end adds nothing.
            if (end != rule) rule->UnitedFollowSetUnite(end->GetUnitedFollowSet());
            if (rule->HasEmptyAlternative()) rule->FirstSetAddItem(morva::kTokenEps);
            if (rule == s) rule->AuxNtSetDelItem(end->GetSym());
            ++top.next;
            top.entered = false;
        }
    });
}

void CCompSymbolSets::CompAnySets(bool bFirst)
{
    Traced("CCompSymbolSets::CompAnySets", trace::kMethod, [&] {
        for (CProduction_LINK* rule : RulesReachingAnyToken(RegisteredRules()))
            rule->CompAnySet(bFirst);
    });
}

void CCompSymbolSets::CompSkipSyms()
{
    Traced("CCompSymbolSets::CompSkipSyms", trace::kMethod, [&] {
        // A node takes a skip symbol only while it holds none: the sweeps end.
        // A rule from which no symbol can come is left out of every sweep.
        const std::vector<CProduction_LINK*> rules = RulesReachingSkipSymbol(RegisteredRules());
        for (bool changed = true; changed;) {
            changed = false;
            for (CProduction_LINK* rule : rules) rule->CompSkipSym(changed, m_pErrorData);
        }
    });
}

void CCompSymbolSets::CompNodeFirstSets() { CompNodeFirstSets(CalleesFirst(RegisteredRules())); }

void CCompSymbolSets::CompNodeFirstSets(const std::vector<CProduction_LINK*>& calleesFirst)
{
    Traced("CCompSymbolSets::CompNodeFirstSets", trace::kMethod, [&] {
        // As with the rules' FIRST sets, the order only keeps the walks short.
        for (CProduction_LINK* rule : calleesFirst) {
            CBSet set;
            rule->CompInnerFirstSet(set);
        }
    });
}

// ---- passes of the second half ----

bool CCompSymbolSets::CompleteGraph(bool bComplete)
{
    return Traced("CCompSymbolSets2::CompleteGraph", trace::kMethod, [&] {
        CVisitorCompleteGraph pass(m_pErrorData, bComplete);
        for (CProduction_LINK* rule : RegisteredRules()) pass(rule);
        return true;
    });
}

bool CCompSymbolSets::CompAllNextSets()
{
    return Traced("CCompSymbolSets::CompAllNextSets", trace::kMethod, [&] {
        const std::vector<CProduction_LINK*> rules = RegisteredRules();
        const std::size_t tokens = m_pCoData->GetAllSubTokensSet().Count();
        return ::CompAllNextSets(
            rules, m_pErrorData, [this] { return ProgressStep(); },
            NextSetSweepBound(rules, tokens), m_pProgress);
    });
}

bool CCompSymbolSets::CompBreakNext()
{
    return Traced("CCompSymbolSets2::CompBreakNext", trace::kMethod, [&] {
        CVisitorSetBreakNexts pass;
        pass.SetProgress(m_pProgress);
        for (CProduction_LINK* rule : RegisteredRules()) pass(rule);
        return true;
    });
}

void CCompSymbolSets::CompSkipSets(bool bNoSkipFailAlt)
{
    Traced("CCompSymbolSets::CompSkipSets", trace::kMethod, [&] {
        const std::vector<CProduction_LINK*> rules = RegisteredRules();
        CVisitorCompSkipSet pass(m_pErrorData);
        pass.SetProgress(m_pProgress);
        // Every rule in its order, as before; the progress is asked for each.
        const std::vector<CProduction_LINK*> reaching = RulesReachingSkipOrAnyToken(rules);
        auto next = reaching.begin();
        for (CProduction_LINK* rule : rules) {
            if (next != reaching.end() && *next == rule) {
                ++next;
                pass(rule);
            } else {
                pass.HeadOnly(rule);
            }
        }
        if (!bNoSkipFailAlt) return;
        for (CProduction_LINK* rule : rules) rule->CompSkipSet(false);
    });
}

bool CCompSymbolSets::CheckLL1(bool bStartSuccNullableWarning, bool* pFlag)
{
    return Traced("CCompSymbolSets::CheckLL1", trace::kMethod, [&] {
        CVisitorCheckLL1 check(m_pErrorData, m_pCoData, bStartSuccNullableWarning, true, pFlag);
        for (CProduction_LINK* rule : RegisteredRules()) check(rule);
        return true;
    });
}

void CCompSymbolSets::CleanUpEps()
{
    Traced("CCompSymbolSets::CleanUpEps", trace::kMethod, [&] {
        CCoSubData* current = m_pCoData->GetActualSubData();
        if (current == nullptr) return;
        auto clean = [](CProduction* node) {
            if (!node->HasEmptyAlternative()) node->FirstSetDelItem(morva::kTokenEps);
        };
        for (CProduction* node : current->NodeVals()) clean(node);
        for (CProduction* node : current->LAVals()) clean(node);
        for (CProduction_NT* node : current->NTermVals()) clean(node);
        for (CProduction_LINK* rule : current->LinkVals()) clean(rule);
    });
}
