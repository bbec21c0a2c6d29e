// Text runs of the application object, end to end: a project compiled from
// its readable source runs over a text with the real interpreter plug-in,
// and every host callback is recorded in order.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/engine.h"
#include "engine/tests/run_fixture.h"
#include "foundation/whaterror.h"
#include "runtime/mv_xerces.h"

namespace {

using kiv_run_test::CRunLog;
using kiv_run_test::RunTest;

// Each token echoes itself in brackets of its kind; the input must end.
// `options` are further option lines.
std::string EchoProject(const std::string& options = "")
{
    return "[options]\nIgnoreChars = \" \"\n" + options + R"([token A]
a
[token B]
b
[production p]
( A {{ out << "<" << xState.str() << ">"; }} | B {{ out << "[" << xState.str() << "]"; }} )+ EOF
)";
}
const std::string kEcho = EchoProject();

using TextRun = RunTest;

TEST_F(TextRun, TheActionsOutputIsTheResultBetweenTheDocumentEvents)
{
    Compile(kEcho);
    EXPECT_EQ(Run("a b a"), "<a>[b]<a>");
    EXPECT_EQ(CRunLog::Joined(), "begin \nend\n");
}

TEST_F(TextRun, AParseErrorKeepsTheOutputBeforeItAndReportsKind5)
{
    Compile(kEcho);
    EXPECT_EQ(Run("a c"), "<a>");
    ASSERT_EQ(CRunLog::Lines().size(), 3u) << CRunLog::Joined();
    EXPECT_EQ(CRunLog::Lines()[0], "begin ");
    EXPECT_EQ(CRunLog::Lines()[1].rfind("message \"EOF\" expected in \"p\"", 0), 0u);
    EXPECT_NE(CRunLog::Lines()[1].find(" 5 65"), std::string::npos);
    EXPECT_EQ(CRunLog::Lines()[2], "end");
}

// How a run ends: its rule, its input, what it wrote, the callbacks it
// raised and the success flag the caller gets back.
struct SEndRow {
    const char* name;
    const char* rule;
    const char* input;
    const char* result;
    const char* log;
    bool success;
};

constexpr char kEndProject[] = R"([options]
IgnoreChars = " "
[token A]
a
[token B]
b
[production p]
)";

// Test names in CTest show the row's name only.
void PrintTo(const SEndRow& row, std::ostream* out) { *out << row.name; }

class RunEnd : public RunTest, public ::testing::WithParamInterface<SEndRow> {};

