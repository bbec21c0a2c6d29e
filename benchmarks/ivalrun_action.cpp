// Cost of script actions run through the interpreter plug-in, on a parse
// state that has accepted a token: a typical action (a few string and integer
// operations and one `out <<`), an action that counts the token in an element
// `mstrint` (one lookup and one update), actions that call a script function
// with two parameters and a result (an integer one and a text one), and the
// echo `out << xState.str();` next to the same echo written in C++, the
// JSON example's actions on its elements and functions, a function whose
// text local a piece left to the tree reads, the CSV example's escaping and
// the calculator example's formatting of a number, and its action that waits
// for a callee's value, and a function filling a vector it declared. Not a test: run the
// binary to see the time per action.
#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/continuefunction.h"
#include "interpreter/machinecallable.h"
#include "interpreter/scopes.h"
#include "runtime/ignorescanner.h"
#include "runtime/literalscanner.h"
#include "runtime/pstate.h"
#include "runtime/pstateplugin.h"
#include "runtime/symbol.h"

namespace {

const morva::symbol<char> kWord{7, true, "word", "word", 1};

const morva::symbol<char>* LookupSymbol(int32_t) { return &kWord; }

// A parse state over "word" that has accepted its one token, writing to `output`.
class CAcceptedWord {
public:
    explicit CAcceptedWord(std::ostringstream& output)
        : m_plugin(&output), m_state(&m_plugin, kInput, kInput + std::strlen(kInput))
    {
        m_literals.AddSymbol(LookupSymbol(7));
        m_scanner.AddToken(7);
        m_state.SetScanner(&m_scanner, 0, nullptr);
        m_state.GetNext(0);
        m_state.Accept(false);
    }
    morva::CMV_ParseState<char>& State() { return m_state; }

private:
    static constexpr const char* kInput = "word";
    morva::CMV_ParseStatePlugin<char> m_plugin;
    morva::CMV_ParseState<char> m_state;
    morva::CMV_IgnoreScanner<char> m_blanks;
    morva::CMV_LiteralScanner<char> m_literals{false};
    morva::CMV_Scanner<char> m_scanner{&m_blanks, &m_literals, nullptr, false, false, false, -1};
};

// Output kept small: emptied every so many actions, the same in every benchmark.
constexpr int kActionsPerReset = 1 << 16;

// A script function element of the project: its parameters, result type and body.
struct SFunction {
    const char* name;
    const char* params;
    const char* returns;
    const char* body;
};

// Runs `code` as an action once per iteration; `elementType`, when given,
// declares the element variable "element" of that type first; `function`,
// when given, defines that script function first.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): code then element type, as the comment says
void RunAction(benchmark::State& bench, const char* code, const char* elementType = nullptr,
               const SFunction* function = nullptr)
{
    std::ostringstream output;
    CAcceptedWord word(output);
    CMVMachine::LoadInterpreter("1.7.5");
    CMVMachine::InitInterpreter();
    CMVMachine::SetState(&word.State());
    CMVMachineCallable element;
    if (elementType != nullptr) {
        element.ParseReturntypeDecls(elementType, nullptr);
        element.ExecuteDeclaration("element", CMVMachine::StaticGetClassScope());
    }
    CMVMachineCallable script;
    if (function != nullptr) {
        script.ParseParamDecls(function->params, nullptr);
        script.ParseReturntypeDecls(function->returns, nullptr);
        script.Parse(function->body, nullptr);
        // Declared first, so that a body may call itself, then checked as
        // the engine checks a function element: its parameters with their
        // defaults in a scope of their own.
        script.ExecuteDeclaration(function->name, CMVMachine::StaticGetClassScope());
        script.ExecuteFuncdef(function->name, CMVMachine::StaticGetClassScope());
        itp::CScopeLocal checkScope(CMVMachine::StaticGetClassScope());
        script.DefaultParamsToScope(&checkScope);
        script.CheckBodyTypes(&checkScope);
    }
    CMVMachineCallable action;
    action.Parse(code, nullptr);
    itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
    action.CheckBodyTypes(&scope);
    int left = kActionsPerReset;
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : bench) {
        benchmark::DoNotOptimize(action.Execute(&scope));
        if (--left == 0) {
            output.str(std::string());
            left = kActionsPerReset;
        }
    }
    CMVMachine::SetState(static_cast<morva::CMV_ParseStateAbs<char>*>(nullptr));
}

