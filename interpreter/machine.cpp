/*
 * Forwards the parsing, type checking and evaluation of script code to one interpreter shared by
 * the whole process, and keeps the trees that come back. A parse method fills `m_tree` or
 * `m_trees`, then `CheckBodyTypes` may check the code, and `Execute` evaluates it but refuses code
 * whose parsed flag is not set. If another node follows the root, `ExecuteReturn` and
 * `TypecheckReturn` hand it a value and go on from there. Operations on parameters, local scopes
 * and return types do next to nothing here, so callers can treat a plain machine like a callable
 * one.
 */
#include "interpreter/machine.h"

#include <memory>
#include <ostream>

#include "foundation/enginetexts.h"
#include "foundation/language.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "foundation/continuefunction.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/enginevalues.h"
#include "interpreter/expression.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/plugin_interpreter.h"
#include "interpreter/pluginmanager.h"
#include "interpreter/restextscpp.h"
#include "interpreter/sharedlibrary.h"
#include "interpreter/variable.h"

namespace {

// The bound interpreter; owned by the plug-in manager, null until bound.
CPlugin_Interpreter* g_interpreter = nullptr;
// How often it was initialised for a start scope: tells an engine whether
// the start scope it made last still holds the interpreter.
uint64_t g_initialisations = 0;
// The message language the interpreter was bound with.
int32_t g_boundLanguage = 0;

constexpr int kNotInitializedText = 1;  // engine text "Interpreter is not initialized"
constexpr const char* kCastFailure = "Cast to TextPlugin Failed";
constexpr const char* kNotParsed = "not parsed";

// "major.minor.release" of a plug-in; the build number is not compared.
std::string VersionText(const CPlugin& plugin)
{
    // A plug-in reporting 7, 1 and 3 gives "7.1.3". `LoadInterpreter` tests this text for
    // equality, so a newer release is refused just like an older one, and a required version
    // written "7.1" never matches.
    return std::to_string(plugin.GetVersionMajor()) + "." +
           std::to_string(plugin.GetVersionMinor()) + "." +
           std::to_string(plugin.GetVersionRelease());
}

}  // namespace

CMVMachine::CMVMachine() : m_tree(nullptr), m_parsed(false), m_checked(false)
{
    Traced("CMVMachine::CMVMachine", trace::kQuery, [] {});
}

CMVMachine::~CMVMachine()
{
    TraceEnter("CMVMachine::~CMVMachine", "", trace::kQuery);
    // A tree must be held by the list or by `m_tree`, never by both, or it would be deleted twice
    // here.
    DeleteTrees(m_trees);
    delete m_tree;
}

void CMVMachine::DeleteTrees(std::vector<itp::CExpression*>& trees)
{
    for (itp::CExpression* tree : trees) delete tree;
    // Without this the list would keep dangling pointers, and the next parse or the destructor
    // would delete the same trees again.
    trees.clear();
}

CPlugin_Interpreter& CMVMachine::Interpreter()
{
    // Turns a missing binding into an error that can be reported instead of a null dereference.
    // Methods that must also work unbound ask `HasInterpreter` first.
    if (g_interpreter == nullptr)
        throw CWhatErrorInternal(GetResString<CEnginetexts>(kNotInitializedText));
    return *g_interpreter;
}

bool CMVMachine::HasInterpreter() { return g_interpreter != nullptr; }

void CMVMachine::LoadInterpreter(const std::string& requiredVersion, const char* libraryFile,
                                 ContinueFn continueFn)
{
    Traced("CMVMachine::LoadInterpreter", trace::kMethod, [&] {
        CPlugin* plugin = nullptr;
        try {
            plugin = PluginManager::Instance().GetPlugin(libraryFile);
        } catch (const CSharedLibraryException& error) {
            // Named as the file the loader was asked for, not the Windows name.
            throw CWhatError(NativeLibraryName(libraryFile) + " : " + error.GetText());
        }
        const std::string found = VersionText(*plugin);
        // Tested before any global is written, so a plug-in of the wrong version leaves an earlier
        // binding in force.
        if (found != requiredVersion)
            itp::ThrowICppError(restextscpp::kWrongInterpreterVersion, 0, found, "");
        // The manager answers the general plug-in type. A library that holds another kind of
        // plug-in makes this cast null, and it too is refused before the binding changes.
        auto* interpreter = dynamic_cast<CPlugin_Interpreter*>(plugin);
        if (interpreter == nullptr) throw CWhatErrorInternal(kCastFailure);
        g_interpreter = interpreter;
        // Remembered because `HandContinueFunction` calls `Init` again later and must repeat this
        // language, even if the current one has changed by then.
        g_boundLanguage = static_cast<int32_t>(GetCurrentLanguage());
        g_interpreter->Init(g_boundLanguage, continueFn);
    });
}

