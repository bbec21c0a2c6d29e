// The command-line host with the inputs and targets that a user's files can
// be: bytes a C string cannot carry, inputs too large for a run's positions,
// fifos, targets that cannot be written whole, runs that a signal stops, and
// UTF-8 sources.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/boundedread.h"
#include "tests/support/command_line.h"
#include "tests/support/echo_project.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/projectsource.h"
#include "tests/support/temp_folder.h"

namespace {

using Lines = std::vector<std::string>;

// Each token echoes itself in brackets of its kind; "c" is no token.
constexpr const char* kEcho = test_support::kEchoProjectSource;

struct SResult {
    int code = -1;   // the exit code; -1 when a signal ended the program
    int signal = 0;  // that signal
    std::string out;
    std::string err;
};

// A started host: its standard output and error are pipes read at the end.
class CChild {
public:
    // Starts the host in `cwd` with `arguments`, standard input from `input`
    // (/dev/null when empty); in the child `limitBytes` (when not 0) bounds
    // the size of the files it writes.
    // With `user` other than -1 the child runs as that user (a root test's
    // way to meet the refusals an ordinary user meets).
    // Folder then input, limit then user, as a shell starts a program:
    // NOLINTBEGIN(bugprone-easily-swappable-parameters)
    CChild(const std::vector<std::string>& arguments, const std::string& cwd,
           const std::string& input = "", rlim_t limitBytes = 0,
           uid_t user = static_cast<uid_t>(-1))
    // NOLINTEND(bugprone-easily-swappable-parameters)
    {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        CCommandLine argv(KIV_MORVANE_PROGRAM, arguments);
        // A coverage build's runtime writes the host's counts when it exits,
        // under the same bound: with a bound they go to a folder of the run's
        // own, so that a truncated counts file never spoils the tree's, and
        // its complaint is not taken for the host's (Wait drops it).
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
        if (limitBytes != 0) environment.push_back("GCOV_PREFIX=" + cwd + "/coverage-counts");
        std::vector<char*> envp;
        envp.reserve(environment.size() + 1);
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string stdinPath = input.empty() ? "/dev/null" : input;
        m_pid = ::fork();
        if (m_pid == 0) {
            const int in = ::open(stdinPath.c_str(), O_RDONLY);
            if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0 ||
                ::chdir(cwd.c_str()) != 0)
                ::_exit(127);
            if (user != static_cast<uid_t>(-1) && (::setgid(user) != 0 || ::setuid(user) != 0))
                ::_exit(127);
            if (limitBytes != 0) {
                // A write beyond the bound then fails with EFBIG, as on a full disk.
                ::signal(SIGXFSZ, SIG_IGN);
                const struct rlimit limit = {limitBytes, limitBytes};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::execve(argv.Program(), argv.Argv(), envp.data());
            // Says why, so that a host the user cannot reach (a build tree in
            // a private folder) is not taken for a host that failed silently.
            const std::string why =
                std::string("cannot start ") + argv.Program() + ": " + std::strerror(errno) + "\n";
            [[maybe_unused]] const ssize_t written = ::write(2, why.data(), why.size());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }
    ~CChild()
    {
        if (m_pid > 0) Wait();
    }
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;

    void Signal(int signal) { ::kill(m_pid, signal); }
    pid_t Pid() const { return m_pid; }

    // Reads standard error until it holds `text` or the child ended; whether
    // it does.
    bool WaitForError(const std::string& text)
    {
        // A text that never comes must fail the test, not hang it.
        constexpr int kWaitMilliseconds = 30000;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMilliseconds);
        while (m_errText.find(text) == std::string::npos && m_err >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready = {m_err, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[4096];
            const ssize_t count = ::read(m_err, buffer, sizeof buffer);
            if (count <= 0) break;
            m_errText.append(buffer, static_cast<std::size_t>(count));
        }
        return m_errText.find(text) != std::string::npos;
    }

    // Waits for the end; a child still running after `seconds` (when above
    // 0) is killed (SIGKILL), and `signal` then says so.
    SResult Wait(int seconds = 0)
    {
        SResult result;
        result.err = std::move(m_errText);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // Both pipes are drained together, so a chatty child never blocks.
        std::vector<pollfd> fds = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        std::string* texts[] = {&result.out, &result.err};
        int open = 2;
        while (open > 0) {
            const int ready = ::poll(fds.data(), fds.size(), seconds > 0 ? 100 : -1);
            if (ready < 0) break;
            if (seconds > 0 && std::chrono::steady_clock::now() > deadline) ::kill(m_pid, SIGKILL);
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                char buffer[4096];
                const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
                if (count > 0) {
                    texts[i]->append(buffer, static_cast<std::size_t>(count));
                } else {
                    ::close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        int status = 0;
        if (::waitpid(m_pid, &status, 0) == m_pid) {
            if (WIFEXITED(status)) result.code = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        }
        m_pid = -1;
        result.err = WithoutCoverageComplaints(result.err);
        return result;
    }

private:
    // `err` without the lines of a coverage build's runtime, which reports
    // there the counts it could not write (beyond a file-size bound).
    static std::string WithoutCoverageComplaints(const std::string& err)
    {
        std::string kept;
        std::size_t begin = 0;
        while (begin < err.size()) {
            std::size_t end = err.find('\n', begin);
            end = end == std::string::npos ? err.size() : end + 1;
            const std::string line = err.substr(begin, end - begin);
            if (line.rfind("libgcov profiling error:", 0) != 0 && line.rfind("profiling:", 0) != 0)
                kept += line;
            begin = end;
        }
        return kept;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_errText;  // standard error read before `Wait`
};

class MorvaneFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_files.Write("echo.mvs", kEcho);
        // Packed already: a host that packs writes a project file of its own.
        m_files.Write("echo.mvp",
                      CMvpWriter().ProjectFile(ReadProjectSource(kEcho, "echo").file).Bytes());
    }

    SResult Host(const std::vector<std::string>& arguments, const std::string& input = "",
                 rlim_t limitBytes = 0)
    {
        return CChild(arguments, m_files.Path(), input, limitBytes).Wait();
    }
    std::string Path(const std::string& name) const { return m_files.File(name); }
    // Names in the folder that start with "temporary".
    Lines Temporaries() const
    {
        Lines names;
        for (const auto& entry : std::filesystem::directory_iterator(m_files.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("temporary", 0) == 0) names.push_back(name);
        }
        return names;
    }

    // Whether the process `pid` holds a temporary file of the folder open.
    bool WritesTemporary(pid_t pid) const
    {
        std::error_code error;
        const std::string folder = m_files.Path() + "/";
        for (const auto& entry :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
            std::error_code unread;
            const std::string file = std::filesystem::read_symlink(entry.path(), unread).string();
            if (file.rfind(folder, 0) != 0) continue;
            const std::string name = file.substr(folder.size());
            if (name.rfind("temporary", 0) == 0 || name.find(" (deleted)") != std::string::npos)
                return true;
        }
        return false;
    }

    CTempFolder m_files;
};

// A NUL byte is a byte like any other: from a lone input file and from
// standard input it goes where it goes in a run from a file into a file
// (here into a parse error at its place, and an output with the banner).
TEST_F(MorvaneFiles, ANulByteGoesWhereItGoesInARunFromAFileIntoAFile)
{
    const std::string input = m_files.Write("in.txt", std::string("a b\na b\0\nb a\n", 12));
    const SResult byFile = Host({"-p", "echo.mvs", "-i", "in.txt", "-o", "ref.txt"});
    const std::string reference = CTempFolder::Read(Path("ref.txt"));
    ASSERT_EQ(byFile.code, 1) << byFile.err;
    ASSERT_EQ(byFile.err.rfind("in.txt:2:", 0), 0U) << byFile.err;
    // The NUL byte is shown as the input that did not fit.
    EXPECT_NE(byFile.err.find("in.txt:2:4: note: unexpected input: \"\\x00\"\n"), std::string::npos)
        << byFile.err;
    struct {
        std::vector<std::string> arguments;
        std::string stdinPath;
        std::string name;
    } rows[] = {{{"-p", "echo.mvs", "-i", "in.txt"}, "", "in.txt"},
                {{"-p", "echo.mvs"}, input, "<stdin>"},
                {{"-p", "echo.mvs", "-i", "-", "-o", "out.txt"}, input, "<stdin>"}};
    for (const auto& row : rows) {
        const bool toFile = row.arguments.back() == "out.txt";
        const SResult result = Host(row.arguments, row.stdinPath);
        EXPECT_EQ(result.code, byFile.code) << row.name;
        EXPECT_EQ(toFile ? CTempFolder::Read(Path("out.txt")) : result.out, reference) << row.name;
        // The parse error and its note, placed alike; a run on a standard
        // stream leaves out the closing failure line that only repeats them.
        std::string expected;
        std::istringstream lines(byFile.err);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("in.txt:", 0) == 0) expected += row.name + line.substr(6) + "\n";
        EXPECT_EQ(result.err, expected) << row.name;
    }
}

// Each line keeps its action busy, so that a run over a few MiB lasts.
constexpr char kSlowLines[] = R"([token Line]
[^\n]*\n

[production slow]
( Line {= int k = 0; while (k < 2000) { k = k + 1; } =} )* EOF
)";

// Whether the process `pid` has ended (a zombie, or gone).
bool Ended(pid_t pid)
{
    const std::string stat = CTempFolder::Read("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close, 3, ") Z") == 0;
}

// Whether the process `pid` maps the file `path`; asked until it does or
// the process has ended.
bool WaitUntilMapped(pid_t pid, const std::string& path)
{
    const std::string maps = "/proc/" + std::to_string(pid) + "/maps";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = CTempFolder::Read(maps);
        // An empty map is also read while the process is still being
        // started (exec); it has ended only when it is a zombie.
        if (text.empty() && Ended(pid)) return false;
        if (text.find(" " + path + "\n") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// A source that another process truncates while the run maps it fails the
// run with the reason and the source's name; the process is not ended by
// the vanished pages (SIGBUS), and the target keeps its old bytes.
TEST_F(MorvaneFiles, ASourceTruncatedDuringTheRunFailsItAndLeavesTheTarget)
{
    m_files.Write("slow.mvs", kSlowLines);
    const std::string line = std::string(1023, 'x') + "\n";
    std::string input;
    for (int i = 0; i < 8192; ++i) input += line;
    for (const bool toStandardOutput : {false, true}) {
        const std::string source = m_files.Write("big.txt", input);
        m_files.Write("out.txt", "old");
        std::vector<std::string> arguments = {"-p", "slow.mvs", "-i", "big.txt"};
        if (!toStandardOutput) arguments.insert(arguments.end(), {"-o", "out.txt"});
        CChild child(arguments, m_files.Path());
        ASSERT_TRUE(WaitUntilMapped(child.Pid(), source)) << toStandardOutput;
        ASSERT_EQ(::truncate(source.c_str(), 4096), 0);
        const SResult result = child.Wait(300);
        EXPECT_EQ(result.signal, 0) << toStandardOutput;
        EXPECT_EQ(result.code, 1) << toStandardOutput << "\n" << result.err;
        const std::string name = toStandardOutput ? "big.txt" : source;
        EXPECT_NE(result.err.find("Could not read \"" + name +
                                  "\" (the source changed during the run)\n"),
                  std::string::npos)
            << toStandardOutput << "\n"
            << result.err;
        EXPECT_EQ(CTempFolder::Read(Path("out.txt")), "old");
        EXPECT_EQ(Temporaries(), Lines{});
    }
}

// An input of 2 GiB or more is refused before it is read (a sparse file:
// no disk is used, and reading it whole would take minutes).
TEST_F(MorvaneFiles, AnInputOf2GiBIsRefusedBeforeItIsRead)
{
    const std::string big = m_files.Write("big.txt", "");
    if (::truncate(big.c_str(), static_cast<off_t>(bounded_read::kMaxInputBytes)) != 0)
        GTEST_SKIP() << "no sparse file of 2 GiB here";
    SResult result = Host({"-p", "echo.mvs", "-i", "big.txt"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err,
              "morvane: big.txt: cannot read: an input of 2 GiB or more is refused: the "
              "positions of a run would not fit\n");
    result = Host({"-p", "echo.mvs", "-i", "big.txt", "-o", "out.txt"});
    EXPECT_EQ(result.code, 1);
    const std::string head = "morvane: " + big + " -> " + Path("out.txt") + ": ";
    EXPECT_EQ(result.err, head + "Could not read \"" + big +
                              "\" (2 GiB or more: the positions of a run would not fit)\n" + head +
                              "Transformation failure\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.txt")));
}

// In place on a fifo returns at once with a reason, whoever could write.
TEST_F(MorvaneFiles, InPlaceOnAFifoIsRefused)
{
    ASSERT_EQ(::mkfifo(Path("f").c_str(), 0600), 0);
    const SResult result = Host({"-p", "echo.mvs", "-i", "f", "-o", "./f"});
    EXPECT_EQ(result.code, 1);
    const std::string head = "morvane: " + Path("f") + " -> " + m_files.Path() + "/./f: ";
    EXPECT_EQ(result.err, head + "Unable to write file \"" + m_files.Path() +
                              "/./f\": a run onto its own source needs a regular file\n" + head +
                              "Transformation failure\n");
}

// A target that cannot be written to the end (here the file-size limit, as
// a full disk would) keeps its old bytes when written afresh, and the host
// gives the system's reason; an appending run gives it too.
TEST_F(MorvaneFiles, ATargetThatCannotBeWrittenGivesTheSystemsReason)
{
    std::string input;
    for (int i = 0; i < 100; ++i) input += "a ";
    m_files.Write("in.txt", input);
    for (const bool append : {false, true}) {
        m_files.Write("out.txt", "old");
        std::vector<std::string> arguments = {"-p", "echo.mvp", "-i", "in.txt", "-o", "out.txt"};
        if (append) arguments.push_back("--append");
        const SResult result = Host(arguments, "", 64);
        EXPECT_EQ(result.code, 1) << append;
        const std::string head = "morvane: " + Path("in.txt") + " -> " + Path("out.txt") + ": ";
        // A test's expected text; speed does not matter.
        // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
        EXPECT_EQ(result.err, head + "Unable to write file \"" + Path("out.txt") +
                                  "\": File too large\n" + head + "Transformation failure\n")
            << append;
        if (!append) {
            EXPECT_EQ(CTempFolder::Read(Path("out.txt")), "old");
        }
        EXPECT_EQ(Temporaries(), Lines{}) << append;
    }
}

// A script that never ends: the run is in progress until a signal comes.
constexpr char kEndless[] = R"([options]
Startrule = p
IgnoreChars = " \n"
[token A]
a
[production p]
A {{ int n = 0; while (n >= 0) { n = 1; } }} EOF
)";

// A run in place that a signal stops leaves the source as it was and no
// temporary file, whether the host handles the signal or dies of it.
TEST_F(MorvaneFiles, AnInPlaceRunStoppedByASignalLeavesNoTemporaryFile)
{
    m_files.Write("endless.mvs", kEndless);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        const std::string source = m_files.Write("a.txt", "a");
        CChild child({"-p", "endless.mvs", "-i", "a.txt", "-o", "a.txt"}, m_files.Path());
        // The temporary file exists once the run has begun: a named one, or
        // an unnamed one that only the process's descriptors show.
        for (int i = 0; i < 6000 && !WritesTemporary(child.Pid()); ++i) ::usleep(10000);
        ASSERT_TRUE(WritesTemporary(child.Pid())) << "the run never began";
        child.Signal(signal);
        const SResult result = child.Wait();
        EXPECT_NE(result.code, 0) << strsignal(signal) << "\n" << result.err;
        EXPECT_EQ(CTempFolder::Read(source), "a") << strsignal(signal);
        EXPECT_EQ(Temporaries(), Lines{}) << strsignal(signal);
    }
}

