// The reference run of a COND node: the node by itself, its body or callee
// one C++ frame deeper, as the test programs compare the table run with it.
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/engineabstr.h"
#include "grammar/production_cond.h"
#include "grammar/steprun.h"
#include "interpreter/scopes.h"

CRunValue CProduction_COND::RunNode(CMVStepState& state, itp::CScopeBase* scope, bool execute,
                                    CProduction*& handOver)
{
    return Traced("CProduction_COND::Step", trace::kStep, [&]() -> CRunValue {
        CRunValue result = steprun::Included(*this, state, scope, execute);
        if (!state.CanContinue()) return result;
        steprun::Notify(state, this, CStepObserver::kBegin);
        bool condition = steprun::EvaluateCondition(state, m_pMachine, scope);
        int32_t token = 0;
        int32_t symbol = steprun::TestToken(*this, state, scope, 1, token);
        steprun::ReportConditionWithoutToken(*this, state, scope, symbol, token, condition);
        while (!state.TakeBreak() && state.CanContinue() && condition && symbol >= 1) {
            // A body that reads nothing never reaches a token's progress
            // question: the passes ask the host themselves.
            if (!state.Run().CountPass()) throw CUserAbort();
            steprun::Notify(state, this, CStepObserver::kPass);
            steprun::BeginBranch(state, scope, *this, steprun::kBranchCond);
            const steprun::CBodyScope block(*m_pFirstChild, scope);
            result = steprun::Run(*m_pFirstChild, state, block.Get(), execute);
            if (steprun::IsReturn(result) || !state.CanContinue()) break;
            if (!state.GetBreak()) {
                result = steprun::Included(*this, state, scope, execute);
                if (!state.CanContinue()) return result;
                condition = steprun::EvaluateCondition(state, m_pMachine, scope);
                symbol = steprun::TestToken(*this, state, scope, 1);
            }
            steprun::EndBranch(state, scope);
        }
        steprun::Notify(state, this, CStepObserver::kEnd);
        return steprun::Tail(*this, state, scope, execute, result, handOver);
    });
}
