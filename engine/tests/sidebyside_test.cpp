// Two application objects in one process, used in turns: each compiles its
// own project and runs it, and neither sees the other's compiled grammar,
// script names, options, inclusions, output, messages, events, progress
// displays or continue function.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/appl.h"
#include "engine/tests/run_fixture.h"
#include "foundation/limits.h"
#include "tests/support/fake_progress.h"
#include "tests/support/small_stack.h"

namespace {

using kiv_appl_test::Dump;
using kiv_appl_test::WriteProject;
using kiv_run_test::CRunLog;

// Sums; "#..." comments are an inclusion anywhere; the literal "do" is
// case-sensitive and `{{ }}` code runs (the project defaults). The script names `add` and `total`
// are the same as in kBeta, with other meanings.
constexpr char kAlpha[] = R"mvs([options]
Startrule = alpha
IgnoreChars = " "
InclusionProd = Comment
LATokenBuffer = 0
[token Num]
[0-9]+
[token Plus]
\+
[token CommentText]
#[^ ]*
[production Comment]
CommentText {= out << "(c)"; =}
[production alpha]
Num {= total = stoi(xState.str()); =}
( Plus Num {= total = add(total, stoi(xState.str())); =} )*
( "do" {= out << "do "; =} )?
EOF {{ out << "sum " << total; }}
[function add params="int a, int b" returns="int"]
return a + b;
[variable total returns="int"]
total = 0;
)mvs";

// Products; literals match in any case; a production called from script code.
constexpr char kBeta[] = R"mvs([options]
Startrule = beta
IgnoreChars = " "
CaseSensitive = 0
[token Num]
[0-9]+
[token Times]
\*
[production beta]
Num {= total = stoi(xState.str()); =}
( Times Num {= total = add(total, stoi(xState.str())); =} )*
( "do" {= out << "DO " << Twice("7", 7); =} )?
EOF {= out << " product " << total; =}
[production Twice params="int n" returns="int"]
Num {= return 2 * n; =}
[function add params="int a, int b" returns="int"]
return a * b;
[variable total returns="int"]
total = 1;
)mvs";

// Does not compile: the rule names a symbol that is nowhere defined. Its
// `{{ }}` code would not run.
constexpr char kBroken[] = R"mvs([options]
Startrule = gamma
Interpretable = 0
[token Word]
[a-z]+
[production gamma]
Word Missing EOF
)mvs";

// Counts to the number it reads in a script loop, which asks the host's
// continue function every few dozen passes.
constexpr char kCounter[] = R"mvs([options]
Startrule = counter
IgnoreChars = " "
[token Num]
[0-9]+
[production counter]
Num {= int i = 0; while (i < stoi(xState.str())) { i++; } out << "counted " << i; =}
EOF
)mvs";

// A hostile grammar: `levels` loops, each nested in the one before, as deep
// as one rule text allows or deeper. Without script code.
std::string Nested(int levels)
{
    std::string rule;
    for (int i = 0; i < levels; ++i) rule += "( \"a\" ";
    rule += "\"b\"";
    for (int i = 0; i < levels; ++i) rule += " )*";
    return "[options]\nStartrule = deep\nInterpretable = 0\n[production deep]\n" + rule + " EOF\n";
}

bool StopNow() { return false; }

// How many of `calls` name one of `names`.
long Naming(const std::vector<std::string>& calls, const std::vector<std::string>& names)
{
    return std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return call.find(" " + name + " ") != std::string::npos;
        });
    });
}

class SideBySide : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLanguage(ELanguage::English);
        CRunLog::Clear();
        CRunLog::Attach(m_alpha);
        CRunLog::Attach(m_beta);
    }

    bool Load(CMVAppl_Cl& appl, const std::string& source, const std::string& file)
    {
        const std::string path = WriteProject(m_folder, file, source);
        appl.NewProject();
        return appl.LoadProject(path);
    }

    // Loads and compiles; the log lines it caused are answered and dropped.
    std::string Compile(CMVAppl_Cl& appl, const std::string& source, const std::string& file,
                        bool expected = true)
    {
        EXPECT_TRUE(Load(appl, source, file)) << CRunLog::Joined();
        EXPECT_EQ(appl.CompileProject(), expected) << CRunLog::Joined() << Dump(appl);
        return Take();
    }

    // A text run with a fresh start scope; its output, then its log lines.
    static std::string Run(CMVAppl_Cl& appl, const std::string& text)
    {
        std::string result;
        appl.TransformTextToText(text.c_str(), true, true, "", result);
        return result + "\n" + Take();
    }

    // A text run that goes on in the start scope of the run before.
    static std::string RunInSameScope(CMVAppl_Cl& appl, const std::string& text)
    {
        std::string result;
        appl.TransformTextToText(text.c_str(), false, true, "", result);
        return result + "\n" + Take();
    }

    static std::string Take()
    {
        std::string lines = CRunLog::Joined();
        CRunLog::Lines().clear();
        return lines;
    }

    CLanguageGuard m_language;
    CTempFolder m_folder;
    CMVAppl_Cl m_alpha{"", true};
    CMVAppl_Cl m_beta{"", true};
};

