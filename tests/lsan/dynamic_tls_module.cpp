// A loaded library with a thread-local pointer to heap memory, as the
// engine's thread-local caches are: the host of the dynamic thread-local
// block test (dynamic_tls_host.cpp) loads it with dlopen.
//
// Each thread that calls `KivTlsFill` gets the library's thread-local block
// (allocated by the C library on the thread's first access) and a heap
// vector that only that block points to; `KivTlsBlock` answers where the
// calling thread's block lies.
#include <string>
#include <vector>

namespace {
thread_local std::vector<std::string>* g_texts = nullptr;
}

extern "C" __attribute__((visibility("default"))) void KivTlsFill()
{
    if (g_texts == nullptr) g_texts = new std::vector<std::string>();
    g_texts->emplace_back(64, 'x');
}

extern "C" __attribute__((visibility("default"))) const void* KivTlsBlock() { return &g_texts; }
