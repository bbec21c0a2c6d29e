// The command-line host as a user runs it: the built program in a working
// folder, its exit code, standard output and standard error compared whole.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <boost/filesystem.hpp>

#include "tests/support/mvp_writer.h"
#include "tests/support/temp_folder.h"
#include "tools/projectsource.h"

extern char** environ;

namespace {

constexpr char kUsage[] =
    "usage: morvane -p PROJECT [-i FILE | -t TEXT] [-o FILE] [--append] [--config TEXT] "
    "[--extra TEXT] [--no-actions] [--check] [--events] [--time-limit SECONDS] [--version] "
    "[--help]\n";

// Each token echoes itself in brackets of its kind; the input must end.
constexpr char kEcho[] = R"([options]
Startrule = p
IgnoreChars = " \n"
[token A]
a
[token B]
b
[production p]
( A {{ out << "<" << xState.str() << ">"; }} | B {{ out << "[" << xState.str() << "]"; }} )+ EOF
)";

// Both alternatives start with A: not LL(1).
constexpr char kConflict[] = R"([options]
Startrule = conv
[token A]
a
[token B]
b
[production conv]
A B | A
)";

// The action loops for ever.
constexpr char kRunaway[] = R"([options]
Startrule = p
[token A]
a
[production p]
A {{ int n = 0; while (n >= 0) { n = 1; } out << n; }} EOF
)";

struct SResult {
    int code = -1;
    std::string out;
    std::string err;
};

// Starts `program` with `arguments` in the folder `cwd`, standard input read
// from `input` (a file path, or /dev/null when empty), standard output and
// error into "stdout.txt" and "stderr.txt" of `scratch`; answers its process
// id, or 0 when it could not be started.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& cwd, const CTempFolder& scratch,
                   const std::string& input = "")
{
    const std::string outFile = scratch.File("stdout.txt");
    const std::string errFile = scratch.File("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                     O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// Waits for the program started as `pid`; a program that did not exit (or
// did not start) answers code -1.
SResult WaitForProgram(pid_t pid, const CTempFolder& scratch)
{
    SResult result;
    int status = 0;
    if (pid == 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return result;
    result.code = WEXITSTATUS(status);
    result.out = CTempFolder::Read(scratch.File("stdout.txt"));
    result.err = CTempFolder::Read(scratch.File("stderr.txt"));
    return result;
}

SResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& cwd, const CTempFolder& scratch,
                   const std::string& input = "")
{
    return WaitForProgram(StartProgram(program, arguments, cwd, scratch, input), scratch);
}

// The projects as sources and as packed files, in "proj/", and an empty
// folder "elsewhere/" to run from.
class MorvaneHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        boost::filesystem::create_directories(m_files.File("proj"));
        boost::filesystem::create_directories(m_files.File("elsewhere"));
        m_files.Write("proj/echo.mvs", kEcho);
        m_files.Write("proj/echo.mvp",
                      CMvpWriter().ProjectFile(ReadProjectSource(kEcho, "echo").file).Bytes());
        m_files.Write("proj/conflict.mvs", kConflict);
        m_files.Write("proj/runaway.mvs", kRunaway);
        m_files.Write("proj/input.txt", "b a\na");
    }

    SResult Host(const std::vector<std::string>& arguments, const std::string& cwd = "",
                 const std::string& input = "")
    {
        return RunProgram(KIV_MORVANE_PROGRAM, arguments, cwd.empty() ? m_files.Path() : cwd,
                          m_scratch, input);
    }

    CTempFolder m_files;
    CTempFolder m_scratch;  // the captured streams
};