// A stop signal before the first run keeps its usual effect, ending the
// host, but a packed project source's temporary folder goes first: the
// signal comes here while the packed project compiles.
TEST_F(MorvaneFiles, AStopSignalBeforeTheFirstRunLeavesNoPackedProject)
{
    // A chain of calls long enough that its compilation outlasts the wait
    // for the packed file and the signal.
    constexpr int kProductions = 3000;
    std::string source = "[options]\nStartrule = p0\nIgnoreChars = \" \\n\"\n[token A]\na\n";
    for (int i = 0; i < kProductions; ++i) {
        source += "[production p" + std::to_string(i) + "]\nA";
        if (i + 1 < kProductions) source += " p" + std::to_string(i + 1);
        source += "\n";
    }
    m_files.Write("long.mvs", source);
    const CTempFolder temporary;  // the host's temporary folder
    // The packed project, once it is in its folder there.
    const auto packed = [&temporary] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(temporary.Path(), error)) {
            if (std::filesystem::exists(entry.path() / "long.mvp", error)) return true;
        }
        return false;
    };
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        const char* before = std::getenv("TMPDIR");
        const std::string kept = before != nullptr ? before : "";
        ::setenv("TMPDIR", temporary.Path().c_str(), 1);
        CChild child({"-p", "long.mvs", "--check"}, m_files.Path());
        if (before != nullptr)
            ::setenv("TMPDIR", kept.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        for (int i = 0; i < 60000 && !packed(); ++i) ::usleep(1000);
        ASSERT_TRUE(packed()) << "the project was never packed";
        child.Signal(signal);
        const SResult result = child.Wait();
        EXPECT_EQ(result.signal, signal) << strsignal(signal) << "\n" << result.err;
        EXPECT_TRUE(std::filesystem::is_empty(temporary.Path())) << strsignal(signal);
    }
}

