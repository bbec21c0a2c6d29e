// The reference run of a BR node: the node by itself, its body or callee
// one C++ frame deeper, as the test programs compare the table run with it.
#include "foundation/trace.h"
#include "grammar/engineabstr.h"
#include "grammar/production_br.h"
#include "grammar/steprun.h"
#include "runtime/message.h"

CRunValue CProduction_BR::RunNode(CMVStepState& state, itp::CScopeBase*, bool, CProduction*&)
{
    return Traced("CProduction_BR::Step", trace::kStep, [&]() -> CRunValue {
        if (!m_bExit) {
            state.SetBreak(true);
            steprun::Notify(state, this, CStepObserver::kPass);
            return CRunValue::Start();
        }
        steprun::Notify(state, this, CStepObserver::kPass);
        // Without plug-in UseExcept answers true; a look-ahead switched it off.
        if (state.GetUseExcept())
            throw morva::CMV_Exit(NameText(), m_bOk, state.LastPosition(), state.Position(),
                                  state.ProductionNameText(), state.BranchNameText(), 0);
        state.SetExit();
        if (m_bOk) return CRunValue::Start();
        if (state.IsLookAhead()) return steprun::LookAheadFailed(state, 0);
        // A sub-parse that script code started answers the failure when
        // its production ends (each call has a fresh state).
        if (state.IsSubCall()) state.SetExitFailed();
        return CRunValue::Start();
    });
}
