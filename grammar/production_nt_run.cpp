// The production call at run time: enters the called rule, evaluates the
// arguments into a new local scope, runs the called production, hands its
// value to the action waiting before the call, leaves the rule and goes on
// with the next node in the caller's scope.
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

namespace {
constexpr char kNoLink[] = "NT node has no link";
}  // namespace

itp::CScopeBase* CProduction_NT::CalleeScope(CCallFrame& frame, itp::CScopeBase* scope)
{
    // A call that binds nothing, of a production whose body declares no
    // name at its own level, would run it in a new empty scope below the
    // class scope: the class scope itself answers every name, event and
    // question the same, and nothing is declared in it.
    if (m_bBindsNothing && m_pLink->DeclaresNothing()) {
        if (itp::CScopeBase* classScope = CMVMachine::StaticGetClassScope()) return classScope;
    }
    return frame.PushParameters(scope);
}

itp::CVariable CProduction_NT::Step(CMVStepState& state, CProduction*& next,
                                    CProduction*& continuation, bool)
{
    return Traced("CProduction_NT::Step", trace::kStep, [&]() -> itp::CVariable {
        if (!m_pFirstChild) throw CWhatErrorInternal(kNoLink);
        if (CheckInclusion(state, next, continuation)) return steprun::NoValue();
        steprun::Notify(state, this, CStepObserver::kBegin);
        if (m_bIsEmptyAlternative && state.CurrentId() == morva::kTokenEps) state.Accept(true);
        itp::CScopeBase* parameters = nullptr;
        if (!state.IsLookAhead() && m_pScope && m_pMachine)
            parameters = m_pMachine->ParamsToNewScope(m_pScope);
        // The stepping driver leaves the rule and pops the parameter scope.
        state.EnterRule(m_pNextScanner, IsAtRuleEnd() ? 1 : 0, m_pSkipScanner);
        next = m_pLink;
        m_pLink->SetScope(parameters ? parameters : m_pScope);
        continuation = m_pNextSibling;
        if (m_pNextSibling) m_pNextSibling->SetScope(m_pScope);
        SetScope(parameters);
        return steprun::NoValue();
    });
}

SEngineStepResult CProduction_NT::Step(CEngineAbstr& target)
{
    return Traced("CProduction_NT::Step", trace::kStep, [&] { return target.Step(*this); });
}
