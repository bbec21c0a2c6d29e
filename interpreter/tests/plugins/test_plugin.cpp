// Test-only plug-in library, built once per behaviour (KIV_TEST_PLUGIN_*):
//   GOOD      a recording interpreter reporting 1.7.5 (build 42)
//   V176      the same interpreter reporting 1.7.6
//   NULLINIT  plugin_init answers null
//   THROWINIT plugin_init throws
//   PLAIN     a plain CPlugin reporting 1.7.5
//   NOINIT    no plugin_init at all
// The recording interpreter parses "a;b;c" into a statement list of nodes
// named a, b, c and "x, y" parameter texts into one node per item. A node
// evaluates to a boolean constant (false only for the name "false"), or to
// the return variable it was handed; its type is "str" for the name "str",
// else "bool"; it returns when its name starts with "return".
// The extern "C" functions kiv_test_* let the tests read what was recorded and
// observe when the object is deleted and when the library is unloaded.
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/export.h"
#include "interpreter/enginevalues.h"
#include "interpreter/expression.h"
#include "interpreter/plugin_interpreter.h"
#include "interpreter/scopes.h"
#include "interpreter/variable.h"

namespace {

using Observer = void (*)(const char*);

#if defined(KIV_TEST_PLUGIN_GOOD)
// The kind is appended to each event, so a test that loads several libraries can tell whose event
// it received.
constexpr const char* kKind = "good";
#elif defined(KIV_TEST_PLUGIN_V176)
constexpr const char* kKind = "v176";
#elif defined(KIV_TEST_PLUGIN_NULLINIT)
constexpr const char* kKind = "nullinit";
#elif defined(KIV_TEST_PLUGIN_THROWINIT)
constexpr const char* kKind = "throwinit";
#elif defined(KIV_TEST_PLUGIN_PLAIN)
constexpr const char* kKind = "plain";
#else
constexpr const char* kKind = "noinit";
#endif

// Null until a test sets it, and events before that are dropped. Each loaded library has its own
// copy of this and the counters below, which start afresh when the library is unloaded and loaded
// again.
Observer g_observer = nullptr;
int g_pluginInitCalls = 0;
int g_initCalls = 0;
int g_initInterpreterCalls = 0;
int g_lastLanguage = 0;
ContinueFn g_lastContinue = nullptr;
// The recorded type is an unsigned byte, so -1 can only mean that GetReturnVar has not been called
// yet.
int g_lastReturnVarType = -1;

// Passes the event and the kind on as one text, such as "deleted plain". The characters belong to
// a temporary string, so an observer that wants to keep them must copy them during the call.
void Notify(const std::string& event)
{
    if (g_observer != nullptr) g_observer((event + " " + kKind).c_str());
}

// Cuts the text at each separator and strips leading blanks but not trailing ones: "x, y" gives
// "x" and "y". Empty items are kept, so "a;" gives "a" and "", and an empty text gives one empty
// item. The result therefore has at least one entry.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> items;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find(separator, begin);
        std::string item = text.substr(begin, end == std::string::npos ? end : end - begin);
        const std::size_t first = item.find_first_not_of(' ');
        // An item of blanks only must be handled apart, because substr with npos as its start
        // would throw.
        items.push_back(first == std::string::npos ? "" : item.substr(first));
        if (end == std::string::npos) return items;
        begin = end + 1;
    }
}

// A stub syntax node whose name alone decides its type, its return state and its value. Nodes form
// a singly linked list through m_next, and a return variable handed in later replaces the value
// derived from the name.
class CTestNode final : public itp::CExpression {
public:
    explicit CTestNode(const std::string& name) : m_name(name) {}
    ~CTestNode() override
    {
        // Deletes the rest of the list recursively, so deleting the head frees every node behind
        // it. A node that is still linked must not be deleted separately.
        delete m_next;
        delete m_returned;
    }

    // These are the type codes for "str" (10) and "bool" (3). They describe the node only: Eval of
    // a node named "str" still gives a boolean constant.
    uint8_t GetType() const override { return m_name == "str" ? 10 : 3; }
    itp::CExpression* GetNext() const override { return m_next; }
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test: "return x" gives 1, "no return" gives 0.
    int32_t GetReturn() const override { return m_name.rfind("return", 0) == 0 ? 1 : 0; }
    void SetReturnVariable(itp::CVariable variable) override
    {
        // The parameter is a handle of its own, so the old one can go first. Without this delete a
        // second call would leak it.
        delete m_returned;
        m_returned = new itp::CVariable(variable);
    }
    // Type checking gives the same variable as evaluation, so a test can follow one result through
    // both paths.
    itp::CVariable CheckTypes(itp::CScopeBase* scope, int32_t) override { return Eval(scope); }
    itp::CVariable Eval(itp::CScopeBase*) override
    {
        // The handed-in variable takes precedence over the name, even for a node named "false".
        if (m_returned != nullptr) return *m_returned;
        return itp::CVariable(new itp::CValueBoolConst(m_name != "false"), true);
    }
    void Print(int32_t, std::ostream& out, SPrintIndent&, int32_t) override { out << m_name; }