TEST_F(SideBySide, EachApplicationRunsItsOwnProjectWhenCompilesAndRunsInterleave)
{
    Compile(m_alpha, kAlpha, "alpha.mvp");
    Compile(m_beta, kBeta, "beta.mvp");
    CRunLog::RecordParseEvents(true);

    EXPECT_EQ(Run(m_alpha, "1 + 2 #x + 3"),
              "(c)sum 6\n"
              "begin \n"
              "enter alpha\ntoken Num 0 0 1 0\n"
              "branch OptRep0_of_alpha 4\ntoken Plus 1 2 3 0\ntoken Num 3 4 5 0\n"
              "enter Comment\ntoken CommentText 5 6 8 0\nexit\nendbranch\n"
              "branch OptRep0_of_alpha 4\ntoken Plus 8 9 10 0\ntoken Num 10 11 12 0\nendbranch\n"
              "token EOF 12 12 12 0\nexit\nend\n");
    EXPECT_EQ(Run(m_beta, "2 * 3 * 4 DO"),
              "DO 14 product 24\n"
              "begin \n"
              "enter beta\ntoken Num 0 0 1 0\n"
              "branch OptRep0_of_beta 4\ntoken Times 1 2 3 0\ntoken Num 3 4 5 0\nendbranch\n"
              "branch OptRep0_of_beta 4\ntoken Times 5 6 7 0\ntoken Num 7 8 9 0\nendbranch\n"
              "branch Opt0_of_beta 3\ntoken \"do\" 9 10 12 0\nendbranch\n"
              "token EOF 12 12 12 0\nexit\nend\n");
    CRunLog::RecordParseEvents(false);
    // Again, after the other one ran: the same answers.
    EXPECT_EQ(Run(m_alpha, "4 + 5 do"), "do sum 9\nbegin \nend\n");
    EXPECT_EQ(Run(m_beta, "5 * 5"), " product 25\nbegin \nend\n");
}

// The script interpreter is one for the process: a run that goes on in its
// start scope after the other application ran gets that scope made anew
// with its own project's names, as after preprocessing.
TEST_F(SideBySide, ARunInTheSameScopeAfterTheOtherApplicationRanUsesItsOwnNames)
{
    Compile(m_alpha, kAlpha, "alpha.mvp");
    Compile(m_beta, kBeta, "beta.mvp");
    EXPECT_EQ(Run(m_alpha, "1 + 2"), "sum 3\nbegin \nend\n");
    EXPECT_EQ(Run(m_beta, "2 * 3"), " product 6\nbegin \nend\n");
    EXPECT_EQ(RunInSameScope(m_alpha, "2 + 5"), "sum 7\nbegin \nend\n");
    EXPECT_EQ(RunInSameScope(m_alpha, "2 + 6"), "sum 8\nbegin \nend\n");
    EXPECT_EQ(RunInSameScope(m_beta, "2 * 5 do"), "DO 14 product 10\nbegin \nend\n");
    EXPECT_EQ(RunInSameScope(m_alpha, "1 + 1 #c"), "(c)sum 2\nbegin \nend\n");
}

TEST_F(SideBySide, EachApplicationReportsItsOwnParseErrors)
{
    Compile(m_alpha, kAlpha, "alpha.mvp");
    Compile(m_beta, kBeta, "beta.mvp");

    // Upper-case "DO" is no literal of alpha's, and "+" no token of beta's.
    const std::string alpha = Run(m_alpha, "1 DO");
    const std::string beta = Run(m_beta, "1 + 2");
    EXPECT_NE(alpha.find(" alpha "), std::string::npos) << alpha;
    EXPECT_EQ(alpha.find(" beta "), std::string::npos) << alpha;
    EXPECT_NE(beta.find(" beta "), std::string::npos) << beta;
    EXPECT_EQ(beta.find(" alpha "), std::string::npos) << beta;
    EXPECT_NE(alpha.find("\nmessage "), std::string::npos) << alpha;
    EXPECT_NE(beta.find("\nmessage "), std::string::npos) << beta;
    EXPECT_EQ(Run(m_alpha, "1 + 1"), "sum 2\nbegin \nend\n");
}

