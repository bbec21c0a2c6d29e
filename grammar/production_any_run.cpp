// ANY at run time: accepts whatever token is current, reports it under the
// node's own name and number, fetches the next token and hands over.
#include "foundation/progress.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/engineabstr.h"
#include "grammar/production_any.h"
#include "grammar/steprun.h"
#include "runtime/symbol.h"

CRunValue CProduction_ANY::RunNode(CMVStepState& state, itp::CScopeBase* scope, bool execute,
                                   CProduction*& handOver)
{
    return Traced("CProduction_ANY::Step", trace::kStep, [&]() -> CRunValue {
        CRunValue result = steprun::Included(*this, state, scope, execute);
        if (!state.CanContinue()) return result;
        steprun::Notify(state, this, CStepObserver::kPass);
        // The first and last numbers are equal: any current token is taken.
        state.AcceptIfExpected(morva::kTokenAny, m_nBreakSym, morva::kTokenAny);
        ReportAccepted(state, scope, m_nSym, 0);
        ReportToken(state);
        SetScanner(state, m_pSkipScanner);
        GetNext(state, scope);
        AskProgress(state);
        if (m_pNextSibling && state.CanContinue())
            return steprun::HandOver(m_pNextSibling, state, scope, execute, handOver);
        return result;
    });
}

itp::CVariable CProduction_ANY::Step(CMVStepState& state, CProduction*& next,
                                     CProduction*& continuation, bool)
{
    return Traced("CProduction_ANY::Step", trace::kStep, [&]() -> itp::CVariable {
        if (CheckInclusion(state, next, continuation)) return steprun::NoValue();
        steprun::Notify(state, this, CStepObserver::kPass);
        state.AcceptIfExpected(morva::kTokenAny, m_nBreakSym, morva::kTokenAny);
        ReportAcceptedInStep(state);
        ReportToken(state);
        SetScanner(state, m_pSkipScanner);
        GetNext(state, m_pScope);
        if (state.Run().progress->IsRunning() && !ProgressStep(state)) throw CUserAbort();
        steprun::Leave(*this, next, continuation);
        return steprun::NoValue();
    });
}

SEngineStepResult CProduction_ANY::Step(CEngineAbstr& target)
{
    return Traced("CProduction_ANY::Step", trace::kStep, [&] { return target.Step(*this); });
}
