// SKIP at run time: accepts the skipped text the node before it had read
// with its skip scanner (or the end of the input) and hands over.
#include "foundation/trace.h"
#include "grammar/engineabstr.h"
#include "grammar/production_skip.h"
#include "grammar/steprun.h"

namespace {
constexpr int kMsgSkipExpected = 59;  // "expected text to skip in "%s""
constexpr int32_t kSkipFlag = 1;      // the host learns that a skip node accepted
}  // namespace

CRunValue CProduction_SKIP::RunNode(CMVStepState& state, itp::CScopeBase* scope, bool execute,
                                    CProduction*& handOver)
{
    return Traced("CProduction_SKIP::Step", trace::kStep, [&]() -> CRunValue {
        steprun::Included(*this, state, scope, execute);
        steprun::Notify(state, this, CStepObserver::kPass);
        if (state.AcceptSkip(m_nSkipSym)) {
            ReportAccepted(state, scope, m_nSym, kSkipFlag);
        } else if (state.IsLookAhead()) {
            return steprun::LookAheadFailed(state, steprun::kLookAheadExpected);
        } else {
            GenError(state, scope, kMsgSkipExpected, GetName(), "");
        }
        ReportToken(state);
        if (m_pNextSibling && state.CanContinue())
            return steprun::HandOver(m_pNextSibling, state, scope, execute, handOver);
        return CRunValue::Start();
    });
}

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
