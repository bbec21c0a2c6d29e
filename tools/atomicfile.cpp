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

// Finds where `target` leads and whether it may be written. True when that
// settles the write: the target cannot be written (`reason` says why), or it
// is a device, a fifo or a process's descriptor, which is written as it is
// (opened with `mode`, O_TRUNC or O_APPEND) and `reason` is the write's
// result. False leaves a regular file, existing or not, to the caller, with
// `place` filled in.
bool WrittenInPlace(const std::string& target, std::string_view bytes, int mode,
                    output_target::SPlace& place, std::string& reason)
{
    reason = output_target::Locate(target, place);
    if (reason.empty()) reason = output_target::CheckWritable(place);
    if (!reason.empty()) return true;
    if ((!place.exists || place.regular) && !place.descriptor) return false;
    const int fd = output_target::OpenWaiting(place.descriptor ? target : place.path,
                                              O_WRONLY | O_CREAT | mode, nullptr, reason);
    if (fd >= 0) reason = WriteAndClose(fd, bytes);
    return true;
}

}  // namespace

std::string WriteFileAtomically(const std::string& target, std::string_view bytes)
{
    if (target.empty() || target.back() == '/') return SystemError(EISDIR);
    output_target::SPlace place;
    std::string reason;
    if (WrittenInPlace(target, bytes, O_TRUNC, place, reason)) return reason;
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
    std::string reason;
    if (WrittenInPlace(target, bytes, O_APPEND, place, reason)) return reason;
    output_target::CAppendLock lock;
    reason = lock.Take(place.path, nullptr);
    if (!reason.empty()) return reason;
    reason = WriteAll(lock.Fd(), bytes);
    const std::string closed = lock.Close();
    return reason.empty() ? closed : reason;
}
