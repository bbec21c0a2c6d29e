#include "grammar/graphnesting.h"

#include <string>

#include "foundation/whaterror.h"
#include "grammar/prodtypes.h"

namespace {
int32_t g_depth = 0;  // guards alive now
}  // namespace

CGraphNestingGuard::CGraphNestingGuard()
{
    if (g_depth >= kMaxGraphNesting) {
        throw CWhatError("production graph nested too deeply (limit is " +
                         std::to_string(kMaxGraphNesting) + ")");
    }
    ++g_depth;
}

CGraphNestingGuard::~CGraphNestingGuard() { --g_depth; }

int32_t CGraphNestingGuard::Depth() { return g_depth; }