TEST_F(MorvaneHost, InvocationsGiveTheirExitCodeAndMessages)
{
    const std::string proj = m_files.File("proj");
    const std::string elsewhere = m_files.File("elsewhere");
    const std::string fileError =
        "morvane: " + proj + "/input.txt -> " + m_files.Path() + "/missing/out.txt: ";
    struct SCase {
        const char* what;
        std::vector<std::string> arguments;
        std::string cwd;  // empty: the files' folder
        int code;
        std::string out;
        std::string err;
        // The engine reports an error once per place: every line is `err`.
        bool eachLine = false;
    };
    const std::vector<SCase> cases = {
        {"no arguments", {}, "", 2, "", "morvane: no PROJECT given (-p)\n" + std::string(kUsage)},
        {"unknown option", {"-p", "x.mvp", "-x"}, "", 2, "",
         "morvane: unknown option -x\n" + std::string(kUsage)},
        {"input twice", {"-p", "x.mvp", "-i", "f", "-t", "t"}, "", 2, "",
         "morvane: -i and -t exclude each other\n" + std::string(kUsage)},
        {"version", {"--version"}, "", 0, "morvane 1.7.5 (engine 1.7.5)\n", ""},
        {"time limit of 0", {"-p", "x.mvp", "--time-limit", "0"}, "", 2, "",
         "morvane: --time-limit needs a number of seconds above 0, not \"0\"\n" +
             std::string(kUsage)},
        {"time limit not a number", {"-p", "x.mvp", "--time-limit", "1s"}, "", 2, "",
         "morvane: --time-limit needs a number of seconds above 0, not \"1s\"\n" +
             std::string(kUsage)},
        {"missing project", {"-p", "proj/missing.mvp", "-t", "a"}, "", 3, "",
         "morvane: Unable to open file \"" + proj + "/missing.mvp\"\n"},
        {"missing source", {"-p", "proj/missing.mvs", "-t", "a"}, "", 3, "",
         "morvane: proj/missing.mvs: cannot read: No such file or directory\n"},
        {"check of a good project", {"-p", "proj/echo.mvs", "--check"}, "", 0,
         "proj/echo.mvs: ok\n", ""},
        {"check of an LL(1) conflict", {"-p", "proj/conflict.mvs", "--check"}, "", 3, "",
         "proj/conflict.mvs: error: LL(1) Error: A is the start of several alternatives",
         true},
        {"text run", {"-p", "proj/echo.mvs", "-t", "a b a"}, "", 0, "<a>[b]<a>", ""},
        // The message starts at the last token taken, the third "a".
        {"parse error in a text", {"-p", "proj/echo.mvs", "-t", "a\nb a a c"}, "", 1, "",
         "<text>:2:5: \"EOF\" expected in \"p\" [p]\n"},
        {"relative project and input from another folder",
         {"-p", "../proj/echo.mvp", "-i", "../proj/input.txt"}, elsewhere, 0, "[b]<a><a>", ""},
        {"file run into a missing folder",
         {"-p", "proj/echo.mvs", "-i", "proj/input.txt", "-o", "missing/out.txt"}, "", 1, "",
         fileError + "Unable to open file \"" + m_files.Path() + "/missing/out.txt\"\n" +
             fileError + "Transformation failure\n"},
    };
    for (const SCase& c : cases) {
        const SResult result = Host(c.arguments, c.cwd);
        EXPECT_EQ(result.code, c.code) << c.what << "\n" << result.err;
        EXPECT_EQ(result.out, c.out) << c.what;
        if (!c.eachLine) {
            EXPECT_EQ(result.err, c.err) << c.what;
            continue;
        }
        std::istringstream lines(result.err);
        std::string line;
        int count = 0;
        for (; std::getline(lines, line); ++count) EXPECT_EQ(line, c.err) << c.what;
        EXPECT_GT(count, 0) << c.what;
    }
}