TEST_F(SideBySide, ProjectsLoadedBeforeEitherCompilesKeepTheirOwnOptions)
{
    CMVAppl_Cl gamma("", true);
    ASSERT_TRUE(Load(m_alpha, kAlpha, "alpha.mvp"));
    ASSERT_TRUE(Load(m_beta, kBeta, "beta.mvp"));
    ASSERT_TRUE(Load(gamma, kBroken, "gamma.mvp"));
    ASSERT_TRUE(m_alpha.CompileProject()) << Dump(m_alpha);
    ASSERT_TRUE(m_beta.CompileProject()) << Dump(m_beta);
    Take();

    // alpha's literal stays case-sensitive and its `{{ }}` code runs,
    // although beta's and gamma's options were read later.
    const std::string upper = Run(m_alpha, "3 DO");
    EXPECT_EQ(upper.find("do sum"), std::string::npos) << upper;
    EXPECT_NE(upper.find("\nmessage "), std::string::npos) << upper;
    EXPECT_EQ(Run(m_alpha, "3 do"), "do sum 3\nbegin \nend\n");
    EXPECT_EQ(Run(m_beta, "3 Do"), "DO 14 product 3\nbegin \nend\n");
}

TEST_F(SideBySide, AFailedCompileOfOneLeavesTheOtherRunning)
{
    Compile(m_alpha, kAlpha, "alpha.mvp");
    Compile(m_beta, kBeta, "beta.mvp");
    const std::string failed = Compile(m_beta, kBroken, "gamma.mvp", false);
    EXPECT_NE(Dump(m_beta).find("Missing"), std::string::npos) << Dump(m_beta) << failed;
    EXPECT_TRUE(m_alpha.GetErrorCount() == 0 || !m_alpha.HasStrongErrors()) << Dump(m_alpha);

    EXPECT_EQ(Run(m_alpha, "2 + 2 #c"), "(c)sum 4\nbegin \nend\n");
    // beta has no compiled project now: its run fails, alone.
    std::string result = "left over";
    EXPECT_STREQ(m_beta.TransformTextToText("2 * 2", true, true, "", result), "");
    Take();
    EXPECT_EQ(Run(m_alpha, "7"), "sum 7\nbegin \nend\n");
}

// Each application object reports to the displays it was given: the
// other's compilations and runs, in between, reach neither of them.
TEST_F(SideBySide, EachApplicationsProgressDisplaysSeeOnlyItsOwnCompilesAndRuns)
{
    CFakeCompilerProgress alphaCompile;
    CFakeRunProgress alphaRun;
    CFakeRunProgress betaRun;
    m_alpha.SetCompilerProgress(&alphaCompile);
    m_alpha.SetRunProgress(&alphaRun);
    m_beta.SetRunProgress(&betaRun);

    Compile(m_beta, kBeta, "beta.mvp");
    EXPECT_TRUE(alphaCompile.m_vCalls.empty());
    Compile(m_alpha, kAlpha, "alpha.mvp");
    EXPECT_GT(Naming(alphaCompile.m_vCalls, {"alpha", "Comment"}), 0);
    EXPECT_EQ(Naming(alphaCompile.m_vCalls, {"beta", "Twice"}), 0);
    const std::size_t compileCalls = alphaCompile.m_vCalls.size();
    Compile(m_beta, kBeta, "beta.mvp");
    EXPECT_EQ(alphaCompile.m_vCalls.size(), compileCalls);

    // A run reports each percent of its input once, to its own display only.
    EXPECT_EQ(Run(m_alpha, "1 + 2"), "sum 3\nbegin \nend\n");
    EXPECT_EQ(alphaRun.m_nSteps, 100);
    EXPECT_EQ(betaRun.m_nSteps, 0);
    EXPECT_EQ(Run(m_beta, "2 * 3 * 4"), " product 24\nbegin \nend\n");
    EXPECT_EQ(alphaRun.m_nSteps, 100);
    EXPECT_EQ(betaRun.m_nSteps, 100);
    // A stop answered by beta's display ends beta's run, not alpha's.
    betaRun.m_nStopAtStep = betaRun.m_nSteps + 1;
    const std::string stopped = Run(m_beta, "5 * 5");
    EXPECT_EQ(stopped.find("product"), std::string::npos) << stopped;
    EXPECT_EQ(Run(m_alpha, "4 + 5"), "sum 9\nbegin \nend\n");
    EXPECT_EQ(alphaRun.m_nSteps, 200);

    m_alpha.SetCompilerProgress(nullptr);
    m_alpha.SetRunProgress(nullptr);
    m_beta.SetRunProgress(nullptr);
}