void CMVMachine::HandContinueFunction(ContinueFn continueFn)
{
    Traced("CMVMachine::HandContinueFunction", trace::kQuery, [&] {
        if (HasInterpreter()) g_interpreter->Init(g_boundLanguage, continueFn);
    });
}

uint64_t CMVMachine::InitInterpreter()
{
    return Traced("CMVMachine::InitInterpreter", trace::kQuery, [] {
        if (HasInterpreter()) g_interpreter->InitInterpreter();
        // Counts even while unbound, so each start scope gets its own number. The first is 1,
        // which leaves 0 for "none yet". An engine that was given 3 and now reads 4 from
        // `InterpreterInitialisations` knows that a later start scope has taken over.
        return ++g_initialisations;
    });
}

uint64_t CMVMachine::InterpreterInitialisations() { return g_initialisations; }

bool CMVMachine::InitDynamicScanner(CItp_PStatePlugin* oracle)
{
    return Traced("CMVMachine::InitDynamicScanner", trace::kQuery,
                  [&] { return HasInterpreter() && g_interpreter->InitDynamicScanner(oracle); });
}

void CMVMachine::SetState(morva::CMV_ParseStateAbs<char>* state)
{
    // Raises the internal error while unbound, unlike `InitDynamicScanner`, which answers false.
    Traced("CMVMachine::SetState", trace::kQuery, [&] { Interpreter().SetState(state); });
}

void CMVMachine::SetState(const std::wstring& domDefaultLabel)
{
    Traced("CMVMachine::SetState", trace::kQuery, [&] { Interpreter().SetState(domDefaultLabel); });
}

itp::CScopeBase* CMVMachine::StaticGetClassScope()
{
    return Traced("CMVMachine::StaticGetClassScope", trace::kQuery, []() -> itp::CScopeBase* {
        return HasInterpreter() ? g_interpreter->GetClassScope() : nullptr;
    });
}

void CMVMachine::SetParsed(bool parsed)
{
    // Clearing the flag deletes nothing: the old trees stay owned until the next parse, while
    // `ParsedTree` already answers null and `Execute` throws. Setting it on a machine without a
    // tree makes `Execute` answer a default variable.
    Traced("CMVMachine::SetParsed", trace::kQuery, [&] { m_parsed = parsed; });
}

void CMVMachine::SetChecked(bool checked)
{
    Traced("CMVMachine::SetChecked", trace::kQuery, [&] { m_checked = checked; });
}

itp::CScopeLocal* CMVMachine::PopScope()
{
    // Null is also what the callable machine answers once its stack is empty, so a loop that pops
    // until null ends at once.
    return Traced("CMVMachine::PopScope", trace::kMethod,
                  [] { return static_cast<itp::CScopeLocal*>(nullptr); });
}

void CMVMachine::PopAllScopes()
{
    Traced("CMVMachine::PopAllScopes", trace::kMethod, [] {});
}

void CMVMachine::ParseParamDecls(const std::string&, CItp_PStatePlugin*)
{
    Traced("CMVMachine::ParseParamDecls", trace::kQuery, [] {});
}

void CMVMachine::ParseParamExprs(const std::string&, const std::string&, bool, CItp_PStatePlugin*)
{
    Traced("CMVMachine::ParseParamExprs", trace::kQuery, [] {});
}

void CMVMachine::ParseReturntypeDecls(const std::string&, CItp_PStatePlugin*)
{
    Traced("CMVMachine::ParseReturntypeDecls", trace::kQuery, [] {});
}

// Every normal return answers true, so a failed parse reaches the caller only as an exception.
// Once the flag is set, `code` is not even looked at: changed text needs `SetParsed(false)` first.
bool CMVMachine::Parse(const std::string& code, CItp_PStatePlugin* oracle)
{
    return Traced("CMVMachine::Parse", trace::kQuery, [&] {
        if (m_parsed) return true;
        DeleteTrees(m_trees);
        delete m_tree;
        // Must happen before the interpreter is called: if that throws, the destructor would
        // otherwise delete the old tree a second time.
        m_tree = nullptr;
        // Empty code leaves the tree null and needs no bound interpreter.
        if (!code.empty()) m_tree = Interpreter().Parse(code, oracle);
        LearnAwaitsReturn();
        // Set last, so a parse that throws leaves the machine unparsed and the next call tries
        // again.
        m_parsed = true;
        return true;
    });
}

