// The reference run of an ALT node: the node by itself, its body or callee
// one C++ frame deeper, as the test programs compare the table run with it.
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
