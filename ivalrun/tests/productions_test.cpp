// Productions called from script code, the interpreter's side: look-aheads
// in conditions and sub-parses in statements, run against a stand-in for the
// engine's production object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/continuefunction.h"
#include "interpreter/itp_pstateplugin.h"
#include "ivalrun/tests/script_run.h"
#include "runtime/message.h"
#include "tests/support/exprprod_double.h"

namespace {

using ivalrun_test::RunScript;
using kiv_test::CExprProdDouble;
using Calls = std::vector<std::string>;

// Gets the value from the interpreter itself: the number is spelled out, parsed as an expression
// and run in a fresh scope, so a double's action returns the same kind of variable that script
// code computes.
itp::CVariable Int(int32_t value)
{
    CMVMachineCallable machine;
    machine.ParseExpression(std::to_string(value), nullptr);
    itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
    return machine.Execute(&scope);
}

// Script code finds the three productions by name in the static class scope, where SetUp registers
// them anew for each test after InitInterpreter. The interpreter library is loaded once for the
// suite. Each test has its own doubles, so recorded calls and flags such as `exhausted` do not
// carry over.
class ProductionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CMVMachine::LoadInterpreter("1.7.5"); }
    void SetUp() override
    {
        CMVMachine::InitInterpreter();
        Define(m_num, "int factor", "int", m_numMachine);
        Define(m_check, "", "", m_checkMachine);
        Define(m_ahead, "", "", m_aheadMachine);
    }
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the order a definition reads
    void Define(CExprProdDouble& production, const char* params, const char* result,
                CMVMachineCallable& machine)
    {
        // Parameters and return type have to be in the machine before ExecuteProddef, which
        // publishes the name with what was parsed so far.
        machine.ParseParamDecls(params, nullptr);
        machine.ParseReturntypeDecls(result, nullptr);
        // The name is chosen by the double's address. Whatever is neither m_num nor m_check
        // becomes "Ahead", so a further double needs its own branch here.
        const char* name = &production == &m_num     ? "Num"
                           : &production == &m_check ? "Check"
                                                     : "Ahead";
        machine.ExecuteProddef(name, &production, CMVMachine::StaticGetClassScope());
    }

    // Whether the condition `text` holds; its machine is checked, then run.
    bool Condition(const std::string& text)
    {
        // Check and run share one scope here, whereas RunScript uses a separate one for each.
        // Exceptions pass through to the caller, which the exhausted-stack test relies on.
        CMVMachineCallable machine;
        machine.ParseExpression(text, nullptr);
        itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
        machine.CheckBodyTypes(&scope);
        return machine.Execute(&scope).AsBoolean();
    }

    // Num(text, factor): the number the text spells, times the factor.
    CExprProdDouble m_num{[this](CExprProdDouble::State&, itp::CScopeBase* scope, bool) {
        // The factor is looked up by its declared parameter name in the scope handed to the
        // action, so renaming it in SetUp breaks this lookup. With text "21" and factor 2 the
        // result is 42.
        return Int(std::stoi(m_num.CurrentText()) * scope->LookupRef("factor")->AsInteger());
    }};
    // Check(text): matches "ok" only (a mismatch stops the state).
    CExprProdDouble m_check{[this](CExprProdDouble::State& state, itp::CScopeBase*, bool) {
        // The empty variable is returned in both cases; script code sees the outcome only through
        // the state, as 1 for "ok" and 0 for "no".
        if (m_check.CurrentText() != "ok") state.SetState(7);
        return itp::CVariable();
    }};
    // Ahead(): a look-ahead that matches the input "ahead".
    CExprProdDouble m_ahead{
        [this](CExprProdDouble::State& state, itp::CScopeBase*, bool lookAhead) {
            // Guards the call path: running Ahead as a sub-parse on a text would fail the test
            // here.
            EXPECT_TRUE(lookAhead);
            if (m_ahead.CurrentText() != "ahead") state.SetState(8);
            return itp::CVariable();
        }};
    CMVMachineCallable m_numMachine;
    CMVMachineCallable m_checkMachine;
    CMVMachineCallable m_aheadMachine;
};