    const std::string& GetName() const { return m_name; }
    CTestNode* m_next = nullptr;  // owned

private:
    std::string m_name;
    itp::CVariable* m_returned = nullptr;  // owned
};

// The class scope: the top of every chain.
class CTestClassScope final : public itp::CScopeLocal {
public:
    // The scope names itself as its higher scope, which is how the end of a chain is marked for
    // queries that climb.
    CTestClassScope() : itp::CScopeLocal(this) {}
};

// Links one node per item in source order and returns the head, which the caller then owns. An
// empty text still yields one node with an empty name, so the result is not null.
itp::CExpression* ParseList(const std::string& code)
{
    CTestNode* first = nullptr;
    CTestNode* last = nullptr;
    for (const std::string& name : Split(code, ';')) {
        auto* node = new CTestNode(name);
        if (last == nullptr)
            first = node;
        else
            last->m_next = node;
        last = node;
    }
    return first;
}

// Answers the interpreter interface with fixed or recorded results instead of running any code.
// Init, InitInterpreter and GetReturnVar leave their traces in the library's globals, where the
// exported functions read them, and the parse methods hand out stub nodes that the caller must
// delete.
class CTestInterpreter final : public CPlugin_Interpreter {
public:
    CTestInterpreter() : CPlugin_Interpreter("test interpreter", "interpreter") {}
    ~CTestInterpreter() override { Notify("deleted"); }

    int GetVersionMajor() const override { return 1; }
    int GetVersionMinor() const override { return 7; }
#if defined(KIV_TEST_PLUGIN_V176)
    int GetVersionRelease() const override { return 6; }
#else
    int GetVersionRelease() const override { return 5; }
#endif
    int GetVersionBuild() const override { return 42; }

