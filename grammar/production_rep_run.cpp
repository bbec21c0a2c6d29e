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

CRunValue CProduction_REP::RunNode(CMVStepState& state, itp::CScopeBase* scope, bool execute,
                                   CProduction*& handOver)
{
    return Traced("CProduction_REP::Step", trace::kStep, [&]() -> CRunValue {
        CRunValue result = steprun::Included(*this, state, scope, execute);
        int32_t symbol = 0;
        state.SetBranchName(NameText());
        steprun::Notify(state, this, CStepObserver::kBegin);
        if (state.TakeBreak() || !state.CanContinue()) return result;
        for (;;) {
            steprun::Notify(state, this, CStepObserver::kPass);
            steprun::BeginBranch(state, scope, *this, steprun::kBranchRep);
            const steprun::CPassMark mark(state);
            {
                const steprun::CBodyScope block(*m_pFirstChild, scope);
                result = steprun::Run(*m_pFirstChild, state, block.Get(), execute);
                if (steprun::IsReturn(result) || !state.CanContinue()) break;
                if (!state.GetBreak()) {
                    result = steprun::Included(*this, state, scope, execute);
                    if (!state.CanContinue()) return result;
                    symbol = steprun::TestToken(*this, state, scope, 1);
                }
                steprun::EndBranch(state, scope);
            }
            if (state.TakeBreak() || !state.CanContinue() || symbol < 1) break;
            // A pass that consumed nothing would be repeated for ever.
            if (mark.Unchanged(state)) break;
        }
        steprun::Notify(state, this, CStepObserver::kEnd);
        return steprun::Tail(*this, state, scope, execute, result, handOver);
    });
}

itp::CVariable CProduction_REP::Step(CMVStepState& state, CProduction*& next,
                                     CProduction*& continuation, bool)
{
    return Traced("CProduction_REP::Step", trace::kStep, [&]() -> itp::CVariable {
        if (!state.TakeBreak()) {
            if (CheckInclusion(state, next, continuation)) return steprun::NoValue();
            if (!m_pFirstChild) throw CWhatErrorInternal("Rep node has no child");
            if (EnterBody(*this, m_pFirstChild, state, next, continuation, steprun::kBranchRep,
                          m_nLoopCount == 0, m_nLoopCount > 0 ? 1 : 0)) {
                ++m_nLoopCount;
                OpenBlock(*this, m_pFirstChild, state);
                return steprun::NoValue();
            }
        }
        m_nLoopCount = 0;
        Leave(*this, next, continuation);
        return steprun::NoValue();
    });
}

SEngineStepResult CProduction_REP::Step(CEngineAbstr& target)
{
    return Traced("CProduction_REP::Step", trace::kStep, [&] { return target.Step(*this); });
}
