// How control passes through a run, end to end: whole projects compiled from
// their readable source and run over texts with the real interpreter
// plug-in. Look-aheads that call productions, `return` in actions, EXIT in
// a sub-parse, BREAK from inside an IF branch or an option, the start
// production's parameter defaults and the nesting limit of sub-parses.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine/tests/run_fixture.h"
#include "tests/support/fake_progress.h"
#include "tests/support/small_stack.h"
#include "tests/support/temp_folder.h"

namespace {

using kiv_run_test::CRunLog;
using kiv_run_test::RunTest;

// What a run gave back: its text, its success flag and the callbacks'
// log without the document lines.
struct SRunResult {
    std::string text;
    bool success = false;
    std::string log;
};

class RunControl : public RunTest {
protected:
    SRunResult RunText(const std::string& input)
    {
        CRunLog::Clear();
        SRunResult run;
        m_appl.TransformText(input.c_str(), run.text, &run.success, "", "", "");
        for (const std::string& line : CRunLog::Lines())
            if (line != "begin " && line != "end") run.log += line + "\n";
        return run;
    }
};

// ---- look-ahead calls and the token buffer ----

// The IF asks whether P matches ahead; the parse then reads the same tokens,
// also those the look-ahead read without matching. `options` are further
// option lines.
std::string LookAheadProject(const std::string& options)
{
    return "[options]\nStartrule = S\nIgnoreChars = \" \"\n" + options + R"([token A]
a
[token B]
b
[token C]
c
[production S]
( IF ( P() ) A B {{ out << "pair "; }} ELSE A {{ out << "single "; }} ( C {{ out << "c "; }} )? END )* EOF
[production P]
A B
)";
}

TEST_F(RunControl, ALookAheadCallLeavesItsTokensForTheParseWithEitherBuffer)
{
    struct SRow {
        const char* input;
        const char* output;
    };
    const SRow rows[] = {
        {"a b", "pair "},
        {"a", "single "},
        {"a a b", "single pair "},
        {"a b a b a", "pair pair single "},
        {"a a a b a", "single single pair single "},
        {"a c a b", "single c pair "},
        {"a b a c", "pair single c "},
    };
    // The look-ahead buffer is on when the option is absent.
    for (const char* options : {"", "LATokenBuffer = 1\n", "LATokenBuffer = 0\n"}) {
        SCOPED_TRACE(options);
        Compile(LookAheadProject(options));
        for (const SRow& row : rows) {
            SCOPED_TRACE(row.input);
            const SRunResult run = RunText(row.input);
            EXPECT_EQ(run.text, row.output);
            EXPECT_TRUE(run.success);
            EXPECT_EQ(run.log, "");
        }
    }
}

// ---- return ----

TEST_F(RunControl, AReturnEndsTheChainOfItsAction)
{
    struct SRow {
        const char* name;
        const char* rules;
        const char* input;
        const char* output;
    };
    const SRow rows[] = {
        // The main production returns: "b" and EOF are not read.
        {"chain", "[production S returns=\"int\"]\n\"a\" {- return 5; -} \"b\" EOF\n", "a", ""},
        // A loop is left at once, and its followers are not read either.
        {"loop",
         "[production S]\n( \"a\" {{ out << \"a\"; }} | \"r\" {{ out << \"r\"; return; }} )*"
         " \"z\" {{ out << \"z\"; }} EOF\n",
         "a a r", "aar"},
        {"loop without return",
         "[production S]\n( \"a\" {{ out << \"a\"; }} | \"r\" {{ out << \"r\"; return; }} )*"
         " \"z\" {{ out << \"z\"; }} EOF\n",
         "a a z", "aaz"},
        // A called production's return ends that production only.
        {"called",
         "[production S]\n\"x\" Q \"z\" {{ out << \"z\"; }} EOF\n"
         "[production Q]\n\"q\" {{ out << \"q\"; return; }} \"z\" {{ out << \"Z\"; }}\n",
         "x q z", "qz"},
        // The value of a sub-parse is the first value returned.
        {"value",
         "[production S]\n\"go\" {{ out << V(\"a\"); }} EOF\n"
         "[production V returns=\"int\"]\n\"a\" {{ return 5; }} \"b\" {{ return 6; }}\n",
         "go", "5"},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        Compile(std::string("[options]\nStartrule = S\nIgnoreChars = \" \"\n") + row.rules);
        const SRunResult run = RunText(row.input);
        EXPECT_EQ(run.text, row.output);
        EXPECT_TRUE(run.success);
        EXPECT_EQ(run.log, "");
    }
}

