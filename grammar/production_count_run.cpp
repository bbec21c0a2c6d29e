// The counted repetition at run time: at most m passes, and message 45 (in
// a look-ahead: code 8 and false) when fewer than n were made.
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/engineabstr.h"
#include "grammar/production_count.h"
#include "grammar/steprun.h"
#include "interpreter/scopes.h"

namespace {
constexpr int kMsgTooFewPasses = 45;  // "In the %s. loop no token was found, ..."
}  // namespace

// The engine regains control between passes, so the progress of the loop lives in `m_nLoopCount`
// and not in a local variable.
itp::CVariable CProduction_COUNT::Step(CMVStepState& state, CProduction*& next,
                                       CProduction*& continuation, bool)
{
    return Traced("CProduction_COUNT::Step", trace::kStep, [&]() -> itp::CVariable {
        if (!state.TakeBreak()) {
            if (CheckInclusion(state, next, continuation)) return steprun::NoValue();
            itp::CScopeBase* scope = m_pScope;
            // The flag is 1 as soon as the loop may end by its first pass or has begun. With n = 2
            // it is 0 before the first pass and 1 before the later ones.
            const int firstOnly = m_nLoopCount > 0 || m_nMinLoopCount == 0 ? 1 : 0;
            const int32_t symbol = steprun::TestToken(*this, state, scope, firstOnly);
            if (!m_pFirstChild) throw CWhatErrorInternal("Rep node has no child");
            // With m = 3 the counts 0, 1 and 2 may enter the body; at 3 the loop is left even if
            // the token fits. With m = 0 the body is never entered.
            if (m_nLoopCount < m_nMaxLoopCount &&
                (symbol >= 1 || CStepAccess::InDbgFirstSet(*m_pFirstChild, symbol))) {
                steprun::Notify(state, this, CStepObserver::kBegin);
                if (scope) steprun::BeginBranch(state, scope, *this, steprun::kBranchCount);
                next = m_pFirstChild;
                continuation = this;
                // A pass is counted when it is entered, not when it is finished.
                ++m_nLoopCount;
                if (!state.IsLookAhead() && scope) {
                    auto* block = new itp::CScopeBlock(scope);
                    SetBlockScope(block);
                    m_pFirstChild->SetScope(block);
                }
                return steprun::NoValue();
            }
            if (m_nLoopCount < m_nMinLoopCount) {
                // The pass number is taken before the count is cleared. With n = 2 and one pass
                // made, the message names pass 2.
                const std::string pass = steprun::NumberText(m_nLoopCount + 1);
                // Cleared before the error is raised, so that an exception does not leave an old
                // count for the next use of the node.
                m_nLoopCount = 0;
                if (state.IsLookAhead()) {
                    // A look-ahead reports the failure through the state alone and raises no
                    // message.
                    state.SetState(steprun::kLookAheadUnexpected);
                    return steprun::NoValue();
                }
                GenError(state, scope, kMsgTooFewPasses, pass, GetName());
            }
        }
        // Reached by a break, by a finished loop and by an error call that returns; the next entry
        // must count from zero.
        m_nLoopCount = 0;
        steprun::Leave(*this, next, continuation);
        return steprun::NoValue();
    });
}

SEngineStepResult CProduction_COUNT::Step(CEngineAbstr& target)
{
    return Traced("CProduction_COUNT::Step", trace::kStep, [&] { return target.Step(*this); });
}
