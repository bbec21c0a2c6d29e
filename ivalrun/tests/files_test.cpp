// The path and file functions run by the real plug-in on files in a
// temporary folder, with the errors of missing files, directories and bad
// paths.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>

#include "foundation/continuefunction.h"
#include "ivalrun/tests/script_run.h"
#include "tests/support/temp_folder.h"

namespace {

using ivalrun_test::RunScript;

// Runs short script texts that call the path and file functions, and compares the value, or the
// error id and byte offset, with the expected one. The fixture lays out a small folder tree before
// each test, and Run puts its path into the script before RunScript executes it. Another test
// reads the failure text from the thrown error itself.
class FilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CMVMachine::LoadInterpreter("1.7.5"); }
    void SetUp() override
    {
        // Drops what an earlier test defined in the class scope, such as a project function named
        // exists that would answer in place of the file function.
        CMVMachine::InitInterpreter();
        m_folder.Write("data.txt", "12345");
        // Made before a, so a search in creation order would find b/deep/target.cfg first and fail
        // the row expecting a/target.cfg.
        boost::filesystem::create_directories(m_folder.File("b/deep"));
        boost::filesystem::create_directories(m_folder.File("a"));
        m_folder.Write("b/deep/target.cfg", "x");
        m_folder.Write("a/target.cfg", "xy");
    }

    // `code` with every "@" replaced by the folder's path.
    std::string Run(std::string code) const
    {
        for (std::size_t at = code.find('@'); at != std::string::npos;
             at = code.find('@', at + 1)) {
            // After this the position moves to the last inserted character, so an @ inside the
            // path itself is not replaced again. With a 7-character path put in at 15, it becomes
            // 21 and the search resumes at 22.
            code.replace(at, 1, m_folder.Path());
            at += m_folder.Path().size() - 1;
        }
        return RunScript(code);
    }

    CTempFolder m_folder;
};

TEST_F(FilesTest, FunctionsAnswerForFilesInAFolder)
{
    const std::string folder = m_folder.Path();
    struct Row {
        std::string code;
        // Owned text, since some rows build it from the folder's path and a pointer into that
        // temporary would dangle.
        std::string result;
    };
    // Offsets count from the start of the script: 7 is the call after "return ", and 14 in the
    // exists(1) row is the argument.
    const Row rows[] = {
        {"return exists(\"@/data.txt\");", "1"},
        {"return exists(\"@/none.txt\");", "0"},
        {"return is_directory(\"@/a\");", "1"},
        {"return file_size(\"@/data.txt\");", "5"},
        {"return extension(\"@/data.txt\");", ".txt"},
        {"return basename(\"@/data.txt\");", "data"},
        {"return change_extension(\"@/data.txt\", \".bak\");", folder + "/data.bak"},
        {"return change_extension(\"dir\\\\x.txt\", \"md\");", "dir/x.md"},
        {"return complete(\"x.txt\", \"@\");", folder + "/x.txt"},
        {"return complete(\"/abs/x.txt\", \"@\");", "/abs/x.txt"},
        {"return system_complete(\"/abs/x.txt\");", "/abs/x.txt"},
        // depth first in the order of the names: a/ comes before b/
        {"return find_file(\"@\", \"target.cfg\");", folder + "/a/target.cfg"},
        {"return find_file(\"@/b\", \"target.cfg\");", folder + "/b/deep/target.cfg"},
        {"return find_file(\"@\", \"absent\");", ""},
        // errors: missing file, a folder, empty and misplaced paths
        {"return file_size(\"@/none.txt\");", "error 90 at 7"},
        {"return file_size(\"@/a\");", "error 91 at 7"},
        {"return exists(\"\");", "error 87 at 7"},
        {"return complete(\"x\", \"relative\");", "error 89 at 7"},
        {"return find_file(\"@\", \"/etc/passwd\");", "error 88 at 7"},
        {"return find_file(\"@/none\", \"x\");", "error 90 at 7"},
        {"return exists(1);", "error 18 at 14"},
        {"return exists(\"a\", \"b\");", "error 72 at 7"},
    };
    for (const Row& row : rows) EXPECT_EQ(Run(row.code), row.result) << row.code;
    EXPECT_EQ(RunScript("return current_path();"), boost::filesystem::current_path().string());
}

TEST_F(FilesTest, TheLibrarysFailuresCarryItsTextAndThePath)
{
    // A name longer than a file system allows fails in the library itself.
    const std::string path = m_folder.File(std::string(300, 'n'));
    for (const char* function : {"exists", "is_directory"}) {
        try {
            // Run directly, because the checks need the error's text as well as its id.
            CMVMachineCallable machine;
            machine.Parse(std::string("bool b = ") + function + "(\"" + path + "\");", nullptr);
            itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
            machine.Execute(&scope);
            // Records the failure without leaving the test, so is_directory is still tried after
            // exists.
            ADD_FAILURE() << function;
        } catch (const itp::CICppError& error) {
            EXPECT_EQ(error.m_code, std::string(function) == "exists" ? 84 : 85);
            const std::string text = error.GetText();
            EXPECT_NE(text.find(std::string("Error on morva::") + function +
                                ": boost::filesystem error \""),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find(m_folder.Path()), std::string::npos) << text;
        }
    }
}

TEST_F(FilesTest, AProjectFunctionOfTheSameNameWinsOverAFileFunction)
{
    // Must outlive the call below, which runs its body. The file function would answer 0 or 1, so
    // "own x" shows which one ran.
    CMVMachineCallable exists;
    exists.ParseParamDecls("str p", nullptr);
    exists.ParseReturntypeDecls("str", nullptr);
    exists.Parse("return \"own \" + p;", nullptr);
    exists.ExecuteFuncdef("exists", CMVMachine::StaticGetClassScope());
    EXPECT_EQ(RunScript("return exists(\"x\");"), "own x");
}

}  // namespace
