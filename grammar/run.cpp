// The run form's loop over a chain of nodes, and the value a run answers.
#include "grammar/run.h"

#include "foundation/trace.h"
#include "grammar/production.h"
#include "grammar/steprun.h"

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

CRunValue RunLoop(CProduction& first, CMVStepState& state, itp::CScopeBase* scope, bool execute)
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
