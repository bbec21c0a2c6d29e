#include "foundation/outputtarget.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <vector>

namespace output_target {

namespace {

// Links followed before a path counts as a loop, as the system counts.
constexpr int kMaxLinks = 40;
// The pause between two tries of a waiting writer (milliseconds).
constexpr int kWaitStepMs = 20;
// Names tried for a named temporary file before giving up.
constexpr int kMaxNames = 100;
constexpr char kPrefix[] = "temporary";
constexpr char kSuffix[] = ".tmp";
// The random part of a temporary name: 16 hexadecimal digits.
constexpr std::size_t kRandomDigits = 16;

std::string Reason(int code) { return std::strerror(code); }

// `folder`/`name`.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): folder then name, as a path reads
std::string InFolder(const std::string& folder, const std::string& name)
{
    std::string path = folder;
    return path.append("/").append(name);
}

// A new temporary name: this process's number and a random part.
std::string NewName()
{
    static thread_local std::mt19937_64 generator{std::random_device{}() ^
                                                  static_cast<std::uint64_t>(::getpid())};
    char name[64];
    std::snprintf(name, sizeof name, "%s%ld-%016llx%s", kPrefix, static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(generator()), kSuffix);
    return name;
}

// The process number of a temporary name; 0 when `name` is none.
pid_t WriterOf(const std::string& name)
{
    const std::size_t prefix = sizeof kPrefix - 1;
    const std::size_t suffix = sizeof kSuffix - 1;
    if (name.size() <= prefix + suffix + kRandomDigits + 1) return 0;
    if (name.compare(0, prefix, kPrefix) != 0) return 0;
    if (name.compare(name.size() - suffix, suffix, kSuffix) != 0) return 0;
    const std::size_t dash = name.size() - suffix - kRandomDigits - 1;
    if (name[dash] != '-') return 0;
    for (std::size_t i = dash + 1; i < dash + 1 + kRandomDigits; ++i)
        if (std::strchr("0123456789abcdef", name[i]) == nullptr || name[i] == '\0') return 0;
    long pid = 0;
    for (std::size_t i = prefix; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9' || pid > 1000000000L) return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return dash > prefix ? static_cast<pid_t>(pid) : 0;
}

bool Pause(StillWanted wanted)
{
    if (wanted != nullptr && !wanted()) return false;
    ::poll(nullptr, 0, kWaitStepMs);
    return true;
}

bool ClearNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool StartsWithProc(const std::string& path) { return path.rfind("/proc/", 0) == 0; }

bool SameInode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `target` still names the file `keep` describes; its state now in
// `now`. "" or kSourceVanished, kSourceReplaced or the system's reason.
std::string StillNamed(const std::string& target, const struct stat& keep, struct stat& now)
{
    if (::stat(target.c_str(), &now) != 0) return errno == ENOENT ? kSourceVanished : Reason(errno);
    return SameInode(now, keep) ? "" : kSourceReplaced;
}

// Gives the replacement `fd` the owner and group of `keep` where this
// process may; whether a replacement keeps what writing into `keep` keeps:
// its owner and group, and its being one file under every name it has.
bool TakesItsPlace(int fd, const struct stat& keep)
{
    if (keep.st_nlink > 1) return false;
    // Owner first: a change of owner may clear the set-id bits.
    if (::fchown(fd, keep.st_uid, keep.st_gid) != 0) {
        // Not allowed to give the file away: the group alone, if may.
        (void)::fchown(fd, static_cast<uid_t>(-1), keep.st_gid);
    }
    struct stat made = {};
    return ::fstat(fd, &made) == 0 && made.st_uid == keep.st_uid && made.st_gid == keep.st_gid;
}

// "" once `size` bytes of `from` are written into `to`, both from their
// start, else the system's reason.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): from then to, as a copy reads
std::string CopyBytes(int from, int to, off_t size)
{
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::vector<char> block(kBlock);
    for (off_t at = 0; at < size;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<off_t>(size - at, static_cast<off_t>(kBlock)));
        const ssize_t got = ::pread(from, block.data(), want, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Reason(errno);
        if (got == 0) return Reason(EIO);  // the replacement shrank: never by this process
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                ::pwrite(to, block.data() + done, static_cast<std::size_t>(got - done), at + done);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return Reason(errno);
            done += put;
        }
        at += got;
    }
    return "";
}

}  // namespace

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string Locate(const std::string& given, SPlace& place)
{
    place = SPlace();
    std::string path = given;
    for (int links = 0;; ++links) {
        struct stat status = {};
        if (::lstat(path.c_str(), &status) != 0) {
            // A file that does not exist yet (a dangling link's too) is made
            // where the path says; anything else is the system's reason.
            if (errno != ENOENT) return Reason(errno);
            place.path = path;
            return "";
        }
        if (!S_ISLNK(status.st_mode)) break;
        if (links == kMaxLinks) return Reason(ELOOP);
        std::string to(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1,
                       '\0');
        const ssize_t length = ::readlink(path.c_str(), to.data(), to.size());
        if (length < 0) return Reason(errno);
        to.resize(static_cast<std::size_t>(length));
        // A process's descriptor (/dev/stdout, /proc/self/fd/1) names no
        // path of its own: the system follows it, and it is written as it is.
        if (StartsWithProc(path) || StartsWithProc(to)) {
            place.descriptor = true;
            path = given;
            break;
        }
        if (to.rfind('/', 0) != 0) to = FolderOf(path).append("/").append(to);
        path = to;
    }
    place.path = path;
    if (::stat(path.c_str(), &place.status) != 0) {
        if (errno != ENOENT) return Reason(errno);
        place.status = {};
        return "";
    }
    place.exists = true;
    place.regular = S_ISREG(place.status.st_mode);
    return "";
}

std::string CheckWritable(const SPlace& place)
{
    if (!place.exists) return "";
    if (S_ISDIR(place.status.st_mode)) return Reason(EISDIR);
    if (!place.regular) {
        if (::faccessat(AT_FDCWD, place.path.c_str(), W_OK, AT_EACCESS) != 0) return Reason(errno);
        return "";
    }
    // Opened for writing without truncating, as a shell redirect would open
    // it: the system's own answer, for root and for a read-only file alike.
    const int fd = ::open(place.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return Reason(errno);
    ::close(fd);
    return "";
}

std::string WaitReadable(int fd, StillWanted wanted)
{
    for (;;) {
        pollfd ready = {fd, POLLIN, 0};
        const int count = ::poll(&ready, 1, kWaitStepMs);
        if (count > 0) break;
        if (count < 0 && errno != EINTR) return Reason(errno);
        if (wanted != nullptr && !wanted()) return kStopped;
    }
    if (!ClearNonBlocking(fd)) return Reason(errno);
    return "";
}

int OpenWaiting(const std::string& path, int flags, StillWanted wanted, std::string& reason)
{
    const bool reading = (flags & O_ACCMODE) == O_RDONLY;
    for (;;) {
        const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            reason =
                reading ? WaitReadable(fd, wanted) : (ClearNonBlocking(fd) ? "" : Reason(errno));
            if (reason.empty()) return fd;
            ::close(fd);
            return -1;
        }
        // A fifo without a reader: its reader may come.
        if (errno != ENXIO && errno != EINTR) {
            reason = Reason(errno);
            return -1;
        }
        if (!Pause(wanted)) {
            reason = kStopped;
            return -1;
        }
    }
}

bool IsTemporaryName(const std::string& name) { return WriterOf(name) != 0; }

void RemoveLeftovers(const std::string& folder)
{
    static std::mutex mutex;
    static std::set<std::string> seen;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!seen.insert(folder).second) return;
    }
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) return;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        const pid_t writer = WriterOf(name);
        // A writer that still lives (or lives where this process cannot
        // see it) keeps its file.
        if (writer == 0 || ::kill(writer, 0) == 0 || errno != ESRCH) continue;
        const int fd = ::openat(::dirfd(directory), name.c_str(),
                                O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue;
        struct stat held = {};
        struct stat named = {};
        // Its writer holds a lock on it for as long as it writes.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(::dirfd(directory), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlinkat(::dirfd(directory), name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(directory);
}

