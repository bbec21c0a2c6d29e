/*
 * Keeps one continue function for the whole process, null until SetContinueFunction stores one,
 * for GetContinueFunction to hand out.
 */
#include "foundation/continuefunction.h"

#include "foundation/trace.h"

namespace {
ContinueFn g_continueFunction = nullptr;  // set by the host, not owned
}  // namespace

// Returns the function just stored, not the one it replaced.
ContinueFn SetContinueFunction(ContinueFn function)
{
    return Traced("continuefunction: SetContinueFunction", trace::kMethod,
                  [&] { return g_continueFunction = function; });
}

ContinueFn GetContinueFunction()
{
    return Traced("continuefunction: GetContinueFunction", trace::kAccessor,
                  [] { return g_continueFunction; });
}
