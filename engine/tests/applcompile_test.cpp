// Compiling through the application object: the choice of the start rule,
// the tokens' expressions before any engine, the exceptions a compilation
// turns into diagnostics, the resets of compiled data, and whole projects
// compiled by the real engine and interpreter.
#include "engine/appl.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/tests/appl_fixture.h"
#include "foundation/ids_hlpctx_map.h"
#include "foundation/language.h"
#include "foundation/mverror.h"
#include "foundation/whaterror.h"
#include "grammar/production_link.h"
#include "foundation/continuefunction.h"
#include "persistence/objectex.h"
#include "project/token.h"
#include "runtime/message.h"
#include "tests/support/language_guard.h"
#include "tests/support/temp_folder.h"

namespace {

using kiv_appl_test::CCallbackLog;
using kiv_appl_test::CTestAppl;
using kiv_appl_test::Dump;
using kiv_appl_test::kConv;
using kiv_appl_test::States;
using kiv_appl_test::WriteProject;

// Each test writes a small project text to a temporary folder, loads it through the application
// object and compiles it, then checks the answer, the engine, the state flags, the diagnostic list
// and the log of host callbacks. Failures leave by two roads, the diagnostic list and the
// exception callback, and many tests check that one road was taken and the other stayed empty.
// Some tests use the real engine and interpreter from end to end, others throw from a hook once
// the engine exists or set parse states by hand. The callback log is static and outlives a test,
// so it is cleared before each one.
class ApplCompile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Expected messages are compared as literal English texts, so the language is fixed before
        // anything can report.
        SetCurrentLanguage(ELanguage::English);
        CCallbackLog::Clear();
        m_appl.SetOnException(&CCallbackLog::OnException);
    }

    // Loads `source` as the project file "conv.mvp", as the library does.
    void Load(const std::string& source, const std::string& file = "conv.mvp")
    {
        // Table tests load row after row into the same m_appl, so every load begins with a new
        // project.
        m_appl.NewProject();
        // A failing ASSERT_TRUE returns from this helper only; the calling test goes on with its
        // next statement.
        ASSERT_TRUE(m_appl.LoadProject(WriteProject(m_folder, file, source)));
    }

    // Members are built in this order before SetUp runs, so the guard exists before the language
    // is changed. They are destroyed in reverse: the application object goes while its folder is
    // still there.
    CLanguageGuard m_language;
    CTempFolder m_folder;
    CTestAppl m_appl;
};

// ---- the start rule ------------------------------------------------------------------

struct StartRuleRow {
    const char* startrule;    // the option's value; null: absent
    const char* productions;  // production names, blank-separated
    // An empty text means that the project ends up with no start rule.
    const char* expected;
};

TEST_F(ApplCompile, TheStartRuleIsTheOptionsProductionElseTheOneNamedLikeTheFile)
{
    const StartRuleRow rows[] = {
        {nullptr, "conv other", "conv"},
        {nullptr, "other", ""},
        {"other", "conv other", "other"},
        {"conv", "conv other", "conv"},
        // An option naming a missing production leaves no start rule,
        // even with a production named like the project.
        {"missing", "conv other", ""},
    };
    for (const StartRuleRow& row : rows) {
        std::string source = "[options]\n";
        // A null value writes no line at all, which tests an absent option and not one with an
        // empty value.
        if (row.startrule) source += std::string("Startrule = ") + row.startrule + "\n";
        source += "[token A]\n\"a\"\n";
        std::string names = row.productions;
        // Writes one production per name. For "conv other" the first pass takes 0 to 4; the second
        // starts at 5, where find answers npos and std::min turns that into the length 10. Then
        // `at` becomes 11 and the loop ends.
        for (std::size_t at = 0; at < names.size();) {
            const std::size_t end = std::min(names.find(' ', at), names.size());
            source += "[production " + names.substr(at, end - at) + "]\nA\n";
            at = end + 1;
        }
        Load(source);
        EXPECT_EQ(m_appl.GetProjectStartRuleName(), row.expected)
            << (row.startrule ? row.startrule : "(none)") << " / " << row.productions;
    }
}

