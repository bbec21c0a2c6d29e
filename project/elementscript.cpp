/*
 * Carries a script element from its stored texts to executed code. The texts and options live in
 * the `CFunctionScript` base, while `m_code` holds what is derived from them: the code holder with
 * the separated pieces and the machine with the parsed result. Each stage separates a text, parses
 * the pieces into the machine, and later checks or executes that machine. The stages share this
 * state, so declarations must be parsed before the definition, and `Reset` takes the element back
 * to the start.
 */
#include "project/elementscript.h"

#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "interpreter/machinecallable.h"
#include "interpreter/memberfunctionimpl.h"
#include "persistence/classfactory.h"

namespace {
const dynamic::CFactory<CElementScript> g_elementScriptFactory;
// Diagnostics about script elements are shown on this page.
constexpr uint8_t kElementPage = 8;
}  // namespace

CElementScript::CElementScript() : m_code(kElementPage)
{
    Traced("CElementScript::CElementScript", trace::kMethod, [] {});
}

CElementScript::~CElementScript()
{
    Traced("CElementScript::~CElementScript", trace::kMethod, [&] { m_code.Reset(); });
}

void CElementScript::SerRead(CSerReader& reader)
{
    // Only the base's stored data is read; the checked flag and `m_code` stay as they are, so an
    // element compiled earlier needs `Reset` before it follows the new texts.
    Traced("CElementScript::SerRead", trace::kMethod, [&] { CFunctionScript::SerRead(reader); });
}

void CElementScript::SerWrite(CSerWriter& writer) const
{
    Traced("CElementScript::SerWrite", trace::kMethod, [&] { CFunctionScript::SerWrite(writer); });
}

bool CElementScript::IsFunTable() const
{
    // Looks at the table bit alone; whether the element is a variable at all is a separate test of
    // `kVariableBit`.
    return Traced("CElementScript::IsFunTable", trace::kMethod,
                  [&] { return TestOption(kFunTableBit); });
}

bool CElementScript::HasParameterDecl(bool interpretable) const
{
    return Traced("CElementScript::HasParameterDecl", trace::kMethod, [&] {
        const CMemberFunctionImpl* holder = m_code.GetCodeHolder();
        // The holder appears only once a text has been separated, so before that the answer is
        // false even if the stored declaration has text.
        return holder && holder->HasParameterDecl(interpretable);
    });
}

int32_t CElementScript::GetInterpreterCodeStart() const
{
    return Traced("CElementScript::GetInterpreterCodeStart", trace::kMethod, [&] {
        const CMemberFunctionImpl* holder = m_code.GetCodeHolder();
        return holder ? holder->GetInterpreterCodeStart() : int32_t{0};
    });
}

int32_t CElementScript::GetReturntype() const
{
    return Traced("CElementScript::GetReturntype", trace::kMethod, [&] {
        CMVMachineCallable* machine = m_code.GetMachine();
        // Zero stands both for a missing machine and for no return type; a caller that needs the
        // difference must ask `GetMachine`.
        return machine ? static_cast<int32_t>(machine->GetReturntype()) : 0;
    });
}

void CElementScript::Reset()
{
    Traced("CElementScript::Reset", trace::kMethod, [&] {
        // Flag and code go together: were the flag left true, `CheckTypes` would pass the next
        // compilation's code without looking at it.
        m_checked = false;
        m_code.Reset();
    });
}

bool CElementScript::SeparateTextCode(CMVErrorData* errors)
{
    return Traced("CElementScript::SeparateTextCode", trace::kMethod,
                  [&] { return m_code.SeparateTextCode(*this, errors); });
}

bool CElementScript::SeparateParamDeclCode(CMVErrorData* errors)
{
    return Traced("CElementScript::SeparateParamDeclCode", trace::kMethod,
                  [&] { return m_code.SeparateParamDeclCode(*this, errors); });
}

bool CElementScript::SeparateReturnTypeCode(CMVErrorData* errors)
{
    return Traced("CElementScript::SeparateReturnTypeCode", trace::kMethod,
                  [&] { return m_code.SeparateReturnTypeCode(*this, errors); });
}

bool CElementScript::ParseParamDecl(CItp_PStatePlugin* oracle)
{
    return Traced("CElementScript::ParseParamDecl", trace::kMethod,
                  [&] { return m_code.ParseParamDecl(GetName(), oracle); });
}

bool CElementScript::ParseReturnType(bool constMethod, CItp_PStatePlugin* oracle)
{
    return Traced("CElementScript::ParseReturnType", trace::kMethod, [&] {
        CMVMachineCallable& machine = m_code.ParseReturnType(GetName(), oracle);
        // An empty return-type text separates as true, so `ParseDeclaration` still gets here and
        // the const mark is set for elements without a declared type too.
        machine.SetIsConstMethod(constMethod);
        return true;
    });
}