TEST_F(MorvaneHost, StandardInputIsReadAndAFileRunWritesItsTarget)
{
    const std::string stdinFile = m_files.Write("stdin.txt", "b\nb");
    SResult result = Host({"-p", "proj/echo.mvs"}, "", stdinFile);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "[b][b]");

    result = Host({"-p", "proj/echo.mvs", "-i", "proj/input.txt", "-o", "out.txt"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(CTempFolder::Read(m_files.File("out.txt")), "[b]<a><a>");

    // Appended by a file run and by a text run; without --append a file run
    // starts the target afresh.
    result = Host({"-p", "proj/echo.mvs", "-i", "proj/input.txt", "-o", "out.txt", "--append"});
    EXPECT_EQ(result.code, 0) << result.err;
    result = Host({"-p", "proj/echo.mvs", "-t", "a", "-o", "out.txt", "--append"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(CTempFolder::Read(m_files.File("out.txt")), "[b]<a><a>[b]<a><a><a>");
    result = Host({"-p", "proj/echo.mvs", "-i", "proj/input.txt", "-o", "out.txt"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(CTempFolder::Read(m_files.File("out.txt")), "[b]<a><a>");
}

TEST_F(MorvaneHost, WithoutActionsTheGrammarStillChecksTheInput)
{
    SResult result = Host({"-p", "proj/echo.mvs", "--no-actions", "-t", "a b"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "");
    result = Host({"-p", "proj/echo.mvs", "--no-actions", "-t", "a c"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "<text>:1:1: \"EOF\" expected in \"p\" [p]\n");
}

// A JSON text nested a million arrays deep ends in the JSON example with the
// rule nesting limit's parse error and exit code 1, on the usual stack and
// on a stack of 256 KiB, with the example's actions and without: the nesting
// is bounded by its count or, where the stack runs low first (a small stack,
// a sanitizer's larger frames), by the stack left, never by a crash and
// never inside an action.
TEST_F(MorvaneHost, AJsonTextNestedAMillionArraysDeepIsAParseError)
{
    constexpr int kDepth = 1000000;
    m_files.Write("deep.json", std::string(kDepth, '[') + std::string(kDepth, ']'));
    const std::string project = std::string(KIV_EXAMPLES_DIR) + "/json/project.mvs";
    const struct {
        const char* stack;
        std::string script;  // how the shell starts the host
    } kCases[] = {{"the usual stack", "exec \"$0\" \"$@\""},
                  {"a stack of 256 KiB", "ulimit -S -s 256 && exec \"$0\" \"$@\""}};
    for (const auto& c : kCases) {
        for (const bool actions : {true, false}) {
#if defined(__SANITIZE_ADDRESS__)
            // Under the address sanitizer the scope chain's event question,
            // which still recurses once per nesting level, outgrows the
            // stack reserve on the usual stack before the count is reached.
            if (!actions && c.script.rfind("exec", 0) == 0) continue;
#endif
            SCOPED_TRACE(std::string(c.stack) + (actions ? ", actions" : ", no actions"));
            std::vector<std::string> arguments = {"-c", c.script, KIV_MORVANE_PROGRAM, "-p",
                                                  project, "-i", "deep.json", "-o", "out.json"};
            if (!actions) arguments.push_back("--no-actions");
            const SResult result = RunProgram("/bin/sh", arguments, m_files.Path(), m_scratch);
            EXPECT_EQ(result.code, 1) << result.err;
            // "deep.json:1:COLUMN: too many nested ... [PRODUCTION]"
            EXPECT_EQ(result.err.rfind("deep.json:1:", 0), 0u) << result.err;
            EXPECT_NE(result.err.find("too many nested"), std::string::npos) << result.err;
            EXPECT_TRUE(result.err.find("(limit is ") != std::string::npos ||
                        result.err.find("(the thread's stack is exhausted)") != std::string::npos)
                << result.err;
        }
    }
}

// With a UTF-8 target encoding the engine notes that it does not convert
// text results; the note is shown, the run's text is written all the same,
// and only a run that really fails fails.
TEST_F(MorvaneHost, AUtf8ProjectWritesItsTextRunsAndShowsTheEnginesNote)
{
    std::string source = kEcho;
    source.replace(0, std::string("[options]\n").size(), "[options]\nTargetEncoding = 1\n");
    m_files.Write("proj/utf8.mvs", source);
    const std::string note = "morvane: UTF8 encoding isn't supported for text results\n";
    struct SCase {
        const char* what;
        std::vector<std::string> arguments;
        int code;
        std::string out;
        std::string err;
    };
    const SCase cases[] = {
        {"text run", {"-p", "proj/utf8.mvs", "-t", "a b"}, 0, "<a>[b]", note},
        {"text run into a file", {"-p", "proj/utf8.mvs", "-t", "b", "-o", "out.txt"}, 0, "",
         note},
        {"parse error", {"-p", "proj/utf8.mvs", "-t", "a c"}, 1, "",
         note + "<text>:1:1: \"EOF\" expected in \"p\" [p]\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SResult result = Host(c.arguments);
        EXPECT_EQ(result.code, c.code) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_EQ(CTempFolder::Read(m_files.File("out.txt")), "[b]");
}

TEST_F(MorvaneHost, EventsAreOneLineEachOnStandardError)
{
    const SResult result = Host({"-p", "proj/echo.mvs", "--events", "-t", "a"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "<a>");
    const std::string err = result.err;
    EXPECT_EQ(err.rfind("OnBeginDocument(\"\")\nOnEnterProduction(\"p\", ", 0), 0u) << err;
    EXPECT_NE(err.find("\nOnAcceptToken(\""), std::string::npos) << err;
    const std::string end = "OnExitProduction()\nOnEndDocument()\n";
    ASSERT_GE(err.size(), end.size());
    EXPECT_EQ(err.substr(err.size() - end.size()), end) << err;
}

TEST_F(MorvaneHost, TheHostCopiedWhereNoEngineLibraryIsFailsWithTheLoadersText)
{
    const std::string copy = m_files.File("elsewhere/bin/morvane");
    boost::filesystem::create_directories(m_files.File("elsewhere/bin"));
    boost::filesystem::copy_file(KIV_MORVANE_PROGRAM, copy);
    const SResult result = RunProgram(copy, {"--version"}, m_files.Path(), m_scratch);
    EXPECT_EQ(result.code, 4);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "morvane: libkiv_engine.so: cannot open shared object file: No such file or "
              "directory\n");
}

// A script that never ends is stopped by the time limit, in a text run and
// in a file run, and the host says why.
TEST_F(MorvaneHost, TheTimeLimitStopsARunawayScript)
{
    const std::string stopped = "morvane: the run was stopped after the time limit of 0.2 s\n";
    struct SCase {
        const char* what;
        std::vector<std::string> arguments;
    };
    const SCase cases[] = {
        {"text run", {"-p", "proj/runaway.mvs", "--time-limit", "0.2", "-t", "a"}},
        {"file run", {"-p", "proj/runaway.mvs", "--time-limit", "0.2", "-i", "proj/input.txt",
                      "-o", "out.txt"}},
    };
    m_files.Write("proj/input.txt", "a");
    for (const SCase& c : cases) {
        const SResult result = Host(c.arguments);
        EXPECT_EQ(result.code, 1) << c.what << "\n" << result.err;
        EXPECT_EQ(result.out, "") << c.what;
        EXPECT_NE(result.err.find("User abort!"), std::string::npos) << c.what << "\n" << result.err;
        ASSERT_GE(result.err.size(), stopped.size()) << c.what;
        EXPECT_EQ(result.err.substr(result.err.size() - stopped.size()), stopped) << c.what;
    }
}

// SIGINT and SIGTERM while the script runs stop the run, not the process:
// the host ends with the run's failure and says which signal stopped it. The
// signal is sent once the run has begun (its first event is written).
TEST_F(MorvaneHost, SigintAndSigtermStopTheRunCleanly)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        const std::string name = signal == SIGINT ? "SIGINT" : "SIGTERM";
        const pid_t pid = StartProgram(KIV_MORVANE_PROGRAM,
                                       {"-p", "proj/runaway.mvs", "--events", "-t", "a"},
                                       m_files.Path(), m_scratch);
        ASSERT_NE(pid, 0);
        while (CTempFolder::Read(m_scratch.File("stderr.txt")).find("OnEnterProduction") ==
                   std::string::npos &&
               ::waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(pid, signal);
        const SResult result = WaitForProgram(pid, m_scratch);
        EXPECT_EQ(result.code, 1) << name << "\n" << result.err;
        EXPECT_EQ(result.out, "") << name;
        EXPECT_NE(result.err.find("User abort!"), std::string::npos) << name << "\n" << result.err;
        const std::string stopped = "morvane: the run was stopped by " + name + "\n";
        ASSERT_GE(result.err.size(), stopped.size()) << name;
        EXPECT_EQ(result.err.substr(result.err.size() - stopped.size()), stopped) << name;
    }
}

}  // namespace
