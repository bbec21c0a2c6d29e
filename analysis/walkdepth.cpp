/*
 * Backs every analysis walk guard with one shared counter and one limit, reporting a refused level
 * as `CWhatError`.
 */
#include "analysis/walkdepth.h"

#include "foundation/limits.h"
#include "foundation/whaterror.h"

namespace {
int g_depth = 0;  // levels entered now

const utl::SDepthLimit kAnalysisWalk{"grammar analysis walk nested too deeply",
                                     limits::kMaxAnalysisWalkDepth, limits::kStackReserve};
}  // namespace

// The throw leaves this constructor, so a refused guard never exists and its destructor does not
// run.
CAnalysisWalkGuard::CAnalysisWalkGuard()
    : m_level(g_depth, kAnalysisWalk, [](const std::string& text) { throw CWhatError(text); })
{
}