// The continue function is each application's own: alpha's stop answer
// ends alpha's script loop, while beta's run of the same project, before
// and after it, asks nobody and counts to the end.
TEST_F(SideBySide, OneApplicationsContinueFunctionNeverStopsTheOthersRun)
{
    EXPECT_EQ(m_alpha.SetContinueFunction(&StopNow), &StopNow);
    Compile(m_alpha, kCounter, "alpha.mvp");
    Compile(m_beta, kCounter, "beta.mvp");
    EXPECT_EQ(m_beta.GetContinueFunction(), nullptr);

    EXPECT_EQ(Run(m_beta, "1000"), "counted 1000\nbegin \nend\n");
    const std::string stopped = Run(m_alpha, "1000");
    EXPECT_EQ(stopped.find("counted"), std::string::npos) << stopped;
    EXPECT_EQ(Run(m_beta, "1000"), "counted 1000\nbegin \nend\n");
    EXPECT_EQ(RunInSameScope(m_beta, "300"), "counted 300\nbegin \nend\n");
    m_alpha.SetContinueFunction(nullptr);
    EXPECT_EQ(Run(m_alpha, "1000"), "counted 1000\nbegin \nend\n");
}

// A compile that fails on a depth limit gives back every level it entered,
// also when it fails deep inside a walk of the grammar analysis (on a small
// stack, where the graph's nesting and the analysis walks run out of stack
// before the rule parser does): the other application's run and compile, in
// between, work as before, and so does the failed one's next project, also
// when it is as deep as a rule text may be.
TEST_F(SideBySide, ADepthLimitHitInOnesCompileLeavesTheOthersCompileAndRunWorking)
{
    Compile(m_beta, kBeta, "beta.mvp");
    const struct {
        std::size_t stack;  // 0: the test's own thread
        int levels;
        bool mustFail;  // else it fails where the thread's stack is too small
        const char* error;
    } kCases[] = {
        {0, limits::kMaxRuleTextNesting + 1, true, "rule text nested too deeply (limit is 500)"},
        {test_support::kSmallThreadStack, 50, false, "(the thread's stack is exhausted)"},
        {test_support::kSmallThreadStack, 75, false, "(the thread's stack is exhausted)"},
        // Compiles in every build: the walks it needs keep their levels on
        // the heap (see Boundary.BracketsNestedToTheLimitAreReadOnASmallStack).
        {test_support::kSmallThreadStack, limits::kMaxRuleTextNesting, false,
         "(the thread's stack is exhausted)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.levels) + " levels");
        ASSERT_TRUE(Load(m_alpha, Nested(c.levels), "deep.mvp")) << CRunLog::Joined();
        bool compiled = true;
        if (c.stack == 0)
            compiled = m_alpha.CompileProject();
        else
            test_support::RunOnThreadWithStack(c.stack,
                                               [&] { compiled = m_alpha.CompileProject(); });
        Take();
        if (c.mustFail) {
            EXPECT_FALSE(compiled);
        }
        if (!compiled) {
            EXPECT_NE(Dump(m_alpha).find(c.error), std::string::npos) << Dump(m_alpha);
        }

        EXPECT_EQ(Run(m_beta, "2 * 3 do"), "DO 14 product 6\nbegin \nend\n");
        Compile(m_beta, kBeta, "beta.mvp");
        EXPECT_EQ(Run(m_beta, "4 * 5"), " product 20\nbegin \nend\n");
        Compile(m_alpha, Nested(limits::kMaxRuleTextNesting - 1), "deeper.mvp");
        Compile(m_alpha, kAlpha, "alpha.mvp");
        EXPECT_EQ(Run(m_alpha, "1 + 2"), "sum 3\nbegin \nend\n");
    }
}

}  // namespace