TEST_F(ApplCompile, WithoutAStartRuleOnExceptionHearsMessage32AndNoEngineIsMade)
{
    // Two ways to have no start rule: the option names a missing production, or there is no option
    // and no production is named like the file.
    for (const char* options : {"Startrule = missing\n", ""}) {
        CCallbackLog::Clear();
        // The counter belongs to m_appl, which both rows share, so it has to start from zero for
        // the check below to speak of this row alone.
        m_appl.m_newEngines = 0;
        // The production "conv" exists only in the first row.
        Load(std::string("[options]\n") + options + "[token A]\n\"a\"\n" +
             (*options ? "[production conv]\nA\n" : "[production other]\nA\n"));
        EXPECT_FALSE(m_appl.CompileProject()) << options;
        // The message names the project, taken from "conv.mvp", and not the production that was
        // asked for.
        EXPECT_EQ(CCallbackLog::Exceptions(),
                  (std::vector<std::string>{"No start rule set in project: conv"}))
            << options;
        EXPECT_EQ(m_appl.m_newEngines, 0) << options;
        EXPECT_EQ(m_appl.GetEngine(), nullptr) << options;
        EXPECT_EQ(m_appl.GetSelected(), "") << options;
    }
}

TEST_F(ApplCompile, WithoutAStartRuleAndWithoutOnExceptionTheAnswerIsFalseSilently)
{
    Load("[options]\nStartrule = missing\n[token A]\n\"a\"\n[production conv]\nA\n");
    // SetUp has attached the logging callback, so it must be taken off here for the failure to
    // have nobody to tell.
    m_appl.SetOnException(nullptr);
    EXPECT_FALSE(m_appl.CompileProject());
    // The missing start rule is not entered as a diagnostic either, so the false answer is the
    // only sign of it.
    EXPECT_EQ(m_appl.GetErrorCount(), 0);
}

void ThrowingCallback(const char* text) { throw std::runtime_error(std::string("host: ") + text); }

TEST_F(ApplCompile, AnExceptionOfTheCallbackItselfLeavesCompileProject)
{
    Load("[options]\nStartrule = missing\n[token A]\n\"a\"\n[production conv]\nA\n");
    // The missing start rule makes CompileProject call the host, and the host's own exception
    // passes through to the caller. The same type thrown by a compile step is caught instead, as
    // OtherExceptionsReachOnExceptionWithTheirTextOrUnknownError shows.
    m_appl.SetOnException(&ThrowingCallback);
    EXPECT_THROW(m_appl.CompileProject(), std::runtime_error);
}

// ---- the tokens' expressions ---------------------------------------------------------------

TEST_F(ApplCompile, AnUndefinedMacroEndsTheCompilationBeforeAnyEngine)
{
    Load(std::string(kConv) + "[token N]\n{Digit2}+\n");
    EXPECT_FALSE(m_appl.CompileProject());
    EXPECT_EQ(m_appl.m_newEngines, 0);
    EXPECT_EQ(m_appl.GetEngine(), nullptr);
    // Only the beginning of the entry is compared, up to the token's name, so the test does not
    // depend on the position and page that follow.
    EXPECT_NE(Dump(m_appl).find("[Macro \"Digit2\" is not defined | N "), std::string::npos)
        << Dump(m_appl);
    // Without an engine nothing is reported: the host only hears false.
    EXPECT_TRUE(CCallbackLog::Exceptions().empty());
    // The start rule is chosen before the tokens' expressions are computed, so the selection is
    // already made when the macro fails. Without a start rule it stays empty.
    EXPECT_EQ(m_appl.GetSelected(), "conv");
}

struct RegexRow {
    bool keepState;    // state 3 on
    bool fromScratch;  // the argument
    bool recomputed;   // a kept expression is replaced
};