    void Init(int32_t language, ContinueFn continueFn) override
    {
        ++g_initCalls;
        g_lastLanguage = language;
        g_lastContinue = continueFn;
    }
    bool InitDynamicScanner(CItp_PStatePlugin*) override { return true; }
    itp::CExpression* Parse(const std::string& code, CItp_PStatePlugin*) override
    {
        // The code "throw" lets a test drive the path where an exception leaves the plug-in during
        // parsing.
        if (code == "throw") throw std::runtime_error("parse failed");
        return ParseList(code);
    }
    itp::CExpression* ParseExpression(const std::string& text, CItp_PStatePlugin*) override
    {
        // The whole text becomes one node and is not split, so "a;b" is a single name here.
        return new CTestNode(text);
    }
    void InitInterpreter() override { ++g_initInterpreterCalls; }
    void ParseParamExprs(const std::string& text, std::vector<itp::CExpression*>& trees,
                         CItp_PStatePlugin*) override
    {
        // Nodes are appended behind what the vector already holds. An empty parameter text adds
        // one node with an empty name, so a caller that means no parameters gets one entry.
        for (const std::string& name : Split(text, ',')) trees.push_back(new CTestNode(name));
    }
    void ParseParamDecls(const std::string& text, std::vector<itp::CExpression*>& trees,
                         CItp_PStatePlugin*) override
    {
        for (const std::string& name : Split(text, ',')) trees.push_back(new CTestNode(name));
    }
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the plug-in interface's order
    uint8_t ParseReturntypeDecls(const std::string& text, bool& isConstType, bool& isReference,
                                 CItp_PStatePlugin*) override
    {
        // Both flags come from a plain text search: "const int&" sets both, "int" clears both. The
        // returned type is 4, the code for int, whatever the text says.
        isConstType = text.find("const") != std::string::npos;
        isReference = text.find('&') != std::string::npos;
        return 4;
    }
    itp::CVariable CheckBodyTypes(itp::CExpression* tree, itp::CScopeBase* scope) override
    {
        // The tree must not be null. Only the head node is asked, so the nodes linked behind it do
        // not affect the result.
        return tree->CheckTypes(scope, 0);
    }
    itp::CVariable GetReturnVar(uint8_t type, bool, bool isVoidLike) override
    {
        g_lastReturnVarType = type;
        // The flag comes back as the value of a non-constant boolean, so a test can see from the
        // variable which flag was passed.
        return itp::CVariable(new itp::CValueBoolConst(isVoidLike), false);
    }
    // Points into this object, so the scope must not be deleted by the caller or used after the
    // plug-in is gone.
    itp::CScopeBase* GetClassScope() override { return &m_classScope; }
    void SetState(morva::CMV_ParseStateAbs<char>*) override {}
    void SetState(const std::wstring&) override {}
    void ParamsToScope(itp::CScopeLocal* scope, const std::vector<itp::CExpression*>& decls,
                       const std::vector<itp::CVariable>& values) override
    {
        // Stops at the shorter list: three declarations with two values bind the first two names.
        // The cast is unchecked and relies on the declarations being nodes made by this library.
        for (std::size_t i = 0; i < decls.size() && i < values.size(); ++i)
            scope->AddMember(static_cast<CTestNode*>(decls[i])->GetName(), values[i]);
    }
    itp::CScopeBase* ExecuteDeclaration(const std::string& name, uint8_t,
                                        const std::vector<itp::CExpression*>*,
                                        itp::CScopeBase* scope) override
    {
        // The name is declared with an undefined variable; type and arguments are ignored. The
        // scope passed in is returned, whereas the three definitions below return the class scope
        // and add nothing.
        scope->AddMember(name, itp::CVariable());
        return scope;
    }
    itp::CScopeBase* ExecuteFuncdef(const std::string&, uint8_t,
                                    const std::vector<itp::CExpression*>&, itp::CExpression*,
                                    itp::CScopeBase*) override
    {
        return &m_classScope;
    }
    itp::CScopeBase* ExecuteProddef(const std::string&, uint8_t,
                                    const std::vector<itp::CExpression*>&, itp::CExprProdAbs*,
                                    itp::CScopeBase*) override
    {
        return &m_classScope;
    }
    itp::CScopeBase* ExecuteFunTableInit(const std::string&, uint8_t,
                                         const std::vector<itp::CExpression*>&, itp::CExpression*,
                                         itp::CScopeBase*) override
    {
        return &m_classScope;
    }

private:
    CTestClassScope m_classScope;
};

// Derives from the general plug-in class and not from the interpreter one. It does not override
// the build number, so the base class answers that.
class CPlainPlugin final : public CPlugin {
public:
    CPlainPlugin() : CPlugin("plain plug-in", "plain") {}
    ~CPlainPlugin() override { Notify("deleted"); }
    int GetVersionMajor() const override { return 1; }
    int GetVersionMinor() const override { return 7; }
    int GetVersionRelease() const override { return 5; }
};

// Runs when the loader unloads the library or, if it is still loaded then, when the process ends.
// The observer must therefore still be callable at that point.
__attribute__((destructor)) void OnUnload() { Notify("unloaded"); }

}  // namespace

extern "C" {

#if !defined(KIV_TEST_PLUGIN_NOINIT)
// C linkage keeps the symbol name unmangled, so the loader can find it by its plain name. The
// caller takes over the returned object.
KIV_EXPORT CPlugin* plugin_init()
{
    // Counted before the outcome is decided, so attempts that return null or throw are counted as
    // well.
    ++g_pluginInitCalls;
#if defined(KIV_TEST_PLUGIN_NULLINIT)
    return nullptr;
#elif defined(KIV_TEST_PLUGIN_THROWINIT)
    throw std::runtime_error("cannot make the plug-in");
#elif defined(KIV_TEST_PLUGIN_PLAIN)
    return new CPlainPlugin();
#else
    return new CTestInterpreter();
#endif
}
#endif

// Passing null switches the events off again.
KIV_EXPORT void kiv_test_set_observer(Observer observer) { g_observer = observer; }
KIV_EXPORT int kiv_test_plugin_init_calls() { return g_pluginInitCalls; }
KIV_EXPORT int kiv_test_init_calls() { return g_initCalls; }
KIV_EXPORT int kiv_test_init_interpreter_calls() { return g_initInterpreterCalls; }
KIV_EXPORT int kiv_test_last_language() { return g_lastLanguage; }
KIV_EXPORT ContinueFn kiv_test_last_continue() { return g_lastContinue; }
KIV_EXPORT int kiv_test_last_return_var_type() { return g_lastReturnVarType; }
}