TEST_P(RunEnd, EndsWithItsCallbacksAndSuccess)
{
    const SEndRow& row = GetParam();
    Compile(std::string(kEndProject) + row.rule + "\n");
    std::string result;
    bool success = true;
    m_appl.TransformText(row.input, result, &success, "", "", "");
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(CRunLog::Joined(), row.log);
    EXPECT_EQ(success, row.success);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RunEnd,
    ::testing::Values(
        SEndRow{"ReadToTheEnd", "A {{ out << 1; }} B {{ out << 2; }}", "a b", "12", "begin \nend\n",
                true},
        SEndRow{"ParseError", "A {{ out << 1; }} B {{ out << 2; }}", "a a", "1",
                "begin \nmessage \"B\" expected in \"p\" 0 1 p unknown symbol 5 65\nend\n", false},
        SEndRow{"FailedExit", "A {{ out << 1; }} ( B EXIT )?", "a b a", "1",
                "begin \nmessage exit 2 3 p EXIT 2 0\nend\n", false},
        SEndRow{"ExitOkWithInputLeft", "A {{ out << 1; }} ( B EXIT OK )?", "a b a", "1",
                "begin \nend\n", true},
        SEndRow{"UnopenableRedirection",
                "A {{ out << 1; xState.RedirectOutput(\"/no-such-folder/x\", false, false);"
                " out << 2; }}",
                "a", "1", "begin \nexception cannot open file\nend\n", false},
        SEndRow{"DivisionByZero", "A {{ int z = 0; out << 1; out << 1 / z; }}", "a", "1",
                "begin \nexception Division by zero\nend\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Script code reads the six texts of its run: text runs have no source or
// target name, the roots and configuration are the object's, the extra
// text the call's.
TEST_F(TextRun, ScriptCodeReadsTheTextsOfItsRun)
{
    Compile(std::string(kEndProject) +
            "A {{ out << xState.SourceName() << \"|\" << xState.TargetName() << \"|\""
            " << xState.SourceRoot() << \"|\" << xState.TargetRoot() << \"|\""
            " << xState.ConfigParam() << \"|\" << xState.ExtraParam(); }}\n");
    m_appl.SetSourceRoot("in");
    m_appl.SetTargetRoot("out");
    m_appl.SetConfigParam("cfg");
    EXPECT_EQ(Run("a", "more"), "||in|out|cfg|more");
    std::string result;
    bool success = false;
    m_appl.TransformText("a", result, &success, "src.txt", "tgt.txt", "x");
    EXPECT_EQ(result, "src.txt|tgt.txt|in|out|cfg|x");
    EXPECT_TRUE(success);
    EXPECT_EQ(CRunLog::Joined(), "begin \nend\nbegin src.txt\nend\n");
}

// The narrow output stream of the application object, as the run-time
// plug-in writes to it.
std::ostream& RunOutput(CMVAppl_Cl& appl)
{
    return appl.GetEngine()->GetParseState().GetPlugin()->out();
}

TEST_F(TextRun, AFailedOutputStreamStopsTheRunBeforeTheDocumentEvents)
{
    Compile(kEcho);
    RunOutput(m_appl).setstate(std::ios::badbit);
    std::string result = "old";
    bool success = true;
    m_appl.TransformText("a", result, &success, "", "", "");
    EXPECT_EQ(result, "");
    // The run and its text result each find the stream failed.
    EXPECT_EQ(CRunLog::Joined(), "exception stream error\nexception stream error\n");
    EXPECT_FALSE(success);
}

TEST_F(TextRun, AUtf8TargetIsReportedAndTheTextStillReturned)
{
    Compile(EchoProject("TargetEncoding = 1\n"));
    EXPECT_EQ(Run("a b"), "<a>[b]");
    EXPECT_EQ(CRunLog::Joined(),
              "exception the text result is written as UTF-8 (TargetEncoding 1)\nbegin \nend\n");
}

// Neither a project that failed to compile nor one never compiled runs. The
// engine a failed compilation leaves behind is refused quietly (the
// compilation has told its errors): an empty text, and the tree form answers
// false. Without any engine both forms raise the internal error that file
// runs raise, for the interface object to report.
TEST_F(TextRun, NoRunStartsWithoutASuccessfulCompilationOfItsOwn)
{
    const std::string bad = kiv_appl_test::WriteProject(m_folder, "bad.mvp", R"([token A]
a
[production bad]
A Missing
)");
    const std::string good = kiv_appl_test::WriteProject(m_folder, "good.mvp", kEcho);
    struct Row {
        const char* name;
        std::string path;
        bool compile;
    };
    for (const Row& row : {Row{"failed", bad, true}, Row{"not compiled", good, false}}) {
        SCOPED_TRACE(row.name);
        m_appl.NewProject();
        ASSERT_TRUE(m_appl.LoadProject(row.path));
        if (row.compile) {
            ASSERT_FALSE(m_appl.CompileProject());
        }
        CRunLog::Clear();
        if (row.compile) {
            EXPECT_EQ(Run("a"), "");
            EXPECT_FALSE(m_appl.TransformTextToTree("a", true, true, ""));
        } else {
            ASSERT_EQ(m_appl.GetEngine(), nullptr);
            const auto expectMissingEngine = [](auto&& run, const char* what) {
                try {
                    run();
                    ADD_FAILURE() << what << " did not throw";
                } catch (const CWhatErrorInternal& error) {
                    EXPECT_STREQ(error.what(), "Internal error : engine == NULL") << what;
                }
            };
            expectMissingEngine([&] { Run("a"); }, "text run");
            expectMissingEngine([&] { m_appl.TransformTextToTree("a", true, true, ""); },
                                "tree run");
        }
        EXPECT_EQ(CRunLog::Joined(), "");
    }
}

// A and B each add an element of their name to the run's document.
const std::string kTree = R"([options]
IgnoreChars = " "
DOMPrettyPrint = 0
DOMWriteDeclaration = 0
[token A]
a
[token B]
b
[production p]
( A {{ dnode n = xState.GetRootNode().AddChild("a"); }}
| B {{ dnode n = xState.GetRootNode().AddChild("b"); }} )+ EOF
)";

TEST_F(TextRun, ATreeRunLeavesItsDocumentUntilTheNextRunBegins)
{
    Compile(kTree);
    const auto document = [this] {
        std::ostringstream xml;
        m_appl.GetEngine()->GetXmlWriter()->WriteToStream(xml);
        return xml.str();
    };
    EXPECT_TRUE(m_appl.TransformTextToTree("a b a", true, true, ""));
    EXPECT_NE(m_appl.GetEngine()->GetParseState().GetDocument(), nullptr);
    EXPECT_EQ(document(), "<root><a/><b/><a/></root>");
    // The same start scope and document holder: only the new input's
    // release keeps the first run's elements out.
    EXPECT_TRUE(m_appl.TransformTextToTree("b", false, true, ""));
    EXPECT_EQ(document(), "<root><b/></root>");
    CRunLog::Clear();
    EXPECT_FALSE(m_appl.TransformTextToTree("b c", false, true, ""));
    EXPECT_EQ(CRunLog::Joined(),
              "begin \nmessage \"EOF\" expected in \"p\" 0 1 p Rep0_of_p 5 65\nend\n");
}

const std::string kCounter = R"([options]
IgnoreChars = " "
[token A]
a
[production p]
A {{ n = n + 1; out << n; }}
[variable n returns="int"]
n = 0;
)";

TEST_F(TextRun, OnlyAFreshStartScopeStartsTheVariablesAgain)
{
    Compile(kCounter);
    EXPECT_EQ(Run("a"), "1");
    EXPECT_EQ(RunInSameScope("a"), "2");
    EXPECT_EQ(RunInSameScope("a"), "3");
    EXPECT_EQ(Run("a"), "1");
}

TEST_F(TextRun, TheParseEventsArriveBetweenTheDocumentEventsInInputOrder)
{
    Compile(kEcho);
    CRunLog::RecordParseEvents(true);
    EXPECT_EQ(Run("a b"), "<a>[b]");
    // Token lines: scan start, start, end (offsets), whether skipped.
    EXPECT_EQ(CRunLog::Joined(),
              "begin \nenter p\n"
              "branch Rep0_of_p 5\ntoken A 0 0 1 0\nendbranch\n"
              "branch Rep0_of_p 5\ntoken B 1 2 3 0\nendbranch\n"
              "token EOF 3 3 3 0\nexit\nend\n");
}

// The project's event functions see the same events as the host, in the
// same order, at every depth of nested productions: "+" entering, "-"
// leaving a production, "<" and ">" around a branch, "t" for each token.
TEST_F(TextRun, TheScriptsEventFunctionsSeeWhatTheHostSeesAtEveryDepth)
{
    Compile(R"([options]
IgnoreChars = " "
[token A]
a
[production p]
( q )+ EOF
[production q]
"[" ( q )* "]" | A
[function OnEnterProduction]
out << "+";
[function OnExitProduction]
out << "-";
[function OnBeginBranch]
out << "<";
[function OnEndBranch]
out << ">";
[function OnAcceptToken]
out << "t";
)");
    CRunLog::RecordParseEvents(true);
    const std::string output = Run("[[[[[a]]]]] a [a [a [[a]]] a]");
    // The host's events, written as the functions write theirs.
    std::string host;
    for (const std::string& line : CRunLog::Lines()) {
        const std::string kind = line.substr(0, line.find(' '));
        if (kind == "enter") host += "+";
        if (kind == "exit") host += "-";
        if (kind == "branch") host += "<";
        if (kind == "endbranch") host += ">";
        if (kind == "token") host += "t";
    }
    EXPECT_NE(host.find("<+t<+t<+t<+t<+t"), std::string::npos) << host;  // five deep
    EXPECT_EQ(output, host);
}

// A warning an action records is reported after the run's end, once: the
// next run in the same start scope reports only its own.
TEST_F(TextRun, RecordedMessagesAreReportedAfterTheirRunOnly)
{
    Compile(std::string(kEndProject) + "A ( B {{ xState.AddWarning(\"seen b\"); }} )?\n");
    EXPECT_EQ(Run("a b"), "");
    EXPECT_EQ(CRunLog::Joined(), "begin \nend\nmessage seen b 2 3 p Opt0_of_p 3 0\n");
    CRunLog::Clear();
    EXPECT_EQ(RunInSameScope("a"), "");
    EXPECT_EQ(CRunLog::Joined(), "begin \nend\n");
}

// S's action sub-parses a text with Outer, whose action sub-parses one
// with Inner: calls nest as deep as "MaxLAStackSize" allows.
std::string NestedProject(const std::string& options)
{
    return "[options]\n" + options + R"([token a]
a
[production S]
a {{ out << Outer("a"); }}
[production Outer returns="int"]
a {{ return Inner("a") + 1; }}
[production Inner returns="int"]
a {{ return 41; }}
)";
}

