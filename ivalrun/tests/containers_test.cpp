// Vectors, maps and their cursors run by the real plug-in: their operations,
// copies, type codes and errors, and cursors that outlive a change of their
// container.
#include <gtest/gtest.h>

#include <string>

#include "foundation/continuefunction.h"
#include "ivalrun/tests/script_run.h"

namespace {

using ivalrun_test::RunScript;

// The plug-in is loaded once for the suite, and InitInterpreter runs before each test. Rows inside
// one test share that interpreter.
class ContainersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CMVMachine::LoadInterpreter("1.7.5"); }
    void SetUp() override { CMVMachine::InitInterpreter(); }
};

// Results are compared as text; a failing script yields its error number and a zero-based
// character offset. In `vstr v; return v[-1];` the indexed `v` sits at 8 + 7 = 15, hence `error 37
// at 15`, while an unknown member is reported at its own name, as `key` at 17.
TEST_F(ContainersTest, SnippetsGiveTheirResultOrTheirErrorAndOffset)
{
    struct Row {
        const char* code;
        const char* result;
    };
    // Many results are several values run together, so read them piece by piece. In the `810` row
    // the front goes from 7 to 8, the back is popped, then size 1 and empty 0 follow. `210` is 1 +
    // 1 = 2, then 1 * 10. `4294967295` is 1 - 2 wrapped in 32 unsigned bits. In these rows a
    // cursor goes stale when its container gains or loses an element or is assigned to, even where
    // an insertion into a std::map would leave iterators valid; copying from the container leaves
    // the cursor usable.
    const Row rows[] = {
        // a word count, then a cursor walk in key order
        {"mstrint m; str text = \"b a c a b a\"; str w;"
         " for (unsigned int i = 0; i <= text.size(); i++) {"
         "   if (i == text.size() || text[i] == ' ') { if (!w.empty()) m[w] += 1; w = \"\"; }"
         "   else w += text[i]; }"
         " str r; for (mstrint::cursor c = m.begin(); c != m.end(); ++c)"
         "   r += c.key() + \"=\" + itos(c.value()) + \" \";"
         " return r;",
         "a=3 b=2 c=1 "},
        {"vstr v; v.push_back(\"a\"); v.push_back(\"b\"); v.insert(1, \"x\"); v[0] = \"z\"; v.erase(2);"
         " return v[0] + v[1] + itos(v.size());",
         "zx2"},
        {"vint v; v.push_back(7); v.push_back(8); v.front() += 1; v.back() = 1; v.pop_back();"
         " return itos(v.front()) + itos(v.size()) + itos(v.empty());",
         "810"},
        // containers hold their elements by value; a copy is a new container
        {"vint a; a.push_back(1); vint b = a; b[0] = 5; b.push_back(2);"
         " return itos(a[0]) + itos(a.size()) + itos(b[0]) + itos(b.size());",
         "1152"},
        {"mstrstr a; a[\"k\"] = \"v\"; mstrstr b; b = a; b[\"k\"] = \"w\"; return a[\"k\"] + b[\"k\"];",
         "vw"},
        {"int x = 3; vint v; v.push_back(x); x = 4; return v[0];", "3"},
        {"mstrstr m; m[\"k\"] = \"v\";"
         " return itos(m.find(\"x\") == m.end()) + m.find(\"k\").value() + itos(m.count(\"k\"));",
         "1v1"},
        {"vint v; v.push_back(1); v.push_back(2);"
         " for (vint::cursor c = v.begin(); c != v.end(); c++) c.value() *= 10; return v[0] + v[1];",
         "30"},
        {"mstrint m; m[\"a\"] = 1; m[\"b\"] = 2; mstrint::cursor c = m.end(); --c; return c.key();",
         "b"},
        // m[k] inserts the default, as in C++
        {"mstrdbl m; double d = m[\"x\"]; return itos(m.size()) + dtos(d);", "10"},
        {"mstrint m; m[\"a\"] = 1; int n = m.erase(\"a\") + m.erase(\"a\"); return itos(n) + itos(m.empty());",
         "11"},
        // counts read in conditions and arithmetic keep their unsigned kind
        {"mstrint m; vint v; v.push_back(1); if (v.empty() || m.size() != 0) return \"no\";"
         " int n = v.size() + m.empty(); return itos(n) + itos(v.size() * 10);",
         "210"},
        {"vint v; v.push_back(1); return v.size() - 2;", "4294967295"},
        {"vnode v; node n; n.setLabel(\"a\"); v.push_back(n); v[0].setLabel(\"b\"); return n.label();",
         "b"},
        {"vbool v; v.push_back(2); vchar c; c.push_back('q'); return itos(v[0]) + c[0];", "1q"},
        // errors: index out of range, empty vectors, ends and stale cursors are 37
        {"vstr v; v.push_back(\"a\"); return v[1];", "error 37 at 33"},
        {"vstr v; return v[-1];", "error 37 at 15"},
        {"vint v; v.pop_back();", "error 37 at 8"},
        {"vint v; return v.front();", "error 37 at 15"},
        {"vint v; v.insert(1, 5);", "error 37 at 8"},
        {"vint v; v.erase(0);", "error 37 at 8"},
        {"mstrint m; return m.end().value();", "error 37 at 18"},
        {"vint v; v.push_back(1); vint::cursor c = v.end(); c++;", "error 37 at 50"},
        {"vint v; v.push_back(1); vint::cursor c = v.begin(); v.push_back(2); return c.value();",
         "error 37 at 75"},
        {"mstrint m; m[\"a\"] = 1; mstrint::cursor c = m.find(\"a\"); m.erase(\"a\"); return c.value();",
         "error 37 at 77"},
        {"mstrint m; m[\"a\"] = 1; mstrint::cursor c = m.begin(); m[\"b\"] = 2; ++c;",
         "error 37 at 66"},
        {"mstrint m; mstrint::cursor c = m.begin(); mstrint n; n = m; return itos(c == m.begin());",
         "1"},
        {"mstrint m; m[\"a\"] = 1; mstrint::cursor c = m.begin(); mstrint n; m = n; return c.key();",
         "error 37 at 79"},
        {"vint::cursor c; return c.value();", "error 37 at 23"},
        // type errors
        {"vint v; v.push_back(\"a\");", "error 18 at 20"},
        {"mstrint m; return m[1];", "error 18 at 20"},
        {"vint v; out << v;", "error 35 at 15"},
        {"vint v; return v.key();", "error 60 at 17"},
        {"vint v; return v.size(1);", "error 72 at 15"},
        {"const vint v; v.push_back(1);", "error 26 at 16"},
        {"vint v; mstrint m; v = m;", "error 18 at 23"},
        {"vint::cursor c; mstrint::cursor d; return c == d;", "error 22 at 42"},
    };
    // EXPECT_EQ goes on after a mismatch, so one run reports each failing script by its code.
    for (const Row& row : rows) EXPECT_EQ(RunScript(row.code), row.result) << row.code;
}