TEST_F(ApplCompile, KeptExpressionsAreReusedOnlyWithState3AndWithoutFromScratch)
{
    // All four combinations of the two flags; only the last one, state on and no recomputation
    // asked for, may keep the old text.
    const RegexRow rows[] = {
        {false, false, true}, {false, true, true}, {true, true, true}, {true, false, false}};
    for (const RegexRow& row : rows) {
        Load(kConv);
        // Load begins a new project, so the token is looked up again in each row and no pointer is
        // carried over.
        CToken* token = m_appl.GetTokensBegin()->second;
        // A marker that computing the expression would not produce: if it is still there
        // afterwards, the stored text was reused.
        token->SetRegexText("kept", false);
        // Nothing in this loop turns the state off again; the two rows that need it off come
        // first.
        if (row.keepState) m_appl.SetStateOn(CMVAppl_Cl::kStateKeepRegex);
        EXPECT_TRUE(m_appl.ComputeAllRegexTexts(row.fromScratch));
        EXPECT_EQ(token->GetRegexText() != "kept", row.recomputed)
            << row.keepState << row.fromScratch << " " << token->GetRegexText();
    }
}

// ---- exceptions that end a compilation ----------------------------------------------------

struct ThrowRow {
    const char* name;
    std::function<void()> raise;
    const char* diagnostic;  // the one diagnostic it leaves, as `Dump` writes it
    int32_t hlpCtx;
};

TEST_F(ApplCompile, AnExceptionOfACompileStepBecomesOneDiagnosticNamedAfterTheStartProduction)
{
    // Every row ends as field 2, page 5, level 1 under "conv", even the thrown warning. Only the
    // parse error keeps a place: its 7 becomes both start and end, while the 2 and 4 of the
    // semantic error are dropped and give 0-0. Likewise only the parse error's last number, 12,
    // reaches the help context; the 9 and the 3 leave it 0.
    const ThrowRow rows[] = {
        {"CWhatError", [] { throw CWhatError("what went wrong"); },
         "[what went wrong | conv @0-0 f2 p5 l1]\n", 0},
        {"CUserAbort", [] { throw CUserAbort(); }, "[User abort | conv @0-0 f2 p5 l1]\n", 0},
        {"CObjectEx", [] { throw CObjectEx(CObjectEx::ECode::FileCorrupt, "detail"); },
         "[file corrupt | conv @0-0 f2 p5 l1]\n", 0},
        // Raised in another production's text: still the start production's name.
        {"CMV_ParseError",
         [] { throw morva::CMV_ParseError("unexpected token", 3, 7, "callee", "B", 12); },
         "[unexpected token | conv @7-7 f2 p5 l1]\n", HlpCtxFromIDS(12, EHlpCtxKind::Parse)},
        {"CMV_SemError", [] { throw morva::CMV_SemError("no such variable", 2, 4, 9); },
         "[no such variable | conv @0-0 f2 p5 l1]\n", 0},
        {"CMV_Message", [] { throw morva::CMV_Warning("a warning thrown", 1, 2, "conv", "A", 3); },
         "[a warning thrown | conv @0-0 f2 p5 l1]\n", 0},
    };
    for (const ThrowRow& row : rows) {
        Load(kConv);
        // The hook throws once the engine has been made, which is why an engine can still be
        // expected after the failure.
        m_appl.m_afterNewEngine = row.raise;
        EXPECT_FALSE(m_appl.CompileProject()) << row.name;
        EXPECT_EQ(Dump(m_appl), row.diagnostic) << row.name;
        // ASSERT, not EXPECT, because the next line reads entry 0 and needs it to exist.
        ASSERT_EQ(m_appl.GetErrorCount(), 1) << row.name;
        EXPECT_EQ(m_appl.GetError(0).GetHlpCtx(), row.hlpCtx) << row.name;
        EXPECT_FALSE(m_appl.GetState().Contains(CMVAppl_Cl::kStateCompiled)) << row.name;
        // A failed compilation keeps its engine; the interface object clears it.
        EXPECT_NE(m_appl.GetEngine(), nullptr) << row.name;
        EXPECT_TRUE(CCallbackLog::Exceptions().empty()) << row.name;
    }
}

