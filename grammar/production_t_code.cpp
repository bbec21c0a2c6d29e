// Script code of a terminal: the parameter expressions written after the
// token, the transitional action run whenever the token is accepted, and the
// type check of both along the production's chain. The member function that
// the token carries has its share in a unit of its own
// (`ParseMemberFunctionCall`, `StartCheckMemberFunction`,
// `CheckMemberFunctionCall`).
#include <string>

#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/trace.h"
#include "grammar/production_t.h"
#include "interpreter/enginevalues.h"
#include "interpreter/machinecallable.h"
#include "interpreter/memberfunctionimpl.h"
#include "interpreter/mv_mverror.h"

namespace {
constexpr int32_t kMsgFunctionAsTransitional = 117;
constexpr int32_t kMsgActionAndTransitional = 118;

// Output and token functions change the run's state in ways a transitional
// action must not; any mention of one refuses the action, also inside a
// longer word or a comment.
bool NamesForbiddenFunction(const std::string& code)
{
    for (const char* name : {"Redirect", "Indent", "ClearTokens"})
        if (code.find(name) != std::string::npos) return true;
    return false;
}
}  // namespace

void CProduction_T::AddCodeError(CMVErrorData* diagnostics, int32_t messageId)
{
    // Both messages share one help entry: the one of the transitional action.
    if (diagnostics != nullptr)
        diagnostics->AddError(GetResString<CMverrortexts>(messageId), GetParentLinkName(),
                              GetSourcePosition(), GetSourcePosition(), kDefaultDgnField,
                              kDgnPageGrammar, kDgnLevelError, kMsgFunctionAsTransitional,
                              EHlpCtxKind::Parse);
}

bool CProduction_T::ParseScannerAction(CMVErrorData* diagnostics, CItp_PStatePlugin* oracle,
                                       bool flag)
{
    return Traced("CProduction_T::ParseScannerAction", trace::kMethod, [&] {
        if (m_bParsed) return true;
        if (HasActionText()) {
            SCode& code = *m_pCode;
            if (NamesForbiddenFunction(code.actionText)) {
                AddCodeError(diagnostics, kMsgFunctionAsTransitional);
                return false;
            }
            if (m_pMachine == nullptr) m_pMachine = new CMVMachineCallable();
            if (code.actionCode == nullptr)
                code.actionCode =
                    new CMemberFunctionImpl(GetOptions(), kDgnPageGrammar, diagnostics);
            code.actionCode->SetText(code.actionText, true, true, flag);
            if (!code.actionCode->ParseMachine(m_pMachine, GetParentLinkName(), GetSourcePosition(),
                                               oracle, flag))
                return false;
        }
        m_bParsed = true;
        return true;
    });
}

bool CProduction_T::ParseMachine(CMVErrorData* diagnostics, CItp_PStatePlugin* oracle, bool flag)
{
    return Traced("CProduction_T::ParseMachine", trace::kMethod, [&] {
        if (m_bParsed) {
            if (GetMemberFunction() == nullptr || m_pMachine != nullptr) return true;
            // A member function attached after an earlier parse needs one of its own.
            m_bParsed = false;
        }
        if (GetMemberFunction() == nullptr && !HasActionText()) {
            m_bParsed = true;
            return true;
        }
        if (GetMemberFunction() != nullptr) {
            // Both would run at the same moment; which one the user meant is
            // not for the engine to guess.
            if (HasActionText()) {
                AddCodeError(diagnostics, kMsgActionAndTransitional);
                return false;
            }
            if (!ParseMemberFunctionCall(diagnostics, oracle, flag)) return false;
        }
        return ParseScannerAction(diagnostics, oracle, flag);
    });
}

void CProduction_T::StartCheckTypes(itp::CScopeBase* scope)
{
    Traced("CProduction_T::StartCheckTypes", trace::kMethod, [&] {
        if (m_bTypeCheckStarted) return;
        m_bTypeCheckStarted = true;
        if (GetParseIgnore() || !m_bParsed) return;
        if (GetMemberFunction() != nullptr && m_pMachine != nullptr)
            StartCheckMemberFunction(scope);
        if (HasActionText() && m_pMachine != nullptr && m_pCode->actionCode != nullptr) {
            bool proceed = true;
            m_pCode->actionCode->CheckBodyTypes(scope, m_pMachine, GetParentLinkName(),
                                                GetSourcePosition(), proceed);
        }
    });
}

itp::CVariable CProduction_T::CheckNodeTypes(itp::CScopeBase* scope, uint8_t /*returnType*/,
                                             bool& /*ok*/, ETypeChain& chain)
{
    return Traced("CProduction_T::CheckNodeTypes", trace::kStep, [&] {
        chain = ETypeChain::kPassOn;
        try {
            if (GetMemberFunction() != nullptr && m_pMachine != nullptr)
                CheckMemberFunctionCall(scope);
            else if (m_pRtnMachine != nullptr)
                m_pRtnMachine->TypecheckReturn(scope, itp::CVariable());
        } catch (const itp::CICppError& error) {
            // The fault lies in what the token hands on: it is shown at the token.
            itp::CICppError moved(error);
            moved.SetPositionOffset(0);
            moved.SetStartPos(GetSourcePosition());
            moved.SetEndPos(GetSourcePosition());
            throw moved;
        }
        // Asked for every token of every chain: a check's handles stay on its thread.
        return itp::SharedUndefined();
    });
}
