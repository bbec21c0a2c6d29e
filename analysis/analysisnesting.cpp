#include "analysis/analysisnesting.h"

#include "foundation/limits.h"
#include "foundation/whaterror.h"

namespace {
// Per thread: see the header.
thread_local int g_nesting = 0;    // graph nesting levels entered now on this thread
thread_local int g_walkDepth = 0;  // recursing walk levels entered now on this thread

const utl::SDepthLimit kAnalysisNesting{"production graph nested too deeply",
                                        limits::kMaxGraphNesting, limits::kStackReserve};
const utl::SDepthLimit kAnalysisWalk{"grammar analysis walk nested too deeply",
                                     limits::kMaxAnalysisWalkDepth, limits::kStackReserve};

void Refuse(const std::string& text) { throw CWhatError(text); }
}  // namespace

CAnalysisNestingGuard::CAnalysisNestingGuard() : m_level(g_nesting, kAnalysisNesting, Refuse) {}

CAnalysisWalkGuard::CAnalysisWalkGuard() : m_level(g_walkDepth, kAnalysisWalk, Refuse) {}

void EnterNestedChain(std::size_t levelsAround)
{
    if (levelsAround >= kAnalysisNesting.maxDepth) Refuse(kAnalysisNesting.Text());
}
