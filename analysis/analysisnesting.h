// Internal to analysis/: the depth guard of the analysis passes' walks into
// nested chains of a production graph (loop and option bodies, alternatives,
// IF branches, a called rule's head).
//
// The passes walk every chain in a loop, so only nesting deepens the stack;
// this guard bounds that depth by `limits::kMaxGraphNesting` and by the stack
// left (foundation/stackguard.h) and refuses a deeper graph with a
// `CWhatError` that names the limit, never a stack overflow. One process-wide
// counter: the analysis runs on the compiling thread only. Every guard gives
// its level back when it ends, also when an exception passes.
#pragma once

#include "foundation/stackguard.h"

class [[nodiscard]] CAnalysisNestingGuard {
public:
    CAnalysisNestingGuard();
    CAnalysisNestingGuard(const CAnalysisNestingGuard&) = delete;
    CAnalysisNestingGuard& operator=(const CAnalysisNestingGuard&) = delete;

private:
    utl::CDepthGuard m_level;  // one level of the analysis walks' nesting
};

