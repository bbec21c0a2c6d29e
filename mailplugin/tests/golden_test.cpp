// The real plug-in, run by the stand-in host with the real engine and its
// interpreter plug-in beside it, over a folder of mails judged by a keyword
// classifier project. The verdict lines and the check log are compared with
// the expected files, the time stamps masked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kGolden = std::string(KIV_MAILPLUGIN_SOURCE_DIR) + "/tests/golden";

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string MaskStamps(const std::string& text)
{
    static const std::regex stamp("[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}");
    return std::regex_replace(text, stamp, "STAMP");
}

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
        fs::copy_file(from, plugins + "/" + name);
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
                               "/libkivfilter.so' --settings '" + settings + "' --ini-folder '" +
                               folder.Path() + "/' " + mails,
                           folder.File("host.out"), output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, ReadAll(kGolden + "/expected-verdicts.txt"));
    EXPECT_EQ(MaskStamps(ReadAll(log)), ReadAll(kGolden + "/expected-log.txt"));
}

}  // namespace
