#include "analysis/analysisnesting.h"

#include "foundation/limits.h"
#include "foundation/whaterror.h"

namespace {
int g_depth = 0;  // levels entered now

const utl::SDepthLimit kAnalysisNesting{"production graph nested too deeply",
                                        limits::kMaxGraphNesting, limits::kStackReserve};
}  // namespace

CAnalysisNestingGuard::CAnalysisNestingGuard()
    : m_level(g_depth, kAnalysisNesting, [](const std::string& text) { throw CWhatError(text); })
{
}

