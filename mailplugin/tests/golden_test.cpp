// The real plug-in, run by the stand-in host with the real engine and its
// interpreter plug-in beside it, over a folder of mails judged by a keyword
// classifier project. The verdict lines and the check log are compared with
// the expected files, the time stamps masked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mailplugin/tests/hostrun.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kGolden = std::string(KIV_MAILPLUGIN_SOURCE_DIR) + "/tests/golden";

using kiv_hostrun_test::MaskStamps;
using kiv_hostrun_test::ReadAll;

// Runs `command`; answers its exit status and fills `output` with its
// standard output and error.
int RunCommand(const std::string& command, const std::string& outputFile, std::string& output)
{
    const int status = std::system((command + " > '" + outputFile + "' 2>&1").c_str());
    output = ReadAll(outputFile);
    return status;
}

TEST(GoldenRun, TheClassifierProjectJudgesEveryMailThroughTheRealEngine)
{
    CTempFolder folder;
    const std::string plugins = folder.Path() + "/plugins";
    fs::create_directories(plugins);
    for (const char* library : {KIVFILTER_LIBRARY, KIV_ENGINE_LIBRARY, KIV_IVALRUN_LIBRARY}) {
        const fs::path from(library);
        // The plug-in loads the engine by its unversioned name.
        std::string name = from.filename().string();
        name = name.substr(0, name.find(".so") + 3);
        fs::copy_file(from, fs::path(plugins) / name);
    }

    std::string output;
    const std::string project = folder.File("classifier.mvp");
    const std::string pack = std::string("'") + KIV_PACK_PROGRAM + "' '" + kGolden +
                             "/classifier.mvs' -o '" + project + "'";
    ASSERT_EQ(RunCommand(pack, folder.File("pack.out"), output), 0) << output;

    const std::string settings = folder.File("kivfilter.ini");
    const std::string log = folder.File("check.log");
    std::ofstream(settings) << "ProjectPath=" << project << "\nLogPath=" << log
                            << "\nLog=1\nOnParseError=-1\n";
    // The host checks the mails in the order given: by name.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kGolden + "/mails"))
        names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    std::string mails;
    for (const std::string& name : names) mails += "'" + name + "' ";

    const int status = RunCommand(std::string("'") + KIVFILTER_HOST + "' --plugin '" + plugins +
                                      "/libkivfilter.so' --settings '" + settings +
                                      "' --ini-folder '" + folder.Path() + "/' " + mails,
                                  folder.File("host.out"), output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, ReadAll(kGolden + "/expected-verdicts.txt"));
    EXPECT_EQ(MaskStamps(ReadAll(log)), ReadAll(kGolden + "/expected-log.txt"));
}

// Runs two mails through a project that never ends on the word of the
// first one, with a time limit of 1 s in the settings.
void ExpectTheRunawayCheckStopped(const char* text)
{
    CTempFolder folder;
    const std::string plugins = folder.Path() + "/plugins";
    fs::create_directories(plugins);
    for (const char* library : {KIVFILTER_LIBRARY, KIV_ENGINE_LIBRARY, KIV_IVALRUN_LIBRARY}) {
        const fs::path from(library);
        std::string name = from.filename().string();
        name = name.substr(0, name.find(".so") + 3);
        fs::copy_file(from, fs::path(plugins) / name);
    }
    // The project's name is that of its start production.
    const std::string source = folder.Write("classifier.mvs", text);
    std::string output;
    const std::string project = folder.File("classifier.mvp");
    ASSERT_EQ(
        RunCommand(std::string("'") + KIV_PACK_PROGRAM + "' '" + source + "' -o '" + project + "'",
                   folder.File("pack.out"), output),
        0)
        << output;
    const std::string forever = folder.Write("1-forever.eml", "Subject: x\n\nforever\n");
    const std::string meeting = folder.Write("2-meeting.eml", "Subject: y\n\nmeeting\n");
    const std::string settings = folder.File("kivfilter.ini");
    const std::string log = folder.File("check.log");
    std::ofstream(settings) << "ProjectPath=" << project << "\nLogPath=" << log
                            << "\nLog=1\nTimeLimit=1\n";
    // A host that is never stopped is ended after a while: the check failed.
    const int status =
        RunCommand(std::string("timeout -s KILL 60 '") + KIVFILTER_HOST + "' --plugin '" + plugins +
                       "/libkivfilter.so' --settings '" + settings + "' --ini-folder '" +
                       folder.Path() + "/' '" + forever + "' '" + meeting + "'",
                   folder.File("host.out"), output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output,
              "plug-in: KIVFilter KIV Filter\n"
              "start: 0\n"
              "1-forever.eml: text 0, html 0, complete 0\n"
              "2-meeting.eml: text 1, html 0, complete 0\n");
    EXPECT_EQ(MaskStamps(ReadAll(log)),
              "\nStarted at: STAMP\n\n"
              "Message_STAMP_1\n"
              "  Text result: stopped after 1 s\n\n"
              "Message_STAMP_2\n"
              "  Text result: no spam\n\n");
}

// A project that never ends on one word, in a script loop or in a WHILE
// loop of its rules that reads nothing: the check of that mail is stopped by
// the time limit of the settings and has no opinion, the plug-in stays
// enabled and judges the next mail, and the check log says why.
TEST(GoldenRun, ACheckThatRunsAwayIsStoppedByTheTimeLimitWithoutOpinion)
{
    const char* const projects[] = {
        R"mvs([options]
IgnoreChars = " \t\r\n:"
[token WORD]
[A-Za-z]+
[variable verdict returns="str"]
verdict = "";
[production classifier]
( WORD {{ if (xState.str() == "forever") { int n = 0; while (n >= 0) { n = 1; } } if (xState.str() == "meeting") verdict = "1"; }} )* EOF {{ out << verdict; }}
)mvs",
        R"mvs([options]
IgnoreChars = " \t\r\n:"
[token WORD]
[A-Za-z]+
[token NUM]
[0-9]+
[variable verdict returns="str"]
verdict = "";
[production classifier]
( WORD {{ if (xState.str() == "meeting") verdict = "1"; }} WHILE ( xState.str() == "forever" ) NUM? END )* EOF {{ out << verdict; }}
)mvs",
    };
    for (const char* text : projects) {
        SCOPED_TRACE(text);
        ExpectTheRunawayCheckStopped(text);
    }
}

}  // namespace
