// The reference run of an ANY node: the node by itself, its body or callee
// one C++ frame deeper, as the test programs compare the table run with it.
#include "foundation/progress.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/engineabstr.h"
#include "grammar/production_any.h"
#include "grammar/steprun.h"
#include "runtime/symbol.h"

CRunValue CProduction_ANY::RunNode(CMVStepState& state, itp::CScopeBase* scope, bool execute,
                                   CProduction*& handOver)
{
    return Traced("CProduction_ANY::Step", trace::kStep, [&]() -> CRunValue {
        CRunValue result = steprun::Included(*this, state, scope, execute);
        if (!state.CanContinue()) return result;
        steprun::Notify(state, this, CStepObserver::kPass);
        // The first and last numbers are equal: any current token is taken.
        state.AcceptIfExpected(morva::kTokenAny, m_nBreakSym, morva::kTokenAny);
        ReportAccepted(state, scope, m_nSym, 0);
        ReportToken(state);
        SetScanner(state, m_pSkipScanner);
        GetNext(state, scope);
        AskProgress(state);
        if (m_pNextSibling && state.CanContinue())
            return steprun::HandOver(m_pNextSibling, state, scope, execute, handOver);
        return result;
    });
}
