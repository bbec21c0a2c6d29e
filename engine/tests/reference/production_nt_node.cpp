// The reference run of an NT node: the node by itself, its body or callee
// one C++ frame deeper, as the test programs compare the table run with it.
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/callframe.h"
#include "grammar/engineabstr.h"
#include "grammar/nodescanner.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/steprun.h"
#include "interpreter/machine.h"
#include "runtime/symbol.h"

CRunValue CProduction_NT::RunNode(CMVStepState& state, itp::CScopeBase* scope, bool execute,
                                  CProduction*& handOver)
{
    return Traced("CProduction_NT::Step", trace::kStep, [&]() -> CRunValue {
        CRunValue result = steprun::Included(*this, state, scope, execute);
        steprun::Notify(state, this, CStepObserver::kBegin);
        if (!state.CanContinue()) {
            steprun::Notify(state, this, CStepObserver::kEnd);
            return result;
        }
        if (m_bIsEmptyAlternative && state.CurrentId() == morva::kTokenEps) state.Accept(true);
        CCallFrame frame(state, *this);
        frame.EnterRule(m_pNextScanner, IsAtRuleEnd() ? 1 : 0, m_pSkipScanner);
        if (state.IsLookAhead()) {
            // A look-ahead only asks whether the production matches: no
            // argument is evaluated, the callee runs in the caller's scope.
            result = steprun::Run(*m_pLink, state, scope, execute);
            frame.LeaveRule();
            steprun::Notify(state, this, CStepObserver::kEnd);
            if (m_pNextSibling && state.CanContinue())
                return steprun::HandOver(m_pNextSibling, state, scope, execute, handOver);
            return result;
        }
        itp::CScopeBase* parameters = CalleeScope(frame, scope);
        result = steprun::Run(*m_pLink, state, parameters ? parameters : scope, execute);
        // The called production's value goes to the action waiting before
        // the call; without one the call has no value of its own.
        result = state.CanContinue() ? steprun::ExecuteReturn(*this, scope, result) : CRunValue();
        frame.LeaveRule();
        steprun::Notify(state, this, CStepObserver::kEnd);
        frame.PopParameters();
        // A `return` in the callee ended the callee only: the chain goes on.
        if (m_pNextSibling && state.CanContinue())
            return steprun::HandOver(m_pNextSibling, state, scope, execute, handOver);
        return result;
    });
}
