#include "foundation/stackguard.h"

#include <pthread.h>

namespace utl {

namespace {

SStackBounds LearnBounds()
{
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

}  // namespace

const SStackBounds& ThreadStackBounds()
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