// With "SourceEncoding" 1 the positions of a file run count characters: a
// message after two-byte characters is placed on the line and column where
// a reader sees it, with and without a byte-order mark, for a project source
// and for a project file alike.
TEST_F(MorvaneFiles, MessagesOfUtf8SourcesArePlacedByCharacter)
{
    // The project file holds the code-page byte of "ä"; the source its UTF-8 form.
    std::string project =
        "[options]\nStartrule = p\nIgnoreChars = \" \\n\"\nSourceEncoding = 1\n"
        "[token U]\n\xE4\n";
    project += std::string(kEcho).substr(std::string("[options]\nStartrule = p\n"
                                                     "IgnoreChars = \" \\n\"\n")
                                             .size());
    project.replace(project.find("( A"), 3, "( U | A");
    m_files.Write("utf8.mvs", project);
    m_files.Write("utf8.mvp",
                  CMvpWriter().ProjectFile(ReadProjectSource(project, "utf8").file).Bytes());
    const std::string text = "\xC3\xA4\xC3\xA4 a\n\xC3\xA4 a c";
    struct {
        std::string project;
        std::string input;
        std::string place;
    } rows[] = {{"utf8.mvs", text, "2:3"},
                {"utf8.mvs", "\xEF\xBB\xBF" + text, "2:3"},
                {"utf8.mvp", text, "2:3"},
                {"utf8.mvp", "\xEF\xBB\xBF" + text, "2:3"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.project);
        m_files.Write("in.txt", row.input);
        const SResult result = Host({"-p", row.project, "-i", "in.txt", "-o", "out.txt"});
        EXPECT_EQ(result.code, 1) << row.place;
        // The note places the character that did not fit by character too.
        EXPECT_EQ(result.err.rfind("in.txt:" + row.place +
                                       ": error: \"EOF\" expected in \"p\" next: \" c\" [p]\n"
                                       "in.txt:2:5: note: unexpected input: \"c\"\n",
                                   0),
                  0u)
            << result.err;
    }
}

