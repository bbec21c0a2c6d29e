/*
 * Drives the machine, which turns code text into interpreter trees and then runs or type-checks
 * them, through a plug-in library loaded at run time. The first test wants a process with no
 * interpreter bound; later ones bind one with LoadInterpreter, and that binding is shared by the
 * whole process and outlives a test. The fixture binds again before its tests and gives them a
 * caller's scope. The probe opens the machine's inner state to the assertions, and WhatOf turns a
 * thrown failure into text so that messages compare as strings. Counters kept inside the plug-in
 * show which calls reached it.
 */
#include "interpreter/machine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/language.h"
#include "foundation/whaterror.h"
#include "foundation/continuefunction.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/enginevalues.h"
#include "interpreter/expression.h"
#include "interpreter/machinecallable.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/scopes.h"
#include "interpreter/variable.h"
#include "tests/support/language_guard.h"
#include "test_plugins.h"

namespace {

using ::testing::HasSubstr;

// A machine whose owned trees a test may look at.
class CMachineProbe : public CMVMachineCallable {
public:
    // Piece lists and argument lists fill m_trees, while a body parsed from a single text goes to
    // m_tree, so a machine can have trees here and still answer false to HasTree.
    std::size_t TreeCount() const { return m_trees.size(); }
    itp::CExpression* Tree(std::size_t i) const { return m_trees[i]; }
    std::size_t DeclCount() const { return ParamDecls().size(); }
    std::size_t ScopeCount() const { return ScopeDepth(); }
    bool HasTree() const { return m_tree != nullptr; }
    bool IsParsed() const { return m_parsed; }
    bool IsChecked() const { return m_checked; }
};

// The interpreter's error has a handler of its own because std::exception does not cover it; its
// code goes in front of the text, as in "ICppError 72: Wrong number ...". Other thrown types pass
// through to the test framework.
std::string WhatOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    } catch (const itp::CICppError& error) {
        return "ICppError " + std::to_string(error.m_code) + ": " + error.GetText();
    }
    return "no failure";
}

// Passed to LoadInterpreter so that its address can be read back from the plug-in.
bool StopNever() { return true; }

TEST(MachineTest, WithoutABoundInterpreterItsOperationsRaiseAnInternalError)
{
    // Once bound, the class scope stays set for the process, so after an earlier binding, for
    // instance in a shuffled run, the messages expected below would not come.
    if (CMVMachine::StaticGetClassScope() != nullptr)
        GTEST_SKIP() << "an interpreter is already bound in this process";
    const std::string notBound = "Internal error : Interpreter is not initialized";
    CMachineProbe machine;
    // The text must not be empty here: an empty one parses without an interpreter, as the end of
    // this test shows.
    EXPECT_EQ(WhatOf([&] { machine.Parse("a", nullptr); }), notBound);
    EXPECT_FALSE(machine.IsParsed());
    EXPECT_EQ(WhatOf([&] { machine.GetReturnVar(); }), notBound);
    EXPECT_EQ(WhatOf([&] { CMVMachine::SetState(std::wstring(L"label")); }), notBound);
    itp::CScopeBase* scope = nullptr;
    EXPECT_EQ(WhatOf([&] { machine.ExecuteDeclaration("x", scope); }), notBound);
    // Definitions and the class-wide queries answer neutrally instead.
    EXPECT_EQ(machine.ExecuteFuncdef("f", scope), scope);
    EXPECT_FALSE(CMVMachine::InitDynamicScanner(nullptr));
    CMVMachine::InitInterpreter();
    // Code that needs no interpreter still works.
    EXPECT_TRUE(machine.Parse("", nullptr));
    // The empty text counts as parsed, so running it raises nothing and gives a variable of value
    // type 0, even with a null scope.
    EXPECT_EQ(machine.Execute(nullptr).GetValType(), 0);
}

