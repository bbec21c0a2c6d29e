#include "project/elementscript.h"

#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "interpreter/machinecallable.h"
#include "interpreter/memberfunctionimpl.h"
#include "persistence/classfactory.h"

namespace {
const dynamic::CFactory<CElementScript> g_factory;
// Diagnostics about script elements are shown on this page.
constexpr uint8_t kElementPage = 8;
}  // namespace

CElementScript::CElementScript()
{
    Traced("CElementScript::CElementScript", trace::kMethod, [] {});
}

CElementScript::~CElementScript()
{
    Traced("CElementScript::~CElementScript", trace::kMethod, [&] {
        m_machine.reset();
        m_codeHolder.reset();
    });
}

void CElementScript::SerRead(CSerReader& reader)
{
    Traced("CElementScript::SerRead", trace::kMethod, [&] { CFunctionScript::SerRead(reader); });
}

void CElementScript::SerWrite(CSerWriter& writer) const
{
    Traced("CElementScript::SerWrite", trace::kMethod,
           [&] { CFunctionScript::SerWrite(writer); });
}

bool CElementScript::IsFunTable() const
{
    return Traced("CElementScript::IsFunTable", trace::kMethod,
                  [&] { return TestOption(kFunTableBit); });
}

bool CElementScript::HasParameterDecl(bool interpretable) const
{
    return Traced("CElementScript::HasParameterDecl", trace::kMethod, [&] {
        return m_codeHolder && m_codeHolder->HasParameterDecl(interpretable);
    });
}

int32_t CElementScript::GetInterpreterCodeStart() const
{
    return Traced("CElementScript::GetInterpreterCodeStart", trace::kMethod, [&] {
        return m_codeHolder ? m_codeHolder->GetInterpreterCodeStart() : int32_t{0};
    });
}

int32_t CElementScript::GetReturntype() const
{
    return Traced("CElementScript::GetReturntype", trace::kMethod, [&] {
        return m_machine ? static_cast<int32_t>(m_machine->GetReturntype()) : 0;
    });
}

void CElementScript::Reset()
{
    Traced("CElementScript::Reset", trace::kMethod, [&] {
        m_checked = false;
        m_codeHolder.reset();
        m_machine.reset();
    });
}

CMemberFunctionImpl& CElementScript::CodeHolder(CMVErrorData* errors)
{
    if (!m_codeHolder)
        m_codeHolder = std::make_unique<CMemberFunctionImpl>(GetOptions(), kElementPage, errors);
    return *m_codeHolder;
}

CMVMachineCallable& CElementScript::Machine()
{
    if (!m_machine) m_machine = std::make_unique<CMVMachineCallable>();
    return *m_machine;
}

bool CElementScript::SeparateTextCode(CMVErrorData* errors)
{
    return Traced("CElementScript::SeparateTextCode", trace::kMethod, [&] {
        const std::string text = GetText();
        if (text.empty()) return true;
        return CodeHolder(errors).SeparateTextCode(text.data(), text.data() + text.size(),
                                                   GetName(), 0);
    });
}

bool CElementScript::SeparateParamDeclCode(CMVErrorData* errors)
{
    return Traced("CElementScript::SeparateParamDeclCode", trace::kMethod, [&] {
        if (!HasParams()) return true;
        return CodeHolder(errors).SeparateParamDeclCode(GetParams(), GetName(), 0);
    });
}

bool CElementScript::SeparateReturnTypeCode(CMVErrorData* errors)
{
    return Traced("CElementScript::SeparateReturnTypeCode", trace::kMethod, [&] {
        if (!HasReturntype()) return true;
        return CodeHolder(errors).SeparateReturnTypeCode(CFunctionScript::GetReturntype(),
                                                         GetName(), 0);
    });
}

bool CElementScript::ParseParamDecl(CItp_PStatePlugin* oracle)
{
    return Traced("CElementScript::ParseParamDecl", trace::kMethod, [&] {
        CMVMachineCallable& machine = Machine();
        if (!m_codeHolder) return true;
        return m_codeHolder->ParseParamDecl(&machine, GetName(), 0, oracle);
    });
}