TEST_F(ApplCompile, OtherExceptionsReachOnExceptionWithTheirTextOrUnknownError)
{
    // The opposite road to the test above: these types go to the callback and leave the diagnostic
    // list empty. An int carries no text, so a fixed one stands in.
    const std::pair<std::function<void()>, const char*> rows[] = {
        {[] { throw std::runtime_error("out of something"); }, "out of something"},
        {[] { throw 42; }, "unknown error"},
    };
    for (const auto& [raise, text] : rows) {
        CCallbackLog::Clear();
        Load(kConv);
        m_appl.m_afterNewEngine = raise;
        EXPECT_FALSE(m_appl.CompileProject()) << text;
        EXPECT_EQ(CCallbackLog::Exceptions(), (std::vector<std::string>{text}));
        EXPECT_EQ(m_appl.GetErrorCount(), 0) << Dump(m_appl);
    }
}

// ---- resets of compiled data ------------------------------------------------------------------

TEST_F(ApplCompile, ResetScriptsLeavesEveryProductionUnparsedAndDropsTheCompiledStates)
{
    Load(kConv);
    CProduction_LINK* conv = m_appl.FindProduction("conv");
    // Set by hand, without compiling, so that the reset has something to undo.
    conv->SetParseState(CProduction_LINK::kStartParsed);
    for (const int32_t state : {4, 5, 6}) m_appl.SetStateOn(state);
    m_appl.ResetScripts();
    EXPECT_EQ(conv->GetParseState(), CProduction_LINK::kNotParsed);
    // States 4, 5 and 6 are gone again; 9 was not turned on here and survives the reset.
    EXPECT_EQ(States(m_appl), "9");
}

struct CompileErrorRow {
    const char* name;
    bool engine;
    // Read only when `engine` is true; without an engine there is nothing to mark.
    bool compiled;
    bool scriptsReset;
};

TEST_F(ApplCompile, OnCompileErrorResetsUnlessTheEngineIsCompiled)
{
    const CompileErrorRow rows[] = {
        {"no engine", false, false, true},
        {"engine not compiled", true, false, true},
        {"engine compiled", true, true, false},
    };
    for (const CompileErrorRow& row : rows) {
        Load(kConv);
        if (row.engine) {
            // The engine is made and marked directly, so the row decides what OnCompileError finds
            // and no real compilation has a say.
            m_appl.NewEngine();
            m_appl.GetEngine()->SetCompiled(row.compiled);
        }
        CProduction_LINK* conv = m_appl.FindProduction("conv");
        // Starting from parsed, a later kNotParsed can only come from the reset.
        conv->SetParseState(CProduction_LINK::kParsed);
        m_appl.OnCompileError();
        EXPECT_EQ(conv->GetParseState() == CProduction_LINK::kNotParsed, row.scriptsReset)
            << row.name;
        if (row.engine) {
            // OnCompileError may reset the scripts, but it leaves the engine's own flag as it was.
            EXPECT_EQ(m_appl.GetEngine()->IsCompiled(), row.compiled) << row.name;
        }
    }
}

// ---- whole projects -----------------------------------------------------------------------

TEST_F(ApplCompile, WithoutStartruleTheProductionNamedLikeTheFileCompiles)
{
    Load(kConv);
    EXPECT_TRUE(m_appl.CompileProject()) << Dump(m_appl);
    EXPECT_EQ(m_appl.GetSelected(), "conv");
    EXPECT_TRUE(m_appl.GetState().Contains(CMVAppl_Cl::kStateCompiled));
    ASSERT_NE(m_appl.GetEngine(), nullptr);
    EXPECT_TRUE(m_appl.GetEngine()->IsCompiled());
    EXPECT_EQ(m_appl.GetErrorCount(), 0) << Dump(m_appl);
    EXPECT_TRUE(CCallbackLog::Exceptions().empty());
}

