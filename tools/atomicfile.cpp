#include "tools/atomicfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Names tried for the temporary file before giving up: each try takes a new
// name, so only a folder crowded with stale temporary files runs out.
constexpr int kMaxTemporaryNames = 100;

std::string SystemError(int code) { return std::strerror(code); }

// A file descriptor closed when the scope ends.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;

    int Get() const { return m_fd; }
    // Closes now; false with errno set when the close reports an error
    // (a delayed write error shows here on some file systems).
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::string WriteFileAtomically(const std::string& target, std::string_view bytes)
{
    const std::filesystem::path path(target);
    if (path.filename().empty()) return SystemError(EISDIR);
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";

    // Created with the usual permissions of a new file (the umask applies),
    // hidden, and never over an existing file.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kMaxTemporaryNames && fd < 0; ++attempt) {
        temporary = (folder / ("." + path.filename().string() + ".tmp" +
                               std::to_string(::getpid()) + "-" + std::to_string(attempt)))
                        .string();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return SystemError(errno);
    }
    if (fd < 0) return SystemError(EEXIST);

    CFileDescriptor file(fd);
    bool written = WriteAll(file.Get(), bytes) && ::fsync(file.Get()) == 0;
    int error = errno;
    if (!file.Close() && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) == 0) return "";
    if (written) error = errno;
    ::unlink(temporary.c_str());
    return SystemError(error);
}