CReplacement::~CReplacement()
{
    if (!m_committed && !m_name.empty()) ::unlink(InFolder(m_folder, m_name).c_str());
    if (m_fd >= 0) ::close(m_fd);
}

std::string CReplacement::Create(const std::string& folder, mode_t mode, bool unnamed)
{
    m_folder = folder;
#ifdef O_TMPFILE
    if (unnamed) {
        // Readable too: its bytes may be copied into the target at the end.
        m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        // The file is written through its descriptor's path later on.
        if (m_fd >= 0 && ::access(Path().c_str(), W_OK) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd >= 0) return "";
        // Only a file system without unnamed files makes a named one.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return Reason(errno);
        if (errno == ENOENT && ::access(folder.c_str(), F_OK) != 0) return Reason(ENOENT);
    }
#else
    (void)unnamed;
#endif
    int error = EEXIST;
    for (int attempt = 0; attempt < kMaxNames; ++attempt) {
        const std::string name = NewName();
        m_fd = ::open(InFolder(folder, name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (m_fd >= 0) {
            m_name = name;
            // Held while this process writes: the next writer into the
            // folder leaves a locked file alone.
            ::flock(m_fd, LOCK_EX | LOCK_NB);
            return "";
        }
        error = errno;
        if (error != EEXIST) break;
    }
    return Reason(error);
}

std::string CReplacement::Path() const
{
    if (!m_name.empty()) return InFolder(m_folder, m_name);
    return "/proc/self/fd/" + std::to_string(m_fd);
}

std::string CReplacement::Commit(const std::string& target, const struct stat* keep,
                                 bool onlyOverKeep)
{
    if (m_fd < 0) return Reason(EBADF);
    onlyOverKeep = onlyOverKeep && keep != nullptr;
    const struct stat* const identity = keep;  // the file that must still be there
    struct stat now = {};
    if (onlyOverKeep) {
        std::string moved = StillNamed(target, *identity, now);
        if (!moved.empty()) return moved;
        // Its links, owner and group as they are now.
        keep = &now;
    }
    if (keep != nullptr) {
        if (!TakesItsPlace(m_fd, *keep)) return CopyInto(target, *keep, onlyOverKeep);
        if (::fchmod(m_fd, keep->st_mode & 07777) != 0) return Reason(errno);
    }
    // The bytes reach the disk before the name does, so a crash leaves the
    // old file or the new one, and a delayed write error shows here.
    if (::fsync(m_fd) != 0) return Reason(errno);
    if (m_name.empty()) {
        // An unnamed file gets a name first (a link cannot replace a file)
        // and is then renamed over the target; a kill in between leaves a
        // named file that the next writer removes.
        int error = EEXIST;
        for (int attempt = 0; attempt < kMaxNames && m_name.empty(); ++attempt) {
            const std::string name = NewName();
            if (::linkat(AT_FDCWD, Path().c_str(), AT_FDCWD, InFolder(m_folder, name).c_str(),
                         AT_SYMLINK_FOLLOW) == 0) {
                m_name = name;
                break;
            }
            error = errno;
            if (error != EEXIST) break;
        }
        if (m_name.empty()) return Reason(error);
    }
    // Asked again as late as can be: the flush may have taken long.
    if (onlyOverKeep) {
        struct stat late = {};
        std::string moved = StillNamed(target, *identity, late);
        if (!moved.empty()) return moved;
    }
    if (::rename(InFolder(m_folder, m_name).c_str(), target.c_str()) != 0) return Reason(errno);
    m_committed = true;
    return "";
}

std::string CReplacement::CopyInto(const std::string& target, const struct stat& keep,
                                   bool onlyOverKeep)
{
    struct stat made = {};
    if (::fstat(m_fd, &made) != 0) return Reason(errno);
    const int to = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (to < 0) return Reason(errno);
    struct stat opened = {};
    std::string reason;
    if (::fstat(to, &opened) != 0) {
        reason = Reason(errno);
    } else if (onlyOverKeep && !SameInode(opened, keep)) {
        reason = kSourceReplaced;
    } else if (!S_ISREG(opened.st_mode)) {
        reason = Reason(EINVAL);
    } else if (made.st_size > opened.st_size &&
               ::fallocate(to, 0, opened.st_size, made.st_size - opened.st_size) != 0 &&
               errno != EOPNOTSUPP && errno != ENOSYS) {
        // No room for the new bytes (a full disk, a size limit): the old
        // bytes stay, and so does the old length.
        reason = Reason(errno);
        (void)::ftruncate(to, opened.st_size);
    } else {
        reason = CopyBytes(m_fd, to, made.st_size);
        if (reason.empty() && ::ftruncate(to, made.st_size) != 0) reason = Reason(errno);
        if (reason.empty() && ::fsync(to) != 0) reason = Reason(errno);
    }
    if (::close(to) != 0 && reason.empty()) reason = Reason(errno);
    return reason;
}

CAppendLock::~CAppendLock()
{
    if (m_fd >= 0) ::close(m_fd);
}

std::string CAppendLock::Close()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd < 0 || ::close(fd) == 0 ? "" : Reason(errno);
}

std::string CAppendLock::Take(const std::string& path, StillWanted wanted)
{
    return Lock(path, O_WRONLY | O_APPEND | O_CREAT, wanted);
}

std::string CAppendLock::TakeExisting(const std::string& path, StillWanted wanted)
{
    return Lock(path, O_RDONLY, wanted);
}

std::string CAppendLock::Lock(const std::string& path, int flags, StillWanted wanted)
{
    for (int attempt = 1;; ++attempt) {
        m_fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
        if (m_fd < 0) return Reason(errno);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) return Reason(errno);
            if (!Pause(wanted)) return kStopped;
        }
        // The writer that held the lock may have put a new file in place
        // (a run onto its own source does): the lock then guards a file
        // that the path no longer names, and the new one is locked instead.
        // A file system that never shows the open file as the named one
        // gets the lock as taken after a while.
        struct stat held = {};
        if (::fstat(m_fd, &held) != 0) return Reason(errno);
        if (::stat(path.c_str(), &m_status) == 0 &&
            (SameInode(held, m_status) || attempt == kMaxNames))
            return "";
        ::close(m_fd);
        m_fd = -1;
    }
}

}  // namespace output_target
