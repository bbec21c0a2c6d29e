// Reading a whole run input from a file descriptor, with a bound.
//
// A run holds its input whole in memory, and the positions that reach a
// host's callbacks are `int`: an input of 2 GiB or more would have offsets
// that wrap negative. A regular file is measured before a byte is read, so
// a file that is too large is refused at once; anything else (a pipe, a
// fifo, a device such as /dev/zero) is read until it ends or reaches the
// bound. Header-only: the command-line host links no engine code but refuses
// its inputs by the same rule.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <string>

namespace bounded_read {

// The first input size refused: one more byte than the largest offset an
// `int` position can hold.
inline constexpr std::uint64_t kMaxInputBytes =
    static_cast<std::uint64_t>(std::numeric_limits<int>::max()) + 1;

enum class EResult {
    Read,      // `bytes` holds the whole input
    TooLarge,  // the input has `limit` bytes or more; `bytes` is emptied
    Failed,    // a read failed or memory ran out; `error` holds the errno value
};

// Replaces `bytes` by everything that `fd` still yields, unless that is
// `limit` bytes or more.
inline EResult ReadAll(int fd, std::string& bytes, int& error, std::uint64_t limit = kMaxInputBytes)
{
    bytes.clear();
    error = 0;
    struct stat status = {};
    if (::fstat(fd, &status) != 0) {
        error = errno;
        return EResult::Failed;
    }
    try {
        if (S_ISREG(status.st_mode)) {
            if (static_cast<std::uint64_t>(status.st_size) >= limit) return EResult::TooLarge;
            bytes.reserve(static_cast<std::size_t>(status.st_size));
        }
        char buffer[1 << 16];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0) {
                if (errno == EINTR) continue;
                error = errno;
                bytes.clear();
                return EResult::Failed;
            }
            if (count == 0) return EResult::Read;
            // A regular file that grows while it is read meets the same bound.
            if (bytes.size() + static_cast<std::uint64_t>(count) >= limit) {
                bytes.clear();
                bytes.shrink_to_fit();
                return EResult::TooLarge;
            }
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
    } catch (const std::bad_alloc&) {
        bytes.clear();
        bytes.shrink_to_fit();
        error = ENOMEM;
        return EResult::Failed;
    }
}

}  // namespace bounded_read
