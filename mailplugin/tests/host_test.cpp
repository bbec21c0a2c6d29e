// The real plug-in library run by the stand-in host over a folder of mails,
// with the fake engine beside it answering by keywords.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "mailplugin/tests/hostrun.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using kiv_hostrun_test::MaskStamps;
using kiv_hostrun_test::ReadAll;

// These tests run the host program as a child process through the shell and compare its combined
// standard output and error with exact text. A test first puts the libraries in a folder with
// Install and writes the settings with WriteSettings, then writes its mails with Mail and passes
// their paths to RunHost. RunHost leaves the status in m_exitCode and answers the output; the
// check log and the settings file are read back afterwards. Every file lives below m_folder, so
// tests don't see each other's data.
class StandInHost : public ::testing::Test {
protected:
    // The keyword table travels in the environment because the fake engine is loaded in the child
    // process, out of this test's reach. It has to be set before RunHost, since the child takes
    // over the environment when it starts.
    void SetUp() override
    {
        fs::create_directories(m_folder.Path() + "/plugins");
        fs::create_directories(m_folder.Path() + "/mails");
        // Only the path is fixed here; the file itself appears when a test calls WriteSettings.
        m_settings = m_folder.File("kivfilter.ini");
        ::setenv("KIV_FAKE_ENGINE_KEYWORDS",
                 "meeting=1;invoice=10;lottery=-1;casino=-1 extra;broken=parse error", 1);
    }
    // Unset again so that later tests in the same process don't start with these keywords.
    void TearDown() override { ::unsetenv("KIV_FAKE_ENGINE_KEYWORDS"); }

    // Puts the plug-in (and, when asked, the engine) into `folder`.
    void Install(const std::string& folder, bool withEngine)
    {
        // The folder may exist already, as "plugins" does after SetUp, but copy_file throws when
        // its target exists. Install can therefore be called only once for a given folder.
        fs::create_directories(folder);
        fs::copy_file(KIVFILTER_LIBRARY, folder + "/libkivfilter.so");
        if (withEngine)
            fs::copy_file(std::string(KIV_FAKE_ENGINE_DIR) + "/libkiv_engine.so",
                          folder + "/libkiv_engine.so");
    }

    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // host starts. A second call replaces the earlier settings.
    void WriteSettings(const std::string& lines) { std::ofstream(m_settings) << lines; }

    // The name becomes both the file name and the Subject, so a name that contains a keyword puts
    // that keyword into the headers. The path comes back unquoted; callers add the single quotes
    // for the shell.
    std::string Mail(const std::string& name, const std::string& body)
    {
        std::string path = m_folder.Path() + "/mails/" + name;
        std::ofstream(path) << "From: someone@example.org\nSubject: " << name << "\n\n" << body;
        return path;
    }

    // Runs the host; answers its standard output and error together.
    std::string RunHost(const std::string& pluginFolder, const std::string& mails,
                        const std::string& extra = "")
    {
        // Paths are wrapped in single quotes, so none may contain one. `extra` and `mails` go in
        // as they are and must come quoted; an empty `mails` starts the plug-in without checking a
        // mail.
        const std::string output = m_folder.File("host.out");
        const std::string command = std::string("'") + KIVFILTER_HOST + "' --plugin '" +
                                    pluginFolder + "/libkivfilter.so' --settings '" + m_settings +
                                    "' --ini-folder '" + m_folder.Path() + "/' " + extra + " " +
                                    mails + " > '" + output + "' 2>&1";
        // std::system answers the raw wait status, not the plain exit code, so tests only compare
        // it with 0. The initial -1 makes a zero check fail if no host was run.
        m_exitCode = std::system(command.c_str());
        return ReadAll(output);
    }

    CTempFolder m_folder;
    std::string m_settings;
    int m_exitCode = -1;
};

