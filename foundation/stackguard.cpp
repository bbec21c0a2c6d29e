#include "foundation/stackguard.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

// The address of the main thread's first frame, which the C library's
// dynamic loader records at start-up; the name is the library's own.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" void* __libc_stack_end;

#if defined(__SANITIZE_ADDRESS__)
#define KIV_FIBER_ANNOTATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_FIBER_ANNOTATIONS 1
#endif
#endif
#ifdef KIV_FIBER_ANNOTATIONS
#include <sanitizer/common_interface_defs.h>
#endif

namespace utl {

namespace {

// Bytes of one stack segment (the guard page below it not counted): the
// walks switch again when it runs low, so the size only sets how often.
constexpr std::size_t kSegmentBytes = std::size_t{1024} * 1024;
// Free segments a thread keeps for its next switch: a walk that goes down
// and up across a segment's end would otherwise map one at every crossing.
constexpr std::size_t kKeptSegments = 4;

// Reads the hexadecimal number that begins at `at` (a map line's address),
// leaving `at` behind it; false when no digit is there. Plain digits only:
// the map's numbers carry no sign, prefix or blank, and `strtoull`'s
// general reading cost most of the scan.
bool ReadHex(const char*& at, const char* end, std::uintptr_t& value)
{
    const char* const begin = at;
    value = 0;
    for (; at != end; ++at) {
        const char c = *at;
        std::uintptr_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uintptr_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uintptr_t>(c - 'a') + 10;
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uintptr_t>(c - 'A') + 10;
        else
            break;
        value = value * 16 + digit;
    }
    return at != begin;
}

// The main thread's stack, as the thread library reports it, learnt from
// the process's memory map with a plain scan of its lines: the library's own
// answer reads the map through formatted input, line by line, a noticeable
// part of a small run's start-up for the same two numbers. The stack
// is the mapping that holds the first frame's address; it may grow down as
// far as the stack rlimit lets it, but never into the mapping below it.
// Answers unknown bounds (low 0) where the map cannot be read.
SStackBounds LearnMainThreadBounds()
{
    SStackBounds bounds;
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0) return bounds;
    const int file = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file < 0) return bounds;
    std::string map;
    char chunk[4096];
    for (ssize_t got; (got = read(file, chunk, sizeof chunk)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            close(file);
            return bounds;
        }
        map.append(chunk, static_cast<std::size_t>(got));
    }
    close(file);

    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(__libc_stack_end);
    const std::uintptr_t high = (first & ~(page - 1)) + page;
    std::uintptr_t below = 0;  // the end of the mapping before the current one
    for (std::size_t at = 0; at < map.size();) {
        std::size_t end = map.find('\n', at);
        if (end == std::string::npos) end = map.size();
        const char* rest = map.data() + at;
        const char* const lineEnd = map.data() + end;
        std::uintptr_t from = 0;
        if (ReadHex(rest, lineEnd, from) && rest != lineEnd && *rest == '-') {
            ++rest;
            std::uintptr_t to = 0;
            if (ReadHex(rest, lineEnd, to)) {
                if (from <= first && first < to) {
                    std::uintptr_t size = (limit.rlim_cur - (to - high)) & ~(page - 1);
                    size = std::min<std::uintptr_t>(size, high - below);
                    bounds.low = high - size;
                    bounds.high = high;
                    return bounds;
                }
                below = to;
            }
        }
        at = end + 1;
    }
    return bounds;
}

SStackBounds LearnBounds()
{
    if (static_cast<pid_t>(syscall(SYS_gettid)) == getpid()) return LearnMainThreadBounds();
    SStackBounds bounds;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return bounds;
    void* address = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &address, &size) == 0 && address != nullptr) {
        bounds.low = reinterpret_cast<std::uintptr_t>(address);
        bounds.high = bounds.low + size;
    }
    pthread_attr_destroy(&attributes);
    return bounds;
}

// The thread's stack bounds, learnt on the first question; a stack segment
// replaces them while it runs.
SStackBounds& ThreadBoundsRecord()
{
    // Constant-initialised and learnt on the first question: a thread-local
    // with an initialiser would cost every question its guard's lookup too.
    struct SLearnt {
        SStackBounds bounds;
        bool learnt = false;
    };
    thread_local SLearnt t;
    if (!t.learnt) {
        t.bounds = LearnBounds();
        t.learnt = true;
    }
    return t.bounds;
}

// One mapped segment: a guard page at its low end, then the usable stack.
struct SSegment {
    char* mapped = nullptr;
    std::size_t size = 0;  // of the whole mapping
};

