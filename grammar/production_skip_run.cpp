// SKIP at run time: accepts the skipped text the node before it had read
// with its skip scanner (or the end of the input) and hands over.
#include "foundation/trace.h"
#include "grammar/engineabstr.h"
#include "grammar/production_skip.h"
#include "grammar/steprun.h"

namespace {
constexpr int kMsgSkipExpected = 59;  // "expected text to skip in "%s""
}  // namespace

itp::CVariable CProduction_SKIP::Step(CMVStepState& state, CProduction*& next,
                                      CProduction*& continuation, bool)
{
    return Traced("CProduction_SKIP::Step", trace::kStep, [&]() -> itp::CVariable {
        if (CheckInclusion(state, next, continuation)) return steprun::NoValue();
        steprun::Notify(state, this, CStepObserver::kPass);
        if (state.AcceptSkip(m_nSkipSym)) {
            ReportAcceptedInStep(state);
        } else {
            GenError(state, m_pScope, kMsgSkipExpected, GetName(), "");
        }
        ReportToken(state);
        steprun::Leave(*this, next, continuation);
        return steprun::NoValue();
    });
}

SEngineStepResult CProduction_SKIP::Step(CEngineAbstr& target)
{
    return Traced("CProduction_SKIP::Step", trace::kStep, [&] { return target.Step(*this); });
}