// ---- EXIT in a sub-parse ----

TEST_F(RunControl, ASubParseEndedByAFailedExitDoesNotMatch)
{
    struct SRow {
        const char* rules;
        const char* output;
    };
    const SRow rows[] = {
        {"[production P]\nNUMBER EXIT\n", "0"},
        {"[production P]\nNUMBER EXIT OK\n", "1"},
        {"[production P]\nNUMBER\n", "1"},
        // The failure comes through a loop and a called production.
        {"[production P]\n( NUMBER EXIT )*\n", "0"},
        {"[production P]\nQ\n[production Q]\nNUMBER EXIT\n", "0"},
        // With a value the sub-parse answers its type's default.
        {"[production P returns=\"int\"]\n( NUMBER EXIT | \"a\" ) {{ return 7; }}\n", "0"},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.rules);
        Compile(
            std::string("[options]\nStartrule = S\nIgnoreChars = \" \"\n[token NUMBER]\n[0-9]+\n"
                        "[production S]\n\"x\" {{ out << P(\"12\"); }} EOF\n") +
            row.rules);
        const SRunResult run = RunText("x");
        EXPECT_EQ(run.text, row.output);
        EXPECT_TRUE(run.success);
        EXPECT_EQ(run.log, "");
    }
}

// ---- BREAK below a loop's body ----

struct SBreakRow {
    const char* input;
    const char* output;  // null: the run fails with a parse error
};

class BreakRun : public RunControl {
protected:
    // Runs the project of the one production S = `rule` over every row's input.
    void Expect(const std::string& rule, std::initializer_list<SBreakRow> rows)
    {
        Compile("[options]\nStartrule = S\nIgnoreChars = \" \"\n[production S]\n" + rule + "\n");
        for (const SBreakRow& row : rows) {
            SCOPED_TRACE(rule + " | " + row.input);
            const SRunResult run = RunText(row.input);
            if (row.output) {
                EXPECT_TRUE(run.success) << run.log;
                EXPECT_EQ(run.text, row.output);
                EXPECT_EQ(run.log, "");
            } else {
                EXPECT_FALSE(run.success);
                EXPECT_EQ(run.log.rfind("message ", 0), 0u) << run.log;
            }
        }
    }
};

TEST_F(BreakRun, ABreakInAnIfBranchLeavesTheLoopAndReadsTheLoopsFollowers)
{
    Expect(
        "( IF (true) \"b\" {{ out << \"b\"; }} BREAK END \"c\" {{ out << \"c\"; }} )*"
        " \"z\" {{ out << \"z\"; }} EOF",
        {{"b z", "bz"}, {"z", "z"}, {"b c z", nullptr}});
    Expect(
        "( IF (false) \"b\" ELSE \"e\" {{ out << \"e\"; }} BREAK END \"c\" {{ out << \"c\"; }} )*"
        " \"z\" {{ out << \"z\"; }} EOF",
        {{"e z", "ez"}, {"e c z", nullptr}});
}

TEST_F(BreakRun, ABreakInAnOptionLeavesTheLoopAndReadsTheLoopsFollowers)
{
    Expect(
        "( \"x\" {{ out << \"x\"; }} ( \"b\" {{ out << \"b\"; }} BREAK )? \";\" {{ out << \";\"; }} )*"
        " \"y\" {{ out << \"y\"; }} EOF",
        {{"x b y", "xby"}, {"x ; y", "x;y"}, {"x ; x b y", "x;xby"}, {"x b ; y", nullptr}});
}

// ---- the start production's parameters ----

TEST_F(RunControl, TheStartProductionsParametersStartWithTheirDefaults)
{
    Compile(R"([options]
Startrule = S
IgnoreChars = " "
[token NUMBER]
[0-9]+
[production S params="int n = 5, str s = \"x\", int m"]
NUMBER {{ out << n + xState.itg() << "|" << s << "|" << m; n = 0; }}
)");
    // Every run starts with the defaults again.
    for (int pass = 0; pass < 2; ++pass) {
        const SRunResult run = RunText("1");
        EXPECT_EQ(run.text, "6|x|0");
        EXPECT_TRUE(run.success);
        EXPECT_EQ(run.log, "");
    }
}