void CElementScript::ParseDeclaration(CMVErrorData* errors, bool constMethod,
                                      CItp_PStatePlugin* oracle)
{
    Traced("CElementScript::ParseDeclaration", trace::kMethod, [&] {
        // Makes the machine up front, even if both separations below fail; `ParseDefinition` takes
        // a missing machine as a sign that this step was never run.
        m_code.Machine();
        // The results of the two parses are not combined: a fault in the parameters does not stop
        // the return type, so one pass can report faults in both texts.
        if (SeparateParamDeclCode(errors)) ParseParamDecl(oracle);
        if (SeparateReturnTypeCode(errors)) ParseReturnType(constMethod, oracle);
    });
}

void CElementScript::ParseDefinition(CMVErrorData* errors, CItp_PStatePlugin* oracle, bool pieces)
{
    Traced("CElementScript::ParseDefinition", trace::kMethod, [&] {
        CMVMachineCallable* machine = m_code.GetMachine();
        if (!machine) throw CWhatError("declarations not parsed");
        // A fault in the text is already a diagnostic; the parse below then
        // finds no text piece and leaves the machine unparsed.
        SeparateTextCode(errors);
        CMemberFunctionImpl* holder = m_code.GetCodeHolder();
        // The machine counts as parsed only if a holder exists and its parse succeeds; an element
        // whose texts are all empty has no holder and stays unparsed.
        if (holder && holder->ParseMachine(machine, GetName(), 0, oracle, pieces))
            machine->SetParsed(true);
    });
}

bool CElementScript::DefaultParamsToScope(itp::CScopeBase* scope, const std::string& name)
{
    return Traced("CElementScript::DefaultParamsToScope", trace::kStep,
                  [&] { return m_code.DefaultParamsToScope(scope, name); });
}

itp::CVariable CElementScript::CheckBodyTypes(itp::CScopeBase* scope, const std::string& name,
                                              int32_t offset, bool* ok)
{
    return Traced("CElementScript::CheckBodyTypes", trace::kStep,
                  [&] { return m_code.CheckBodyTypes(scope, name, offset, ok); });
}

void CElementScript::CheckReturntype(const itp::CVariable& result, int32_t offset,
                                     const std::string& name)
{
    Traced("CElementScript::CheckReturntype", trace::kStep,
           [&] { m_code.CheckReturntype(result, true, offset, name); });
}

bool CElementScript::CheckTypes(itp::CScopeBase* scope)
{
    return Traced("CElementScript::CheckTypes", trace::kStep, [&] {
        // A repeated call stops here and leaves `scope` untouched, so the default parameters are
        // not entered again.
        if (m_checked) return true;
        const std::string name = GetName();
        // Leaves the flag false, so the next call tries the whole check again.
        if (!DefaultParamsToScope(scope, name)) return false;
        // Has to start as true because `CheckBodyTypes` only ever clears it. Without a code holder
        // it stays true, and the element ends up checked.
        bool ok = true;
        const itp::CVariable result = CheckBodyTypes(scope, name, 0, &ok);
        // Skipped after a body error, when the result says nothing reliable about the return type.
        if (ok && !TestOption(kVariableBit)) CheckReturntype(result, 0, name);
        m_checked = ok;
        return false;
    });
}

void CElementScript::ExecuteDeclaration(itp::CScopeBase* scope)
{
    Traced("CElementScript::ExecuteDeclaration", trace::kStep, [&] {
        if (m_code.GetMachine()) m_code.GetMachine()->ExecuteDeclaration(GetName(), scope);
    });
}

void CElementScript::ExecuteFuncDef(itp::CScopeBase* scope)
{
    Traced("CElementScript::ExecuteFuncDef", trace::kStep, [&] {
        if (m_code.GetMachine()) m_code.GetMachine()->ExecuteFuncdef(GetName(), scope);
    });
}

void CElementScript::ExecuteVarInit(itp::CScopeBase* scope)
{
    Traced("CElementScript::ExecuteVarInit", trace::kStep, [&] {
        // Unlike the neighbouring steps this passes no name: the machine's code simply runs in
        // `scope`.
        if (m_code.GetMachine()) m_code.GetMachine()->Execute(scope);
    });
}

void CElementScript::ExecuteFunTableInit(itp::CScopeBase* scope)
{
    Traced("CElementScript::ExecuteFunTableInit", trace::kStep, [&] {
        if (m_code.GetMachine()) m_code.GetMachine()->ExecuteFunTableInit(GetName(), scope);
    });
}
