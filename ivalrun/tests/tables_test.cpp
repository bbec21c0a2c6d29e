// Function tables run by the real plug-in: the init procedure that fills
// them, the call by node label with and without a default, and the errors
// of entries, calls and parameters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/continuefunction.h"
#include "ivalrun/tests/script_run.h"

namespace {

using ivalrun_test::RunScript;

// Each test starts from a freshly initialised interpreter holding four script functions. Tests
// fill tables with them through Function and Table and then call the tables from scripts by way of
// RunScript.
class TablesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CMVMachine::LoadInterpreter("1.7.5"); }
    void SetUp() override
    {
        CMVMachine::InitInterpreter();
        // The two results differ on purpose: k + 1 against 100 + k tells which function a table
        // call reached. noNode lacks the leading node parameter and text returns a str, which
        // serves the refusal rows.
        Function("onA", "node n, int k", "int", "return k + 1;");
        Function("onAny", "node n, int k", "int", "return 100 + k;");
        Function("noNode", "int k", "int", "return k;");
        Function("text", "node n", "str", "return n.label();");
    }

    // Defines a script function element (its machine must outlive the calls).
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the order a definition reads
    void Function(const char* name, const char* params, const char* result, const char* body)
    {
        // Parameters, result type and body are all parsed into the machine before ExecuteFuncdef
        // enters it under its name in the class scope.
        auto machine = std::make_unique<CMVMachineCallable>();
        machine->ParseParamDecls(params, nullptr);
        machine->ParseReturntypeDecls(result, nullptr);
        machine->Parse(body, nullptr);
        machine->ExecuteFuncdef(name, CMVMachine::StaticGetClassScope());
        // Moving the unique_ptr leaves the machine at its address, also when the vector grows, so
        // the definition stays valid until the fixture goes.
        m_machines.push_back(std::move(machine));
    }

    // Defines table `name` of `type` with init procedure `init`; the error
    // text "error <id>" when the procedure fails, else "".
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the order a definition reads
    std::string Table(const char* name, const char* type, const char* init)
    {
        // Parsing and running the init procedure share one try block, so errors of both kinds end
        // as the same text. A machine that failed is destroyed on return; one that succeeded is
        // kept for later calls.
        auto machine = std::make_unique<CMVMachineCallable>();
        try {
            machine->ParseReturntypeDecls(type, nullptr);
            machine->Parse(init, nullptr);
            machine->ExecuteFunTableInit(name, CMVMachine::StaticGetClassScope());
        } catch (const itp::CICppError& error) {
            return "error " + std::to_string(error.m_code);
        }
        m_machines.push_back(std::move(machine));
        return "";
    }

    // Owns the machines behind all functions and tables a test defined through the helpers.
    std::vector<std::unique_ptr<CMVMachineCallable>> m_machines;
};

