/*
 * Runs the packer on small sources written into temporary folders and checks the result code, the
 * exact error text and the files left behind. Most tests call RunPacker in-process through Pack,
 * while the last one spawns the real program to see its exit code and error stream. The tables of
 * cases share a pattern: write the source, run, then compare code, message and folder listing.
 * Across the tests, code 0 means packed, 1 means an error in the source or its files, and 2 means
 * wrong usage. Successful output is compared byte for byte with what ReadProjectSource and
 * CMvpWriter produce from the same text.
 */
#include "tools/packer.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include "tests/support/command_line.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/projectsource.h"
#include "tests/support/temp_folder.h"

// POSIX leaves the declaration of this variable to the program; the spawn at the end passes it on
// so that the child gets the same environment.
extern char** environ;

namespace {

// Begins with a space and ends with the newline because it is appended directly to a message that
// has neither.
constexpr const char* kPackUsage = " (usage: morvane-pack SOURCE [-o OUTPUT])\n";
// A token and a production that refers to it, which is enough to pack with code 0. It starts with
// a section header, so it can also follow an [options] section placed in front of it.
constexpr const char* kGoodSource = "[token Num]\n[0-9]+\n[production S]\nNum\n";

// The result of one run in the terms a shell would see: the enum value as a number, and everything
// written to the error stream.
struct SPackRun {
    int code;
    std::string err;
};

// Passes no output stream, so what RunPacker prints there is not captured; the test of --help and
// --version calls RunPacker itself for that reason.
SPackRun Pack(const std::vector<std::string>& arguments)
{
    std::ostringstream err;
    const EPackResult result = RunPacker(arguments, err);
    return {static_cast<int>(result), err.str()};
}

// The names in `folder`, sorted.
std::set<std::string> Names(const std::string& folder)
{
    // A directory iterator gives entries in no particular order, and the set makes them
    // comparable. Comparing the whole set, not just looking for one name, also exposes leftover
    // files. Subfolders appear by name but are not entered.
    std::set<std::string> names;
    for (const auto& entry : boost::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Replaces every "@" in `pattern` by `path`.
std::string With(std::string pattern, const std::string& path)
{
    // The search resumes behind the inserted path, so an "@" inside the path itself is not
    // replaced again. With "@:1" and "/t/p.mvs" the match is at 0 and the next search starts at 8,
    // on the colon.
    for (std::size_t at = pattern.find('@'); at != std::string::npos;
         at = pattern.find('@', at + path.size())) {
        pattern.replace(at, 1, path);
    }
    return pattern;
}

}  // namespace

TEST(PackerTest, PacksNextToTheSourceUnderItsBaseName)
{
    CTempFolder folder;
    const std::string source = folder.Write("calc.mvs", kGoodSource);
    // Without -o the output goes into the source's folder and the extension is exchanged: calc.mvs
    // gives calc.mvp.
    const SPackRun run = Pack({source});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"calc.mvs", "calc.mvp"}));
    // The second argument is the source's base name, so this also checks that the packer uses
    // "calc", without folder or extension, when it builds the project.
    EXPECT_EQ(CTempFolder::Read(folder.File("calc.mvp")),
              CMvpWriter().ProjectFile(ReadProjectSource(kGoodSource, "calc").file).Bytes());

    // A source without extension; -o names another folder and file.
    folder.Write("plain", kGoodSource);
    boost::filesystem::create_directory(folder.File("out"));
    EXPECT_EQ(Pack({folder.File("plain")}).code, 0);
    // The option stands before SOURCE here and after it in other tests, so both orders have to
    // work.
    EXPECT_EQ(Pack({"-o", folder.File("out/x.bin"), folder.File("plain")}).code, 0);
    EXPECT_TRUE(Names(folder.Path()).count("plain.mvp"));
    // The two runs differ only in their output path, so equal bytes show that the output's name
    // does not enter the project.
    EXPECT_EQ(CTempFolder::Read(folder.File("out/x.bin")),
              CTempFolder::Read(folder.File("plain.mvp")));
    EXPECT_EQ(Names(folder.File("out")), std::set<std::string>{"x.bin"});
}

