// Internal to grammar/: the depth guard of the walks that descend into nested
// chains of a production graph (loop bodies, alternatives, branches, a head's
// rule body).
//
// Chains themselves are walked in loops (`CProduction::ForRestOfChain`), so
// only nesting deepens the stack; this guard bounds that depth by
// `limits::kMaxGraphNesting` and by the stack left (foundation/stackguard.h)
// and refuses a deeper graph with a `CWhatError` that names the limit.
// Every guard gives its level back when it ends, also when an exception passes.
// The counter is the thread's own (`thread_local`), not the walk's: it is
// entered by dozens of virtual walk functions, which would all have to pass
// it on. A nesting count bounds the stack of the thread the walk runs on, and
// a walk never runs another application's code, so two applications that
// compile on two threads at once each count their own graph only.
#pragma once

#include <utility>

#include "foundation/limits.h"
#include "foundation/stackguard.h"

class [[nodiscard]] CGraphNestingGuard {
public:
    CGraphNestingGuard();
    CGraphNestingGuard(const CGraphNestingGuard&) = delete;
    CGraphNestingGuard& operator=(const CGraphNestingGuard&) = delete;

private:
    utl::CDepthGuard m_level;  // one level of the thread's graph nesting
};

// For a walk that keeps the nested chains of a graph on a stack of the heap
// and counts their levels itself: `levels` more levels of the thread's graph
// nesting while alive, refused with the text the guard gives at the limit's
// count when the last of them could not be entered. The heap holds the
// levels, so the thread's stack is not asked.
class [[nodiscard]] CGraphNestingLevels {
public:
    explicit CGraphNestingLevels(int levels);
    ~CGraphNestingLevels();
    CGraphNestingLevels(const CGraphNestingLevels&) = delete;
    CGraphNestingLevels& operator=(const CGraphNestingLevels&) = delete;

private:
    int m_nLevels;  // levels added to the thread's count
};

// The levels of the thread's graph nesting entered now. A walk that keeps
// its nested chains on the heap reads it once and refuses a chain whose
// level, added to it, passes `limits::kMaxGraphNesting`, by
// `RefuseGraphNesting`: the text the guard gives at the limit's count.
int GraphNestingDepth();
[[noreturn]] void RefuseGraphNesting();

// For a walk that keeps its nested chains on a stack of the heap and holds
// each chain's level in its own entry: the thread's count is fetched once
// per walk, at the first level, and entered and left here, with the refusals and texts of
// `CGraphNestingGuard` and `CCalledRuleGuard`. The walk's loop asks the
// stack from one place, so the stack left is measured once, at the first
// level that needs it.
class CHeldGraphNesting {
public:
    CHeldGraphNesting() = default;
    CHeldGraphNesting(const CHeldGraphNesting&) = delete;
    CHeldGraphNesting& operator=(const CHeldGraphNesting&) = delete;

    // One level of the graph's nesting, given back by `Leave`.
    void Enter()
    {
        int& depth = Depth();
        if (depth >= limits::kMaxGraphNesting || StackLow()) RefuseAt(depth);
        ++depth;
    }
    void Leave() { --Depth(); }
    // A called rule's body: its structures count from none. Answers the
    // caller's count, which `LeaveCalledRule` gives back.
    int EnterCalledRule()
    {
        if (StackLow()) RefuseCall();
        int& depth = Depth();
        const int caller = depth;
        depth = 0;
        return caller;
    }
    void LeaveCalledRule(int caller) { Depth() = caller; }

private:
    enum class EStack : unsigned char { kUnknown, kEnough, kLow };
    // Many walks enter no level at all, so the count is fetched at the first.
    int& Depth()
    {
        if (m_pDepth == nullptr) m_pDepth = &Counter();
        return *m_pDepth;
    }
    bool StackLow()
    {
        if (m_eStack == EStack::kUnknown) m_eStack = MeasureStack();
        return m_eStack == EStack::kLow;
    }
    static int& Counter();
    static EStack MeasureStack();
    [[noreturn]] static void RefuseAt(int depth);
    [[noreturn]] static void RefuseCall();

    int* m_pDepth = nullptr;  // the thread's count, once fetched
    EStack m_eStack = EStack::kUnknown;
};

// Entering the body of a called rule from a walk: a chain of calls is no
// nesting of a graph, so the called rule's structures count their nesting
// from none again (the count of the caller's comes back when the guard
// ends). Walks that take their called rules from a list of their own enter
// each with this guard; the others enter a called rule through
// `WalkCalledRule`, which goes on on a stack segment of the heap where the
// thread's stack runs low. Should the guard find less than the reserve left,
// it refuses with a `CWhatError` that names the thread's stack.
class [[nodiscard]] CCalledRuleGuard {
public:
    CCalledRuleGuard();
    ~CCalledRuleGuard();
    CCalledRuleGuard(const CCalledRuleGuard&) = delete;
    CCalledRuleGuard& operator=(const CCalledRuleGuard&) = delete;

private:
    int m_nCallerDepth;  // the nesting count of the caller's graph
};

// A walk into a called rule's body (`walk()`), as a called rule: its
// structures count their nesting from none, and when the thread's stack runs
// low the walk goes on on a stack segment of its own, so a chain of calls
// however long costs heap, not the thread's stack.
template <class Walk>
decltype(auto) WalkCalledRule(Walk&& walk)
{
    return utl::WithStackLeft([&]() -> decltype(auto) {
        CCalledRuleGuard nesting;
        return std::forward<Walk>(walk)();
    });
}

// A walk into a rule's body that only the analysis's round over the rules
// begins, one rule at a time, never a call: the body's structures count
// their nesting from none, and the walk stays on the thread's stack, as no
// chain of calls lies under it.
template <class Walk>
decltype(auto) WalkRuleBody(Walk&& walk)
{
    CCalledRuleGuard nesting;
    return std::forward<Walk>(walk)();
}
