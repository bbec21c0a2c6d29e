// The semantic action at run time: runs its code and hands over, making its
// machine the return machine of the next node.
#include "foundation/trace.h"
#include "grammar/engineabstr.h"
#include "grammar/production_sem.h"
#include "grammar/steprun.h"
#include "interpreter/machine.h"
#include "interpreter/memberfunctionimpl.h"
#include "interpreter/mv_mverror.h"
#include "runtime/symbol.h"

// The out-positions in the order of every step.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
itp::CVariable CProduction_SEM::Step(CMVStepState& state, CProduction*& next,
                                     CProduction*& continuation, bool execute)
{
    return Traced("CProduction_SEM::Step", trace::kStep, [&]() -> itp::CVariable {
        next = m_pNextSibling;
        continuation = nullptr;
        steprun::Notify(state, this, CStepObserver::kPass);
        if (m_bIsEmptyAlternative && state.CurrentId() == morva::kTokenEps) state.Accept(true);
        if (next) next->SetScope(m_pScope);
        if (!execute || !m_pScope || !m_pMachine) return steprun::NoValue();
        if (next) next->SetRtnMachine(m_pMachine);
        return ExecuteAction(m_pScope);
    });
}

itp::CVariable CProduction_SEM::ExecuteAction(itp::CScopeBase* scope)
{
    return ExecuteAction(*m_pMachine, scope);
}

void CProduction_SEM::PlaceError(itp::CICppError& error) const
{
    // The error's positions are the code's: placed in the production's rule
    // text, a host can show the action's line.
    if (m_pActionCode != nullptr) {
        const int32_t offset = GetSourcePosition();
        error.SetAction(GetParentLinkName(),
                        m_pActionCode->TextPosition(error.GetStartPos() + offset),
                        m_pActionCode->TextPosition(error.GetEndPos() + offset));
    }
}

SEngineStepResult CProduction_SEM::Step(CEngineAbstr& target)
{
    return Traced("CProduction_SEM::Step", trace::kStep, [&] { return target.Step(*this); });
}