// Positions count lines from 1 and refer to the source as written, comments and blank lines
// included. For a duplicate the reported line is that of the second definition, and the message
// names the line of the first.
TEST(PackerTest, EverySourceErrorIsOneLineWithItsPosition)
{
    struct SCase {
        // A std::string, not a plain pointer, because the rows for the length limit are built by
        // concatenation.
        std::string source;
        const char* err;  // "@" stands for the source's path
    };
    // Several rows sit just past a limit: 100001 bytes against 100000, and 4294967296, which is 2
    // to the power 32 and so one more than 32 bits can hold. Bits count from 0, so options="2"
    // sets bit 1 and options="0x4" sets bit 2. The inclusion row also uses "2", which leaves bit 0
    // clear and so draws the message about local options.
    const SCase cases[] = {
        {"[tokn X]\nx\n",
         "@:1: error: unknown section kind \"tokn\" (expected options, token, production, function, "
         "variable or table)\n"},
        {"[token]\n", "@:1: error: missing name after \"token\"\n"},
        {"[token A]\na\n[token B comment=\"b\"] # a comment\nb\n",
         "@:3: error: section header without a closing \"]\"\n"},
        {"[production S\nS\n", "@:1: error: section header without a closing \"]\"\n"},
        {"[production comment=\"c\"]\nS\n", "@:1: error: missing name after \"production\"\n"},
        {"[options Main]\n", "@:1: error: [options] takes no name\n"},
        {"[token A]\na\n[function f]\n0\n[token A]\nb\n",
         "@:5: error: \"A\" is defined twice (first as a token on line 1)\n"},
        {"[function f]\n0\n\n[variable f]\n1\n",
         "@:4: error: \"f\" is defined twice (first as a function on line 1)\n"},
        {"[token A colour=\"red\"]\n", "@:1: error: unknown attribute \"colour\" for token\n"},
        {"[token A ignore=\" \"]\n", "@:1: error: unknown attribute \"ignore\" for token\n"},
        {"[options comment=\"x\"]\n", "@:1: error: unknown attribute \"comment\" for options\n"},
        {"[token A params]\n",
         "@:1: error: malformed attribute \"params\" (expected key=\"value\")\n"},
        {"[token A params=int]\n",
         "@:1: error: malformed attribute \"params=int\" (expected key=\"value\")\n"},
        {"[token A Params=\"int\"]\n",
         "@:1: error: malformed attribute \"Params=\"int\"\" (expected key=\"value\")\n"},
        {"[token A params=\"int\"x]\n",
         "@:1: error: malformed attribute \"params\": text after its closing quote\n"},
        {"[token A params=\"a\" params=\"b\"]\n", "@:1: error: attribute \"params\" given twice\n"},
        {"[token A options=\"12x\"]\n",
         "@:1: error: malformed attribute options=\"12x\" (expected a decimal or 0x number of at most "
         "32 bits)\n"},
        {"[token A options=\"4294967296\"]\n",
         "@:1: error: malformed attribute options=\"4294967296\" (expected a decimal or 0x number of at "
         "most 32 bits)\n"},
        {"[token A options=\"0x\"]\n",
         "@:1: error: malformed attribute options=\"0x\" (expected a decimal or 0x number of at most 32 "
         "bits)\n"},
        {"[function f options=\"2\"]\n",
         "@:1: error: options=\"2\" of a function changes bits 1 and 2, which the section kind sets\n"},
        {"[variable v options=\"0x4\"]\n",
         "@:1: error: options=\"0x4\" of a variable changes bits 1 and 2, which the section kind sets\n"},
        {"[production P inclusion=\"C\" options=\"2\"]\nx\n",
         "@:1: error: ignore and inclusion take effect only with local options: set bit 0 in options\n"},
        {"[token A comment=\"open]\n", "@:1: error: unterminated quote in attribute \"comment\"\n"},
        {"[options]\nIgnoreChars = \" \\t\n",
         "@:2: error: unterminated quote in the value of \"IgnoreChars\"\n"},
        {"[options]\nStartProduction\n",
         "@:2: error: options line without \"=\" (expected Key = value)\n"},
        {"[options]\n = 1\n", "@:2: error: options line without a key (expected Key = value)\n"},
        {"[options]\nStartrule = \"x\" y\n",
         "@:2: error: text after the closing quote of the value of \"Startrule\"\n"},
        {"[options]\nStartrule = 1\n\nStartrule = 2\n",
         "@:4: error: option \"Startrule\" given twice (first on line 2)\n"},
        {"[options]\nStartrule = 1\n[options]\n",
         "@:3: error: [options] given twice (first on line 1)\n"},
        {"# fine\nstray text\nmore\n[token A]\n",
         "@:2: error: text before the first section header\n"},
        {"[token A]\n" + std::string(100001, 'x') + "\n",
         "@:1: error: the text of token \"A\" is 100001 bytes long (limit is 100000)\n"},
        {"[token A]\na\n---\n" + std::string(100001, 'x') + "\n",
         "@:1: error: the action of token \"A\" is 100001 bytes long (limit is 100000)\n"},
        // Every error of a source is named, in line order.
        {"[x]\n[options]\nno equals\n[token]\n[token T options=\"-1\"]\n",
         "@:1: error: unknown section kind \"x\" (expected options, token, production, function, "
         "variable or table)\n@:3: error: options line without \"=\" (expected Key = value)\n"
         "@:4: error: missing name after \"token\"\n@:5: error: malformed attribute options=\"-1\" (expected "
         "a decimal or 0x number of at most 32 bits)\n"},
    };
    for (const SCase& c : cases) {
        // A new folder for each row, so that the listing below shows what this run alone left
        // there.
        CTempFolder folder;
        const std::string source = folder.Write("p.mvs", c.source);
        const SPackRun run = Pack({source});
        EXPECT_EQ(run.code, 1) << c.err;
        // The whole stream is compared, so an additional message after the expected one fails the
        // row as well.
        EXPECT_EQ(run.err, With(c.err, source));
        // A source with errors must not produce an output, not even a partial one.
        EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"p.mvs"}) << c.err;
    }
}