// ---- limits inside sub-parses ----

TEST_F(RunControl, ANestingLimitInsideSubParsesFailsTheRunWithItsMessage)
{
    Compile(R"([options]
Startrule = S
IgnoreChars = " "
MaxLAStackSize = 1000000
[token NUMBER]
[0-9]+
[production S]
NUMBER {{ out << P("1"); }}
[production P returns="int"]
NUMBER {{ return P("1") + 1; }}
)");
    const SRunResult run = RunText("1");
    EXPECT_FALSE(run.success);
    // The count or the stack left stops it, depending on the build's frame
    // sizes; either way the run fails with the limit's own text.
    EXPECT_TRUE(run.log == "exception too many nested productions (limit is 4096)\n" ||
                run.log ==
                    "exception too many nested productions (the thread's stack is exhausted)\n")
        << run.log;
    EXPECT_EQ(run.text, "");
}

// ---- rare events and nesting ----

// A host's own progress object hears every progress question, so that every
// step of the run meets the rare events (as it does with tracing or an
// observer). The run still keeps its nesting in frames of its own: on a
// thread with a small stack the JSON example reads arrays nested a thousand
// deep to the same text, and input nested a million deep ends with the
// nesting count's message, not the stack's.
TEST_F(RunControl, DeepInputWithAHostsProgressObjectTakesNoStackOfTheHostsThread)
{
    Compile(CTempFolder::Read(std::string(KIV_EXAMPLES_DIR) + "/json/project.mvs"));
    CFakeRunProgress progress;
    m_appl.SetRunProgress(&progress);
    const struct {
        int depth;
        bool success;
        const char* log;
    } kCases[] = {
        {1000, true, ""},
        {1000000, false, "message too many nested productions (limit is 4096)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.depth);
        const std::string text = std::string(static_cast<size_t>(c.depth), '[') +
                                 std::string(static_cast<size_t>(c.depth), ']');
        SRunResult run;
        test_support::RunOnThreadWithStack(test_support::kSmallThreadStack,
                                           [&] { run = RunText(text); });
        EXPECT_EQ(run.success, c.success) << run.log.substr(0, 400);
        EXPECT_EQ(run.log.rfind(c.log, 0), 0u) << run.log.substr(0, 400);
        EXPECT_EQ(run.log.find("stack"), std::string::npos) << run.log.substr(0, 400);
        if (c.success) {
            EXPECT_EQ(run.text, text + "\n");
        }
    }
    EXPECT_FALSE(progress.m_vCalls.empty());
    m_appl.SetRunProgress(nullptr);
}

// Comments nest: the inclusion production reads a comment wherever one
// starts, also inside a comment. Each comment runs in the run's frames, so
// comments nested thousands deep read on a thread with a small stack, and a
// million deep end with the nesting count's message, not the stack's.
TEST_F(RunControl, DeeplyNestedInclusionsTakeNoStackOfTheHostsThread)
{
    Compile(R"([options]
Startrule = S
IgnoreChars = " "
InclusionProd = Comment
LATokenBuffer = 0
[token NAME]
[a-z]+
[production S]
( NAME {{ out << xState.str() << ";"; }} )* EOF
[production Comment]
"/*" ( NAME )* "*/"
)");
    const struct {
        int depth;
        bool success;
        const char* log;
    } kCases[] = {
        {1, true, ""},
        {1000, true, ""},
        {3000, true, ""},
        {1000000, false, "message too many nested productions (limit is 4096)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.depth);
        std::string text = "a ";
        for (int level = 0; level < c.depth; ++level) text += "/* ";
        text += "x ";
        for (int level = 0; level < c.depth; ++level) text += "*/ ";
        text += "b";
        SRunResult run;
        test_support::RunOnThreadWithStack(test_support::kSmallThreadStack,
                                           [&] { run = RunText(text); });
        EXPECT_EQ(run.success, c.success) << run.log.substr(0, 400);
        EXPECT_EQ(run.log.rfind(c.log, 0), 0u) << run.log.substr(0, 400);
        EXPECT_EQ(run.log.find("stack"), std::string::npos) << run.log.substr(0, 400);
        if (c.success) {
            EXPECT_EQ(run.text, "a;b;");
        }
    }
}

}  // namespace
