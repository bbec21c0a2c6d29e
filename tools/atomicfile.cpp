#include "tools/atomicfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "foundation/outputtarget.h"

namespace {

std::string SystemError(int code) { return std::strerror(code); }

// "" once every byte is written, else the reason.
std::string WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return SystemError(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return "";
}

// Writes `bytes` into the open `fd` and closes it; "" or the reason.
std::string WriteAndClose(int fd, std::string_view bytes)
{
    std::string reason = WriteAll(fd, bytes);
    // A delayed write error shows at the close on some file systems.
    if (::close(fd) != 0 && reason.empty()) reason = SystemError(errno);
    return reason;
}

}  // namespace

std::string WriteFileAtomically(const std::string& target, std::string_view bytes)
{
    if (target.empty() || target.back() == '/') return SystemError(EISDIR);
    output_target::SPlace place;
    std::string reason = output_target::Locate(target, place);
    if (reason.empty()) reason = output_target::CheckWritable(place);
    if (!reason.empty()) return reason;
    // A device, a fifo or a process's descriptor is written as it is.
    if ((place.exists && !place.regular) || place.descriptor) {
        const int fd = output_target::OpenWaiting(place.descriptor ? target : place.path,
                                                  O_WRONLY | O_CREAT | O_TRUNC, nullptr, reason);
        return fd < 0 ? reason : WriteAndClose(fd, bytes);
    }
    // Created with the usual permissions of a new file (the umask applies);
    // a copy of an existing file's contents stays private until it takes
    // that file's permissions.
    const std::string folder = output_target::FolderOf(place.path);
    output_target::RemoveLeftovers(folder);
    output_target::CReplacement replacement;
    reason = replacement.Create(folder, place.exists ? 0600 : 0666);
    if (reason.empty()) reason = WriteAll(replacement.Fd(), bytes);
    if (reason.empty())
        reason = replacement.Commit(place.path, place.exists ? &place.status : nullptr);
    return reason;
}

std::string AppendToFile(const std::string& target, std::string_view bytes)
{
    output_target::SPlace place;
    std::string reason = output_target::Locate(target, place);
    if (reason.empty()) reason = output_target::CheckWritable(place);
    if (!reason.empty()) return reason;
    if ((place.exists && !place.regular) || place.descriptor) {
        const int fd = output_target::OpenWaiting(place.descriptor ? target : place.path,
                                                  O_WRONLY | O_APPEND | O_CREAT, nullptr, reason);
        return fd < 0 ? reason : WriteAndClose(fd, bytes);
    }
    output_target::CAppendLock lock;
    reason = lock.Take(place.path, nullptr);
    if (!reason.empty()) return reason;
    reason = WriteAll(lock.Fd(), bytes);
    const std::string closed = lock.Close();
    return reason.empty() ? closed : reason;
}
