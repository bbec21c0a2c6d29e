// The reference run of a REP node: the node by itself, its body or callee
// one C++ frame deeper, as the test programs compare the table run with it.
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/engineabstr.h"
#include "grammar/production_rep.h"
#include "grammar/steprun.h"
#include "interpreter/scopes.h"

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
