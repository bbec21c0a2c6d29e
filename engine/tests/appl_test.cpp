// The application object: construction, resets and state, settings,
// callbacks and where they reach, project loading with its failures, and
// the diagnostic list.
#include "engine/appl.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "engine/tests/appl_fixture.h"
#include "foundation/ids_hlpctx_map.h"
#include "foundation/language.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/whaterror.h"
#include "grammar/production_link.h"
#include "persistence/optionsprojectglobal.h"
#include "persistence/serreaderbinary.h"
#include "project/mvappldata.h"
#include "tests/support/language_guard.h"
#include "tests/support/temp_folder.h"

namespace {

using kiv_appl_test::CCallbackLog;
using kiv_appl_test::CTestAppl;
using kiv_appl_test::Dump;
using kiv_appl_test::EngineCallbacks;
using kiv_appl_test::kConv;
using kiv_appl_test::States;
using kiv_appl_test::TestCallbacks;
using kiv_appl_test::WriteProject;

// Puts the process in `folder` and back where it was at the end.
class CCurrentFolderGuard {
public:
    // The old folder is saved before the change. If the change throws, no guard exists and the
    // process is still where it was.
    explicit CCurrentFolderGuard(const std::string& folder)
        : m_saved(boost::filesystem::current_path())
    {
        boost::filesystem::current_path(folder);
    }
    ~CCurrentFolderGuard()
    {
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the process.
        boost::system::error_code ignored;
        boost::filesystem::current_path(m_saved, ignored);
    }
    // A copy would set the folder back a second time, at the end of its own life.
    CCurrentFolderGuard(const CCurrentFolderGuard&) = delete;
    CCurrentFolderGuard& operator=(const CCurrentFolderGuard&) = delete;

private:
    boost::filesystem::path m_saved;
};

// What the project database itself says about the bytes of a damaged file.
std::string ReadFailure(const std::string& bytes)
{
    // Reads the bytes with the same reader type but without an application object around it. The
    // tests compare with this text, so they check that the reason is passed on unchanged and don't
    // depend on its wording.
    CMVApplData database("");
    auto in = InputOf(bytes);
    CSerReaderBinary reader(in);
    try {
        database.SerRead(reader);
    } catch (const CWhatError& error) {
        return error.what();
    }
    // Matches no real failure text, so a file that was meant to be damaged but reads well shows up
    // in the comparison.
    return "(read without failure)";
}

std::size_t ProductionCount(CMVAppl_Cl& appl)
{
    // The cast makes the signed distance comparable with the unsigned literals the tests use.
    return static_cast<std::size_t>(
        std::distance(appl.GetProductionsBegin(), appl.GetProductionsEnd()));
}

// The language is set anew before each test because many expected texts are English and one test
// switches to German. The callback list is process-wide and would otherwise still hold the texts
// of the test before.
class Appl : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLanguage(ELanguage::English);
        CCallbackLog::Clear();
    }

    CLanguageGuard m_language;
    CTempFolder m_folder;
};

// ---- construction and resets ----------------------------------------------------

TEST_F(Appl, AFreshObjectHasNoDiagnosticsTheEngineVersionAndEmptySettings)
{
    // Both values are tried to show that the flag is stored as given and that the other defaults
    // do not depend on it. No state is set at all until `NewProject` is called.
    for (const bool commandLine : {true, false}) {
        CMVAppl_Cl appl("/opt/host/program", commandLine);
        EXPECT_EQ(appl.GetErrorCount(), 0);
        EXPECT_FALSE(appl.HasStrongErrors());
        EXPECT_EQ(appl.GetSelected(), "");
        EXPECT_EQ(appl.GetProductVersionMajor(), 1);
        EXPECT_EQ(appl.GetProductVersionMinor(), 7);
        EXPECT_EQ(appl.GetProductVersionRelease(), 5);
        EXPECT_STREQ(appl.GetTargetRoot(), "");
        EXPECT_STREQ(appl.GetConfigParam(), "");
        EXPECT_EQ(States(appl), "");
        EXPECT_TRUE(appl.GetActions());
        EXPECT_EQ(appl.GetEngine(), nullptr);
        EXPECT_EQ(appl.GetPreprocessor(), nullptr);
        EXPECT_EQ(appl.IsCommandlineProgram(), commandLine);
    }
}

