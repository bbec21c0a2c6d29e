// Test-only: runs a callable on a new thread whose stack has a given size,
// and waits for it, so that a test can show how code behaves on a host
// thread with a small stack.
//
// An exception the callable throws is carried back and rethrown in the
// caller. A thread that cannot be created fails the test by an exception.
#pragma once

#include <pthread.h>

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
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) throw std::runtime_error("pthread_attr_init failed");
    const int sized = pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    const int created = sized != 0 ? sized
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