// Table t has an entry for "a" and, under the empty label, a default; u has the entry only, so
// label "b" finds nothing there.
TEST_F(TablesTest, ACallRunsTheFunctionOfTheNodesLabelOrTheDefault)
{
    ASSERT_EQ(Table("t", "int_mstrfun", "t.add(\"a\", onA); t.add(\"\", onAny);"), "");
    ASSERT_EQ(Table("u", "int_mstrfun", "u.add(\"a\", onA);"), "");
    ASSERT_EQ(Table("s", "str_mstrfun", "s.add(\"\", text);"), "");
    // This prefix is 50 characters long, which fixes the error offsets below: 50 is the first
    // character of a row and 57 the name after "return ".
    const char* kNodes = "node a; a.setLabel(\"a\"); node b; b.setLabel(\"b\"); ";
    struct Row {
        const char* code;
        const char* result;
    };
    // First row: t(a, 1) runs onA and gives 2, t(b, 2) falls to onAny and gives 102, so 2 * 1000 +
    // 102 is 2102. Second row: 2 + 6 is 8.
    const Row rows[] = {
        {"return t(a, 1) * 1000 + t(b, 2);", "2102"},
        {"int r = t(a, 1); return r + u(a, 5);", "8"},
        {"return s(b) + s(a);", "ba"},
        // a label without entry in a table without default
        {"return u(b, 1);", "error 31 at 57"},
        // only the init procedure may add
        {"t.add(\"c\", onA);", "error 36 at 50"},
        {"return t(1, 2);", "error 33 at 57"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RunScript(std::string(kNodes) + row.code), row.result) << row.code;
}

TEST_F(TablesTest, AnEntryTakesEveryArgumentInOrderAndConvertedToItsParameter)
{
    // Each parameter has its own decimal place, so a swapped or lost argument changes the result.
    Function("three", "node n, int a, double b, int c = 7", "int", "return a * 100 + b * 10 + c;");
    Function("six", "node n, int a, int b, int c, int d, char e", "int",
             "return (((a * 10 + b) * 10 + c) * 10 + d) * 1000 + e;");
    ASSERT_EQ(Table("few", "int_mstrfun", "few.add(\"\", three);"), "");
    ASSERT_EQ(Table("many", "int_mstrfun", "many.add(\"\", six);"), "");
    struct Row {
        const char* code;
        const char* result;
    };
    // few(a, 1, 2.5) is 100 + 25 + the default 7, so 132. The 300 passed for a char wraps to 44,
    // giving 1234044. The last row calls another table while the arguments of many are being
    // gathered, and then many again with zeros, which must add nothing.
    const Row rows[] = {
        {"return few(a, 1, 2.5);", "132"},
        {"return few(a, 1, 2, 3);", "123"},
        {"return many(a, 1, 2, 3, 4, 300);", "1234044"},
        {"return many(a, 4, 3, 2, few(a, 0, 0, 1), 65) + many(a, 0, 0, 0, 0, 0);", "4321065"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RunScript("node a; a.setLabel(\"a\"); " + std::string(row.code)), row.result)
            << row.code;
}

TEST_F(TablesTest, ATableCalledBeforeItsInitProcedureRanHasNoDefault)
{
    CMVMachineCallable element;
    element.ParseReturntypeDecls("int_mstrfun", nullptr);
    // Only declares the name; no init procedure runs, so the table is empty. The call then fails
    // with 31, the code for a label without entry, at offset 15 where "early" begins.
    element.ExecuteDeclaration("early", CMVMachine::StaticGetClassScope());
    EXPECT_EQ(RunScript("node n; return early(n, 1);"), "error 31 at 15");
}

TEST_F(TablesTest, EntriesOfTheWrongSignatureAreRefusedByTheInitProcedure)
{
    struct Row {
        const char* type;
        const char* init;
        const char* error;
    };
    // The result type must be the one the table's type names: an int function is refused for bool
    // as well as for str. The last row shows that mstrfun accepts functions returning int.
    const Row rows[] = {
        {"int_mstrfun", "x.add(\"a\", noNode);", "error 33"},
        {"mstrfun", "x.add(\"a\", text);", "error 30"},
        {"str_mstrfun", "x.add(\"a\", onA);", "error 70"},
        {"bool_mstrfun", "x.add(\"a\", onA);", "error 70"},
        {"mstrfun", "x.add(\"a\", onA); x.add(\"b\", onAny);", ""},
    };
    for (const Row& row : rows) {
        CMVMachine::InitInterpreter();
        // Every row defines x anew, so the interpreter is initialised again and the four functions
        // are defined again for it.
        SetUp();
        EXPECT_EQ(Table("x", row.type, row.init), row.error) << row.type << ": " << row.init;
    }
}

TEST_F(TablesTest, ATableIsNeverAParameter)
{
    // The last declaration puts the table second, so the check has to go past an ordinary first
    // parameter.
    for (const char* decl : {"mstrfun t", "int_mstrfun t", "int k, dnode_mstrfun t"}) {
        CMVMachineCallable machine;
        // Outside the try block, since the declaration itself must parse; the refusal is expected
        // only when the parameters are put into the scope.
        machine.ParseParamDecls(decl, nullptr);
        itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
        try {
            machine.DefaultParamsToScope(&scope);
            // Reached only when nothing was thrown.
            ADD_FAILURE() << decl;
        } catch (const itp::CICppError& error) {
            EXPECT_EQ(error.m_code, 29) << decl;
        }
    }
}

}  // namespace
