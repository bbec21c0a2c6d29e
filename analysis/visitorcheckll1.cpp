/*
 * Checks a rule for places where one token of look-ahead cannot decide, and for misuse of ANY,
 * SKIP, inclusions and bodies that can be empty. `CheckLL1` visits the nodes in order; a `Visit`
 * compares token sets and reports through `LL1Error`, which looks the conflict kind up in a table.
 * A structure's `Visit` does not descend: it leaves its branches in `m_nested` and itself in
 * `m_finish`, and `CheckLL1` moves both to its stack right after the visit. `m_bStart` carries the
 * start flag from that loop to the inclusion check, so visits rely on `CheckLL1` having set it.
 */
#include "analysis/visitorcheckll1.h"

#include <cstddef>
#include <vector>

#include "compiler/codata.h"
#include "foundation/bset.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/trace.h"
#include "grammar/childchains.h"
#include "grammar/production_alt.h"
#include "grammar/production_any.h"
#include "grammar/production_br.h"
#include "grammar/production_cond.h"
#include "grammar/production_count.h"
#include "grammar/production_if.h"
#include "grammar/production_incl.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_opt.h"
#include "grammar/production_orep.h"
#include "grammar/production_rep.h"
#include "grammar/production_sem.h"
#include "grammar/production_skip.h"
#include "grammar/production_t.h"
#include "persistence/optionsprod.h"
#include "project/token.h"
#include "runtime/symbol.h"

namespace {
constexpr uint8_t kLevelWarning = 0;

// What one conflict kind becomes: its message, level, the message whose help
// context it carries (0: none), whether the message has a "%s", and whether it
// clears the ok flag.
// Fields in the order of the table's columns.
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
struct SConflictKind {
    int type;
    int32_t messageId;
    uint8_t level;
    int32_t helpId;
    bool hasParam;
    bool clearsOk;
};

// Searched by type, so the order of rows is free. Level and ok flag are independent: a nullable
// optional repetition is reported as an error and still leaves the flag alone. The help context
// may differ from the message, as message 53 carries help 58.
constexpr SConflictKind kConflictKinds[] = {
    {CVisitorCheckLL1::kSeveralAlternatives, 62, kDgnLevelError, 62, true, true},
    {CVisitorCheckLL1::kStartAndSuccessor, 60, kLevelWarning, 60, true, false},
    {CVisitorCheckLL1::kEmptyAny, 52, kDgnLevelError, 0, true, true},
    {CVisitorCheckLL1::kEmptySkip, 53, kDgnLevelError, 58, true, true},
    {CVisitorCheckLL1::kSkipTokenInSkipSet, 27, kDgnLevelError, 58, true, true},
    {CVisitorCheckLL1::kNullableOption, 122, kLevelWarning, 122, false, false},
    {CVisitorCheckLL1::kNullableOptRepetition, 57, kDgnLevelError, 57, false, false},
    {CVisitorCheckLL1::kNullableRepetition, 57, kDgnLevelError, 57, false, false},
    {CVisitorCheckLL1::kInclusionStart, 91, kDgnLevelError, 91, true, true},
    {CVisitorCheckLL1::kAnyEndSkipSymbols, 124, kDgnLevelError, 124, true, true},
    {CVisitorCheckLL1::kAnyEndNextSets, 123, kDgnLevelError, 123, true, true},
};

// Null for a type that has no row; `LL1Error` then reports nothing.
const SConflictKind* FindKind(int type)
{
    for (const SConflictKind& kind : kConflictKinds)
        if (kind.type == type) return &kind;
    return nullptr;
}

// A structure's body can derive the empty text.
bool BodyNullable(const CProduction* node)
{
    // A structure without a body counts as not nullable, so it gets no message about an empty
    // body.
    return node->GetFirstChild() != nullptr && node->GetFirstChild()->IsNullableGraph();
}
}  // namespace

