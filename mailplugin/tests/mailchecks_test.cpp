// Starting the plug-in over the fake engine, judging mail parts and the
// check log.
#include "mailplugin/tests/pluginfixture.h"

#include <filesystem>

namespace {

using kivfilter::State;

// The tests start the plug-in in process over the fake engine, hand it mail parts and check the
// verdict, the messages shown and the text of the log. The usual path is: put settings into
// m_host, call PluginStart, script m_engine, call NotifyNewMail for the mail's log line, then one
// of the check functions, and PluginFinish before another start. Settings must be in place before
// the start. The fake's script and record, State() and the log file carry over between the cases
// of a loop, so loops reset what they compare. This stamp is the time that log lines and mail
// names are expected to carry.
constexpr const char* kStamp = "10-08-09-15-14-31";

class MailChecks : public PluginTest {
protected:
    // Starts with a project and the log on; the log then holds the start entry.
    void StartWithLog()
    {
        UseProjectAndLog();
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with a
        // plug-in that didn't start.
        ASSERT_EQ(kivfilter::PluginStart(), 0);
        ASSERT_FALSE(State().disabled);
    }
};

// Follows one good start from the engine's load to the log entry.
TEST_F(MailChecks, StartBindsTheEngineAndWritesTheStartEntry)
{
    StartWithLog();
    EXPECT_EQ(m_engine->initCalls, 1);
    EXPECT_TRUE(m_engine->parserMessageCallbackSet);
    EXPECT_TRUE(m_engine->exceptionCallbackSet);
    ASSERT_EQ(m_engine->loadedProjects.size(), 1u);
    EXPECT_EQ(m_engine->loadedProjects[0], m_folder.File("classifier.mvp"));
    // The engine receives the log path as its configuration parameter, but only while logging is
    // on.
    EXPECT_EQ(m_engine->configParam, LogPath());
    EXPECT_EQ(Log(), std::string("\nStarted at: ") + kStamp + "\n\n");
    EXPECT_EQ(State().lastError, "no error");
    EXPECT_TRUE(m_platform.messages.empty());
    ASSERT_EQ(m_platform.loadedNames.size(), 1u);
    // The plug-in asks for the Windows name; NativeLibraryFileName is what turns it into
    // "libkiv_engine.so".
    EXPECT_EQ(m_platform.loadedNames[0], "kiv_engine.dll");
}

// One engine answer and its effect. logAfterMailLine is what follows the mail's name line in the
// log, and is empty when the verdict is 0.
struct VerdictCase {
    const char* output;
    bool nullOutput;
    int verdict;
    const char* logAfterMailLine;
};

// Only the start of the answer counts: "1" gives 1 and "-1" gives -1, whatever follows. Leading
// space isn't skipped, so " 1" gives 0, as do a lone "-" and an empty answer.
TEST_F(MailChecks, OutputDecidesTheVerdict)
{
    const VerdictCase cases[] = {
        {"1", false, 1, "  Text result: no spam\n\n"},
        {"10", false, 1, "  Text result: no spam\n\n"},
        {"1 because of the sender", false, 1, "  Text result: no spam\n\n"},
        {"-1", false, -1, "  Text result: spam\n\n"},
        {"-10", false, -1, "  Text result: spam\n\n"},
        {"0", false, 0, ""},
        {"", false, 0, ""},
        {" 1", false, 0, ""},
        {"word", false, 0, ""},
        {"-", false, 0, ""},
        {nullptr, true, 0, ""},
    };
    StartWithLog();
    for (const VerdictCase& c : cases) {
        const std::string label = c.nullOutput ? "(null)" : c.output;
        // For the null case the script holds "1", so a plug-in that ignored the null would be
        // caught by a verdict of 1.
        m_engine->output = c.nullOutput ? "1" : c.output;  // a null answer is never read
        m_engine->outputNull = c.nullOutput;
        // The log is appended to, so it is removed for each case; the first time this also drops
        // the start entry.
        std::filesystem::remove(LogPath());
        EXPECT_EQ(kivfilter::NotifyNewMail(), 0);
        EXPECT_EQ(kivfilter::CheckTextPart(0, "Dear friend"), c.verdict) << label;
        EXPECT_EQ(Log(), kivfilter::MailName() + "\n" + c.logAfterMailLine) << label;
    }
}

// Checks what reaches the engine along with the text: the start rule for the part, the mail's name
// as the extra value, and the flags for a fresh scope and the last input.
TEST_F(MailChecks, RunGetsThePartTheMailNameAndAFreshScope)
{
    StartWithLog();
    m_engine->output = "1";
    kivfilter::NotifyNewMail();
    ASSERT_EQ(kivfilter::CheckTextPart(7, "Dear friend"), 1);
    EXPECT_EQ(m_engine->sourceRoot, "Text");
    // The record keeps 16 characters and "Dear friend" has 11, so this compares the whole text.
    EXPECT_EQ(m_engine->lastInputHead, "Dear friend");
    EXPECT_EQ(m_engine->lastExtra, std::string("Message_") + kStamp + "_1");
    EXPECT_TRUE(m_engine->lastFreshScope);
    EXPECT_TRUE(m_engine->lastLastInput);
}

TEST_F(MailChecks, ParserMessageGivesTheChosenResultAndNoLogLine)
{
    // "yes" is not an accepted value and counts as 0.
    for (const auto& [setting, expected] :
         {std::pair<const char*, int>{"1", 1}, {"-1", -1}, {"0", 0}, {"yes", 0}}) {
        m_host.settings["OnParseError"] = setting;
        StartWithLog();
        // The output alone would give 1, so the results for "-1" and "0" show that the setting
        // overrides it.
        m_engine->output = "1";
        m_engine->parserMessage = true;
        std::filesystem::remove(LogPath());
        EXPECT_EQ(kivfilter::CheckTextPart(0, "text"), expected) << setting;
        EXPECT_EQ(Log(), "") << setting;
        // Ends this start so that the next round reads the new OnParseError in a fresh one.
        kivfilter::PluginFinish();
    }
}

// The limit is inclusive: 1000000 characters are run, 1000001 are not.
TEST_F(MailChecks, TextsUpToAMillionCharactersAreChecked)
{
    StartWithLog();
    m_engine->output = "-1";
    kivfilter::NotifyNewMail();
    // Removed after the mail line was written, so the log compared below holds only what the two
    // checks add.
    std::filesystem::remove(LogPath());

    const std::string largest(1000000, 'a');
    EXPECT_EQ(kivfilter::CheckTextPart(0, largest.c_str()), -1);
    EXPECT_EQ(m_engine->lastInputLength, 1000000u);
    EXPECT_EQ(m_engine->runs, 1);

    const std::string tooBig(1000001, 'a');
    EXPECT_EQ(kivfilter::CheckTextPart(0, tooBig.c_str()), 0);
    EXPECT_EQ(m_engine->runs, 1) << "a text too big is not run";
    // The first check adds its result line. The second adds one line with the mail's name and the
    // size, and answers 0 without a run.
    EXPECT_EQ(Log(), std::string("  Text result: spam\n\nMessage_") + kStamp +
                         "_1 too big; size = 1000001 bytes\n");
}

// The host offers all three parts of a mail, and the plug-in runs the engine for just one of them.
// An unset or unknown mode falls back to the text part.
TEST_F(MailChecks, OnlyThePartOfTheChosenModeIsChecked)
{
    struct Case {
        const char* setting;  // null: not set
        int text, html, complete;
        const char* root;
    };
    const Case cases[] = {
        {nullptr, 1, 0, 0, "Text"},        {"Text", 1, 0, 0, "Text"}, {"HTML", 0, 1, 0, "HTML"},
        {"Complete", 0, 0, 1, "Complete"}, {"html", 1, 0, 0, "Text"},  // exact and case-sensitive
    };
    for (const Case& c : cases) {
        const std::string label = c.setting != nullptr ? c.setting : "(not set)";
        // Settings outlive PluginFinish, so the previous case's mode has to go before the "not
        // set" case means anything.
        m_host.settings.erase("Check");
        if (c.setting != nullptr) m_host.settings["Check"] = c.setting;
        StartWithLog();
        m_engine->output = "1";
        // The counter would otherwise add up over the cases, and the check for exactly one run
        // would fail from the second case on.
        m_engine->runs = 0;
        EXPECT_EQ(kivfilter::CheckTextPart(0, "t"), c.text) << label;
        EXPECT_EQ(kivfilter::CheckHtmlPart(0, "h"), c.html) << label;
        EXPECT_EQ(kivfilter::CheckCompleteMail(0, "c"), c.complete) << label;
        EXPECT_EQ(m_engine->runs, 1) << label << ": the other checks run nothing";
        EXPECT_EQ(m_engine->sourceRoot, c.root) << label;
        kivfilter::PluginFinish();
    }
}

// Logging needs both Log set to exactly "1" and a LogPath; any other combination turns it off
// while mails are still judged.
TEST_F(MailChecks, LoggingOffLeavesTheLogUntouched)
{
    struct Case {
        const char* log;      // null: not set
        const char* logPath;  // null: not set
    };
    for (const Case c :
         {Case{"0", "x"}, Case{nullptr, "x"}, Case{"1", nullptr}, Case{"yes", "x"}}) {
        // Sets the project, Log and LogPath anew, undoing the erasures of the previous case. The
        // "x" in the table only means that the path stays set.
        UseProjectAndLog();
        if (c.log == nullptr)
            m_host.settings.erase("Log");
        else
            m_host.settings["Log"] = c.log;
        if (c.logPath == nullptr) m_host.settings.erase("LogPath");
        ASSERT_EQ(kivfilter::PluginStart(), 0);
        EXPECT_FALSE(State().logging);
        m_engine->output = "-1";
        kivfilter::NotifyNewMail();
        EXPECT_EQ(kivfilter::CheckTextPart(0, "text"), -1);
        EXPECT_FALSE(std::filesystem::exists(LogPath()));
        EXPECT_EQ(m_engine->configParam, "") << "no log path handed to the engine";
        kivfilter::PluginFinish();
    }
}

// The number moves on with a checked part, not with a new mail. The first mail is logged as 1 and
// has only an HTML part, so the second is logged as 1 again; its text part is checked, and the
// third becomes 2.
TEST_F(MailChecks, MailWithoutACheckedPartKeepsItsNumber)
{
    StartWithLog();
    m_engine->output = "1";
    kivfilter::NotifyNewMail();
    kivfilter::CheckHtmlPart(0, "not checked in text mode");
    kivfilter::NotifyNewMail();
    kivfilter::CheckTextPart(0, "checked");
    kivfilter::NotifyNewMail();
    const std::string mail = std::string("Message_") + kStamp + "_";
    EXPECT_EQ(Log(), std::string("\nStarted at: ") + kStamp + "\n\n" + mail + "1\n" + mail +
                         "1\n  Text result: no spam\n\n" + mail + "2\n");
}

// "none" is a deliberate choice of no project: the start succeeds, but the plug-in is disabled and
// never loads or runs anything.
TEST_F(MailChecks, ProjectNoneLeavesThePluginDisabled)
{
    m_host.settings["ProjectPath"] = "none";
    EXPECT_EQ(kivfilter::PluginStart(), 0);
    EXPECT_TRUE(State().disabled);
    EXPECT_TRUE(m_engine->loadedProjects.empty());
    m_engine->output = "1";
    EXPECT_EQ(kivfilter::CheckTextPart(0, "text"), 0);
    EXPECT_EQ(m_engine->runs, 0);
}

// Unlike "none", an absent ProjectPath leaves the plug-in enabled, and the start entry is still
// written. New mails get no log line because there is nothing to check them with.
TEST_F(MailChecks, NoProjectKeepsThePluginEnabledButChecksNothing)
{
    // Set one by one because UseProjectAndLog would also set a project.
    m_host.settings["LogPath"] = LogPath();
    m_host.settings["Log"] = "1";
    EXPECT_EQ(kivfilter::PluginStart(), 0);
    EXPECT_FALSE(State().disabled);
    m_engine->output = "1";
    EXPECT_EQ(kivfilter::NotifyNewMail(), 0);
    EXPECT_EQ(kivfilter::CheckTextPart(0, "text"), 0);
    EXPECT_EQ(m_engine->runs, 0);
    EXPECT_EQ(Log(), std::string("\nStarted at: ") + kStamp + "\n\n") << "no mail line";
}

// When the engine itself reports why loading failed, the start answers 0 and the plug-in falls
// back to "none" for this session. A load that fails without a report makes the start answer -1
// instead, as the table in StartFailuresShowTheirMessage shows.
TEST_F(MailChecks, MissingProjectShowsTheEnginesTextThenAsksForAProject)
{
    UseProjectAndLog();
    m_engine->loadResult = false;
    m_engine->loadException = "Project file not found";
    EXPECT_EQ(kivfilter::PluginStart(), 0);
    EXPECT_TRUE(State().disabled);
    EXPECT_EQ(State().projectPath, "none");
    EXPECT_EQ(m_host.settings["ProjectPath"], m_folder.File("classifier.mvp"))
        << "the host's setting is kept";
    ASSERT_EQ(m_platform.messages.size(), 2u);
    EXPECT_EQ(m_platform.messages[0], "Project file not found");
    EXPECT_EQ(m_platform.messages[1], "Please select an existing project by the settings dialog!");
    // The request to select a project is shown second but isn't recorded, so the cause stays
    // readable here.
    EXPECT_EQ(State().lastError, "Project file not found");
    // The engine's text is shown as it stands, never translated.
    EXPECT_EQ(m_host.translated, std::vector<std::string>{
                                     "Please select an existing project by the settings dialog!"});
}

TEST_F(MailChecks, StartFailuresShowTheirMessage)
{
    // Each case scripts one fault into an otherwise good start; the lambdas capture nothing, so
    // they convert to the plain function pointer. "PATH" in a message stands for the project's
    // path, which is known only at run time.
    struct Case {
        const char* label;
        void (*script)(CFakePlatform&, CFakeEngineControl&);
        int result;
        bool disabled;
        const char* message;
    };
    // The fake reports version 1.7.5 by default, so the two version cases change one number each.
    // Only a missing engine or export disables the plug-in; the other failures just make the start
    // answer -1.
    const Case cases[] = {
        {"no engine", [](CFakePlatform& p, CFakeEngineControl&) { p.engineMissing = true; }, -1,
         true, "could not load the kiv_engine.dll!"},
        {"an export missing",
         [](CFakePlatform& p, CFakeEngineControl&) { p.hiddenSymbols = {"_SetOnException"}; }, -1,
         true, "could not load the kiv_engine.dll!"},
        {"version 1.7.4", [](CFakePlatform&, CFakeEngineControl& e) { e.versionRelease = 4; }, -1,
         false, "wrong version of the kiv_engine.dll or the kivfilter,dll!"},
        {"version 2.7.5", [](CFakePlatform&, CFakeEngineControl& e) { e.versionMajor = 2; }, -1,
         false, "wrong version of the kiv_engine.dll or the kivfilter,dll!"},
        {"load failure", [](CFakePlatform&, CFakeEngineControl& e) { e.loadResult = false; }, -1,
         false, "could not load the project\n\"PATH\"!"},
        {"compile failure", [](CFakePlatform&, CFakeEngineControl& e) { e.compileResult = false; },
         -1, false, "could not compile the project\n\"PATH\"!"},
    };
    for (const Case& c : cases) {
        // Every case needs an untouched plug-in: finish the last one, reset the state and connect
        // the host again. The script has to run last, or the resets would wipe out the fault it
        // sets.
        kivfilter::PluginFinish();
        kivfilter::InitPluginState(&m_platform);
        ConnectHost();
        // Assigning to the object keeps its address, so the pointer handed to InitPluginState
        // stays valid.
        m_platform = CFakePlatform{};
        // The fresh platform has lost its folder; without this the library would no longer count
        // as lying in "plugins", and a data folder copy could mix in.
        m_platform.moduleFolder = m_folder.Path() + "/plugins";
        m_engine->Reset();
        UseProjectAndLog();
        c.script(m_platform, *m_engine);
        EXPECT_EQ(kivfilter::PluginStart(), c.result) << c.label;
        std::string message = c.message;
        const std::size_t path = message.find("PATH");
        if (path != std::string::npos) message.replace(path, 4, m_folder.File("classifier.mvp"));
        ASSERT_EQ(m_platform.messages.size(), 1u) << c.label;
        EXPECT_EQ(m_platform.messages[0], message) << c.label;
        EXPECT_EQ(State().lastError, message) << c.label;
        EXPECT_EQ(State().disabled, c.disabled) << c.label;
        // No failed start writes a start entry, so the log file never comes into being.
        EXPECT_FALSE(std::filesystem::exists(LogPath())) << c.label;
    }
}

// The engine's own text replaces the general "could not compile" message, so the user sees one
// message, not two. The report also disables the plug-in, which a silent compile failure does not.
TEST_F(MailChecks, CompileFailureReportedByTheEngineShowsOnlyItsText)
{
    UseProjectAndLog();
    m_engine->compileResult = false;
    m_engine->compileException = "start rule missing";
    EXPECT_EQ(kivfilter::PluginStart(), -1);
    EXPECT_EQ(m_platform.messages, std::vector<std::string>{"start rule missing"});
    EXPECT_TRUE(State().disabled);
}

// An exception in a run costs more than that mail's verdict: the plug-in stays disabled
// afterwards.
TEST_F(MailChecks, EngineExceptionDuringARunDisablesThePlugin)
{
    StartWithLog();
    m_engine->output = "1";
    // The fake answers null here, as an engine does after an exception.
    m_engine->outputNull = true;
    m_engine->runException = "stack overflow in rule Body";
    EXPECT_EQ(kivfilter::CheckTextPart(0, "text"), 0);
    EXPECT_TRUE(State().disabled);
    EXPECT_EQ(m_platform.messages, std::vector<std::string>{"stack overflow in rule Body"});
    // Later exceptions are not shown, and nothing more is checked.
    kivfilter::OnEngineException("second");
    EXPECT_EQ(m_platform.messages.size(), 1u);
    EXPECT_EQ(kivfilter::CheckTextPart(0, "text"), 0);
    // Still the one run from before, so the second check ended without reaching the engine.
    EXPECT_EQ(m_engine->runs, 1);
}

// The first failed start disables the plug-in. A second start fails in the same way but silently,
// so the user isn't told twice.
TEST_F(MailChecks, NoEngineMessageIsNotRepeatedWhileDisabled)
{
    m_platform.engineMissing = true;
    EXPECT_EQ(kivfilter::PluginStart(), -1);
    EXPECT_EQ(m_platform.messages.size(), 1u);
    EXPECT_EQ(kivfilter::PluginStart(), -1);
    EXPECT_EQ(m_platform.messages.size(), 1u) << "the plug-in was disabled before loading";
}

// The copy goes from the "kivfilter" folder beside the library to the versioned folder below
// "plugins". The fake platform only records the request.
TEST_F(MailChecks, DataFolderIsCopiedWhenTheLibraryLiesElsewhere)
{
    UseProjectAndLog();
    m_platform.moduleFolder = m_folder.Path() + "/elsewhere";
    ASSERT_EQ(kivfilter::PluginStart(), 0);
    EXPECT_TRUE(State().outsidePluginsFolder);
    ASSERT_EQ(m_platform.copies.size(), 1u);
    EXPECT_EQ(m_platform.copies[0].first, m_folder.Path() + "/elsewhere/kivfilter");
    EXPECT_EQ(m_platform.copies[0].second, m_folder.Path() + "/plugins/kivfilter086");
    EXPECT_TRUE(m_platform.messages.empty());
}

// Two reasons not to copy: the library already lies in "plugins", or the target folder exists.
TEST_F(MailChecks, ExistingOrInsideDataFolderIsNotCopied)
{
    UseProjectAndLog();
    ASSERT_EQ(kivfilter::PluginStart(), 0);
    EXPECT_FALSE(State().outsidePluginsFolder);
    EXPECT_TRUE(m_platform.copies.empty());

    kivfilter::PluginFinish();
    // The mere presence of the target is enough; its content isn't compared, so an empty folder
    // also prevents the copy.
    std::filesystem::create_directories(m_folder.Path() + "/plugins/kivfilter086");
    m_platform.moduleFolder = m_folder.Path() + "/elsewhere";
    ASSERT_EQ(kivfilter::PluginStart(), 0);
    EXPECT_TRUE(m_platform.copies.empty());
}

// The plug-in can judge mails without its data folder, so a failed copy only produces a message.
TEST_F(MailChecks, FailedCopyIsShownAndStartGoesOn)
{
    UseProjectAndLog();
    m_platform.moduleFolder = m_folder.Path() + "/elsewhere";
    m_platform.copySucceeds = false;
    EXPECT_EQ(kivfilter::PluginStart(), 0);
    ASSERT_EQ(m_platform.messages.size(), 1u);
    EXPECT_EQ(m_platform.messages[0],
              "Could not copy files from\n\"" + m_folder.Path() + "/elsewhere/kivfilter\"!");
    // The copy's message was the last error for a moment; loading the project afterwards resets
    // it.
    EXPECT_EQ(State().lastError, "no error") << "the project loaded after it";
}

// Uses the real platform instead of the fake, on real files. The target doesn't exist beforehand,
// and a missing source must answer false.
TEST_F(MailChecks, SystemCopyCopiesTheWholeFolder)
{
    const std::string source = m_folder.Path() + "/elsewhere/kivfilter";
    std::filesystem::create_directories(source + "/sub");
    std::ofstream(source + "/kivfilter.language") << "[German]\n";
    std::ofstream(source + "/sub/more.txt") << "more";
    kivfilter::CSystemPlatform system;
    const std::string target = m_folder.Path() + "/plugins/kivfilter086";
    ASSERT_TRUE(system.CopyFolder(source, target));
    EXPECT_EQ(ReadWholeFile(target + "/kivfilter.language"), "[German]\n");
    EXPECT_EQ(ReadWholeFile(target + "/sub/more.txt"), "more");
    EXPECT_FALSE(system.CopyFolder(m_folder.Path() + "/missing", m_folder.Path() + "/t2"));
}

// The plug-ins folder can't be found without the ini folder, so the start fails before it asks for
// the engine library.
TEST_F(MailChecks, MissingIniFolderFailsTheStart)
{
    m_host.iniFolder.clear();
    UseProjectAndLog();
    EXPECT_EQ(kivfilter::PluginStart(), -1);
    EXPECT_EQ(m_platform.messages,
              std::vector<std::string>{"Could not find the path to the \"junkwarden.ini\"!"});
    EXPECT_TRUE(m_platform.loadedNames.empty());
}

// The host may call finish more than once, and the engine must be freed only the first time. A
// later check finds no bound engine and answers 0.
TEST_F(MailChecks, FinishFreesTheEngineOnce)
{
    StartWithLog();
    kivfilter::PluginFinish();
    EXPECT_EQ(m_engine->freeCalls, 1);
    kivfilter::PluginFinish();
    EXPECT_EQ(m_engine->freeCalls, 1);
    EXPECT_FALSE(kivfilter::EngineBound());
    EXPECT_EQ(kivfilter::CheckTextPart(0, "text"), 0) << "nothing is called after finish";
}

// Null isn't an error: the engine runs on an input of length 0, and its answer gives the verdict
// as usual.
TEST_F(MailChecks, NullMailTextIsTheEmptyText)
{
    StartWithLog();
    m_engine->output = "1";
    EXPECT_EQ(kivfilter::CheckTextPart(0, nullptr), 1);
    EXPECT_EQ(m_engine->lastInputLength, 0u);
}

// Calls go through the function table the host uses, since a C++ exception must not travel into
// the host. Each entry turns a throw into its own failure value: -1 for the start, 0 for a check.
TEST_F(MailChecks, ExceptionsStopAtTheFunctionsTheHostCalls)
{
    const SpamCheckPluginInfo* info = kivfilter::PluginInfo();
    UseProjectAndLog();
    m_platform.throwOnLoad = true;
    EXPECT_EQ(info->start(), -1);

    m_platform.throwOnLoad = false;
    ASSERT_EQ(info->start(), 0);
    m_engine->output = "1";
    m_engine->runException = "engine failure";
    // Two faults at once: the engine reports an exception during the run, and showing its message
    // throws in turn. The message is still recorded once.
    m_platform.throwOnMessage = true;
    EXPECT_EQ(info->newMail(), 0);
    EXPECT_EQ(info->checkTextPart(0, "text"), 0);
    EXPECT_EQ(m_platform.messages, std::vector<std::string>{"engine failure"});
    info->finish();
    // Even after the failed check the engine is freed by finish, exactly once.
    EXPECT_EQ(m_engine->freeCalls, 1);
}

// Only a bare name with a stem before ".dll" is changed, to "lib" + stem + ".so". A name with a
// folder, a native name and ".dll" alone stay as they are.
TEST(LibraryNames, WindowsNamesBecomeNativeNames)
{
    EXPECT_EQ(kivfilter::NativeLibraryFileName("kiv_engine.dll"), "libkiv_engine.so");
    EXPECT_EQ(kivfilter::NativeLibraryFileName("/opt/kiv_engine.dll"), "/opt/kiv_engine.dll");
    EXPECT_EQ(kivfilter::NativeLibraryFileName("libx.so"), "libx.so");
    EXPECT_EQ(kivfilter::NativeLibraryFileName(".dll"), ".dll");
}

}  // namespace