TEST_F(Appl, TheHooksGiveTheirFixedAnswers)
{
    CMVAppl_Cl appl("", true);
    appl.OnCreate();
    EXPECT_EQ(appl.TestNameConflicts(), "");
    EXPECT_FALSE(appl.IsInterpreterKeyWord("int"));
    EXPECT_FALSE(appl.PGG("target"));
    EXPECT_FALSE(appl.PGG("target", true));
}

// State 5 and a diagnostic are planted first. State 5 is missing afterwards, so the call replaces
// the set of states and does not just add 0, 1 and 9 to it.
TEST_F(Appl, NewProjectSetsStatesZeroOneNineAndEmptiesTheDiagnostics)
{
    CMVAppl_Cl appl("", true);
    appl.AddError("left over", "S", 0, 0, 2, 5, kDgnLevelError, 0, EHlpCtxKind::None);
    appl.SetStateOn(5);
    appl.NewProject();
    EXPECT_EQ(States(appl), "0 1 9");
    EXPECT_EQ(appl.GetErrorCount(), 0);
}

TEST_F(Appl, ClearKeepsCallbacksSettingsAndTheSelectedNameButDropsProjectAndEngine)
{
    CTestAppl appl;
    ASSERT_TRUE(appl.LoadProject(WriteProject(m_folder, "conv.mvp", kConv)));
    kiv_appl_test::SetAllEngineCallbacks(appl);
    appl.SetSelected("conv");
    appl.SetTargetRoot("/target");
    appl.SetConfigParam("config");
    // Actions and the command-line flag are turned from true to false here, so a `Clear` that put
    // back the defaults would be noticed.
    appl.EnableActions(false);
    appl.SetIsCommandlineProgram(false);
    appl.NewEngine();
    bool childGone = false;
    // Handed over after `NewEngine`, since making an engine deletes the child and `childGone`
    // would then say nothing about `Clear`.
    appl.GiveChild(&childGone);

    appl.Clear(false);

    // Only state 1 is left, the one that marks an object without a project.
    EXPECT_EQ(States(appl), "1");
    EXPECT_EQ(ProductionCount(appl), 0u);
    EXPECT_EQ(appl.GetEngine(), nullptr);
    EXPECT_TRUE(childGone);
    EXPECT_EQ(appl.GetSelected(), "conv");
    EXPECT_STREQ(appl.GetTargetRoot(), "/target");
    EXPECT_STREQ(appl.GetConfigParam(), "config");
    EXPECT_FALSE(appl.GetActions());
    EXPECT_FALSE(appl.IsCommandlineProgram());
    // The callbacks are still there: the next engine carries them.
    appl.NewEngine();
    // The old engine is gone, so the callbacks can only have come from the application object.
    EXPECT_EQ(EngineCallbacks(*appl.GetEngine()), TestCallbacks());
}

// States form a set, not a count: 4 is switched on twice, and the first switching off removes it.
// Switching off 4 again, or 7, which was never on, changes nothing.
TEST_F(Appl, StatesAreAddedAndRemovedOnce)
{
    CMVAppl_Cl appl("", true);
    appl.SetStateOn(4);
    appl.SetStateOn(4);
    appl.SetStateOn(6);
    EXPECT_EQ(States(appl), "4 6");
    appl.SetStateOff(4);
    appl.SetStateOff(4);
    appl.SetStateOff(7);
    EXPECT_EQ(States(appl), "6");
}

// ---- settings ------------------------------------------------------------------------

TEST_F(Appl, TheSettersStoreTheirTexts)
{
    CMVAppl_Cl appl("", true);
    appl.SetTargetRoot("/out");
    appl.SetConfigParam("mode=fast");
    EXPECT_STREQ(appl.GetTargetRoot(), "/out");
    EXPECT_STREQ(appl.GetConfigParam(), "mode=fast");
    appl.SetTargetRoot("");
    EXPECT_STREQ(appl.GetTargetRoot(), "");
}

