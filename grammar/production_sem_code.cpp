// Script code of a semantic action: parsing it into the node's machine and
// checking its types together with the rest of the chain.
#include <string>

#include "foundation/mverror.h"
#include "foundation/trace.h"
#include "grammar/production_sem.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/enginevalues.h"
#include "interpreter/machine.h"
#include "interpreter/memberfunctionimpl.h"

namespace {}  // namespace

bool CProduction_SEM::ParseMachine(CMVErrorData* diagnostics, CItp_PStatePlugin* oracle, bool flag)
{
    return Traced("CProduction_SEM::ParseMachine", trace::kMethod, [&] {
        if (m_bParsed) return true;
        if (m_pMachine == nullptr) m_pMachine = new CMVMachine();
        if (m_pActionCode == nullptr)
            m_pActionCode = new CMemberFunctionImpl(GetOptions(), kDgnPageGrammar, diagnostics);
        m_pActionCode->SetText(GetText(), m_bInterpretable, m_bExportable, flag);
        const bool ok = m_pActionCode->ParseMachine(m_pMachine, GetParentLinkName(),
                                                    GetSourcePosition(), oracle, flag);
        if (ok) m_bParsed = true;
        return ok;
    });
}

void CProduction_SEM::CheckReturntype(uint8_t returnType, const itp::CVariable& value,
                                      int32_t position, const std::string& rulename)
{
    Traced("CProduction_SEM::CheckReturntype", trace::kMethod, [&] {
        if (m_pActionCode != nullptr)
            m_pActionCode->CheckReturntype(returnType, value, position, rulename);
    });
}

itp::CVariable CProduction_SEM::CheckNodeTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok,
                                               ETypeChain& chain)
{
    return Traced("CProduction_SEM::CheckNodeTypes", trace::kStep, [&] {
        chain = ETypeChain::kCombine;
        // Undefined while the node has no code; a check's handles stay on its thread.
        itp::CVariable own = itp::SharedUndefined();
        const std::string rulename = GetParentLinkName();
        if (m_pMachine != nullptr && m_pActionCode != nullptr) {
            own =
                m_pActionCode->CheckBodyTypes(scope, m_pMachine, rulename, GetSourcePosition(), ok);
            if (ok && own.GetRet() != 0)
                CheckReturntype(returnType, own, GetSourcePosition(), rulename);
        }
        // Code that waits for a value gets it from the next node's return.
        if (ok && m_pNextSibling != nullptr) m_pNextSibling->SetRtnMachine(m_pMachine);
        return own;
    });
}
