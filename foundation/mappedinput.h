// A whole run input from a file descriptor, read-only, without copying it
// where that can be avoided.
//
// A regular file of at least one byte is mapped read-only: the pages are read
// as the run reaches them, nothing is copied, and a reader that looks only at
// the front of a large file (a host placing a message at line 1) touches only
// the front. Whatever cannot be mapped (an empty file, a pipe, a device, a
// file system that refuses mappings) is read whole: a regular file in one
// sized read, anything else up to the bound of boundedread.h.
// The bound is the same in both ways: an input of 2 GiB or more is refused.
// Invariants: the view stays valid while the object lives and is not filled
// again; a mapping is private and read-only, so the run never writes into the
// file. A file that another process truncates while it is mapped makes the
// reading of the lost pages fail with SIGBUS, as it does for every reader
// that maps its input; a file run guards its mapping against that
// (engine/sourcefaults.h).
// Header-only: the command-line host links no engine code.
#pragma once

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "foundation/boundedread.h"

class CMappedInput {
public:
    CMappedInput() = default;
    ~CMappedInput() { Release(); }
    CMappedInput(const CMappedInput&) = delete;
    CMappedInput& operator=(const CMappedInput&) = delete;

    // Takes everything `fd` still yields; the descriptor stays open and may
    // be closed at once. `mayMap` false: read into memory of its own (a
    // caller that rewrites the bytes in place needs that). On TooLarge and
    // Failed the view is empty; `error` holds the errno value of a failure.
    bounded_read::EResult Fill(int fd, int& error, bool mayMap = true,
                               std::uint64_t limit = bounded_read::kMaxInputBytes)
    {
        Release();
        error = 0;
        struct stat status = {};
        if (::fstat(fd, &status) != 0) {
            error = errno;
            return bounded_read::EResult::Failed;
        }
        if (!S_ISREG(status.st_mode)) return Read(fd, error, limit);
        const auto size = static_cast<std::uint64_t>(status.st_size);
        if (size >= limit) return bounded_read::EResult::TooLarge;
        if (mayMap && size > 0) {
            void* mapped =
                ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapped != MAP_FAILED) {
                // The run reads its input from the front to the back once.
                (void)::madvise(mapped, static_cast<std::size_t>(size), MADV_SEQUENTIAL);
                m_mapped = static_cast<const char*>(mapped);
                m_mappedSize = static_cast<std::size_t>(size);
                return bounded_read::EResult::Read;
            }
        }
        return ReadSized(fd, static_cast<std::size_t>(size), error, limit);
    }

    // The bytes: the mapping, or the copy when there is none.
    std::string_view View() const
    {
        return m_mapped != nullptr ? std::string_view(m_mapped, m_mappedSize)
                                   : std::string_view(m_bytes);
    }
    bool IsMapped() const { return m_mapped != nullptr; }
    // The copy, for a caller that rewrites the bytes; empty while mapped.
    std::string& Bytes() { return m_bytes; }

    // Gives the mapping and the copy up; the view is empty after.
    void Release()
    {
        if (m_mapped != nullptr) ::munmap(const_cast<char*>(m_mapped), m_mappedSize);
        m_mapped = nullptr;
        m_mappedSize = 0;
        m_bytes.clear();
        m_bytes.shrink_to_fit();
    }

private:
    bounded_read::EResult Read(int fd, int& error, std::uint64_t limit)
    {
        return bounded_read::ReadAll(fd, m_bytes, error, limit);
    }

    // A regular file read into memory sized once; a file that turns out
    // longer than measured is read on to its end under the same bound.
    bounded_read::EResult ReadSized(int fd, std::size_t size, int& error, std::uint64_t limit)
    {
        try {
            m_bytes.resize(size);
        } catch (const std::bad_alloc&) {
            error = ENOMEM;
            return bounded_read::EResult::Failed;
        }
        std::size_t done = 0;
        while (done < size) {
            const ssize_t count = ::read(fd, &m_bytes[done], size - done);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                error = errno;
                m_bytes.clear();
                return bounded_read::EResult::Failed;
            }
            if (count == 0) break;  // the file shrank since it was measured
            done += static_cast<std::size_t>(count);
        }
        m_bytes.resize(done);
        if (done < size) return bounded_read::EResult::Read;
        // A file that grew since it was measured is read on to its end.
        char buffer[1 << 12];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                error = errno;
                m_bytes.clear();
                return bounded_read::EResult::Failed;
            }
            if (count == 0) return bounded_read::EResult::Read;
            if (m_bytes.size() + static_cast<std::uint64_t>(count) >= limit) {
                m_bytes.clear();
                m_bytes.shrink_to_fit();
                return bounded_read::EResult::TooLarge;
            }
            m_bytes.append(buffer, static_cast<std::size_t>(count));
        }
    }

    const char* m_mapped = nullptr;  // the read-only mapping; none when read
    std::size_t m_mappedSize = 0;
    std::string m_bytes;  // the bytes read when nothing is mapped
};
