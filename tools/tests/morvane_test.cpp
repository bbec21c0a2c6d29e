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

#include "tests/support/command_line.h"
#include "tests/support/echo_project.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/projectsource.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

constexpr char kHostUsage[] =
    "usage: morvane -p PROJECT [-i FILE | -t TEXT | FILE] [-o FILE] [--append] [--backup FILE] "
    "[-i FILE ... -O DIR] [--config TEXT] [--extra TEXT] [--no-actions] [--check | --explain] "
    "[--events | --tokens] [--quiet] [--time-limit SECONDS] [--version] [--help]\n";

// Each token echoes itself in brackets of its kind; "c" is no token.
constexpr const char* kEchoSource = test_support::kEchoProjectSource;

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

struct SHostResult {
    int code = -1;   // the exit code; -1 when a signal ended the program
    int signal = 0;  // that signal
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
    CCommandLine argv(program, arguments);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.Argv(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// Waits for the program started as `pid`; a program that did not exit (or
// did not start) answers code -1.
SHostResult WaitForProgram(pid_t pid, const CTempFolder& scratch)
{
    SHostResult result;
    int status = 0;
    if (pid == 0 || ::waitpid(pid, &status, 0) != pid) return result;
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    if (!WIFEXITED(status) && !WIFSIGNALED(status)) return result;
    if (WIFEXITED(status)) result.code = WEXITSTATUS(status);
    result.out = CTempFolder::Read(scratch.File("stdout.txt"));
    result.err = CTempFolder::Read(scratch.File("stderr.txt"));
    return result;
}

SHostResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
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
        m_files.Write("proj/echo.mvs", kEchoSource);
        m_files.Write(
            "proj/echo.mvp",
            CMvpWriter().ProjectFile(ReadProjectSource(kEchoSource, "echo").file).Bytes());
        m_files.Write("proj/conflict.mvs", kConflict);
        m_files.Write("proj/runaway.mvs", kRunaway);
        m_files.Write("proj/input.txt", "b a\na");
    }

