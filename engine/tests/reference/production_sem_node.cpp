// The reference run of a SEM node: the node by itself, its body or callee
// one C++ frame deeper, as the test programs compare the table run with it.
#include "foundation/trace.h"
#include "grammar/engineabstr.h"
#include "grammar/production_sem.h"
#include "grammar/steprun.h"
#include "interpreter/machine.h"
#include "interpreter/memberfunctionimpl.h"
#include "interpreter/mv_mverror.h"
#include "runtime/symbol.h"

CRunValue CProduction_SEM::RunNode(CMVStepState& state, itp::CScopeBase* scope, bool execute,
                                   CProduction*& handOver)
{
    return Traced("CProduction_SEM::Step", trace::kStep, [&]() -> CRunValue {
        steprun::Notify(state, this, CStepObserver::kPass);
        // The empty alternative consumes the EPS token.
        if (m_bIsEmptyAlternative && state.CurrentId() == morva::kTokenEps) state.Accept(true);
        if (!execute || !m_pMachine) {
            if (!m_pNextSibling) return CRunValue::Start();
        } else {
            // The action's value matters only where it ends the chain: as
            // the chain's value or as a `return`.
            const itp::CVariable value = ExecuteAction(scope);
            if (!m_pNextSibling || value.GetRet() != 0) return CRunValue(value);
        }
        m_pNextSibling->SetRtnMachine(m_pMachine);
        return steprun::HandOver(m_pNextSibling, state, scope, execute, handOver);
    });
}