// The text comes back with its "%s" unfilled; inserting the path is left to the caller. Ids below
// and above the known ones answer an empty text and do not throw.
TEST_F(Appl, GetStringAnswersTheApplicationMessagesAndEmptyForAnIdWithoutText)
{
    CMVAppl_Cl appl("", true);
    EXPECT_EQ(appl.GetString(31), "Unable to open file \"%s\"");
    EXPECT_EQ(appl.GetString(32), "No start rule set in project: ");
    EXPECT_EQ(appl.GetString(-1), "");
    EXPECT_EQ(appl.GetString(100000), "");
    // The object was made while English was set, so the German answer shows that the language is
    // looked up at each call.
    SetCurrentLanguage(ELanguage::German);
    EXPECT_EQ(appl.GetString(32), "Keine Startregel im Projekt gesetzt: ");
}

// The flag has to arrive on two ways: at once in the engine that exists, and from the application
// object in each engine made later. The switch is therefore checked before and after a second
// `NewEngine`.
TEST_F(Appl, EnableActionsReachesTheEngineAndEveryNewEngine)
{
    CTestAppl appl;
    appl.NewEngine();
    ASSERT_TRUE(appl.GetEngine()->GetActions());
    appl.EnableActions(false);
    EXPECT_FALSE(appl.GetEngine()->GetActions());
    appl.NewEngine();
    EXPECT_FALSE(appl.GetEngine()->GetActions());
    appl.EnableActions(true);
    EXPECT_TRUE(appl.GetEngine()->GetActions());
}

// ---- callbacks -----------------------------------------------------------------------

TEST_F(Appl, CallbacksSetWithoutAnEngineReachTheNextEngine)
{
    // The setters run while there is no engine, so the application object must keep the pointers
    // until `NewEngine`. The two file callbacks are set as well and must not turn up in any of the
    // nine places compared.
    CTestAppl appl;
    kiv_appl_test::SetAllEngineCallbacks(appl);
    appl.SetOnFileSuccess(&kiv_appl_test::FileSuccess);
    appl.SetOnFileError(&kiv_appl_test::FileError);
    appl.NewEngine();
    EXPECT_EQ(EngineCallbacks(*appl.GetEngine()), TestCallbacks());
}

// Each setter called while an engine exists: which of the engine's nine
// callbacks it changes at once (-1: none).
struct SetterRow {
    const char* name;
    void (*set)(CMVAppl_Cl&);
    // Index into the lists of `EngineCallbacks` and `TestCallbacks`, which share one order; a
    // change of that order must be repeated in the rows below.
    int engineSlot;
};

// The numbers 0 to 8 cover each engine callback once. The lambdas capture nothing, which lets them
// convert to the plain function pointer of the row.
const SetterRow kSetterRows[] = {
    {"BeginDocument", [](CMVAppl_Cl& a) { a.SetOnBeginDocument(&kiv_appl_test::BeginDocument); },
     0},
    {"EndDocument", [](CMVAppl_Cl& a) { a.SetOnEndDocument(&kiv_appl_test::EndDocument); }, 1},
    {"EnterProduction",
     [](CMVAppl_Cl& a) { a.SetOnEnterProduction(&kiv_appl_test::EnterProduction); }, 2},
    {"ExitProduction", [](CMVAppl_Cl& a) { a.SetOnExitProduction(&kiv_appl_test::ExitProduction); },
     3},
    {"AcceptToken", [](CMVAppl_Cl& a) { a.SetOnAcceptToken(&kiv_appl_test::AcceptToken); }, 4},
    {"BeginBranch", [](CMVAppl_Cl& a) { a.SetOnBeginBranch(&kiv_appl_test::BeginBranch); }, 5},
    {"EndBranch", [](CMVAppl_Cl& a) { a.SetOnEndBranch(&kiv_appl_test::EndBranch); }, 6},
    {"ParserMessage", [](CMVAppl_Cl& a) { a.SetOnParserMessage(&kiv_appl_test::ParserMessage); },
     7},
    {"Exception", [](CMVAppl_Cl& a) { a.SetOnException(&CCallbackLog::OnException); }, 8},
    {"FileSuccess", [](CMVAppl_Cl& a) { a.SetOnFileSuccess(&kiv_appl_test::FileSuccess); }, -1},
    {"FileError", [](CMVAppl_Cl& a) { a.SetOnFileError(&kiv_appl_test::FileError); }, -1},
};

