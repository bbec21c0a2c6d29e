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

CRunValue CProduction_ALT::RunNode(CMVStepState& state, itp::CScopeBase* scope, bool execute,
                                   CProduction*& handOver)
{
    return Traced("CProduction_ALT::Step", trace::kStep, [&]() -> CRunValue {
        CRunValue result = steprun::Included(*this, state, scope, execute);
        if (!state.CanContinue()) return result;
        int32_t token = 0;
        int32_t symbol = steprun::TestToken(*this, state, scope, 1, token);
        if (token == -1 && state.IsLookAhead()) return steprun::LookAheadFailed(state, 0);
        CProduction* alternative = Choice(symbol);
        bool unexpected = false;
        if (!alternative) {
            CProduction* any = Choice(morva::kTokenAny);
            if (GetNext(state, m_pScope) > 0 && any) {
                alternative = any;
            } else if (!m_bGenError) {
                alternative = Choice(morva::kTokenEps);
                if (!alternative) {
                    // No alternative fits and one may be empty: the node is passed over.
                    if (m_pNextSibling)
                        return steprun::HandOver(m_pNextSibling, state, scope, execute, handOver);
                    return CRunValue::Start();
                }
            } else {
                unexpected = true;
            }
        } else if (symbol == morva::kTokenEps) {
            state.Accept(true);
            symbol = GetNext(state, scope);
            // The token after EPS may begin no alternative: that is the
            // parse's fault, not a broken table.
            alternative = Choice(symbol);
            unexpected = !alternative;
        }
        if (unexpected) {
            if (state.IsLookAhead())
                return steprun::LookAheadFailed(state, steprun::kLookAheadUnexpected);
            GenError(state, scope, steprun::kMsgUnexpectedSymbol, GetName(), "");
        }
        if (state.CanContinue()) {
            steprun::Notify(state, this,
                            m_pNextSibling ? CStepObserver::kBegin : CStepObserver::kPass);
            if (!alternative) throw CWhatErrorInternal("m_mTokenAlts[iSym] == NULL");
            const steprun::CBodyScope block(*alternative, scope);
            result = steprun::Run(*alternative, state, block.Get(), execute);
            if (m_pNextSibling) steprun::Notify(state, this, CStepObserver::kEnd);
            if (state.GetBreak() || steprun::IsReturn(result) || !state.CanContinue())
                return result;
        }
        // A stopped parse steps no further node, also behind an alternatives node.
        if (m_pNextSibling && state.CanContinue())
            return steprun::HandOver(m_pNextSibling, state, scope, execute, handOver);
        if (state.CanContinue()) return result;
        if (state.IsStopped()) {
            if (state.IsLookAhead()) return steprun::LookAheadFailed(state, 0);
            return CRunValue();
        }
        return result;
    });
}

itp::CVariable CProduction_ALT::Step(CMVStepState& state, CProduction*& next,
                                     CProduction*& continuation, bool)
{
    return Traced("CProduction_ALT::Step", trace::kStep, [&]() -> itp::CVariable {
        if (CheckInclusion(state, next, continuation)) return steprun::NoValue();
        int32_t symbol = steprun::TestToken(*this, state, m_pScope, 1);
        auto entry = m_mTokenAlts.find(symbol);
        bool unexpected = false;
        if (entry == m_mTokenAlts.end()) {
            auto any = m_mTokenAlts.find(morva::kTokenAny);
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
            state.Accept(true);
            symbol = GetNext(state, m_pScope);
            entry = m_mTokenAlts.find(symbol);
            unexpected = entry == m_mTokenAlts.end();
        }
        if (unexpected) {
            if (state.IsLookAhead()) {
                state.SetState(steprun::kLookAheadUnexpected);
                return steprun::NoValue();
            }
            GenError(state, m_pScope, steprun::kMsgUnexpectedSymbol, GetName(), "");
        }
        CProduction* alternative = entry == m_mTokenAlts.end() ? nullptr : entry->second;
        if (!state.IsLookAhead() && m_pScope && state.CanContinue() && alternative) {
            auto* block = new itp::CScopeBlock(m_pScope);
            SetBlockScope(block);
            alternative->SetScope(block);
        }
        next = state.CanContinue() ? alternative : nullptr;
        if (state.GetBreak() || (symbol == morva::kTokenBreak && m_bHasBreak)) {
            continuation = nullptr;
        } else {
            continuation = m_pNextSibling;
            if (continuation) steprun::Notify(state, this, CStepObserver::kBegin);
        }
        if (continuation) continuation->SetScope(m_pScope);
        return steprun::NoValue();
    });
}

SEngineStepResult CProduction_ALT::Step(CEngineAbstr& target)
{
    return Traced("CProduction_ALT::Step", trace::kStep, [&] { return target.Step(*this); });
}
