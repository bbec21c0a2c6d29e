// The optional repetition, the option and the repetition at run time: each
// pass of the body in a block scope of its own, decided by the current token.
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/engineabstr.h"
#include "grammar/production_opt.h"
#include "grammar/production_orep.h"
#include "grammar/production_rep.h"
#include "grammar/steprun.h"
#include "interpreter/scopes.h"

namespace {

// The one-step decision shared by the three kinds: whether to enter the body.
// `kind` is the branch kind; `loopCount` the passes begun (REP only).
bool EnterBody(CProduction& node, CProduction* body, CMVStepState& state,
               CProduction*& next, CProduction*& continuation, int32_t kind, bool firstUntested,
               int firstSetOnly)
{
    itp::CScopeBase* scope = node.GetScope();
    const int32_t symbol = steprun::TestToken(node, state, scope, firstSetOnly);
    if (!firstUntested && symbol < 1 && !CStepAccess::InDbgFirstSet(*body, symbol)) return false;
    steprun::Notify(state, &node, CStepObserver::kBegin);
    if (scope) steprun::BeginBranch(state, scope, node, kind);
    next = body;
    continuation = &node;
    return true;
}

// Gives the body a block scope of its own below the node's scope.
template <class Node>
void OpenBlock(Node& node, CProduction* body, CMVStepState& state)
{
    if (state.IsLookAhead() || !node.GetScope()) return;
    auto* block = new itp::CScopeBlock(node.GetScope());
    node.SetBlockScope(block);
    body->SetScope(block);
}

void Leave(CProduction& node, CProduction*& next, CProduction*& continuation)
{
    next = node.GetNextSibling();
    if (next) next->SetScope(node.GetScope());
    continuation = nullptr;
}

}  // namespace

itp::CVariable CProduction_OREP::Step(CMVStepState& state, itp::CScopeBase* scope, bool execute)
{
    return Traced("CProduction_OREP::Step", trace::kStep, [&]() -> itp::CVariable {
        itp::CVariable result = CheckInclusion(state, scope, execute);
        int32_t symbol = steprun::TestToken(*this, state, scope, 1);
        steprun::Notify(state, this, CStepObserver::kBegin);
        while (!state.TakeBreak() && state.CanContinue() && symbol >= 1) {
            steprun::Notify(state, this, CStepObserver::kPass);
            steprun::BeginBranch(state, scope, *this, steprun::kBranchOrep);
            const steprun::CPassMark mark(state);
            itp::CScopeBlock block(scope);
            result = m_pFirstChild->Step(state, &block, execute);
            if (steprun::IsReturn(result) || !state.CanContinue()) break;
            const bool broke = state.GetBreak();
            if (!broke) {
                result = CheckInclusion(state, scope, execute);
                symbol = steprun::TestToken(*this, state, scope, 1);
            }
            steprun::EndBranch(state, scope);
            // A pass that consumed nothing would be repeated for ever.
            if (!broke && mark.Unchanged(state)) break;
        }
        steprun::Notify(state, this, CStepObserver::kEnd);
        return steprun::Tail(*this, state, scope, execute, result);
    });
}

itp::CVariable CProduction_OREP::Step(CMVStepState& state, CProduction*& next,
                                      CProduction*& continuation, bool)
{
    return Traced("CProduction_OREP::Step", trace::kStep, [&]() -> itp::CVariable {
        if (!m_pFirstChild) throw CWhatErrorInternal("Rep node has no child");
        if (!state.TakeBreak()) {
            if (CheckInclusion(state, next, continuation)) return itp::CVariable();
            if (EnterBody(*this, m_pFirstChild, state, next, continuation, steprun::kBranchOrep,
                          false, 1)) {
                OpenBlock(*this, m_pFirstChild, state);
                return itp::CVariable();
            }
        }
        Leave(*this, next, continuation);
        return itp::CVariable();
    });
}

SEngineStepResult CProduction_OREP::Step(CEngineAbstr& target)
{
    return Traced("CProduction_OREP::Step", trace::kStep, [&] { return target.Step(*this); });
}