void TypicalAction(benchmark::State& bench)
{
    RunAction(bench,
              "{ str s = xState.str(); int n = s.size() * 2 + 1; s += \"_x\"; "
              "if (n > 3) out << s << ':' << n << endl; }");
}
BENCHMARK(TypicalAction);

// The same action with its declarations at the top level, where they are
// members of the scope the action runs in (later code there may name them).
void TopLevelTextAction(benchmark::State& bench)
{
    RunAction(bench,
              "str s = xState.str(); int n = s.size() * 2 + 1; s += \"_x\"; "
              "if (n > 3) out << s << ':' << n << endl;");
}
BENCHMARK(TopLevelTextAction);

// Containers allocate their elements; a lookup and an update of an existing
// key cost one map search and no allocation of an element.
void MapCountAction(benchmark::State& bench)
{
    RunAction(bench, "element[xState.str()] += 1;", "mstrint");
}
BENCHMARK(MapCountAction);

// A script function with two parameters and a result, called from an action:
// binding the arguments, running the body, handing the result back.
const SFunction kAdd{"Add", "int a, int b", "int", "return a + b;"};

void FunctionCallAction(benchmark::State& bench)
{
    RunAction(bench, "element = Add(element, 1);", "int", &kAdd);
}
BENCHMARK(FunctionCallAction);

// The same work without the call: what FunctionCallAction costs beyond it is the call's.
void InlineAddAction(benchmark::State& bench) { RunAction(bench, "element = element + 1;", "int"); }
BENCHMARK(InlineAddAction);

// The same work through a call with one parameter, and with none: beside
// InlineAddAction they give what a call costs by its parameters.
const SFunction kIncrement{"Increment", "int a", "int", "return a + 1;"};
const SFunction kOne{"One", "", "int", "return 1;"};

void OneParameterCallAction(benchmark::State& bench)
{
    RunAction(bench, "element = Increment(element);", "int", &kIncrement);
}
BENCHMARK(OneParameterCallAction);

void NoParameterCallAction(benchmark::State& bench)
{
    RunAction(bench, "element = element + One();", "int", &kOne);
}
BENCHMARK(NoParameterCallAction);

// Calls from a compiled function body to a compiled function body: ten
// nested calls of one parameter each per action, beside FunctionCallAction
// (one call from an action) they give what a call costs between bodies.
const SFunction kSum{"Sum", "int n", "int", "if (n < 1) return 0; return n + Sum(n - 1);"};

void RecursiveCallAction(benchmark::State& bench)
{
    RunAction(bench, "element = Sum(10);", "int", &kSum);
}
BENCHMARK(RecursiveCallAction);

// The same with texts: a short text in, a short text out.
const SFunction kQuote{"Quote", "str text, int depth", "str",
                       "if (depth == 0) return text; return \"'\" + text + \"'\";"};

void TextFunctionCallAction(benchmark::State& bench)
{
    RunAction(bench, "out << Quote(xState.str(), 1);", nullptr, &kQuote);
}
BENCHMARK(TextFunctionCallAction);

void EchoInterpreted(benchmark::State& bench) { RunAction(bench, "out << xState.str();"); }
BENCHMARK(EchoInterpreted);

// A function whose text local is read by a method call that the compiled
// form leaves to the tree (the local goes over to the tree's frame and back).
const SFunction kTail{"Tail", "int n", "int", "str s = \"abcdef\"; return s.substr(n).size();"};

void LocalReadByTreePieceCallAction(benchmark::State& bench)
{
    RunAction(bench, "element = Tail(2);", "int", &kTail);
}
BENCHMARK(LocalReadByTreePieceCallAction);

// Functions with reference parameters: a number the callee changes in the
// caller's element, and a text read through a const reference.
const SFunction kBump{"Bump", "int& a, int by", "", "a += by;"};

void ReferenceCallAction(benchmark::State& bench)
{
    RunAction(bench, "Bump(element, 1);", "int", &kBump);
}
BENCHMARK(ReferenceCallAction);

const SFunction kUnwrap{"Unwrap", "const str& quoted", "int",
                        "str text = quoted.substr(1, quoted.size() - 2); return text.size();"};

void ConstTextReferenceCallAction(benchmark::State& bench)
{
    RunAction(bench, "{ str s = \"(abc)\"; element = Unwrap(s); }", "int", &kUnwrap);
}
BENCHMARK(ConstTextReferenceCallAction);

