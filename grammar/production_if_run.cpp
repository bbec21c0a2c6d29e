// The IF branch at run time: the IF branch when the token can begin it and
// the condition holds, else the ELSE branch when the token can begin that,
// else the node is passed over or message 37 tells which part failed.
#include <string>

#include "foundation/mverrortexts.h"
#include "foundation/trace.h"
#include "grammar/engineabstr.h"
#include "grammar/production_if.h"
#include "grammar/steprun.h"
#include "interpreter/machine.h"
#include "interpreter/scopes.h"
#include "runtime/symbol.h"

namespace {
constexpr int kMsgIfStructure = 37;  // "Error in IF-structure of "%s":\n%s"
constexpr int kTextCondition = 108;  // "The Condition is %s.\n"
constexpr int kTextNotTested = 109;
constexpr int kTextMatches = 110;
constexpr int kTextNotMatches = 111;
constexpr int kTextElseBranch = 112;
constexpr int kTextIfBranch = 113;
constexpr int kTextExpected = 114;
constexpr int kTextAnd = 115;

// For texts without a placeholder, hence the null parameter.
std::string Text(int id) { return GetErrorTextWithParam(id, nullptr); }

}  // namespace

// The detail text is put together from numbered pieces. For an untested condition, no fit and an
// ELSE state of 0 the order is 108 with 109 inside, 114, the symbol's name, 111, 113, then 115,
// 111, 112. With an ELSE state of -1 the last three are left out.
void CProduction_IF::GenNotAcceptedError(CMVStepState& state, itp::CScopeBase* scope, int condition,
                                         bool ifFits, int elseState)
{
    Traced("CProduction_IF::GenNotAcceptedError", trace::kMethod, [&] {
        std::string name = "?? ";
        // Without a current symbol, or with one that has no name, the question marks stay. Both
        // forms end in a space because the next piece is appended directly.
        if (const morva::symbol<char>* record = state.CurrentSymbol(); record && record->name)
            name = std::string(record->name) + " ";
        const char* conditionText = condition == 1 ? "true" : "false";
        const std::string notTested = Text(kTextNotTested);
        std::string detail = GetErrorTextWithParam(
            kTextCondition, condition == -1 ? notTested.c_str() : conditionText);
        detail += Text(kTextExpected) + name + Text(ifFits ? kTextMatches : kTextNotMatches) +
                  Text(kTextIfBranch);
        if (elseState != -1)
            detail += Text(kTextAnd) + Text(elseState == 1 ? kTextMatches : kTextNotMatches) +
                      Text(kTextElseBranch);
        const bool saved = state.GetUseExcept();
        // Exceptions are switched off just for this report; the caller's setting is put back on
        // both ways out.
        state.UseExcept(false);
        try {
            GenError(state, scope, kMsgIfStructure, GetParentLinkName(), detail);
        } catch (...) {
            // The report can still throw, and the setting must not stay off for later errors.
            state.UseExcept(saved);
            throw;
        }
        state.UseExcept(saved);
    });
}

// Unlike the loops, this node does not name itself as the continuation: after the branch, control
// goes on to the next sibling.
itp::CVariable CProduction_IF::Step(CMVStepState& state, CProduction*& next,
                                    CProduction*& continuation, bool)
{
    return Traced("CProduction_IF::Step", trace::kStep, [&]() -> itp::CVariable {
        // The inclusion check comes before the break test here, whereas the loop nodes test for
        // the break first.
        if (CheckInclusion(state, next, continuation)) return steprun::NoValue();
        itp::CScopeBase* scope = m_pScope;
        // Enters `branch` (its symbol decides the continuation).
        const auto enter = [&](CProduction* branch, int32_t symbol) {
            if (!state.IsLookAhead() && scope) {
                auto* block = new itp::CScopeBlock(scope);
                SetBlockScope(block);
                branch->SetScope(block);
            }
            next = branch;
            // With a break pending, or a break token while the construct has a BREAK, the
            // continuation is null, so the siblings behind the IF are not run after the branch.
            continuation = state.GetBreak() || (symbol == morva::kTokenBreak && m_bHasBreak)
                               ? nullptr
                               : m_pNextSibling;
            // The sibling gets the node's own scope and not the new block, so it does not run in
            // the scope made for the branch.
            if (continuation) continuation->SetScope(scope);
        };
        if (!state.TakeBreak()) {
            // The last node of a chain announces a pass instead of a begin, as no sibling follows
            // it.
            steprun::Notify(state, this,
                            m_pNextSibling ? CStepObserver::kBegin : CStepObserver::kPass);
            state.SetBranchName(NameText());
            CProduction* ifBranch = m_pFirstChild;
            int32_t symbol = steprun::BranchSymbol(*ifBranch, state, GetNext(state, scope),
                                                   GetNext(state, scope));
            // Stays -1 while the condition is untested, which the error message tells apart from
            // false.
            int condition = -1;
            bool fits = false;
            // A nullable branch fits any token, even with symbol 0. When the branch does not fit,
            // the condition is not evaluated at all, so its script code has no effect.
            if (symbol >= 1 || CStepAccess::IsNullableNode(*ifBranch)) {
                fits = true;
                AssertMachine();
                condition = steprun::EvaluateCondition(state, m_pMachine, scope) ? 1 : 0;
            }
            if (condition == 1) {
                enter(ifBranch, symbol);
                return steprun::NoValue();
            }
            // Tried after a false condition and also after an IF branch that did not fit, so ELSE
            // can run without the condition having been tested. The symbol is determined anew,
            // since the one above belongs to the IF branch.
            if (m_pElseBranch) {
                symbol = steprun::BranchSymbol(*m_pElseBranch, state, GetNext(state, scope),
                                               GetNext(state, scope));
                if (symbol >= 1 || CStepAccess::IsNullableNode(*m_pElseBranch)) {
                    enter(m_pElseBranch, symbol);
                    return steprun::NoValue();
                }
                // The condition is -1 or 0 here, because a true one has already returned. An IF
                // without ELSE does not get this far and is passed over without a message.
                if (!CStepAccess::IsNullableNode(*this))
                    GenNotAcceptedError(state, scope, condition, fits, 0);
            }
        }
        // Also reached when the error was recorded and not thrown; the node is then left like one
        // that was passed over.
        steprun::Leave(*this, next, continuation);
        return steprun::NoValue();
    });
}

SEngineStepResult CProduction_IF::Step(CEngineAbstr& target)
{
    return Traced("CProduction_IF::Step", trace::kStep, [&] { return target.Step(*this); });
}
