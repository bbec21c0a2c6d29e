#include "foundation/utlsystem.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/trace.h"
#include "foundation/utlres.h"
#include "foundation/whaterror.h"

namespace utl {

namespace {

constexpr int kCannotRenameText = 20;

// Renames without ever replacing `to`. Some file systems refuse the flag;
// there a hard link plays the same part, since it fails on an existing name.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());  // leave things as they were
        errno = error;
        return false;
    }
    return true;
}

}  // namespace

bool rename(const std::string& from, const std::string& to, bool overwrite)
{
    return Traced("utlsystem: rename", trace::kMethod, [&] {
        const bool renamed =
            overwrite ? std::rename(from.c_str(), to.c_str()) == 0 : RenameNoReplace(from, to);
        if (!renamed)
            throw CWhatError(GetUtlTextWithParams(kCannotRenameText, from.c_str(), to.c_str()));
        return true;
    });
}

bool same_file(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    // Two existing files are one when device and inode agree, whatever
    // kind of file they are (a fifo or a device as much as a regular file).
    struct stat statusA = {};
    struct stat statusB = {};
    if (::stat(a.c_str(), &statusA) == 0 && ::stat(b.c_str(), &statusB) == 0)
        return statusA.st_dev == statusB.st_dev && statusA.st_ino == statusB.st_ino;
    std::error_code error;
    // One of them does not exist (or cannot be examined): compare the paths.
    const fs::path first = fs::weakly_canonical(fs::absolute(a, error), error);
    if (error) return false;
    const fs::path second = fs::weakly_canonical(fs::absolute(b, error), error);
    return !error && first == second;
}

}  // namespace utl