TEST_F(ApplCompile, WarningsAloneLetTheCompilationSucceedAndStayInTheList)
{
    // N may match nothing, which earns the warning, yet conv stays decidable: "a" enters N and "b"
    // passes over it.
    Load(R"([token A]
"a"

[token B]
"b"

[production conv]
N B

[production N]
( A )?
)");
    EXPECT_TRUE(m_appl.CompileProject()) << Dump(m_appl);
    EXPECT_TRUE(m_appl.GetState().Contains(CMVAppl_Cl::kStateCompiled));
    EXPECT_FALSE(m_appl.HasStrongErrors());
    EXPECT_NE(Dump(m_appl).find("[LL(1) Warning : N is nullable | N "), std::string::npos)
        << Dump(m_appl);
}

TEST_F(ApplCompile, AnAnalysisErrorFailsTheCompilationAndKeepsItsEngine)
{
    // Both alternatives begin with A, so one token of look-ahead cannot choose between them.
    Load(R"([token A]
"a"

[token B]
"b"

[production conv]
A B | A
)");
    EXPECT_FALSE(m_appl.CompileProject());
    EXPECT_TRUE(m_appl.HasStrongErrors());
    EXPECT_NE(Dump(m_appl).find("LL(1) Error: A is the start of several alternatives | conv "),
              std::string::npos)
        << Dump(m_appl);
    EXPECT_FALSE(m_appl.GetState().Contains(CMVAppl_Cl::kStateCompiled));
    EXPECT_NE(m_appl.GetEngine(), nullptr);
}

TEST_F(ApplCompile, EveryCompilationMakesItsOwnEngineWithTheCallbacksOfTheMoment)
{
    Load(kConv);
    ASSERT_TRUE(m_appl.CompileProject()) << Dump(m_appl);
    CEngine_Cl* first = m_appl.GetEngine();
    // Marked on the engine itself (it reads a record of its own now): a
    // reused address cannot pass for it.
    SHostCallbacks marked;
    marked.onEndDocument = &kiv_appl_test::EndDocument;
    first->SetCallbacks(&marked);

    // No engine while the callbacks are set: they wait for the next one.
    m_appl.ClearCompiler(false);
    kiv_appl_test::SetAllEngineCallbacks(m_appl);
    ASSERT_TRUE(m_appl.CompileProject()) << Dump(m_appl);
    EXPECT_EQ(m_appl.m_newEngines, 2);
    // The callbacks were set while no engine existed, so the new engine can only have received
    // them from the application object.
    EXPECT_EQ(kiv_appl_test::EngineCallbacks(*m_appl.GetEngine()), kiv_appl_test::TestCallbacks());

    // Compiled again with an engine in place: a fresh one all the same.
    const SHostCallbacks none;
    // Overwrites the callbacks of the live engine alone. If the next compilation reused that
    // engine, it would still answer from this record and not with EndDocument.
    m_appl.GetEngine()->SetCallbacks(&none);
    ASSERT_TRUE(m_appl.CompileProject()) << Dump(m_appl);
    EXPECT_EQ(m_appl.m_newEngines, 3);
    EXPECT_EQ(m_appl.GetEngine()->GetOnEndDocument(), &kiv_appl_test::EndDocument);
    EXPECT_TRUE(m_appl.GetState().Contains(CMVAppl_Cl::kStateCompiled));
}

TEST_F(ApplCompile, ACompiledEngineRunsNewTransformationStartScopes)
{
    Load(kConv);
    ASSERT_TRUE(m_appl.CompileProject()) << Dump(m_appl);
    EXPECT_TRUE(m_appl.NewTransformationStartScope()) << Dump(m_appl);
    EXPECT_NE(m_appl.GetEngine()->GetStartScope(), nullptr);
}

