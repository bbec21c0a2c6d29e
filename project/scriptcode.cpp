/*
 * Takes the texts of a script function through three stages: separation, parsing, then type
 * checks. Separation fills one code holder, parsing works from that holder into the machine, and
 * the checks use both. The parts are made lazily, so a stage that finds no holder has nothing to
 * do; only `DefaultParamsToScope` reports that as false.
 */
#include "project/scriptcode.h"

#include "interpreter/machinecallable.h"
#include "interpreter/memberfunctionimpl.h"
#include "persistence/functionscript.h"

CScriptCode::CScriptCode(uint8_t page) : m_page(page) {}

// Member destruction alone would run in reverse order of declaration, code holder first; `Reset`
// makes the machine go first.
CScriptCode::~CScriptCode() { Reset(); }

CMVMachineCallable& CScriptCode::Machine()
{
    if (!m_machine) m_machine = std::make_unique<CMVMachineCallable>();
    return *m_machine;
}

void CScriptCode::Reset()
{
    m_machine.reset();
    m_codeHolder.reset();
}

CMemberFunctionImpl& CScriptCode::CodeHolder(uint32_t options, CMVErrorData* errors)
{
    // `options` and `errors` count only in the call that makes the holder; later calls get the
    // existing one until `Reset`.
    if (!m_codeHolder)
        m_codeHolder = std::make_unique<CMemberFunctionImpl>(options, m_page, errors);
    return *m_codeHolder;
}

bool CScriptCode::SeparateTextCode(const CFunctionScript& script, CMVErrorData* errors)
{
    const std::string text = script.GetText();
    if (text.empty()) return true;
    return CodeHolder(script.GetOptions(), errors)
        .SeparateTextCode(text.data(), text.data() + text.size(), script.GetName(), 0);
}

bool CScriptCode::SeparateParamDeclCode(const CFunctionScript& script, CMVErrorData* errors)
{
    if (!script.HasParams()) return true;
    return CodeHolder(script.GetOptions(), errors)
        .SeparateParamDeclCode(script.GetParams(), script.GetName(), 0);
}

bool CScriptCode::SeparateReturnTypeCode(const CFunctionScript& script, CMVErrorData* errors)
{
    if (!script.HasReturntype()) return true;
    return CodeHolder(script.GetOptions(), errors)
        .SeparateReturnTypeCode(script.GetReturntype(), script.GetName(), 0);
}

bool CScriptCode::ParseParamDecl(const std::string& name, CItp_PStatePlugin* oracle)
{
    // Made before the holder is tested, so a function without declared parameters still gets a
    // machine.
    CMVMachineCallable& machine = Machine();
    if (!m_codeHolder) return true;
    return m_codeHolder->ParseParamDecl(&machine, name, 0, oracle);
}

CMVMachineCallable& CScriptCode::ParseReturnType(const std::string& name, CItp_PStatePlugin* oracle)
{
    CMVMachineCallable& machine = Machine();
    if (m_codeHolder) m_codeHolder->ParseReturntype(&machine, name, 0, oracle);
    return machine;
}

bool CScriptCode::DefaultParamsToScope(itp::CScopeBase* scope, const std::string& name)
{
    // Makes neither part, so separation and parsing must come first.
    if (!m_codeHolder || !m_machine) return false;
    return m_codeHolder->DefaultParamsToScope(scope, m_machine.get(), name);
}

itp::CVariable CScriptCode::CheckBodyTypes(itp::CScopeBase* scope, const std::string& name,
                                           int32_t offset, bool* ok)
{
    if (!m_codeHolder) return itp::CVariable();
    bool fine = true;
    itp::CVariable result =
        m_codeHolder->CheckBodyTypes(scope, m_machine.get(), name, offset, fine);
    // Cleared but never set to true, so one flag, started at true by the caller, can collect
    // several checks.
    if (!fine && ok != nullptr) *ok = false;
    return result;
}

void CScriptCode::CheckReturntype(const itp::CVariable& result, bool allowUndeclared,
                                  int32_t offset, const std::string& name)
{
    if (m_codeHolder)
        m_codeHolder->CheckReturntype(m_machine.get(), result, allowUndeclared, offset, name);
}
