// The optional repetition at run time: zero or more passes of the body, each
// in a block scope of its own, decided by the current token.
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/engineabstr.h"
#include "grammar/production_orep.h"
#include "grammar/steprun.h"
#include "interpreter/scopes.h"

using steprun::EnterBody;
using steprun::Leave;
using steprun::OpenBlock;

itp::CVariable CProduction_OREP::Step(CMVStepState& state, CProduction*& next,
                                      CProduction*& continuation, bool)
{
    return Traced("CProduction_OREP::Step", trace::kStep, [&]() -> itp::CVariable {
        if (!m_pFirstChild) throw CWhatErrorInternal("Rep node has no child");
        if (!state.TakeBreak()) {
            if (CheckInclusion(state, next, continuation)) return steprun::NoValue();
            if (EnterBody(*this, m_pFirstChild, state, next, continuation, steprun::kBranchOrep,
                          false, 1)) {
                OpenBlock(*this, m_pFirstChild, state);
                return steprun::NoValue();
            }
        }
        Leave(*this, next, continuation);
        return steprun::NoValue();
    });
}

SEngineStepResult CProduction_OREP::Step(CEngineAbstr& target)
{
    return Traced("CProduction_OREP::Step", trace::kStep, [&] { return target.Step(*this); });
}
