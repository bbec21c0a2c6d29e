// Internal to analysis/: the two depth guards of the analysis passes' walks.
//
// `CAnalysisNestingGuard` bounds the walks into nested chains of a
// production graph (loop and option bodies, alternatives, IF branches, a
// called rule's head) by `limits::kMaxGraphNesting`. `CAnalysisWalkGuard`
// bounds the walks that recurse further: the next-set walk once per node of
// a sequence, and the decision-table, BREAK and LL(1) walks once per nested
// chain; its limit is `limits::kMaxAnalysisWalkDepth`. The nesting guard also refuses a level
// when the thread's stack runs low (foundation/stackguard.h), with a
// `CWhatError` that names the limit, never a stack overflow; a recursing
// walk's level (`AnalysisWalkLevel`) goes on on a stack segment of the heap
// instead, so its depth costs heap and only the count bounds it. Walks that loop over a
// sequence cost no depth. Each guard gives its level back when it ends,
// also when an exception passes. Each guard has one counter per thread
// (`thread_local`) rather than one per walk: the guards are entered by the
// visit functions of a dozen visitors that call on each other, and a count
// bounds the stack of the thread the analysis runs on. An analysis never runs
// another application's code, so two applications compiling on two threads
// at once each count their own walks only. The graph nesting's counter is not
// the one of grammar/graphnesting.h, although limit and text are the same.
#pragma once

#include <cstddef>
#include <utility>

#include "foundation/stackguard.h"

class [[nodiscard]] CAnalysisNestingGuard {
public:
    CAnalysisNestingGuard();
    CAnalysisNestingGuard(const CAnalysisNestingGuard&) = delete;
    CAnalysisNestingGuard& operator=(const CAnalysisNestingGuard&) = delete;

private:
    utl::CDepthGuard m_level;  // one level of the graph nesting
};

class [[nodiscard]] CAnalysisWalkGuard {
public:
    CAnalysisWalkGuard();
    CAnalysisWalkGuard(const CAnalysisWalkGuard&) = delete;
    CAnalysisWalkGuard& operator=(const CAnalysisWalkGuard&) = delete;

private:
    utl::CDepthGuard m_level;  // one level of the recursing walks' depth
};

// One level of a walk that recurses (`walk()`), counted by a
// `CAnalysisWalkGuard`; when the thread's stack runs low the level goes on on
// a stack segment of its own, so the walk's depth costs heap, and only the
// count bounds it.
template <class Walk>
decltype(auto) AnalysisWalkLevel(Walk&& walk)
{
    return utl::WithStackLeft([&]() -> decltype(auto) {
        CAnalysisWalkGuard level;
        return std::forward<Walk>(walk)();
    });
}

// For a walk that keeps the nested chains of a graph on a stack of the heap
// and counts their levels itself: entering a chain with `levelsAround`
// nested chains around it is refused, with the text the nesting guard gives
// at its count, once the graph nesting limit is reached. The heap holds the
// levels, so the thread's stack is never asked.
void EnterNestedChain(std::size_t levelsAround);