    SHostResult Host(const std::vector<std::string>& arguments, const std::string& cwd = "",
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
        {"no arguments",
         {},
         "",
         2,
         "",
         "morvane: no PROJECT given (-p)\n" + std::string(kHostUsage)},
        {"unknown option",
         {"-p", "x.mvp", "-x"},
         "",
         2,
         "",
         "morvane: unknown option -x\n" + std::string(kHostUsage)},
        {"input twice",
         {"-p", "x.mvp", "-i", "f", "-t", "t"},
         "",
         2,
         "",
         "morvane: -i and -t exclude each other\n" + std::string(kHostUsage)},
        {"version", {"--version"}, "", 0, "morvane 1.7.5 (engine 1.7.5)\n", ""},
        {"time limit of 0",
         {"-p", "x.mvp", "--time-limit", "0"},
         "",
         2,
         "",
         "morvane: --time-limit needs a number of seconds above 0, not \"0\"\n" +
             std::string(kHostUsage)},
        {"time limit not a number",
         {"-p", "x.mvp", "--time-limit", "1s"},
         "",
         2,
         "",
         "morvane: --time-limit needs a number of seconds above 0, not \"1s\"\n" +
             std::string(kHostUsage)},
        {"missing project",
         {"-p", "proj/missing.mvp", "-t", "a"},
         "",
         3,
         "",
         "morvane: Unable to open file \"" + proj + "/missing.mvp\": No such file or directory\n"},
        {"missing source",
         {"-p", "proj/missing.mvs", "-t", "a"},
         "",
         3,
         "",
         "morvane: proj/missing.mvs: cannot read: No such file or directory\n"},
        {"check of a good project",
         {"-p", "proj/echo.mvs", "--check"},
         "",
         0,
         "proj/echo.mvs: ok\n",
         ""},
        // One line per alternative that the conflict concerns, at its place.
        {"check of an LL(1) conflict",
         {"-p", "proj/conflict.mvs", "--check"},
         "",
         3,
         "",
         "proj/conflict.mvs:8:1: error: LL(1) Error: A is the start of several alternatives "
         "[conv]\n"
         "proj/conflict.mvs:8:7: error: LL(1) Error: A is the start of several alternatives "
         "[conv]\n"},
        {"text run", {"-p", "proj/echo.mvs", "-t", "a b a"}, "", 0, "<a>[b]<a>", ""},
        // The message starts at the last token taken, the third "a".
        {"parse error in a text",
         {"-p", "proj/echo.mvs", "-t", "a\nb a a c"},
         "",
         1,
         "",
         "<text>:2:5: error: \"EOF\" expected in \"p\" next: \" c\" [p]\n"
         "<text>:2:7: note: unexpected input: \"c\"\n"},
        {"relative project and input from another folder",
         {"-p", "../proj/echo.mvp", "-i", "../proj/input.txt"},
         elsewhere,
         0,
         "[b]<a><a>",
         ""},
        {"file run into a missing folder",
         {"-p", "proj/echo.mvs", "-i", "proj/input.txt", "-o", "missing/out.txt"},
         "",
         1,
         "",
         fileError + "Unable to open file \"" + m_files.Path() +
             "/missing/out.txt\": No such file or directory\n" + fileError +
             "Transformation failure\n"},
    };
    for (const SCase& c : cases) {
        const SHostResult result = Host(c.arguments, c.cwd);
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

// Diagnostics of a compilation, each shown once: at the line and column of
// the production text in a project source, with the production alone for a
// project file. --check lists warnings too and passes with warnings only.
TEST_F(MorvaneHost, CompileDiagnosticsSayWhereAndWarningsDoNotFailACheck)
{
    // Value's alternatives stand on lines 14 and 15; "Bump" needs a variable.
    const std::string conflict =
        "# A value is a pair or a single A.\n[options]\nStartrule = Doc\nIgnoreChars = \" \\n\"\n"
        "[token A]\na\n\n[token B]\nb\n\n[production Doc]\nValue EOF\n[production Value]\n"
        "A B\n| A\n";
    m_files.Write("proj/value.mvs", conflict);
    m_files.Write("proj/value.mvp",
                  CMvpWriter().ProjectFile(ReadProjectSource(conflict, "value").file).Bytes());
    m_files.Write("proj/nullable.mvs",
                  "[options]\nStartrule = Doc\n[token A]\na\n[production Doc]\nOpt EOF\n"
                  "[production Opt]\n\nA*\n");
    m_files.Write("proj/reference.mvs",
                  "[options]\nStartrule = Doc\n[token A]\na\n[production Doc]\n"
                  "A {{ int n; Bump(3); }} EOF\n"
                  "[function Bump params=\"int& x\" returns=\"int\"]\nx = x + 1;\nreturn x;\n");
    const std::string conflictText = "error: LL(1) Error: A is the start of several alternatives";
    struct SCase {
        const char* what;
        std::vector<std::string> arguments;
        int code;
        std::string out;
        std::string err;
    };
    const SCase cases[] = {
        {"conflict in a source",
         {"-p", "proj/value.mvs", "--check"},
         3,
         "",
         "proj/value.mvs:14:1: " + conflictText + " [Value]\n" +
             "proj/value.mvs:15:3: " + conflictText + " [Value]\n"},
        {"conflict in a source, run",
         {"-p", "proj/value.mvs", "-t", "a"},
         3,
         "",
         "proj/value.mvs:14:1: " + conflictText + " [Value]\n" +
             "proj/value.mvs:15:3: " + conflictText + " [Value]\n"},
        // A project file has no lines to show; one line per diagnostic all the same.
        {"conflict in a project file",
         {"-p", "proj/value.mvp", "--check"},
         3,
         "",
         "proj/value.mvp: " + conflictText + " [Value]\n"},
        {"nullable rule",
         {"-p", "proj/nullable.mvs", "--check"},
         0,
         "proj/nullable.mvs: ok\n",
         "proj/nullable.mvs:9:1: warning: LL(1) Warning : Opt is nullable [Opt]\n"},
        {"warnings are not shown by a run", {"-p", "proj/nullable.mvs", "-t", "a"}, 0, "", ""},
        {"script error",
         {"-p", "proj/reference.mvs", "--check"},
         3,
         "",
         "proj/reference.mvs:6:18: error: A variable reference is required [Doc]\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SHostResult result = Host(c.arguments);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

// With "Interpretable" off only code inside {= =} and {- -} runs: the plain
// code of a function, a variable, their parameters and return types is left
// out. Left out unnamed it showed only where the code was used, as a
// function returning "void" or a variable of no type; each stretch left out
// is named with the option instead, and the same code in brackets runs.
TEST_F(MorvaneHost, CodeThatInterpretableZeroLeavesOutIsNamedWithTheOption)
{
    const std::string options =
        "[options]\nStartrule = p\nInterpretable = 0\n[token Num]\n[0-9]+\n";
    const std::string rule =
        "[production p]\n( Num {= n = n + 1; out << F(xState.str()); =} )* EOF\n";
    const std::string note =
        "error: this code does not run: with \"Interpretable\" off (the option, or bit 0x40 of a "
        "production's options) only code inside {= =} and {- -} runs";
    struct SCase {
        const char* what;
        std::string elements;  // the function F and the variable n
        int code;
        std::string out;
        std::string err;
    };
    const SCase cases[] = {
        {"plain code",
         "[function F params=\"const str& s\" returns=\"str\"]\nreturn \"<\" + s + \">\";\n"
         "[variable n returns=\"int\"]\nn = 0;\n",
         3, "",
         // The compilation stops at the first: F's parameters.
         "proj/interp.mvs:8:1: " + note + " [F]\n"},
        {"a function body alone",
         "[function F params=\"{- const str& s -}\" returns=\"{- str -}\"]\nout << s;\nreturn s;\n"
         "[variable n returns=\"{- int -}\"]\n{- n = 0; -}\n",
         3, "", "proj/interp.mvs:9:1: " + note + " [F]\n"},
        {"code in brackets",
         "[function F params=\"{- const str& s -}\" returns=\"{- str -}\"]\n"
         "{- return \"<\" + s + \">\"; -}\n"
         "[variable n returns=\"{- int -}\"]\n{- n = 0; -} // a comment\n",
         0, "<1><2>", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_files.Write("proj/interp.mvs", options + rule + c.elements);
        const SHostResult result = Host({"-p", "proj/interp.mvs", "-t", "1 2"});
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

// An option value is read as the engine reads it, in every spelling: a
// number with or without a sign and leading zeros; OpSystem any number of
// 32 bits; ignore characters with the same escapes quoted or not, and no
// other escape.
TEST_F(MorvaneHost, OptionValuesAreTakenAsTheEngineReadsThemInEverySpelling)
{
    const std::string project =
        "[token Word]\n[a-z]+\n[production p]\n( Word {= out << xState.str() << \";\"; =} )* EOF\n";
    struct SCase {
        const char* options;
        const char* text;
        int code;
        std::string out;
        std::string err;
    };
    const SCase cases[] = {
        {"OpSystem = 5", "a b", 0, "a;b;", ""},
        {"OpSystem = -2147483648", "a b", 0, "a;b;", ""},
        {"OpSystem = 2147483648", "a b", 3, "",
         "proj/opt.mvs:2: error: option \"OpSystem\" takes a whole number from -2147483648 to "
         "2147483647, not \"2147483648\"\n"},
        {"MaxLAStackSize = 00000000000000000000001", "a b", 0, "a;b;", ""},
        {"MaxLAStackSize = +01", "a b", 0, "a;b;", ""},
        {"CaseSensitive = 01", "a b", 0, "a;b;", ""},
        {"CaseSensitive = 2", "a b", 3, "",
         "proj/opt.mvs:2: error: option \"CaseSensitive\" takes 0 or 1, not \"2\"\n"},
        // A backslash to skip, written the two ways the pages give.
        {"IgnoreChars = \"\\\\\"", "a\\b", 0, "a;b;", ""},
        {"IgnoreChars = \\\\", "a\\b", 0, "a;b;", ""},
        {"IgnoreChars = \\t", "a\tb", 0, "a;b;", ""},
        {"IgnoreChars = \"\\q\"", "a b", 3, "",
         "proj/opt.mvs:2: error: unknown escape \"\\q\" in the value of \"IgnoreChars\" (it "
         "takes \\t \\r \\n \\\\ \\\" only)\n"},
        {"IgnoreChars = x\\", "a b", 3, "",
         "proj/opt.mvs:2: error: a backslash ends the value of \"IgnoreChars\" (write \\\\ "
         "for one)\n"},
        // A pattern keeps its own escapes.
        {"UseIgnoreRegex = 1\nIgnoreChars = \"\\s*\"", "a\tb", 0, "a;b;", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.options);
        m_files.Write("proj/opt.mvs",
                      std::string("[options]\n") + c.options + "\nStartrule = p\n" + project);
        const SHostResult result = Host({"-p", "proj/opt.mvs", "-t", c.text});
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

// A script error in a function that a run calls is shown with the
// function's name and the line and column of the failing code in the
// function's text (the innermost function that the error left), once.
TEST_F(MorvaneHost, AScriptErrorInAFunctionIsPlacedInTheFunction)
{
    const std::string source =
        "[options]\nStartrule = Doc\n[token A]\na\n[production Doc]\n"
        "A {{ out << Outer(5); }} EOF\n"
        "[function Outer params=\"int i\" returns=\"str\"]\nreturn Pick(i);\n"
        "[function Pick params=\"int i\" returns=\"str\"]\nstr s = \"abc\";\n"
        "return s.substr(i, 1);\n";
    m_files.Write("proj/pick.mvs", source);
    m_files.Write("proj/pick.mvp",
                  CMvpWriter().ProjectFile(ReadProjectSource(source, "pick").file).Bytes());
    const std::string text = "error: Index is out of range  [Pick]\n";
    // Then the input's place: the last token read.
    const std::string note = ":1:1: note: the last token read: \"a\"\n";
    struct SCase {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"-p", "proj/pick.mvs", "-t", "a"}, "proj/pick.mvs:11:8: " + text + "<text>" + note},
        {{"-p", "proj/pick.mvp", "-t", "a"}, "proj/pick.mvp: " + text + "<text>" + note},
        // A file run: the engine's file error comes after it.
        {{"-p", "proj/pick.mvs", "-i", "proj/input.txt", "-o", "out.txt"},
         "proj/pick.mvs:11:8: " + text + "proj/input.txt" + note + "morvane: " + m_files.Path() +
             "/proj/input.txt -> " + m_files.Path() + "/out.txt: Transformation failure\n"},
    };
    m_files.Write("proj/input.txt", "a");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        const SHostResult result = Host(c.arguments);
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

// A parse error shows, after the engine's text, the input where the parse
// stopped, as the calculator example shows it.
TEST_F(MorvaneHost, AParseErrorShowsTheInputWhereTheParseStopped)
{
    const std::string calc = std::string(KIV_EXAMPLES_DIR) + "/calc/project.mvs";
    const std::string unexpected = "<text>:1:2: error: Unexpected symbol in Alt0_of_Factor next: ";
    const std::string note = "<text>:1:3: note: unexpected ";
    struct SCase {
        std::string input;
        std::string err;
    } cases[] = {
        {"1+*3", unexpected + "\"*3\" [Factor]\n" + note + "input: \"*3\"\n"},
        {"1+", unexpected + "end of input [Factor]\n" + note + "end of input\n"},
        // A few characters only, escaped as every quoted text.
        // The note shows the input up to the next character the project ignores.
        {"1+*3\t\"4567890123",
         unexpected + "\"*3\\t\\\"456789\" [Factor]\n" + note + "input: \"*3\"\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.input);
        const SHostResult result = Host({"-p", calc, "-t", c.input});
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.err, c.err);
    }
}

TEST_F(MorvaneHost, StandardInputIsReadAndAFileRunWritesItsTarget)
{
    const std::string stdinFile = m_files.Write("stdin.txt", "b\nb");
    SHostResult result = Host({"-p", "proj/echo.mvs"}, "", stdinFile);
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

// --backup keeps the original as FILE and transforms the input into -o or
// into itself; -O transforms each input into a folder under its own name,
// one line each, and fails when any input failed.
TEST_F(MorvaneHost, ABackupKeepsTheOriginalAndSeveralInputsGoIntoAFolder)
{
    m_files.Write("in.txt", "a b");
    SHostResult result = Host({"-p", "proj/echo.mvs", "-i", "in.txt", "--backup", "in.bak"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(CTempFolder::Read(m_files.File("in.txt")), "<a>[b]");
    EXPECT_EQ(CTempFolder::Read(m_files.File("in.bak")), "a b");

    m_files.Write("in.txt", "b");
    result = Host({"-p", "proj/echo.mvs", "-i", "in.txt", "-o", "out.txt", "--backup", "in.bak"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(CTempFolder::Read(m_files.File("in.txt")), "b");
    EXPECT_EQ(CTempFolder::Read(m_files.File("in.bak")), "b");
    EXPECT_EQ(CTempFolder::Read(m_files.File("out.txt")), "[b]");

    boost::filesystem::create_directories(m_files.File("dir"));
    boost::filesystem::create_directories(m_files.File("sub"));
    m_files.Write("sub/bad.txt", "a c");
    m_files.Write("sub/good.txt", "a");
    result = Host({"-p", "proj/echo.mvs", "-i", "in.txt", "-i", "sub/bad.txt", "-i", "missing.txt",
                   "-i", "sub/good.txt", "-O", "dir"});
    EXPECT_EQ(result.code, 1) << result.err;
    EXPECT_EQ(result.out,
              "in.txt -> dir/in.txt: ok\nsub/bad.txt -> dir/bad.txt: failed\n"
              "missing.txt -> dir/missing.txt: failed\nsub/good.txt -> dir/good.txt: ok\n");
    EXPECT_NE(result.err.find("sub/bad.txt:1:1: error: \"EOF\" expected in \"p\" next: \" c\" [p]\n"
                              "sub/bad.txt:1:3: note: unexpected input: \"c\"\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(CTempFolder::Read(m_files.File("dir/in.txt")), "[b]");
    EXPECT_EQ(CTempFolder::Read(m_files.File("dir/good.txt")), "<a>");
}

// Combinations of --backup and -O that cannot work are refused before any
// run, so no file changes.
TEST_F(MorvaneHost, BackupAndFolderCombinationsThatCannotWorkAreRefused)
{
    m_files.Write("in.txt", "a");
    boost::filesystem::create_directories(m_files.File("dir"));
    boost::filesystem::create_directories(m_files.File("sub"));
    m_files.Write("sub/in.txt", "b");
    struct SCase {
        std::vector<std::string> arguments;
        std::string message;
    };
    const SCase cases[] = {
        {{"-i", "in.txt", "-i", "sub/in.txt", "-O", "dir"},
         "-i in.txt and -i sub/in.txt would both be written to dir/in.txt"},
        {{"-i", "in.txt", "-i", "sub/in.txt"},
         "several input files (-i) need an output folder (-O)"},
        {{"-t", "a", "-O", "dir"}, "-O needs at least one input file (-i)"},
        {{"-i", "in.txt", "-o", "out.txt", "-O", "dir"}, "-O and -o exclude each other"},
        {{"-i", "in.txt", "-O", "dir", "--backup", "b"}, "--backup does not go with -O"},
        {{"-i", "in.txt", "-O", "dir", "--append"}, "--append does not go with -O"},
        {{"-t", "a", "--backup", "b"}, "--backup needs an input file (-i)"},
        {{"-i", "in.txt", "-o", "out.txt", "--append", "--backup", "b"},
         "--backup does not go with --append"},
        {{"-i", "in.txt", "--backup", "in.txt"},
         "--backup FILE must be another file than the input and the output"},
        {{"-i", "in.txt", "-o", "out.txt", "--backup", "./out.txt"},
         "--backup FILE must be another file than the input and the output"},
        {{"--check", "-i", "in.txt", "-O", "dir"}, "--check takes no input or output"},
    };
    for (const SCase& c : cases) {
        std::vector<std::string> arguments = {"-p", "proj/echo.mvs"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(c.message);
        const SHostResult result = Host(arguments);
        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "morvane: " + c.message + "\n" + kHostUsage);
    }
    EXPECT_EQ(CTempFolder::Read(m_files.File("in.txt")), "a");
    EXPECT_TRUE(boost::filesystem::is_empty(m_files.File("dir")));
    EXPECT_FALSE(boost::filesystem::exists(m_files.File("out.txt")));
}

TEST_F(MorvaneHost, WithoutActionsTheGrammarStillChecksTheInput)
{
    SHostResult result = Host({"-p", "proj/echo.mvs", "--no-actions", "-t", "a b"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "");
    result = Host({"-p", "proj/echo.mvs", "--no-actions", "-t", "a c"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err,
              "<text>:1:1: error: \"EOF\" expected in \"p\" next: \" c\" [p]\n"
              "<text>:1:3: note: unexpected input: \"c\"\n");
}

// A JSON text nested a million arrays deep ends in the JSON example with the
// rule nesting limit's parse error and exit code 1, on the usual stack and
// on a stack of 256 KiB, with the example's actions and without: the run
// keeps its nesting off the thread's stack, so the count bounds it, never
// the stack, a crash or an action.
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
            SCOPED_TRACE(std::string(c.stack) + (actions ? ", actions" : ", no actions"));
            std::vector<std::string> arguments = {"-c",        c.script, KIV_MORVANE_PROGRAM,
                                                  "-p",        project,  "-i",
                                                  "deep.json", "-o",     "out.json"};
            if (!actions) arguments.push_back("--no-actions");
            const SHostResult result = RunProgram("/bin/sh", arguments, m_files.Path(), m_scratch);
            EXPECT_EQ(result.code, 1) << result.err;
            // "deep.json:1:COLUMN: too many nested ... [PRODUCTION]"
            EXPECT_EQ(result.err.rfind("deep.json:1:", 0), 0u) << result.err;
            EXPECT_NE(result.err.find("too many nested"), std::string::npos) << result.err;
            EXPECT_NE(result.err.find("(limit is 4096)"), std::string::npos) << result.err;
        }
    }
}

// With a UTF-8 target encoding the engine notes that the text result is
// UTF-8; the note is shown, the run's text is written all the same, and only
// a run that really fails fails.
TEST_F(MorvaneHost, AUtf8ProjectWritesItsTextRunsAndShowsTheEnginesNote)
{
    std::string source = kEchoSource;
    source.replace(0, std::string("[options]\n").size(), "[options]\nTargetEncoding = 1\n");
    m_files.Write("proj/utf8.mvs", source);
    const std::string note = "morvane: the text result is written as UTF-8 (TargetEncoding 1)\n";
    struct SCase {
        const char* what;
        std::vector<std::string> arguments;
        int code;
        std::string out;
        std::string err;
    };
    const SCase cases[] = {
        {"text run", {"-p", "proj/utf8.mvs", "-t", "a b"}, 0, "<a>[b]", note},
        {"text run into a file", {"-p", "proj/utf8.mvs", "-t", "b", "-o", "out.txt"}, 0, "", note},
        {"parse error",
         {"-p", "proj/utf8.mvs", "-t", "a c"},
         1,
         "",
         note + "<text>:1:1: error: \"EOF\" expected in \"p\" next: \" c\" [p]\n" +
             "<text>:1:3: note: unexpected input: \"c\"\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SHostResult result = Host(c.arguments);
        EXPECT_EQ(result.code, c.code) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_EQ(CTempFolder::Read(m_files.File("out.txt")), "[b]");
}

// A UTF-8 project's text run reads and writes as its file run does: the
// same bytes in give the same bytes out, from -t, from standard input and
// from a file, never encoded twice; an ill-formed text fails as the file
// does, with its byte offset.
TEST_F(MorvaneHost, AUtf8ProjectsTextRunGivesWhatItsFileRunGives)
{
    m_files.Write("proj/utf8.mvs",
                  "[options]\nStartrule = p\nSourceEncoding = 1\n"
                  "TargetEncoding = 1\nIgnoreChars = \" \"\n[token W]\n"
                  "[a-z\\xE9]+\n[production p]\n"
                  "( W {= out << xState.str() << xState.str().size(); =} )* EOF\n");
    const std::string note = "morvane: the text result is written as UTF-8 (TargetEncoding 1)\n";
    const std::string cafe = "caf\xC3\xA9 th\xC3\xA9";  // UTF-8, as a terminal sends it
    const std::string expected =
        "caf\xC3\xA9"
        "4th\xC3\xA9"
        "3";
    const std::string input = m_files.Write("in.txt", cafe);

    SHostResult result = Host({"-p", "proj/utf8.mvs", "-i", "in.txt", "-o", "out.txt"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(CTempFolder::Read(m_files.File("out.txt")), expected);

    result = Host({"-p", "proj/utf8.mvs", "-t", cafe});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, note);

    result = Host({"-p", "proj/utf8.mvs"}, "", input);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, expected);

    // A byte-order mark is skipped as a file run skips it.
    result = Host({"-p", "proj/utf8.mvs", "-t", "\xEF\xBB\xBF" + cafe});
    EXPECT_EQ(result.out, expected);

    result = Host({"-p", "proj/utf8.mvs", "-t", "caf\xC3"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "morvane: incomplete UTF-8 sequence at byte offset 3\n");

    // With a preprocessor, the preprocessor reads the text with its own
    // encoding, in a text run as in a file run.
    const char* pre =
        "[options]\nSourceEncoding = 1\n[token W]\n[a-z\\xE9]+\n[production pre]\n"
        "( W {= out << xState.str() << xState.str().size() << \" \"; =} )* EOF\n";
    m_files.Write("proj/pre.mvp",
                  CMvpWriter().ProjectFile(ReadProjectSource(pre, "pre").file).Bytes());
    m_files.Write("proj/main.mvs",
                  "[options]\nPreprocessor = \"pre.mvp\"\nTargetEncoding = 1\n"
                  "[token W]\n[a-z0-9\\xE9]+\n[production main]\n"
                  "( W {= out << \"<\" << xState.str() << \">\"; =} )* EOF\n");
    const std::string preprocessed =
        "<caf\xC3\xA9"
        "4><th\xC3\xA9"
        "3>";
    result = Host({"-p", "proj/main.mvs", "-i", "in.txt", "-o", "main.txt"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(CTempFolder::Read(m_files.File("main.txt")), preprocessed);
    result = Host({"-p", "proj/main.mvs", "-t", cafe});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, preprocessed);
}

// A text run's result reaches the host as a C string, which would end at a
// NUL byte and drop the rest without a word: such a result of -t is refused
// with the byte's offset. A run of -i is a file run, into -o or standard
// output alike, and writes every byte.
TEST_F(MorvaneHost, ATextResultWithANulByteIsRefusedAndAFileRunKeepsIt)
{
    m_files.Write("proj/nul.mvs",
                  "[options]\nStartrule = p\n[token W]\n[a-z]+\n[production p]\n"
                  "( W {{ char z = 0; out << \"a\" << z << \"b\"; }} )* EOF\n");
    // The CSV example writing its XML document as UTF-16: every other byte is NUL.
    std::string csv = CTempFolder::Read(std::string(KIV_EXAMPLES_DIR) + "/csv2xml/project.mvs");
    const std::string options = "[options]\n";
    csv.replace(csv.find(options), options.size(), options + "DOMEncoding = UTF-16\n");
    m_files.Write("proj/utf16.mvs", csv);
    m_files.Write("in.txt", "x y");
    m_files.Write("in.csv", "a,b\n");
    const std::string note = "morvane: the text result is written as UTF-8 (TargetEncoding 1)\n";
    const std::string refused =
        "morvane: the text result has a NUL byte at byte offset 1: a text run cannot hand it "
        "over (a file run can)\n";
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string err;
    } kRefused[] = {
        {"-t", {"-p", "proj/nul.mvs", "-t", "x"}, refused},
        {"the document, -t",
         {"-p", "proj/utf16.mvs", "--config", "dom", "-t", "a,b"},
         note + refused},
    };
    for (const auto& c : kRefused) {
        SCOPED_TRACE(c.what);
        const SHostResult result = Host(c.arguments);
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }

    SHostResult result = Host({"-p", "proj/nul.mvs", "-i", "in.txt", "-o", "out.txt"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(CTempFolder::Read(m_files.File("out.txt")), std::string("a\0ba\0b", 6));
    result = Host({"-p", "proj/nul.mvs", "-i", "in.txt"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, std::string("a\0ba\0b", 6));
    result = Host({"-p", "proj/utf16.mvs", "--config", "dom", "-i", "in.csv", "-o", "out.xml"});
    EXPECT_EQ(result.code, 0) << result.err;
    const std::string document = CTempFolder::Read(m_files.File("out.xml"));
    EXPECT_EQ(document.substr(0, 4), std::string("<\0?\0", 4));
    EXPECT_GT(document.size(), 200U);
    result = Host({"-p", "proj/utf16.mvs", "--config", "dom", "-i", "in.csv"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, document);
}

TEST_F(MorvaneHost, EventsAreOneLineEachOnStandardError)
{
    const SHostResult result = Host({"-p", "proj/echo.mvs", "--events", "-t", "a"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "<a>");
    const std::string err = result.err;
    EXPECT_EQ(err.rfind("begin document \"\"\n1:1     enter p\n", 0), 0u) << err;
    EXPECT_NE(err.find(" token A \"a\"\n"), std::string::npos) << err;
    const std::string end = "1:2     leave p\nend document\n";
    ASSERT_GE(err.size(), end.size());
    EXPECT_EQ(err.substr(err.size() - end.size()), end) << err;
}

// Xerces-C and the libraries it pulls in (ICU, libcurl and theirs) cost more
// to load than the rest of the engine: only a run that makes an XML document
// loads them, through the XML module; --version and a JSON run do not, and
// --version loads not even the engine. The loader's own report
// (LD_DEBUG=files) names every library the host loads.
TEST_F(MorvaneHost, OnlyARunThatMakesAnXmlDocumentLoadsTheXmlLibrary)
{
    const std::string examples = KIV_EXAMPLES_DIR;
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string out;
        bool xml;     // the XML module and Xerces-C are loaded
        bool engine;  // the engine library is loaded
    } kCases[] = {
        {"--version", {"--version"}, "morvane 1.7.5 (engine 1.7.5)\n", false, false},
        {"a JSON run",
         {"-p", examples + "/json/project.mvs", "-i", examples + "/json/sample.json"},
         CTempFolder::Read(examples + "/json/sample.json.expected"),
         false,
         true},
        {"a CSV run that builds an XML document",
         {"-p", examples + "/csv2xml/project.mvs", "-i", examples + "/csv2xml/dom.csv", "--config",
          "dom"},
         CTempFolder::Read(examples + "/csv2xml/dom.csv.expected"),
         true,
         true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {"-c", "LD_DEBUG=files exec \"$0\" \"$@\"",
                                              KIV_MORVANE_PROGRAM};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const SHostResult result = RunProgram("/bin/sh", arguments, m_files.Path(), m_scratch);
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        // The loader's report is there in every case (it names the C library).
        EXPECT_NE(result.err.find("file=libc.so"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("file=libkiv_engine.so") != std::string::npos, c.engine)
            << result.err;
        EXPECT_EQ(result.err.find("libkiv_xml.so") != std::string::npos, c.xml) << result.err;
        EXPECT_EQ(result.err.find("file=libxerces-c") != std::string::npos, c.xml) << result.err;
    }
}

// A host and engine installed without the XML module still run everything
// else; a run that makes an XML document fails with the loader's reason.
TEST_F(MorvaneHost, WithoutTheXmlModuleOnlyARunThatMakesADocumentFails)
{
    const boost::filesystem::path built =
        boost::filesystem::path(KIV_MORVANE_PROGRAM).parent_path().parent_path() / "lib";
    boost::filesystem::create_directories(m_files.File("elsewhere/bin"));
    boost::filesystem::create_directories(m_files.File("elsewhere/lib"));
    const std::string host = m_files.File("elsewhere/bin/morvane");
    boost::filesystem::copy_file(KIV_MORVANE_PROGRAM, host);
    // The names the host and the plug-in ask for, each as a file of its own.
    for (const char* name : {"libkiv_engine.so", "libkiv_engine.so.1", "libkiv_ivalrun.so"})
        boost::filesystem::copy_file(boost::filesystem::canonical(built / name),
                                     m_files.File("elsewhere/lib/") + name);
    const std::string examples = KIV_EXAMPLES_DIR;

    const SHostResult json = RunProgram(
        host, {"-p", examples + "/json/project.mvs", "-i", examples + "/json/sample.json"},
        m_files.Path(), m_scratch);
    EXPECT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(json.out, CTempFolder::Read(examples + "/json/sample.json.expected"));

    const SHostResult xml = RunProgram(host,
                                       {"-p", examples + "/csv2xml/project.mvs", "-i",
                                        examples + "/csv2xml/dom.csv", "--config", "dom"},
                                       m_files.Path(), m_scratch);
    EXPECT_EQ(xml.code, 1) << xml.err;
    EXPECT_NE(
        xml.err.find(
            "the XML library could not be loaded: libkiv_xml.so: cannot open shared object file"),
        std::string::npos)
        << xml.err;
}

TEST_F(MorvaneHost, TheHostCopiedWhereNoEngineLibraryIsFailsWithTheLoadersText)
{
    const std::string copy = m_files.File("elsewhere/bin/morvane");
    boost::filesystem::create_directories(m_files.File("elsewhere/bin"));
    boost::filesystem::copy_file(KIV_MORVANE_PROGRAM, copy);
    const SHostResult result =
        RunProgram(copy, {"-p", "project.mvp", "-t", "a"}, m_files.Path(), m_scratch);
    EXPECT_EQ(result.code, 4);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "morvane: libkiv_engine.so.1: cannot open shared object file: No such file or "
              "directory\n");
    // The version is the host's own knowledge: it answers all the same, and
    // says that it found no engine library.
    const SHostResult version = RunProgram(copy, {"--version"}, m_files.Path(), m_scratch);
    EXPECT_EQ(version.code, 0) << version.err;
    EXPECT_EQ(version.out, "morvane 1.7.5 (engine 1.7.5: no libkiv_engine.so.1 found)\n");
    EXPECT_EQ(version.err, "");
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
        {"file run",
         {"-p", "proj/runaway.mvs", "--time-limit", "0.2", "-i", "proj/input.txt", "-o",
          "out.txt"}},
    };
    m_files.Write("proj/input.txt", "a");
    for (const SCase& c : cases) {
        const SHostResult result = Host(c.arguments);
        EXPECT_EQ(result.code, 1) << c.what << "\n" << result.err;
        EXPECT_EQ(result.out, "") << c.what;
        EXPECT_NE(result.err.find("User abort"), std::string::npos) << c.what << "\n" << result.err;
        ASSERT_GE(result.err.size(), stopped.size()) << c.what;
        EXPECT_EQ(result.err.substr(result.err.size() - stopped.size()), stopped) << c.what;
    }
}

// SIGINT and SIGTERM while the script runs stop the run, not at once the
// process: the host says which signal stopped it and then ends by that
// signal, as a filter does. The signal is sent once the run has begun (its
// first event is written).
TEST_F(MorvaneHost, SigintAndSigtermStopTheRunCleanly)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        const std::string name = signal == SIGINT ? "SIGINT" : "SIGTERM";
        const pid_t pid =
            StartProgram(KIV_MORVANE_PROGRAM, {"-p", "proj/runaway.mvs", "--events", "-t", "a"},
                         m_files.Path(), m_scratch);
        ASSERT_NE(pid, 0);
        while (CTempFolder::Read(m_scratch.File("stderr.txt")).find("enter p") ==
                   std::string::npos &&
               ::waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(pid, signal);
        const SHostResult result = WaitForProgram(pid, m_scratch);
        EXPECT_EQ(result.signal, signal) << name << "\n" << result.err;
        EXPECT_EQ(result.out, "") << name;
        // Stopped inside the action ("User abort!" at its place) or between
        // tokens ("User abort"), as the signal happens to fall.
        EXPECT_NE(result.err.find("User abort"), std::string::npos) << name << "\n" << result.err;
        const std::string stopped = "morvane: the run was stopped by " + name + "\n";
        ASSERT_GE(result.err.size(), stopped.size()) << name;
        EXPECT_EQ(result.err.substr(result.err.size() - stopped.size()), stopped) << name;
    }
}

}  // namespace
