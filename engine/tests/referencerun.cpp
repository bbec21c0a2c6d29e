// The chain run of the engine's test program: the library's table run, or the
// node-by-node reference while a `CNodeByNodeRun` lives (referencerun.h).
// Each node's run of the reference is its class's `RunNode`
// (engine/tests/reference/), found by the node's class: no virtual
// operation of the nodes and no part of the library.
#include "engine/tests/referencerun.h"

#include "foundation/trace.h"
#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/production_any.h"
#include "grammar/production_br.h"
#include "grammar/production_cond.h"
#include "grammar/production_count.h"
#include "grammar/production_if.h"
#include "grammar/production_incl.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_opt.h"
#include "grammar/production_orep.h"
#include "grammar/production_rep.h"
#include "grammar/production_sem.h"
#include "grammar/production_skip.h"
#include "grammar/production_t.h"
#include "grammar/run.h"

namespace {

bool g_nodeByNode = false;

// `Node`'s own run when `node` is one, most derived classes asked first.
template <class Node>
bool RunAs(CProduction& node, CMVStepState& state, itp::CScopeBase* scope, bool execute,
           CProduction*& next, CRunValue& result)
{
    auto* typed = dynamic_cast<Node*>(&node);
    if (!typed) return false;
    result = typed->RunNode(state, scope, execute, next);
    return true;
}

// One node's run; a plain node does nothing and hands over to nobody.
CRunValue RunOneNode(CProduction& node, CMVStepState& state, itp::CScopeBase* scope, bool execute,
                     CProduction*& next)
{
    CRunValue result;
    if (RunAs<CProduction_INCL>(node, state, scope, execute, next, result) ||
        RunAs<CProduction_NT>(node, state, scope, execute, next, result) ||
        RunAs<CProduction_ANY>(node, state, scope, execute, next, result) ||
        RunAs<CProduction_SKIP>(node, state, scope, execute, next, result) ||
        RunAs<CProduction_T>(node, state, scope, execute, next, result) ||
        RunAs<CProduction_ALT>(node, state, scope, execute, next, result) ||
        RunAs<CProduction_COUNT>(node, state, scope, execute, next, result) ||
        RunAs<CProduction_COND>(node, state, scope, execute, next, result) ||
        RunAs<CProduction_REP>(node, state, scope, execute, next, result) ||
        RunAs<CProduction_OPT>(node, state, scope, execute, next, result) ||
        RunAs<CProduction_OREP>(node, state, scope, execute, next, result) ||
        RunAs<CProduction_IF>(node, state, scope, execute, next, result) ||
        RunAs<CProduction_SEM>(node, state, scope, execute, next, result) ||
        RunAs<CProduction_BR>(node, state, scope, execute, next, result) ||
        RunAs<CProduction_LINK>(node, state, scope, execute, next, result))
        return result;
    return Traced("CProduction::Step", trace::kStep, [] { return CRunValue(); });
}

// Each node's successor one frame deeper; the chain's value is the last
// node's, as in the loop.
CRunValue RunNodeByNode(CProduction& node, CMVStepState& state, itp::CScopeBase* scope,
                        bool execute)
{
    CProduction* next = nullptr;
    CRunValue result = RunOneNode(node, state, scope, execute, next);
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