TEST_F(Appl, ASetterReachesAnExistingEngineAtOnceExceptTheTwoFileCallbacks)
{
    const std::vector<const void*> all = TestCallbacks();
    for (const SetterRow& row : kSetterRows) {
        // A fresh object for each row, so that no callback of an earlier row is left in the
        // engine.
        CTestAppl appl;
        appl.NewEngine();
        row.set(appl);
        // Starts as nine nulls and gets one entry at most. For "AcceptToken" the slot is 4, so
        // entry 4 holds that callback and the other eight stay null; for "FileSuccess" it is -1
        // and all nine stay null. A setter that wrote to a wrong place fails as surely as one that
        // wrote nowhere.
        std::vector<const void*> expected(all.size(), nullptr);
        if (row.engineSlot >= 0) {
            const auto slot = static_cast<std::size_t>(row.engineSlot);
            expected[slot] = all[slot];
        }
        EXPECT_EQ(EngineCallbacks(*appl.GetEngine()), expected) << row.name;
    }
}

// Null has to be passed on like any other pointer, or a callback could never be taken back. One of
// the two is read from the engine itself, the other from its parse state, so both places are
// covered.
TEST_F(Appl, ANullCallbackReachesTheEngineToo)
{
    CTestAppl appl;
    kiv_appl_test::SetAllEngineCallbacks(appl);
    appl.NewEngine();
    appl.SetOnException(nullptr);
    appl.SetOnAcceptToken(nullptr);
    EXPECT_EQ(appl.GetEngine()->GetOnException(), nullptr);
    EXPECT_EQ(appl.GetEngine()->GetParseState().GetOnAcceptToken(), nullptr);
}

// ---- engines and the preprocessor child ------------------------------------------------

TEST_F(Appl, NewEngineReplacesTheEngineAndDeletesThePreprocessorChild)
{
    CTestAppl appl;
    appl.NewEngine();
    CEngine_Cl* first = appl.GetEngine();
    ASSERT_NE(first, nullptr);
    // Marked on the engine itself (it reads a record of its own now), so
    // that a reused address cannot pass for it.
    SHostCallbacks marked;
    marked.onParserMessage = &kiv_appl_test::ParserMessage;
    // Handed over by address: `marked` must stay alive while the first engine does, and it lasts
    // until after the second `NewEngine` has replaced that engine.
    first->SetCallbacks(&marked);
    bool childGone = false;
    appl.GiveChild(&childGone);
    ASSERT_NE(appl.GetPreprocessor(), nullptr);

    appl.NewEngine();

    EXPECT_TRUE(childGone);
    EXPECT_EQ(appl.GetPreprocessor(), nullptr);
    ASSERT_NE(appl.GetEngine(), nullptr);
    // The application object was never given this callback, so null here means a new engine and
    // not the marked one. `first` must not be used any more at this point.
    EXPECT_EQ(appl.GetEngine()->GetOnParserMessage(), nullptr);
}

// Of the five states set, 4, 5 and 6 go with the compilation, while 1 and 9 describe the project
// and stay.
TEST_F(Appl, ClearCompilerDropsTheEngineAndTheCompiledStates)
{
    CTestAppl appl;
    appl.NewEngine();
    for (const int32_t state : {1, 4, 5, 6, 9}) appl.SetStateOn(state);
    appl.ClearCompiler(false);
    EXPECT_EQ(appl.GetEngine(), nullptr);
    EXPECT_EQ(States(appl), "1 9");
}

