// Writing a run's output file the way a user expects of a shell redirect,
// without ever leaving half a file: where a write to a path lands, whether
// the user may write there, the temporary file that replaces a regular file
// in one step, and the lock that keeps two appending writers apart.
//
// A symbolic link is followed (a dangling one too) and the file it names is
// written; the link stays. A device or a fifo is written in place. A regular
// file is replaced by a temporary file made in its folder: an unnamed one
// where the file system offers it (it vanishes with the process that made
// it, also after `kill -9`), else one named `temporary<pid>-<hex>.tmp`; the
// replacement takes the old file's owner, group and permissions. Where it
// cannot keep what a shell redirect keeps (a file with a second hard link,
// an owner or a group that this process cannot give), its bytes are copied
// into the old file instead, which keeps its inode. A named temporary file
// whose writer is gone is removed by the next writer into that folder.
// Every failure is the system's reason (strerror).
// Header and source use only the system and the standard library: the
// engine and the command-line hosts (which link no engine) share them.
// Not thread-safe per object; the free functions are.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace output_target {

// Asked while a writer waits (for a fifo's other end, for an appending
// writer's lock); false: give up. Null: wait without asking.
using StillWanted = bool (*)();

// The reason given when `StillWanted` answered false.
inline constexpr char kStopped[] = "stopped while waiting";

// The reasons why a run onto its own source does not replace it: the file
// it read is no longer there, or another file was put in its place.
inline constexpr char kSourceVanished[] = "the source vanished during the run";
inline constexpr char kSourceReplaced[] =
    "the source was replaced during the run; the new file stays as it is";

// Where a write to a path lands.
struct SPlace {
    std::string path;         // the file written: every symbolic link followed
    bool exists = false;      // `status` holds the file's state
    bool regular = false;     // an existing regular file
    bool descriptor = false;  // a link led into /proc (a process's descriptor): written as it is
    struct stat status = {};
};

// Finds the file that a write to `given` lands on. "" or the system's reason
// (too many links, a folder on the way that cannot be searched).
std::string Locate(const std::string& given, SPlace& place);

// Whether this process may write the file of `place`: "" or the system's
// reason ("Permission denied", "Read-only file system"). A file that does
// not exist yet is a question for its folder, asked when it is made.
std::string CheckWritable(const SPlace& place);

// Opens a device or a fifo with `flags` (O_WRONLY or O_RDONLY and more)
// without waiting in the system for the fifo's other end: waits in steps,
// asking `wanted`. A descriptor (the caller closes it), or -1 with the reason.
int OpenWaiting(const std::string& path, int flags, StillWanted wanted, std::string& reason);

// Waits until the fifo or pipe `fd`, open for reading, has bytes or an end,
// asking `wanted`; "" or the reason.
std::string WaitReadable(int fd, StillWanted wanted);

// Whether `name` (a file name without folder) is a temporary file of this
// module.
bool IsTemporaryName(const std::string& name);

// Removes from `folder` the named temporary files whose writer is gone: the
// process named in the file name no longer exists and no one holds the file.
// Each folder is looked through once per process.
void RemoveLeftovers(const std::string& folder);

// The folder of `path` ("." when it names none).
std::string FolderOf(const std::string& path);

// The temporary file that replaces a regular file whole. It is removed when
// the object goes, unless `Commit` has put it in place.
class CReplacement {
public:
    CReplacement() = default;
    ~CReplacement();
    CReplacement(const CReplacement&) = delete;
    CReplacement& operator=(const CReplacement&) = delete;

    // Makes the temporary file in `folder` with the permissions `mode` (the
    // umask applies); `unnamed`: an unnamed file where the file system
    // offers one. "" or the system's reason.
    std::string Create(const std::string& folder, mode_t mode, bool unnamed = true);
    // Its descriptor, open for writing.
    int Fd() const { return m_fd; }
    // A path that opens the file for writing.
    std::string Path() const;
    // The file's name in the folder while it has one; empty while unnamed.
    const std::string& Name() const { return m_name; }

    // Puts the file in place of `target` in one step, its bytes on the disk
    // first. With `keep` (the existing target) the file takes its owner,
    // group and permissions; where it cannot (`keep` has a second hard link,
    // or an owner or group this process may not give), its bytes are copied
    // into the target instead, from the start, and the target is cut to
    // their length: the target keeps its inode, and its other names show
    // the new bytes too. With `onlyOverKeep` the target is replaced only
    // while `target` still names the file `keep` describes (device and
    // inode): else kSourceVanished or kSourceReplaced. "" or the reason.
    std::string Commit(const std::string& target, const struct stat* keep,
                       bool onlyOverKeep = false);

private:
    // Writes the file's bytes into the regular file `target` (`keep`) in
    // place; "" or the reason.
    std::string CopyInto(const std::string& target, const struct stat& keep, bool onlyOverKeep);

    std::string m_folder;
    std::string m_name;  // empty while unnamed
    int m_fd = -1;
    bool m_committed = false;
};

// An exclusive advisory lock on an appending writer's target, so that the
// appends of two writers do not mix, and on the source of a run onto itself,
// so that an append meanwhile waits until the new file is in place and then
// lands on it. The lock is on the file that the path names once it is held:
// a writer that waited while the file was replaced locks the new one.
// Regular files only; held until the object goes.
class CAppendLock {
public:
    CAppendLock() = default;
    ~CAppendLock();
    CAppendLock(const CAppendLock&) = delete;
    CAppendLock& operator=(const CAppendLock&) = delete;

    // Takes the lock on `path` (made when missing), waiting in steps and
    // asking `wanted`. "" or the reason.
    std::string Take(const std::string& path, StillWanted wanted);
    // Takes the lock on the existing file `path` (a run's own source), not
    // opened for writing, waiting as `Take` does. "" or the reason.
    std::string TakeExisting(const std::string& path, StillWanted wanted);
    // The lock's descriptor, open for appending after `Take`.
    int Fd() const { return m_fd; }
    // The state of the file that the path named when the lock was taken.
    const struct stat& Status() const { return m_status; }
    // Closes the descriptor now, which gives the lock up; "" or the reason
    // (a delayed write error shows here on some file systems).
    std::string Close();

private:
    std::string Lock(const std::string& path, int flags, StillWanted wanted);

    int m_fd = -1;
    struct stat m_status = {};
};

}  // namespace output_target
