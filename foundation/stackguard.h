// The one guard of every recursion that input drives.
//
// `StackBytesLeft` answers how much of the calling thread's stack is left
// below the caller; the thread's bounds are learnt once per thread from the
// thread library (for the main thread that is the size the stack rlimit
// allows). A `CDepthGuard` counts one level of a recursion for its lifetime:
// entering a level fails when the count has reached its limit or when less
// than the limit's stack reserve is left, so a host thread with a small stack
// gets an error, never a crash. The error text is "<what> (limit is N)" when
// the count is reached and "<what> (the thread's stack is exhausted)" when
// the stack is (`SDepthLimit::TextAt`), and each layer raises it as its own
// kind of error (a file-corrupt exception, a parse error, an interpreter
// error).
// Invariants: guards of one counter unwind in the reverse order of their
// making; a failed entry leaves the counter unchanged.
// Not a limit table: the numbers live in foundation/limits.h.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "foundation/export.h"
#include "foundation/whaterror.h"

namespace utl {

// The calling thread's stack: addresses in [low, high); it grows down from high.
struct SStackBounds {
    std::uintptr_t low = 0;   // lowest usable address; 0 when the bounds are unknown
    std::uintptr_t high = 0;  // address just above the stack's first frame
};

// The calling thread's stack bounds, learnt on the thread's first question.
KIV_EXPORT const SStackBounds& ThreadStackBounds();

// Bytes of the calling thread's stack below the caller's frame; the largest
// size_t when the bounds are unknown or the caller runs on another stack.
KIV_EXPORT std::size_t StackBytesLeft();

// The stack of the thread a run is on, learnt once where the run starts:
// the levels of the run then ask no thread-local record. `BytesLeft`
// answers as `StackBytesLeft` would on that thread, and the largest size_t
// on any other stack.
class CStackWatch {
public:
    void Learn() { m_bounds = ThreadStackBounds(); }
    // Inlined: the frame it reads is the caller's.
    [[gnu::always_inline]] std::size_t BytesLeft() const
    {
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        if (m_bounds.low == 0 || here <= m_bounds.low || here > m_bounds.high) return SIZE_MAX;
        return here - m_bounds.low;
    }

private:
    SStackBounds m_bounds;  // low 0: not learnt, or unknown
};

// Runs `work(context)` on a stack segment of its own, mapped from the heap
// (and kept for the thread's next segment), and returns when it returns.
// While it runs, the thread's stack bounds are the segment's, so
// `StackBytesLeft` and the guards inside it measure the segment. An
// exception `work` throws is carried out and rethrown on the caller's stack.
// Throws `std::bad_alloc` when no segment can be mapped.
KIV_EXPORT void RunOnStackSegment(void (*work)(void*), void* context);

// Stack segments the calling thread has run work on so far: whether a walk
// kept to the thread's own stack shows as no change across it.
KIV_EXPORT std::size_t StackSegmentsRun();

// Bytes of the thread's stack a walk that recurses along its input needs
// left to go on where it is; with less, `WithStackLeft` goes on on a new
// segment. Twice the guards' reserve, so that the levels run between two
// such walk steps (structures nested in one rule, each with its own guard)
// never meet the guards' own bound.
inline constexpr std::size_t kSegmentSwitchBytes = std::size_t{128} * 1024;

// Runs `work()` on the calling stack while `kSegmentSwitchBytes` are left,
// else on a new stack segment (`RunOnStackSegment`), and answers its result:
// the depth of such a walk costs heap, never the thread's stack.
template <class Work>
std::invoke_result_t<Work&> WithStackLeft(Work&& work)
{
    using Result = std::invoke_result_t<Work&>;
    if (StackBytesLeft() >= kSegmentSwitchBytes) return work();
    if constexpr (std::is_void_v<Result>) {
        RunOnStackSegment(
            [](void* context) { (*static_cast<std::remove_reference_t<Work>*>(context))(); },
            &work);
    } else {
        std::optional<Result> result;
        auto run = [&] { result.emplace(work()); };
        RunOnStackSegment([](void* context) { (*static_cast<decltype(run)*>(context))(); }, &run);
        return std::move(*result);
    }
}

// "<what> (limit is N)": the one wording of every limit error.
KIV_EXPORT std::string LimitText(const std::string& what, std::size_t limit);
// "<what> (the thread's stack is exhausted)": a level refused for the stack
// left, not for the count, names the stack: the count reached says nothing
// about the input then.
KIV_EXPORT std::string StackLimitText(const std::string& what);

// One bound of a recursion: a count, and the stack that must be left.
struct SDepthLimit {
    const char* what;          // the error text before the limit: "objects nested too deeply"
    std::size_t maxDepth;      // levels that may be entered at once
    std::size_t stackReserve;  // bytes that must be left to enter a level; 0: count only

    // Whether a level may not be entered with `depth` levels already entered.
    bool Reached(std::size_t depth) const
    {
        return depth >= maxDepth || (stackReserve != 0 && StackBytesLeft() < stackReserve);
    }
    // The same with the stack watched by `watch` (learnt on this thread).
    [[gnu::always_inline]] bool Reached(std::size_t depth, const CStackWatch& watch) const
    {
        return depth >= maxDepth || (stackReserve != 0 && watch.BytesLeft() < stackReserve);
    }
    std::string Text() const { return LimitText(what, maxDepth); }
    // The text of a level refused with `depth` levels entered: the count's
    // when it is reached, else the stack's.
    std::string TextAt(std::size_t depth) const
    {
        return depth >= maxDepth ? Text() : StackLimitText(what);
    }
};

// Counts one level of `depth` while alive. Not copyable; guards of one
// counter must unwind innermost first.
class [[nodiscard]] CDepthGuard {
public:
    // Enters a level, unless `limit` is reached: then `raise` gets the limit
    // text and must throw the layer's error (should it return, the guard
    // throws `CWhatError` with that text, so no level is ever entered beyond
    // the limit).
    template <class Raise>
    CDepthGuard(int& depth, const SDepthLimit& limit, Raise&& raise) : m_depth(depth)
    {
        if (limit.Reached(static_cast<std::size_t>(depth))) {
            const std::string text = limit.TextAt(static_cast<std::size_t>(depth));
            raise(text);
            throw CWhatError(text);
        }
        m_entered = ++m_depth;
    }
    ~CDepthGuard()
    {
        assert(m_depth == m_entered && "depth guards unwound out of order");
        --m_depth;
    }
    CDepthGuard(const CDepthGuard&) = delete;
    CDepthGuard& operator=(const CDepthGuard&) = delete;

private:
    int& m_depth;       // the layer's counter of entered levels
    int m_entered = 0;  // the counter's value while this level is the innermost
};

}  // namespace utl