TEST_F(ProductionsTest, ASubParseRunsOnItsTextWithArgumentsAndYieldsTheValue)
{
    // The text is put together at run time, so the sub-parse must receive the variable's current
    // value "21" and not a literal from the code.
    EXPECT_EQ(RunScript("str t = \"2\"; t += \"1\"; return Num(t, 2);"), "42");
    EXPECT_EQ(m_num.calls,
              (Calls{"IsStackExhausted", "NewParseState 21", "Eval", "DelParseState"}));
    // The text was still there when its state went (read at deletion).
    EXPECT_EQ(m_num.texts, (Calls{"21"}));
    // A depth of zero means that each state made was also deleted.
    EXPECT_EQ(m_num.Depth(), 0u);
}

TEST_F(ProductionsTest, AProductionWithoutValueYieldsWhetherItMatched)
{
    EXPECT_EQ(RunScript("return Check(\"ok\");"), "1");
    EXPECT_EQ(RunScript("return Check(\"no\");"), "0");
}

TEST_F(ProductionsTest, ALookAheadInAConditionAnswersWhetherTheInputMatches)
{
    EXPECT_TRUE(Condition("Ahead()"));
    EXPECT_EQ(m_ahead.calls, (Calls{"IsStackExhausted", "NewParseState look-ahead",
                                    "Eval look-ahead", "DelParseState"}));
    // The double's input is switched between two runs, so the same condition is parsed again and
    // now meets a text that does not match.
    m_ahead.lookAheadInput = "other";
    EXPECT_FALSE(Condition("Ahead()"));  // the stopped state answers false
}

TEST_F(ProductionsTest, AnExhaustedStackRaisesTheLookAheadErrorAndMakesNoState)
{
    m_ahead.exhausted = true;
    EXPECT_THROW(Condition("Ahead()"), morva::CMV_ParseError);
    // The stack is asked before any state is made, so the list has neither NewParseState nor
    // DelParseState.
    EXPECT_EQ(m_ahead.calls, (Calls{"IsStackExhausted", "ThrowNoAheadProgress look-ahead"}));
    m_num.exhausted = true;
    try {
        // RunScript turns only CICppError into a result text, so the parse error reaches the catch
        // below. Without the ADD_FAILURE a run that raises nothing would pass unnoticed.
        RunScript("return Num(\"1\", 1);");
        ADD_FAILURE() << "no error";
    } catch (const morva::CMV_ParseError& error) {
        EXPECT_EQ(std::string(error.GetText()),
                  "Probably infinite regress in sub-parser (stack site exceeded)");
    }
    EXPECT_EQ(m_num.Depth(), 0u);
}

TEST_F(ProductionsTest, AFailureInsideTheProductionStillDeletesItsState)
{
    // The throw leaves from inside Eval, after the state was made, so the deletion has to happen
    // while the exception unwinds.
    CExprProdDouble failing{[](CExprProdDouble::State&, itp::CScopeBase*, bool) -> itp::CVariable {
        throw morva::CMV_ParseError("failed", 0, 0, "", "", 8);
    }};
    CMVMachineCallable machine;
    machine.ExecuteProddef("Failing", &failing, CMVMachine::StaticGetClassScope());
    EXPECT_THROW(RunScript("bool b = Failing(\"x\");"), morva::CMV_ParseError);
    EXPECT_EQ(failing.Depth(), 0u);
    EXPECT_EQ(failing.calls.back(), "DelParseState");
}

