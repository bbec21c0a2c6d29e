// The reference run of an OPT node: the node by itself, its body or callee
// one C++ frame deeper, as the test programs compare the table run with it.
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/engineabstr.h"
#include "grammar/production_opt.h"
#include "grammar/steprun.h"
#include "interpreter/scopes.h"

CRunValue CProduction_OPT::RunNode(CMVStepState& state, itp::CScopeBase* scope, bool execute,
                                   CProduction*& handOver)
{
    return Traced("CProduction_OPT::Step", trace::kStep, [&]() -> CRunValue {
        CRunValue result = steprun::Included(*this, state, scope, execute);
        const int32_t symbol = steprun::TestToken(*this, state, scope, 1);
        steprun::Notify(state, this, CStepObserver::kBegin);
        // A break flag set when the option begins is taken, and the body skipped.
        if (!state.TakeBreak() && state.CanContinue() && symbol >= 1) {
            steprun::BeginBranch(state, scope, *this, steprun::kBranchOpt);
            const steprun::CBodyScope block(*m_pFirstChild, scope);
            result = steprun::Run(*m_pFirstChild, state, block.Get(), execute);
            steprun::EndBranch(state, scope);
        }
        steprun::Notify(state, this, CStepObserver::kEnd);
        // A BREAK in the body leaves the enclosing loop from here: the flag
        // stays set for the loop, and the next sibling is not stepped.
        if (state.GetBreak()) return result;
        return steprun::Tail(*this, state, scope, execute, result, handOver);
    });
}
