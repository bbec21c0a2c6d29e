// The WHILE loop at run time: before every pass its condition and the
// current token decide; a true condition before a token that cannot begin
// the body is message 119.
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/engineabstr.h"
#include "grammar/production_cond.h"
#include "grammar/steprun.h"
#include "interpreter/scopes.h"

// A pass returns to the engine with the body in `next` and this node in `continuation`, so the
// loop comes back here after the body and the condition is evaluated afresh.
itp::CVariable CProduction_COND::Step(CMVStepState& state, CProduction*& next,
                                      CProduction*& continuation, bool)
{
    return Traced("CProduction_COND::Step", trace::kStep, [&]() -> itp::CVariable {
        if (!m_pFirstChild) throw CWhatErrorInternal("Cond node has no child");
        // A pending break skips the condition and the token test and goes straight to leaving the
        // loop.
        if (!state.TakeBreak()) {
            if (CheckInclusion(state, next, continuation)) return steprun::NoValue();
            itp::CScopeBase* scope = m_pScope;
            steprun::Notify(state, this, CStepObserver::kBegin);
            // Without a machine or a scope the condition counts as false, so the loop ends.
            const bool condition =
                m_pMachine && scope && steprun::EvaluateCondition(state, m_pMachine, scope);
            int32_t token = 0;
            const int32_t symbol = steprun::TestToken(*this, state, scope, 1, token);
            // This has to stand before the decision below, because a true condition with an unfit
            // token falls through and leaves the loop just as a false one does.
            steprun::ReportConditionWithoutToken(*this, state, scope, symbol, token, condition);
            // Both parts must hold: a false condition with symbol 5 leaves, and so does a true one
            // with symbol 0 outside the body's first set.
            if (condition && (symbol >= 1 || CStepAccess::InDbgFirstSet(*m_pFirstChild, symbol))) {
                if (scope) steprun::BeginBranch(state, scope, *this, steprun::kBranchCond);
                next = m_pFirstChild;
                continuation = this;
                if (!state.IsLookAhead() && scope) {
                    // Outside a look-ahead each pass gets a new block under the node's scope; a
                    // look-ahead creates none.
                    auto* block = new itp::CScopeBlock(scope);
                    SetBlockScope(block);
                    m_pFirstChild->SetScope(block);
                }
                return steprun::NoValue();
            }
        }
        steprun::Notify(state, this, CStepObserver::kEnd);
        steprun::Leave(*this, next, continuation);
        return steprun::NoValue();
    });
}

SEngineStepResult CProduction_COND::Step(CEngineAbstr& target)
{
    return Traced("CProduction_COND::Step", trace::kStep, [&] { return target.Step(*this); });
}
