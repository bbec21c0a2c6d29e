// The interpreter plug-in driven as the engine drives it: loaded through the
// machine binding, code parsed, checked and run by CMVMachine objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/continuefunction.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/machinecallable.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/scopes.h"
#include "interpreter/valuebase.h"
#include "interpreter/variable.h"
#include "foundation/limits.h"
#include "tests/support/script_forms.h"
#include "tests/support/small_stack.h"

namespace {

itp::CScopeBase* ClassScope() { return CMVMachine::StaticGetClassScope(); }

class IvalrunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CMVMachine::LoadInterpreter("1.7.5"); }
    void SetUp() override { CMVMachine::InitInterpreter(); }
};

// The text of a value as `out <<` would write it.
std::string Text(const itp::CVariable& value)
{
    if (value.GetValType() == itp::Code(itp::ETypeCode::Void)) return "";
    std::ostringstream out;
    value.GetValue()->operator<<(out);
    return out.str();
}

struct SOutcome {
    std::string value;  // result text, or "error <id> at <offset>"
    std::string type;   // type name of the result
    int ret = -1;       // return byte of the check
};

// Parses, checks (in one scope) and runs (in another) a code text.
SOutcome RunCode(const std::string& code)
{
    SOutcome outcome;
    try {
        CMVMachineCallable machine;
        machine.Parse(code, nullptr);
        itp::CScopeLocal checkScope(ClassScope());
        outcome.ret = machine.CheckBodyTypes(&checkScope).GetRet();
        itp::CScopeLocal runScope(ClassScope());
        const itp::CVariable result = machine.Execute(&runScope);
        outcome.value = Text(result);
        outcome.type = itp::TypeName(result.GetValType());
    } catch (const itp::CICppError& error) {
        outcome.value =
            "error " + std::to_string(error.m_code) + " at " + std::to_string(error.GetStartPos());
        outcome.type = error.GetText();
    }
    return outcome;
}

