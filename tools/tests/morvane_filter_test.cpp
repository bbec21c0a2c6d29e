// The command-line host as a Unix filter: "-" for the standard streams, the
// input as a lone argument, standard input read once into one buffer (its
// peak memory measured against the same run from a file), the progress line
// on a terminal (a pseudo-terminal here) and nowhere else, the readable trace
// of --events and --tokens, and a script error placed at its action's line
// with the input's place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>

#include "tests/support/command_line.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

struct SRun {
    int code = -1;
    std::string out;
    std::string err;
    long peakKiB = 0;  // the program's peak resident set, when measured
};

// GNU time, which measures a program it starts itself: the peak that a
// parent learns of its own child counts the parent's pages that the child
// held until it started the program (posix_spawn shares them, fork copies
// them), so a test with a large input in memory would measure itself.
constexpr char kTime[] = "/usr/bin/time";

// Where a started program's standard streams come from and go to.
struct SStreams {
    int in = -1;   // a descriptor, -1 for /dev/null, or kClosed
    int err = -1;  // a descriptor, -1 for the file "stderr.txt", or kClosed
};

// A standard stream that the program starts without, as after `<&-`.
constexpr int kClosed = -2;

// Runs morvane in `folder` with `arguments`; standard output and error go to
// files of `scratch` unless `streams` names other descriptors. `feed`, when
// given, is written by a thread of its own into a pipe that is the
// program's standard input. With `measure` the program's peak resident set
// is measured by GNU time.
SRun Morvane(const std::vector<std::string>& arguments, const std::string& folder,
             const CTempFolder& scratch, const std::string* feed = nullptr, SStreams streams = {},
             bool measure = false)
{
    int pipeFds[2] = {-1, -1};
    if (feed != nullptr) {
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
        streams.in = pipeFds[0];
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams.in >= 0)
        posix_spawn_file_actions_adddup2(&actions, streams.in, 0);
    else if (streams.in == kClosed)
        posix_spawn_file_actions_addclose(&actions, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, scratch.File("stdout.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (streams.err >= 0)
        posix_spawn_file_actions_adddup2(&actions, streams.err, 2);
    else if (streams.err == kClosed)
        posix_spawn_file_actions_addclose(&actions, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, scratch.File("stderr.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> words = arguments;
    const std::string peakFile = scratch.File("peak.txt");
    if (measure) words.insert(words.begin(), {"-f", "%M", "-o", peakFile, KIV_MORVANE_PROGRAM});
    const char* program = measure ? kTime : KIV_MORVANE_PROGRAM;
    CCommandLine argv(program, words);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.Argv(), environ);
    posix_spawn_file_actions_destroy(&actions);
    std::thread writer;
    if (feed != nullptr) {
        ::close(pipeFds[0]);
        writer = std::thread([fd = pipeFds[1], feed] {
            std::size_t done = 0;
            while (done < feed->size()) {
                const ssize_t n = ::write(fd, feed->data() + done, feed->size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
    }
    SRun run;
    // A program that hangs is ended after a minute, its code left at -1.
    int status = 0;
    for (int waited = 0; spawned == 0; ++waited) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid && WIFEXITED(status)) run.code = WEXITSTATUS(status);
        if (ended != 0) break;
        if (waited == 6000) ::kill(pid, SIGKILL);
        ::usleep(10000);
    }
    if (measure) run.peakKiB = std::atol(CTempFolder::Read(peakFile).c_str());
    if (writer.joinable()) writer.join();
    run.out = CTempFolder::Read(scratch.File("stdout.txt"));
    if (streams.err < 0) run.err = CTempFolder::Read(scratch.File("stderr.txt"));
    return run;
}

// A project that copies its input line by line.
constexpr char kLines[] = R"([token Line]
[^\n]*\n

[production lines]
( Line {= out << xState.str(); =} )* EOF
)";

// A project that counts its input's lines: its run holds little but the input.
constexpr char kCount[] = R"([token Line]
[^\n]*\n

[production count]
{= int n = 0; =} ( Line {= n += 1; =} )* EOF {= out << n << "\n"; =}
)";

// A list of numbers with its nesting: items, and a pair in brackets.
constexpr char kList[] = R"([options]
IgnoreChars = " \n"

[token Num]
[0-9]+

[production list]
( Item )* EOF

[production Item]
Num | "[" Num Num "]"
)";

class MorvaneFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_files.Write("lines.mvs", kLines);
        m_files.Write("list.mvs", kList);
        m_files.Write("count.mvs", kCount);
    }

    SRun Run(const std::vector<std::string>& arguments, const std::string* feed = nullptr,
             SStreams streams = {})
    {
        return Morvane(arguments, m_files.Path(), m_scratch, feed, streams);
    }
    // A run whose peak resident set is measured.
    SRun Measured(const std::vector<std::string>& arguments, const std::string* feed = nullptr)
    {
        return Morvane(arguments, m_files.Path(), m_scratch, feed, {}, /*measure=*/true);
    }

    CTempFolder m_files;
    CTempFolder m_scratch;
};