// Covers each kind of answer in one run: positive, negative, no keyword, a longer number and a
// parser message.
TEST_F(StandInHost, ChecksEveryMailAndKeepsTheLog)
{
    Install(m_folder.Path() + "/plugins", true);
    WriteSettings("ProjectPath=" + m_folder.File("classifier.mvp") +
                  "\nLogPath=" + m_folder.File("check.log") + "\nLog=1\nOnParseError=-1\n");
    std::string mails;
    // The host reports mails in the order of its arguments, so this list fixes the order of both
    // the output and the log.
    for (const auto& [name, body] :
         {std::pair<const char*, const char*>{"1-meeting.eml", "The meeting is at noon."},
          {"2-lottery.eml", "You won the lottery!"},
          {"3-plain.eml", "Nothing to see."},
          {"4-invoice.eml", "Your invoice."},
          {"5-broken.eml", "A broken mail."}})
        mails += "'" + Mail(name, body) + "' ";

    const std::string output = RunHost(m_folder.Path() + "/plugins", mails);
    EXPECT_EQ(m_exitCode, 0) << output;
    // The fake answers "10" for the invoice, which counts as 1 because of its leading digit. The
    // broken mail raises a parser message, so its -1 comes from OnParseError.
    EXPECT_EQ(output,
              "plug-in: KIVFilter KIV Filter\n"
              "start: 0\n"
              "1-meeting.eml: text 1, html 0, complete 0\n"
              "2-lottery.eml: text -1, html 0, complete 0\n"
              "3-plain.eml: text 0, html 0, complete 0\n"
              "4-invoice.eml: text 1, html 0, complete 0\n"
              "5-broken.eml: text -1, html 0, complete 0\n");
    // Mails 3 and 5 have only their name line: a verdict of 0 writes no result line, and neither
    // does a parser message, even though mail 5 was judged -1.
    EXPECT_EQ(MaskStamps(ReadAll(m_folder.File("check.log"))),
              "\nStarted at: STAMP\n\n"
              "Message_STAMP_1\n  Text result: no spam\n\n"
              "Message_STAMP_2\n  Text result: spam\n\n"
              "Message_STAMP_3\n"
              "Message_STAMP_4\n  Text result: no spam\n\n"
              "Message_STAMP_5\n");
}

// The body holds no keyword and "lottery" stands only in the Subject line, so -1 shows that the
// headers reached the engine.
TEST_F(StandInHost, CompleteMailModeSeesTheHeadersToo)
{
    Install(m_folder.Path() + "/plugins", true);
    WriteSettings("ProjectPath=" + m_folder.File("classifier.mvp") + "\nCheck=Complete\n");
    const std::string mail = "'" + Mail("lottery", "Hello.") + "'";
    EXPECT_EQ(RunHost(m_folder.Path() + "/plugins", mail),
              "plug-in: KIVFilter KIV Filter\nstart: 0\nlottery: text 0, html 0, complete -1\n");
}

// The translation contains "%n %d" to show that translated text is printed as it stands and not
// used as a format.
TEST_F(StandInHost, MissingEngineIsReportedTranslated)
{
    Install(m_folder.Path() + "/plugins", false);
    WriteSettings("ProjectPath=" + m_folder.File("classifier.mvp") + "\n");
    // A dictionary line is the English text, a tab and the translation.
    std::ofstream(m_folder.File("german.dic"))
        << "could not load the kiv_engine.dll!\tkiv_engine.dll konnte nicht geladen werden! %n %d\n";
    const std::string output = RunHost(m_folder.Path() + "/plugins", "",
                                       "--dictionary '" + m_folder.File("german.dic") + "'");
    EXPECT_NE(m_exitCode, 0);
    EXPECT_EQ(output,
              "plug-in: KIVFilter KIV Filter\n"
              "KIV Filter: kiv_engine.dll konnte nicht geladen werden! %n %d\n"
              "start: -1\n");
}