// The CSV example's escaping of a field (a loop over its characters, each
// compared with texts of one character), and the calculator example's
// formatting of a number through a `boost::format` local.
const SFunction kEscape{"Escape", "const str& text", "str",
                        "str escaped; for (int i = 0; i < text.size(); ++i) { "
                        "str c = text.substr(i, 1); if (c == \"&\") escaped += \"&amp;\"; "
                        "else if (c == \"<\") escaped += \"&lt;\"; "
                        "else if (c == \">\") escaped += \"&gt;\"; "
                        "else if (c == \"\\\"\") escaped += \"&quot;\"; "
                        "else escaped += c; } return escaped;"};

void EscapeCallAction(benchmark::State& bench)
{
    RunAction(bench, "{ str s = \"a <b> & \\\"c\\\"\"; element = Escape(s).size(); }", "int",
              &kEscape);
}
BENCHMARK(EscapeCallAction);

const SFunction kShow{"Show", "double value", "str",
                      "boost::format text(\"%.12g\"); text % value; return text.str();"};

void FormatCallAction(benchmark::State& bench)
{
    RunAction(bench, "element = Show(2.5).size();", "int", &kShow);
}
BENCHMARK(FormatCallAction);

// A function that fills a vector it declared and reads it back by its
// methods and an index.
const SFunction kListed{"Listed", "int n", "int",
                        "vint v; for (int i = 0; i < n; ++i) v.push_back(i * 2); "
                        "return v.size() * 100 + v[n - 1] + v.back();"};

void LocalVectorCallAction(benchmark::State& bench)
{
    RunAction(bench, "element = Listed(4);", "int", &kListed);
}
BENCHMARK(LocalVectorCallAction);

// A function that fills and reads a vector its caller declared and passed
// by reference.
const SFunction kFilled{"Filled", "vint& v, int n", "int",
                        "for (int i = 0; i < n; ++i) v.push_back(i * 2); "
                        "return v.size() * 100 + v[n - 1] + v.back();"};

void VectorReferenceCallAction(benchmark::State& bench)
{
    RunAction(bench, "{ vint v; element = Filled(v, 4); }", "int", &kFilled);
}
BENCHMARK(VectorReferenceCallAction);

// The calculator example's action before a call whose value it waits for
// (`double value; value =`): the action runs, then the waiting assignment
// takes the value the engine hands over, as after the callee's return.
void WaitingAssignmentAction(benchmark::State& bench)
{
    std::ostringstream output;
    CAcceptedWord word(output);
    CMVMachine::LoadInterpreter("1.7.5");
    CMVMachine::InitInterpreter();
    CMVMachine::SetState(&word.State());
    CMVMachineCallable returned;
    returned.Parse("return 2.5;", nullptr);
    itp::CScopeLocal valueScope(CMVMachine::StaticGetClassScope());
    returned.CheckBodyTypes(&valueScope);
    const itp::CVariable value = returned.Execute(&valueScope);
    CMVMachineCallable action;
    action.Parse("double value; value =", nullptr);
    itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
    action.CheckBodyTypes(&scope);
    action.TypecheckReturn(&scope, value);
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : bench) {
        benchmark::DoNotOptimize(action.Execute(&scope));
        benchmark::DoNotOptimize(action.ExecuteReturn(&scope, value));
    }
    CMVMachine::SetState(static_cast<morva::CMV_ParseStateAbs<char>*>(nullptr));
}
BENCHMARK(WaitingAssignmentAction);

// The JSON example's actions (examples/json/project.mvs) on its elements and
// functions, compact (`pretty` false): each iteration runs the listed
// actions in turn, so that an opening action's push meets its closing pop.
struct SElement {
    const char* name;
    const char* type;
};

const SElement kJsonElements[] = {{"pretty", "bool"}, {"items", "vint"}};

const SFunction kJsonFunctions[] = {
    {"LineStart", "int depth", "str",
     "str text; if (!pretty) return text; text = \"\\n\"; "
     "for (int i = 0; i < depth; ++i) text += \"  \"; return text;"},
    {"Item", "", "str", "items[items.size() - 1] += 1; return LineStart(items.size());"},
    {"Close", "", "str",
     "const int count = items.back(); items.pop_back(); if (count == 0) return \"\"; "
     "return LineStart(items.size());"},
};