// ---- targets that are no plain file, and appends that must not mix ----

bool IsRoot() { return ::geteuid() == 0; }

// The kind of file at `path` itself (a link is not followed).
mode_t KindOf(const std::string& path)
{
    struct stat status = {};
    if (::lstat(path.c_str(), &status) != 0) return 0;
    return status.st_mode & S_IFMT;
}

// The three roads that write a target named by -o: a text run, a file run
// and the packer.
struct SRoad {
    const char* what;
    std::vector<std::string> arguments;  // -o TARGET follows
    bool packer;
};

const SRoad kRoads[] = {
    {"text run", {"-p", "echo.mvp", "-t", "a b"}, false},
    {"file run", {"-p", "echo.mvp", "-i", "in.txt"}, false},
    {"packer", {"echo.mvs"}, true},
};

// Runs `road` with `-o target` (a name in the folder) in `folder`.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the target, then where the road runs
SResult RunRoad(const SRoad& road, const std::string& target, const std::string& folder,
                uid_t user = static_cast<uid_t>(-1))
{
    std::vector<std::string> arguments = road.arguments;
    arguments.push_back("-o");
    arguments.push_back(target);
    if (!road.packer) return CChild(arguments, folder, "", 0, user).Wait(60);
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) return {};
    CCommandLine argv(KIV_PACK_PROGRAM, arguments);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::dup2(err[1], 2) < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
        if (user != static_cast<uid_t>(-1) && (::setgid(user) != 0 || ::setuid(user) != 0))
            ::_exit(127);
        ::execv(argv.Program(), argv.Argv());
        ::_exit(127);
    }
    ::close(err[1]);
    SResult result;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(err[0], buffer, sizeof buffer)) > 0)
        result.err.append(buffer, static_cast<std::size_t>(count));
    ::close(err[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.code = WEXITSTATUS(status);
    return result;
}

// What each road writes.
std::string Expected(const SRoad& road)
{
    if (road.packer) return CMvpWriter().ProjectFile(ReadProjectSource(kEcho, "echo").file).Bytes();
    return "<a>[b]";
}

// A device node and a fifo are written where they are, and a link (also a
// dangling one) leads to the file it names, which is written while the link
// stays: on every road. The device is made in the test's folder with the
// numbers of the null device, never the system's own.
TEST_F(MorvaneFiles, ATargetThatIsNoPlainFileIsWrittenWhereItIs)
{
    m_files.Write("in.txt", "a b");
    for (const SRoad& road : kRoads) {
        SCOPED_TRACE(road.what);
        // A link to an existing file, and one to a file not made yet.
        std::filesystem::remove(Path("real.txt"));
        std::filesystem::remove(Path("link"));
        std::filesystem::remove(Path("made.txt"));
        std::filesystem::remove(Path("dangling"));
        m_files.Write("real.txt", "old");
        ASSERT_EQ(::symlink("real.txt", Path("link").c_str()), 0);
        ASSERT_EQ(::symlink("made.txt", Path("dangling").c_str()), 0);
        for (const char* link : {"link", "dangling"}) {
            const SResult result = RunRoad(road, link, m_files.Path());
            EXPECT_EQ(result.code, 0) << link << "\n" << result.err;
            EXPECT_EQ(KindOf(Path(link)), S_IFLNK) << link;
        }
        EXPECT_EQ(CTempFolder::Read(Path("real.txt")), Expected(road));
        EXPECT_EQ(CTempFolder::Read(Path("made.txt")), Expected(road));

        // A fifo: its reader gets the output.
        std::filesystem::remove(Path("fifo"));
        ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
        std::string read;
        std::thread reader([&] { read = CTempFolder::Read(Path("fifo")); });
        const SResult piped = RunRoad(road, "fifo", m_files.Path());
        // A road that never opened the fifo leaves the reader waiting: a
        // writer that comes and goes lets it end.
        const int writer = ::open(Path("fifo").c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        reader.join();
        EXPECT_EQ(piped.code, 0) << piped.err;
        EXPECT_EQ(KindOf(Path("fifo")), S_IFIFO);
        EXPECT_EQ(read, Expected(road));

        if (!IsRoot()) continue;
        std::filesystem::remove(Path("null"));
        ASSERT_EQ(::mknod(Path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
        const SResult device = RunRoad(road, "null", m_files.Path());
        EXPECT_EQ(device.code, 0) << device.err;
        EXPECT_EQ(KindOf(Path("null")), S_IFCHR);
        EXPECT_EQ(Temporaries(), Lines{});
    }
}

// A target the user may not write, a read-only file of the user's own among
// them, is refused as a shell redirect refuses it, with the system's reason,
// and stays as it was. Root runs the programs as an ordinary user.
TEST_F(MorvaneFiles, ATargetTheUserMayNotWriteIsRefusedWithTheSystemsReason)
{
    const uid_t user = IsRoot() ? 65534 : static_cast<uid_t>(-1);
    m_files.Write("in.txt", "a b");
    const std::string target = m_files.Write("locked.txt", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    if (IsRoot()) {
        for (const auto& entry : std::filesystem::directory_iterator(m_files.Path()))
            ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0);
        ASSERT_EQ(::chown(m_files.Path().c_str(), user, user), 0);
    }
    const std::string reason = std::strerror(EACCES);
    for (const SRoad& road : kRoads) {
        SCOPED_TRACE(road.what);
        const SResult result = RunRoad(road, "locked.txt", m_files.Path(), user);
        EXPECT_NE(result.code, 0) << result.err;
        EXPECT_NE(result.err.find("locked.txt"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
        EXPECT_EQ(CTempFolder::Read(target), "old");
        struct stat status = {};
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0444u);
    }
}

// Root's writes over another user's file keep its owner, group and mode, on
// every road.
TEST_F(MorvaneFiles, ATargetKeepsItsOwnerGroupAndModeOnEveryRoad)
{
    if (!IsRoot()) GTEST_SKIP() << "giving a file to another user needs root";
    m_files.Write("in.txt", "a b");
    for (const SRoad& road : kRoads) {
        SCOPED_TRACE(road.what);
        const std::string target = m_files.Write("theirs.txt", "old");
        ASSERT_EQ(::chown(target.c_str(), 1234, 2345), 0);
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        const SResult result = RunRoad(road, "theirs.txt", m_files.Path());
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(CTempFolder::Read(target), Expected(road));
        struct stat status = {};
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 1234u);
        EXPECT_EQ(status.st_gid, 2345u);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
    }
}

// Each token writes a mebibyte of its own letter, without a script loop.
std::string MebibyteOf(char letter)
{
    std::string code = std::string("str s = \"") + letter + "\"; ";
    for (int i = 0; i < 20; ++i) code += "s += s; ";
    return code + "out << s;";
}

// Two runs that append five mebibytes each onto one target at once, again
// and again: each output lands whole, one after the other, in file runs and
// in text runs alike.
TEST_F(MorvaneFiles, TwoAppendingRunsNeverMixTheirOutputs)
{
    const std::string project = std::string("[options]\nStartrule = p\nIgnoreChars = \" \\n\"\n") +
                                "[token A]\na\n[token B]\nb\n[production p]\n( A {{ " +
                                MebibyteOf('a') + " }} | B {{ " + MebibyteOf('b') + " }} )+ EOF\n";
    m_files.Write("big.mvp",
                  CMvpWriter().ProjectFile(ReadProjectSource(project, "big").file).Bytes());
    m_files.Write("a.txt", "a a a a a");
    m_files.Write("b.txt", "b b b b b");
    const std::string a(std::size_t{5} << 20, 'a');
    const std::string b(std::size_t{5} << 20, 'b');
    // File runs stream their output in blocks: twenty rounds; a text run
    // writes its output at the end: a few.
    for (const bool fileRun : {true, false}) {
        for (int round = 0; round < (fileRun ? 20 : 5); ++round) {
            std::filesystem::remove(Path("out.txt"));
            // A file run names its input; a text run reads it from standard input.
            auto arguments = [&](const char* input) {
                std::vector<std::string> words = {"-p", "big.mvp", "-o", "out.txt", "--append"};
                if (fileRun) words.insert(words.end(), {"-i", input});
                return words;
            };
            CChild first(arguments("a.txt"), m_files.Path(), fileRun ? "" : Path("a.txt"));
            CChild second(arguments("b.txt"), m_files.Path(), fileRun ? "" : Path("b.txt"));
            const SResult one = first.Wait(120);
            const SResult two = second.Wait(120);
            ASSERT_EQ(one.code, 0) << one.err;
            ASSERT_EQ(two.code, 0) << two.err;
            const std::string out = CTempFolder::Read(Path("out.txt"));
            ASSERT_TRUE(out == a + b || out == b + a)
                << (fileRun ? "file run" : "text run") << ", round " << round << ": " << out.size()
                << " bytes, the letter changes at " << out.find(out[0] == 'a' ? 'b' : 'a');
        }
    }
}

// ---- runs that must stop ----

// Each token takes a few milliseconds of script code without a loop: a
// parse of a few thousand tokens runs for seconds.
std::string SlowProject()
{
    std::string code = "str s = \"x\"; ";
    for (int i = 0; i < 24; ++i) code += "s += s; ";
    return std::string("[options]\nStartrule = p\nIgnoreChars = \" \\n\"\n[token A]\na\n") +
           "[production p]\n( A {{ " + code + "out << \"a\"; }} )+ EOF\n";
}

// The time limit stops a long parse that runs no script loop, soon, with
// exit code 1; a file run's target stays as it was.
TEST_F(MorvaneFiles, TheTimeLimitStopsAParseWithoutScriptLoops)
{
    m_files.Write("slow.mvp",
                  CMvpWriter().ProjectFile(ReadProjectSource(SlowProject(), "slow").file).Bytes());
    // Some 100 s of parse on an idle machine, far more under load: the limit
    // must come first on any machine.
    std::string input;
    for (int i = 0; i < 100000; ++i) input += "a ";
    m_files.Write("in.txt", input);
    m_files.Write("out.txt", "old");
    const auto start = std::chrono::steady_clock::now();
    const SResult result =
        Host({"-p", "slow.mvp", "-i", "in.txt", "-o", "out.txt", "--time-limit", "1"});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.code, 1) << result.err;
    const std::string stopped = "morvane: the run was stopped after the time limit of 1 s\n";
    ASSERT_GE(result.err.size(), stopped.size()) << result.err;
    EXPECT_EQ(result.err.substr(result.err.size() - stopped.size()), stopped);
    EXPECT_EQ(CTempFolder::Read(Path("out.txt")), "old");
    EXPECT_EQ(Temporaries(), Lines{});
    // Only a bound that no stopped run comes near, even with the sanitizers
    // on a loaded machine, where starting the host alone can take seconds:
    // the whole parse takes many times longer.
    EXPECT_LT(elapsed, std::chrono::seconds(30));
}

// A WHILE loop that reads nothing: a run without an end.
constexpr char kLoop[] = R"([options]
Startrule = p
IgnoreChars = " \n"
[token Num]
[0-9]+
[production p]
WHILE ( true ) Num? END EOF
)";

// A WHILE loop whose body reads nothing runs for ever; the time limit,
// SIGINT, SIGTERM and SIGHUP stop it all the same. A run stopped by the
// time limit exits with 1; one stopped by a signal ends by that signal
// once it has said so, as a filter does.
TEST_F(MorvaneFiles, AWhileLoopThatReadsNothingIsStopped)
{
    m_files.Write("loop.mvp",
                  CMvpWriter().ProjectFile(ReadProjectSource(kLoop, "loop").file).Bytes());
    struct SCase {
        const char* what;
        int signal;  // 0: the time limit
        std::string ending;
    };
    const SCase cases[] = {
        {"time limit", 0, "morvane: the run was stopped after the time limit of 1 s\n"},
        {"SIGINT", SIGINT, "morvane: the run was stopped by SIGINT\n"},
        {"SIGTERM", SIGTERM, "morvane: the run was stopped by SIGTERM\n"},
        {"SIGHUP", SIGHUP, "morvane: the run was stopped by SIGHUP\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {"-p", "loop.mvp", "--events", "-t", "5"};
        if (c.signal == 0) arguments.insert(arguments.end(), {"--time-limit", "1"});
        CChild child(arguments, m_files.Path());
        if (c.signal != 0) {
            ASSERT_TRUE(child.WaitForError("enter p"));
            child.Signal(c.signal);
        }
        const SResult result = child.Wait(30);
        EXPECT_EQ(result.code, c.signal == 0 ? 1 : -1) << result.err.substr(0, 2000);
        EXPECT_EQ(result.signal, c.signal);
        ASSERT_GE(result.err.size(), c.ending.size());
        EXPECT_EQ(result.err.substr(result.err.size() - c.ending.size()), c.ending);
    }
}

// Whether the process `pid` holds `path` open.
bool Holds(pid_t pid, const std::string& path)
{
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code unread;
        if (std::filesystem::read_symlink(entry.path(), unread).string() == path) return true;
    }
    return false;
}

// A file run whose input is a fifo that no one writes waits for a writer,
// and SIGINT and SIGTERM stop that wait like any run; the target stays.
TEST_F(MorvaneFiles, AFifoInputWithoutAWriterDoesNotSwallowSignals)
{
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        m_files.Write("out.txt", "old");
        CChild child({"-p", "echo.mvp", "-i", "fifo", "-o", "out.txt"}, m_files.Path());
        // The run waits once it holds the fifo; a host that waits inside the
        // system's open never does, and gets the signal after a while.
        for (int i = 0; i < 300 && !Holds(child.Pid(), Path("fifo")); ++i) ::usleep(10000);
        child.Signal(signal);
        const SResult result = child.Wait(20);
        EXPECT_EQ(result.signal, signal) << result.err;
        const std::string ending = std::string("morvane: the run was stopped by ") +
                                   (signal == SIGINT ? "SIGINT" : "SIGTERM") + "\n";
        ASSERT_GE(result.err.size(), ending.size()) << result.err;
        EXPECT_EQ(result.err.substr(result.err.size() - ending.size()), ending);
        EXPECT_EQ(CTempFolder::Read(Path("out.txt")), "old");
    }
}

// ---- writers that race a run ----

// Each "a" waits until a file "go" is in the current folder, then echoes
// itself: a run holds still where a test wants another writer to act.
constexpr char kGate[] = R"([options]
Startrule = p
IgnoreChars = " \n"
[token A]
a
[production p]
( A {{ while (!exists("go")) { } out << "<a>"; }} )+ EOF
)";

