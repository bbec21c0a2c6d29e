#include "engine/tempfilesignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <mutex>

namespace tempfiles {

namespace {

// Files that may exist at once: one per run in progress.
constexpr int kSlots = 32;

// The signals whose default action ends the process and that a process can
// catch.
constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXCPU, SIGXFSZ};

enum ESlot : int { Free = 0, Filling = 1, Ready = 2 };

struct SSlot {
    std::atomic<int> state{Free};
    char path[PATH_MAX];
};

SSlot g_slots[kSlots];

std::mutex g_mutex;                          // guards the two below
int g_registered = 0;                        // slots in use
bool g_installed[std::size(kSignals)] = {};  // this unit set the handler

void OnFatalSignal(int signal)
{
    const int saved = errno;
    for (SSlot& slot : g_slots) {
        if (slot.state.load(std::memory_order_acquire) == Ready) ::unlink(slot.path);
    }
    // The signal is blocked while its handler runs: raised again with its
    // default action, it ends the process as soon as the handler returns.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    errno = saved;
}

// Takes over the signals that have their default action; g_mutex is held.
void Install()
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction current = {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction handler = {};
        handler.sa_handler = &OnFatalSignal;
        ::sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESTART;
        g_installed[i] = ::sigaction(kSignals[i], &handler, nullptr) == 0;
    }
}

// Gives back the signals taken over and not changed since; g_mutex is held.
void Uninstall()
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (!g_installed[i]) continue;
        g_installed[i] = false;
        struct sigaction current = {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != &OnFatalSignal) continue;
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        ::sigemptyset(&fallback.sa_mask);
        ::sigaction(kSignals[i], &fallback, nullptr);
    }
}

}  // namespace

CSignalCleanup::CSignalCleanup(const std::string& path) : m_slot(-1)
{
    if (path.size() >= PATH_MAX) return;
    for (int i = 0; i < kSlots && m_slot < 0; ++i) {
        int expected = Free;
        if (!g_slots[i].state.compare_exchange_strong(expected, Filling)) continue;
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        g_slots[i].state.store(Ready, std::memory_order_release);
        m_slot = i;
    }
    if (m_slot < 0) return;
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (g_registered++ == 0) Install();
}

CSignalCleanup::~CSignalCleanup()
{
    if (m_slot < 0) return;
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        if (--g_registered == 0) Uninstall();
    }
    g_slots[m_slot].state.store(Free, std::memory_order_release);
}

}  // namespace tempfiles
