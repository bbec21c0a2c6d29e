// The value a run answers, and the run form's entry on a node.
#include "grammar/run.h"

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
        return m_own;
    case EKind::None:
        break;
    }
    return steprun::NoValue();
}

itp::CVariable CProduction::Step(CMVStepState& state, itp::CScopeBase* scope, bool execute)
{
    return steprun::Run(*this, state, scope, execute).Variable();
}