TEST_F(ProductionsTest, CallsAreCheckedAgainstTheProductionsDeclaration)
{
    struct Row {
        const char* code;
        const char* result;
    };
    // Offsets count from zero: "return " takes seven characters, so the call starts at 7 and the
    // "x" in the last row at 16. A missing or non-text first argument is error 18 at the call, a
    // wrong number of further arguments error 72, and a wrong kind of factor error 18 at that
    // argument.
    const Row rows[] = {
        {"return Num();", "error 18 at 7"},
        {"return Num(1, 2);", "error 18 at 7"},
        {"return Num(\"1\");", "error 72 at 7"},
        {"return Num(\"1\", 2, 3);", "error 72 at 7"},
        {"return Num(\"1\", \"x\");", "error 18 at 16"},
    };
    for (const Row& row : rows) EXPECT_EQ(RunScript(row.code), row.result) << row.code;

    // A sub-parse runs actions: code with one is no look-ahead; a look-ahead is.
    struct Mark {
        const char* code;
        bool expression;
        bool marked;
    };
    for (const Mark& mark :
         {Mark{"bool b = Check(\"ok\");", false, true}, Mark{"Ahead()", true, false}}) {
        CMVMachineCallable machine;
        if (mark.expression)
            machine.ParseExpression(mark.code, nullptr);
        else
            machine.Parse(mark.code, nullptr);
        itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
        // Cleared right before the check, so that the mark read afterwards comes from this code
        // alone.
        scope.ClearDiagnostics();
        machine.CheckBodyTypes(&scope);
        EXPECT_EQ(scope.GetDiagnostics(1), mark.marked) << mark.code;
    }
}

// Records what script code reports to the name oracle.
class CRecordingOracle final : public CItp_PStatePlugin {
public:
    CRecordingOracle() : CItp_PStatePlugin(false, nullptr, nullptr, nullptr) {}
    bool AddStartProdUsedByItp(const std::string& name) override
    {
        return Record("sub-parse " + name);
    }
    bool AddUsedLookAheadStartProd(const std::string& name) override
    {
        return Record("look-ahead " + name);
    }
    bool AddFuncUsedByItp(const std::string& name) override { return Record("function " + name); }
    bool AddVarUsedByItp(const std::string& name) override { return Record("variable " + name); }
    Calls reports;

private:
    // Accepts each name and keeps repeats, so the list shows every report in order, including a
    // second one for the same variable.
    bool Record(const std::string& report)
    {
        reports.push_back(report);
        return true;
    }
};

TEST_F(ProductionsTest, TheUsesOfProductionsFunctionsAndElementsAreReportedToTheOracle)
{
    CRecordingOracle oracle;
    // The oracle is installed here and not passed to the parse calls, which all get a null
    // pointer; the reports reach it nevertheless.
    CMVMachine::InitDynamicScanner(&oracle);
    CMVMachineCallable counter;
    counter.ParseReturntypeDecls("int", nullptr);
    counter.ExecuteDeclaration("counter", CMVMachine::StaticGetClassScope());
    CMVMachineCallable twice;
    twice.ParseParamDecls("int n", nullptr);
    twice.ParseReturntypeDecls("int", nullptr);
    twice.Parse("return 2 * n;", nullptr);
    twice.ExecuteFuncdef("twice", CMVMachine::StaticGetClassScope());

    EXPECT_TRUE(Condition("Ahead()"));
    // twice(1) is 2 and Num("3", 1) is 3, which makes 5. `counter` is reported twice, once for the
    // assignment and once for the return, while `local` is not reported at all.
    EXPECT_EQ(RunScript("int local = 1; counter = twice(local) + Num(\"3\", 1); return counter;"),
              "5");
    // Productions are reported as the code is parsed, functions and element
    // variables as it is checked.
    EXPECT_EQ(oracle.reports, (Calls{"look-ahead Ahead", "sub-parse Num", "variable counter",
                                     "function twice", "variable counter"}));
    // The oracle is a local object, so it is uninstalled before it goes out of scope; otherwise
    // the interpreter would be left with a dangling pointer.
    CMVMachine::InitDynamicScanner(nullptr);
}

}  // namespace