// The engine reads a switch as a number that is not 0 and ignores a key it
// does not know, so a value or key the options do not take would change the
// project silently: each is refused where it is written, naming what the
// option takes. Quotes do not change what a value is.
TEST(PackerTest, EveryOptionTakesOnlyItsOwnValues)
{
    struct SCase {
        const char* line;  // the options line
        // For a refused row this is only the message; the path, line number and "error:" are added
        // in the loop.
        const char* err;   // empty: packed
    };
    // Numbers are judged by value, not by spelling: 001 passes as a switch, -0 passes where the
    // range starts at 0, and a 2 behind a long run of zeros does not overflow. A sign without
    // digits is refused. 2147483648 is one above the largest signed 32-bit number. Keys and words
    // are case-sensitive, so casesensitive and TAB are both refused.
    const SCase cases[] = {
        {"CaseSensitive = yes", "option \"CaseSensitive\" takes 0 or 1, not \"yes\""},
        {"CaseSensitive = true", "option \"CaseSensitive\" takes 0 or 1, not \"true\""},
        {"CaseSensitive = no", "option \"CaseSensitive\" takes 0 or 1, not \"no\""},
        {"CaseSensitive = 0", ""},
        {"CaseSensitive = \"1\"", ""},
        {"LATokenBuffer = 2", "option \"LATokenBuffer\" takes 0 or 1, not \"2\""},
        {"IgnoreWhiteSpace = 0", ""},
        {"IgnoreWhiteSpace =", "option \"IgnoreWhiteSpace\" takes 0 or 1, not \"\""},
        {"SourceEncoding = 8", "option \"SourceEncoding\" takes 0 or 1, not \"8\""},
        {"TargetOpenMode = 1", ""},
        {"CaseSensitve = 0", "unknown option \"CaseSensitve\" (docs/options.md lists every key)"},
        {"casesensitive = 0", "unknown option \"casesensitive\" (docs/options.md lists every key)"},
        {"ComponentSupport = 1",
         "unknown option \"ComponentSupport\" (docs/options.md lists every key)"},
        {"MaxLAStackSize = 25", ""},
        {"MaxLAStackSize = ten",
         "option \"MaxLAStackSize\" takes a whole number from 0 to 2147483647, not \"ten\""},
        {"MaxLAStackSize = -1",
         "option \"MaxLAStackSize\" takes a whole number from 0 to 2147483647, not \"-1\""},
        {"MaxStackSize = 2147483648",
         "option \"MaxStackSize\" takes a whole number from 0 to 2147483647, not \"2147483648\""},
        {"IndentDelta = 10", ""},
        {"IndentDelta = 11",
         "option \"IndentDelta\" takes a whole number from 0 to 10, not \"11\""},
        {"IndentChar = tab", ""},
        {"IndentChar = TAB", "option \"IndentChar\" takes tab or ws, not \"TAB\""},
        {"IgnoreChars = \"\"", ""},
        {"IgnoreChars = \"\\b\"",
         "unknown escape \"\\b\" in the value of \"IgnoreChars\" (it takes \\t \\r \\n \\\\ \\\" "
         "only)"},
        {"OpSystem = 5", ""},
        {"OpSystem = -1", ""},
        {"OpSystem = 1.5",
         "option \"OpSystem\" takes a whole number from -2147483648 to 2147483647, not \"1.5\""},
        {"MaxLAStackSize = 0000000000000000000000000000002", ""},
        {"MaxLAStackSize = -0", ""},
        {"MaxLAStackSize = +",
         "option \"MaxLAStackSize\" takes a whole number from 0 to 2147483647, not \"+\""},
        {"CaseSensitive = 001", ""},
        {"CaseSensitive = -1", "option \"CaseSensitive\" takes 0 or 1, not \"-1\""},
        {"DOMRootLabel = doc", ""},
        {"Startrule = S", ""},
    };
    for (const SCase& c : cases) {
        // Adds the options line to the report of any check that fails in this pass, so the checks
        // below need not name the row themselves.
        SCOPED_TRACE(c.line);
        CTempFolder folder;
        const std::string source =
            folder.Write("p.mvs", std::string("[options]\n") + c.line + "\n" + kGoodSource);
        const SPackRun run = Pack({source});
        if (*c.err == '\0') {
            EXPECT_EQ(run.code, 0) << run.err;
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.code, 1);
            EXPECT_EQ(run.err, source + ":2: error: " + c.err + "\n");
            EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"p.mvs"});
        }
    }
}

