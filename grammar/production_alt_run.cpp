// The alternatives node at run time: chooses an alternative by the current
// token (its own entry, then ANY, then EPS or passing over, else an error),
// steps it in a block scope of its own, then hands over.
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/engineabstr.h"
#include "grammar/production_alt.h"
#include "grammar/steprun.h"
#include "interpreter/scopes.h"
#include "runtime/symbol.h"

// `next` receives the chosen alternative and `continuation` the node to go on with after it; both
// are results for the caller, and no alternative is run here.
itp::CVariable CProduction_ALT::Step(CMVStepState& state, CProduction*& next,
                                     CProduction*& continuation, bool)
{
    return Traced("CProduction_ALT::Step", trace::kStep, [&]() -> itp::CVariable {
        if (CheckInclusion(state, next, continuation)) return steprun::NoValue();
        int32_t symbol = steprun::TestToken(*this, state, m_pScope, 1);
        // The map is searched instead of calling Choice, because Choice answers null both for a
        // missing entry and for a null one, and only a missing one can be unexpected.
        auto entry = m_mTokenAlts.find(symbol);
        bool unexpected = false;
        if (entry == m_mTokenAlts.end()) {
            auto any = m_mTokenAlts.find(morva::kTokenAny);
            // ANY is tried only while the next token number is above zero.
            if (GetNext(state, m_pScope) > 0 && any != m_mTokenAlts.end()) {
                entry = any;
                symbol = morva::kTokenAny;
            } else if (!m_bGenError) {
                entry = m_mTokenAlts.find(morva::kTokenEps);
                if (entry == m_mTokenAlts.end()) {
                    steprun::Leave(*this, next, continuation);
                    return steprun::NoValue();
                }
                symbol = morva::kTokenEps;
            } else {
                unexpected = true;
            }
        } else if (symbol == morva::kTokenEps) {
            // An EPS symbol is accepted first and the choice is made again on the token after it.
            // That token needs an entry of its own, as ANY and EPS are not tried here.
            state.Accept(true);
            symbol = GetNext(state, m_pScope);
            entry = m_mTokenAlts.find(symbol);
            unexpected = entry == m_mTokenAlts.end();
        }
        if (unexpected) {
            // During look-ahead a mismatch is only recorded in the state, and no error is
            // generated.
            if (state.IsLookAhead()) {
                state.SetState(steprun::kLookAheadUnexpected);
                return steprun::NoValue();
            }
            GenError(state, m_pScope, steprun::kMsgUnexpectedSymbol, GetName(), "");
        }
        CProduction* alternative = entry == m_mTokenAlts.end() ? nullptr : entry->second;
        if (!state.IsLookAhead() && m_pScope && state.CanContinue() && alternative) {
            // SetBlockScope hands the new block to the node's stack, which owns it; the
            // alternative only borrows it.
            auto* block = new itp::CScopeBlock(m_pScope);
            SetBlockScope(block);
            alternative->SetScope(block);
        }
        next = state.CanContinue() ? alternative : nullptr;
        // A break drops the continuation, so the siblings after this node are not stepped.
        if (state.GetBreak() || (symbol == morva::kTokenBreak && m_bHasBreak)) {
            continuation = nullptr;
        } else {
            continuation = m_pNextSibling;
            if (continuation) steprun::Notify(state, this, CStepObserver::kBegin);
        }
        // The rest of the chain gets the node's own scope, not the block, so declarations made in
        // the alternative are not visible there.
        if (continuation) continuation->SetScope(m_pScope);
        return steprun::NoValue();
    });
}

SEngineStepResult CProduction_ALT::Step(CEngineAbstr& target)
{
    return Traced("CProduction_ALT::Step", trace::kStep, [&] { return target.Step(*this); });
}
