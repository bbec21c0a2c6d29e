/*
 * Translates the engine's plug-in calls into work on one CInterpreterCore, which all of them
 * share. The parse methods run a short-lived CParser over the text and the core; the Execute
 * methods then enter the resulting declarations, functions, productions and tables into the core
 * and return its class scope. The continue function, oracle and parse state are stored in the core
 * by their own calls, so they have to be set before the work that relies on them.
 */
#include "ivalrun/interpreter.h"

#include "interpreter/cpp_helper.h"
#include "interpreter/itp_pstateplugin.h"
#include "interpreter/scopes.h"
#include "ivalrun/classscope.h"
#include "ivalrun/containers.h"
#include "ivalrun/errors.h"
#include "ivalrun/parser.h"
#include "ivalrun/tables.h"
#include "ivalrun/values.h"

// The plug-in's exported entry point is plugin_init at the end of this
// file; everything else is reached through the object it returns (the
// syntax dump of dump.h serves only the tests).

namespace ival {
namespace {

constexpr const char* kPluginName = "kiv_ivalrun";
constexpr const char* kPluginType = "interpreter";

// Lists the types ExecuteDeclaration can give a default value. `void` is not among them, so the
// caller has to deal with it first.
bool IsImplementedVariableType(uint8_t type)
{
    return IsNum(type) || type == kStr || type == kNode || IsContainer(type) || IsCursor(type) ||
           type == kFormat || type == kDNode || IsTable(type);
}

}  // namespace

CIvalInterpreter::CIvalInterpreter() : CPlugin_Interpreter(kPluginName, kPluginType) {}

CIvalInterpreter::~CIvalInterpreter() = default;

void CIvalInterpreter::Init(int32_t language, ContinueFn continueFn)
{
    m_language = language;
    m_core.SetContinueFunction(continueFn);
}

bool CIvalInterpreter::InitDynamicScanner(CItp_PStatePlugin* oracle)
{
    m_core.SetOracle(oracle);
    // A null oracle is accepted: the test stops before reading the member, and the UTF-8 target is
    // switched off.
    m_core.SetUtf8Target(oracle != nullptr && oracle->m_targetUtf8);
    return true;
}

// The oracle argument is ignored here and in the other parse methods; the parser is given the
// core, which holds the oracle from InitDynamicScanner.
itp::CExpression* CIvalInterpreter::Parse(const std::string& code, CItp_PStatePlugin*)
{
    // `release` gives up the parser's ownership, so the caller must delete the tree.
    return CParser(code, m_core).ParseCode().release();
}

itp::CExpression* CIvalInterpreter::ParseExpression(const std::string& text, CItp_PStatePlugin*)
{
    return CParser(text, m_core).ParseExpressionText().release();
}

void CIvalInterpreter::InitInterpreter() { m_core.Reset(); }

void CIvalInterpreter::ParseParamExprs(const std::string& text,
                                       std::vector<itp::CExpression*>& trees, CItp_PStatePlugin*)
{
    CParser(text, m_core).ParseArguments(trees);
}

void CIvalInterpreter::ParseParamDecls(const std::string& text,
                                       std::vector<itp::CExpression*>& trees, CItp_PStatePlugin*)
{
    CParser(text, m_core).ParseParamDecls(trees);
}

uint8_t CIvalInterpreter::ParseReturntypeDecls(const std::string& text, bool& isConstType,
                                               bool& isReference, CItp_PStatePlugin*)
{
    // The type code is the return value, while the const and reference marks come back through the
    // two reference parameters.
    return CParser(text, m_core).ParseReturnType(isConstType, isReference);
}

itp::CVariable CIvalInterpreter::CheckBodyTypes(itp::CExpression* tree, itp::CScopeBase* scope)
{
    return tree->CheckTypes(scope, 0);
}

itp::CVariable CIvalInterpreter::GetReturnVar(uint8_t type, bool, bool isVoidLike)
{
    // The void-like flag wins over `type`, which is then not looked at; otherwise the caller gets
    // a newly made default value of that type.
    if (isVoidLike) return m_core.GetVoid();
    return itp::CVariable(MakeDefaultValue(type), false);
}

itp::CScopeBase* CIvalInterpreter::GetClassScope() { return &m_core.GetClassScope(); }

void CIvalInterpreter::SetState(morva::CMV_ParseStateAbs<char>* state) { m_core.SetState(state); }

void CIvalInterpreter::SetState(const std::wstring& domDefaultLabel)
{
    m_core.SetDomDefaultLabel(domDefaultLabel);
}

void CIvalInterpreter::ParamsToScope(itp::CScopeLocal* scope,
                                     const std::vector<itp::CExpression*>& paramDecls,
                                     const std::vector<itp::CVariable>& values)
{
    BindParameters(scope, paramDecls, values);
}

itp::CScopeBase* CIvalInterpreter::ExecuteDeclaration(const std::string& name, uint8_t type,
                                                      const std::vector<itp::CExpression*>*,
                                                      itp::CScopeBase*)
{
    // The scope argument is ignored: declarations go into the class scope whatever the engine
    // passes.
    CClassScope& classScope = m_core.GetClassScope();
    // A function without a result (an empty return type means `void`) is
    // declared by name only; its definition takes the place right after.
    if (type == kVoid || type == kUndefined) {
        classScope.AddMember(name, m_core.GetVoid());
        return &classScope;
    }
    // Tested before anything is added, so an unsupported type raises error 34 and leaves the class
    // scope as it was.
    if (!IsImplementedVariableType(type))
        RaiseError(kNotImplemented, 0, 0, "", "", itp::TypeName(type));
    // The variable starts with the default value of its type, so it can be read before the script
    // assigns to it.
    classScope.AddMember(name, itp::CVariable(MakeDefaultValue(type), false));
    return &classScope;
}

itp::CScopeBase* CIvalInterpreter::ExecuteFuncdef(const std::string& name, uint8_t type,
                                                  const std::vector<itp::CExpression*>& paramDecls,
                                                  itp::CExpression* body, itp::CScopeBase*)
{
    CClassScope& classScope = m_core.GetClassScope();
    // The engine declares every script element before it defines the
    // functions among them: the definition takes the declared name's place.
    classScope.RemoveMember(name);
    // The function value is built on the engine's parameter and body trees, so it must not be used
    // once those are deleted; InitInterpreter is what drops it.
    classScope.AddMember(
        name, itp::CVariable(new CFunctionValue(name, type, paramDecls, body, m_core), true));
    return &classScope;
}

itp::CScopeBase* CIvalInterpreter::ExecuteProddef(const std::string& name, uint8_t type,
                                                  const std::vector<itp::CExpression*>& paramDecls,
                                                  itp::CExprProdAbs* production, itp::CScopeBase*)
{
    // A production is recorded in the core, not added as a member here. A null one records
    // nothing, yet the class scope is still returned.
    if (production != nullptr)
        m_core.AddProduction(name, SProduction{production, type, paramDecls});
    return &m_core.GetClassScope();
}

// The table becomes an element of the class scope (replacing an empty one a
// declaration made), then its init procedure runs: the only code that may
// add functions to it.
itp::CScopeBase* CIvalInterpreter::ExecuteFunTableInit(const std::string& name, uint8_t type,
                                                       const std::vector<itp::CExpression*>&,
                                                       itp::CExpression* body, itp::CScopeBase*)
{
    // Raised before the scope is touched, so a wrong type leaves an earlier declaration of the
    // name in place.
    if (!IsTable(type)) RaiseError(kCannotConvert, 0, 0, itp::TypeName(type), "mstrfun");
    CClassScope& classScope = m_core.GetClassScope();
    // This variable lives to the end of the method, so the raw pointer taken from it below stays
    // valid while the init procedure runs.
    const itp::CVariable table(MakeDefaultValue(type), false);
    // The old entry has to go before the new one is added under the same name; a table never
    // declared has none to remove.
    if (classScope.LookupRef(name) != nullptr) classScope.RemoveMember(name);
    classScope.AddMember(name, table);
    // Without a body the table is still entered, but no init procedure runs for it.
    if (body != nullptr) {
        // Nothing refers to `init` again: its lifetime is what counts. It must exist before the
        // body is evaluated, and it ends with this block, also when the evaluation throws.
        CTableInit init(m_core, table.GetValue());
        // The body gets a fresh local scope on top of the class scope, which is gone once the
        // procedure ends.
        itp::CScopeLocal local(&classScope);
        (void)body->Eval(&local);
    }
    return &classScope;
}

}  // namespace ival

// C linkage keeps the symbol name unmangled and the visibility attribute exports it, so the engine
// can find it by name in the loaded library. The new object belongs to the caller.
extern "C" __attribute__((visibility("default"))) CPlugin* plugin_init()
{
    return new ival::CIvalInterpreter();
}