class MorvaneWriters : public MorvaneFiles {
protected:
    void SetUp() override
    {
        MorvaneFiles::SetUp();
        m_files.Write("gate.mvp",
                      CMvpWriter().ProjectFile(ReadProjectSource(kGate, "gate").file).Bytes());
    }
    // Starts `arguments` (a run of gate.mvp) and waits until it has read
    // its source and begun its temporary file: it then holds still until
    // `Go`.
    std::unique_ptr<CChild> StartGated(const std::vector<std::string>& arguments)
    {
        auto child = std::make_unique<CChild>(arguments, m_files.Path());
        for (int i = 0; i < 6000 && !WritesTemporary(child->Pid()); ++i) ::usleep(10000);
        return child;
    }
    void Go() { m_files.Write("go", ""); }

    // Which file `path` names and whose it is: owner, group, inode, links
    // and mode.
    static std::string OwnershipOf(const std::string& path)
    {
        struct stat status = {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid) + " inode " +
               std::to_string(status.st_ino) + ", " + std::to_string(status.st_nlink) +
               " links, mode " + std::to_string(status.st_mode & 07777);
    }
};

// A source that another writer replaces (renames a new file over it) while
// a run rewrites it in place is not overwritten with the output of the old
// one: the run fails with the reason, and the new file stays. With --backup
// too, whose copy keeps the old source.
TEST_F(MorvaneWriters, ASourceReplacedDuringAnInPlaceRunStays)
{
    const std::vector<std::string> runs[] = {
        {"-p", "gate.mvp", "-i", "a.txt", "-o", "a.txt"},
        {"-p", "gate.mvp", "-i", "a.txt", "--backup", "kept.txt"},
    };
    for (const auto& arguments : runs) {
        SCOPED_TRACE(arguments.back());
        std::filesystem::remove(Path("go"));
        m_files.Write("a.txt", "a a");
        const auto run = StartGated(arguments);
        ASSERT_TRUE(WritesTemporary(run->Pid())) << "the run never began";
        m_files.Write("new.txt", "the new file");
        ASSERT_EQ(::rename(Path("new.txt").c_str(), Path("a.txt").c_str()), 0);
        Go();
        const SResult result = run->Wait(120);
        EXPECT_EQ(result.code, 1) << result.err;
        EXPECT_NE(
            result.err.find(
                "a.txt\": the source was replaced during the run; the new file stays as it is"),
            std::string::npos)
            << result.err;
        EXPECT_EQ(CTempFolder::Read(Path("a.txt")), "the new file");
        EXPECT_EQ(Temporaries(), Lines{});
    }
    EXPECT_EQ(CTempFolder::Read(Path("kept.txt")), "a a");
}