TEST_F(IvalrunTest, SnippetsGiveTheirValueTypeAndReturnStateOrTheirError)
{
    struct Row {
        const char* code;
        const char* value;
        const char* type;  // type name; null for errors
        int ret;
    };
    const Row rows[] = {
        {"int i = 2; i = i * 3 + 1; return i;", "7", "int", 2},
        {"if (true) return 1;", "1", "int", 1},
        {"int a = 3;", "", "void", 0},
        {"str s = \"ab\"; s += \"c\"; return s + s.substr(1) + itos(s.size());", "abcbc3", "str",
         2},
        {"unsigned int u = 0; u--; return u;", "4294967295", "unsigned int", 2},
        {"int n = 2147483647; n++; return n;", "-2147483648", "int", 2},
        {"double d = 1; d /= 4; return d;", "0.25", "double", 2},
        {"return -7 / 2;", "-3", "int", 2},
        {"return 1 << 33;", "2", "int", 2},
        {"return 0x1F + 010;", "39", "int", 2},
        {"return 'a' + 1;", "98", "int", 2},
        {"return (1 < 2) && !(3 == 4);", "1", "bool", 2},
        {"return \"ab\" < \"b\";", "1", "bool", 2},
        {"return stoi(\"42\") + 1;", "43", "int", 2},
        {"str s = \"a\\tb\\x41\"; return s.size();", "4", "unsigned int", 2},
        {"str s = \"hello\"; return s.find(\"l\") + s.rfind('l') * 10;", "32", "unsigned int", 2},
        {"str s = \"abc\"; s.replace(1, 1, \"XY\"); s.erase(0, 1); s.insert(0, \">\"); return s;",
         ">XYc", "str", 2},
        {"int s = 0; for (int i = 0; i < 10; i++) { if (i % 2) continue; if (i > 6) break; s += i; }"
         " return s;",
         "12", "int", 2},
        {"int k = 0; do { k += 3; } while (k < 10); return k;", "12", "int", 2},
        {"int k = 0; while (k < 5) { int j = k; k = j + 2; } return k;", "6", "int", 2},
        {"str s = \"x\"; { str s = \"inner\"; } return s;", "x", "str", 2},
        {"char c = 'q'; str s; s += c; return s + 'r';", "qr", "str", 2},
        {"return 2 > 1 ? 10 : 20;", "10", "int", 2},
        // each block sees its innermost declaration; a closed block frees its names
        {"int a = 1; int r = 0; { int a = 2; { int a = 3; r = a; } r = r * 100 + a; } return r * 10 + a;",
         "3021", "int", 2},
        {"{ int b = 1; } int b = 2; { int b = 3; } return b;", "2", "int", 2},
        {"int i = 5; for (int i = 0; i < 3; i++) {} return i;", "5", "int", 2},
        {"int k = 0; while (k < 2) { int j = k; k++; } int j = 7; return j;", "7", "int", 2},
        // nodes: handles share their node; assignment rebinds only the handle
        {"node n; node m(n); m.setLabel(\"a\"); m = npos; return n.label() + itos(m == npos);",
         "a1", "str", 2},
        {"node n; n.setAttrib(\"k\", \"v\"); n.setId(7); return n.attrib(\"k\") + itos(n.id());",
         "v7", "str", 2},
        {"node r; node c = r.addChildLast(\"c\", \"\"); bool held = c.detach(); r = npos;"
         " return itos(held) + itos(c.detach()) + itos(c.parent() == npos);",
         "011", "str", 2},
        {"node r; r.addChildSortedA(\"b\", \"\"); r.addChildSortedA(\"a\", \"\"); node x;"
         " x.setLabel(\"c\"); r.addChildSortedD(x); r.sortChildrenA();"
         " return r.firstChild().label() + r.lastChild().label() + itos(r.childCount());",
         "ac3", "str", 2},
        {"node r; node a = r.addChildLast(\"a\", \"\"); a.addChildLast(\"x\", \"9\");"
         " return r.findChildValue(\"9\", true).label() + itos(r.findChildLabel(\"x\", false) == npos);",
         "x1", "str", 2},
        // errors: id and byte offset of the construct at fault
        {"return \"a\" - 1;", "error 22 at 7", nullptr, 0},
        {"return x;", "error 64 at 7", nullptr, 0},
        // a local is unknown once its block has closed, and before its declaration
        {"{ int d = 1; } return d;", "error 64 at 22", nullptr, 0},
        {"int y = z; int z = 1;", "error 64 at 8", nullptr, 0},
        {"return f(1);", "error 59 at 7", nullptr, 0},
        {"int i; int i;", "error 45 at 11", nullptr, 0},
        {"{ int c; { int d; } int c; }", "error 45 at 24", nullptr, 0},
        {"int e; { int e; int f; int e; }", "error 45 at 27", nullptr, 0},
        {"break;", "error 23 at 0", nullptr, 0},
        {"int k; continue;", "error 24 at 7", nullptr, 0},
        {"int a = 1; int b = 0; return a / b;", "error 9 at 29", nullptr, 0},
        {"return 7 % 0;", "error 9 at 7", nullptr, 0},
        {"double z = 0; return 1 / z;", "error 9 at 21", nullptr, 0},
        {"str s = \"abc\"; s[1] = 'x';", "error 66 at 15", nullptr, 0},
        {"const int c = 1; c = 2;", "error 21 at 17", nullptr, 0},
        {"int i = 1; if (i) return \"x\"; return 2;", "error 19 at 30", nullptr, 0},
        {"int i = \"x\";", "error 18 at 8", nullptr, 0},
        {"/* open", "error 65 at 0", nullptr, 0},
        {"int x = ;", "error 41 at 8", nullptr, 0},
        {"str s; return s.size(1);", "error 72 at 14", nullptr, 0},
        {"str s; return s.nope();", "error 60 at 16", nullptr, 0},
        {"int_mstrfun t;", "error 34 at 0", nullptr, 0},  // a table is an element only
        // C++ outside the language names the construct instead of failing later
        {"int x = 1; switch (x) { case 1: break; }", "error 34 at 11", nullptr, 0},
        {"goto end;", "error 34 at 0", nullptr, 0},
        {"long l = 1;", "error 34 at 0", nullptr, 0},
        {"return sizeof(int);", "error 34 at 7", nullptr, 0},
        {"return (int)2.5;", "error 34 at 8", nullptr, 0},
        {"return str(\"a\");", "error 34 at 7", nullptr, 0},
        {"int* p;", "error 34 at 0", nullptr, 0},
        {"str s = \"ab\"; return s.substr(5);", "error 37 at 21", nullptr, 0},
        {"return stoi(\"abc\");", "error 18 at 7", nullptr, 0},
        {"int i = 1; return i.size();", "error 60 at 20", nullptr, 0},
        {"node n; n.nope();", "error 60 at 10", nullptr, 0},
        {"node n; n.setLabel(1);", "error 18 at 19", nullptr, 0},
        {"node n; n.childCount(2);", "error 72 at 8", nullptr, 0},
        {"node n(\"label\");", "error 18 at 7", nullptr, 0},
        {"node n; return n + n;", "error 22 at 15", nullptr, 0},
        {"node n; return n == 1;", "error 22 at 15", nullptr, 0},
        {"node n; out << n;", "error 35 at 15", nullptr, 0},
        {"const node n; n.setValue(\"v\");", "error 26 at 16", nullptr, 0},
        {"node n = npos; n.setLabel(\"x\");", "error 61 at 15", nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const SOutcome outcome = RunCode(row.code);
        EXPECT_EQ(outcome.value, row.value) << outcome.type;
        if (row.type != nullptr) {
            EXPECT_EQ(outcome.type, row.type);
            EXPECT_EQ(outcome.ret, row.ret);
        }
    }
}

TEST_F(IvalrunTest, HostileTextGivesADefinedResultOrAnError)
{
    struct Row {
        const char* code;
        const char* value;  // result text, or "error <id> at <offset>"
    };
    const Row rows[] = {
        // 32-bit arithmetic wraps instead of overflowing; shifts count modulo 32
        {"int a = -2147483647 - 1; int b = -1; return a / b;", "-2147483648"},
        {"int a = -2147483647 - 1; int b = -1; return a % b;", "0"},
        {"int a = -2147483647 - 1; a /= -1; return a;", "-2147483648"},
        {"int a = -2147483647 - 1; return -a;", "-2147483648"},
        {"return 2147483647 * 2147483647;", "1"},
        {"int a = 1; int b = 32; return a << b;", "1"},
        {"int a = 1; int b = -1; return a << b;", "-2147483648"},
        {"int a = -1; return a >> 40;", "-1"},
        {"int a = 5; a <<= 40; return a;", "1280"},
        {"unsigned int u = 1; return u << 35;", "8"},
        // positions beyond the text are errors, not exceptions through the boundary
        {"str s = \"ab\"; s.erase(5);", "error 37 at 14"},
        {"str s = \"ab\"; s.erase(-1);", "error 37 at 14"},
        {"str s = \"ab\"; s.replace(9, 1, \"x\");", "error 37 at 14"},
        {"str s = \"ab\"; s.insert(3, \"x\");", "error 37 at 14"},
        {"str s = \"ab\"; return s.substr(-1);", "error 37 at 21"},
        {"str s = \"ab\"; return s[2];", "error 37 at 21"},
        {"str s = \"ab\"; s.insert(2, \"x\"); s.erase(1, -1); return s + s.substr(1);", "a"},
        {"str s = \"ab\"; return s.find(\"b\", -1);", "4294967295"},
        // literals and conversions that do not fit 32 bits
        {"return 4294967295;", "4294967295"},
        {"return 4294967296;", "error 41 at 7"},
        {"return 0x1FFFFFFFF;", "error 41 at 7"},
        {"return 99999999999999999999999;", "error 41 at 7"},
        {"return stoi(\"-2147483648\");", "-2147483648"},
        {"return stoi(\"2147483648\");", "error 18 at 7"},
        {"return stoi(\"-99999999999\");", "error 18 at 7"},
        // floating-point text is read with a point whatever the process locale
        {"return stod(\" +2.5\");", "2.5"},
        {"return stod(\"-0.125x\");", "-0.125"},
        {"return stod(\"+-1\");", "error 18 at 7"},
        {"return stod(\"1e999\");", "error 18 at 7"},
        {"return 1.5e2;", "150"},
        {"return 1e999;", "error 41 at 7"},
        // unterminated constructs
        {"\"abc", "error 41 at 0"},
        {"'a", "error 41 at 0"},
        {"{", "error 41 at 1"},
        {"return f(1, ", "error 41 at 12"},
        {"int x", "error 41 at 5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const SOutcome outcome = RunCode(row.code);
        EXPECT_EQ(outcome.value, row.value) << outcome.type;
    }
}

TEST_F(IvalrunTest, ErrorsCarryTheMessageOfTheirId)
{
    EXPECT_EQ(RunCode("return \"a\" - 1;").type, "\"-\" cannot be applied on str and int");
    EXPECT_EQ(RunCode("return nothing;").type, "Unknown variable nothing");
    EXPECT_EQ(RunCode("throw 1;").type, "not implemented : throw");
    EXPECT_EQ(RunCode("return int(2.5);").type, "not implemented : cast to int");
    EXPECT_EQ(RunCode("int* p;").type, "not implemented : pointer to int");
}

TEST_F(IvalrunTest, NestingBeyondTheLimitIsAnErrorNotACrash)
{
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_EQ(RunCode("return " + deep + ";").value.rfind("error 58", 0), 0u);
    std::string chain = "return 1";
    for (int i = 0; i < 5000; ++i) chain += " + 1";
    EXPECT_EQ(RunCode(chain + ";").value.rfind("error 58", 0), 0u);
    EXPECT_EQ(RunCode(std::string(5000, '{') + std::string(5000, '}')).value.rfind("error 58", 0),
              0u);
}

// On a host thread with a small stack the measured stack ends a deep text or
// a deep recursion with the same limit error as the count does, never a crash.
TEST_F(IvalrunTest, DeepScriptOnASmallThreadEndsInTheLimitError)
{
    CMVMachineCallable g;
    g.ParseParamDecls("int n", nullptr);
    g.ParseReturntypeDecls("int", nullptr);
    g.Parse("if (n == 0) return 0; return n + g(n - 1);", nullptr);
    g.ExecuteFuncdef("g", ClassScope());

    auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
    auto chain = [](int terms) {
        std::string text = "1";
        for (int i = 1; i < terms; ++i) text += " + 1";
        return text;
    };
    const std::string syntax = ": syntax nested too deeply (limit is 200)";
    const std::string expression = ": expression nested too deeply (limit is 1000)";
    const std::string calls = ": script function calls nested too deeply (limit is 200)";
    struct Row {
        std::string code;
        std::string value;  // the value when the stack suffices, "" when only the error can come
        std::string error;  // the limit error's text after the message of error 58
    };
    const Row rows[] = {
        {"return " + nested(100000) + ";", "", syntax},
        {"return " + nested(199) + ";", "1", syntax},
        {std::string(100000, '{') + std::string(100000, '}'), "", syntax},
        {"return -" + std::string(100000, '-') + "1;", "", syntax},
        {"return " + chain(5000) + ";", "", expression},
        {"return " + chain(999) + ";", "999", expression},
        {"return g(100000);", "", calls},
        {"return g(150);", "11325", calls},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code.substr(0, 40));
        SOutcome outcome;
        test_support::RunOnThreadWithStack(test_support::kSmallThreadStack,
                                           [&] { outcome = RunCode(row.code); });
        if (!row.value.empty() && outcome.value == row.value) continue;
        EXPECT_EQ(outcome.value.rfind("error 58 at ", 0), 0u) << outcome.value;
        // The count's text, or the stack's where the small stack runs low first.
        const std::string& text = outcome.type;
        const std::string stackError = row.error.substr(0, row.error.find(" (limit is ")) +
                                       " (the thread's stack is exhausted)";
        const auto endsWith = [&](const std::string& end) {
            return text.size() >= end.size() &&
                   text.compare(text.size() - end.size(), end.size(), end) == 0;
        };
        EXPECT_TRUE(endsWith(row.error) || endsWith(stackError)) << text;
    }
}

// On a thread whose stack is hardly more than the reserve a guard keeps, no
// count can be reached: every stop is the stack's, and its error says so
// instead of naming a count the text did not reach.
TEST_F(IvalrunTest, AStopForTheStackNamesTheStackNotACount)
{
    CMVMachineCallable g;
    g.ParseParamDecls("int n", nullptr);
    g.ParseReturntypeDecls("int", nullptr);
    g.Parse("if (n == 0) return 0; return n + g(n - 1);", nullptr);
    g.ExecuteFuncdef("g", ClassScope());

    // Each one level beyond a count, which the stack stops long before.
    const std::string kRows[] = {
        "return " + std::string(201, '(') + "1" + std::string(201, ')') + ";",
        std::string(201, '{') + std::string(201, '}'),
        "return -" + std::string(201, '-') + "1;",
        "return g(201);",
    };
    const std::string stack = " (the thread's stack is exhausted)";
    for (const std::string& code : kRows) {
        SCOPED_TRACE(code.substr(0, 40));
        SOutcome outcome;
        test_support::RunOnThreadWithStack(limits::kStackReserve + std::size_t{4} * 1024,
                                           [&] { outcome = RunCode(code); });
        EXPECT_EQ(outcome.value.rfind("error 58 at ", 0), 0u) << outcome.value;
        const std::string& text = outcome.type;
        EXPECT_TRUE(text.size() >= stack.size() &&
                    text.compare(text.size() - stack.size(), stack.size(), stack) == 0)
            << text;
        EXPECT_EQ(text.find("limit is"), std::string::npos) << text;
    }
}

TEST_F(IvalrunTest, ReturnTypeDeclarationsGiveTheCodeAndBothFlags)
{
    CMVMachineCallable machine;
    machine.ParseReturntypeDecls("const str&", nullptr);
    EXPECT_EQ(machine.GetReturntype(), 10);
    EXPECT_TRUE(machine.GetIsConstType());
    EXPECT_TRUE(machine.GetIsReference());
    machine.ParseReturntypeDecls("unsigned int", nullptr);
    EXPECT_EQ(machine.GetReturntype(), 5);
    EXPECT_FALSE(machine.GetIsConstType());
    EXPECT_FALSE(machine.GetIsReference());
    try {
        machine.ParseReturntypeDecls("strange", nullptr);
        ADD_FAILURE() << "no error";
    } catch (const itp::CICppError& error) {
        EXPECT_EQ(error.m_code, 63);
    }
}

TEST_F(IvalrunTest, ParametersWithDefaultsAreBoundAndChecked)
{
    CMVMachineCallable callee;
    callee.ParseParamDecls("int a, const str& b, int c = 7", nullptr);
    callee.ParseParamExprs("1 + 1, \"x\"", "callee", /*checkCount=*/false, nullptr);
    itp::CScopeLocal caller(ClassScope());
    try {
        callee.CheckParamTypes(&caller, "callee");
        ADD_FAILURE() << "two arguments for three parameters passed";
    } catch (const itp::CICppError& error) {
        EXPECT_EQ(error.m_code, 72);
    }
    callee.ParseParamExprs("1, \"x\", 2.5", "callee", /*checkCount=*/true, nullptr);
    EXPECT_EQ(callee.CheckParamTypes(&caller, "callee"), &caller);
    callee.ParseParamExprs("\"1\", \"x\", 2", "callee", /*checkCount=*/true, nullptr);
    try {
        callee.CheckParamTypes(&caller, "callee");
        ADD_FAILURE() << "a str argument for an int parameter passed";
    } catch (const itp::CICppError& error) {
        EXPECT_EQ(error.m_code, 18);
    }
}

TEST_F(IvalrunTest, ArgumentsAreBoundToANewScopeWithDefaults)
{
    CMVMachineCallable callee;
    callee.ParseParamDecls("int a, const str& b, int c = 7", nullptr);
    callee.Parse("return itos(a) + b + itos(c);", nullptr);  // a parse drops argument trees
    callee.ParseParamExprs("1 + 1, \"x\"", "callee", /*checkCount=*/false, nullptr);
    itp::CScopeLocal caller(ClassScope());
    itp::CScopeBase* local = nullptr;
    try {
        local = callee.ParamsToNewScope(&caller);
    } catch (const itp::CICppError& error) {
        FAIL() << error.GetText();
    }
    EXPECT_EQ(callee.Execute(local).AsString(), "2x7");
    callee.PopScope();
}

TEST_F(IvalrunTest, AReferenceParameterSharesTheCallersValue)
{
    CMVMachineCallable machine;
    machine.ParseParamDecls("int& r, double d", nullptr);
    machine.Parse("r = r * 10; return d;", nullptr);
    itp::CScopeLocal local(ClassScope());
    itp::CVariable argument;
    CMVMachineCallable source;
    source.ParseExpression("4", nullptr);
    itp::CScopeLocal scope(ClassScope());
    argument = source.Execute(&scope);
    machine.ParamsToScope(&local, {argument, argument});
    EXPECT_EQ(Text(machine.Execute(&local)), "4");
    EXPECT_EQ(argument.AsInteger(), 40);
}

// A code text reads the project's elements (a variable, a function) where
// the chain it runs in finds them, whatever chain it was checked in: a
// member of a scope below the class scope shadows them (a production called
// without parameters runs in its caller's scopes), a redefinition or an
// assignment is seen at once, and a removed element is an error again.
TEST_F(IvalrunTest, ElementNamesAreFoundWhereTheRunningChainHoldsThem)
{
    CMVMachineCallable count;
    count.ParseReturntypeDecls("int", nullptr);
    count.ExecuteDeclaration("count", ClassScope());
    auto define = [](CMVMachineCallable& function, const char* body) {
        function.ParseReturntypeDecls("int", nullptr);
        function.Parse(body, nullptr);
        function.ExecuteFuncdef("f", ClassScope());
    };
    CMVMachineCallable f;
    define(f, "return 1;");

    CMVMachineCallable action;
    action.Parse("return f() * 100 + count;", nullptr);
    {
        itp::CScopeLocal checkScope(ClassScope());
        action.CheckBodyTypes(&checkScope);
    }
    // Runs the action in a block under `scope`, as a called production's action runs.
    auto run = [&](itp::CScopeBase* scope) {
        try {
            itp::CScopeBlock block(scope);
            return Text(action.Execute(&block));
        } catch (const itp::CICppError& error) {
            return "error " + std::to_string(error.m_code) + " at " +
                   std::to_string(error.GetStartPos());
        }
    };
    // A production's own declaration, made by its code as the engine runs it.
    auto declare = [](itp::CScopeBase* scope, const char* code) {
        CMVMachineCallable declaration;
        declaration.Parse(code, nullptr);
        itp::CScopeLocal checkScope(ClassScope());
        declaration.CheckBodyTypes(&checkScope);
        (void)declaration.Execute(scope);
    };

    itp::CScopeLocal plain(ClassScope());
    EXPECT_EQ(run(&plain), "100");
    EXPECT_EQ(run(&plain), "100");
    {
        itp::CScopeLocal caller(ClassScope());
        declare(&caller, "int count = 7;");
        EXPECT_EQ(run(&caller), "107");
        EXPECT_EQ(run(&plain), "100");
    }
    EXPECT_EQ(run(&plain), "100");
    {
        itp::CScopeLocal caller(ClassScope());
        declare(&caller, "int f = 3;");
        EXPECT_EQ(run(&caller), "error 59 at 7");
    }
    CMVMachineCallable assign;
    assign.Parse("count = 5;", nullptr);
    {
        itp::CScopeLocal checkScope(ClassScope());
        assign.CheckBodyTypes(&checkScope);
    }
    (void)assign.Execute(&plain);
    EXPECT_EQ(run(&plain), "105");
    CMVMachineCallable g;
    define(g, "return 2;");  // a new definition takes the name's place
    EXPECT_EQ(run(&plain), "205");
    CMVMachine::InitInterpreter();
    EXPECT_EQ(run(&plain), "error 59 at 7");
}

TEST_F(IvalrunTest, ScriptFunctionsAreCalledWithReferencesDefaultsAndABoundedDepth)
{
    CMVMachineCallable f;
    f.ParseParamDecls("int a, int& r, int c = 10", nullptr);
    f.ParseReturntypeDecls("int", nullptr);
    f.Parse("r = r + a; return a + c;", nullptr);
    f.ExecuteFuncdef("f", ClassScope());
    EXPECT_EQ(RunCode("int x = 1; int y = f(5, x); return x * 100 + y;").value, "615");
    EXPECT_EQ(RunCode("int x = 1; return f(5);").value, "error 72 at 18");
    EXPECT_EQ(RunCode("return f(5, 3);").value, "error 77 at 12");

    CMVMachineCallable g;
    g.ParseParamDecls("int n", nullptr);
    g.ParseReturntypeDecls("int", nullptr);
    g.Parse("if (n == 0) return 0; return n + g(n - 1);", nullptr);
    g.ExecuteFuncdef("g", ClassScope());
    EXPECT_EQ(RunCode("return g(100);").value, "5050");
    EXPECT_EQ(RunCode("return g(100000);").value.rfind("error 58", 0), 0u);
    // The count's bound exactly: two hundred nested calls run, one more is
    // refused with the limit's text.
    EXPECT_EQ(RunCode("return g(199);").value, "19900");
    const SOutcome beyond = RunCode("return g(200);");
    EXPECT_EQ(beyond.value.rfind("error 58 at ", 0), 0u) << beyond.value;
    EXPECT_NE(beyond.type.find(": script function calls nested too deeply (limit is 200)"),
              std::string::npos)
        << beyond.type;

    // A tall expression at every level: walked as a tree, the stack runs out
    // long before the call count, inside a call or inside the expression.
    // Compiled, the expression is one run of operations on one C++ frame,
    // so the same calls complete.
    CMVMachineCallable tall;
    tall.ParseParamDecls("int n", nullptr);
    tall.ParseReturntypeDecls("int", nullptr);
    std::string body = "if (n == 0) return 0; return tall(n - 1)";
    for (int i = 0; i < 990; ++i) body += " + 1";
    tall.Parse(body + ";", nullptr);
    tall.ExecuteFuncdef("tall", ClassScope());
    EXPECT_EQ(RunCode("return tall(2);").value, "1980");
    if (ivalrun_test::SlotCodeInUse()) {
        EXPECT_EQ(RunCode("return tall(190);").value, "188100");
    }
    const ivalrun_test::CTreeForm tree;
    EXPECT_EQ(RunCode("return tall(2);").value, "1980");
    const SOutcome deep = RunCode("return tall(190);");
    EXPECT_EQ(deep.value.rfind("error 58", 0), 0u) << deep.value;
    // Neither count was reached: the error names the stack.
    const bool namesTheStack =
        deep.type.find(
            ": script function calls nested too deeply (the thread's stack is "
            "exhausted)") != std::string::npos ||
        deep.type.find(": expression nested too deeply (the thread's stack is exhausted)") !=
            std::string::npos;
    EXPECT_TRUE(namesTheStack) << deep.type;
}

// Script functions as a project defines them: the parameter list, the result
// type and the body, checked as the engine checks a function element.
struct SScriptFunction {
    const char* name;
    const char* params;
    const char* returns;
    const char* body;
};

TEST_F(IvalrunTest, ScriptFunctionCallsBindCopiesAndReferencesAndHandBackTheirResultKind)
{
    static const SScriptFunction kFunctions[] = {
        {"twice", "int a, int b", "int", "a = a * 2; return a + b;"},
        {"swapText", "str& a, str& b", "", "str t = a; a = b; b = t;"},
        {"grow", "vint& v, int n", "", "v.push_back(n);"},
        {"copyGrow", "vint v, int n", "int", "v.push_back(n); return v.size();"},
        {"half", "const double& d", "double", "return d / 2;"},
        {"quote", "str text, int depth = 1", "str",
         "if (depth == 0) return text; str inner = \"<\" + text + \">\"; return quote(inner, depth - 1);"},
        {"toInt", "double d", "int", "return d;"},
        {"toText", "int n", "str", "if (n > 0) return \"some\";"},
        {"noReturn", "int a", "int", "if (a > 0) return a;"},
        {"withDefault", "int a, int b = a + 1", "int", "return a * 10 + b;"},
        {"sumTo", "int n", "int",
         "if (n == 0) return 0; int rest = sumTo(n - 1); return n + rest;"},
        {"bump", "", "int", "calls += 1; return calls;"},
        {"isBig", "int n", "bool", "return n * 2;"},
        {"keep", "str s, int& n", "str", "n = s.size(); s += \"!\"; return s;"},
        {"pick", "bool b, const double d, char c", "double", "if (b) return d + c; return -d;"},
        {"collect", "int n", "int", "seen.push_back(n); n = n + 1; return seen.size() * n;"},
        {"depthOf", "", "int", "int here = calls; calls += 1; return here;"},
    };
    CMVMachineCallable calls;
    calls.ParseReturntypeDecls("int", nullptr);
    calls.ExecuteDeclaration("calls", ClassScope());
    CMVMachineCallable seen;
    seen.ParseReturntypeDecls("vint", nullptr);
    seen.ExecuteDeclaration("seen", ClassScope());
    std::vector<std::unique_ptr<CMVMachineCallable>> machines;
    for (const SScriptFunction& function : kFunctions) {
        machines.push_back(std::make_unique<CMVMachineCallable>());
        CMVMachineCallable& machine = *machines.back();
        machine.ParseParamDecls(function.params, nullptr);
        machine.ParseReturntypeDecls(function.returns, nullptr);
        machine.ExecuteDeclaration(function.name, ClassScope());
    }
    // Defined first, then checked: a body may call itself.
    for (std::size_t i = 0; i < machines.size(); ++i) {
        machines[i]->Parse(kFunctions[i].body, nullptr);
        machines[i]->ExecuteFuncdef(kFunctions[i].name, ClassScope());
    }
    for (std::size_t i = 0; i < machines.size(); ++i) {
        try {
            itp::CScopeLocal checkScope(ClassScope());
            machines[i]->DefaultParamsToScope(&checkScope);
            machines[i]->CheckBodyTypes(&checkScope);
        } catch (const itp::CICppError& error) {
            ADD_FAILURE() << kFunctions[i].name << ": error " << error.m_code << " at "
                          << error.GetStartPos();
        }
    }
    struct Row {
        const char* code;
        const char* value;
    };
    const Row rows[] = {
        // A by-value parameter is the callee's own; its change stays inside.
        {"int x = 3; int y = twice(x, 1); return x * 100 + y;", "307"},
        {"return twice(2.7, 1);", "5"},
        // References alias the caller's variables, texts and containers.
        {"str a = \"p\"; str b = \"q\"; swapText(a, b); return a + b;", "qp"},
        {"vint v; grow(v, 4); grow(v, 5); return v.size() * 10 + v[1];", "25"},
        {"vint v; v.push_back(1); int n = copyGrow(v, 2); return n * 10 + v.size();", "21"},
        {"int n = 0; str s = keep(\"abc\", n); return s + itos(n);", "abc!3"},
        {"double x = 3; return half(x);", "1.5"},
        // Results convert to the declared kind; none returned gives its default.
        {"return toInt(7.9);", "7"},
        {"return isBig(3);", "1"},
        {"return noReturn(5) * 10 + noReturn(-1);", "50"},
        {"return toText(0) + \"|\" + toText(1);", "|some"},
        // Defaults, also naming a parameter before them.
        {"return quote(\"y\");", "<y>"},
        {"return withDefault(4) + withDefault(4, 9);", "94"},
        // Recursion: every level has its own parameters and locals.
        {"return quote(\"x\", 3);", "<<<x>>>"},
        {"return sumTo(10);", "55"},
        {"return twice(sumTo(2), twice(1, sumTo(1)));", "9"},
        {"return twice(twice(1, 2), twice(twice(3, 4), 5)) * 1000 + sumTo(twice(2, 0));", "33010"},
        // Numbers convert to each parameter's kind, whatever kind the argument has.
        {"return pick(2, 1, 'a') * 10 + pick(0.0, 3, 'a');", "977"},
        {"return pick(1, 2.5, 1) + pick(1, 2.5, 1);", "7"},
        // A parameter's value kept by the callee stays as it was kept.
        {"collect(7); int r = collect(8); return r * 1000 + seen[0] * 10 + seen[1];", "18078"},
        // Arguments run in order; a stored variable is read when bound.
        {"int x = 1; return twice(x, x = 5);", "15"},
        {"int x = 1; return twice(x, x++);", "5"},
        // Globals changed by the callee, a result used as a text and twice in a row.
        {"bump(); bump(); return bump();", "3"},
        {"str s = quote(\"a\", 0) + quote(\"b\"); s += quote(s, 0); return s;", "a<b>a<b>"},
        {"int a = depthOf(); return (depthOf() - a) * 10 + depthOf() - a;", "12"},
        // Wrong argument counts and kinds are errors.
        {"return twice(1);", "error 72 at 7"},
        {"return twice(1, 2, 3);", "error 72 at 7"},
        {"int n = 1; return keep(\"a\", 3);", "error 77 at 28"},
    };
    for (const Row& row : rows) EXPECT_EQ(RunCode(row.code).value, row.value) << row.code;
}

// Defines the functions as elements, then checks each as the engine checks
// a function element; the machines must outlive the calls.
std::vector<std::unique_ptr<CMVMachineCallable>> DefineFunctions(
    const std::vector<SScriptFunction>& functions)
{
    std::vector<std::unique_ptr<CMVMachineCallable>> machines;
    for (const SScriptFunction& function : functions) {
        machines.push_back(std::make_unique<CMVMachineCallable>());
        machines.back()->ParseParamDecls(function.params, nullptr);
        machines.back()->ParseReturntypeDecls(function.returns, nullptr);
        machines.back()->ExecuteDeclaration(function.name, ClassScope());
    }
    for (std::size_t i = 0; i < machines.size(); ++i) {
        machines[i]->Parse(functions[i].body, nullptr);
        machines[i]->ExecuteFuncdef(functions[i].name, ClassScope());
        itp::CScopeLocal checkScope(ClassScope());
        machines[i]->DefaultParamsToScope(&checkScope);
        machines[i]->CheckBodyTypes(&checkScope);
    }
    return machines;
}

TEST_F(IvalrunTest, ArgumentsTakeTheKindOfTheirParameterAndResultsTheDeclaredKind)
{
    const auto machines = DefineFunctions({
        {"asBool", "bool b", "int", "return b;"},
        {"asChar", "char c", "int", "return c;"},
        {"asUnsigned", "unsigned int u", "unsigned int", "return u;"},
        {"quarter", "double d", "double", "return d / 4;"},
        {"pair", "char c, bool b", "int", "return c * 10 + b;"},
        {"letter", "int n", "char", "return 'a' + n;"},
        {"count", "int a, int b, int c, int d, int e, int f", "int",
         "return ((((a * 10 + b) * 10 + c) * 10 + d) * 10 + e) * 10 + f;"},
        {"flags", "bool a, bool b", "bool", "return a && !b;"},
    });
    struct Row {
        const char* code;
        const char* value;
    };
    const Row rows[] = {
        // Numbers read at once are converted to the parameter's kind.
        {"return asBool(7) * 10 + asBool(0);", "10"},
        {"return asBool(0.5);", "1"},
        {"return asChar(321) * 1000 + asChar(200);", "64944"},
        {"return asUnsigned(-1);", "4294967295"},
        {"return quarter(3);", "0.75"},
        {"int n = 3; return quarter(n) * 4;", "3"},
        // A stored variable read when it is bound converts the same way.
        {"int x = 1; return pair(x, x = 300);", "441"},
        {"int x = 2; return pair(x, x = 0);", "0"},
        // Results come back in the declared kind, also through a variable.
        {"return letter(1) + 0;", "98"},
        {"str s; s += letter(2); return s;", "c"},
        {"int n = quarter(10); return n;", "2"},
        {"return flags(1, 0) * 10 + flags(1, 1);", "10"},
        // More arguments than a call keeps at hand, and calls among them.
        {"return count(1, 2, 3, 4, 5, 6);", "123456"},
        {"return count(count(0, 0, 0, 0, 0, 1), 2, asChar(259), 4, 5, letter(-91));", "123456"},
    };
    for (const Row& row : rows) EXPECT_EQ(RunCode(row.code).value, row.value) << row.code;
}

TEST_F(IvalrunTest, NumberParametersKeepEachCallsValueWhetherReadChangedOrPassedOn)
{
    const auto machines = DefineFunctions({
        {"stepUp", "int n", "int", "++n; n++; n += 10; return n;"},
        {"addInto", "int n, int& total", "", "total += n;"},
        {"passOn", "int n", "int", "addInto(2, n); return n;"},
        {"halfOf", "const int& d", "double", "return d / 2.0;"},
        {"viaConst", "int n", "double", "return halfOf(n) + n;"},
        {"boxed", "int n", "int",
         "vint v; v.push_back(n); v.push_back(n * 2); return v[0] + v[1];"},
        {"shadow", "int n", "int", "{ int n = 7; n += 1; } return n;"},
        {"scaled", "int n, str unit = \"x\"", "str", "return itos(n * 2) + unit;"},
        {"fib", "int n", "int", "if (n < 2) return n; return fib(n - 1) + fib(n - 2);"},
        {"nested", "int a, int b", "int", "return a * 100 + fib(b) * 10 + a;"},
        {"kinds", "double d, bool b, char c", "double", "return b ? d + c : d - c;"},
    });
    struct Row {
        const char* code;
        const char* value;
    };
    const Row rows[] = {
        // A parameter the body changes holds the changes; the caller's variable does not.
        {"int x = 1; int y = stepUp(x); return x * 100 + y;", "113"},
        {"return stepUp(stepUp(0));", "24"},
        // Passed on by reference and by const reference, read before and after.
        {"return passOn(5);", "7"},
        {"return viaConst(3);", "4.5"},
        // Copied into a container, and hidden by a local of an inner block.
        {"return boxed(4);", "12"},
        {"return shadow(2);", "2"},
        // With a default, and a text argument beside it.
        {"return scaled(3) + scaled(4, \"y\");", "6x8y"},
        // Every activation reads its own parameters after the calls inside it.
        {"return fib(15);", "610"},
        {"return nested(3, 10);", "853"},
        {"return nested(nested(1, 1), fib(6));", "11421"},
        // Arguments convert to each parameter's kind.
        {"return kinds(2, 1, 'a') * 10 + kinds(1.5, 0, 1);", "990.5"},
    };
    for (const Row& row : rows) EXPECT_EQ(RunCode(row.code).value, row.value) << row.code;
}

// A const reference binds a value of another number kind as a converted
// copy of its own, as C++ binds it to a temporary; one of its own kind
// still shares the caller's variable, and a plain reference takes no other
// kind at all.
TEST_F(IvalrunTest, AConstReferenceParameterTakesAnyConvertibleValue)
{
    const auto machines = DefineFunctions({
        {"half", "const double& d", "double", "return d / 2;"},
        {"tens", "const int& n", "int", "return n * 10;"},
        {"wrap", "const str& s", "str", "return \"[\" + s + \"]\";"},
        {"scaled", "const double& d, int k = 2", "double", "return d * k;"},
        {"watch", "const double& d, double& r", "double", "r = 7; return d;"},
        {"doubleInto", "double& r", "", "r = r * 2;"},
    });
    struct Row {
        const char* code;
        const char* value;
    };
    const Row rows[] = {
        // Another number kind, read at once or from a variable.
        {"return half(3);", "1.5"},
        {"int n = 5; return half(n);", "2.5"},
        {"char c = 'd'; return half(c);", "50"},
        {"return tens(2.7);", "20"},
        {"double x = -1.5; return tens(x);", "-10"},
        {"return wrap(\"a\") + wrap(\"\");", "[a][]"},
        // Bound beside a default, as a call with fewer arguments binds.
        {"return scaled(3);", "6"},
        {"return scaled(1.5, 4);", "6"},
        // The caller's variable of the same kind is shared; a converted one is not.
        {"double x = 1; return watch(x, x);", "7"},
        {"int x = 1; double y = 0; return watch(x, y) * 10 + y;", "17"},
        // A plain reference still refuses another kind.
        {"int n = 3; doubleInto(n); return n;", "error 18 at 22"},
        {"double x = 3; doubleInto(x); return x;", "6"},
    };
    for (const Row& row : rows) EXPECT_EQ(RunCode(row.code).value, row.value) << row.code;
}

TEST_F(IvalrunTest, ElementVariablesLiveInTheClassScopeAndChangesMarkTheDiagnostic)
{
    CMVMachineCallable element;
    element.ParseReturntypeDecls("int", nullptr);
    element.ExecuteDeclaration("counter", ClassScope());
    struct Row {
        const char* code;
        bool marked;
    };
    const Row rows[] = {
        {"int i = counter; i = 2;", false},
        {"counter = counter + 1;", true},
        {"counter++;", true},
        {"node n; str s = n.firstChild().label();", false},
        {"node n; n.addChildLast(\"x\", \"\");", true},
    };
    for (const Row& row : rows) {
        CMVMachineCallable machine;
        machine.Parse(row.code, nullptr);
        itp::CScopeLocal scope(ClassScope());
        scope.ClearDiagnostics();
        machine.CheckBodyTypes(&scope);
        EXPECT_EQ(scope.GetDiagnostics(1), row.marked) << row.code;
    }
    EXPECT_EQ(RunCode("counter += 41; counter++; return counter;").value, "42");
    CMVMachine::InitInterpreter();
    EXPECT_EQ(RunCode("return counter;").value, "error 64 at 7");
}

TEST_F(IvalrunTest, TopLevelDeclarationsAreSeenByLaterCodeOfTheSameScope)
{
    CMVMachineCallable first;
    CMVMachineCallable second;
    first.Parse("str s = \"a\"; int n = 2;", nullptr);
    second.Parse("s += \"b\"; return s + itos(n);", nullptr);
    itp::CScopeLocal checkScope(ClassScope());
    first.CheckBodyTypes(&checkScope);
    EXPECT_EQ(second.CheckBodyTypes(&checkScope).GetRet(), 2);
    itp::CScopeLocal runScope(ClassScope());
    first.Execute(&runScope);
    EXPECT_EQ(second.Execute(&runScope).AsString(), "ab2");
    first.Execute(&runScope);  // a second pass in the same scope starts afresh
    EXPECT_EQ(second.Execute(&runScope).AsString(), "ab2");
}

TEST_F(IvalrunTest, AnAssignmentWithoutRightSideTakesTheNextNodesValue)
{
    CMVMachineCallable machine;
    machine.Parse("str s = \"x\"; s =", nullptr);
    EXPECT_TRUE(machine.ExpectReturnFromNextNode());
    itp::CScopeLocal scope(ClassScope());
    machine.CheckBodyTypes(&scope);
    CMVMachineCallable value;
    value.ParseExpression("\"from the next node\"", nullptr);
    itp::CScopeLocal valueScope(ClassScope());
    const itp::CVariable returned = value.Execute(&valueScope);
    EXPECT_EQ(machine.TypecheckReturn(&scope, returned).GetValType(), 10);
    itp::CScopeLocal runScope(ClassScope());
    machine.Execute(&runScope);
    machine.ExecuteReturn(&runScope, returned);
    EXPECT_EQ(runScope.Lookup("s", false).AsString(), "from the next node");

    CMVMachineCallable plain;
    plain.Parse("int i = 1;", nullptr);
    EXPECT_FALSE(plain.ExpectReturnFromNextNode());
}

TEST_F(IvalrunTest, ScriptCodeBuildsWalksCountsAndMovesATree)
{
    // Counts a subtree through node parameters and recursion.
    CMVMachineCallable count;
    count.ParseParamDecls("node n", nullptr);
    count.ParseReturntypeDecls("int", nullptr);
    count.Parse(
        "int k = 1; for (node c = n.firstChild(); c != npos; c = c.nextSibling()) k += count(c);"
        " return k;",
        nullptr);
    count.ExecuteFuncdef("count", ClassScope());
    const SOutcome outcome = RunCode(
        "node root; root.setLabel(\"r\");"
        "node a = root.addChildLast(\"a\", \"\");"
        "root.addChildLast(\"b\", \"\");"
        "node c = root.addChildLast(\"c\", \"\");"
        "a.addChildLast(\"a1\", \"\"); a.addChildLast(\"a2\", \"\");"
        "str s;"
        "for (node k = root.firstChild(); k != npos; k = k.nextSibling()) s += k.label();"
        "s += \"|\" + itos(count(root)) + itos(root.descendentsCount()) + \"|\";"
        "bool moved = a.moveToLastChild(c);"
        "bool belowItself = c.moveToFirstChild(a.firstChild());"
        "bool ontoItself = a.moveToLastChild(a);"
        "for (node k = root; k != npos; k = k.next()) s += k.label() + itos(k.level());"
        "return s + \"|\" + itos(moved) + itos(belowItself) + itos(ontoItself);");
    EXPECT_EQ(outcome.value, "abc|65|r0b1c1a2a13a23|100");
}

TEST_F(IvalrunTest, ATreeInAnElementVariableOutlivesTheActionsAndRefusedChangesAreErrors)
{
    CMVMachineCallable element;
    element.ParseReturntypeDecls("node", nullptr);
    element.ExecuteDeclaration("tree", ClassScope());
    EXPECT_EQ(
        RunCode("node k = tree.addChildLast(\"k\", \"\"); k.addChildLast(\"leaf\", \"\");").value,
        "");
    EXPECT_EQ(
        RunCode("return tree.bottomLastChild().label() + itos(tree.descendentsCount());").value,
        "leaf2");
    CMVMachineCallable leafRoot;
    leafRoot.ParseExpression("tree.bottomLastChild().root()", nullptr);
    itp::CScopeLocal scope(ClassScope());
    const itp::CVariable root = leafRoot.Execute(&scope);
    EXPECT_EQ(root.GetValType(), itp::Code(itp::ETypeCode::Node));
    EXPECT_TRUE(root.OperatorEqual(ClassScope()->Lookup("tree", false)).AsBoolean());

    const SOutcome refused = RunCode("node n = tree.parent(); n.setLabel(\"x\"); return 1;");
    EXPECT_EQ(refused.value, "error 61 at 24");
    EXPECT_EQ(refused.type, "Unknown node error cannot change npos ");
    EXPECT_EQ(RunCode("return npos.label() == \"\" && npos.parent() == npos;").value, "1");
}

TEST_F(IvalrunTest, TextsThatKeepDoublingStopAtTheSizeLimitOfAValue)
{
    CMVMachineCallable element;
    element.ParseReturntypeDecls("str", nullptr);
    element.ExecuteDeclaration("big", ClassScope());
    // Just over half the limit: one more doubling passes it.
    ASSERT_EQ(
        RunCode("big = \"xxxxy\"; for (int i = 0; i < 25; i++) big += big; return big.size();")
            .value,
        "167772160");
    struct Row {
        const char* code;
        const char* culprit;  // the construct the error points at
    };
    const Row rows[] = {
        {"big += big;", "big += big"},
        {"str t = big + big;", "big + big"},
        {"big.insert(1, big);", "big.insert(1, big)"},
        {"big.append(big);", "big.append(big)"},
        {"big.replace(0, 1, big);", "big.replace(0, 1, big)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const std::string code = row.code;
        const SOutcome outcome = RunCode(code);
        EXPECT_EQ(outcome.value, "error 58 at " + std::to_string(code.find(row.culprit)));
        EXPECT_NE(outcome.type.find("size limit of a script value (limit is 268435456 bytes)"),
                  std::string::npos)
            << outcome.type;
    }
    // The refused changes left the value as it was; shrinking is not growing.
    EXPECT_EQ(RunCode("big.replace(0, 167772159, \"ab\"); return big;").value, "aby");
}

// An assignment takes its value before its target, so a target whose index
// changes the text being assigned (and moves it to a larger buffer) still
// stores the text as it was: in both forms, with the value read from a
// local, and stored into a map, a vector and a text, plain and compound.
TEST_F(IvalrunTest, AnAssignmentStoresItsValueAsItWasBeforeTheTargetChangedIt)
{
    // Long enough that the change below moves the text to a new buffer.
    const std::string grow = "\"" + std::string(40, 'x') + "\"";
    const std::string start = "str v = \"abcdefghijklmnopqrst\"; ";
    struct Row {
        std::string code;
        const char* value;
    };
    const Row rows[] = {
        {"mstrstr m; " + start + "m[v += " + grow + "] = v; return m[v] + \"|\" + itos(m.size());",
         "abcdefghijklmnopqrst|1"},
        {"mstrstr m; " + start + "m[v += " + grow + "] += v; return m[v] + \"|\" + itos(m.size());",
         "abcdefghijklmnopqrst|1"},
        {"vstr w; w.push_back(\"<\"); " + start + "w[(v += " + grow + ").size() - 60] += v; " +
             "return w[0] + itos(v.size());",
         "<abcdefghijklmnopqrst60"},
        {"mstrint m; " + start + "m[v += " + grow + "] = v.size(); return m[v];", "20"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(RunCode(row.code).value, row.value);
        const ivalrun_test::CTreeForm tree;
        EXPECT_EQ(RunCode(row.code).value, row.value);
    }
}

bool StopNow() { return false; }

int questions = 0;
// Lets the run go on the first time, after keeping it waiting, and stops it the next time.
bool SlowlyGoOnOnce()
{
    if (++questions == 1) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return questions == 1;
}

TEST_F(IvalrunTest, TheContinueFunctionIsAskedAgainOnceTheRunTookTenMilliseconds)
{
    questions = 0;
    CMVMachine::LoadInterpreter("1.7.5", kInterpreterLibrary, &SlowlyGoOnOnce);
    // Far fewer passes than the question interval: only the time asks again.
    const std::string outcome = RunCode("int i = 0; while (i < 10) { i++; } return i;").value;
    CMVMachine::LoadInterpreter("1.7.5");
    EXPECT_EQ(outcome, "error 68 at 11");
    EXPECT_EQ(questions, 2);
}

TEST_F(IvalrunTest, AContinueFunctionThatAnswersFalseEndsALoopWith68)
{
    CMVMachine::LoadInterpreter("1.7.5", kInterpreterLibrary, &StopNow);
    const std::string outcome = RunCode("int i = 0; while (true) { i++; }").value;
    CMVMachine::LoadInterpreter("1.7.5");
    EXPECT_EQ(outcome, "error 68 at 11");
    EXPECT_EQ(RunCode("int i = 0; while (i < 1000) { i++; } return i;").value, "1000");
}

TEST_F(IvalrunTest, EventFunctionsAreReportedAndRun)
{
    itp::CScopeBase* classScope = ClassScope();
    EXPECT_FALSE(classScope->OnAcceptToken());
    CMVMachineCallable counter;
    counter.ParseReturntypeDecls("int", nullptr);
    counter.ExecuteDeclaration("accepted", classScope);
    CMVMachineCallable handler;
    handler.Parse("accepted++;", nullptr);
    handler.ExecuteFuncdef("OnAcceptToken", classScope);
    itp::CScopeLocal scope(classScope);
    EXPECT_TRUE(scope.OnAcceptToken());
    scope.OnAcceptToken(&scope);
    scope.OnAcceptToken(&scope);
    EXPECT_EQ(scope.Lookup("accepted", false).AsInteger(), 2);
}

TEST_F(IvalrunTest, EventQuestionsFollowTheClassScopesMembers)
{
    itp::CScopeBase* classScope = ClassScope();
    itp::CScopeLocal scope(classScope);
    CMVMachineCallable handler;
    handler.Parse("return;", nullptr);
    handler.ExecuteFuncdef("Handler", classScope);
    const itp::CVariable function = classScope->Lookup("Handler", false);
    EXPECT_FALSE(scope.OnEndBranch());
    // A member of an event's name that is no function handles nothing.
    CMVMachineCallable variable;
    variable.ParseReturntypeDecls("int", nullptr);
    variable.ExecuteDeclaration("OnBeginBranch", classScope);
    EXPECT_FALSE(scope.OnBeginBranch());
    // Functions added, removed and cleared after the questions were asked.
    classScope->AddMember("OnEndBranch", function);
    EXPECT_TRUE(scope.OnEndBranch());
    EXPECT_FALSE(scope.OnBeginBranch());
    classScope->RemoveMember("OnEndBranch");
    EXPECT_FALSE(scope.OnEndBranch());
    classScope->AddMember("OnEndBranch", function);
    EXPECT_TRUE(scope.OnEndBranch());
    classScope->ClearMembers();
    EXPECT_FALSE(scope.OnEndBranch());
}

TEST_F(IvalrunTest, TheProcessHoldsOneEngine)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    bool pluginLoaded = false;
    while (std::getline(maps, line)) {
        EXPECT_EQ(line.find("libkiv_engine"), std::string::npos) << line;
        if (line.find("libkiv_ivalrun.so") != std::string::npos) pluginLoaded = true;
    }
    EXPECT_TRUE(pluginLoaded);
}

}  // namespace