TEST_F(TextRun, ProductionsCalledFromScriptCodeNestInARun)
{
    struct Row {
        const char* options;
        const char* result;
        const char* log;
    };
    const Row rows[] = {
        {"", "42", "begin \nend\n"},
        {"MaxLAStackSize = 1\n", "42", "begin \nend\n"},
        // The inner call is refused with its report, which stops the outer
        // sub-parse: no match, and the report goes with the sub-parse.
        {"MaxLAStackSize = 0\n", "0", "begin \nend\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.options);
        Compile(NestedProject(row.options), "S.mvp");
        EXPECT_EQ(Run("a"), row.result);
        EXPECT_EQ(CRunLog::Joined(), row.log);
    }
}

// The variable's start value cannot be computed: only a run's start scope,
// which defines the element scripts, finds that out.
const std::string kBadVariable = R"([options]
IgnoreChars = " "
[token A]
a
[production p]
A
[variable n returns="int"]
int z = 0;
n = 1 / z;
)";

TEST_F(TextRun, ARunWithoutAStartScopeFailsWithAReportedError)
{
    m_appl.EnableActions(false);
    Compile(kBadVariable);
    EXPECT_EQ(Run("a"), "");
    EXPECT_EQ(CRunLog::Joined(), "exception Division by zero\n");
    CRunLog::Clear();
    bool success = true;
    std::string result;
    m_appl.TransformInputText(result, &success, "", "", /*newScope=*/false, true, "");
    EXPECT_EQ(result, "");
    EXPECT_FALSE(success);
    EXPECT_EQ(CRunLog::Joined(), "exception no start scope for the run\n");
    EXPECT_FALSE(m_appl.TransformTextToTree("a", false, true, ""));
}

}  // namespace
