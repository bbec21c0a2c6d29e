// ANY at run time: accepts whatever token is current, reports it under the
// node's own name and number, fetches the next token and hands over.
#include "foundation/progress.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/engineabstr.h"
#include "grammar/production_any.h"
#include "grammar/steprun.h"
#include "runtime/symbol.h"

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
