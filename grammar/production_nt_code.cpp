// Script code of a production call: the parameter expressions written after
// the called name, parsed against the called production's declarations and
// type-checked with what the call hands to a waiting action.
#include <string>

#include "foundation/mverror.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "interpreter/enginevalues.h"
#include "interpreter/machinecallable.h"
#include "interpreter/memberfunctionimpl.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/scopes.h"

namespace {}  // namespace

bool CProduction_NT::ParseMachine(CMVErrorData* diagnostics, CItp_PStatePlugin* oracle,
                                  bool /*flag*/)
{
    return Traced("CProduction_NT::ParseMachine", trace::kMethod, [&] {
        if (m_bParsed) return true;
        if (m_pLink == nullptr) throw CWhatErrorInternal("NT node has no link");
        m_bParsed = true;
        if (m_pMachine == nullptr) m_pMachine = new CMVMachineCallable();
        auto* machine = dynamic_cast<CMVMachineCallable*>(m_pMachine);
        if (machine == nullptr) throw CWhatErrorInternal("call without a callable machine");
        // A call without argument text parses with pieces of its own only
        // for this parse; they are kept below where the type check needs them.
        CMemberFunctionImpl scratch(GetOptions(), kDgnPageGrammar, diagnostics);
        CMemberFunctionImpl& code = m_pParamExprCode != nullptr ? *m_pParamExprCode : scratch;
        // The name is a copy each time it is asked; a large grammar has a
        // call or more per production.
        const std::string name = GetName();
        if (!m_pLink->ParseParamDecl(machine, name, 0, oracle)) m_bParsed = false;
        // A production calling itself passes on what it was given; a call of
        // another one must match its declarations in number. The argument
        // list begins just after the called name.
        const std::string rulename = GetParentLinkName();
        const bool other = name != rulename;
        const int32_t position = other ? GetSourcePosition() + static_cast<int32_t>(name.size()) + 1
                                       : GetSourcePosition();
        // A count that does not fit names the called production; the
        // diagnostic stays the calling one's.
        machine->SetCallee(name);
        if (!code.ParseParamExpr(machine, rulename, position, other, oracle)) m_bParsed = false;
        machine->SetParsed(true);
        // The type check reports through the pieces: they stay where it can
        // find a fault, that is unless the call binds nothing. Most calls of
        // a large grammar pass no argument to a production without parameters.
        if (m_pParamExprCode == nullptr && !(m_bParsed && machine->BindsNothing()))
            m_pParamExprCode = new CMemberFunctionImpl(GetOptions(), kDgnPageGrammar, diagnostics);
        return m_bParsed;
    });
}

itp::CVariable CProduction_NT::CheckNodeTypes(itp::CScopeBase* scope, uint8_t /*returnType*/,
                                              bool& /*ok*/, ETypeChain& chain)
{
    return Traced("CProduction_NT::CheckNodeTypes", trace::kStep, [&] {
        chain = ETypeChain::kPassOn;
        m_bBindsNothing = false;
        try {
            if (m_pMachine != nullptr && m_pParamExprCode != nullptr) {
                // The arguments' declarations end with the check.
                itp::CScopeBlock block(scope);
                m_pParamExprCode->CheckParamTypes(
                    &block, m_pMachine, GetParentLinkName(),
                    GetSourcePosition() + static_cast<int32_t>(GetName().size()) + 1);
                const auto* machine = dynamic_cast<const CMVMachineCallable*>(m_pMachine);
                m_bBindsNothing = machine != nullptr && machine->BindsNothing();
                if (m_pRtnMachine != nullptr && m_pLink != nullptr)
                    m_pRtnMachine->TypecheckReturn(scope, m_pLink->GetReturntype());
            } else if (m_pMachine != nullptr) {
                // Parsed binding nothing: no argument and no parameter, so
                // the check finds no fault to report.
                itp::CScopeBlock block(scope);
                m_pMachine->CheckParamTypes(&block, GetParentLinkName());
                m_bBindsNothing = true;
                if (m_pRtnMachine != nullptr && m_pLink != nullptr)
                    m_pRtnMachine->TypecheckReturn(scope, m_pLink->GetReturntype());
            } else if (m_pRtnMachine != nullptr) {
                m_pRtnMachine->TypecheckReturn(scope, itp::CVariable());
            }
        } catch (const itp::CICppError& error) {
            // The value comes from the call: the fault is shown there.
            itp::CICppError moved(error);
            moved.SetPositionOffset(0);
            moved.SetStartPos(GetSourcePosition());
            moved.SetEndPos(GetSourcePosition());
            throw moved;
        }
        // Asked for every call of every chain: a check's handles stay on its thread.
        return itp::SharedUndefined();
    });
}