// Five pieces give two trees, from indexes 1 and 3; a list of one piece or none gives no tree and
// needs no interpreter. An empty piece at an odd index is still parsed, so piece `i` keeps its
// place at `(i - 1) / 2` in `m_trees`.
bool CMVMachine::Parse(const std::vector<std::string>& pieces, CItp_PStatePlugin* oracle)
{
    return Traced("CMVMachine::Parse", trace::kQuery, [&] {
        if (m_parsed) return true;
        DeleteTrees(m_trees);
        delete m_tree;
        m_tree = nullptr;
        // `m_tree` is null at this point, so code parsed as pieces never awaits a return value,
        // whatever its trees look like.
        LearnAwaitsReturn();
        // Exported and interpreted pieces alternate; the interpreted ones
        // stand at the odd indexes.
        for (std::size_t i = 1; i < pieces.size(); i += 2)
            m_trees.push_back(Interpreter().Parse(pieces[i], oracle));
        m_parsed = true;
        return true;
    });
}

// Leaves `m_trees` alone, so argument trees parsed earlier survive this call, which they do not
// survive in `Parse`.
bool CMVMachine::ParseExpression(const std::string& text, CItp_PStatePlugin* oracle)
{
    return Traced("CMVMachine::ParseExpression", trace::kQuery, [&] {
        if (m_parsed) return true;
        delete m_tree;
        m_tree = nullptr;
        if (!text.empty()) m_tree = Interpreter().ParseExpression(text, oracle);
        LearnAwaitsReturn();
        m_parsed = true;
        return true;
    });
}

bool CMVMachine::ExpectReturnFromNextNode()
{
    return Traced("CMVMachine::ExpectReturnFromNextNode", trace::kQuery, [&] {
        if (m_tree == nullptr) return false;
        const itp::CExpression* last = nullptr;
        // Starts behind the root, so in a chain A, B, C it is C that decides, and a root without a
        // successor answers false.
        for (const itp::CExpression* node = m_tree->GetNext(); node != nullptr;
             node = node->GetNext())
            last = node;
        return last != nullptr && last->GetReturn() != 0;
    });
}

itp::CVariable CMVMachine::CheckBodyTypes(itp::CScopeBase* scope)
{
    return Traced("CMVMachine::CheckBodyTypes", trace::kQuery, [&] {
        m_checked = true;
        // Covers `m_tree` only; trees made from pieces are not checked here. Without a tree no
        // interpreter is needed.
        return m_tree != nullptr ? Interpreter().CheckBodyTypes(m_tree, scope) : itp::CVariable();
    });
}

itp::CScopeBase* CMVMachine::CheckParamTypes(itp::CScopeBase* scope, const std::string&)
{
    return Traced("CMVMachine::CheckParamTypes", trace::kQuery, [&] { return scope; });
}

itp::CVariable CMVMachine::CheckReturntype(itp::CScopeBase* scope)
{
    return Traced("CMVMachine::CheckReturntype", trace::kQuery, [&] {
        // Checks the node after the root as it stands. `TypecheckReturn` does the same after
        // giving that node a value.
        itp::CExpression* next = m_tree != nullptr ? m_tree->GetNext() : nullptr;
        return next != nullptr ? next->CheckTypes(scope, 0) : itp::CVariable();
    });
}

itp::CVariable CMVMachine::Execute(itp::CScopeBase* scope)
{
    return Traced(kExecuteName, trace::kQuery, [&] {
        // A null tree can mean unparsed code or empty code, and only the flag tells them apart:
        // the first is an error, the second yields a default variable.
        if (!m_parsed) throw CWhatErrorInternal(kNotParsed);
        return m_tree != nullptr ? m_tree->Eval(scope) : itp::CVariable();
    });
}

itp::CScopeBase* CMVMachine::ExecuteDeclaration(const std::string&, itp::CScopeBase* scope)
{
    return Traced("CMVMachine::ExecuteDeclaration", trace::kQuery, [&] { return scope; });
}

