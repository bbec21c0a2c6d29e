// The chain run of the engine's test program: the library's table run, or the
// node-by-node reference while a `CNodeByNodeRun` lives (referencerun.h).
#include "engine/tests/referencerun.h"

#include "grammar/production.h"
#include "grammar/run.h"

namespace {

bool g_nodeByNode = false;

// Each node's successor one frame deeper; the chain's value is the last
// node's, as in the loop.
CRunValue RunNodeByNode(CProduction& node, CMVStepState& state, itp::CScopeBase* scope,
                        bool execute)
{
    CProduction* next = nullptr;
    CRunValue result = node.RunNode(state, scope, execute, next);
    if (!next) return result;
    return RunNodeByNode(*next, state, scope, execute);
}

}  // namespace

namespace steprun {

CRunValue Run(CProduction& first, CMVStepState& state, itp::CScopeBase* scope, bool execute)
{
    if (g_nodeByNode) return RunNodeByNode(first, state, scope, execute);
    return TableRun(first, state, scope, execute);
}

}  // namespace steprun

namespace kiv_run_test {

CNodeByNodeRun::CNodeByNodeRun() { g_nodeByNode = true; }
CNodeByNodeRun::~CNodeByNodeRun() { g_nodeByNode = false; }

}  // namespace kiv_run_test