// The diagnostic list and the ok flag may be null, while the store is used unchecked. `CheckLL1`
// overwrites the start flag before its first visit.
CVisitorCheckLL1::CVisitorCheckLL1(CMVErrorData* diagnostics, CCoData* store, bool startSuccDefault,
                                   bool start, bool* ok)
    : m_pErrorData(diagnostics),
      m_pCoData(store),
      m_bStartSuccDefault(startSuccDefault),
      m_bStart(start),
      m_pOk(ok)
{}

CVisitorCheckLL1::~CVisitorCheckLL1() = default;

void CVisitorCheckLL1::operator()(CProduction_LINK* rule)
{
    Traced("CVisitorCheckLL1::operator()", trace::kMethod, [&] {
        if (rule != nullptr) CheckLL1(rule->GetFirstChild(), rule);
    });
}

// Returns whether the start flag survived the whole sequence. For an option holding terminal a,
// followed by terminal b, the option's visit gives true, its branch ends with false, the finishing
// entry takes that over and hands it to the outer sequence, and b is visited with the flag false.
bool CVisitorCheckLL1::CheckLL1(CProduction* first, CProduction_LINK* rule)
{
    return Traced("CVisitorCheckLL1::CheckLL1", trace::kMethod, [&] {
        // The sequences under way, innermost last, each with its start flag.
        // A structure's visit checks what it can before its branches and
        // notes them; they are checked on this stack of the heap, then the
        // structure is finished (`SFinish`), so the messages come in the
        // order of a walk into each branch and a rule's nesting costs no
        // C++ stack. A finishing entry holds no sequence: the start flags of
        // the structure's branches go into its own, and from there into the
        // sequence around it.
        struct SWalk {
            CProduction* next = nullptr;  // the node to check next
            bool start = true;            // the sequence has not passed its start yet
            SFinish finish;               // the structure to finish; none: a sequence
            // A branch's start flag goes into the finishing entry of its
            // structure (an index: the branch's siblings lie between).
            std::size_t owner = 0;
        };
        std::vector<SWalk> walks;
        // Every loop still raised is lowered, also when an exception passes.
        struct SLowered {
            std::vector<SWalk>& walks;
            SFinish& pending;
            ~SLowered()
            {
                for (SWalk& walk : walks)
                    if (walk.finish.loop != nullptr) walk.finish.loop->DecrLoopCount();
                // A loop raised by a visit that then throws is not on the stack yet and can be
                // found only here.
                if (pending.loop != nullptr) pending.loop->DecrLoopCount();
                pending = SFinish{};
            }
        } lowered{walks, m_finish};
        // An exception may have left branches of an earlier walk behind; they would be taken for
        // branches of this rule.
        m_nested.clear();
        m_finish = SFinish{};
        walks.push_back(SWalk{first, true, SFinish{}, 0});
        // The entry on top is one of three: a structure whose branches are done, a sequence at its
        // end, or a sequence with a node to visit.
        for (;;) {
            SWalk& walk = walks.back();
            if (walk.finish.node != nullptr) {
                // A copy, because the entry is popped before it is used.
                const SWalk done = walk;
                walks.pop_back();
                SWalk& outer = walks.back();
                outer.start = outer.start && done.start;
                m_bStart = outer.start;
                // Runs while the loop is still counted as raised; the counter goes down after it.
                CheckStartAndSuccOfNullableAtEnd(done.finish.node, rule);
                if (done.finish.loop != nullptr) done.finish.loop->DecrLoopCount();
                continue;
            }
            if (walk.next == nullptr) {
                const bool start = walk.start;
                // Read before the pop, which destroys the entry.
                const std::size_t ownerAt = walk.owner;
                walks.pop_back();
                if (walks.empty()) {
                    m_bStart = start;
                    return start;
                }
                SWalk& owner = walks[ownerAt];
                owner.start = owner.start && start;
                continue;
            }
            CProduction* node = walk.next;
            // Moved on before the structure's entries are put above this one, so the sequence
            // resumes behind the structure once they are gone.
            walk.next = node->GetNextSibling();
            m_bStart = walk.start;
            const bool stillStart = node->Accept(*this, rule);
            SWalk& visited = walks.back();
            visited.start = visited.start && stillStart;
            // No structure was noted, so the node is finished and its sequence goes on.
            if (m_finish.node == nullptr) continue;
            // The index the finishing entry is about to get. With one sequence on the stack it is
            // 1, and the three branches of an ALT follow at 2, 3 and 4, each with owner 1.
            const std::size_t finishing = walks.size();
            walks.push_back(SWalk{nullptr, true, m_finish, 0});
            m_finish = SFinish{};
            // The branches go on the stack last first, so the first is checked first.
            for (auto it = m_nested.rbegin(); it != m_nested.rend(); ++it)
                walks.push_back(SWalk{*it, true, SFinish{}, finishing});
            // The next structure must find the list empty, or it would check these branches again.
            m_nested.clear();
        }
    });
}

