// The reference run of an INCL node: the node by itself, its body or callee
// one C++ frame deeper, as the test programs compare the table run with it.
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/callframe.h"
#include "grammar/engineabstr.h"
#include "grammar/production_incl.h"
#include "grammar/production_link.h"
#include "grammar/steprun.h"
#include "interpreter/machine.h"
#include "runtime/pstate.h"
#include "runtime/symbol.h"

namespace {
constexpr char kNoLink[] = "NT node has no link";
constexpr uint8_t kInclusionRule = morva::Code(morva::ERuleEnd::InclusionStart);
}  // namespace

CRunValue CProduction_INCL::RunNode(CMVStepState& state, itp::CScopeBase* scope, bool execute,
                                    CProduction*&)
{
    return Traced("CProduction_INCL::Step", trace::kStep, [&]() -> CRunValue {
        CRunValue result = steprun::Included(*this, state, scope, execute);
        if (!state.CanContinue()) return result;
        if (!m_pFirstChild) throw CWhatErrorInternal(kNoLink);
        steprun::Notify(state, this, CStepObserver::kBegin);
        if (m_bIsEmptyAlternative && state.CurrentId() == morva::kTokenEps) state.Accept(true);
        CCallFrame frame(state, *this);
        frame.EnterRule(nullptr, kInclusionRule, nullptr);
        if (state.IsLookAhead()) {
            if (state.CanContinue()) result = steprun::Run(*m_pLink, state, scope, execute);
            frame.LeaveRule();
            return result;
        }
        itp::CScopeBase* parameters = frame.PushParameters(scope);
        result = steprun::Run(*m_pLink, state, parameters ? parameters : scope, execute);
        // A parse that stopped inside the inclusion keeps the included value;
        // the frame still leaves the rule and drops the scope.
        if (!state.CanContinue()) return result;
        if (m_pRtnMachine) result = steprun::ExecuteReturn(*this, scope, result);
        steprun::Notify(state, this, CStepObserver::kEnd);
        frame.LeaveRule();
        frame.PopParameters();
        return result;
    });
}