TEST(PackerTest, WrongUsageExitsTwo)
{
    // One folder serves all rows because none of them may write into it; the listing and the
    // source's text are checked once after the loop.
    CTempFolder folder;
    const std::string source = folder.Write("p.mvs", kGoodSource);
    struct SCase {
        std::vector<std::string> arguments;  // "@" is the source's path
        const char* err;                     // before the usage text
    };
    // A missing OUTPUT and an empty one are separate errors: "-o" as the last argument has nothing
    // after it, while "-o" followed by "" has a value that cannot name a file.
    const SCase cases[] = {
        {{}, "morvane-pack: no SOURCE given"},
        {{"-o"}, "morvane-pack: -o needs an OUTPUT"},
        {{"@", "-o"}, "morvane-pack: -o needs an OUTPUT"},
        {{"@", "@"}, "morvane-pack: more than one SOURCE: @"},
        {{"-x", "@"}, "morvane-pack: unknown option -x"},
        {{"--hlep"}, "morvane-pack: unknown option --hlep"},
        {{"@", "-o", "a.mvp", "-o", "b.mvp"}, "morvane-pack: -o given twice"},
        {{"@", "-o", ""}, "morvane-pack: empty OUTPUT"},
        {{"@", "-o", "@"}, "morvane-pack: the OUTPUT @ is the SOURCE itself"},
    };
    for (const SCase& c : cases) {
        std::vector<std::string> arguments;
        for (const std::string& a : c.arguments) arguments.push_back(With(a, source));
        const SPackRun run = Pack(arguments);
        EXPECT_EQ(run.code, 2) << c.err;
        // Usage errors carry the program's name instead of a source position, and the usage text
        // follows on the same line.
        EXPECT_EQ(run.err, With(c.err, source) + kPackUsage);
    }
    EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"p.mvs"});
    // Matters most for the row that gives the source as its own OUTPUT: the refusal has to come
    // before the file is opened for writing.
    EXPECT_EQ(CTempFolder::Read(source), kGoodSource);
}

