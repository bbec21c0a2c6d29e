// The reference run of an IF node: the node by itself, its body or callee
// one C++ frame deeper, as the test programs compare the table run with it.
#include <string>
#include "foundation/mverrortexts.h"
#include "foundation/trace.h"
#include "grammar/engineabstr.h"
#include "grammar/production_if.h"
#include "grammar/steprun.h"
#include "interpreter/machine.h"
#include "interpreter/scopes.h"
#include "runtime/symbol.h"

CRunValue CProduction_IF::RunNode(CMVStepState& state, itp::CScopeBase* scope, bool execute,
                                  CProduction*& handOver)
{
    return Traced("CProduction_IF::Step", trace::kStep, [&]() -> CRunValue {
        CRunValue result = steprun::Included(*this, state, scope, execute);
        if (!state.CanContinue()) return result;
        // A pending BREAK is consumed and the branches are skipped.
        if (!state.TakeBreak()) {
            steprun::Notify(state, this,
                            m_pNextSibling ? CStepObserver::kBegin : CStepObserver::kPass);
            state.SetBranchName(NameText());
            CProduction* ifBranch = m_pFirstChild;
            int32_t token = GetNext(state, scope);
            int32_t symbol =
                steprun::BranchSymbol(*ifBranch, state, token, GetNext(state, m_pScope));
            int condition = -1;
            bool fits = false;
            if (symbol >= 1 || CStepAccess::IsNullableNode(*ifBranch)) {
                fits = true;
                AssertMachine();
                condition = steprun::EvaluateCondition(state, m_pMachine, scope) ? 1 : 0;
            }
            if (condition == 1) {
                const steprun::CBodyScope block(*ifBranch, scope);
                if (state.CanContinue())
                    result = steprun::Run(*ifBranch, state, block.Get(), execute);
            } else if (m_pElseBranch) {
                token = GetNext(state, scope);
                symbol =
                    steprun::BranchSymbol(*m_pElseBranch, state, token, GetNext(state, m_pScope));
                if (symbol >= 1 || CStepAccess::IsNullableNode(*m_pElseBranch)) {
                    const steprun::CBodyScope block(*m_pElseBranch, scope);
                    if (state.CanContinue())
                        result = steprun::Run(*m_pElseBranch, state, block.Get(), execute);
                } else if (CStepAccess::IsNullableNode(*this)) {
                    // passed over
                } else if (state.IsLookAhead()) {
                    return steprun::LookAheadFailed(state, steprun::kLookAheadExpected);
                } else {
                    GenNotAcceptedError(state, scope, condition, fits, 0);
                }
            }
        }
        // A BREAK in the chosen branch leaves its loop from here, as it does
        // from an alternative: the flag stays set for the loop, and the
        // tokens after the loop come next, not the node's next sibling.
        if (!m_pNextSibling || state.GetBreak() || steprun::IsReturn(result) ||
            !state.CanContinue())
            return result;
        steprun::Notify(state, this, CStepObserver::kEnd);
        return steprun::HandOver(m_pNextSibling, state, scope, execute, handOver);
    });
}