itp::CScopeBase* CMVMachine::ExecuteFuncdef(const std::string&, itp::CScopeBase* scope)
{
    return Traced("CMVMachine::ExecuteFuncdef", trace::kQuery, [&] { return scope; });
}

itp::CScopeBase* CMVMachine::ExecuteProddef(const std::string&, itp::CExprProdAbs*,
                                            itp::CScopeBase* scope)
{
    return Traced("CMVMachine::ExecuteProddef", trace::kQuery, [&] { return scope; });
}

itp::CScopeBase* CMVMachine::ExecuteFunTableInit(const std::string&, itp::CScopeBase* scope)
{
    return Traced("CMVMachine::ExecuteFunTableInit", trace::kQuery, [&] { return scope; });
}

itp::CVariable CMVMachine::ExecuteReturn(itp::CScopeBase* scope, const itp::CVariable& variable)
{
    return Traced("CMVMachine::ExecuteReturn", trace::kQuery, [&] {
        itp::CExpression* next = m_tree != nullptr ? m_tree->GetNext() : nullptr;
        // A run's handles stay on its thread.
        if (next == nullptr) return itp::SharedUndefined();
        // Has to come before `Eval`, which takes nothing but the scope and so could not receive
        // the value itself.
        next->SetReturnVariable(variable);
        return next->Eval(scope);
    });
}

void CMVMachine::LearnAwaitsReturn()
{
    // Any following node counts here, while `ExpectReturnFromNextNode` also looks at what the last
    // node returns. The answer is stored, so whatever replaces `m_tree` must call this again.
    m_awaitsReturn = m_tree != nullptr && m_tree->GetNext() != nullptr;
}

itp::CVariable CMVMachine::TypecheckReturn(itp::CScopeBase* scope, const itp::CVariable& variable)
{
    return Traced("CMVMachine::TypecheckReturn", trace::kQuery, [&] {
        itp::CExpression* next = m_tree != nullptr ? m_tree->GetNext() : nullptr;
        // Stricter than `ExecuteReturn`: the last node of the chain must also report a return,
        // otherwise the value is dropped and a default variable answered.
        if (next == nullptr || !ExpectReturnFromNextNode()) return itp::CVariable();
        next->SetReturnVariable(variable);
        return next->CheckTypes(scope, 0);
    });
}

itp::CScopeBase* CMVMachine::ParamsToNewScope(itp::CScopeBase* scope)
{
    return Traced("CMVMachine::ParamsToNewScope", trace::kQuery, [&] { return scope; });
}

void CMVMachine::DefaultParamsToScope(itp::CScopeBase*)
{
    Traced("CMVMachine::DefaultParamsToScope", trace::kMethod, [] {});
}

itp::CVariable CMVMachine::GetReturnVar()
{
    return Traced("CMVMachine::GetReturnVar", trace::kMethod, [] {
        // Needs a bound interpreter even for void, unlike the getters that follow, which answer
        // constants.
        return Interpreter().GetReturnVar(itp::Code(itp::ETypeCode::Void), false, false);
    });
}

uint8_t CMVMachine::GetReturntype()
{
    return Traced("CMVMachine::GetReturntype", trace::kMethod, [] { return uint8_t{0}; });
}

void CMVMachine::SetReturntype(uint8_t)
{
    // There is no field to store the type in, so `GetReturntype` goes on answering 0 after this
    // call.
    Traced("CMVMachine::SetReturntype", trace::kMethod, [] {});
}

bool CMVMachine::GetIsConstMethod()
{
    return Traced("CMVMachine::GetIsConstMethod", trace::kMethod, [] { return false; });
}

bool CMVMachine::GetIsConstType()
{
    return Traced("CMVMachine::GetIsConstType", trace::kMethod, [] { return false; });
}

void CMVMachine::SetIsConstMethod(bool)
{
    Traced("CMVMachine::SetIsConstMethod", trace::kMethod, [] {});
}

bool CMVMachine::GetIsReference()
{
    return Traced("CMVMachine::GetIsReference", trace::kMethod, [] { return false; });
}

void CMVMachine::PrintParamExpr(int32_t, std::ostream&, int32_t, int32_t)
{
    // Prints nothing even if `m_trees` is filled, because in a plain machine that list holds code
    // pieces and not arguments.
    Traced("CMVMachine::PrintParamExpr", trace::kMethod, [] {});
}
