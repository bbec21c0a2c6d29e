// The run form's loop over a chain of nodes and the switch to the
// node-by-node reference run.
#include "grammar/run.h"

#include "foundation/trace.h"
#include "grammar/production.h"
#include "grammar/steprun.h"

namespace grammarrun {

namespace detail {
bool g_nodeByNode = false;
}  // namespace detail

void UseNodeByNodeRun(bool on) { detail::g_nodeByNode = on; }

}  // namespace grammarrun

// The chain's value is the value of its last node run: the node that handed
// over to nobody (the end of the chain, a stop, a BREAK or a `return`).
itp::CVariable CProduction::Step(CMVStepState& state, itp::CScopeBase* scope, bool execute)
{
    CProduction* node = this;
    for (;;) {
        CProduction* next = nullptr;
        itp::CVariable result = node->RunNode(state, scope, execute, next);
        if (!next) return result;
        node = next;
    }
}

itp::CVariable CProduction::RunNode(CMVStepState&, itp::CScopeBase*, bool, CProduction*&)
{
    return Traced("CProduction::Step", trace::kStep, [] { return steprun::NoValue(); });
}