// From outside "plugins" the data goes to the versioned folder "kivfilter086", subfolders
// included.
TEST_F(StandInHost, LibraryOutsideThePluginsFolderGetsItsOwnDataFolder)
{
    const std::string library = m_folder.Path() + "/elsewhere";
    Install(library, true);
    fs::create_directories(library + "/kivfilter/help");
    std::ofstream(library + "/kivfilter/kivfilter.language") << "[German]\n";
    std::ofstream(library + "/kivfilter/help/readme.txt") << "help";
    // With "none" the plug-in starts without loading a project, so the output holds nothing but
    // the start.
    WriteSettings("ProjectPath=none\n");
    const std::string output = RunHost(library, "");
    EXPECT_EQ(output, "plug-in: KIVFilter KIV Filter\nstart: 0\n");
    EXPECT_EQ(ReadAll(m_folder.Path() + "/plugins/kivfilter086/kivfilter.language"), "[German]\n");
    EXPECT_EQ(ReadAll(m_folder.Path() + "/plugins/kivfilter086/help/readme.txt"), "help");
}

// A failed copy is shown but isn't fatal: the start still answers 0.
TEST_F(StandInHost, FailedDataFolderCopyIsReported)
{
    const std::string library = m_folder.Path() + "/elsewhere";
    Install(library, true);  // no "kivfilter" folder beside the library
    WriteSettings("ProjectPath=none\n");
    EXPECT_EQ(RunHost(library, ""),
              "plug-in: KIVFilter KIV Filter\nKIV Filter: Could not copy files from\n\"" + library +
                  "/kivfilter\"!\nstart: 0\n");
}

TEST_F(StandInHost, SettingsDialogChangesTheModeAndTheProjectForTheNextMails)
{
    Install(m_folder.Path() + "/plugins", true);
    // The new project judges the lottery the other way.
    const std::string project = m_folder.File("other.mvp");
    // This project file exists, so loading it replaces the fake's keyword table. "classifier.mvp"
    // is never created, which leaves the table from the environment in force until the dialog
    // switches projects.
    std::ofstream(project) << "lottery=1;meeting=-1";
    WriteSettings("ProjectPath=" + m_folder.File("classifier.mvp") + "\n");
    std::ofstream(m_folder.File("dialog.txt"))
        << "# check the HTML part with the other project\nclick rb_HTML\nchoose " << project
        << "\nclick sb_Project\nok\n";
    const std::string mails = "'" + Mail("lottery", "You won the lottery!") + "' '" +
                              Mail("meeting", "The meeting is at noon.") + "'";
    const std::string output = RunHost(m_folder.Path() + "/plugins", mails,
                                       "--settings-dialog '" + m_folder.File("dialog.txt") + "'");
    EXPECT_EQ(m_exitCode, 0) << output;
    // The old table would give lottery -1 and meeting 1. The swapped values in the html column
    // show that both the mode and the project changed before the first mail.
    EXPECT_EQ(output,
              "plug-in: KIVFilter KIV Filter\n"
              "start: 0\n"
              "settings dialog\n"
              "lottery: text 0, html 1, complete 0\n"
              "meeting: text 0, html -1, complete 0\n");
    EXPECT_EQ(ReadAll(m_settings), "Check=HTML\nProjectPath=" + project + "\n");
}

// The first step is valid and the second is not. The output lacks even the plug-in's name line, so
// a bad script is refused as a whole before any step takes effect.
TEST_F(StandInHost, BadSettingsDialogScriptIsRefused)
{
    Install(m_folder.Path() + "/plugins", true);
    WriteSettings("ProjectPath=none\n");
    std::ofstream(m_folder.File("dialog.txt")) << "click rb_HTML\npress btn_Ok\n";
    const std::string output = RunHost(m_folder.Path() + "/plugins", "",
                                       "--settings-dialog '" + m_folder.File("dialog.txt") + "'");
    EXPECT_NE(m_exitCode, 0);
    EXPECT_EQ(output, "kivfilter-host: " + m_folder.File("dialog.txt") +
                          ": line 2: unknown step \"press\"\n");
    EXPECT_EQ(ReadAll(m_settings), "ProjectPath=none\n") << "nothing was written";
}

}  // namespace