// An append onto a file while a run rewrites that file in place waits for
// the run and lands on its output, from a file run and from a text run.
TEST_F(MorvaneWriters, AnAppendDuringAnInPlaceRunLandsOnItsOutput)
{
    m_files.Write("b.txt", "b");
    const std::vector<std::string> appends[] = {
        {"-p", "echo.mvp", "-i", "b.txt", "-o", "a.txt", "--append"},
        {"-p", "echo.mvp", "-t", "b", "-o", "a.txt", "--append"},
    };
    for (const auto& arguments : appends) {
        SCOPED_TRACE(arguments[3]);
        std::filesystem::remove(Path("go"));
        m_files.Write("a.txt", "a a");
        const auto run = StartGated({"-p", "gate.mvp", "-i", "a.txt", "-o", "a.txt"});
        ASSERT_TRUE(WritesTemporary(run->Pid())) << "the run never began";
        CChild append(arguments, m_files.Path());
        // The append has the file open and waits for its turn, or it is
        // done already.
        for (int i = 0; i < 6000 && !Holds(append.Pid(), Path("a.txt")) && !Ended(append.Pid());
             ++i)
            ::usleep(10000);
        Go();
        const SResult ran = run->Wait(120);
        const SResult appended = append.Wait(120);
        EXPECT_EQ(ran.code, 0) << ran.err;
        EXPECT_EQ(appended.code, 0) << appended.err;
        EXPECT_EQ(CTempFolder::Read(Path("a.txt")), "<a><a>[b]");
    }
}

