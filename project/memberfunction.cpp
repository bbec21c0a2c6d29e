#include "project/memberfunction.h"

#include "foundation/trace.h"
#include "interpreter/machinecallable.h"
#include "interpreter/memberfunctionimpl.h"

namespace {
// Diagnostics about member functions are shown on this page.
constexpr uint8_t kMemberFunctionPage = 1;
// The machine's return-type codes that carry no value.
constexpr uint8_t kNoReturntype = 0;
constexpr uint8_t kVoidReturntype = 1;
}  // namespace

CMemberFunction::CMemberFunction(const std::string& name, const std::string& text,
                                 const std::string& params, const std::string& returntype)
    : CFunctionScript(name, text)
{
    Traced("CMemberFunction::CMemberFunction", trace::kMethod, [&] {
        SetParams(params);
        SetReturntype(returntype);
    });
}

CMemberFunction::~CMemberFunction()
{
    Traced("CMemberFunction::~CMemberFunction", trace::kMethod, [&] {
        m_machine.reset();
        m_codeHolder.reset();
    });
}

CMemberFunctionImpl& CMemberFunction::CodeHolder(CMVErrorData* errors)
{
    if (!m_codeHolder)
        m_codeHolder =
            std::make_unique<CMemberFunctionImpl>(GetOptions(), kMemberFunctionPage, errors);
    return *m_codeHolder;
}

CMVMachineCallable& CMemberFunction::Machine()
{
    if (!m_machine) m_machine = std::make_unique<CMVMachineCallable>();
    return *m_machine;
}

bool CMemberFunction::SeparateTextCode(CMVErrorData* errors)
{
    return Traced("CMemberFunction::SeparateTextCode", trace::kMethod, [&] {
        const std::string text = GetText();
        if (text.empty()) return true;
        return CodeHolder(errors).SeparateTextCode(text.data(), text.data() + text.size(),
                                                   GetName(), 0);
    });
}

bool CMemberFunction::SeparateParamDeclCode(CMVErrorData* errors)
{
    return Traced("CMemberFunction::SeparateParamDeclCode", trace::kMethod, [&] {
        if (!HasParams()) return true;
        return CodeHolder(errors).SeparateParamDeclCode(GetParams(), GetName(), 0);
    });
}

bool CMemberFunction::SeparateReturnTypeCode(CMVErrorData* errors)
{
    return Traced("CMemberFunction::SeparateReturnTypeCode", trace::kMethod, [&] {
        if (!HasReturntype()) return true;
        return CodeHolder(errors).SeparateReturnTypeCode(CFunctionScript::GetReturntype(),
                                                         GetName(), 0);
    });
}

bool CMemberFunction::ParseParamDecl(CItp_PStatePlugin* oracle)
{
    return Traced("CMemberFunction::ParseParamDecl", trace::kMethod, [&] {
        CMVMachineCallable& machine = Machine();
        if (!m_codeHolder) return true;
        return m_codeHolder->ParseParamDecl(&machine, GetName(), 0, oracle);
    });
}

bool CMemberFunction::ParseParamDecl(CMVMachineCallable* machine, const std::string& name,
                                     int32_t offset, CItp_PStatePlugin* oracle)
{
    return Traced("CMemberFunction::ParseParamDecl", trace::kMethod, [&] {
        if (!m_codeHolder) return false;
        return m_codeHolder->ParseParamDecl(machine, name, offset, oracle);
    });
}

bool CMemberFunction::ParseReturnType(CItp_PStatePlugin* oracle)
{
    return Traced("CMemberFunction::ParseReturnType", trace::kMethod, [&] {
        CMVMachineCallable& machine = Machine();
        if (m_codeHolder) m_codeHolder->ParseReturntype(&machine, GetName(), 0, oracle);
        return true;
    });
}

bool CMemberFunction::ParseMachine(CMVErrorData* errors, const std::string& name, int32_t offset,
                                   CItp_PStatePlugin* oracle, bool pieces)
{
    return Traced("CMemberFunction::ParseMachine", trace::kMethod, [&] {
        if (m_parsed) return true;
        // The flag is written only from a finished parse: should any step
        // throw, it stays clear and the next call parses again.
        bool parsed = SeparateTextCode(errors);
        CMVMachineCallable& machine = Machine();
        // Every step runs whatever the others gave, so that all faults are reported.
        parsed = SeparateParamDeclCode(errors) && parsed;
        parsed = SeparateReturnTypeCode(errors) && parsed;
        parsed = ParseParamDecl(oracle) && parsed;
        parsed = ParseReturnType(oracle) && parsed;
        if (m_codeHolder) parsed = m_codeHolder->ParseMachine(&machine, name, offset, oracle, pieces);
        machine.SetParsed(parsed);
        m_parsed = parsed;
        return parsed;
    });
}

bool CMemberFunction::DefaultParamsToScope(itp::CScopeBase* scope, const std::string& name)
{
    return Traced("CMemberFunction::DefaultParamsToScope", trace::kStep, [&] {
        if (!m_codeHolder || !m_machine) return false;
        return m_codeHolder->DefaultParamsToScope(scope, m_machine.get(), name);
    });
}

itp::CVariable CMemberFunction::CheckBodyTypes(itp::CScopeBase* scope, const std::string& name,
                                               int32_t offset, bool* ok)
{
    return Traced("CMemberFunction::CheckBodyTypes", trace::kStep, [&] {
        if (!m_codeHolder) return itp::CVariable();
        bool fine = true;
        itp::CVariable result =
            m_codeHolder->CheckBodyTypes(scope, m_machine.get(), name, offset, fine);
        if (!fine && ok != nullptr) *ok = false;
        return result;
    });
}

void CMemberFunction::CheckReturntype(const itp::CVariable& result, int32_t offset,
                                      const std::string& name)
{
    Traced("CMemberFunction::CheckReturntype", trace::kStep, [&] {
        if (m_codeHolder)
            m_codeHolder->CheckReturntype(m_machine.get(), result, false, offset, name);
    });
}

bool CMemberFunction::CheckTypes(itp::CScopeBase* scope)
{
    return Traced("CMemberFunction::CheckTypes", trace::kStep, [&] {
        if (m_checked) return true;
        const std::string name = GetName();
        if (!DefaultParamsToScope(scope, name)) return false;
        bool ok = true;
        const itp::CVariable result = CheckBodyTypes(scope, name, 0, &ok);
        if (ok) CheckReturntype(result, 0, name);
        m_checked = ok;
        return false;
    });
}

itp::CVariable CMemberFunction::GetReturntype()
{
    return Traced("CMemberFunction::GetReturntype", trace::kMethod, [&] {
        if (!m_machine) return itp::CVariable();
        const uint8_t type = m_machine->GetReturntype();
        if (type == kNoReturntype || type == kVoidReturntype) return itp::CVariable();
        return m_machine->GetReturnVar();
    });
}

itp::CVariable CMemberFunction::Execute(itp::CScopeBase* scope)
{
    return Traced("CMemberFunction::Execute", trace::kStep, [&] {
        if (!m_machine) return itp::CVariable();
        return m_machine->Execute(scope);
    });
}

void CMemberFunction::CheckParamTypes(itp::CScopeBase* scope, CMVMachine* callerMachine,
                                      const std::string& ruleName, int32_t position)
{
    Traced("CMemberFunction::CheckParamTypes", trace::kMethod, [&] {
        if (m_codeHolder) m_codeHolder->CheckParamTypes(scope, callerMachine, ruleName, position);
    });
}