TEST_F(ApplCompile, ProductionsThatScriptCodeCallsOrLooksAheadWithGetSystemsOfTheirOwn)
{
    // L only in a condition, P only in an action: neither is part of the
    // main system, so each is analysed in its own and warned about.
    Load(R"([options]
Interpretable = 1
LookAheadOverlapWarning = 1
SubParserOverlapWarning = 1

[token a]
a

[token b]
b

[production conv]
IF (L()) a END b {{ bool matched = P("b"); }}

[production L]
a

[production P]
b
)");
    // Both overlap messages below are level 0, so they stay in the list without failing the
    // compilation.
    EXPECT_TRUE(m_appl.CompileProject()) << Dump(m_appl);
    EXPECT_TRUE(m_appl.GetState().Contains(CMVAppl_Cl::kStateCompiled));
    const std::string dump = Dump(m_appl);
    EXPECT_NE(dump.find("[\"P\" is called in the interpreter, but uses the token set of \"P\"! |  "
                        "@0-0 f2 p25 l0]"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("[The look-ahead production \"L\" uses the token set of \"L\". This is "
                        "wanted in most cases. |  @0-0 f2 p25 l0]"),
              std::string::npos)
        << dump;
    std::vector<std::string> systems;
    for (const auto& system : m_appl.GetEngine()->GetCoData().LexicalStates())
        systems.push_back(system.first);
    // The names come in the container's order, not in the project's, where conv stands first.
    EXPECT_EQ(systems, (std::vector<std::string>{"L", "P", "conv"}));
}

TEST_F(ApplCompile, TheCompilationsStartScopeTakesTheElementScriptsOnlyWithActions)
{
    // A faulty element script stops the compilation at its start scope,
    // which reports it at once; without actions it is not looked at.
    const std::string source = std::string(kConv) + R"src(
[function broken params="int )" returns="int"]
return 1;
)src";
    for (const bool actions : {true, false}) {
        // The row with actions leaves a line in the log, which the row without them expects to
        // find empty.
        CCallbackLog::Clear();
        Load(source);
        m_appl.EnableActions(actions);
        EXPECT_EQ(m_appl.CompileProject(), !actions) << Dump(m_appl);
        EXPECT_EQ(m_appl.GetState().Contains(CMVAppl_Cl::kStateCompiled), !actions);
        if (actions) {
            ASSERT_EQ(m_appl.GetErrorCount(), 1) << Dump(m_appl);
            EXPECT_EQ(m_appl.GetError(0).GetRulename(), "broken");
            EXPECT_EQ(m_appl.GetError(0).GetPage(), 8);
            // The callback's text is compared with the diagnostic's own: both must carry the same
            // message, whatever its wording, and it must be told once.
            EXPECT_EQ(CCallbackLog::Exceptions(),
                      (std::vector<std::string>{m_appl.GetError(0).GetErrorString()}));
            // The productions were never reached.
            EXPECT_FALSE(m_appl.FindProduction("conv")->GetIsParsed());
        } else {
            EXPECT_EQ(m_appl.GetErrorCount(), 0) << Dump(m_appl);
            EXPECT_TRUE(CCallbackLog::Exceptions().empty());
        }
    }
}

TEST_F(ApplCompile, AParseErrorRaisedWhileACalledProductionIsParsedIsNamedAfterTheStartProduction)
{
    // r calls itself before reading anything: its text raises a parse error
    // that no production-level handler takes.
    Load(R"([production conv]
r "s"

[production r]
r "a"
)");
    EXPECT_FALSE(m_appl.CompileProject());
    ASSERT_EQ(m_appl.GetErrorCount(), 1) << Dump(m_appl);
    const CMVError& error = m_appl.GetError(0);
    // The faulty text is that of r, but the entry carries the start production's name, like the
    // CMV_ParseError row of the exception table, with the same field, page and level and a start
    // equal to its end.
    EXPECT_EQ(error.GetRulename(), "conv");
    EXPECT_EQ(error.GetStartPos(), error.GetEndPos());
    EXPECT_EQ(error.GetField(), 2);
    EXPECT_EQ(error.GetPage(), 5);
    EXPECT_EQ(error.GetDgnLevel(), kDgnLevelError);
    EXPECT_FALSE(m_appl.GetState().Contains(CMVAppl_Cl::kStateCompiled));
}

}  // namespace
