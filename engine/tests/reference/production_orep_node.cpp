// The reference run of an OREP node: the node by itself, its body or callee
// one C++ frame deeper, as the test programs compare the table run with it.
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/engineabstr.h"
#include "grammar/production_orep.h"
#include "grammar/steprun.h"
#include "interpreter/scopes.h"

CRunValue CProduction_OREP::RunNode(CMVStepState& state, itp::CScopeBase* scope, bool execute,
                                    CProduction*& handOver)
{
    return Traced("CProduction_OREP::Step", trace::kStep, [&]() -> CRunValue {
        CRunValue result = steprun::Included(*this, state, scope, execute);
        int32_t symbol = steprun::TestToken(*this, state, scope, 1);
        steprun::Notify(state, this, CStepObserver::kBegin);
        while (!state.TakeBreak() && state.CanContinue() && symbol >= 1) {
            steprun::Notify(state, this, CStepObserver::kPass);
            steprun::BeginBranch(state, scope, *this, steprun::kBranchOrep);
            const steprun::CPassMark mark(state);
            const steprun::CBodyScope block(*m_pFirstChild, scope);
            result = steprun::Run(*m_pFirstChild, state, block.Get(), execute);
            if (steprun::IsReturn(result) || !state.CanContinue()) break;
            const bool broke = state.GetBreak();
            if (!broke) {
                result = steprun::Included(*this, state, scope, execute);
                symbol = steprun::TestToken(*this, state, scope, 1);
            }
            steprun::EndBranch(state, scope);
            // A pass that consumed nothing would be repeated for ever.
            if (!broke && mark.Unchanged(state)) break;
        }
        steprun::Notify(state, this, CStepObserver::kEnd);
        return steprun::Tail(*this, state, scope, execute, result, handOver);
    });
}