itp::CVariable CProduction_OPT::Step(CMVStepState& state, itp::CScopeBase* scope, bool execute)
{
    return Traced("CProduction_OPT::Step", trace::kStep, [&]() -> itp::CVariable {
        itp::CVariable result = CheckInclusion(state, scope, execute);
        const int32_t symbol = steprun::TestToken(*this, state, scope, 1);
        steprun::Notify(state, this, CStepObserver::kBegin);
        // A break flag set when the option begins is taken, and the body skipped.
        if (!state.TakeBreak() && state.CanContinue() && symbol >= 1) {
            steprun::BeginBranch(state, scope, *this, steprun::kBranchOpt);
            itp::CScopeBlock block(scope);
            result = m_pFirstChild->Step(state, &block, execute);
            steprun::EndBranch(state, scope);
        }
        steprun::Notify(state, this, CStepObserver::kEnd);
        return steprun::Tail(*this, state, scope, execute, result);
    });
}

itp::CVariable CProduction_OPT::Step(CMVStepState& state, CProduction*& next,
                                     CProduction*& continuation, bool)
{
    return Traced("CProduction_OPT::Step", trace::kStep, [&]() -> itp::CVariable {
        if (!state.TakeBreak()) {
            if (CheckInclusion(state, next, continuation)) return itp::CVariable();
            if (EnterBody(*this, m_pFirstChild, state, next, continuation, steprun::kBranchOpt,
                          false, 1)) {
                OpenBlock(*this, m_pFirstChild, state);
                if (m_pNextSibling) m_pNextSibling->SetScope(m_pScope);
                return itp::CVariable();
            }
        }
        Leave(*this, next, continuation);
        return itp::CVariable();
    });
}

SEngineStepResult CProduction_OPT::Step(CEngineAbstr& target)
{
    return Traced("CProduction_OPT::Step", trace::kStep, [&] { return target.Step(*this); });
}

itp::CVariable CProduction_REP::Step(CMVStepState& state, itp::CScopeBase* scope, bool execute)
{
    return Traced("CProduction_REP::Step", trace::kStep, [&]() -> itp::CVariable {
        itp::CVariable result = CheckInclusion(state, scope, execute);
        int32_t symbol = 0;
        state.SetBranchName(NameText());
        steprun::Notify(state, this, CStepObserver::kBegin);
        if (state.TakeBreak() || !state.CanContinue()) return result;
        for (;;) {
            steprun::Notify(state, this, CStepObserver::kPass);
            steprun::BeginBranch(state, scope, *this, steprun::kBranchRep);
            const steprun::CPassMark mark(state);
            {
                itp::CScopeBlock block(scope);
                result = m_pFirstChild->Step(state, &block, execute);
                if (steprun::IsReturn(result) || !state.CanContinue()) break;
                if (!state.GetBreak()) {
                    result = CheckInclusion(state, scope, execute);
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
        return steprun::Tail(*this, state, scope, execute, result);
    });
}

itp::CVariable CProduction_REP::Step(CMVStepState& state, CProduction*& next,
                                     CProduction*& continuation, bool)
{
    return Traced("CProduction_REP::Step", trace::kStep, [&]() -> itp::CVariable {
        if (!state.TakeBreak()) {
            if (CheckInclusion(state, next, continuation)) return itp::CVariable();
            if (!m_pFirstChild) throw CWhatErrorInternal("Rep node has no child");
            if (EnterBody(*this, m_pFirstChild, state, next, continuation, steprun::kBranchRep,
                          m_nLoopCount == 0, m_nLoopCount > 0 ? 1 : 0)) {
                ++m_nLoopCount;
                OpenBlock(*this, m_pFirstChild, state);
                return itp::CVariable();
            }
        }
        m_nLoopCount = 0;
        Leave(*this, next, continuation);
        return itp::CVariable();
    });
}

SEngineStepResult CProduction_REP::Step(CEngineAbstr& target)
{
    return Traced("CProduction_REP::Step", trace::kStep, [&] { return target.Step(*this); });
}