TEST(MachineTest, LoadInterpreterReportsEveryKindOfBadPlugin)
{
    struct Row {
        std::string kind;
        std::string expected;
    };
    // A kind selects a library file through TestPluginPath. In the first row the loop asks for
    // 1.7.5 and the library answers 1.7.6, so the message names the version found.
    const std::vector<Row> rows = {
        {"v176",
         "ICppError 102: Wrong version of \"kiv_ivalrun.dll\" : 1.7.6 - The "
         "kiv_ivalrun.dll and the kiv_engine.dll are installed in the WINDOWS system "
         "directory."},
        {"plain", "Internal error : Cast to TextPlugin Failed"},
        // A failure names the library file the loader was asked for.
        {"nullinit", TestPluginPath("nullinit") + " : plugin_init error"},
        {"throwinit", TestPluginPath("throwinit") + " : plugin_init error 1"},
    };
    for (const Row& row : rows) {
        const std::string path = TestPluginPath(row.kind);
        EXPECT_EQ(WhatOf([&] { CMVMachine::LoadInterpreter("1.7.5", path.c_str()); }), row.expected)
            << row.kind;
    }
    // The path and the separator are matched and the rest of the message is left open.
    const std::string noInit = TestPluginPath("noinit");
    EXPECT_THAT(WhatOf([&] { CMVMachine::LoadInterpreter("1.7.5", noInit.c_str()); }),
                HasSubstr(noInit + " : "));
}

TEST(MachineTest, TheInterpreterIsLoadedOnceAndInitialisedAtEveryBinding)
{
    CLanguageGuard language;
    const std::string path = TestPluginPath("good");
    // Initialisation runs at each binding, so its counter depends on the tests that ran before and
    // is compared as a difference. The plugin_init counter is compared with 1 outright, because
    // rebinding must not run it again.
    const int initsBefore = TestPluginCounter(path, "kiv_test_init_calls");
    // The language has to be set before the loading, since the plug-in records the one it receives
    // while being bound; German is expected to arrive as 1.
    SetCurrentLanguage(ELanguage::German);
    // The counters are read through the "good" path, so the checks hold only if
    // kInterpreterLibrary leads to that same loaded library.
    CMVMachine::LoadInterpreter("1.7.5", kInterpreterLibrary, &StopNever);
    CMVMachine::LoadInterpreter("1.7.5", kInterpreterLibrary, &StopNever);
    EXPECT_EQ(TestPluginCounter(path, "kiv_test_plugin_init_calls"), 1);
    EXPECT_EQ(TestPluginCounter(path, "kiv_test_init_calls"), initsBefore + 2);
    EXPECT_EQ(TestPluginCounter(path, "kiv_test_last_language"), 1);
    EXPECT_EQ(TestPluginFunction<ContinueFn (*)()>(path, "kiv_test_last_continue")(), &StopNever);
    EXPECT_NE(CMVMachine::StaticGetClassScope(), nullptr);
    const int resets = TestPluginCounter(path, "kiv_test_init_interpreter_calls");
    CMVMachine::InitInterpreter();
    EXPECT_EQ(TestPluginCounter(path, "kiv_test_init_interpreter_calls"), resets + 1);
}

class BoundMachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CMVMachine::LoadInterpreter("1.7.5");
        // The scope is built on the class scope, which exists only after the binding, so the two
        // statements cannot change places.
        m_local = std::make_unique<itp::CScopeLocal>(CMVMachine::StaticGetClassScope());
    }
    std::unique_ptr<itp::CScopeLocal> m_local;  // the caller's scope of each test
};

TEST_F(BoundMachineTest, ParsesOnceAndExecutesTheTree)
{
    CMachineProbe empty;
    // Running before any parse is an error, unlike running a parsed but empty body, which yields
    // value type 0.
    EXPECT_EQ(WhatOf([&] { empty.Execute(m_local.get()); }), "Internal error : not parsed");
    EXPECT_TRUE(empty.Parse("", nullptr));
    EXPECT_FALSE(empty.HasTree());
    EXPECT_EQ(empty.Execute(m_local.get()).GetValType(), 0);
    EXPECT_EQ(empty.CheckBodyTypes(m_local.get()).GetValType(), 0);
    // The type check sets its flag even though there was no tree to check.
    EXPECT_TRUE(empty.IsChecked());

    CMachineProbe machine;
    EXPECT_TRUE(machine.Parse("false", nullptr));
    EXPECT_TRUE(machine.Parse("true", nullptr));  // parsed already: nothing changes
    EXPECT_FALSE(machine.Execute(m_local.get()).AsBoolean());
    // Clearing the flag is what lets the next Parse replace the tree; without it the result would
    // stay false, as after the second call above.
    machine.SetParsed(false);
    EXPECT_TRUE(machine.Parse("true", nullptr));
    EXPECT_TRUE(machine.Execute(m_local.get()).AsBoolean());
}