TEST_F(Appl, WithoutAnEngineTheRunSideRefusesWithAnInternalError)
{
    CMVAppl_Cl appl("", true);
    // Fails the test if the call returns, and compares the full text if it throws the expected
    // type. An exception of another type is not caught here and fails the test by leaving its
    // body.
    const auto expectInternal = [](auto&& call, const char* what) {
        try {
            call();
            ADD_FAILURE() << what << " did not throw";
        } catch (const CWhatErrorInternal& error) {
            EXPECT_STREQ(error.what(), "Internal error : engine == NULL") << what;
        }
    };
    expectInternal([&] { appl.AssertEngine(); }, "AssertEngine");
    expectInternal([&] { appl.NewTransformationStartScope(); }, "NewTransformationStartScope");
    expectInternal([&] { appl.NewWorkbenchStartScope(false); }, "NewWorkbenchStartScope");
}

// A compilation may fail before it made an engine (on the tokens'
// definitions): its errors reach the host all the same.
TEST_F(Appl, ReportErrorsHandsTheErrorsToOnExceptionWithOrWithoutAnEngine)
{
    CTestAppl appl;
    appl.SetOnException(&CCallbackLog::OnException);
    appl.AddError("first", "S", 0, 0, 2, 5, kDgnLevelError, 0, EHlpCtxKind::None);
    appl.AddError("a warning", "S", 0, 0, 2, 5, kDgnLevelWarning, 0, EHlpCtxKind::None);
    appl.AddError("second", "T", 0, 0, 2, 5, kDgnLevelError, 0, EHlpCtxKind::None);
    // The warning between the two errors is left out, and the errors come in the order they were
    // added.
    appl.ReportErrors();
    EXPECT_EQ(CCallbackLog::Exceptions(), (std::vector<std::string>{"first", "second"}));
    CCallbackLog::Clear();
    appl.NewEngine();
    // Gives the same two texts again: reporting does not empty the diagnostic list, and an engine
    // changes neither the number nor the order of the calls.
    appl.ReportErrors();
    EXPECT_EQ(CCallbackLog::Exceptions(), (std::vector<std::string>{"first", "second"}));
}

// ---- loading ---------------------------------------------------------------------------

TEST_F(Appl, LoadingNamesTheProjectAfterTheFileAndItsFolderWithoutSeparator)
{
    boost::filesystem::create_directories(m_folder.File("work"));
    WriteProject(m_folder, "work/conv.mvp", kConv);
    // The folder is answered in the form the path had: relative for a relative path, absolute for
    // an absolute one, both without a slash at the end.
    struct Row {
        std::string path;
        std::string projectPath;
    };
    // Needed for the relative row, which is looked up from the current folder. The guard is a
    // local of the test body, so the process has left the folder before the fixture's `m_folder`
    // is destroyed.
    const CCurrentFolderGuard inFolder(m_folder.Path());
    for (const Row& row : {Row{"work/conv.mvp", "work"},
                           Row{m_folder.File("work/conv.mvp"), m_folder.File("work")}}) {
        CMVAppl_Cl appl("", true);
        appl.NewProject();
        ASSERT_TRUE(appl.LoadProject(row.path)) << row.path;
        EXPECT_EQ(appl.GetProjectName(), "conv") << row.path;
        EXPECT_EQ(appl.GetProjectPath(), row.projectPath) << row.path;
        // Reading ends the set-up state and the empty state.
        EXPECT_EQ(States(appl), "9") << row.path;
        EXPECT_NE(appl.FindProduction("conv"), nullptr);
    }
}

// A file with options and no productions loads successfully, but only state 0 goes: "0 1 9"
// becomes "1 9", where a project with a production leaves just "9".
TEST_F(Appl, AnEmptyProjectFileKeepsTheEmptyState)
{
    CMVAppl_Cl appl("", true);
    appl.NewProject();
    ASSERT_TRUE(appl.LoadProject(WriteProject(m_folder, "empty.mvp", "[options]\n")));
    EXPECT_EQ(States(appl), "1 9");
    EXPECT_EQ(appl.GetProjectName(), "empty");
}

