// LeakSanitizer's exit scan in a process whose loaded library holds heap
// memory in thread-local blocks, with the options scripts/test.sh sets.
//
// GCC 12's sanitizer runtime, following such a block on its own, takes the
// 16 bytes before a block that begins 16 bytes into a page for a header of an
// older C library and scans from a start and a size it reads there: the exit
// scan crashes ("Tracer caught signal 11"). With intercept_tls_get_addr=0 it
// reaches the blocks through the C library's own tables instead. The host
// starts threads that each get a block of the library loaded here and wait,
// until some block begins 16 bytes into a page; then it returns, so the scan
// meets every block alive, and the memory they point to must not be reported.
// Exit status 0 when such a block was met (and the scan passed), 1 when none
// was, 2 when the library could not be loaded.
//   dynamic_tls_host LIBRARY
#include <dlfcn.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto fill = reinterpret_cast<void (*)()>(dlsym(library, "KivTlsFill"));
    auto block = reinterpret_cast<const void* (*)()>(dlsym(library, "KivTlsBlock"));
    if (fill == nullptr || block == nullptr) return 2;

    // Never ended: the threads still wait on them when the process exits.
    static auto& mutex = *new std::mutex;
    static auto& changed = *new std::condition_variable;
    static bool done = false;
    std::uintptr_t where = 0;
    std::vector<std::thread> threads;
    int met = 0;
    constexpr int kThreads = 512;  // blocks lie 16 bytes into a page about once in 128
    for (int i = 0; i < kThreads && met == 0; ++i) {
        bool ready = false;
        threads.emplace_back([&] {
            fill();
            std::unique_lock<std::mutex> lock(mutex);
            where = reinterpret_cast<std::uintptr_t>(block());
            ready = true;
            changed.notify_all();
            changed.wait(lock, [&] { return done; });
        });
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return ready; });
        if (where % 4096 == 16) ++met;
    }
    std::printf("threads: %zu, blocks 16 bytes into a page: %d\n", threads.size(), met);
    std::fflush(stdout);
    // The scan runs at exit with every thread alive, waiting for `done`.
    for (std::thread& t : threads) t.detach();
    return met > 0 ? 0 : 1;
}