TEST_F(BoundMachineTest, APieceListParsesEveryInterpretedPiece)
{
    CMachineProbe single;
    // Pieces alternate, starting with an exported one, so a list of one piece holds nothing to
    // interpret and still leaves the machine parsed.
    single.Parse(std::vector<std::string>{"exported"}, nullptr);
    EXPECT_EQ(single.TreeCount(), 0u);
    EXPECT_TRUE(single.IsParsed());

    CMachineProbe machine;
    // Indices 0 and 2 are exported and skipped; "false" at index 1 becomes tree 0 and "str" at
    // index 3 becomes tree 1.
    machine.Parse(std::vector<std::string>{"e0", "false", "e2", "str"}, nullptr);
    ASSERT_EQ(machine.TreeCount(), 2u);
    EXPECT_FALSE(machine.HasTree());
    EXPECT_FALSE(machine.Tree(0)->Eval(m_local.get()).AsBoolean());
    EXPECT_EQ(machine.Tree(1)->GetType(), itp::Code(itp::ETypeCode::Str));
}

TEST_F(BoundMachineTest, AnInterpreterFailureLeavesTheMachineUnparsed)
{
    CMachineProbe machine;
    EXPECT_EQ(WhatOf([&] { machine.Parse("throw", nullptr); }), "parse failed");
    // The flag is not set when the exception leaves Parse, so a later Parse is not mistaken for a
    // repeated one.
    EXPECT_FALSE(machine.IsParsed());
}

TEST_F(BoundMachineTest, TheReturnPartGetsTheVariableOnlyWhenItReturns)
{
    const itp::CVariable handed(new itp::CValueBoolConst(false), true);
    CMachineProbe silent;
    silent.Parse("a;b", nullptr);
    EXPECT_FALSE(silent.ExpectReturnFromNextNode());
    EXPECT_EQ(silent.TypecheckReturn(m_local.get(), handed).GetValType(), 0);
    // ExecuteReturn hands the variable over without asking.
    EXPECT_EQ(silent.ExecuteReturn(m_local.get(), handed).GetValue(), handed.GetValue());

    CMachineProbe returning;
    returning.Parse("a;b;return", nullptr);
    EXPECT_TRUE(returning.ExpectReturnFromNextNode());
    EXPECT_EQ(returning.TypecheckReturn(m_local.get(), handed).GetValue(), handed.GetValue());

    // A return that is the whole text differs from one after other statements: no return is
    // expected from a next node, and ExecuteReturn gives value type 0 instead of the handed
    // variable.
    CMachineProbe alone;
    alone.Parse("return", nullptr);
    EXPECT_FALSE(alone.ExpectReturnFromNextNode());
    EXPECT_EQ(alone.ExecuteReturn(m_local.get(), handed).GetValType(), 0);
}

TEST_F(BoundMachineTest, DeclarationsAndArgumentsAreParsedAndCounted)
{
    CMachineProbe machine;
    // Text made of white space alone counts as no declaration.
    machine.ParseParamDecls(" \t\r\n ", nullptr);
    EXPECT_EQ(machine.DeclCount(), 0u);
    machine.ParseParamExprs(" ", "callee", false, nullptr);  // not trimmed: reaches the plug-in
    EXPECT_EQ(machine.TreeCount(), 1u);

    machine.ParseParamDecls(" a, b\n", nullptr);
    EXPECT_EQ(machine.DeclCount(), 2u);
    // The count is compared after the expressions are parsed: three new trees replace the one from
    // before, and then 3 against 2 raises the error.
    EXPECT_EQ(WhatOf([&] { machine.ParseParamExprs("x, y, z", "callee", true, nullptr); }),
              "ICppError 72: Wrong number of (interpretable) arguments for : callee (2 expected, "
              "3 given)");
    EXPECT_EQ(machine.TreeCount(), 3u);  // the trees made stay
    // The type check compares the counts again on the stored trees, so the mismatch is reported
    // even though the failed parse left them behind.
    EXPECT_EQ(WhatOf([&] { machine.CheckParamTypes(m_local.get(), "callee"); }),
              "ICppError 72: Wrong number of (interpretable) arguments for : callee (2 expected, "
              "3 given)");
    // A callee set on the machine takes precedence over the name passed to the check, so "Item"
    // appears and "Top" does not.
    machine.SetCallee("Item");
    EXPECT_EQ(WhatOf([&] { machine.CheckParamTypes(m_local.get(), "Top"); }),
              "ICppError 72: Wrong number of (interpretable) arguments for : Item (2 expected, "
              "3 given)");
    EXPECT_FALSE(machine.IsChecked());

    // With two arguments for two declarations the count passes, and the check gets as far as the
    // type of the first one.
    machine.ParseParamExprs("str, y", "callee", true, nullptr);
    EXPECT_EQ(WhatOf([&] { machine.CheckParamTypes(m_local.get(), "callee"); }),
              "ICppError 18: It's not possible to convert \"str\" to \"bool\"");
    machine.ParseParamExprs("x, y", "callee", true, nullptr);
    // On success the scope passed in comes back and the machine becomes checked, which the failed
    // checks above did not do.
    EXPECT_EQ(machine.CheckParamTypes(m_local.get(), "callee"), m_local.get());
    EXPECT_TRUE(machine.IsChecked());

    std::ostringstream printed;
    machine.PrintParamExpr(0, printed, 0, 0);
    EXPECT_EQ(printed.str(), "x, y");
}