// The roads that write -o TARGET, a run in place and a backup in place
// beside those of kRoads.
std::vector<SRoad> EveryRoad()
{
    std::vector<SRoad> roads(std::begin(kRoads), std::end(kRoads));
    roads.push_back({"in place", {"-p", "echo.mvp", "-i", "target.txt"}, false});
    roads.push_back(
        {"backup", {"-p", "echo.mvp", "-i", "target.txt", "--backup", "kept.txt"}, false});
    return roads;
}

// A target with a second hard link is written as a shell redirect writes
// it: the file itself, under both names, its inode, owner, group and mode
// kept; on every road, by root and by an ordinary user.
TEST_F(MorvaneWriters, ATargetWithASecondHardLinkIsWrittenUnderBothNames)
{
    m_files.Write("in.txt", "a b");
    std::vector<uid_t> users = {static_cast<uid_t>(-1)};
    if (IsRoot()) {
        users.push_back(65534);
        ASSERT_EQ(::chmod(m_files.Path().c_str(), 0777), 0);
    }
    for (const uid_t user : users) {
        for (const SRoad& road : EveryRoad()) {
            SCOPED_TRACE(std::string(road.what) + (user == 65534 ? " as nobody" : ""));
            std::filesystem::remove(Path("other.txt"));
            const std::string target = m_files.Write("target.txt", "a b");
            if (user == 65534) {
                ASSERT_EQ(::chown(target.c_str(), user, user), 0);
            }
            ASSERT_EQ(::link(target.c_str(), Path("other.txt").c_str()), 0);
            const std::string before = OwnershipOf(target);
            const SResult result = RunRoad(road, "target.txt", m_files.Path(), user);
            EXPECT_EQ(result.code, 0) << result.err;
            EXPECT_EQ(CTempFolder::Read(target), Expected(road));
            EXPECT_EQ(CTempFolder::Read(Path("other.txt")), Expected(road));
            EXPECT_EQ(OwnershipOf(target), before);
            EXPECT_EQ(Temporaries(), Lines{});
        }
    }
}

// A standard input is read as it was handed over: a file that the shell
// opened for a user who may not open it by its name (`sudo -u` with a
// redirect) is still that user's input, on the standard output and into a
// file.
TEST_F(MorvaneWriters, AStandardInputTheUserMayNotOpenByItsNameIsRead)
{
    if (!IsRoot()) GTEST_SKIP() << "a file the user may not open needs root to hand over";
    constexpr uid_t kUser = 65534;
    ASSERT_EQ(::chmod(m_files.Path().c_str(), 0777), 0);
    const std::string input = m_files.Write("private.txt", "a b");
    ASSERT_EQ(::chmod(input.c_str(), 0600), 0);
    const SResult toOutput = CChild({"-p", "echo.mvp"}, m_files.Path(), input, 0, kUser).Wait(60);
    EXPECT_EQ(toOutput.code, 0) << toOutput.err;
    EXPECT_EQ(toOutput.out, "<a>[b]");
    const SResult toFile =
        CChild({"-p", "echo.mvp", "-o", "out.txt"}, m_files.Path(), input, 0, kUser).Wait(60);
    EXPECT_EQ(toFile.code, 0) << toFile.err;
    EXPECT_EQ(CTempFolder::Read(Path("out.txt")), "<a>[b]");
}

// A target that a new file could not take the place of, because the user
// may not give a file its owner or its group (a file of a group the user is
// not in, a file of another user that the user may write), keeps both, its
// inode and its mode: the output is written into it, on every road.
TEST_F(MorvaneWriters, ATargetKeepsAnOwnerAndAGroupTheUserCannotGive)
{
    if (!IsRoot()) GTEST_SKIP() << "a file of a group the user is not in needs root to make";
    constexpr uid_t kUser = 65534;
    m_files.Write("in.txt", "a b");
    ASSERT_EQ(::chmod(m_files.Path().c_str(), 0777), 0);
    const struct {
        const char* what;
        uid_t owner;
        gid_t group;
    } ownerships[] = {{"a group the user is not in", kUser, 2345},
                      {"another user's file", 1234, kUser}};
    for (const auto& ownership : ownerships) {
        for (const SRoad& road : EveryRoad()) {
            SCOPED_TRACE(std::string(road.what) + ", " + ownership.what);
            const std::string target = m_files.Write("target.txt", "a b");
            ASSERT_EQ(::chown(target.c_str(), ownership.owner, ownership.group), 0);
            ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
            const std::string before = OwnershipOf(target);
            const SResult result = RunRoad(road, "target.txt", m_files.Path(), kUser);
            EXPECT_EQ(result.code, 0) << result.err;
            EXPECT_EQ(CTempFolder::Read(target), Expected(road));
            EXPECT_EQ(OwnershipOf(target), before);
            EXPECT_EQ(Temporaries(), Lines{});
        }
    }
}

// ---- how a stopped host ends ----

