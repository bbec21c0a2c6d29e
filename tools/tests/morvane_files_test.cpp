// The command-line host with the inputs and targets that a user's files can
// be: bytes a C string cannot carry, inputs too large for a run's positions,
// fifos, targets that cannot be written whole, runs that a signal stops, and
// UTF-8 sources.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/boundedread.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/projectsource.h"
#include "tests/support/temp_folder.h"

namespace {

using Lines = std::vector<std::string>;

// Each token echoes itself in brackets of its kind; "c" is no token.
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
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): folder then input, as a shell runs it
    CChild(const std::vector<std::string>& arguments, const std::string& cwd,
           const std::string& input = "", rlim_t limitBytes = 0)
    {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        std::vector<std::string> words = {KIV_MORVANE_PROGRAM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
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
            if (limitBytes != 0) {
                // A write beyond the bound then fails with EFBIG, as on a full disk.
                ::signal(SIGXFSZ, SIG_IGN);
                const struct rlimit limit = {limitBytes, limitBytes};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::execve(argv[0], argv.data(), envp.data());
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

    SResult Wait()
    {
        SResult result;
        // Both pipes are drained together, so a chatty child never blocks.
        std::vector<pollfd> fds = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        std::string* texts[] = {&result.out, &result.err};
        int open = 2;
        while (open > 0 && ::poll(fds.data(), fds.size(), -1) >= 0) {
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

    CTempFolder m_files;
};

// A text run takes its input as a C string: a NUL byte would silently end
// it, so such an input is refused, from a file and from standard input.
TEST_F(MorvaneFiles, ATextRunRefusesANulByteAndNamesItsOffset)
{
    const std::string input = m_files.Write("in.txt", std::string("a b\na b\0\nb a\n", 12));
    struct {
        std::vector<std::string> arguments;
        std::string stdinPath;
        std::string name;
    } rows[] = {{{"-p", "echo.mvs", "-i", "in.txt"}, "", "in.txt"},
                {{"-p", "echo.mvs"}, input, "<stdin>"}};
    for (const auto& row : rows) {
        const SResult result = Host(row.arguments, row.stdinPath);
        EXPECT_EQ(result.out, "") << row.name;
        EXPECT_EQ(result.code, 1) << row.name;
        EXPECT_EQ(result.err, "morvane: " + row.name +
                                  ": a NUL byte at byte offset 7: a text run cannot take it (a "
                                  "file run with -o can)\n");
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
        // The temporary file exists once the run has begun.
        for (int i = 0; i < 6000 && Temporaries().empty(); ++i) ::usleep(10000);
        ASSERT_EQ(Temporaries().size(), 1u) << "the run never began";
        child.Signal(signal);
        const SResult result = child.Wait();
        EXPECT_NE(result.code, 0) << strsignal(signal) << "\n" << result.err;
        EXPECT_EQ(CTempFolder::Read(source), "a") << strsignal(signal);
        EXPECT_EQ(Temporaries(), Lines{}) << strsignal(signal);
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
        EXPECT_EQ(result.err.rfind(
                      "in.txt:" + row.place + ": \"EOF\" expected in \"p\" next: \" c\" [p]\n", 0),
                  0u)
            << result.err;
    }
}

}  // namespace
