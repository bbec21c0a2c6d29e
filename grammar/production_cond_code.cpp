// Script code of the WHILE loop: its condition is parsed as one expression
// and checked before the loop's body and the rest of the chain.
#include <string>

#include "foundation/mverror.h"
#include "foundation/trace.h"
#include "grammar/production_cond.h"
#include "grammar/production_link.h"
#include "interpreter/machine.h"
#include "interpreter/memberfunctionimpl.h"
#include "interpreter/scopes.h"

bool CProduction_COND::ParseMachine(CMVErrorData* diagnostics, CItp_PStatePlugin* oracle, bool flag)
{
    return Traced("CProduction_COND::ParseMachine", trace::kMethod, [&] {
        // A WHILE without condition is a loop that never runs its body.
        if (m_bParsed || m_sCondition.empty()) {
            m_bParsed = true;
            return true;
        }
        if (m_pMachine == nullptr) m_pMachine = new CMVMachine();
        if (m_pConditionCode == nullptr)
            m_pConditionCode = new CMemberFunctionImpl(GetOptions(), kDgnPageGrammar, diagnostics);
        m_pConditionCode->SetText(m_sCondition, m_bInterpretable, m_bExportable, flag);
        const bool ok = m_pConditionCode->ParseExpression(m_pMachine, GetParentLinkName(),
                                                          GetSourcePosition(), oracle, flag);
        if (ok) m_bParsed = true;
        return ok;
    });
}

itp::CVariable CProduction_COND::CheckNodeTypes(itp::CScopeBase* scope, uint8_t returnType,
                                                bool& ok, ETypeChain& chain)
{
    return Traced("CProduction_COND::CheckNodeTypes", trace::kStep, [&] {
        chain = ETypeChain::kCombine;
        if (m_pMachine != nullptr && m_pConditionCode != nullptr) {
            scope->ClearDiagnostics();
            itp::CVariable value = m_pConditionCode->CheckBodyTypes(
                scope, m_pMachine, GetParentLinkName(), GetSourcePosition(), ok);
            if (scope->GetDiagnostics(itp::kDiagnosticNonMemberRead)) {
                m_bNotInLookAhead = true;
                if (m_pParentLink != nullptr) m_pParentLink->SetNotLaProd(this);
            }
            if (!ok) return value;
        }
        // The condition's own type is not part of what the loop returns.
        return CProduction_REP::CheckNodeTypes(scope, returnType, ok, chain);
    });
}