TEST_F(Appl, LoadingDropsLocalOptionsThatOnlyRepeatTheProjects)
{
    // The project's own option word, as a project without productions has it.
    CMVAppl_Cl probe("", true);
    // The option word is read from a loaded project and not written down as a number, so the test
    // holds when the defaults change.
    ASSERT_TRUE(probe.LoadProject(WriteProject(m_folder, "probe.mvp", "[options]\n")));
    // Bit 0: the production has local options; the rest repeats the project.
    const std::string word = std::to_string(probe.GetProjectOptions()->GetOptionsULong() | 1u);

    CMVAppl_Cl appl("", true);
    // Both productions carry the same word and differ only in the inclusion that q names. So it is
    // the inclusion alone that keeps the local options of q, while those of p are dropped.
    ASSERT_TRUE(appl.LoadProject(WriteProject(m_folder, "p.mvp",
                                              "[token A]\n\"a\"\n"
                                              "[production p options=\"" +
                                                  word +
                                                  "\"]\nA\n"
                                                  "[production q options=\"" +
                                                  word + "\" inclusion=\"p\"]\nA\n")));
    EXPECT_FALSE(appl.FindProduction("p")->HasLocalOptions());
    // A local inclusion of its own is no repetition.
    EXPECT_TRUE(appl.FindProduction("q")->HasLocalOptions());
}

TEST_F(Appl, AMissingFileAnswersFalseSilentlyWithoutOnException)
{
    CMVAppl_Cl appl("", true);
    appl.NewProject();
    // Starts as true, so that the false checked below must come from the call.
    bool loaded = true;
    EXPECT_NO_THROW(loaded = appl.LoadProject(m_folder.File("absent.mvp")));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(appl.GetErrorCount(), 0);
    // A file that cannot be opened leaves the states of `NewProject` untouched, unlike a damaged
    // one, which ends in state 1 alone.
    EXPECT_EQ(States(appl), "0 1 9");
}

// The expected text is message 31 with the path filled in, followed by the system's reason for the
// failed open.
TEST_F(Appl, AMissingFileGoesToOnExceptionWithItsPath)
{
    CMVAppl_Cl appl("", true);
    appl.SetOnException(&CCallbackLog::OnException);
    const std::string path = m_folder.File("absent.mvp");
    EXPECT_FALSE(appl.LoadProject(path));
    EXPECT_EQ(CCallbackLog::Exceptions(),
              (std::vector<std::string>{"Unable to open file \"" + path +
                                        "\": No such file or directory"}));
}

// Damaged files: a cut one, and one whose first object has a class nobody knows.
std::vector<std::string> DamagedFiles()
{
    // Made from a project that loads well, so each variant fails through its damage alone. The
    // first is cut in the middle and the second after three bytes; the third keeps its length.
    const std::string good =
        CMvpWriter().ProjectFile(ReadProjectSource(kConv, "Project").file).Bytes();
    std::string unknownClass = good;
    const std::string::size_type at = unknownClass.find("CVersionInfo");
    // The new name has 12 characters like the old one, so the bytes behind it keep their places
    // and only the class lookup can fail.
    if (at != std::string::npos) unknownClass.replace(at, 12, "CVersionXxxx");
    return {good.substr(0, good.size() / 2), good.substr(0, 3), unknownClass};
}

// Comparing the whole list with a single text also proves that the callback was called only once.
// The log is emptied for each file because it is shared by all objects of the process.
TEST_F(Appl, ADamagedFileGoesToOnExceptionOnceAndLeavesNoProject)
{
    for (const std::string& bytes : DamagedFiles()) {
        CCallbackLog::Clear();
        CMVAppl_Cl appl("", true);
        appl.SetOnException(&CCallbackLog::OnException);
        appl.NewProject();
        EXPECT_FALSE(appl.LoadProject(m_folder.Write("damaged.mvp", bytes)));
        EXPECT_EQ(CCallbackLog::Exceptions(), (std::vector<std::string>{ReadFailure(bytes)}));
        EXPECT_EQ(ProductionCount(appl), 0u);
        EXPECT_EQ(States(appl), "1");
    }
}

// With no callback to take the text, the exception itself carries it to the caller. The checks
// behind the catch show that the object was already cleared when the exception left: no
// productions, and state 1 alone instead of "0 1 9".
TEST_F(Appl, ADamagedFileWithoutOnExceptionIsThrownAsCWhatError)
{
    for (const std::string& bytes : DamagedFiles()) {
        CMVAppl_Cl appl("", true);
        appl.NewProject();
        const std::string path = m_folder.Write("damaged.mvp", bytes);
        try {
            appl.LoadProject(path);
            ADD_FAILURE() << "no exception";
        } catch (const CWhatError& error) {
            EXPECT_EQ(std::string(error.what()), ReadFailure(bytes));
        }
        EXPECT_EQ(ProductionCount(appl), 0u);
        EXPECT_EQ(States(appl), "1");
    }
}