TEST_F(MorvaneFilter, TheStandardStreamsAndALoneInputActAsFiles)
{
    const std::string text = "one\ntwo\n";
    m_files.Write("in.txt", text);
    const SRun byFile = Run({"-p", "lines.mvs", "-i", "in.txt"});
    ASSERT_EQ(byFile.code, 0) << byFile.err;
    EXPECT_EQ(byFile.out, text);
    struct SCase {
        const char* what;
        std::vector<std::string> arguments;
        bool piped;
    } cases[] = {
        {"-i - -o -", {"-p", "lines.mvs", "-o", "-", "-i", "-"}, true},
        {"a lone -", {"-p", "lines.mvs", "-"}, true},
        {"standard input by default", {"-p", "lines.mvs"}, true},
        {"a lone input file", {"-p", "lines.mvs", "in.txt"}, false},
        {"a file to -o -", {"-p", "lines.mvs", "-i", "in.txt", "-o", "-"}, false},
    };
    for (const SCase& c : cases) {
        const SRun run = Run(c.arguments, c.piped ? &text : nullptr);
        EXPECT_EQ(run.code, byFile.code) << c.what << "\n" << run.err;
        EXPECT_EQ(run.out, byFile.out) << c.what;
        EXPECT_EQ(run.err, byFile.err) << c.what;
    }
    EXPECT_FALSE(boost::filesystem::exists(m_files.File("-")));

    // A parse error names standard input as "<stdin>", a file by its name.
    const std::string bad = "one\ntwo";
    EXPECT_EQ(Run({"-p", "lines.mvs", "-i", "-"}, &bad).err,
              "<stdin>:1:1: error: \"EOF\" expected in \"lines\" next: \"two\" [lines]\n"
              "<stdin>:2:1: note: unexpected input: \"two\"\n");
}

// A standard stream the program was started without is neither read nor
// written in the place of another: a run on a closed standard input says
// so, and a run from a file does not need it.
TEST_F(MorvaneFilter, AClosedStandardInputIsNoInputOfTheRun)
{
    const std::string text = "one\ntwo\n";
    m_files.Write("in.txt", text);
    const SRun closed = Run({"-p", "lines.mvs"}, nullptr, {kClosed, -1});
    EXPECT_EQ(closed.code, 1);
    EXPECT_EQ(closed.out, "");
    EXPECT_EQ(closed.err, "morvane: <stdin>: cannot read: Bad file descriptor\n");
    const SRun fromFile = Run({"-p", "lines.mvs", "in.txt"}, nullptr, {kClosed, -1});
    EXPECT_EQ(fromFile.code, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, text);
}

// Without a standard error the host's lines (here the trace of --events)
// go nowhere: never into a file that the run opened in its place.
TEST_F(MorvaneFilter, WithoutAStandardErrorTheMessagesStayOutOfTheOutput)
{
    const std::string text = "one\ntwo\n";
    m_files.Write("in.txt", text);
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        bool piped;
    } cases[] = {
        {"a file into a file",
         {"-p", "lines.mvs", "--events", "-i", "in.txt", "-o", "out.txt"},
         false},
        {"standard input into a file", {"-p", "lines.mvs", "--events", "-o", "out.txt"}, true},
        {"a text into a file", {"-p", "lines.mvs", "--events", "-t", text, "-o", "out.txt"}, false},
    };
    for (const auto& c : cases) {
        const SRun run = Run(c.arguments, c.piped ? &text : nullptr, {-1, kClosed});
        EXPECT_EQ(run.code, 0) << c.what;
        EXPECT_EQ(CTempFolder::Read(m_files.File("out.txt")), text) << c.what;
    }
}

// A start rule without EOF: a run that stops before the end of its input
// fails and ends its output with the incomplete-run banner.
constexpr char kBanner[] = R"([token Num]
[0-9]+