bool CElementScript::ParseReturnType(bool constMethod, CItp_PStatePlugin* oracle)
{
    return Traced("CElementScript::ParseReturnType", trace::kMethod, [&] {
        CMVMachineCallable& machine = Machine();
        if (m_codeHolder) m_codeHolder->ParseReturntype(&machine, GetName(), 0, oracle);
        machine.SetIsConstMethod(constMethod);
        return true;
    });
}

void CElementScript::ParseDeclaration(CMVErrorData* errors, bool constMethod,
                                      CItp_PStatePlugin* oracle)
{
    Traced("CElementScript::ParseDeclaration", trace::kMethod, [&] {
        Machine();
        if (SeparateParamDeclCode(errors)) ParseParamDecl(oracle);
        if (SeparateReturnTypeCode(errors)) ParseReturnType(constMethod, oracle);
    });
}

void CElementScript::ParseDefinition(CMVErrorData* errors, CItp_PStatePlugin* oracle,
                                     bool pieces)
{
    Traced("CElementScript::ParseDefinition", trace::kMethod, [&] {
        if (!m_machine) throw CWhatError("declarations not parsed");
        // A fault in the text is already a diagnostic; the parse below then
        // finds no text piece and leaves the machine unparsed.
        SeparateTextCode(errors);
        if (m_codeHolder &&
            m_codeHolder->ParseMachine(m_machine.get(), GetName(), 0, oracle, pieces))
            m_machine->SetParsed(true);
    });
}

bool CElementScript::DefaultParamsToScope(itp::CScopeBase* scope, const std::string& name)
{
    return Traced("CElementScript::DefaultParamsToScope", trace::kStep, [&] {
        if (!m_codeHolder || !m_machine) return false;
        return m_codeHolder->DefaultParamsToScope(scope, m_machine.get(), name);
    });
}

itp::CVariable CElementScript::CheckBodyTypes(itp::CScopeBase* scope, const std::string& name,
                                              int32_t offset, bool* ok)
{
    return Traced("CElementScript::CheckBodyTypes", trace::kStep, [&] {
        if (!m_codeHolder) return itp::CVariable();
        bool fine = true;
        itp::CVariable result =
            m_codeHolder->CheckBodyTypes(scope, m_machine.get(), name, offset, fine);
        if (!fine && ok != nullptr) *ok = false;
        return result;
    });
}

void CElementScript::CheckReturntype(const itp::CVariable& result, int32_t offset,
                                     const std::string& name)
{
    Traced("CElementScript::CheckReturntype", trace::kStep, [&] {
        if (m_codeHolder) m_codeHolder->CheckReturntype(m_machine.get(), result, true, offset, name);
    });
}

bool CElementScript::CheckTypes(itp::CScopeBase* scope)
{
    return Traced("CElementScript::CheckTypes", trace::kStep, [&] {
        if (m_checked) return true;
        const std::string name = GetName();
        if (!DefaultParamsToScope(scope, name)) return false;
        bool ok = true;
        const itp::CVariable result = CheckBodyTypes(scope, name, 0, &ok);
        if (ok && !TestOption(kVariableBit)) CheckReturntype(result, 0, name);
        m_checked = ok;
        return false;
    });
}

void CElementScript::ExecuteDeclaration(itp::CScopeBase* scope)
{
    Traced("CElementScript::ExecuteDeclaration", trace::kStep, [&] {
        if (m_machine) m_machine->ExecuteDeclaration(GetName(), scope);
    });
}

void CElementScript::ExecuteFuncDef(itp::CScopeBase* scope)
{
    Traced("CElementScript::ExecuteFuncDef", trace::kStep, [&] {
        if (m_machine) m_machine->ExecuteFuncdef(GetName(), scope);
    });
}

void CElementScript::ExecuteVarInit(itp::CScopeBase* scope)
{
    Traced("CElementScript::ExecuteVarInit", trace::kStep, [&] {
        if (m_machine) m_machine->Execute(scope);
    });
}

void CElementScript::ExecuteFunTableInit(itp::CScopeBase* scope)
{
    Traced("CElementScript::ExecuteFunTableInit", trace::kStep, [&] {
        if (m_machine) m_machine->ExecuteFunTableInit(GetName(), scope);
    });
}
