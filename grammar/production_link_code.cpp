// Script code of a production head: the parameter and return-type
// declarations, split into interpreted and exported parts and parsed into
// the head's machine, the defaults of the parameters, the declared return
// type, and the type check of the production's code as a whole.
#include <string>

#include "foundation/mverror.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/production_link.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/machinecallable.h"
#include "interpreter/memberfunctionimpl.h"
#include "interpreter/scopes.h"

namespace {
// GetReturnType also answers this for a head without a machine, so the code alone does not tell
// that case from a declared Void.
constexpr uint8_t kNoReturnValue = static_cast<uint8_t>(itp::ETypeCode::Void);
}  // namespace

// Makes the code pieces on first use and hands out the same object afterwards. The `diagnostics`
// of that first call goes to the constructor; a list passed later is ignored. The const queries
// below test the pointer instead of calling this, so asking a question creates nothing.
CMemberFunctionImpl& CProduction_LINK::CodePieces(CMVErrorData* diagnostics)
{
    if (m_pFunctionImpl == nullptr)
        m_pFunctionImpl = new CMemberFunctionImpl(GetOptions(), kDgnPageGrammar, diagnostics);
    return *m_pFunctionImpl;
}

// The cast makes sure that a machine already held by the head is a callable one. Another kind
// throws an internal error instead of giving null, so callers use the result untested.
CMVMachineCallable* CProduction_LINK::Callable()
{
    if (m_pMachine == nullptr) m_pMachine = new CMVMachineCallable();
    auto* machine = dynamic_cast<CMVMachineCallable*>(m_pMachine);
    if (machine == nullptr) throw CWhatErrorInternal("production head without a callable machine");
    return machine;
}

// Answers false as long as no code pieces exist; `interpretable` picks the interpreted or the
// exported part. The next three queries follow the same pattern, with an empty string where a text
// is asked for.
bool CProduction_LINK::HasParameterDecl(bool interpretable) const
{
    return Traced("CProduction_LINK::HasParameterDecl", trace::kQuery, [&] {
        return m_pFunctionImpl != nullptr && m_pFunctionImpl->HasParameterDecl(interpretable);
    });
}

std::string CProduction_LINK::GetParameterDecl(bool interpretable) const
{
    return Traced("CProduction_LINK::GetParameterDecl", trace::kQuery, [&] {
        return m_pFunctionImpl != nullptr ? m_pFunctionImpl->GetParameterDecl(interpretable)
                                          : std::string();
    });
}

bool CProduction_LINK::HasReturntypeDecl(bool interpretable) const
{
    return Traced("CProduction_LINK::HasReturntypeDecl", trace::kQuery, [&] {
        return m_pFunctionImpl != nullptr && m_pFunctionImpl->HasReturntypeDecl(interpretable);
    });
}

std::string CProduction_LINK::GetReturntypeDecl(bool interpretable) const
{
    return Traced("CProduction_LINK::GetReturntypeDecl", trace::kQuery, [&] {
        return m_pFunctionImpl != nullptr ? m_pFunctionImpl->GetReturntypeDecl(interpretable)
                                          : std::string();
    });
}

// Separates the texts first, then parses the pieces into the machine. `m_bParsed` becomes true
// only on complete success, so a later call then returns at once, while a failed head goes through
// the steps again.
bool CProduction_LINK::ParseMachine(CMVErrorData* diagnostics, CItp_PStatePlugin* oracle,
                                    bool /*flag*/)
{
    return Traced("CProduction_LINK::ParseMachine", trace::kMethod, [&] {
        if (m_bParsed) return true;
        CodePieces(diagnostics);
        bool ok = true;
        // Both run, so that every fault of both texts is reported at once.
        if (!GetIsParsed()) {
            const bool params = SeparateParamDeclCode(diagnostics);
            const bool returntype = SeparateReturntypeDeclCode(diagnostics);
            ok = params && returntype;
        }
        // These parses run even after a failed separation, because `ok` is combined with their
        // results only afterwards; once false, it stays false however well they go.
        const bool params = ParseParamDecl(oracle);
        const bool returntype = ParseReturntypeDecl(oracle);
        ok = ok && params && returntype;
        if (m_pMachine != nullptr) m_pMachine->SetParsed(ok);
        m_bParsed = ok;
        return ok;
    });
}

bool CProduction_LINK::SeparateParamDeclCode(CMVErrorData* diagnostics)
{
    return Traced("CProduction_LINK::SeparateParamDeclCode", trace::kMethod, [&] {
        // An absent declaration counts as success; otherwise ParseMachine would fail for every
        // production without parameters.
        if (!HasParams()) return true;
        return CodePieces(diagnostics)
            .SeparateParamDeclCode(GetParams(), GetName(), GetSourcePosition());
    });
}

bool CProduction_LINK::SeparateReturntypeDeclCode(CMVErrorData* diagnostics)
{
    return Traced("CProduction_LINK::SeparateReturntypeDeclCode", trace::kMethod, [&] {
        if (!HasReturntype()) return true;
        // What follows a "/" is a note for the reader, not part of the type.
        std::string text = CFunctionScript::GetReturntype();
        // Without a slash, `find` gives npos and `substr` keeps the whole text. `int / count`
        // becomes `int ` with its trailing blank, and a text starting with the slash becomes
        // empty.
        text = text.substr(0, text.find('/'));
        return CodePieces(diagnostics).SeparateReturnTypeCode(text, GetName(), GetSourcePosition());
    });
}