[production banner]
( Num {= out << xState.str() << ";"; =} )*
)";

// A project that reads and writes UTF-8.
constexpr char kUtf8[] = R"([options]
SourceEncoding = 1
TargetEncoding = 1

[token Word]
[a-z\xE9]+

[production utf8]
( Word {= out << "<" << xState.str() << ":" << xState.str().size() << ">"; =} )* EOF
)";

// Every road of the standard streams is the road of a run from a file into
// a file: standard input (a pipe), a lone input file and standard output
// give byte for byte what that run writes into its target, with its exit
// code - for a NUL byte, a run that stops before its end and a UTF-8 project
// alike.
TEST_F(MorvaneFilter, EveryRoadWritesWhatARunFromAFileIntoAFileWrites)
{
    m_files.Write("banner.mvs", kBanner);
    m_files.Write("utf8.mvs", kUtf8);
    const struct {
        const char* project;
        std::string text;
    } inputs[] = {
        {"lines.mvs", std::string("one\0two\nthree\n", 14)},
        {"banner.mvs", "1 2 x 3\n"},
        {"utf8.mvs",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9 th\xC3\xA9\n"},
    };
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        bool piped;
        bool toFile;
    } roads[] = {
        {"-i - -o FILE", {"-i", "-", "-o", "out.txt"}, true, true},
        {"-i -", {"-i", "-"}, true, false},
        {"standard input by default", {}, true, false},
        {"a lone input file", {"in.txt"}, false, false},
        {"-i FILE -o -", {"-i", "in.txt", "-o", "-"}, false, false},
    };
    for (const auto& input : inputs) {
        m_files.Write("in.txt", input.text);
        const SRun byFile = Run({"-p", input.project, "-i", "in.txt", "-o", "ref.txt"});
        const std::string reference = CTempFolder::Read(m_files.File("ref.txt"));
        ASSERT_FALSE(reference.empty()) << input.project << "\n" << byFile.err;
        for (const auto& road : roads) {
            std::vector<std::string> arguments = {"-p", input.project};
            arguments.insert(arguments.end(), road.arguments.begin(), road.arguments.end());
            const SRun run = Run(arguments, road.piped ? &input.text : nullptr);
            EXPECT_EQ(run.code, byFile.code) << input.project << ", " << road.what << "\n"
                                             << run.err;
            EXPECT_EQ(road.toFile ? CTempFolder::Read(m_files.File("out.txt")) : run.out, reference)
                << input.project << ", " << road.what;
        }
    }
}

TEST_F(MorvaneFilter, TheStandardStreamsAreRefusedWhereNoStreamCanServe)
{
    struct SCase {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"-p", "lines.mvs", "-i", "-", "-i", "b", "-O", "."},
         "standard input (-i -) is one input and no file: not with -O or --backup"},
        {{"-p", "lines.mvs", "-i", "-", "--backup", "b"},
         "standard input (-i -) is one input and no file: not with -O or --backup"},
        {{"-p", "lines.mvs", "-t", "x", "-o", "-", "--append"},
         "--append needs an output file (-o FILE), not -o -"},
        {{"-p", "lines.mvs", "a", "b"}, "unexpected argument b"},
        {{"-p", "lines.mvs", "-i", "a", "b"}, "unexpected argument b"},
        {{"-p", "lines.mvs", "--events", "--tokens"}, "--events and --tokens exclude each other"},
    };
    for (const SCase& c : cases) {
        const SRun run = Run(c.arguments);
        EXPECT_EQ(run.code, 2) << c.message;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "morvane: " + c.message);
    }
    const SRun help = Run({"-h"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out, Run({"--help"}).out);
    EXPECT_NE(help.out.find("  --quiet "), std::string::npos) << help.out;
}

