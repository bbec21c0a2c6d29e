// The run of a chain of nodes as the library runs it: from the run tables.
//
// Kept in an object of its own, outside the grammar folder's objects, so
// that a test program can link a reference run of a chain in its place
// (engine/tests/referencerun.cpp) and compare the two on the same graph;
// the library itself carries this definition only.
#include "grammar/run.h"

namespace steprun {

CRunValue Run(CProduction& first, CMVStepState& state, itp::CScopeBase* scope, bool execute)
{
    return TableRun(first, state, scope, execute);
}

}  // namespace steprun
