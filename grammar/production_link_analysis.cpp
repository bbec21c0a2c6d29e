// The production head's analysis forms: most pass the question down to the
// rule body (the head's first child) and record the answer as the
// production's own; the head also keeps the sets only a whole production has.
// Each enters the body as a called rule: a chain of calls counts no nesting
// of a graph. The forms only the round over the rules begins stay on the
// thread's stack; those a call reaches either walk over a stack of their
// own or go on on stack segments of the heap where the thread's stack runs
// low.
#include "foundation/trace.h"
#include "grammar/firstsetwalk.h"
#include "grammar/innerfirstwalk.h"
#include "grammar/chainanswers.h"
#include "grammar/graphnesting.h"
#include "grammar/leadingwalk.h"
#include "grammar/nullablewalk.h"
#include "grammar/production_link.h"
#include "grammar/setsafterwalk.h"
#include "grammar/skipfollowswalk.h"
#include "runtime/symbol.h"

CBSet* CProduction_LINK::GetNextSet()
{
    return Traced("CProduction_LINK::GetNextSet", trace::kMethod, [&] { return &m_FirstSet; });
}

bool CProduction_LINK::CompNullableNode(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kNode, changed);
}

bool CProduction_LINK::IsDoWhileBegin()
{
    return Traced("CProduction_LINK::IsDoWhileBegin", trace::kQuery, [&] {
        // The body's first node answers; a call there goes on in a loop.
        return m_pFirstChild != nullptr && m_pFirstChild->IsDoWhileBegin();
    });
}

bool CProduction_LINK::CompNullableGraph(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kGraph, changed);
}

bool CProduction_LINK::CompNullableNextGraph(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kNextGraph, changed);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): two answers, named at each use
bool CProduction_LINK::CompNullableGraphSettled(bool& changed, bool& waitsOnCall)
{
    const auto answer = CNullableWalk::RunSettled(this, ENullableQuestion::kGraph, changed);
    waitsOnCall = answer.waitsOnCall;
    return answer.settled;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): two answers, named at each use
bool CProduction_LINK::CompNullableNextGraphSettled(bool& changed, bool& waitsOnCall)
{
    const auto answer = CNullableWalk::RunSettled(this, ENullableQuestion::kNextGraph, changed);
    waitsOnCall = answer.waitsOnCall;
    return answer.settled;
}

bool CProduction_LINK::SkipFollows(CProdVisitedSet& visited)
{
    return Traced("CProduction_LINK::SkipFollows", trace::kMethod,
                  [&] { return CSkipFollowsWalk::Ask(this, visited); });
}

void CProduction_LINK::CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask)
{
    Traced("CProduction_LINK::CompNTFirstSet", trace::kMethod,
           [&] { CFirstSetWalk::Run(this, set, visited, mask); });
}

bool CProduction_LINK::CompInnerFirstSet(CBSet& set)
{
    // The walk keeps the nodes it has entered on a stack of its own.
    return CInnerFirstWalk::Run(this, set);
}

void CProduction_LINK::CompSkipSym(bool& changed, CMVErrorData* diagnostics)
{
    Traced("CProduction_LINK::CompSkipSym", trace::kMethod, [&] {
        if (m_pFirstChild == nullptr) return;
        WalkRuleBody([&] { m_pFirstChild->CompSkipSym(changed, diagnostics); });
        AcceptSkipSym(diagnostics, m_nSkipSym, m_pFirstChild->GetSkipSym(), changed);
    });
}

void CProduction_LINK::CompAnySet(bool flag) { CSetsAfterWalk::Run(this, ESetsAfter::kAny, flag); }

void CProduction_LINK::CompSkipSet(bool flag)
{
    CSetsAfterWalk::Run(this, ESetsAfter::kSkip, flag);
}

CProduction_ANY* CProduction_LINK::LeadingAny(bool withinRule)
{
    return Traced("CProduction_LINK::LeadingAny", trace::kMethod,
                  [&] { return CLeadingWalk::LeadingAny(this, withinRule); });
}

CProduction_SKIP* CProduction_LINK::LeadingSkip()
{
    return Traced("CProduction_LINK::LeadingSkip", trace::kMethod,
                  [&] { return CLeadingWalk::LeadingSkip(this); });
}