// Ctrl-C in a shell loop over runs stops the loop, as it stops a loop over
// other programs: the host cleans up and then ends by the signal, so the
// shell, which the terminal's Ctrl-C reached too, ends as well. The loop
// runs in a process group of its own, which gets the signal as a terminal
// sends it.
TEST_F(MorvaneFiles, CtrlCStopsAShellLoopOverRuns)
{
    if (::access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no /bin/bash";
    m_files.Write("loop.mvp",
                  CMvpWriter().ProjectFile(ReadProjectSource(kLoop, "loop").file).Bytes());
    const std::string loop =
        "for limit in 600 1; do \"$0\" -p loop.mvp --events -t 5 --time-limit $limit; "
        "echo \"after the run of $limit s\"; done";
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t shell = ::fork();
    if (shell == 0) {
        ::setpgid(0, 0);
        if (::dup2(out[1], 1) < 0 || ::dup2(out[1], 2) < 0 || ::chdir(m_files.Path().c_str()) != 0)
            ::_exit(127);
        ::execl("/bin/bash", "bash", "-c", loop.c_str(), KIV_MORVANE_PROGRAM, nullptr);
        ::_exit(127);
    }
    ::setpgid(shell, shell);
    ::close(out[1]);
    // Read until the run has begun, then on to the end; a loop that goes on
    // for ever is killed after a while.
    std::string text;
    bool interrupted = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        pollfd ready = {out[0], POLLIN, 0};
        if (::poll(&ready, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t count = ::read(out[0], buffer, sizeof buffer);
            if (count <= 0) break;
            text.append(buffer, static_cast<std::size_t>(count));
        }
        if (!interrupted && text.find("enter p") != std::string::npos) {
            ::kill(-shell, SIGINT);
            interrupted = true;
        }
        if (std::chrono::steady_clock::now() > deadline) ::kill(-shell, SIGKILL);
    }
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(shell, &status, 0), shell);
    EXPECT_TRUE(interrupted) << text.substr(0, 2000);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(text.find("after the run"), std::string::npos)
        << text.substr(text.size() - std::min<std::size_t>(text.size(), 2000));
    EXPECT_NE(text.find("morvane: the run was stopped by SIGINT\n"), std::string::npos);
}

// A stop request that comes once the target is in place changes nothing:
// the run succeeded, and the host exits with 0. SIGTERM is sent the moment
// the new target appears (the folder is watched), run after run, in place
// and with --backup: every run either left the old file and ended by the
// signal, or put the new one in place and exited with 0.
TEST_F(MorvaneFiles, AStopThatComesOnceTheTargetIsInPlaceIsNoFailure)
{
    const std::vector<std::string> runs[] = {
        {"-p", "echo.mvp", "-i", "a.txt", "-o", "a.txt"},
        {"-p", "echo.mvp", "-i", "a.txt", "--backup", "kept.txt"},
    };
    for (const auto& arguments : runs) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(arguments.back() + ", round " + std::to_string(round));
            m_files.Write("a.txt", "a b");
            const int watch = ::inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, m_files.Path().c_str(), IN_MOVED_TO), 0);
            CChild child(arguments, m_files.Path());
            bool signalled = false;
            for (int waited = 0; !signalled && waited < 600; ++waited) {
                pollfd ready = {watch, POLLIN, 0};
                if (::poll(&ready, 1, 100) <= 0) continue;
                alignas(inotify_event) char events[4096];
                const ssize_t count = ::read(watch, events, sizeof events);
                for (ssize_t at = 0; at < count;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    if (event->len > 0 && std::string(event->name) == "a.txt") {
                        child.Signal(SIGTERM);
                        signalled = true;
                    }
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            ::close(watch);
            const SResult result = child.Wait(60);
            const std::string target = CTempFolder::Read(Path("a.txt"));
            if (target == "<a>[b]") {
                EXPECT_EQ(result.code, 0) << result.err;
            } else {
                EXPECT_EQ(target, "a b");
                EXPECT_EQ(result.signal, SIGTERM) << result.err;
            }
            EXPECT_EQ(Temporaries(), Lines{});
        }
    }
}

// ---- temporary files that must not outlive their run ----

// File runs killed at random moments leave no temporary file: after a
// hundred kills and one more run the target's folder holds only the target,
// which is the old file or a whole new one.
TEST_F(MorvaneFiles, KilledFileRunsLeaveNoTemporaryFile)
{
    m_files.Write("slow.mvp",
                  CMvpWriter().ProjectFile(ReadProjectSource(SlowProject(), "slow").file).Bytes());
    std::string input;
    for (int i = 0; i < 40; ++i) input += "a ";
    const std::string whole(40, 'a');
    m_files.Write("in.txt", input);
    std::filesystem::create_directories(Path("out"));
    m_files.Write("out/target.txt", "old");
    std::mt19937 random(12345);
    for (int kill = 0; kill < 100; ++kill) {
        CChild child({"-p", "slow.mvp", "-i", "in.txt", "-o", "out/target.txt"}, m_files.Path());
        ::usleep(std::uniform_int_distribution<int>(0, 300000)(random));
        child.Signal(SIGKILL);
        child.Wait(30);
        const std::string target = CTempFolder::Read(Path("out/target.txt"));
        ASSERT_TRUE(target == "old" || target == whole) << kill << ": " << target.size();
    }
    const SResult last = Host({"-p", "slow.mvp", "-i", "in.txt", "-o", "out/target.txt"});
    EXPECT_EQ(last.code, 0) << last.err;
    EXPECT_EQ(CTempFolder::Read(Path("out/target.txt")), whole);
    Lines names;
    for (const auto& entry : std::filesystem::directory_iterator(Path("out")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, Lines{"target.txt"});
}

// --backup refuses an input that no run can take before it copies a byte
// (a sparse file; the child may write a mebibyte at most, so a copy fails).
TEST_F(MorvaneFiles, BackupChecksTheInputsSizeBeforeItCopies)
{
    const std::string big = m_files.Write("big.txt", "");
    if (::truncate(big.c_str(), static_cast<off_t>(bounded_read::kMaxInputBytes)) != 0)
        GTEST_SKIP() << "no sparse file of 2 GiB here";
    const SResult result =
        Host({"-p", "echo.mvp", "-i", "big.txt", "--backup", "kept.txt"}, "", 1 << 20);
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("(2 GiB or more: the positions of a run would not fit)"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(Path("kept.txt")));
    Lines names;
    for (const auto& entry : std::filesystem::directory_iterator(m_files.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Lines{"big.txt", "echo.mvp", "echo.mvs"}));
}

}  // namespace
