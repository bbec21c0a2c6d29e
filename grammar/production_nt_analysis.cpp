// The production call's analysis forms (the inclusion inherits them). For
// the analysis a call stands for the whole called production, reached as the
// call's first child; besides, the call records in the called head what can
// follow it.
#include <vector>

#include "foundation/trace.h"
#include "grammar/firstsetwalk.h"
#include "grammar/chainanswers.h"
#include "grammar/followwalk.h"
#include "grammar/graphnesting.h"
#include "grammar/leadingwalk.h"
#include "grammar/nullablewalk.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/prodtypes.h"
#include "grammar/setsafterwalk.h"
#include "grammar/skipfollowswalk.h"
#include "grammar/skipsymwalk.h"
#include "grammar/usedtokenswalk.h"

bool CProduction_NT::IsEmptyAlternative() const
{
    return Traced("CProduction_NT::IsEmptyAlternative", trace::kQuery,
                  [&] { return m_bIsEmptyAlternative; });
}

void CProduction_NT::SetIsEmptyAlternative(bool value)
{
    Traced("CProduction_NT::SetIsEmptyAlternative", trace::kQuery,
           [&] { m_bIsEmptyAlternative = value; });
}

bool CProduction_NT::GetIsReachable() const
{
    return Traced("CProduction_NT::GetIsReachable", trace::kMethod,
                  [&] { return m_pFirstChild != nullptr && m_pFirstChild->GetIsReachable(); });
}

void CProduction_NT::SetIsReachable(bool reachable)
{
    Traced("CProduction_NT::SetIsReachable", trace::kMethod, [&] {
        if (m_pFirstChild != nullptr) m_pFirstChild->SetIsReachable(reachable);
    });
}

CBSet* CProduction_NT::GetNextSet()
{
    return Traced("CProduction_NT::GetNextSet", trace::kMethod, [&] { return &m_NextSet; });
}

bool CProduction_NT::CompNullableNode(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kNode, changed);
}

namespace {
// Whether `node` is a call (or an inclusion) or a head: a node whose answers
// below are those of its first child.
bool LeadsIntoRule(const CProduction* node)
{
    return node->GetType() == ENodeKind::NT || node->GetType() == ENodeKind::Link;
}

// Follows first children from `start` through calls and heads, in one loop,
// until `answers(node)` holds for a call or head or a node is neither; that
// node, or null where a call or head has no first child. A descent that
// comes back to a node it passed calls `cycle` (which throws) and ends in null.
template <class Answers, class Cycle>
CProduction* DownLeadingCalls(CProduction* start, Answers answers, Cycle cycle)
{
    CProduction* node = start;
    CProduction* behind = start;  // half as fast: meets `node` only on a cycle
    bool moveBehind = false;
    while (LeadsIntoRule(node) && !answers(node)) {
        node = node->GetFirstChild();
        if (node == nullptr) return nullptr;
        if (moveBehind) behind = behind->GetFirstChild();
        moveBehind = !moveBehind;
        if (node == behind) {
            cycle();
            return nullptr;
        }
    }
    return node;
}

// `DownLeadingCalls` with the answer a leading-calls pass keeps, when one
// lives (`kept` tells): the answers stopping at a nullable call or head, or
// at none.
template <class Cycle>
CProduction* DownKeptLeadingCalls(CProduction* start, bool stopAtNullable, Cycle cycle, bool& kept)
{
    SLeftmostDescent descent;
    kept = FindLeftmostDescent(start, descent);
    if (!kept) return nullptr;
    CProduction* stop = stopAtNullable ? descent.nullableStop : descent.stop;
    if (stop == nullptr) {
        cycle();
        return nullptr;
    }
    const bool childless =
        stopAtNullable ? descent.nullableStopIsChildless : descent.stopIsChildless;
    return childless ? nullptr : stop;
}
}  // namespace

CProduction* CProduction_NT::SecondLoopDescent(bool& answer)
{
    // Calls and heads answer true when nullable, else as their first
    // child does: a chain of leading calls is followed in one loop.
    const auto cycle = [&] { CheckLeftmostDescent(m_pFirstChild); };
    bool kept = false;
    CProduction* node = DownKeptLeadingCalls(this, true, cycle, kept);
    if (!kept)
        node = DownLeadingCalls(
            this, [](CProduction* n) { return n->IsNullableNode(); }, cycle);
    answer = node != nullptr && LeadsIntoRule(node);
    return node == nullptr || answer ? nullptr : node;
}

bool CProduction_NT::IsDoWhileBegin()
{
    return Traced("CProduction_NT::IsDoWhileBegin", trace::kQuery, [&] {
        // Calls and heads answer as their first child does, plain nodes as
        // the node after them while they are nullable, a repetition yes: down
        // the calls and along the chains in one loop.
        CProduction* node = this;
        while (node != nullptr) {
            switch (node->GetType()) {
            case ENodeKind::NT: {
                auto* call = static_cast<CProduction_NT*>(node);
                const auto cycle = [&] { call->CheckLeftmostDescent(call->m_pFirstChild); };
                bool kept = false;
                node = DownKeptLeadingCalls(call, false, cycle, kept);
                if (!kept)
                    node = DownLeadingCalls(
                        call, [](CProduction*) { return false; }, cycle);
                break;
            }
            case ENodeKind::Link:
                node = node->GetFirstChild();
                break;
            case ENodeKind::REP:
            case ENodeKind::COUNT:
            case ENodeKind::COND:
                return true;
            default:
                if (!node->IsNullableNode()) return false;
                node = node->GetNextSibling();
                break;
            }
        }
        return false;
    });
}

