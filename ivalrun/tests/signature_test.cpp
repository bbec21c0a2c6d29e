// The signatures of the built-in methods, checked alike for all four kinds
// of object that have them: `str`, `xState`, `node` and the heap kinds
// (containers, dnode). An argument of the wrong kind is error 18 at the
// argument, a wrong number of arguments error 72 at the call, and the
// declared result type is what the call yields.
#include <gtest/gtest.h>

#include <string>

#include "foundation/continuefunction.h"
#include "ivalrun/tests/script_run.h"

namespace {

using ivalrun_test::RunScript;

class MethodSignatureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CMVMachine::LoadInterpreter("1.7.5"); }
    void SetUp() override { CMVMachine::InitInterpreter(); }
};

TEST_F(MethodSignatureTest, ArgumentsAreCheckedAgainstTheDeclaredKinds)
{
    struct Row {
        const char* code;
        const char* result;
    };
    const Row rows[] = {
        // str: a text parameter takes a str or a char, a number parameter any number
        {"str s = \"abc\"; return s.find('b');", "1"},
        {"str s = \"abc\"; return s.find(\"c\", 1);", "2"},
        {"str s = \"abc\"; return s.find(1);", "error 18 at 29"},
        {"str s = \"abc\"; return s.substr(true);", "bc"},
        {"str s = \"abc\"; return s.substr(1.5, 1);", "b"},
        {"str s = \"abc\"; return s.substr(\"1\");", "error 18 at 31"},
        {"str s = \"abc\"; return s.substr();", "error 72 at 22"},
        {"str s = \"abc\"; s.append('x'); return s;", "abcx"},
        {"str s = \"abc\"; return s.replace(0, 1, 2);", "error 18 at 38"},
        {"str s = \"abc\"; s.clear(1); return s;", "error 72 at 15"},
        // xState: a number, a bool and a str parameter
        {"return xState.str(\"1\");", "error 18 at 18"},
        {"return xState.str(1, \"b\");", "error 18 at 21"},
        {"xState.AddToken(\"a\", 1);", "error 18 at 21"},
        {"xState.PushIndent();", "error 72 at 0"},
        {"xState.str(1, true, 2);", "error 72 at 0"},
        // node: a node, a number and a str parameter
        {"node n; n.setLabel(1); return n.label();", "error 18 at 19"},
        {"node n; n.setId(\"x\");", "error 18 at 16"},
        {"node n; return n.addChildFirst(1);", "error 18 at 31"},
        {"node n; n.addChildLast(\"x\", \"y\", \"z\");", "error 72 at 8"},
        {"node n; n.addChildLast(\"x\", \"y\"); return n.childCount();", "1"},
        // heap kinds: the element type of the container, an index, a key
        {"vint v; v.push_back(\"x\");", "error 18 at 20"},
        {"vint v; v.push_back('x'); v.insert(0, 2.5); return itos(v[0]) + itos(v.size());", "22"},
        {"vint v; v.erase(\"0\");", "error 18 at 16"},
        {"mstrint m; return m.count(1);", "error 18 at 26"},
        {"mstrint m; m[\"k\"] = 1; return m.count(\"k\");", "1"},
        {"vint v; v.push_back(1, 2);", "error 72 at 8"},
    };
    for (const Row& row : rows) EXPECT_EQ(RunScript(row.code), row.result) << row.code;
}

}  // namespace
