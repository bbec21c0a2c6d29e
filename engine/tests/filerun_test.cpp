/*
 * Runs small compiled projects over real files in a temporary folder and checks how a run treats
 * its source and target. The usual path is to compile a project, write a source, call
 * `TransformSource` or `TransformSourceTarget`, and then compare the returned flag, the bytes on
 * disk and the lines gathered in `CRunLog`. Compiling comes first, and one compiled project may
 * serve several runs. The log is shared through static calls and grows from run to run, so a test
 * that checks it after several runs of one project clears it in between. The start scope also
 * outlives a run, which is why most calls ask for a fresh one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/tests/run_fixture.h"
#include "tests/support/expected_banner.h"

namespace {

using kiv_run_test::CRunLog;
using kiv_run_test::RunTest;
using Lines = std::vector<std::string>;

// Each "a" echoes in brackets; "s" ends the run through a successful exit;
// anything else ("b") ends the loop with input left over.
constexpr char kEchoUntilStop[] = R"([options]
IgnoreChars = " "
[token A]
a
[token B]
b
[token S]
s
[production p]
( A {{ out << "<" << xState.str() << ">"; }} | S EXIT OK )*
)";

// A counter that lives in the start scope: each run adds one and prints it.
constexpr char kCounter[] = R"([options]
IgnoreChars = " "
[token A]
a
[variable count returns="int"]
count = 0;
[production p]
A {{ count = count + 1; out << count; }}
)";

// The run's names as script code sees them.
constexpr char kNames[] = R"([options]
IgnoreChars = " "
[token A]
a
[production p]
A {{ out << xState.SourceName() << "|" << xState.TargetName(); }}
)";

// The text after the output of a run that did not finish.
const std::string kBanner = test_support::kExpectedBanner;

// The project with `options` added to its options section.
std::string WithOptions(const char* project, const std::string& options)
{
    // The insertion point is the length of the head, not the result of a search, so `project` must
    // begin with exactly "[options]\n". `options` must end in a line end itself, or its last entry
    // would run into the project's next line.
    std::string text = project;
    const std::string head = "[options]\n";
    return text.insert(head.size(), options);
}

// Makes `folder` the current one for the guard's life.
class CCurrentFolder {
public:
    // The initializer stores the old folder before the body changes it; the reverse order would
    // save the new folder and restore nothing.
    explicit CCurrentFolder(const std::string& folder) : m_saved(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CCurrentFolder()
    {
        // The overload with an error code does not throw, which matters in a destructor that may
        // run while a failed test unwinds.
        std::error_code ignored;
        std::filesystem::current_path(m_saved, ignored);
    }
    // A copied guard would restore the same saved folder a second time, at the end of its own
    // life.
    CCurrentFolder(const CCurrentFolder&) = delete;
    CCurrentFolder& operator=(const CCurrentFolder&) = delete;

private:
    std::filesystem::path m_saved;
};

class FileRun : public RunTest {
protected:
    // Answers the full path of the written file. Tests reuse one name row after row and count on
    // the new bytes replacing the old ones.
    std::string Source(const std::string& name, const std::string& bytes)
    {
        return m_folder.Write(name, bytes);
    }
    std::string Path(const std::string& name) const { return m_folder.File(name); }
    static std::string Bytes(const std::string& path) { return CTempFolder::Read(path); }

    // The names in `folder` that a run may take for a temporary file.
    static Lines Temporaries(const std::string& folder)
    {
        Lines names;
        // The iterator looks only at the folder itself, not below it, and its order is
        // unspecified. The callers therefore compare the result only with an empty list.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // With a start position of 0, `rfind` can match only at the beginning, so this is a
            // prefix test: "temporary.tmp" and "temporary7.tmp" count, "my-temporary" does not.
            if (name.rfind("temporary", 0) == 0) names.push_back(name);
        }
        return names;
    }
    // The log of a run that got under way. "begin" and "end" appear even when the run fails, and
    // `tail` tells the two outcomes apart; a run refused at its files logs neither.
    static Lines Ran(const std::string& source, const std::string& tail)
    {
        return {"begin " + source, "end", tail};
    }
    static std::string Failure(const std::string& source, const std::string& target)
    {
        return "fileerror " + source + " " + target + " Transformation failure";
    }
    static std::string Success(const std::string& source, const std::string& target)
    {
        return "filesuccess " + source + " " + target + " successfully transformed";
    }
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the report's order
    static std::string CannotOpen(const std::string& source, const std::string& target,
                                  const std::string& path, const std::string& reason)
    {
        // `path` is passed separately because the file that would not open may be the source or
        // the target, while the head of the line names both.
        return "fileerror " + source + " " + target + " Unable to open file \"" + path +
               "\": " + reason;
    }
};

// The failure tests append `kBanner` to the bytes they expect, so its length is pinned once here.
TEST(FileRunBanner, IsFiveBoxLinesAfterTwoLineEnds) { EXPECT_EQ(kBanner.size(), 327u); }

struct SEndRow {
    const char* input;
    bool ok;
    const char* output;  // the target without the banner
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `SEndRow`. Without it a failing case would be shown as the raw bytes of the struct, which are
// mostly pointers.
void PrintTo(const SEndRow& row, std::ostream* out) { *out << '"' << row.input << '"'; }

class FileRunEnd : public FileRun, public ::testing::WithParamInterface<SEndRow> {};

// For "a a b" the loop echoes two tokens and stops at "b": the call answers false, yet the target
// holds "<a><a>" followed by the banner. For "a s b" the exit counts as success, so the unread "b"
// brings no banner.
TEST_P(FileRunEnd, WritesTheOutputAndTheBannerOnlyAfterARunThatDidNotFinish)
{
    const SEndRow& row = GetParam();
    Compile(kEchoUntilStop);
    const std::string source = Source("in.txt", row.input);
    const std::string target = Path("out.txt");
    EXPECT_EQ(m_appl.TransformSource(source, target, true, true, false, ""), row.ok);
    EXPECT_EQ(Bytes(target), row.output + (row.ok ? std::string() : kBanner));
    EXPECT_EQ(CRunLog::Lines(),
              Ran(source, row.ok ? Success(source, target) : Failure(source, target)));
}

INSTANTIATE_TEST_SUITE_P(Ends, FileRunEnd,
                         ::testing::Values(SEndRow{"a a", true, "<a><a>"},
                                           SEndRow{"a a b", false, "<a><a>"},
                                           SEndRow{"a s b", true, "<a>"}));

// Appending takes two conditions at once: a kept start scope and the append flag. Of the four
// combinations only {false, true} turns "old" into "old<a>"; the other three leave "<a>".
TEST_F(FileRun, AFreshStartScopeOverwritesAndOnlyAppendAloneAppends)
{
    struct {
        bool newScope;
        bool append;
        const char* target;
    } rows[] = {
        {true, true, "<a>"}, {false, true, "old<a>"}, {false, false, "<a>"}, {true, false, "<a>"}};
    Compile(kEchoUntilStop);
    const std::string source = Source("in.txt", "a");
    for (const auto& row : rows) {
        // The target is reset to "old" for each row, so no row sees what the previous one wrote.
        const std::string target = Source("out.txt", "old");
        EXPECT_TRUE(m_appl.TransformSource(source, target, row.newScope, true, row.append, ""));
        EXPECT_EQ(Bytes(target), row.target) << row.newScope << row.append;
    }
}

// Only the first of the three runs asks for a fresh scope, so `count` goes 1, 2, 3 and the
// appended outputs join to "123". The last call also passes the append flag, but its fresh scope
// wins: the count restarts and the file holds just "1".
TEST_F(FileRun, RunsIntoOneTargetKeepTheStartScopeUntilAFreshOne)
{
    Compile(kCounter);
    const std::string target = Path("all.txt");
    for (int i = 0; i < 3; ++i) {
        const std::string source = Source("in" + std::to_string(i) + ".txt", "a");
        EXPECT_TRUE(m_appl.TransformSource(source, target, i == 0, i == 2, true, ""));
    }
    EXPECT_EQ(Bytes(target), "123");
    // A fresh start scope begins the count and the target again.
    EXPECT_TRUE(m_appl.TransformSource(Source("in.txt", "a"), target, true, true, true, ""));
    EXPECT_EQ(Bytes(target), "1");
}

// The expected log has no "begin" line, because the run stops before it starts. The target must
// still hold "kept", so it may not be emptied before the source has been read.
TEST_F(FileRun, ASourceThatCannotBeReadIsReportedBeforeTheFailure)
{
    Compile(kEchoUntilStop);
    const std::string target = Source("out.txt", "kept");
    const std::pair<std::string, std::string> sources[] = {
        {Path("missing.txt"), "No such file or directory"}, {m_folder.Path(), "Is a directory"}};
    for (const auto& [source, reason] : sources) {
        // Both rows run in one test on one compiled project, so the lines of the first would
        // otherwise show up in the second.
        CRunLog::Clear();
        EXPECT_FALSE(m_appl.TransformSource(source, target, true, true, false, ""));
        EXPECT_EQ(CRunLog::Lines(),
                  (Lines{CannotOpen(source, target, source, reason), Failure(source, target)}));
        EXPECT_EQ(Bytes(target), "kept");
    }
}

// The target path appears twice in the expected line, once in the head and once as the file that
// failed. No "begin" is expected, so the target has to be opened before the run starts. The loop
// compiles anew for each encoding and relies on the log being empty after that.
TEST_F(FileRun, ATargetThatCannotBeOpenedIsReportedBeforeTheFailureInEitherEncoding)
{
    for (const char* encoding : {"0", "1"}) {
        Compile(WithOptions(kEchoUntilStop, std::string("TargetEncoding = ") + encoding + "\n"));
        const std::string source = Source("in.txt", "a");
        const std::string target = Path("no-such-folder/out.txt");
        EXPECT_FALSE(m_appl.TransformSource(source, target, true, true, false, ""));
        EXPECT_EQ(CRunLog::Lines(),
                  (Lines{CannotOpen(source, target, target, "No such file or directory"),
                         Failure(source, target)}))
            << "TargetEncoding " << encoding;
    }
}

// On Linux `/dev/full` can be opened, but writing to it fails for lack of space. The run itself
// therefore goes from "begin" to "end", and the write error is reported after that, followed by
// the general failure line.
TEST_F(FileRun, AWriteThatFailsFailsTheRun)
{
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    for (const char* encoding : {"0", "1"}) {
        Compile(WithOptions(kEchoUntilStop, std::string("TargetEncoding = ") + encoding + "\n"));
        const std::string source = Source("in.txt", "a a");
        EXPECT_FALSE(m_appl.TransformSource(source, "/dev/full", true, true, false, ""));
        EXPECT_EQ(CRunLog::Lines(),
                  (Lines{"begin " + source, "end",
                         "fileerror " + source +
                             " /dev/full Unable to write file \"/dev/full\": No space left on "
                             "device",
                         Failure(source, "/dev/full")}))
            << "TargetEncoding " << encoding;
    }
}

// Each "a" echoes in brackets on a line of its own (`endl` flushes from
// script code); a run of "x" is one token, echoed whole, and may be longer
// than any buffer on the way; "s" ends the run through a successful exit;
// "b" ends the loop with input left over.
constexpr char kLines[] = R"([options]
IgnoreChars = " "
[token A]
a
[token X]
x+
[token B]
b
[token S]
s
[production p]
( A {{ out << "<" << xState.str() << ">" << endl; }} | X {{ out << xState.str(); }} | S EXIT OK )*
)";

// An input of about 1.5 MiB for `kLines`, with runs of "x" of sizes around
// and far beyond 64 KiB between many short tokens, and the output it gives.
struct SLargeRun {
    // `input` and `output` grow in step, so `output` is what `kLines` makes of `input`; it holds
    // no banner.
    std::string input;
    std::string output;
};
SLargeRun LargeRun()
{
    SLargeRun run;
    // The sizes step across 65536 by one byte on either side, then go far past it; the last is
    // 1048576.
    const std::size_t runs[] = {1, 65535, 65536, 65537, 300000, 1 << 20};
    for (const std::size_t length : runs) {
        // Each block of 3000 tokens adds 12000 bytes of output, flushed line by line, so the long
        // runs arrive between many tiny writes.
        for (int i = 0; i < 3000; ++i) {
            run.input += "a ";
            run.output += "<a>\n";
        }
        run.input += std::string(length, 'x') + " ";
        run.output += std::string(length, 'x');
    }
    return run;
}

// The tail decides the ending after the same large body. With "a b a" the loop stops at "b", so
// only the first "a" of the tail is echoed and the banner follows.
TEST_F(FileRun, ALargeOutputReachesTheTargetAsTheTextRunGivesItInEveryEnding)
{
    struct {
        const char* tail;  // after the large input
        bool ok;
        const char* output;  // after the large output, before a banner
    } rows[] = {{"", true, ""}, {"a b a", false, "<a>\n"}, {"a s b", true, "<a>\n"}};
    Compile(kLines);
    const SLargeRun run = LargeRun();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tail);
        const std::string input = run.input + row.tail;
        const std::string output = run.output + row.output + (row.ok ? std::string() : kBanner);
        const std::string source = Source("in.txt", input);
        // A fresh target is replaced whole; an appending run writes in place.
        const std::string target = Path("out.txt");
        EXPECT_EQ(m_appl.TransformSource(source, target, true, true, false, ""), row.ok);
        EXPECT_EQ(Bytes(target), output);
        const std::string appended = Source("all.txt", "old");
        // A kept start scope together with the append flag is the one combination that appends, so
        // "old" must survive in front of the output.
        EXPECT_EQ(m_appl.TransformSource(source, appended, false, true, true, ""), row.ok);
        EXPECT_EQ(Bytes(appended), "old" + output);
        // The text run's result has the same output, without the banner.
        EXPECT_EQ(Run(input), run.output + row.output);
    }
}

// The output is far larger than in the short write test, so writing can fail while tokens are
// still being read. The log must look the same all the same: "begin", "end", one write error, then
// the failure.
TEST_F(FileRun, AWriteThatFailsWhileTheRunGoesOnFailsTheRunAfterItsEnd)
{
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    Compile(kLines);
    const std::string source = Source("in.txt", LargeRun().input);
    EXPECT_FALSE(m_appl.TransformSource(source, "/dev/full", true, true, false, ""));
    EXPECT_EQ(CRunLog::Lines(),
              (Lines{"begin " + source, "end",
                     "fileerror " + source +
                         " /dev/full Unable to write file \"/dev/full\": No space left on device",
                     Failure(source, "/dev/full")}));
    // The next run writes its target whole.
    CRunLog::Clear();
    const std::string target = Path("out.txt");
    // Uses the same compiled project, so an error state left over from the failed target would
    // show here.
    EXPECT_TRUE(m_appl.TransformSource(Source("in.txt", "a x"), target, true, true, false, ""));
    EXPECT_EQ(Bytes(target), "<a>\nx");
    EXPECT_EQ(CRunLog::Lines(), Ran(source, Success(source, target)));
}

struct SSameRow {
    const char* target;  // names a.txt in the current folder
    const char* input;
    bool ok;
};

void PrintTo(const SSameRow& row, std::ostream* out)
{
    *out << '"' << row.target << "\" over \"" << row.input << '"';
}

class FileRunSame : public FileRun, public ::testing::WithParamInterface<SSameRow> {};

// The target names the source in different spellings. After success the path must lead to a new
// file with the old permissions; after failure the source keeps its bytes and its inode, and gets
// no banner.
TEST_P(FileRunSame, RewritesTheSourceThroughATemporaryFileOnlyAfterSuccess)
{
    const SSameRow& row = GetParam();
    Compile(kEchoUntilStop);
    const std::string path = Source("a.txt", row.input);
    ::chmod(path.c_str(), 0640);
    // Taken after the mode is set and before the run, so that `before` describes the file the run
    // finds.
    struct stat before = {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // The full path is known only at run time, so a row spells it as "/" and it is filled in here.
    const std::string target = row.target[0] == '/' ? path : row.target;

    // Makes the relative names in the rows point into the temporary folder. As a local it restores
    // the former folder before the fixture's members are destroyed.
    CCurrentFolder here(m_folder.Path());
    EXPECT_EQ(m_appl.TransformSourceTarget("a.txt", target, ""), row.ok);

    struct stat after = {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    if (row.ok) {
        EXPECT_EQ(Bytes(path), "<a><a>");
        // The old file still exists while the temporary one is written, so the two cannot share an
        // inode number; a changed number proves the replacement.
        EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a new file, not written in place";
        // The mask drops the file type bits and leaves the permissions to compare.
        EXPECT_EQ(after.st_mode & 0777, 0640u);
        EXPECT_EQ(CRunLog::Lines(), Ran("a.txt", Success("a.txt", target)));
    } else {
        EXPECT_EQ(Bytes(path), row.input);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(CRunLog::Lines(), Ran("a.txt", Failure("a.txt", target)));
    }
    EXPECT_EQ(Temporaries(m_folder.Path()), Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, FileRunSame,
    ::testing::Values(SSameRow{"a.txt", "a a", true}, SSameRow{"./a.txt", "a a", true},
                      SSameRow{"/", "a a", true}, SSameRow{"a.txt", "a a b", false},
                      SSameRow{"./a.txt", "a a b", false}, SSameRow{"/", "a a b", false}));

// Only {false, true} adds to the file it reads: "a" becomes "a<a>" under the same inode. The other
// rows replace the content, so they must go through a new file.
TEST_F(FileRun, OntoItsOwnSourceOnlyAnAppendingRunWritesInPlace)
{
    struct {
        bool newScope;
        bool append;
        const char* result;
        bool inPlace;
    } rows[] = {
        {false, true, "a<a>", true}, {false, false, "<a>", false}, {true, true, "<a>", false}};
    Compile(kEchoUntilStop);
    for (const auto& row : rows) {
        const std::string path = Source("a.txt", "a");
        struct stat before = {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        EXPECT_TRUE(m_appl.TransformSource(path, path, row.newScope, true, row.append, ""));
        struct stat after = {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(Bytes(path), row.result);
        EXPECT_EQ(after.st_ino == before.st_ino, row.inPlace);
    }
    EXPECT_EQ(Temporaries(m_folder.Path()), Lines{});
}

TEST_F(FileRun, TheTemporaryFileIsMadeInTheSourcesOwnFolder)
{
    // Every temporary name is taken in the current folder: a run that put
    // its temporary file there, and not beside the source, could not start.
    Compile(kEchoUntilStop);
    // Source and current folder have to differ here, or the test could not tell which of them
    // receives the temporary file.
    std::filesystem::create_directory(Path("sub"));
    const std::string path = Source("sub/a.txt", "a");
    Source("temporary.tmp", "");
    // Fills "temporary0.tmp" to "temporary98.tmp", which makes 100 taken names together with the
    // one without a number.
    for (int i = 0; i < 99; ++i) Source("temporary" + std::to_string(i) + ".tmp", "");

    CCurrentFolder here(m_folder.Path());
    // The two arguments differ as text but name one file, so comparing the strings would not
    // reveal that the source is its own target.
    EXPECT_TRUE(m_appl.TransformSourceTarget("sub/a.txt", "./sub/a.txt", "")) << CRunLog::Joined();
    EXPECT_EQ(Bytes(path), "<a>");
    // Only "sub" is checked, since the current folder is full of such names on purpose.
    EXPECT_EQ(Temporaries(Path("sub")), Lines{});
}

// Offsets count bytes from the start of the file, including the three of the mark: in the third
// row the mark takes 0 to 2, "a" and the space 3 and 4, and the bad byte sits at 5. No failing row
// logs "begin", so the text is converted before the run starts.
TEST_F(FileRun, AUtf8SourceSkipsItsMarkAndNamesTheOffsetOfABadSequenceOrCharacter)
{
    // The mark stands in a literal of its own because a hex escape takes every hex digit that
    // follows; joined with the text, `\xBF` would swallow the "a".
    struct {
        const char* input;
        const char* failure;  // empty: the run succeeds
    } rows[] = {
        {"\xEF\xBB\xBF"
         "a a",
         ""},
        {"a a", ""},
        {"\xEF\xBB\xBF"
         "a \xFF a",
         "invalid UTF-8 sequence at byte offset 5"},
        {"a a \xC3", "incomplete UTF-8 sequence at byte offset 4"},
        // The run's texts are Windows-1252: a character outside it is
        // no silent '?' but a failed run.
        {"\xEF\xBB\xBF"
         "a \xC5\x81 a",
         "character U+0141 at byte offset 5 has no Windows-1252 byte"},
        {"a \xF0\x9F\x98\x80", "character U+1F600 at byte offset 2 has no Windows-1252 byte"}};
    Compile(WithOptions(kEchoUntilStop, "SourceEncoding = 1\n"));
    for (const auto& row : rows) {
        CRunLog::Clear();
        const std::string source = Source("in.txt", row.input);
        const std::string target = Path("out.txt");
        const bool ok = *row.failure == '\0';
        EXPECT_EQ(m_appl.TransformSource(source, target, true, true, false, ""), ok);
        if (ok) {
            EXPECT_EQ(Bytes(target), "<a><a>");
            EXPECT_EQ(CRunLog::Lines(), Ran(source, Success(source, target)));
        } else {
            EXPECT_EQ(CRunLog::Lines(),
                      // A test's expected line; speed does not matter.
                      // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
                      (Lines{"fileerror " + source + " " + target + " " + row.failure,
                             Failure(source, target)}));
        }
    }
}

TEST_F(FileRun, AUtf8TargetReceivesUtf8BytesAndTheBannerAfterAFailure)
{
    // The action writes the code-page character 0xE4 ("a" with umlaut).
    constexpr char kUmlaut[] = R"([options]
TargetEncoding = 1
IgnoreChars = " "
[token A]
a
[token B]
b
[production p]
( A {{ out << "\xE4"; }} )*
)";
    // Byte 0xE4 stands for U+00E4, which UTF-8 writes as C3 A4, so two tokens give four bytes. The
    // banner is expected with the same bytes as in a target that is not UTF-8.
    struct {
        const char* input;
        bool ok;
    } rows[] = {{"a a", true}, {"a a b", false}};
    Compile(kUmlaut);
    const std::string target = Path("out.txt");
    for (const auto& row : rows) {
        const std::string source = Source("in.txt", row.input);
        EXPECT_EQ(m_appl.TransformSource(source, target, true, true, false, ""), row.ok);
        EXPECT_EQ(Bytes(target), "\xC3\xA4\xC3\xA4" + (row.ok ? std::string() : kBanner));
    }
}

// The second row names one file in two ways. Script code must see "in.txt|./in.txt", the caller's
// spellings, and not the name of a temporary file or a cleaned-up path.
TEST_F(FileRun, ScriptCodeSeesThePathsAsTheCallerGaveThem)
{
    struct {
        const char* source;
        const char* target;
    } rows[] = {{"./in.txt", "out.txt"}, {"in.txt", "./in.txt"}};
    Compile(kNames);
    CCurrentFolder here(m_folder.Path());
    for (const auto& row : rows) {
        // Written anew for each row, since a run onto its own source replaces "in.txt" with
        // output.
        Source("in.txt", "a");
        EXPECT_TRUE(m_appl.TransformSource(row.source, row.target, true, true, false, ""));
        EXPECT_EQ(Bytes(Path(row.target)), std::string(row.source) + "|" + row.target);
    }
}

}  // namespace
