#include "foundation/utlsystem.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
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
        const bool renamed = overwrite ? std::rename(from.c_str(), to.c_str()) == 0
                                       : RenameNoReplace(from, to);
        if (!renamed)
            throw CWhatError(GetUtlTextWithParams(kCannotRenameText, from.c_str(), to.c_str()));
        return true;
    });
}

bool same_file(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error)) {
        const bool same = fs::equivalent(a, b, error);
        return !error && same;
    }
    // One of them does not exist (or cannot be examined): compare the paths.
    const fs::path first = fs::weakly_canonical(fs::absolute(a, error), error);
    if (error) return false;
    const fs::path second = fs::weakly_canonical(fs::absolute(b, error), error);
    return !error && first == second;
}

}  // namespace utl