TEST_F(BoundMachineTest, ReturnTypesAskTheInterpreterWithTheVoidFlag)
{
    const std::string path = TestPluginPath("good");
    CMachineProbe machine;
    // An empty declaration means void, and checking it gives value type 0.
    machine.ParseReturntypeDecls("", nullptr);
    EXPECT_EQ(machine.GetReturntype(), itp::Code(itp::ETypeCode::Void));
    EXPECT_EQ(machine.CheckReturntype(m_local.get()).GetValType(), 0);
    EXPECT_TRUE(machine.GetReturnVar().AsBoolean());  // the plug-in echoes the void flag
    EXPECT_EQ(TestPluginCounter(path, "kiv_test_last_return_var_type"), 1);

    // Parsing again replaces the void type; the text is split into the type code Int and separate
    // const and reference flags.
    machine.ParseReturntypeDecls("const int&", nullptr);
    EXPECT_EQ(machine.GetReturntype(), itp::Code(itp::ETypeCode::Int));
    EXPECT_TRUE(machine.GetIsConstType());
    EXPECT_TRUE(machine.GetIsReference());
    EXPECT_FALSE(machine.GetReturnVar().AsBoolean());
    // The check asks for the declared type with the third value set.
    EXPECT_TRUE(machine.CheckReturntype(m_local.get()).AsBoolean());
    // 4 is the type code of int, just as 1 above is that of void.
    EXPECT_EQ(TestPluginCounter(path, "kiv_test_last_return_var_type"), 4);
}

TEST_F(BoundMachineTest, EachCallGetsALocalScopeUnderTheClassScope)
{
    CMachineProbe machine;
    machine.ParseParamDecls("a, b", nullptr);
    machine.ParseParamExprs("x, false", "callee", true, nullptr);
    // Arguments bind by position: "x" gives a the value true and "false" gives b the value false.
    // The new scope hangs under the class scope, not under the caller's m_local, so the callee
    // does not see the caller's names.
    itp::CScopeBase* local = machine.ParamsToNewScope(m_local.get());
    EXPECT_EQ(local->GetHigherScope(), CMVMachine::StaticGetClassScope());
    EXPECT_TRUE(local->Lookup("a", false).AsBoolean());
    EXPECT_FALSE(local->Lookup("b", false).AsBoolean());
    // Scopes pile up as in nested calls: with these two the depth is 3, and it falls only through
    // PopScope or PopAllScopes.
    machine.ParamsToNewScope(m_local.get());
    machine.ParamsToNewScope(m_local.get());
    EXPECT_EQ(machine.ScopeCount(), 3u);
    EXPECT_NE(machine.PopScope(), nullptr);
    machine.PopAllScopes();
    EXPECT_EQ(machine.ScopeCount(), 0u);
    // Popping an empty stack is allowed and answers null.
    EXPECT_EQ(machine.PopScope(), nullptr);
    machine.ParamsToNewScope(m_local.get());  // left for the destructor
}

}  // namespace