bool CProduction_LINK::ParseParamDecl(CItp_PStatePlugin* oracle)
{
    return Traced("CProduction_LINK::ParseParamDecl", trace::kMethod, [&] {
        // Fetched before the pieces are tested, so the head has a machine afterwards even when
        // there is nothing to parse.
        CMVMachineCallable* machine = Callable();
        if (m_pFunctionImpl == nullptr) return true;
        return m_pFunctionImpl->ParseParamDecl(machine, GetName(), 0, oracle);
    });
}

// Parses the same pieces into a machine the caller supplies, under the caller's name and position.
// Missing pieces give false here, whereas the overload above reports success.
bool CProduction_LINK::ParseParamDecl(CMVMachineCallable* machine, const std::string& name,
                                      int32_t position, CItp_PStatePlugin* oracle)
{
    return Traced("CProduction_LINK::ParseParamDecl", trace::kMethod, [&] {
        if (m_pFunctionImpl == nullptr) return false;
        return m_pFunctionImpl->ParseParamDecl(machine, name, position, oracle);
    });
}

bool CProduction_LINK::ParseReturntypeDecl(CItp_PStatePlugin* oracle)
{
    return Traced("CProduction_LINK::ParseReturntypeDecl", trace::kMethod, [&] {
        if (m_pFunctionImpl == nullptr) return true;
        return m_pFunctionImpl->ParseReturntype(Callable(), GetName(), GetSourcePosition(), oracle);
    });
}

bool CProduction_LINK::DefaultParamsToScope(itp::CScopeBase* scope, const std::string& name)
{
    return Traced("CProduction_LINK::DefaultParamsToScope", trace::kMethod, [&] {
        if (m_pFunctionImpl == nullptr || m_pMachine == nullptr) return false;
        return m_pFunctionImpl->DefaultParamsToScope(scope, m_pMachine, name);
    });
}

// Needs the machine but not the code pieces. The cast gives null both for a missing machine and
// for one of another kind, and either way the scope is left as it was.
void CProduction_LINK::DefaultParamValuesToScope(itp::CScopeBase* scope)
{
    Traced("CProduction_LINK::DefaultParamValuesToScope", trace::kMethod, [&] {
        if (auto* machine = dynamic_cast<CMVMachineCallable*>(m_pMachine))
            machine->DefaultParamValuesToScope(scope);
    });
}

uint8_t CProduction_LINK::GetReturnType() const
{
    return Traced("CProduction_LINK::GetReturnType", trace::kQuery, [&] {
        return m_pMachine != nullptr ? m_pMachine->GetReturntype() : kNoReturnValue;
    });
}

itp::CVariable CProduction_LINK::GetReturntype() const
{
    return Traced("CProduction_LINK::GetReturntype", trace::kQuery, [&] {
        if (m_pMachine == nullptr) return itp::CVariable();
        const uint8_t type = m_pMachine->GetReturntype();
        // For these codes the caller gets a default-constructed variable, and the machine's return
        // variable is not read.
        if (type == 0 || type == kNoReturnValue) return itp::CVariable();
        return m_pMachine->GetReturnVar();
    });
}

void CProduction_LINK::StartCheckTypes(itp::CScopeBase* scope)
{
    Traced("CProduction_LINK::StartCheckTypes", trace::kMethod, [&] {
        if (m_bCheckTypesDone) return;
        // Set before the tests below, so a nested request for the same head ends at once. For the
        // check to take place, ParseMachine must have succeeded before the first call.
        m_bCheckTypesDone = true;
        if (GetParseIgnore() || !m_bParsed || m_pMachine == nullptr) return;
        // The rule sees its parameters as a called production does.
        itp::CScopeLocal local(scope);
        DefaultParamsToScope(&local, GetName());
        if (m_pFirstChild == nullptr) return;
        bool ok = true;
        itp::CVariable value =
            CheckBodyTypes(*m_pFirstChild, local, m_pMachine->GetReturntype(), ok);
        // A body that cleared `ok` is not measured against the declared return type as well.
        if (ok) CheckReturntype(value, 0, GetName());
    });
}

void CProduction_LINK::CheckReturntype(const itp::CVariable& value, int32_t position,
                                       const std::string& name)
{
    Traced("CProduction_LINK::CheckReturntype", trace::kMethod, [&] {
        if (m_pFunctionImpl != nullptr)
            m_pFunctionImpl->CheckReturntype(m_pMachine, value, true, position, name);
    });
}

// Unlike StartCheckTypes, this has no run-once flag, works directly in the caller's scope and does
// not itself compare the value with the declared return type.
itp::CVariable CProduction_LINK::CheckNodeTypes(itp::CScopeBase* scope, uint8_t returnType,
                                                bool& ok, ETypeChain& chain)
{
    return Traced("CProduction_LINK::CheckNodeTypes", trace::kStep, [&] {
        chain = ETypeChain::kCombine;
        if (m_pFunctionImpl != nullptr)
            m_pFunctionImpl->CheckParamTypes(scope, m_pMachine, GetName(), 0);
        // Without a body the head ends its chain with no value.
        if (m_pFirstChild == nullptr) {
            chain = ETypeChain::kEnd;
            return itp::CVariable();
        }
        return m_pFirstChild->CheckTypes(scope, returnType, ok);
    });
}
