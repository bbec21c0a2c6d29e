// The inclusion at run time: runs the included production where the scanner
// found it, as a rule entered without scanners, and gives control back to
// the node that was interrupted (never to a next sibling of its own).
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

itp::CVariable CProduction_INCL::Step(CMVStepState& state, CProduction*& next,
                                      CProduction*& continuation, bool)
{
    return Traced("CProduction_INCL::Step", trace::kStep, [&]() -> itp::CVariable {
        if (!m_pFirstChild) throw CWhatErrorInternal(kNoLink);
        if (CheckInclusion(state, next, continuation)) return steprun::NoValue();
        steprun::Notify(state, this, CStepObserver::kBegin);
        if (m_bIsEmptyAlternative && state.CurrentId() == morva::kTokenEps) state.Accept(true);
        itp::CScopeBase* parameters = nullptr;
        if (!state.IsLookAhead() && m_pScope && m_pMachine)
            parameters = m_pMachine->ParamsToNewScope(m_pScope);
        // The stepping driver leaves the rule and pops the parameter scope.
        state.EnterRule(nullptr, kInclusionRule, nullptr);
        next = m_pLink;
        m_pLink->SetScope(parameters ? parameters : m_pScope);
        continuation = m_pNextSibling;
        if (m_pNextSibling) m_pNextSibling->SetScope(m_pScope);
        SetScope(parameters);
        return steprun::NoValue();
    });
}

SEngineStepResult CProduction_INCL::Step(CEngineAbstr& target)
{
    return Traced("CProduction_INCL::Step", trace::kStep, [&] { return target.Step(*this); });
}