TEST_F(Appl, AReadFaultAlsoDropsTheEngineAndChildOfTheProjectLoadedBefore)
{
    // Loaded straight into an object that still holds a compiled project,
    // with no reset in front: nothing of the old project may stay runnable.
    CTestAppl appl;
    appl.SetOnException(&CCallbackLog::OnException);
    ASSERT_TRUE(appl.LoadProject(WriteProject(m_folder, "conv.mvp", kConv)));
    appl.NewEngine();
    // Set by hand in place of a real compilation; 5 is one of the states that `ClearCompiler`
    // removes.
    appl.SetStateOn(5);
    bool childGone = false;
    // Comes after `NewEngine`, which would have deleted the child before the load could.
    appl.GiveChild(&childGone);

    // The file cut in half; the other two variants are left to the tests above.
    const std::string damaged = DamagedFiles().front();
    EXPECT_FALSE(appl.LoadProject(m_folder.Write("damaged.mvp", damaged)));

    EXPECT_EQ(appl.GetEngine(), nullptr);
    EXPECT_TRUE(childGone);
    EXPECT_EQ(ProductionCount(appl), 0u);
    EXPECT_EQ(States(appl), "1");
}

// Here the engine goes through `NewProject`, before the second file is read. With no engine left,
// a start scope is refused, so the second project cannot run on what belonged to the first.
TEST_F(Appl, LoadingASecondProjectThroughNewProjectDeletesTheFirstOnesEngine)
{
    CTestAppl appl;
    ASSERT_TRUE(appl.LoadProject(WriteProject(m_folder, "conv.mvp", kConv)));
    appl.NewEngine();
    appl.NewProject();
    ASSERT_TRUE(appl.LoadProject(WriteProject(m_folder, "other.mvp", kConv)));
    EXPECT_EQ(appl.GetEngine(), nullptr);
    EXPECT_EQ(appl.GetProjectName(), "other");
    EXPECT_THROW(appl.NewTransformationStartScope(), CWhatErrorInternal);
}

// ---- the diagnostic list ------------------------------------------------------------------

TEST_F(Appl, GetErrorRefusesAnIndexOutsideTheList)
{
    CMVAppl_Cl appl("", true);
    // Index 0 is refused as well while the list is empty.
    EXPECT_THROW(appl.GetError(0), std::out_of_range);
    appl.AddError("one", "S", 0, 0, 2, 5, kDgnLevelError, 0, EHlpCtxKind::None);
    appl.AddError("two", "S", 0, 0, 2, 5, kDgnLevelWarning, 0, EHlpCtxKind::None);
    // With two entries only 0 and 1 are valid: 2 is the first index past the end and -1 the first
    // below the start.
    for (const int32_t bad : {-1, 2, 3, 1000})
        EXPECT_THROW(appl.GetError(bad), std::out_of_range) << bad;
    EXPECT_EQ(appl.GetError(0).GetErrorString(), "one");
    EXPECT_EQ(appl.GetError(1).GetErrorString(), "two");
}

// Each diagnostic is added twice, the warning as an object and the error as single values, so both
// forms of `AddError` must recognise a repetition. A warning alone does not count as a strong
// error; the first error does.
TEST_F(Appl, AddErrorKeepsEqualDiagnosticsOnceAndClearErrorsEmptiesTheList)
{
    CMVAppl_Cl appl("", true);
    const CMVError warning("w", "S", 3, 4, 2, 5, kDgnLevelWarning, 0);
    appl.AddError(warning);
    appl.AddError(warning);
    EXPECT_FALSE(appl.HasStrongErrors());
    appl.AddError("e", "S", 1, 2, 2, 5, kDgnLevelError, 126, EHlpCtxKind::Parse);
    appl.AddError("e", "S", 1, 2, 2, 5, kDgnLevelError, 126, EHlpCtxKind::Parse);
    EXPECT_EQ(Dump(appl), "[w | S @3-4 f2 p5 l0]\n[e | S @1-2 f2 p5 l1]\n");
    // The help context is not passed in: it is derived from message id 126 and the kind.
    EXPECT_EQ(appl.GetError(1).GetHlpCtx(), HlpCtxFromIDS(126, EHlpCtxKind::Parse));
    EXPECT_TRUE(appl.HasStrongErrors());
    appl.ClearErrors();
    EXPECT_EQ(appl.GetErrorCount(), 0);
    EXPECT_FALSE(appl.HasStrongErrors());
}

