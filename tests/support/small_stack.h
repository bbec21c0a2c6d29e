// Test-only: runs a callable on a new thread whose stack has a given size,
// and waits for it, so that a test can show how code behaves on a host
// thread with a small stack.
//
// The stack is mapped here, with a guard page below it, and handed to the
// thread: a size only asked for (pthread_attr_setstacksize) may be met by a
// larger stack that an earlier thread of the process left in the C library's
// cache, and a test that shows what a small stack does would then run on a
// large one.
//
// An exception the callable throws is carried back and rethrown in the
// caller. A thread that cannot be created fails the test by an exception.
#pragma once

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace test_support {

// 256 KiB: a small but realistic thread stack of a host program.
inline constexpr std::size_t kSmallThreadStack = std::size_t{256} * 1024;

inline void RunOnThreadWithStack(std::size_t stackBytes, std::function<void()> work)
{
    struct SJob {
        std::function<void()> work;
        std::exception_ptr failure;
    } job{std::move(work), nullptr};
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t usable = (stackBytes + page - 1) / page * page;
    void* const mapped =
        mmap(nullptr, usable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::runtime_error("cannot map a stack of " + std::to_string(stackBytes) + " bytes");
    struct SMapping {
        void* address;
        std::size_t size;
        ~SMapping() { munmap(address, size); }
    } mapping{mapped, usable + page};
    // The stack grows down onto the guard page: an overflow faults instead of
    // writing over whatever lies below.
    if (mprotect(mapped, page, PROT_NONE) != 0)
        throw std::runtime_error("cannot protect the guard page of a thread's stack");
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) throw std::runtime_error("pthread_attr_init failed");
    const int placed =
        pthread_attr_setstack(&attributes, static_cast<char*>(mapped) + page, usable);
    pthread_t thread;
    const int created = placed != 0 ? placed
                                    : pthread_create(
                                          &thread, &attributes,
                                          [](void* argument) -> void* {
                                              auto& running = *static_cast<SJob*>(argument);
                                              try {
                                                  running.work();
                                              } catch (...) {
                                                  running.failure = std::current_exception();
                                              }
                                              return nullptr;
                                          },
                                          &job);
    pthread_attr_destroy(&attributes);
    if (created != 0)
        throw std::runtime_error("cannot start a thread with a stack of " +
                                 std::to_string(stackBytes) + " bytes");
    pthread_join(thread, nullptr);
    if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace test_support
