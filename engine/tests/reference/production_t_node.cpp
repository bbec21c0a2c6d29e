// The reference run of a T node: the node by itself, its body or callee
// one C++ frame deeper, as the test programs compare the table run with it.
#include <cstdint>
#include "foundation/progress.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/callframe.h"
#include "grammar/engineabstr.h"
#include "grammar/production_t.h"
#include "grammar/steprun.h"
#include "grammar/tokenfunction.h"
#include "interpreter/machine.h"

CRunValue CProduction_T::RunNode(CMVStepState& state, itp::CScopeBase* scope, bool execute,
                                 CProduction*& handOver)
{
    return Traced("CProduction_T::Step", trace::kStep, [&]() -> CRunValue {
        CRunValue result = steprun::Included(*this, state, scope, execute);
        steprun::Notify(state, this, CStepObserver::kPass);
        if (!state.CanContinue()) return result;
        if (state.AcceptIfExpected(m_nSym, m_nBreakSym, m_nSkipSym)) {
            ReportAccepted(state, scope, m_nSym, 0);
        } else if (state.IsLookAhead()) {
            return steprun::LookAheadFailed(state, steprun::kLookAheadExpected);
        } else {
            GenError(state, scope, steprun::kMsgTokenExpected, GetName(), GetParentLinkName());
        }
        ReportToken(state);
        if (HasActionText() && m_pMachine) m_pMachine->Execute(scope);
        SetScanner(state, m_pSkipScanner);
        GetNext(state, scope);
        if (GetMemberFunction() && !state.IsLookAhead()) {
            CCallFrame frame(state, *this);
            if (m_pMachine)
                result = CRunValue(GetMemberFunction()->Execute(frame.PushParameters(scope)));
            // A parse stopped by the function keeps its value; the frame
            // still drops the parameter scope.
            if (!state.CanContinue()) return result;
            result = steprun::ExecuteReturn(*this, scope, result);
            frame.PopParameters();
        }
        AskProgress(state);
        if (m_pNextSibling && state.CanContinue())
            return steprun::HandOver(m_pNextSibling, state, scope, execute, handOver);
        return result;
    });
}