// The type found by checking alone must equal the type of the value that running yields. The last
// row shows that indexing gives the element's type, not the container's: `m["a"]` in a `mstruint`
// is `unsigned int`.
TEST_F(ContainersTest, ValuesReportTheirTypeCodes)
{
    struct Row {
        const char* code;
        const char* type;
    };
    const Row rows[] = {
        {"vdbl v; return v;", "vdbl"},
        {"mstrnode m; return m;", "mstrnode"},
        {"vuint v; return v.begin();", "vuint::cursor"},
        {"mstrchar m; return m.find(\"a\");", "mstrchar::cursor"},
        {"mstruint m; return m[\"a\"];", "unsigned int"},
    };
    for (const Row& row : rows) {
        CMVMachineCallable machine;
        machine.Parse(row.code, nullptr);
        // Each row gets a new scope, since rows declare the same names `v` and `m` with different
        // types.
        itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
        EXPECT_EQ(itp::TypeName(machine.CheckBodyTypes(&scope).GetValType()), row.type) << row.code;
        EXPECT_EQ(itp::TypeName(machine.Execute(&scope).GetValType()), row.type) << row.code;
    }
}

// Each RunScript call is a separate action, so the count can pass from one to the next only
// through the element declared in the class scope.
TEST_F(ContainersTest, AnElementMapKeepsItsContentsAcrossActionsAndAReturnedCopyIsIndependent)
{
    CMVMachineCallable element;
    element.ParseReturntypeDecls("mstrint", nullptr);
    element.ExecuteDeclaration("counts", CMVMachine::StaticGetClassScope());
    // The missing key starts at 0, so the first action gives 1; the second gives 2 only if the map
    // survived. Writing 9 to a local copy must then leave 2 in place.
    EXPECT_EQ(RunScript("counts[\"a\"] += 1; return counts[\"a\"];"), "1");
    EXPECT_EQ(RunScript("counts[\"a\"] += 1; return counts[\"a\"];"), "2");
    EXPECT_EQ(RunScript("mstrint copy = counts; copy[\"a\"] = 9; return counts[\"a\"];"), "2");

    // An action that changes an element container cannot serve as a look-ahead.
    CMVMachineCallable machine;
    machine.Parse("int n = counts.size(); counts.clear();", nullptr);
    itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
    // Clears earlier diagnostics so that the final expectation sees only what this check records.
    scope.ClearDiagnostics();
    machine.CheckBodyTypes(&scope);
    EXPECT_TRUE(scope.GetDiagnostics(1));
}

// Keeping the container alive is separate from keeping the cursor valid: a vector that changes
// still makes its cursors stale, as rows of the first test show, so here it is left unchanged
// after `begin()`.
TEST_F(ContainersTest, ACursorKeptInAnElementOutlivesTheActionThatMadeItsContainer)
{
    CMVMachineCallable element;
    element.ParseReturntypeDecls("vstr::cursor", nullptr);
    element.ExecuteDeclaration("kept", CMVMachine::StaticGetClassScope());
    // Reads through the cursor while `v` still exists, which shows that the assignment to `kept`
    // works before the next action relies on it.
    EXPECT_EQ(RunScript("vstr v; v.push_back(\"x\"); kept = v.begin(); return kept.value();"), "x");
    // The local vector is gone with its action; the cursor still holds it.
    EXPECT_EQ(RunScript("return kept.value();"), "x");
}

}  // namespace
