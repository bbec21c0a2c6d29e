// Script code of the IF construct: its condition is parsed as one expression;
// the type check covers the condition, both branches and the rest of the chain.
#include <string>

#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/trace.h"
#include "grammar/production_if.h"
#include "grammar/production_link.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/machine.h"
#include "interpreter/memberfunctionimpl.h"
#include "interpreter/scopes.h"

namespace {
constexpr int32_t kMsgExpected = 35;  // "%s expected"
}  // namespace

// May be called repeatedly: after a success it returns true at once, while after a failure the
// next call parses again with the machine and code object already made.
bool CProduction_IF::ParseMachine(CMVErrorData* diagnostics, CItp_PStatePlugin* oracle, bool flag)
{
    return Traced("CProduction_IF::ParseMachine", trace::kMethod, [&] {
        if (m_bParsed) return true;
        if (m_sCondition.empty()) {
            // An IF must decide: without condition it could only fail when it
            // runs, so the rule is refused here with its place.
            if (diagnostics != nullptr)
                diagnostics->AddError(GetErrorTextWithParam(kMsgExpected, "condition"),
                                      GetParentLinkName(), GetSourcePosition(), GetSourcePosition(),
                                      kDefaultDgnField, kDgnPageGrammar, kDgnLevelError,
                                      kMsgExpected, EHlpCtxKind::Parse);
            // The result is false even when `diagnostics` is null and no message could be added,
            // so callers have to test the return value.
            return false;
        }
        m_bParsed = false;
        if (m_pMachine == nullptr) m_pMachine = new CMVMachine();
        if (m_pConditionCode == nullptr)
            m_pConditionCode = new CMemberFunctionImpl(GetOptions(), kDgnPageGrammar, diagnostics);
        // The text is handed over at each attempt, so a condition replaced after a failed parse is
        // the one parsed next.
        m_pConditionCode->SetText(m_sCondition, m_bInterpretable, m_bExportable, flag);
        const bool ok = m_pConditionCode->ParseExpression(m_pMachine, GetParentLinkName(),
                                                          GetSourcePosition(), oracle, flag);
        if (ok) m_bParsed = true;
        return ok;
    });
}

// The condition is checked first, then the IF branch, then the ELSE branch. The first failure ends
// the check with an empty value and `ok` false.
itp::CVariable CProduction_IF::CheckNodeTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok,
                                              ETypeChain& chain)
{
    return Traced("CProduction_IF::CheckNodeTypes", trace::kStep, [&] {
        // Set before any return, so that the caller finds it filled in after a failure too.
        chain = ETypeChain::kCombine;
        if (m_pMachine != nullptr && m_pConditionCode != nullptr) {
            // Old marks are cleared first, so that the one read after the check stems from this
            // condition and not from code checked earlier in the same scope.
            scope->ClearDiagnostics();
            m_pConditionCode->CheckBodyTypes(scope, m_pMachine, GetParentLinkName(),
                                             GetSourcePosition(), ok);
            // Tested before `ok`, so the node is marked as unusable in a look-ahead even when its
            // condition has a type error. The parent link is told too, with this node as the
            // cause.
            if (scope->GetDiagnostics(itp::kDiagnosticNonMemberRead)) {
                m_bNotUsableInLA = true;
                if (m_pParentLink != nullptr) m_pParentLink->SetNotLaProd(this);
            }
            if (!ok) return itp::CVariable();
        }
        itp::CVariable estimate;
        if (m_pFirstChild != nullptr) {
            // Each branch is checked in a temporary block of its own that ends at the closing
            // brace, which keeps the declarations of one branch out of the other.
            itp::CScopeBlock block(scope);
            estimate = CheckBodyTypes(*m_pFirstChild, block, returnType, ok);
            if (!ok) return itp::CVariable();
        }
        itp::CVariable other;
        if (m_pElseBranch != nullptr) {
            itp::CScopeBlock block(scope);
            other = CheckBodyTypes(*m_pElseBranch, block, returnType, ok);
            if (!ok) return itp::CVariable();
        }
        // A value of 0 means that the ELSE branch, or its absence, has nothing to merge; the IF
        // branch's estimate then stands alone.
        if (other.GetRet() != 0)
            estimate = itp::EstimateReturnType(estimate, other, true, GetSourcePosition());
        // At the chain's end the ELSE branch's value stands for what follows.
        if (m_pNextSibling == nullptr)
            return itp::EstimateReturnType(estimate, other, false, GetSourcePosition());
        // With a sibling behind the node, the estimate covers the two branches and the siblings
        // are not looked at here.
        return estimate;
    });
}