// Runs `actions` in turn once per iteration on the JSON example's elements
// and functions, after `setup` ran once.
void RunJsonActions(benchmark::State& bench, const char* setup,
                    std::initializer_list<const char*> actions)
{
    std::ostringstream output;
    CAcceptedWord word(output);
    CMVMachine::LoadInterpreter("1.7.5");
    CMVMachine::InitInterpreter();
    CMVMachine::SetState(&word.State());
    itp::CScopeBase* classScope = CMVMachine::StaticGetClassScope();
    std::vector<std::unique_ptr<CMVMachineCallable>> kept;
    for (const SElement& element : kJsonElements) {
        kept.push_back(std::make_unique<CMVMachineCallable>());
        kept.back()->ParseReturntypeDecls(element.type, nullptr);
        kept.back()->ExecuteDeclaration(element.name, classScope);
    }
    for (const SFunction& function : kJsonFunctions) {
        kept.push_back(std::make_unique<CMVMachineCallable>());
        CMVMachineCallable& script = *kept.back();
        script.ParseParamDecls(function.params, nullptr);
        script.ParseReturntypeDecls(function.returns, nullptr);
        script.Parse(function.body, nullptr);
        script.ExecuteDeclaration(function.name, classScope);
        script.ExecuteFuncdef(function.name, classScope);
    }
    for (std::size_t i = std::size(kJsonElements); i < kept.size(); ++i) {
        itp::CScopeLocal checkScope(classScope);
        kept[i]->DefaultParamsToScope(&checkScope);
        kept[i]->CheckBodyTypes(&checkScope);
    }
    itp::CScopeLocal scope(classScope);
    CMVMachineCallable first;
    first.Parse(setup, nullptr);
    first.CheckBodyTypes(&scope);
    first.Execute(&scope);
    std::vector<std::unique_ptr<CMVMachineCallable>> run;
    for (const char* code : actions) {
        run.push_back(std::make_unique<CMVMachineCallable>());
        run.back()->Parse(code, nullptr);
        run.back()->CheckBodyTypes(&scope);
    }
    int left = kActionsPerReset;
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : bench) {
        for (const auto& action : run) benchmark::DoNotOptimize(action->Execute(&scope));
        if (--left == 0) {
            output.str(std::string());
            left = kActionsPerReset;
        }
    }
    CMVMachine::SetState(static_cast<morva::CMV_ParseStateAbs<char>*>(nullptr));
}

// An element of an array: what goes before it.
void JsonElementAction(benchmark::State& bench)
{
    RunJsonActions(bench, "items.push_back(0);", {"out << Item();"});
}
BENCHMARK(JsonElementAction);

// A member's name, with what goes before it and its colon.
void JsonMemberAction(benchmark::State& bench)
{
    RunJsonActions(bench, "items.push_back(0);",
                   {"out << Item() << xState.str() << \":\"; if (pretty) out << \" \";"});
}
BENCHMARK(JsonMemberAction);

// The separator between members or elements.
void JsonCommaAction(benchmark::State& bench) { RunJsonActions(bench, "", {"out << \",\";"}); }
BENCHMARK(JsonCommaAction);

// An object opened and closed empty: two actions per iteration.
void JsonOpenCloseActions(benchmark::State& bench)
{
    RunJsonActions(bench, "", {"out << \"{\"; items.push_back(0);", "out << Close() << \"}\";"});
}
BENCHMARK(JsonOpenCloseActions);

// An object opened, given one element and closed: three actions per iteration.
void JsonOpenItemCloseActions(benchmark::State& bench)
{
    RunJsonActions(
        bench, "",
        {"out << \"{\"; items.push_back(0);", "out << Item();", "out << Close() << \"}\";"});
}
BENCHMARK(JsonOpenItemCloseActions);

// The same echo as a C++ action would write it, through the parse-state interface.
void EchoInCpp(benchmark::State& bench)
{
    std::ostringstream output;
    CAcceptedWord word(output);
    morva::CMV_ParseStateAbs<char>* state = &word.State();
    int left = kActionsPerReset;
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : bench) {
        benchmark::DoNotOptimize(state);
        state->out() << state->str();
        if (--left == 0) {
            output.str(std::string());
            left = kActionsPerReset;
        }
    }
}
BENCHMARK(EchoInCpp);

}  // namespace
