#include "tools/stdstreams.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/boundedread.h"

namespace {

// Pages large enough that their count stays small, small enough that the
// last one, half empty, costs little.
constexpr std::size_t kPageBytes = std::size_t{8} << 20;

constexpr char kTooLarge[] =
    "an input of 2 GiB or more is refused: the positions of a run would not fit";

// One page of the input, mapped from the system and given back with it.
class CPage {
public:
    CPage() = default;
    CPage(const CPage&) = delete;
    CPage& operator=(const CPage&) = delete;
    CPage(CPage&& other) noexcept : m_bytes(other.m_bytes), m_used(other.m_used)
    {
        other.m_bytes = nullptr;
    }
    CPage& operator=(CPage&&) = delete;
    ~CPage() { Release(); }

    bool Map()
    {
        void* bytes =
            ::mmap(nullptr, kPageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (bytes == MAP_FAILED) return false;
        m_bytes = static_cast<char*>(bytes);
        return true;
    }
    void Release()
    {
        if (m_bytes != nullptr) ::munmap(m_bytes, kPageBytes);
        m_bytes = nullptr;
    }
    char* Free() { return m_bytes + m_used; }
    std::size_t FreeBytes() const { return kPageBytes - m_used; }
    void Add(std::size_t count) { m_used += count; }
    const char* Bytes() const { return m_bytes; }
    std::size_t Used() const { return m_used; }

private:
    char* m_bytes = nullptr;
    std::size_t m_used = 0;
};

}  // namespace

bool NamesStandardStream(const std::string& word) { return word == "-"; }

std::optional<std::string> ReadStandardInput(std::string& error)
{
    struct stat status = {};
    if (::fstat(STDIN_FILENO, &status) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (S_ISREG(status.st_mode)) {
        // Measured first, read into a buffer of its size.
        std::string bytes;
        int code = 0;
        switch (bounded_read::ReadAll(STDIN_FILENO, bytes, code)) {
        case bounded_read::EResult::Read:
            return bytes;
        case bounded_read::EResult::TooLarge:
            error = kTooLarge;
            return std::nullopt;
        case bounded_read::EResult::Failed:
            break;
        }
        error = std::strerror(code);
        return std::nullopt;
    }
    std::vector<CPage> pages;
    std::uint64_t total = 0;
    for (;;) {
        if (pages.empty() || pages.back().FreeBytes() == 0) {
            pages.emplace_back();
            if (!pages.back().Map()) {
                error = std::strerror(errno);
                return std::nullopt;
            }
        }
        CPage& page = pages.back();
        const ssize_t count = ::read(STDIN_FILENO, page.Free(), page.FreeBytes());
        if (count < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return std::nullopt;
        }
        if (count == 0) break;
        total += static_cast<std::uint64_t>(count);
        if (total >= bounded_read::kMaxInputBytes) {
            error = kTooLarge;
            return std::nullopt;
        }
        page.Add(static_cast<std::size_t>(count));
    }
    try {
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(total));
        for (CPage& page : pages) {
            bytes.append(page.Bytes(), page.Used());
            page.Release();
        }
        return bytes;
    } catch (const std::bad_alloc&) {
        error = std::strerror(ENOMEM);
        return std::nullopt;
    }
}
