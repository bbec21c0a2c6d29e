// The repetition at run time: a first pass whatever the token, then more
// while the token can begin the body.
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/engineabstr.h"
#include "grammar/production_rep.h"
#include "grammar/steprun.h"
#include "interpreter/scopes.h"

using steprun::EnterBody;
using steprun::Leave;
using steprun::OpenBlock;

itp::CVariable CProduction_REP::Step(CMVStepState& state, CProduction*& next,
                                     CProduction*& continuation, bool)
{
    return Traced("CProduction_REP::Step", trace::kStep, [&]() -> itp::CVariable {
        if (!state.TakeBreak()) {
            if (CheckInclusion(state, next, continuation)) return steprun::NoValue();
            if (!m_pFirstChild) throw CWhatErrorInternal("Rep node has no child");
            // At a count of 0 EnterBody gets true and 0, at a count of 1 or more false and 1. A
            // pending inclusion has returned before this point with the count untouched, so a
            // first pass is still a first pass afterwards.
            if (EnterBody(*this, m_pFirstChild, state, next, continuation, steprun::kBranchRep,
                          m_nLoopCount == 0, m_nLoopCount > 0 ? 1 : 0)) {
                ++m_nLoopCount;
                OpenBlock(*this, m_pFirstChild, state);
                return steprun::NoValue();
            }
        }
        // Reached after a break or when the body is not entered. Without the zero, the next entry
        // into the loop would be taken for a later pass.
        m_nLoopCount = 0;
        Leave(*this, next, continuation);
        return steprun::NoValue();
    });
}

SEngineStepResult CProduction_REP::Step(CEngineAbstr& target)
{
    return Traced("CProduction_REP::Step", trace::kStep, [&] { return target.Step(*this); });
}