// ---- two applications in one process ------------------------------------------

// The parser messages of every application, counted.
int g_parserMessages = 0;
// The callback gets nothing that tells which application sent the message, so one counter serves
// both and is set back before each pair of runs.
void CountParserMessage(const char*, int32_t, int32_t, const char*, const char*, int32_t, int32_t)
{
    ++g_parserMessages;
}

// Two applications of one process, each with a project of its own whose
// comments are an inclusion read wherever they stand, take turns on one
// thread: each compiles anew while the other holds its compiled project,
// and runs between the other's runs. Neither meets the other's inclusion
// nodes, numbers or scanners, so each reads its own comments and refuses
// the other's, whatever the other made or dropped meanwhile.
TEST_F(Appl, TwoApplicationsTakingTurnsEachReadTheirOwnInclusions)
{
    // The application object is built in place from its default initializer, since the rows below
    // give only the first four members. `path` stays empty until the project files are written.
    struct SSide {
        const char* source;
        const char* own;    // a text with this project's comment
        const char* other;  // a text with the other project's comment
        std::string path;
        CMVAppl_Cl appl{"", true};
    };
    // The first project reads numbers with comments that start at "#", the second lower-case words
    // with comments that start at "//". Each `other` text uses the opposite mark, for which the
    // project has no token.
    SSide sides[2] = {
        {"[options]\nStartrule = P\nInclusionProd = Comment\nLATokenBuffer = 0\n"
         "[token Num]\n[0-9]+\n[token CommentText]\n#[^\\n]*\n"
         "[production Comment]\nCommentText\n[production P]\nNum* EOF\n",
         "1 2 # two\n3 # three", "1 // two\n3", ""},
        {"[options]\nStartrule = Q\nInclusionProd = Remark\nLATokenBuffer = 0\n"
         "[token Word]\n[a-z]+\n[token RemarkText]\n//[^\\n]*\n"
         "[production Remark]\nRemarkText\n[production Q]\nWord* EOF\n",
         "ab // one\ncd // two", "ab # one\ncd", ""},
    };
    sides[0].path = WriteProject(m_folder, "hash.mvp", sides[0].source);
    sides[1].path = WriteProject(m_folder, "slash.mvp", sides[1].source);
    for (SSide& side : sides) side.appl.SetOnParserMessage(&CountParserMessage);
    // `NewProject` comes first, so that a repeated compilation starts from an emptied object; a
    // failed load skips the compilation.
    auto compile = [](SSide& side) {
        side.appl.NewProject();
        return side.appl.LoadProject(side.path) && side.appl.CompileProject();
    };
    ASSERT_TRUE(compile(sides[0]));
    ASSERT_TRUE(compile(sides[1]));
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // One compiles anew while the other holds its project and its runs.
        ASSERT_TRUE(compile(sides[round % 2]));
        for (SSide& run : sides) {
            std::string result;
            g_parserMessages = 0;
            // The return value is not null for either text: a refused comment shows only in the
            // parser messages, which is why the count decides.
            EXPECT_NE(run.appl.TransformTextToText(run.own, true, true, "", result), nullptr);
            EXPECT_EQ(g_parserMessages, 0) << run.path << ": its own comments";
            EXPECT_NE(run.appl.TransformTextToText(run.other, true, true, "", result), nullptr);
            // Counts from the 0 just checked, so the messages belong to the second text.
            EXPECT_GT(g_parserMessages, 0) << run.path << ": the other project's comments";
        }
    }
}

}  // namespace
