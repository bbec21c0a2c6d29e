// The terminal at run time: accept or reject the current token, report it,
// run the transitional action, fetch the next token, run the token's member
// function, report progress.
#include <cstdint>

#include "foundation/progress.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/callframe.h"
#include "grammar/engineabstr.h"
#include "grammar/production_t.h"
#include "grammar/steprun.h"
#include "grammar/tokenfunction.h"
#include "interpreter/machine.h"

void CProduction_T::ReportAccepted(CMVStepState& state, itp::CScopeBase* scope, int32_t symbol,
                                   int32_t skipFlag)
{
    steprun::ReportAccepted(state, NameText(), scope, symbol, skipFlag);
}

void CProduction_T::ReportAcceptedInStep(CMVStepState& state)
{
    state.SetLastTokenName(NameText());
    if (!state.IsSubCall() && m_pScope && m_pScope->OnAcceptToken())
        m_pScope->OnAcceptToken(m_pScope);
}

void CProduction_T::ReportToken(CMVStepState& state)
{
    if (CStepObserver* observer = state.ActiveObserver())
        observer->OnToken(this, state.LastSym(), state.LastPosition(), state.LastLen());
}

void CProduction_T::AskProgress(CMVStepState& state)
{
    if (!state.ProgressDue()) return;
    CProgressAbstr& progress = *state.Run().progress;
    if (progress.IsRunning() && !ProgressStep(state)) throw CUserAbort();
    // The host's own stop request (a signal, a time limit) rides on the
    // same rare question.
    if (!state.Run().HostLetsContinue()) throw CUserAbort();
    state.ProgressAsked(state.Run().percent, !IsQuietRunProgress(progress));
}

itp::CVariable CProduction_T::Step(CMVStepState& state, CProduction*& next,
                                   CProduction*& continuation, bool)
{
    return Traced("CProduction_T::Step", trace::kStep, [&]() -> itp::CVariable {
        if (CheckInclusion(state, next, continuation)) return steprun::NoValue();
        itp::CScopeBase* scope = m_pScope;
        steprun::Notify(state, this, CStepObserver::kPass);
        if (state.AcceptIfExpected(m_nSym, m_nBreakSym, m_nSkipSym)) {
            ReportAcceptedInStep(state);
        } else {
            GenError(state, scope, steprun::kMsgTokenExpected, GetName(), GetParentLinkName());
        }
        ReportToken(state);
        if (HasActionText() && m_pMachine && scope) m_pMachine->Execute(scope);
        SetScanner(state, m_pSkipScanner);
        GetNext(state, scope);
        itp::CVariable result = steprun::NoValue();
        if (CTokenFunction* function = GetMemberFunction(); function && m_pMachine && scope) {
            CCallFrame frame(state, *this);
            result = function->Execute(frame.PushParameters(scope));
            result = ExecuteReturn(scope, result);
            frame.PopParameters();
        }
        if (state.Run().progress->IsRunning() && !ProgressStep(state)) throw CUserAbort();
        steprun::Leave(*this, next, continuation);
        return result;
    });
}

SEngineStepResult CProduction_T::Step(CEngineAbstr& target)
{
    return Traced("CProduction_T::Step", trace::kStep, [&] { return target.Step(*this); });
}

bool CProduction_T::ProgressStep(CMVStepState& state)
{
    return Traced("CProduction_T::ProgressStep", trace::kQuery, [&] {
        SRunShared& run = state.Run();
        CProgressAbstr& progress = *run.progress;
        if (!progress.IsRunning()) return true;
        // An empty input has no share to report: only the continue answer counts.
        const auto total = state.End() - state.Begin();
        // Whole numbers give the truncated share exactly (no rounding at a
        // percent boundary) and cost less than a floating division per token.
        int32_t percent = 0;
        if (total > 0)
            percent = static_cast<int32_t>(static_cast<int64_t>(state.LastEnd() - state.Begin()) *
                                           100 / total);
        int32_t last = run.percent;
        if (total > 0 && last < percent) {
            while (last < percent && !state.IsSubCall()) {
                if (!progress.Step(0)) {
                    run.percent = last;
                    return false;
                }
                run.percent = ++last;
            }
            return true;
        }
        return progress.GetContinue();
    });
}