// Standard input is held once and the output streamed: a piped run of
// 64 MiB peaks near the same run from a file into a file, not at several
// times the input; so does a lone input file written to standard output.
TEST_F(MorvaneFilter, APipedInputOfSixtyFourMebibytesCostsNoMoreThanTheSameFile)
{
    std::string line(1023, 'x');
    line += '\n';
    std::string input;
    input.reserve(std::size_t{64} << 20);
    while (input.size() < (std::size_t{64} << 20)) input += line;
    m_files.Write("big.txt", input);

    if (::access(kTime, X_OK) != 0) GTEST_SKIP() << "no " << kTime << " to measure with";
    const SRun fileToFile = Measured({"-p", "count.mvs", "-i", "big.txt", "-o", "out.txt"});
    ASSERT_EQ(fileToFile.code, 0) << fileToFile.err;
    ASSERT_GT(fileToFile.peakKiB, 0) << fileToFile.err;
    const SRun byFile = Measured({"-p", "count.mvs", "-i", "big.txt", "-o", "-"});
    ASSERT_EQ(byFile.code, 0) << byFile.err;
    EXPECT_EQ(byFile.out, "65536\n");
    const SRun piped = Measured({"-p", "count.mvs", "-i", "-", "-o", "-"}, &input);
    ASSERT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.out, "65536\n");
    std::printf("peak resident set: file to file %ld KiB, from the file %ld KiB, piped %ld KiB\n",
                fileToFile.peakKiB, byFile.peakKiB, piped.peakKiB);
    EXPECT_LE(static_cast<double>(piped.peakKiB), 1.3 * static_cast<double>(byFile.peakKiB))
        << "from the file " << byFile.peakKiB << " KiB, piped " << piped.peakKiB << " KiB";
    for (const SRun* run : {&piped, &byFile}) {
        EXPECT_LE(static_cast<double>(run->peakKiB), 1.2 * static_cast<double>(fileToFile.peakKiB))
            << "file to file " << fileToFile.peakKiB << " KiB, piped " << piped.peakKiB
            << " KiB, from the file to standard output " << byFile.peakKiB << " KiB";
    }
}

// A pseudo-terminal as standard error: everything written to it, read until
// the program has ended.
class CTerminal {
public:
    CTerminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return;
        const char* name = ::ptsname(m_master);
        if (name != nullptr) m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~CTerminal()
    {
        if (m_slave >= 0) ::close(m_slave);
        if (m_master >= 0) ::close(m_master);
    }
    CTerminal(const CTerminal&) = delete;
    CTerminal& operator=(const CTerminal&) = delete;

    bool Open() const { return m_master >= 0 && m_slave >= 0; }
    int Slave() const { return m_slave; }
    // Starts collecting what the terminal shows.
    void Listen()
    {
        m_reader = std::thread([this] {
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(m_master, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;  // EIO once no program holds the terminal
                m_shown.append(buffer, static_cast<std::size_t>(n));
            }
        });
    }
    // After the program ended: what it showed.
    std::string Shown()
    {
        ::close(m_slave);
        m_slave = -1;
        if (m_reader.joinable()) m_reader.join();
        return m_shown;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::thread m_reader;
    std::string m_shown;
};

// Each number keeps its action busy; the time limit ends the run after the
// line has had its second.
constexpr char kBusy[] = R"([options]
IgnoreChars = " "

[token Num]
[0-9]+

[production busy]
( Num {= int n = 0; while (n < 200000) { n = n + 1; } out << "."; =} )* EOF
)";

TEST_F(MorvaneFilter, ALongRunShowsAProgressLineOnATerminalOnly)
{
    m_files.Write("busy.mvs", kBusy);
    std::string numbers;
    for (int i = 0; i < 2000; ++i) numbers += std::to_string(i) + " ";
    m_files.Write("numbers.txt", numbers);
    const std::vector<std::string> arguments = {"-p",          "busy.mvs",     "-i",
                                                "numbers.txt", "--time-limit", "2.5"};
    const std::string stopped = "morvane: the run was stopped after the time limit of 2.5 s";
    {
        CTerminal terminal;
        ASSERT_TRUE(terminal.Open());
        terminal.Listen();
        const SRun run = Run(arguments, nullptr, {-1, terminal.Slave()});
        const std::string shown = terminal.Shown();
        EXPECT_EQ(run.code, 1);
        // Drawn in place, then blanked before the next message.
        const std::size_t line = shown.find("\rmorvane: ");
        ASSERT_NE(line, std::string::npos) << shown;
        EXPECT_NE(shown.find("% of 8.9 kB read, ", line), std::string::npos) << shown;
        EXPECT_LT(line, shown.find('\n')) << "drawn without a line end: " << shown;
        // The first message (where the stop met the action) comes after the
        // line was blanked.
        const std::size_t message = shown.find("busy.mvs:8:");
        ASSERT_NE(message, std::string::npos) << shown;
        EXPECT_EQ(shown.substr(message - 2, 2), " \r") << shown;
        EXPECT_NE(shown.find(stopped), std::string::npos) << shown;
    }
    {
        CTerminal terminal;
        ASSERT_TRUE(terminal.Open());
        terminal.Listen();
        std::vector<std::string> quiet = arguments;
        quiet.push_back("--quiet");
        Run(quiet, nullptr, {-1, terminal.Slave()});
        const std::string shown = terminal.Shown();
        EXPECT_EQ(shown.find("% of"), std::string::npos) << shown;
        EXPECT_NE(shown.find(stopped), std::string::npos) << shown;
    }
    const SRun toFile = Run(arguments);
    EXPECT_EQ(toFile.err.find("% of"), std::string::npos) << toFile.err;
    ASSERT_GE(toFile.err.size(), stopped.size() + 1);
    EXPECT_EQ(toFile.err.substr(toFile.err.size() - stopped.size() - 1), stopped + "\n");
}