bool CProduction_LINK::AnySetsErase(const CBSet& set)
{
    return Traced("CProduction_LINK::AnySetsErase", trace::kStep,
                  [&] { return CLeadingWalk::AnySetsErase(this, set); });
}

bool CProduction_LINK::SkipAltsSetAdd(const CBSet& set)
{
    return Traced("CProduction_LINK::SkipAltsSetAdd", trace::kStep,
                  [&] { return CLeadingWalk::SkipAltsSetAdd(this, set); });
}

void CProduction_LINK::CompUsedTokensSet(CBSet& set, SUsedTokensWalk& walk)
{
    Traced("CProduction_LINK::CompUsedTokensSet", trace::kMethod, [&] {
        if (!walk.visited.Insert(this) || m_pFirstChild == nullptr) return;
        // A called rule is walked after the rule that calls it, by the call
        // that began first: a chain of calls is no nesting and takes no stack.
        walk.waiting.push_back(this);
        if (walk.draining) return;
        struct SDraining {
            bool& draining;
            explicit SDraining(bool& flag) : draining(flag) { draining = true; }
            ~SDraining() { draining = false; }
            SDraining(const SDraining&) = delete;
            SDraining& operator=(const SDraining&) = delete;
        } draining(walk.draining);
        while (!walk.waiting.empty()) {
            CProduction_LINK* rule = walk.waiting.back();
            walk.waiting.pop_back();
            CCalledRuleGuard nesting;
            rule->m_pFirstChild->CompUsedTokensSet(set, walk);
        }
    });
}

int32_t CProduction_LINK::GetSkipSym()
{
    return Traced("CProduction_LINK::GetSkipSym", trace::kMethod, [&] {
        // A body that starts with a call descends into the called rule, and
        // so on along a chain of such rules, in one loop.
        return LeftmostSkipSym(m_pFirstChild);
    });
}

int32_t CProduction_LINK::GetNextSkipSym() const
{
    return Traced("CProduction_LINK::GetNextSkipSym", trace::kMethod,
                  [&] { return m_nNextSkipSym; });
}

int32_t CProduction_LINK::GetFollowSkipSym() const
{
    return Traced("CProduction_LINK::GetFollowSkipSym", trace::kMethod, [] { return int32_t{-1}; });
}

bool CProduction_LINK::SetFollowSkipSym(int32_t)
{
    return Traced("CProduction_LINK::SetFollowSkipSym", trace::kMethod, [] { return true; });
}

void CProduction_LINK::AuxNtSetAddItem(int32_t rule)
{
    Traced("CProduction_LINK::AuxNtSetAddItem", trace::kMethod, [&] { m_AuxNtSet.Add(rule); });
}

void CProduction_LINK::AuxNtSetDelItem(int32_t rule)
{
    Traced("CProduction_LINK::AuxNtSetDelItem", trace::kMethod, [&] { m_AuxNtSet.Remove(rule); });
}

void CProduction_LINK::UnitedFollowSetUnite(const CBSet& set)
{
    Traced("CProduction_LINK::UnitedFollowSetUnite", trace::kStep,
           [&] { m_UnitedFollowSet.Unite(set); });
}

const CBSet& CProduction_LINK::GetUnitedFollowSet() const
{
    return Traced("CProduction_LINK::GetUnitedFollowSet", trace::kStep,
                  [&]() -> const CBSet& { return m_UnitedFollowSet; });
}

void CProduction_LINK::InstancesAddItem(int32_t symbol)
{
    Traced("CProduction_LINK::InstancesAddItem", trace::kMethod, [&] { m_Instances.Add(symbol); });
}

bool CProduction_LINK::AddEof()
{
    return Traced("CProduction_LINK::AddEof", trace::kMethod, [&] {
        const bool had = m_FollowSet.Contains(morva::kTokenEof);
        m_FollowSet.Add(morva::kTokenEof);
        return had;
    });
}

void CProduction_LINK::SetNextSkipSym(int32_t symbol)
{
    Traced("CProduction_LINK::SetNextSkipSym", trace::kAccessor, [&] { m_nNextSkipSym = symbol; });
}
