// The option at run time: one pass of the body when the current token can
// begin it, none otherwise.
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/engineabstr.h"
#include "grammar/production_opt.h"
#include "grammar/steprun.h"
#include "interpreter/scopes.h"

using steprun::EnterBody;
using steprun::Leave;
using steprun::OpenBlock;

itp::CVariable CProduction_OPT::Step(CMVStepState& state, CProduction*& next,
                                     CProduction*& continuation, bool)
{
    return Traced("CProduction_OPT::Step", trace::kStep, [&]() -> itp::CVariable {
        // When `TakeBreak` answers true, neither the inclusion check nor the body is tried and the
        // step goes straight to `Leave`.
        if (!state.TakeBreak()) {
            // True ends the step with `next` and `continuation` as the check left them.
            if (CheckInclusion(state, next, continuation)) return steprun::NoValue();
            if (EnterBody(*this, m_pFirstChild, state, next, continuation, steprun::kBranchOpt,
                          false, 1)) {
                // The block is opened only once the body has been entered, so a pass that is
                // skipped leaves none behind.
                OpenBlock(*this, m_pFirstChild, state);
                if (m_pNextSibling) m_pNextSibling->SetScope(m_pScope);
                return steprun::NoValue();
            }
        }
        // Reached in two cases: a break was taken, or `EnterBody` refused the body.
        Leave(*this, next, continuation);
        return steprun::NoValue();
    });
}

SEngineStepResult CProduction_OPT::Step(CEngineAbstr& target)
{
    return Traced("CProduction_OPT::Step", trace::kStep, [&] { return target.Step(*this); });
}
