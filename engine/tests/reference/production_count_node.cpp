// The reference run of a COUNT node: the node by itself, its body or callee
// one C++ frame deeper, as the test programs compare the table run with it.
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/engineabstr.h"
#include "grammar/production_count.h"
#include "grammar/steprun.h"
#include "interpreter/scopes.h"

namespace {
constexpr int kMsgTooFewPasses = 45;  // "In the %s. loop no token was found, ..."
}  // namespace

CRunValue CProduction_COUNT::RunNode(CMVStepState& state, itp::CScopeBase* scope, bool execute,
                                     CProduction*& handOver)
{
    return Traced("CProduction_COUNT::Step", trace::kStep, [&]() -> CRunValue {
        CRunValue result = steprun::Included(*this, state, scope, execute);
        if (!state.CanContinue()) return result;
        uint32_t passes = 0;
        // The first pass may also begin with a token that can only follow the
        // loop, so that the body reports it, unless no pass is required:
        // then such a token belongs to what follows.
        int32_t symbol = steprun::TestToken(*this, state, scope, m_nMinLoopCount == 0 ? 1 : 0);
        steprun::Notify(state, this, CStepObserver::kBegin);
        const bool open = m_nMaxLoopCount == kNoMaximum;
        while (!state.TakeBreak() && state.CanContinue() && passes < m_nMaxLoopCount &&
               symbol >= 1) {
            steprun::Notify(state, this, CStepObserver::kPass);
            steprun::BeginBranch(state, scope, *this, steprun::kBranchCount);
            const steprun::CPassMark mark(state);
            const steprun::CBodyScope block(*m_pFirstChild, scope);
            ++passes;
            result = steprun::Run(*m_pFirstChild, state, block.Get(), execute);
            if (steprun::IsReturn(result) || !state.CanContinue()) break;
            const bool broke = state.GetBreak();
            if (!broke) {
                result = steprun::Included(*this, state, scope, execute);
                if (!state.CanContinue()) return result;
                symbol = steprun::TestToken(*this, state, scope, 1);
            }
            steprun::EndBranch(state, scope);
            // Without upper bound a pass that consumed nothing would be repeated for ever.
            if (open && !broke && mark.Unchanged(state)) break;
        }
        if (passes < m_nMinLoopCount) {
            if (state.IsLookAhead())
                return steprun::LookAheadFailed(state, steprun::kLookAheadUnexpected);
            GenError(state, scope, kMsgTooFewPasses, steprun::NumberText(passes + 1), GetName());
        }
        steprun::Notify(state, this, CStepObserver::kEnd);
        return steprun::Tail(*this, state, scope, execute, result, handOver);
    });
}
