// The share of a token's member function in the terminal's code work: the
// call is parsed into the terminal's own machine, which learns the member
// function's parameters, and its arguments are checked where they stand in
// the rule text.
#include "foundation/trace.h"
#include "grammar/production_t.h"
#include "grammar/tokenfunction.h"
#include "interpreter/machinecallable.h"
#include "interpreter/memberfunctionimpl.h"

bool CProduction_T::ParseMemberFunctionCall(CMVErrorData* diagnostics, CItp_PStatePlugin* oracle,
                                            bool flag)
{
    return Traced("CProduction_T::ParseMemberFunctionCall", trace::kMethod, [&] {
        CTokenFunction* function = GetMemberFunction();
        if (!function->ParseMachine(diagnostics, GetName(), 0, oracle, flag)) return false;
        if (m_pMachine == nullptr) m_pMachine = new CMVMachineCallable();
        auto* machine = dynamic_cast<CMVMachineCallable*>(m_pMachine);
        if (machine == nullptr) return false;
        if (!function->ParseParamDecl(machine, GetName(), 0, oracle)) return false;
        if (ParamExprCode() != nullptr &&
            !ParamExprCode()->ParseParamExpr(machine, GetName(), GetSourcePosition(), true, oracle))
            return false;
        return true;
    });
}

void CProduction_T::StartCheckMemberFunction(itp::CScopeBase* scope)
{
    Traced("CProduction_T::StartCheckMemberFunction", trace::kMethod,
           [&] { GetMemberFunction()->CheckTypes(scope); });
}

void CProduction_T::CheckMemberFunctionCall(itp::CScopeBase* scope)
{
    Traced("CProduction_T::CheckMemberFunctionCall", trace::kMethod, [&] {
        // Just after the token's name in the rule text: where its arguments begin.
        const int32_t position = GetSourcePosition() + static_cast<int32_t>(GetName().size()) + 1;
        CTokenFunction* function = GetMemberFunction();
        function->CheckParamTypes(scope, m_pMachine, GetParentLinkName(), position);
        if (m_pRtnMachine != nullptr)
            m_pRtnMachine->TypecheckReturn(scope, function->GetReturntype());
    });
}
