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

itp::CVariable CRunValue::Variable() const
{
    switch (m_kind) {
    case EKind::Start:
        return steprun::StartValue();
    case EKind::False:
        return steprun::FalseValue();
    case EKind::Own:
        return *m_own;
    case EKind::None:
        break;
    }
    return steprun::NoValue();
}

namespace steprun {

// The chain's value is the value of its last node run: the node that handed
// over to nobody (the end of the chain, a stop, a BREAK or a `return`).
CRunValue Run(CProduction& first, CMVStepState& state, itp::CScopeBase* scope, bool execute)
{
    CProduction* node = &first;
    for (;;) {
        CProduction* next = nullptr;
        CRunValue result = node->RunNode(state, scope, execute, next);
        if (!next) return result;
        node = next;
    }
}

}  // namespace steprun

itp::CVariable CProduction::Step(CMVStepState& state, itp::CScopeBase* scope, bool execute)
{
    return steprun::Run(*this, state, scope, execute).Variable();
}

CRunValue CProduction::RunNode(CMVStepState&, itp::CScopeBase*, bool, CProduction*&)
{
    return Traced("CProduction::Step", trace::kStep, [] { return CRunValue(); });
}