TEST(PackerTest, ASourceNamedLikeItsOutputIsNeverOverwritten)
{
    CTempFolder folder;
    // The source already ends in .mvp, so the default output name is the source's own path. This
    // counts as wrong usage, code 2, and not as a write error.
    const std::string source = folder.Write("p.mvp", kGoodSource);
    const SPackRun run = Pack({source});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, "morvane-pack: the OUTPUT " + source + " is the SOURCE itself" + kPackUsage);
    EXPECT_EQ(CTempFolder::Read(source), kGoodSource);
    // The same file under another name is the same file.
    const std::string link = folder.File("q.mvs");
    // A hard link gives one file two unrelated names, so comparing path strings would miss it. The
    // local variable hides the function of the same name, hence the leading "::".
    ASSERT_EQ(::link(source.c_str(), link.c_str()), 0);
    EXPECT_EQ(Pack({link, "-o", source}).code, 2);
    EXPECT_EQ(CTempFolder::Read(source), kGoodSource);
}

TEST(PackerTest, FilesThatCannotBeReadOrWrittenLeaveNothingBehind)
{
    CTempFolder folder;
    const std::string source = folder.Write("p.mvs", kGoodSource);
    folder.Write("file", "not a folder");
    // A folder that is not empty, used once as SOURCE and once as OUTPUT; "inside" shows that
    // neither run disturbed its contents.
    boost::filesystem::create_directories(folder.File("full/inside"));
    struct SCase {
        std::vector<std::string> arguments;
        std::string err;
    };
    // The text after "cannot read" or "cannot write" is the system's own error message. The
    // "nowhere" row shows that a missing parent folder is not created, and the "file" row has a
    // regular file where the path needs a folder.
    const SCase cases[] = {
        {{folder.File("missing.mvs")},
         folder.File("missing.mvs") + ": cannot read: No such file or directory\n"},
        {{folder.File("full")}, folder.File("full") + ": cannot read: Is a directory\n"},
        {{source, "-o", folder.File("nowhere/p.mvp")},
         folder.File("nowhere/p.mvp") + ": cannot write: No such file or directory\n"},
        {{source, "-o", folder.File("file/p.mvp")},
         folder.File("file/p.mvp") + ": cannot write: Not a directory\n"},
        // Written completely, then the rename onto a folder fails.
        {{source, "-o", folder.File("full")},
         folder.File("full") + ": cannot write: Is a directory\n"},
    };
    for (const SCase& c : cases) {
        const SPackRun run = Pack(c.arguments);
        EXPECT_EQ(run.code, 1) << c.err;
        EXPECT_EQ(run.err, c.err);
        // The same three names are expected after every row, so a temporary file left next to the
        // target would show up here.
        EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"p.mvs", "file", "full"})) << c.err;
        EXPECT_EQ(Names(folder.File("full")), std::set<std::string>{"inside"}) << c.err;
    }
}

TEST(PackerTest, AFolderWithoutWritePermissionGetsNoFile)
{
    // For root the write would succeed despite the mode set below, and the expected error would
    // not appear.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
    CTempFolder folder;
    const std::string source = folder.Write("p.mvs", kGoodSource);
    boost::filesystem::create_directory(folder.File("locked"));
    // 0500 lets the owner list and enter the folder but not create entries in it.
    ASSERT_EQ(::chmod(folder.File("locked").c_str(), 0500), 0);
    // The mode goes back to 0700 directly after the run, before any check, so a failed expectation
    // cannot leave the folder locked.
    const SPackRun run = Pack({source, "-o", folder.File("locked/p.mvp")});
    ::chmod(folder.File("locked").c_str(), 0700);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, folder.File("locked/p.mvp") + ": cannot write: Permission denied\n");
    EXPECT_TRUE(Names(folder.File("locked")).empty());
}

