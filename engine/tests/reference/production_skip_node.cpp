// The reference run of a SKIP node: the node by itself, its body or callee
// one C++ frame deeper, as the test programs compare the table run with it.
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