// The segments a thread keeps, unmapped when the thread ends.
class CSegmentPool {
public:
    CSegmentPool() = default;
    CSegmentPool(const CSegmentPool&) = delete;
    CSegmentPool& operator=(const CSegmentPool&) = delete;
    ~CSegmentPool()
    {
        for (const SSegment& segment : m_free) munmap(segment.mapped, segment.size);
    }

    SSegment Take()
    {
        if (!m_free.empty()) {
            const SSegment segment = m_free.back();
            m_free.pop_back();
            return segment;
        }
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        SSegment segment;
        segment.size = kSegmentBytes + page;
        void* mapped = mmap(nullptr, segment.size, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        segment.mapped = static_cast<char*>(mapped);
        // An overflow of the segment faults instead of writing below it.
        if (mprotect(segment.mapped, page, PROT_NONE) != 0) {
            munmap(mapped, segment.size);
            throw std::bad_alloc();
        }
        return segment;
    }

    void Give(const SSegment& segment)
    {
        if (m_free.size() < kKeptSegments) {
            m_free.push_back(segment);
            return;
        }
        munmap(segment.mapped, segment.size);
    }

private:
    std::vector<SSegment> m_free;
};

// One switch onto a segment and back.
struct SSwitch {
    void (*work)(void*) = nullptr;
    void* context = nullptr;
    std::exception_ptr failure;
    ucontext_t caller{};
    ucontext_t callee{};
    // What the address sanitizer needs to follow the switch.
    void* fakeStack = nullptr;
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
};

// The switch being started; read once by the segment's first function.
thread_local SSwitch* t_starting = nullptr;

void SegmentEntry()
{
    SSwitch* job = t_starting;
#ifdef KIV_FIBER_ANNOTATIONS
    __sanitizer_finish_switch_fiber(nullptr, &job->callerBottom, &job->callerSize);
#endif
    try {
        job->work(job->context);
    } catch (...) {
        job->failure = std::current_exception();
    }
#ifdef KIV_FIBER_ANNOTATIONS
    // The segment's frames end here for good.
    __sanitizer_start_switch_fiber(nullptr, job->callerBottom, job->callerSize);
#endif
    setcontext(&job->caller);
}

}  // namespace

const SStackBounds& ThreadStackBounds() { return ThreadBoundsRecord(); }

namespace {
thread_local std::size_t t_segmentsRun = 0;  // segments this thread has run work on
}  // namespace

std::size_t StackSegmentsRun() { return t_segmentsRun; }

void RunOnStackSegment(void (*work)(void*), void* context)
{
    ++t_segmentsRun;
    thread_local CSegmentPool pool;
    const SSegment segment = pool.Take();
    struct SGiveBack {
        CSegmentPool& pool;
        SSegment segment;
        ~SGiveBack() { pool.Give(segment); }
        SGiveBack(const SGiveBack&) = delete;
        SGiveBack& operator=(const SGiveBack&) = delete;
    } giveBack{pool, segment};
    const std::size_t usable = kSegmentBytes;
    char* const low = segment.mapped + (segment.size - usable);
    SSwitch job;
    job.work = work;
    job.context = context;
    if (getcontext(&job.callee) != 0) throw std::bad_alloc();
    job.callee.uc_stack.ss_sp = low;
    job.callee.uc_stack.ss_size = usable;
    job.callee.uc_link = nullptr;
    makecontext(&job.callee, SegmentEntry, 0);
    SStackBounds& bounds = ThreadBoundsRecord();
    const SStackBounds saved = bounds;
    bounds.low = reinterpret_cast<std::uintptr_t>(low);
    bounds.high = bounds.low + usable;
    t_starting = &job;
#ifdef KIV_FIBER_ANNOTATIONS
    __sanitizer_start_switch_fiber(&job.fakeStack, low, usable);
#endif
    swapcontext(&job.caller, &job.callee);
#ifdef KIV_FIBER_ANNOTATIONS
    __sanitizer_finish_switch_fiber(job.fakeStack, nullptr, nullptr);
#endif
    t_starting = nullptr;
    bounds = saved;
    if (job.failure) std::rethrow_exception(job.failure);
}

std::size_t StackBytesLeft()
{
    const SStackBounds& bounds = ThreadStackBounds();
    if (bounds.low == 0) return SIZE_MAX;
    // The frame address lies on the machine stack even where a sanitizer
    // moves locals to a stack of its own; stacks grow down on every platform
    // the engine runs on.
    // A frame outside the bounds runs on a stack of its own (a coroutine's),
    // whose end is not known here.
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (here <= bounds.low || here > bounds.high) return SIZE_MAX;
    return here - bounds.low;
}

std::string LimitText(const std::string& what, std::size_t limit)
{
    return what + " (limit is " + std::to_string(limit) + ")";
}

std::string StackLimitText(const std::string& what)
{
    return what + " (the thread's stack is exhausted)";
}

}  // namespace utl