TEST(PackerTest, AFailedPackKeepsThePreviousOutput)
{
    CTempFolder folder;
    const std::string output = folder.Write("p.mvp", "the previous project");
    // A token header without a name, so this run fails while an older output already lies at the
    // default path.
    const std::string source = folder.Write("p.mvs", "[token]\n");
    EXPECT_EQ(Pack({source}).code, 1);
    EXPECT_EQ(CTempFolder::Read(output), "the previous project");
    // Overwrites the same path, so `source` now names a valid file and the second run replaces the
    // old output completely.
    folder.Write("p.mvs", kGoodSource);
    EXPECT_EQ(Pack({source}).code, 0);
    EXPECT_EQ(CTempFolder::Read(output),
              CMvpWriter().ProjectFile(ReadProjectSource(kGoodSource, "p").file).Bytes());
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"p.mvs", "p.mvp"}));
}

// --help and --version answer on the output stream whatever else is given,
// and pack nothing.
TEST(PackerTest, HelpAndVersionArePrintedOnTheOutputStream)
{
    CTempFolder folder;
    const std::string good = folder.Write("good.mvs", kGoodSource);
    struct SCase {
        std::vector<std::string> arguments;
        // The second row is also a complete, valid pack command, so it shows that the help request
        // wins over packing.
        std::string firstLine;
    } cases[] = {
        {{"--help"}, "usage: morvane-pack SOURCE [-o OUTPUT]"},
        {{"-h", good}, "usage: morvane-pack SOURCE [-o OUTPUT]"},
        {{"--version"}, "morvane-pack 1.7.5"},
    };
    for (const SCase& c : cases) {
        std::ostringstream err;
        std::ostringstream out;
        EXPECT_EQ(RunPacker(c.arguments, err, out), EPackResult::Packed);
        EXPECT_EQ(err.str(), "");
        // Only the first line is compared, which leaves the rest of the help text free to change.
        // If there is no newline, substr takes the whole text.
        EXPECT_EQ(out.str().substr(0, out.str().find('\n')), c.firstLine);
    }
    EXPECT_FALSE(boost::filesystem::exists(folder.File("good.mvp")));
}

// The program itself: its exit codes and its error stream.
TEST(PackerTest, TheProgramExitsWithTheRunsCodeAndItsErrorLines)
{
    CTempFolder folder;
    const std::string good = folder.Write("good.mvs", kGoodSource);
    const std::string bad = folder.Write("bad.mvs", "[token A]\n[token A]\n");
    struct SCase {
        std::vector<std::string> arguments;
        int code;
        std::string err;
    };
    // One row for each exit code: 0, 1 and 2.
    const SCase cases[] = {
        {{good}, 0, ""},
        {{bad}, 1, bad + ":2: error: \"A\" is defined twice (first as a token on line 1)\n"},
        {{}, 2, std::string("morvane-pack: no SOURCE given") + kPackUsage},
    };
    for (const SCase& c : cases) {
        const std::string errFile = folder.File("err.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Opens the file as descriptor 2 in the child only, so the test's own error stream is
        // untouched. O_TRUNC matters because the rows reuse err.txt: without it, a shorter message
        // would keep the tail of a longer one before it.
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        CCommandLine argv(KIV_PACK_PROGRAM, c.arguments);
        pid_t pid = 0;
        // posix_spawn takes the program as a path, without searching PATH, and returns the error
        // number itself, so 0 means success.
        ASSERT_EQ(posix_spawn(&pid, KIV_PACK_PROGRAM, &actions, nullptr, argv.Argv(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // Waiting for the child also guarantees that err.txt is complete before it is read below.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The exit status has a meaning only after a normal exit; a child ended by a signal stops
        // the test here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code) << c.err;
        EXPECT_EQ(CTempFolder::Read(errFile), c.err);
    }
    // The first row's output must still be intact after the two failing runs, and must equal what
    // the in-process tests expect for this source.
    EXPECT_EQ(CTempFolder::Read(folder.File("good.mvp")),
              CMvpWriter().ProjectFile(ReadProjectSource(kGoodSource, "good").file).Bytes());
    EXPECT_FALSE(boost::filesystem::exists(folder.File("bad.mvp")));
}
