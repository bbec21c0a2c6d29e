// The command-line host's messages and conventions as a user meets them:
// each failure says why and where, the command line reads as getopt_long
// reads one, and an install with the engine's soname alone runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "tests/support/command_line.h"
#include "tests/support/echo_project.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/projectsource.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace morvane_messages {

namespace fs = boost::filesystem;

// Each token echoes itself in brackets of its kind; "c" is no token.
constexpr const char* kEchoSource = test_support::kEchoProjectSource;

struct SRun {
    int code = -1;  // -1: the program did not exit by itself
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` in `cwd` (standard input from /dev/null),
// as the user `user` when it is not -1 (a root test's way to be an ordinary
// user); standard output and error are caught in files of `scratch`.
SRun RunAs(const std::string& program, const std::vector<std::string>& arguments,
           const std::string& cwd, const CTempFolder& scratch, uid_t user = static_cast<uid_t>(-1))
{
    const std::string outFile = scratch.File("stdout.txt");
    const std::string errFile = scratch.File("stderr.txt");
    CCommandLine argv(program, arguments);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0 || ::chdir(cwd.c_str()) != 0)
            ::_exit(127);
        if (user != static_cast<uid_t>(-1) && (::setgid(user) != 0 || ::setuid(user) != 0))
            ::_exit(127);
        ::execve(argv.Program(), argv.Argv(), environ);
        const std::string why = std::string("cannot start: ") + std::strerror(errno) + "\n";
        [[maybe_unused]] const ssize_t written = ::write(2, why.data(), why.size());
        ::_exit(127);
    }
    SRun result;
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return result;
    result.code = WEXITSTATUS(status);
    result.out = CTempFolder::Read(outFile);
    result.err = CTempFolder::Read(errFile);
    return result;
}

bool IsRoot() { return ::geteuid() == 0; }

class MorvaneMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_files.File("proj"));
        m_files.Write("proj/echo.mvs", kEchoSource);
        m_files.Write("proj/echo.mvp", Packed(kEchoSource, "echo"));
    }

    static std::string Packed(const std::string& source, const std::string& name)
    {
        return CMvpWriter().ProjectFile(ReadProjectSource(source, name).file).Bytes();
    }

    SRun Host(const std::vector<std::string>& arguments, uid_t user = static_cast<uid_t>(-1))
    {
        return RunAs(KIV_MORVANE_PROGRAM, arguments, m_files.Path(), m_scratch, user);
    }

    // The usage line, as every usage error ends.
    std::string Usage()
    {
        const std::string help = Host({"--help"}).out;
        return help.substr(0, help.find('\n') + 1);
    }

    CTempFolder m_files;
    CTempFolder m_scratch;
};

// The command line reads as getopt_long reads one: "--" ends the options, a
// long option's value may follow "=", and "-" names no project or backup.
TEST_F(MorvaneMessages, TheCommandLineReadsAsGetoptLongReadsIt)
{
    m_files.Write("-in.txt", "a b");
    m_files.Write("in.txt", "b");
    struct SCase {
        const char* what;
        std::vector<std::string> arguments;
        int code;
        std::string out;
        std::string err;  // before the usage line when the code is 2
    };
    const SCase cases[] = {
        {"-- ends the options", {"-p", "proj/echo.mvs", "--", "-in.txt"}, 0, "<a>[b]", ""},
        {"-- before a plain file", {"-p", "proj/echo.mvs", "--", "in.txt"}, 0, "[b]", ""},
        {"a value after =",
         {"-p", "proj/echo.mvs", "--time-limit=5", "--extra=x", "-t", "a"},
         0,
         "<a>",
         ""},
        {"a wrong value after =",
         {"-p", "proj/echo.mvs", "--time-limit=0", "-t", "a"},
         2,
         "",
         "morvane: --time-limit needs a number of seconds above 0, not \"0\"\n"},
        {"a value after = for a flag",
         {"-p", "proj/echo.mvs", "--quiet=yes", "-t", "a"},
         2,
         "",
         "morvane: --quiet takes no value\n"},
        {"an unknown option with =",
         {"-p", "proj/echo.mvs", "--colour=no", "-t", "a"},
         2,
         "",
         "morvane: unknown option --colour\n"},
        {"-p -",
         {"-p", "-", "-t", "a"},
         2,
         "",
         "morvane: PROJECT must be a file: - (standard input) is the input's\n"},
        {"--backup -",
         {"-p", "proj/echo.mvs", "-i", "in.txt", "--backup", "-"},
         2,
         "",
         "morvane: --backup FILE must be a file, not - (standard output)\n"},
    };
    const std::string usage = Usage();
    ASSERT_NE(usage.find("[--check | --explain]"), std::string::npos) << usage;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SRun result = Host(c.arguments);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.code == 2 ? c.err + usage : c.err);
    }
    // Nothing was written as "-".
    EXPECT_FALSE(fs::exists(m_files.File("-")));
    EXPECT_EQ(CTempFolder::Read(m_files.File("in.txt")), "b");
}

// Each failure says why and where: a project that cannot be opened names the
// system's reason, a parse error is an error whose note places the input
// that did not fit, a call names both argument counts.
TEST_F(MorvaneMessages, EveryFailureSaysWhyAndWhere)
{
    const std::string proj = m_files.File("proj");
    m_files.Write("proj/add.mvs",
                  "[token A]\na\n[production add]\nA {= out << Add(1); =} EOF\n"
                  "[function Add params=\"int a, int b\" returns=\"int\"]\nreturn a + b;\n");
    const std::string calc = std::string(KIV_EXAMPLES_DIR) + "/calc/project.mvs";
    struct SCase {
        const char* what;
        std::vector<std::string> arguments;
        int code;
        std::string err;
    };
    const SCase cases[] = {
        {"a missing project",
         {"-p", "proj/missing.mvp", "-t", "a"},
         3,
         "morvane: Unable to open file \"" + proj + "/missing.mvp\": No such file or directory\n"},
        {"a project below a file",
         {"-p", "proj/echo.mvp/x.mvp", "-t", "a"},
         3,
         "morvane: Unable to open file \"" + proj + "/echo.mvp/x.mvp\": Not a directory\n"},
        // The place of the last token taken, then where the input that did
        // not fit begins, after the characters the project ignores.
        {"a parse error",
         {"-p", "proj/echo.mvs", "-t", "a\nb  c"},
         1,
         "<text>:2:1: error: \"EOF\" expected in \"p\" next: \"  c\" [p]\n"
         "<text>:2:4: note: unexpected input: \"c\"\n"},
        {"a parse error after the last token",
         {"-p", calc, "-t", "1 x"},
         1,
         "<text>:1:1: error: Unexpected symbol in Alt0_of_Line next: \" x\" [Factor]\n"
         "<text>:1:3: note: unexpected input: \"x\"\n"},
        {"a parse error at the end",
         {"-p", calc, "-t", "1+ "},
         1,
         "<text>:1:2: error: Unexpected symbol in Alt0_of_Factor next: \" \" [Factor]\n"
         "<text>:1:4: note: unexpected end of input\n"},
        {"a call with too few arguments",
         {"-p", "proj/add.mvs", "--check"},
         3,
         "proj/add.mvs:4:13: error: Wrong number of (interpretable) arguments for : Add (2 "
         "expected, 1 given) [add]\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SRun result = Host(c.arguments);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

// A project the user may not read names the system's reason, as an
// ordinary user meets it.
TEST_F(MorvaneMessages, AnUnreadableProjectNamesTheSystemsReason)
{
    const std::string project = m_files.File("proj/echo.mvp");
    ASSERT_EQ(::chmod(project.c_str(), 0200), 0);
    // Root reads every file: the test runs the host as another user then.
    const uid_t user = IsRoot() ? 1234 : static_cast<uid_t>(-1);
    const SRun result = Host({"-p", "proj/echo.mvp", "-t", "a"}, user);
    EXPECT_EQ(result.code, 3) << result.err;
    EXPECT_EQ(result.err, "morvane: Unable to open file \"" + project + "\": Permission denied\n");
}

// In an -O batch every file's script error is shown at its place in the
// project, also when a later file fails at the same place.
TEST_F(MorvaneMessages, EveryFileOfABatchShowsItsScriptErrorsPlace)
{
    m_files.Write("proj/div.mvs",
                  "[options]\nIgnoreChars = \" \\n\"\n[token A]\na\n[production div]\n"
                  "A {= out << 1/0; =} EOF\n");
    m_files.Write("one.txt", "a");
    m_files.Write("two.txt", "\n a");
    fs::create_directories(m_files.File("out"));
    const SRun result = Host({"-p", "proj/div.mvs", "-i", "one.txt", "-i", "two.txt", "-O", "out"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "one.txt -> out/one.txt: failed\ntwo.txt -> out/two.txt: failed\n");
    const std::string failure = ": Transformation failure\n";
    EXPECT_EQ(result.err,
              "proj/div.mvs:6:13: error: Division by zero [div]\n"
              "one.txt:1:1: note: the last token read: \"a\"\n"
              "morvane: " +
                  m_files.File("one.txt") + " -> " + m_files.File("out/one.txt") + failure +
                  "proj/div.mvs:6:13: error: Division by zero [div]\n"
                  "two.txt:2:2: note: the last token read: \"a\"\n"
                  "morvane: " +
                  m_files.File("two.txt") + " -> " + m_files.File("out/two.txt") + failure);
}

// The note that a text result is written as UTF-8 comes once, and not with
// --quiet.
TEST_F(MorvaneMessages, QuietLeavesOutTheUtf8Note)
{
    std::string source = kEchoSource;
    source.replace(0, std::string("[options]\n").size(), "[options]\nTargetEncoding = 1\n");
    m_files.Write("proj/utf8.mvs", source);
    SRun result = Host({"-p", "proj/utf8.mvs", "-t", "a b"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "<a>[b]");
    EXPECT_EQ(result.err, "morvane: the text result is written as UTF-8 (TargetEncoding 1)\n");
    result = Host({"-p", "proj/utf8.mvs", "--quiet", "-t", "a b"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "<a>[b]");
    EXPECT_EQ(result.err, "");
}

// A backup that cannot be made names the backup and the system's reason,
// not the temporary file beside it; the input stays as it was.
TEST_F(MorvaneMessages, AFailedBackupNamesTheBackupAndTheReason)
{
    const std::string input = m_files.Write("in.txt", "a b");
    const SRun result = Host({"-p", "proj/echo.mvs", "-i", "in.txt", "--backup", "missing/in.bak"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "morvane: cannot copy \"" + input + "\" to \"" +
                              m_files.File("missing/in.bak") + "\": No such file or directory\n");
    EXPECT_EQ(CTempFolder::Read(input), "a b");
}

// Root's backup of another user's file is that user's, as the file is: a
// first backup takes the input's owner, group and mode, a backup made again
// keeps the old backup's.
TEST_F(MorvaneMessages, ABackupMadeByRootBelongsToTheFilesUser)
{
    if (!IsRoot()) GTEST_SKIP() << "giving a file to another user needs root";
    const std::string input = m_files.Write("in.txt", "a b");
    ASSERT_EQ(::chown(input.c_str(), 1234, 2345), 0);
    ASSERT_EQ(::chmod(input.c_str(), 0640), 0);
    const std::string backup = m_files.File("in.bak");
    struct SCase {
        const char* what;
        uid_t user;
        gid_t group;
        mode_t mode;
    };
    for (const SCase& c : {SCase{"a first backup", 1234, 2345, 0640},
                           SCase{"a backup made again", 3456, 4567, 0600}}) {
        SCOPED_TRACE(c.what);
        if (fs::exists(backup)) {
            ASSERT_EQ(::chown(backup.c_str(), c.user, c.group), 0);
            ASSERT_EQ(::chmod(backup.c_str(), c.mode), 0);
        }
        m_files.Write("in.txt", "a b");
        const SRun result = Host({"-p", "proj/echo.mvs", "-i", "in.txt", "--backup", "in.bak"});
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(CTempFolder::Read(backup), "a b");
        struct stat status = {};
        ASSERT_EQ(::stat(backup.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, c.user);
        EXPECT_EQ(status.st_gid, c.group);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
    }
}

// The host and the engine's soname alone, as a distribution's runtime
// package installs them (no development link "libkiv_engine.so"), run; the
// interpreter plug-in missing is named as the file the engine looked for and
// where; without an engine, --version says none was found.
TEST_F(MorvaneMessages, AnInstallWithTheSonameAloneRunsAndMissingLibrariesAreNamed)
{
    const fs::path built = fs::path(KIV_MORVANE_PROGRAM).parent_path().parent_path() / "lib";
    fs::create_directories(m_files.File("usr/bin"));
    fs::create_directories(m_files.File("usr/lib"));
    const std::string host = m_files.File("usr/bin/morvane");
    fs::copy_file(KIV_MORVANE_PROGRAM, host);
    fs::copy_file(fs::canonical(built / "libkiv_engine.so.1"),
                  m_files.File("usr/lib/libkiv_engine.so.1"));
    const std::vector<std::string> run = {"-p", "proj/echo.mvs", "-t", "a b"};

    SRun result = RunAs(host, run, m_files.Path(), m_scratch);
    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(result.err,
              "proj/echo.mvs:9:1: error: libkiv_ivalrun.so : not found beside the "
              "engine in " +
                  m_files.File("usr/lib") +
                  " nor by the library search (libkiv_ivalrun.so: cannot open "
                  "shared object file: No such file or directory) [p]\n");

    fs::copy_file(fs::canonical(built / "libkiv_ivalrun.so"),
                  m_files.File("usr/lib/libkiv_ivalrun.so"));
    result = RunAs(host, run, m_files.Path(), m_scratch);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "<a>[b]");
    result = RunAs(host, {"--version"}, m_files.Path(), m_scratch);
    EXPECT_EQ(result.out, "morvane 1.7.5 (engine 1.7.5)\n");

    fs::remove(m_files.File("usr/lib/libkiv_engine.so.1"));
    result = RunAs(host, {"--version"}, m_files.Path(), m_scratch);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "morvane 1.7.5 (engine 1.7.5: no libkiv_engine.so.1 found)\n");
    result = RunAs(host, run, m_files.Path(), m_scratch);
    EXPECT_EQ(result.code, 4);
    EXPECT_EQ(result.err,
              "morvane: libkiv_engine.so.1: cannot open shared object file: No such "
              "file or directory\n");
}

}  // namespace morvane_messages
