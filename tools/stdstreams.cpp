#include "tools/stdstreams.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/boundedread.h"

namespace {

// The block in which bytes pass through the host: large enough that the
// system calls are few, small enough to cost nothing beside a run.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

constexpr char kTooLarge[] =
    "an input of 2 GiB or more is refused: the positions of a run would not fit";

// The path of the standard stream `fd` (`name`, "/dev/stdin" or
// "/dev/stdout", where the system has it): the run opens it by that path,
// and scripts see it as the source's or the target's name.
std::string StreamPath(int fd, const char* name)
{
    return ::access(name, F_OK) == 0 ? name : "/proc/self/fd/" + std::to_string(fd);
}

// Writes all of `bytes` to `fd`; 0 or the errno value of the failure.
int WriteAll(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace

CStandardInputFile::~CStandardInputFile()
{
    if (m_fd >= 0) ::close(m_fd);
}

std::optional<std::string> CStandardInputFile::Open(std::string& error)
{
    struct stat status = {};
    if (::fstat(STDIN_FILENO, &status) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    // A regular file from its start is the source as it is: the run maps it
    // and measures it, as it does any file. The run opens it by its name,
    // which a file handed over to a user who may not open it refuses: such
    // a file is copied as a pipe's bytes are.
    if (S_ISREG(status.st_mode) && ::lseek(STDIN_FILENO, 0, SEEK_CUR) == 0) {
        const std::string path = StreamPath(STDIN_FILENO, "/dev/stdin");
        const int reopened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (reopened >= 0) {
            ::close(reopened);
            return path;
        }
    }
    m_fd = ::memfd_create("morvane-stdin", MFD_CLOEXEC);
    if (m_fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<char> block(kBlockBytes);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, block.data(), block.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            error = std::strerror(errno);
            return std::nullopt;
        }
        if (count == 0) break;
        total += static_cast<std::uint64_t>(count);
        if (total >= bounded_read::kMaxInputBytes) {
            error = kTooLarge;
            return std::nullopt;
        }
        if (const int code = WriteAll(m_fd, block.data(), static_cast<std::size_t>(count))) {
            error = std::strerror(code);
            return std::nullopt;
        }
    }
    // The memory file becomes standard input, read to its end already.
    if (::dup2(m_fd, STDIN_FILENO) < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    ::close(m_fd);
    m_fd = -1;
    return StreamPath(STDIN_FILENO, "/dev/stdin");
}

CStandardOutputRelay::~CStandardOutputRelay() { (void)Close(); }

std::optional<std::string> CStandardOutputRelay::Open(std::string& error)
{
    // Standard output as it stands, kept aside for the thread; the pipe
    // takes its number while the run lasts.
    m_output = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (m_output < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    int ends[2] = {-1, -1};
    bool made = ::pipe2(ends, O_CLOEXEC) == 0;
    // With standard input closed the pipe takes its number: the reading end
    // moves above the standard streams, so that standard input stays closed
    // and is never read from the relay's own pipe.
    if (made && ends[0] <= STDERR_FILENO) {
        const int moved = ::fcntl(ends[0], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        const int code = errno;
        ::close(ends[0]);
        ends[0] = moved;
        errno = code;
        made = moved >= 0;
    }
    if (!made || ::dup2(ends[1], STDOUT_FILENO) < 0) {
        error = std::strerror(errno);
        if (ends[0] >= 0) ::close(ends[0]);
        if (ends[1] >= 0) ::close(ends[1]);
        return std::nullopt;
    }
    ::close(ends[1]);
    m_read = ends[0];
    m_copier = std::thread([this] {
        std::vector<char> block(kBlockBytes);
        for (;;) {
            const ssize_t count = ::read(m_read, block.data(), block.size());
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            // After a failure the rest is read and dropped: the run goes on
            // to its end and hears of the failure when it is over.
            if (m_error == 0)
                m_error = WriteAll(m_output, block.data(), static_cast<std::size_t>(count));
        }
    });
    return StreamPath(STDOUT_FILENO, "/dev/stdout");
}

std::string CStandardOutputRelay::Close()
{
    // Standard output back in its place closes the pipe's writing end.
    if (m_output >= 0 && m_read >= 0) (void)::dup2(m_output, STDOUT_FILENO);
    if (m_copier.joinable()) m_copier.join();
    if (m_read >= 0) ::close(m_read);
    m_read = -1;
    if (m_output >= 0) ::close(m_output);
    m_output = -1;
    return m_error != 0 ? std::strerror(m_error) : "";
}

bool NamesStandardStream(const std::string& word) { return word == "-"; }
