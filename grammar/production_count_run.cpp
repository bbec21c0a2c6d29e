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

itp::CVariable CProduction_COUNT::Step(CMVStepState& state, CProduction*& next,
                                       CProduction*& continuation, bool)
{
    return Traced("CProduction_COUNT::Step", trace::kStep, [&]() -> itp::CVariable {
        if (!state.TakeBreak()) {
            if (CheckInclusion(state, next, continuation)) return steprun::NoValue();
            itp::CScopeBase* scope = m_pScope;
            const int firstOnly = m_nLoopCount > 0 || m_nMinLoopCount == 0 ? 1 : 0;
            const int32_t symbol = steprun::TestToken(*this, state, scope, firstOnly);
            if (!m_pFirstChild) throw CWhatErrorInternal("Rep node has no child");
            if (m_nLoopCount < m_nMaxLoopCount &&
                (symbol >= 1 || CStepAccess::InDbgFirstSet(*m_pFirstChild, symbol))) {
                steprun::Notify(state, this, CStepObserver::kBegin);
                if (scope) steprun::BeginBranch(state, scope, *this, steprun::kBranchCount);
                next = m_pFirstChild;
                continuation = this;
                ++m_nLoopCount;
                if (!state.IsLookAhead() && scope) {
                    auto* block = new itp::CScopeBlock(scope);
                    SetBlockScope(block);
                    m_pFirstChild->SetScope(block);
                }
                return steprun::NoValue();
            }
            if (m_nLoopCount < m_nMinLoopCount) {
                const std::string pass = steprun::NumberText(m_nLoopCount + 1);
                m_nLoopCount = 0;
                if (state.IsLookAhead()) {
                    state.SetState(steprun::kLookAheadUnexpected);
                    return steprun::NoValue();
                }
                GenError(state, scope, kMsgTooFewPasses, pass, GetName());
            }
        }
        m_nLoopCount = 0;
        steprun::Leave(*this, next, continuation);
        return steprun::NoValue();
    });
}

SEngineStepResult CProduction_COUNT::Step(CEngineAbstr& target)
{
    return Traced("CProduction_COUNT::Step", trace::kStep, [&] { return target.Step(*this); });
}
