// BREAK and EXIT at run time: a BREAK sets the state's break flag for the
// enclosing loop; an EXIT ends the parse, thrown or recorded.
#include "foundation/trace.h"
#include "grammar/engineabstr.h"
#include "grammar/production_br.h"
#include "grammar/steprun.h"
#include "runtime/message.h"

namespace {
constexpr int kMsgExitByUser = 34;  // "Exit by user"
}  // namespace

itp::CVariable CProduction_BR::Step(CMVStepState& state, CProduction*&, CProduction*&, bool)
{
    return Traced("CProduction_BR::Step", trace::kStep, [&]() -> itp::CVariable {
        steprun::Notify(state, this, CStepObserver::kPass);
        if (!m_bExit) {
            state.SetBreak(true);
        } else if (state.GetUseExcept()) {
            throw morva::CMV_Exit(NameText(), m_bOk);
        } else {
            GenError(state, m_pScope, kMsgExitByUser, "", "");
        }
        return steprun::NoValue();
    });
}

SEngineStepResult CProduction_BR::Step(CEngineAbstr& target)
{
    return Traced("CProduction_BR::Step", trace::kStep, [&] { return target.Step(*this); });
}