bool CProduction_NT::CompNullableGraph(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kGraph, changed);
}

bool CProduction_NT::SkipFollows(CProdVisitedSet& visited)
{
    return Traced("CProduction_NT::SkipFollows", trace::kMethod,
                  [&] { return CSkipFollowsWalk::Ask(this, visited); });
}

void CProduction_NT::CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask)
{
    Traced("CProduction_NT::CompNTFirstSet", trace::kMethod,
           [&] { CFirstSetWalk::Run(this, set, visited, mask); });
}

void CProduction_NT::CompNTFollowSet(CProduction_LINK* head, CProdVisitedSet& visited)
{
    CFollowWalk::Run(this, head, visited);
}

void CProduction_NT::TakeFollowingTokens(CProduction_LINK* head)
{
    Traced("CProduction_NT::TakeFollowingTokens", trace::kMethod, [&] {
        CProduction* next = GetNextNode();
        const int32_t rule = head != nullptr ? head->GetSym() : 0;
        if (next != nullptr) {
            // What can come first after the call, without stored sets.
            // Many calls share the node after them (each alternative of a
            // loop has the loop's follow): its tokens are walked once a pass.
            CBSet tokens;
            if (!FindFirstFrom(next, ready::kAll, tokens)) {
                CProdVisitedSet walk;
                next->CompNTFirstSet(tokens, walk, ready::kAll);
                KeepFirstFrom(next, ready::kAll, tokens);
            }
            m_FollowSet.Unite(tokens);
            if (m_pFirstChild != nullptr) m_pFirstChild->FollowSetUnite(tokens);
            if (next->IsNullableNextGraph() && m_pLink != nullptr) m_pLink->AuxNtSetAddItem(rule);
        } else if (m_pLink != nullptr) {
            m_pLink->AuxNtSetAddItem(rule);
        }
    });
}

void CProduction_NT::CompSkipSym(bool& changed, CMVErrorData* diagnostics)
{
    CSkipSymWalk::Run(this, changed, diagnostics);
}

void CProduction_NT::CompAnySet(bool flag) { CSetsAfterWalk::Run(this, ESetsAfter::kAny, flag); }

void CProduction_NT::CompSkipSet(bool flag) { CSetsAfterWalk::Run(this, ESetsAfter::kSkip, flag); }

CProduction_ANY* CProduction_NT::LeadingAny(bool withinRule)
{
    return Traced("CProduction_NT::LeadingAny", trace::kMethod,
                  [&] { return CLeadingWalk::LeadingAny(this, withinRule); });
}

CProduction_SKIP* CProduction_NT::LeadingSkip()
{
    return Traced("CProduction_NT::LeadingSkip", trace::kMethod,
                  [&] { return CLeadingWalk::LeadingSkip(this); });
}

bool CProduction_NT::LeadingSkipDescent(std::vector<CProduction*>& calls, CProduction*& bottom,
                                        CProduction_SKIP*& skip)
{
    // A call answers its called rule's SKIP, else as a plain node does;
    // a head answers its body's. Down a chain of leading calls in one
    // loop; the walk then goes back up it, the innermost call first.
    const auto cycle = [&] { CheckLeftmostDescent(m_pFirstChild); };
    bool kept = false;
    bottom = DownKeptLeadingCalls(this, false, cycle, kept);
    if (!kept)
        bottom = DownLeadingCalls(
            this, [](CProduction*) { return false; }, cycle);
    // Each call's answer is that of the next call down, else its own:
    // while a pass keeps them, the walk down ends at a call answered before.
    calls.clear();
    skip = nullptr;
    for (CProduction* node = this; node != bottom && node != nullptr && LeadsIntoRule(node);
         node = node->GetFirstChild()) {
        if (node->GetType() != ENodeKind::NT) continue;
        if (kept && FindLeadingSkip(node, skip)) return true;
        calls.push_back(node);
    }
    return false;
}

bool CProduction_NT::AnySetsErase(const CBSet& set)
{
    return Traced("CProduction_NT::AnySetsErase", trace::kStep,
                  [&] { return CLeadingWalk::AnySetsErase(this, set); });
}

bool CProduction_NT::SkipAltsSetAdd(const CBSet& set)
{
    return Traced("CProduction_NT::SkipAltsSetAdd", trace::kStep,
                  [&] { return CLeadingWalk::SkipAltsSetAdd(this, set); });
}

void CProduction_NT::CompUsedTokensSet(CBSet& set, SUsedTokensWalk& walk)
{
    CUsedTokensWalk::Run(this, set, walk);
}

int32_t CProduction_NT::GetSkipSym()
{
    return Traced("CProduction_NT::GetSkipSym", trace::kMethod,
                  [&] { return LeftmostSkipSym(m_pFirstChild); });
}

int32_t CProduction_NT::GetNextSkipSym() const
{
    return Traced("CProduction_NT::GetNextSkipSym", trace::kMethod, [&] { return m_nNextSkipSym; });
}
