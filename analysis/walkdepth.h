// Internal to analysis/: the depth guard of the analysis walks that recurse.
//
// The next-set walk recurses once per node of a sequence, the skip-set walk
// once per call it follows, the look-ahead check once per look-ahead
// production and every pass once per nested structure. One process-wide
// counter covers them all (the analysis runs on one thread, one pass at a
// time); a level is refused when the count reaches its limit or the thread's
// stack runs low, with a `CWhatError` that names the limit, so a grammar of any
// size ends in a result or an error, never in a stack overflow.
// Not for walks that loop over a sequence: those cost no depth.
#pragma once

#include "foundation/stackguard.h"

class [[nodiscard]] CAnalysisWalkGuard {
public:
    CAnalysisWalkGuard();
    CAnalysisWalkGuard(const CAnalysisWalkGuard&) = delete;
    CAnalysisWalkGuard& operator=(const CAnalysisWalkGuard&) = delete;

private:
    utl::CDepthGuard m_level;  // one level of the process-wide analysis walk depth
};