// Only notes the branch; `CheckLL1` checks it after the visit. A null branch is allowed and
// becomes a sequence that ends at once with its start flag still true.
void CVisitorCheckLL1::CheckNested(CProduction* first, CProduction_LINK*)
{
    m_nested.push_back(first);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the structure, then the loop it raised
void CVisitorCheckLL1::Finish(CProduction* node, CProduction* loop)
{
    // One slot is enough: a visit notes a single structure, and `CheckLL1` empties the slot before
    // it visits the next node.
    m_finish.node = node;
    m_finish.loop = loop;
}

void CVisitorCheckLL1::CompExpected(CBSet& result, CProduction* node, CProduction_LINK* rule)
{
    Traced("CVisitorCheckLL1::CompExpected", trace::kMethod, [&] {
        // Callers reuse one set for several nodes, so the former content has to go first.
        result.Clear();
        const bool followDone = rule != nullptr && rule->GetIsReady(ready::kNextSet);
        // Null stands for an empty sequence, where the next token is whatever follows the rule: an
        // empty alternative in a rule followed by a closing bracket expects that bracket. Before
        // the FOLLOW sets are ready the result stays empty.
        if (node == nullptr) {
            if (followDone && !rule->GetFollowSet().IsEmpty()) result = rule->GetFollowSet();
            return;
        }
        result.Unite(*node->GetFirstSet());
        if (node->IsNullableNode()) result.Unite(node->GetDbgFirstSet());
        // When the rest of the sequence can be empty too, the token may already belong to what
        // follows the rule.
        if (node->IsNullableNextGraph() && followDone) result.Unite(rule->GetFollowSet());
    });
}

// Lists the names in token number order: tokens 3 and 7 named id and num give "id, num". An empty
// set gives an empty text. Each number in the set needs a token in the store.
std::string CVisitorCheckLL1::TokenNames(const CBSet& tokens) const
{
    std::string names;
    for (int32_t n = tokens.First(); n >= 0; n = tokens.Next(n)) {
        if (!names.empty()) names += ", ";
        names += m_pCoData->TokenAt(n)->GetName();
    }
    return names;
}

void CVisitorCheckLL1::CheckSets(int type, CProduction_LINK* rule, const std::string& ruleName,
                                 // The two sets compared are interchangeable.
                                 // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
                                 int32_t position, const CBSet& a, const CBSet& b)
{
    Traced("CVisitorCheckLL1::CheckSets", trace::kMethod, [&] {
        // `Intersect` changes the set it is called on, so it works on a copy. For {a, b} and {b,
        // c} the copy becomes {b} and the message names b; disjoint sets report nothing.
        CBSet both = a;
        both.Intersect(b);
        if (both.IsEmpty()) return;
        LL1Error(type, rule, ruleName, position, TokenNames(both));
    });
}

void CVisitorCheckLL1::LL1Error(int type, CProduction_LINK* rule, const std::string& ruleName,
                                int32_t position, const CBSet& tokens)
{
    Traced("CVisitorCheckLL1::LL1Error(CBSet", trace::kMethod,
           [&] { LL1Error(type, rule, ruleName, position, TokenNames(tokens)); });
}

void CVisitorCheckLL1::LL1Error(int type, CProduction_LINK* rule, const std::string& ruleName,
                                int32_t position, const std::string& text)
{
    Traced("CVisitorCheckLL1::LL1Error(std::string", trace::kMethod, [&] {
        const SConflictKind* kind = FindKind(type);
        if (kind == nullptr) return;
        if (type == kStartAndSuccessor) {
            // The start and successor warning can be switched by an option of the rule; without a
            // rule the default given to the constructor decides. Unwanted, it ends here before a
            // message is built.
            const uint32_t bit = static_cast<uint32_t>(EProdOption::StartSuccNullableWarning);
            const bool wanted = rule != nullptr ? rule->TestTotalOption(bit, m_bStartSuccDefault)
                                                : m_bStartSuccDefault;
            if (!wanted) return;
        }
        const std::string message =
            kind->hasParam ? GetStringWithParams(GetResString<CMverrortexts>(kind->messageId), text)
                           : GetResString<CMverrortexts>(kind->messageId);
        if (m_pErrorData != nullptr) {
            m_pErrorData->AddError(message, ruleName, position, position, kDefaultDgnField,
                                   kDgnPageGrammar, kind->level, kind->helpId,
                                   kind->helpId != 0 ? EHlpCtxKind::Parse : EHlpCtxKind::None);
        }
        // Outside the test for the list, so the result is cleared even when no list takes the
        // message.
        if (kind->clearsOk && m_pOk != nullptr) *m_pOk = false;
    });
}

// The successor is the next sibling or else the node `GetFollow` gives; with neither there is
// nothing to compare. Each of the three paths notes the body exactly once, which has to stay so,
// or the body would be skipped or checked twice.
void CVisitorCheckLL1::CheckStartAndSuccOfNullable(CProduction* node, CProduction_LINK* rule)
{
    Traced("CVisitorCheckLL1::CheckStartAndSuccOfNullable", trace::kMethod, [&] {
        if (CProduction* next = node->GetNextSibling())
            CheckStartAndSuccOfNullable(node, node->GetFirstChild(), next, rule);
        else if (CProduction* follow = node->GetFollow())
            CheckStartAndSuccOfNullable(node, node->GetFirstChild(), follow, rule);
        else
            CheckNested(node->GetFirstChild(), rule);
    });
}

// An option holding a, followed by a, gives {a} on both sides and a warning that names a. The
// position is that of the body's first node, or of the structure when it has no body.
void CVisitorCheckLL1::CheckStartAndSuccOfNullable(CProduction* node, CProduction* body,
                                                   CProduction* successor, CProduction_LINK* rule)
{
    Traced("CVisitorCheckLL1::CheckStartAndSuccOfNullable(pair", trace::kMethod, [&] {
        CBSet start;
        CBSet after;
        CompExpected(start, body, rule);
        CompExpected(after, successor, rule);
        CheckSets(kStartAndSuccessor, rule, node->GetParentLinkName(),
                  body != nullptr ? body->GetSourcePosition() : node->GetSourcePosition(), start,
                  after);
        CheckNested(body, rule);
    });
}

void CVisitorCheckLL1::CheckStartAndSuccOfNullableAtEnd(CProduction* node, CProduction_LINK* rule)
{
    Traced("CVisitorCheckLL1::CheckStartAndSuccOfNullable(end", trace::kMethod, [&] {
        // The same condition by which `CompExpected` lets the FOLLOW set in: otherwise what
        // follows the rule cannot compete with the body's start.
        if (!node->IsNullableNextGraph()) return;
        CBSet start;
        if (node->GetFirstChild() != nullptr) start = *node->GetFirstChild()->GetFirstSet();
        const std::string name = node->GetParentLinkName();
        const int32_t position = node->GetSourcePosition();
        // The two sets are compared apart, so a token in both is reported by each call. The rule
        // must not be null here; `operator()` sees to that.
        CheckSets(kStartAndSuccessor, rule, name, position, start, rule->GetUnitedFollowSet());
        CheckSets(kStartAndSuccessor, rule, name, position, start, rule->GetFollowSet());
    });
}

void CVisitorCheckLL1::CheckInclusion(CProduction* node, int32_t token, bool isAny,
                                      CProduction_LINK* rule)
{
    const bool local = node->HasLocalOptions() && node->HasLocalInclusion();
    // Leaves early when neither the grammar nor the node's own options bring an inclusion.
    if (!m_pCoData->HasGlobalInclusion() && !local) return;
    // Local options decide for their rule, also that it has no inclusion.
    CProduction_LINK* inclusion = nullptr;
    if (node->HasLocalOptions()) {
        inclusion = node->GetInclusionProd();
    } else if (CProduction_INCL* global = m_pCoData->GetGlobalInclusionIncl()) {
        inclusion = global->GetLink();
    }
    if (inclusion == nullptr || !inclusion->GetNextSet()->Contains(token)) return;
    // At the start of the inclusion rule itself its own first tokens are expected and are no
    // conflict. This reads the flag `CheckLL1` keeps for the current sequence.
    if (rule == inclusion && m_bStart) return;
    // When the start rule itself serves as the inclusion, terminals are passed over and ANY nodes
    // are still reported.
    if (!isAny && inclusion == m_pCoData->GetActualStartRule()) return;
    LL1Error(kInclusionStart, rule, node->GetParentLinkName(), node->GetSourcePosition(),
             node->GetName());
}

void CVisitorCheckLL1::CheckAnyAtRuleEnd(CProduction_ANY* node)
{
    if (!node->IsAtRuleEnd() || node->GetParentLink() == nullptr) return;
    const CBSet& callers = node->GetParentLink()->GetInstances();
    // The check compares calls of the rule with each other, so it needs at least two.
    if (callers.Count() < 2) return;
    // The first call is the yardstick and the others are not compared among themselves: calls 4, 7
    // and 9 give the pairs 4 and 7, 4 and 9.
    CProduction_NT* reference = m_pCoData->GetNTermVal(callers.First());
    if (reference == nullptr) return;
    const bool parentNullable = node->GetParent() != nullptr && node->GetParent()->IsNullableNode();
    // Reported in the rule that makes the call and at the call's position, since it is the calls
    // that differ and not the ANY node.
    auto report = [&](int type, CProduction_NT* call) {
        LL1Error(type, call->GetParentLink(), call->GetParentLinkName(), call->GetSourcePosition(),
                 call->GetName());
    };
    for (int32_t n = callers.Next(callers.First()); n >= 0; n = callers.Next(n)) {
        CProduction_NT* call = m_pCoData->GetNTermVal(n);
        if (call == nullptr) continue;
        // Different next sets matter here only when the parent node is nullable; the skip symbols
        // below are compared regardless. Both partners are reported, so the first call is reported
        // again for each call that differs from it.
        if (*reference->GetNextSet() != *call->GetNextSet() && parentNullable) {
            report(kAnyEndNextSets, reference);
            report(kAnyEndNextSets, call);
        }
        // The skip node after each call: a call's own skip symbol is its
        // rule's, the same for every caller.
        if (reference->GetNextSkipSym() != call->GetNextSkipSym()) {
            report(kAnyEndSkipSymbols, reference);
            report(kAnyEndSkipSymbols, call);
        }
    }
}

// Type 0 leaves out the test for an empty body. The result is true because the branches have not
// been checked yet; their start flags reach the outer sequence through the finishing entry.
bool CVisitorCheckLL1::CheckStructure(CProduction* node, int type, CProduction_LINK* rule,
                                      CProduction* loop)
{
    if (type != 0 && BodyNullable(node))
        LL1Error(type, rule, node->GetParentLinkName(), node->GetSourcePosition(), std::string());
    CheckStartAndSuccOfNullable(node, rule);
    Finish(node, loop);
    return true;
}

// A visit answers whether the sequence may still be at its start after the node. `CheckLL1`
// combines the answers with and, so one false holds for the rest of the sequence.
bool CVisitorCheckLL1::Visit(CProduction*, CProduction_LINK*)
{
    return Traced("CVisitorCheckLL1::Visit(CProduction*", trace::kMethod, [] { return true; });
}

bool CVisitorCheckLL1::Visit(CProduction_LINK*, CProduction_LINK*)
{
    return Traced("CVisitorCheckLL1::Visit(CProduction_LINK*", trace::kMethod, [] { return true; });
}

bool CVisitorCheckLL1::Visit(CProduction_INCL*, CProduction_LINK*)
{
    return Traced("CVisitorCheckLL1::Visit(CProduction_INCL*", trace::kMethod, [] { return true; });
}

bool CVisitorCheckLL1::Visit(CProduction_SEM*, CProduction_LINK*)
{
    return Traced("CVisitorCheckLL1::Visit(CProduction_SEM*", trace::kMethod, [] { return true; });
}

// A call keeps the start flag only when it is nullable; the called rule's body is not checked from
// here.
bool CVisitorCheckLL1::Visit(CProduction_NT* node, CProduction_LINK*)
{
    return Traced("CVisitorCheckLL1::Visit(CProduction_NT*", trace::kMethod,
                  [&] { return node->IsNullableGraph(); });
}

bool CVisitorCheckLL1::Visit(CProduction_BR* node, CProduction_LINK*)
{
    return Traced("CVisitorCheckLL1::Visit(CProduction_BR*", trace::kMethod,
                  [&] { return node->IsNullableGraph(); });
}

// A terminal reads a token, so the sequence is past its start after it. The inclusion check comes
// first and still sees the flag as it was before this node.
bool CVisitorCheckLL1::Visit(CProduction_T* node, CProduction_LINK* rule)
{
    return Traced("CVisitorCheckLL1::Visit(CProduction_T*", trace::kMethod, [&] {
        CheckInclusion(node, node->GetSym(), false, rule);
        return false;
    });
}

bool CVisitorCheckLL1::Visit(CProduction_SKIP* node, CProduction_LINK* rule)
{
    return Traced("CVisitorCheckLL1::Visit(CProduction_SKIP*", trace::kMethod, [&] {
        const CBSet stops = node->GetSkipSet();
        const std::string name = node->GetParentLinkName();
        const int32_t position = node->GetSourcePosition();
        // An empty set has no tokens to look at, so this one message replaces the checks below.
        if (stops.IsEmpty()) {
            LL1Error(kEmptySkip, rule, name, position, node->GetName());
            return false;
        }
        // Gives one message for each offending token, all at the position of the SKIP node.
        for (int32_t n = stops.First(); n >= 0; n = stops.Next(n)) {
            CToken* token = m_pCoData->TokenAt(n);
            if (token->IsSkip())
                LL1Error(kSkipTokenInSkipSet, rule, name, position, token->GetName());
        }
        return false;
    });
}

bool CVisitorCheckLL1::Visit(CProduction_ANY* node, CProduction_LINK* rule)
{
    return Traced("CVisitorCheckLL1::Visit(CProduction_ANY*", trace::kMethod, [&] {
        CheckInclusion(node, morva::kTokenAny, true, rule);
        const CBSet& tokens = *node->GetFirstSet();
        // A set that holds nothing but the ANY token itself counts as empty, since it names no
        // real token to match.
        if (tokens.IsEmpty() || (tokens.Count() == 1 && tokens.Contains(morva::kTokenAny))) {
            LL1Error(kEmptyAny, rule, node->GetParentLinkName(), node->GetSourcePosition(),
                     node->GetName());
        }
        CheckAnyAtRuleEnd(node);
        return false;
    });
}

// The first pass collects the tokens that more than one alternative expects, the second reports
// them at each alternative concerned. For {a, b}, {b, c} and {d} the conflicts are {b}: the first
// two alternatives get a message naming b and the third gets none.
bool CVisitorCheckLL1::Visit(CProduction_ALT* node, CProduction_LINK* rule)
{
    return Traced("CVisitorCheckLL1::Visit(CProduction_ALT*", trace::kMethod, [&] {
        CBSet all;
        CBSet conflicts;
        CBSet expected;
        for (const auto& entry : *node) {
            CompExpected(expected, entry.second, rule);
            // Taken before `expected` joins `all`; the other way round each alternative would
            // conflict with itself.
            CBSet shared = expected;
            shared.Intersect(all);
            conflicts.Unite(shared);
            all.Unite(expected);
        }
        if (!conflicts.IsEmpty()) {
            for (const auto& entry : *node) {
                // Computed again because the one set was overwritten for each alternative in the
                // first pass.
                CompExpected(expected, entry.second, rule);
                CheckSets(kSeveralAlternatives, rule, node->GetParentLinkName(),
                          entry.second->GetSourcePosition(), conflicts, expected);
            }
        }
        ForEachChildChain(node, [&](CProduction* chain) { CheckNested(chain, rule); });
        Finish(node, nullptr);
        return true;
    });
}

bool CVisitorCheckLL1::Visit(CProduction_OPT* node, CProduction_LINK* rule)
{
    return Traced("CVisitorCheckLL1::Visit(CProduction_OPT*", trace::kMethod,
                  [&] { return CheckStructure(node, kNullableOption, rule); });
}

bool CVisitorCheckLL1::Visit(CProduction_OREP* node, CProduction_LINK* rule)
{
    return Traced("CVisitorCheckLL1::Visit(CProduction_OREP*", trace::kMethod,
                  [&] { return CheckStructure(node, kNullableOptRepetition, rule); });
}

bool CVisitorCheckLL1::Visit(CProduction_REP* node, CProduction_LINK* rule)
{
    return Traced("CVisitorCheckLL1::Visit(CProduction_REP*", trace::kMethod, [&] {
        // Reported here and not through `CheckStructure`, which gets type 0 below so that the
        // message does not come twice.
        if (BodyNullable(node))
            LL1Error(kNullableRepetition, rule, node->GetParentLinkName(),
                     node->GetSourcePosition(), std::string());
        // Raised until the structure is finished, after its body's checks.
        node->IncrLoopCount();
        // Noted at once, before `Finish` does it: if a check in `CheckStructure` throws, the
        // cleanup in `CheckLL1` still finds the raised counter.
        m_finish.loop = node;
        return CheckStructure(node, 0, rule, node);
    });
}

bool CVisitorCheckLL1::Visit(CProduction_COUNT* node, CProduction_LINK* rule)
{
    return Traced("CVisitorCheckLL1::Visit(CProduction_COUNT*", trace::kMethod, [&] {
        // An empty body is reported only when at least one pass is required; with a minimum of 0
        // the test is left out.
        return CheckStructure(node, node->GetMinLoopCount() > 0 ? kNullableRepetition : 0, rule);
    });
}

bool CVisitorCheckLL1::Visit(CProduction_COND* node, CProduction_LINK* rule)
{
    return Traced("CVisitorCheckLL1::Visit(CProduction_COND*", trace::kMethod, [&] {
        // The body is noted without comparing its start with the successor; the comparison with
        // what follows the rule still comes when the structure is finished.
        CheckNested(node->GetFirstChild(), rule);
        Finish(node, nullptr);
        return true;
    });
}

bool CVisitorCheckLL1::Visit(CProduction_IF* node, CProduction_LINK* rule)
{
    return Traced("CVisitorCheckLL1::Visit(CProduction_IF*", trace::kMethod, [&] {
        // Unlike for an ALT, the start sets of the branches are not compared with each other; each
        // branch is just checked as a sequence of its own.
        ForEachChildChain(node, [&](CProduction* chain) { CheckNested(chain, rule); });
        Finish(node, nullptr);
        return true;
    });
}
