#include "engine/sourcefaults.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace source_faults {

namespace {

// Ranges guarded at once: one per run in progress.
constexpr int kSlots = 32;

enum ESlot : int { Free = 0, Filling = 1, Ready = 2 };

struct SSlot {
    char* begin = nullptr;
    std::size_t size = 0;  // rounded up to a whole page
    std::atomic<int> state{Free};
    std::atomic<bool> changed{false};
};

SSlot g_slots[kSlots];

std::mutex g_mutex;           // guards the three below
int g_guarded = 0;            // slots in use
bool g_installed = false;     // this unit set the handler
struct sigaction g_previous;  // the handler before it

// The system's page size, asked before any guard exists: the handler asks
// nothing of the system it need not.
const std::uintptr_t g_pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));

void OnBusError(int signal, siginfo_t* info, void* context);

// What SIGBUS would have done without a guard.
void PassOn(int signal, siginfo_t* info, void* context)
{
    const struct sigaction previous = g_previous;
    // (This handler itself, should it have been put back meanwhile, counts
    // as the default.)
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr &&
        previous.sa_sigaction != &OnBusError) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // The default action: a fault happens again when the handler returns
    // and then ends the process; a signal sent by someone is raised again
    // (blocked while the handler runs, it arrives when it returns). A fault
    // cannot be ignored: it would only happen again.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    if (info == nullptr || info->si_code <= 0) ::raise(signal);
}

void OnBusError(int signal, siginfo_t* info, void* context)
{
    const int saved = errno;
    const auto address =
        info != nullptr && info->si_code > 0 ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
    for (SSlot& slot : g_slots) {
        if (address == 0 || slot.state.load(std::memory_order_acquire) != Ready) continue;
        const auto begin = reinterpret_cast<std::uintptr_t>(slot.begin);
        if (address < begin || address - begin >= slot.size) continue;
        // The vanished pages, and all after them, become zeros in place; the
        // faulting read then runs again and finds a NUL byte.
        const std::size_t offset = (address & ~(g_pageSize - 1)) - begin;
        void* zeros = ::mmap(slot.begin + offset, slot.size - offset, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == MAP_FAILED) break;
        slot.changed.store(true, std::memory_order_relaxed);
        errno = saved;
        return;
    }
    PassOn(signal, info, context);
    errno = saved;
}

// Takes SIGBUS over; g_mutex is held.
void Install()
{
    struct sigaction handler = {};
    handler.sa_sigaction = &OnBusError;
    ::sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_SIGINFO | SA_RESTART;
    g_installed = ::sigaction(SIGBUS, &handler, &g_previous) == 0;
}

// Gives SIGBUS back unless another handler took it since; g_mutex is held.
void Uninstall()
{
    if (!g_installed) return;
    g_installed = false;
    struct sigaction current = {};
    if (::sigaction(SIGBUS, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) == 0 || current.sa_sigaction != &OnBusError) return;
    ::sigaction(SIGBUS, &g_previous, nullptr);
}

}  // namespace

CSourceFaultGuard::CSourceFaultGuard(const void* begin, std::size_t size) : m_slot(-1)
{
    // Only a whole mapping can be guarded: it starts at a page.
    if (begin == nullptr || size == 0 || reinterpret_cast<std::uintptr_t>(begin) % g_pageSize != 0)
        return;
    const std::size_t page = g_pageSize;
    for (int i = 0; i < kSlots && m_slot < 0; ++i) {
        int expected = Free;
        if (!g_slots[i].state.compare_exchange_strong(expected, Filling)) continue;
        // The mapping's address: the range is read only through it.
        g_slots[i].begin = static_cast<char*>(const_cast<void*>(begin));
        g_slots[i].size = (size + page - 1) & ~(page - 1);
        g_slots[i].changed.store(false, std::memory_order_relaxed);
        m_slot = i;
    }
    if (m_slot < 0) return;
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        if (g_guarded++ == 0) Install();
    }
    g_slots[m_slot].state.store(Ready, std::memory_order_release);
}

CSourceFaultGuard::~CSourceFaultGuard()
{
    if (m_slot < 0) return;
    g_slots[m_slot].state.store(Filling, std::memory_order_release);
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        if (--g_guarded == 0) Uninstall();
    }
    g_slots[m_slot].state.store(Free, std::memory_order_release);
}

bool CSourceFaultGuard::Changed() const
{
    return m_slot >= 0 && g_slots[m_slot].changed.load(std::memory_order_relaxed);
}

}  // namespace source_faults