TEST_F(MorvaneFilter, EventsShowTokensAndTheRuleNestingAtTheirPlaces)
{
    const std::string input = "12\n[3 45]";
    m_files.Write("in.txt", input);
    const SRun events = Run({"-p", "list.mvs", "--events", "in.txt"});
    EXPECT_EQ(events.code, 0) << events.err;
    EXPECT_EQ(events.err,
              "begin document \"in.txt\"\n"
              "1:1     enter list\n"
              "1:1       begin zero-or-more OptRep0_of_list\n"
              "1:1         enter Item\n"
              "1:1           token Num \"12\"\n"
              "1:3         leave Item\n"
              "1:3       end zero-or-more\n"
              "1:3       begin zero-or-more OptRep0_of_list\n"
              "1:3         enter Item\n"
              "2:1           token \"[\" \"[\"\n"
              "2:2           token Num \"3\"\n"
              "2:4           token Num \"45\"\n"
              "2:6           token \"]\" \"]\"\n"
              "2:7         leave Item\n"
              "2:7       end zero-or-more\n"
              "2:7       token EOF \"\"\n"
              "2:7     leave list\n"
              "end document\n"
              "file in.txt -> <stdout>: successfully transformed\n");
    const SRun tokens = Run({"-p", "list.mvs", "--tokens", "-i", "in.txt", "-o", "out.txt"});
    EXPECT_EQ(tokens.code, 0) << tokens.err;
    EXPECT_EQ(tokens.err,
              "1:1 token Num \"12\"\n"
              "2:1 token \"[\" \"[\"\n"
              "2:2 token Num \"3\"\n"
              "2:4 token Num \"45\"\n"
              "2:6 token \"]\" \"]\"\n"
              "2:7 token EOF \"\"\n");
    // Long token texts are cut, control characters escaped.
    m_files.Write("long.txt", std::string(20, '7') + "\t" + std::string(30, '7') + "\n");
    const SRun cut = Run({"-p", "lines.mvs", "--tokens", "long.txt"});
    EXPECT_EQ(cut.err, "1:1 token Line \"" + std::string(20, '7') + "\\t" + std::string(19, '7') +
                           "\"...\n2:1 token EOF \"\"\n");
}

TEST_F(MorvaneFilter, AScriptErrorInAnActionIsPlacedAtItsLineAndTheInputsPlace)
{
    const std::string source =
        "[token Num]\n[0-9]+\n\n[token Sep]\n;\n\n[production calc]\n"
        "( Num Sep\n"
        "  {= out << xState.str(); =}\n"
        "  Num {= int n = xState.itg(); out << 10 / n; =}\n"
        ")* EOF\n";
    m_files.Write("calc.mvs", source);
    const SRun run = Run({"-p", "calc.mvs", "-t", "4;2\n6;0"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err,
              "calc.mvs:10:39: error: Division by zero [calc]\n"
              "<text>:2:3: note: the last token read: \"0\"\n");

    // A wrong number of arguments names the called production and both counts.
    const std::string calls =
        "[options]\nStartrule = Top\n\n[token Num]\n[0-9]+\n\n[production Top]\nItem[1, 2] EOF\n\n"
        "[production Item params=\"int a\"]\nNum\n";
    m_files.Write("calls.mvs", calls);
    const SRun count = Run({"-p", "calls.mvs", "--check"});
    EXPECT_EQ(count.code, 3);
    EXPECT_EQ(count.err,
              "calls.mvs:8:6: error: Wrong number of (interpretable) arguments for : Item (1 "
              "expected, 2 given) [Top]\n");
}

}  // namespace
