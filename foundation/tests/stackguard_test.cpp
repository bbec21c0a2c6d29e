#include "foundation/stackguard.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "foundation/limits.h"
#include "tests/support/small_stack.h"

using test_support::kSmallThreadStack;
using test_support::RunOnThreadWithStack;
using utl::CDepthGuard;
using utl::SDepthLimit;

namespace {

struct SLimitError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void Raise(const std::string& text) { throw SLimitError(text); }

// Records the stack left at each of `levels` nested frames.
__attribute__((noinline)) void RecordStackLeft(int levels, std::vector<std::size_t>& left)
{
    volatile char frame[256];
    std::memset(const_cast<char*>(frame), 0, sizeof frame);
    left.push_back(utl::StackBytesLeft());
    if (levels > 1) RecordStackLeft(levels - 1, left);
    frame[0] = frame[1];
}

// Nests guarded levels until the guard refuses one; `deepest` is the most
// levels that were entered at once.
__attribute__((noinline)) void NestUntilRefused(int& depth, const SDepthLimit& limit, int& deepest)
{
    CDepthGuard guard(depth, limit, Raise);
    deepest = std::max(deepest, depth);
    volatile char frame[512];
    std::memset(const_cast<char*>(frame), 0, sizeof frame);
    if (depth > 0) NestUntilRefused(depth, limit, deepest);  // always: the guard counted one
    frame[0] = frame[1];
}

}  // namespace

TEST(StackGuardTest, BytesLeftShrinkAsFramesNestAndStayInsideTheThreadsStack)
{
    for (bool smallThread : {false, true}) {
        SCOPED_TRACE(smallThread ? "small thread" : "main thread");
        std::vector<std::size_t> left;
        utl::SStackBounds bounds;
        auto record = [&] {
            bounds = utl::ThreadStackBounds();
            RecordStackLeft(20, left);
        };
        if (smallThread)
            RunOnThreadWithStack(kSmallThreadStack, record);
        else
            record();
        ASSERT_NE(bounds.low, 0u);
        ASSERT_EQ(left.size(), 20u);
        for (std::size_t i = 1; i < left.size(); ++i) EXPECT_LT(left[i], left[i - 1]) << i;
        // 20 frames of at least 256 bytes each.
        EXPECT_GE(left.front() - left.back(), 19u * 256u);
        EXPECT_LT(left.front(), bounds.high - bounds.low);
        if (smallThread)
            EXPECT_LE(bounds.high - bounds.low, 2 * kSmallThreadStack);
        else
            EXPECT_GT(bounds.high - bounds.low, kSmallThreadStack);
    }
}

TEST(StackGuardTest, EveryThreadLearnsItsOwnStack)
{
    const utl::SStackBounds mainBounds = utl::ThreadStackBounds();
    utl::SStackBounds threadBounds;
    RunOnThreadWithStack(kSmallThreadStack, [&] { threadBounds = utl::ThreadStackBounds(); });
    EXPECT_NE(threadBounds.low, mainBounds.low);
    EXPECT_NE(threadBounds.high, mainBounds.high);
}

// The main thread's bounds come from the process's memory map read by the
// guard itself: they must be those the thread library reports, or a guard
// would let a recursion run past the stack's real end.
TEST(StackGuardTest, TheMainThreadsBoundsAreThoseTheThreadLibraryReports)
{
    ASSERT_EQ(static_cast<pid_t>(syscall(SYS_gettid)), getpid()) << "runs on the main thread";
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    void* address = nullptr;
    std::size_t size = 0;
    ASSERT_EQ(pthread_attr_getstack(&attributes, &address, &size), 0);
    pthread_attr_destroy(&attributes);

    const utl::SStackBounds bounds = utl::ThreadStackBounds();
    EXPECT_EQ(bounds.low, reinterpret_cast<std::uintptr_t>(address));
    EXPECT_EQ(bounds.high, reinterpret_cast<std::uintptr_t>(address) + size);
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    EXPECT_GT(here, bounds.low);
    EXPECT_LT(here, bounds.high);
}

TEST(StackGuardTest, TheLimitTextNamesTheLimit)
{
    struct Row {
        SDepthLimit limit;
        const char* text;
    };
    const Row rows[] = {
        {{"objects nested too deeply", 100, 0}, "objects nested too deeply (limit is 100)"},
        {{"too many nested rules", limits::kMaxRuleDepth, 0},
         "too many nested rules (limit is 4096)"},
        {{"x", 0, 0}, "x (limit is 0)"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.limit.Text(), row.text);
        int depth = 0;
        int deepest = 0;
        try {
            NestUntilRefused(depth, row.limit, deepest);
        } catch (const SLimitError& e) {
            EXPECT_EQ(std::string(e.what()), row.text);
        }
        EXPECT_EQ(static_cast<std::size_t>(deepest), row.limit.maxDepth) << row.text;
        EXPECT_EQ(depth, 0) << row.text;
    }
}

TEST(StackGuardTest, NestingCountsLevelsAndUnwindingRestoresTheCount)
{
    const SDepthLimit limit{"levels nested too deeply", 3, 0};
    int depth = 0;
    {
        CDepthGuard first(depth, limit, Raise);
        EXPECT_EQ(depth, 1);
        {
            CDepthGuard second(depth, limit, Raise);
            CDepthGuard third(depth, limit, Raise);
            EXPECT_EQ(depth, 3);
            // A refused level leaves the count as it was.
            EXPECT_THROW(CDepthGuard(depth, limit, Raise), SLimitError);
            EXPECT_EQ(depth, 3);
        }
        EXPECT_EQ(depth, 1);
        // Room again after unwinding.
        CDepthGuard again(depth, limit, Raise);
        EXPECT_EQ(depth, 2);
    }
    EXPECT_EQ(depth, 0);

    // An exception thrown through guarded levels unwinds every one of them.
    int deepest = 0;
    EXPECT_THROW(NestUntilRefused(depth, limit, deepest), SLimitError);
    EXPECT_EQ(deepest, 3);
    EXPECT_EQ(depth, 0);
}

TEST(StackGuardTest, ARaiseThatReturnsStillRefusesTheLevel)
{
    const SDepthLimit limit{"levels nested too deeply", 0, 0};
    int depth = 0;
    std::string seen;
    try {
        CDepthGuard guard(depth, limit, [&](const std::string& text) { seen = text; });
        ADD_FAILURE() << "the level was entered";
    } catch (const CWhatError& e) {
        EXPECT_STREQ(e.what(), "levels nested too deeply (limit is 0)");
    }
    EXPECT_EQ(seen, "levels nested too deeply (limit is 0)");
    EXPECT_EQ(depth, 0);
}

// A stack reserve larger than the stack left refuses even the first level.
TEST(StackGuardTest, TooLittleStackLeftRefusesALevelBelowTheCount)
{
    const SDepthLimit limit{"levels nested too deeply", 10, utl::StackBytesLeft() + 4096};
    EXPECT_TRUE(limit.Reached(0));
    int depth = 0;
    std::string error;
    try {
        CDepthGuard guard(depth, limit, Raise);
    } catch (const SLimitError& e) {
        error = e.what();
    }
    // The count was not reached: the text names the stack.
    EXPECT_EQ(error, "levels nested too deeply (the thread's stack is exhausted)");
    EXPECT_EQ(depth, 0);
    EXPECT_FALSE((SDepthLimit{"levels", 10, 0}.Reached(9)));
    EXPECT_TRUE((SDepthLimit{"levels", 10, 0}.Reached(10)));
}

// With a count no input reaches, the measured stack alone stops a recursion
// on a small thread, with an error that names the stack and without a crash.
TEST(StackGuardTest, TheStackReserveStopsARecursionOnASmallThread)
{
    const SDepthLimit limit{"levels nested too deeply", 1000000000, limits::kStackReserve};
    int depth = 0;
    int deepest = 0;
    std::string error;
    RunOnThreadWithStack(kSmallThreadStack, [&] {
        try {
            NestUntilRefused(depth, limit, deepest);
        } catch (const SLimitError& e) {
            error = e.what();
        }
    });
    EXPECT_EQ(error, "levels nested too deeply (the thread's stack is exhausted)");
    EXPECT_EQ(depth, 0);
    // Refused once the reserve was reached: after many levels, before the stack's end.
    EXPECT_GT(deepest, 10);
    EXPECT_LT(static_cast<std::size_t>(deepest) * 512, kSmallThreadStack);
}

namespace {

// Nests `levels` frames of about 1 KiB, each through `WithStackLeft`; the
// deepest throws when `failAtBottom`. Answers the levels that returned, and
// records the smallest stack left that a frame saw.
__attribute__((noinline)) int NestOnSegments(int levels, bool failAtBottom, std::size_t& leastLeft)
{
    volatile char frame[1024];
    std::memset(const_cast<char*>(frame), 0, sizeof frame);
    leastLeft = std::min(leastLeft, utl::StackBytesLeft());
    if (levels == 0) {
        if (failAtBottom) throw SLimitError("bottom");
        return 0;
    }
    const int below =
        utl::WithStackLeft([&] { return NestOnSegments(levels - 1, failAtBottom, leastLeft); });
    frame[0] = frame[1];
    return below + 1;
}

}  // namespace

// A recursion that takes each level through `WithStackLeft` goes on on stack
// segments of its own when the thread's stack runs low: 20 000 levels of
// 1 KiB (80 times a small thread's stack) return on a 256 KiB thread, every
// frame with its stack measured (never less than the guards' reserve), and
// the thread's own bounds are back afterwards. An exception at the bottom
// reaches the caller through every segment, and the next deep recursion on
// the same thread runs again.
TEST(StackGuardTest, DeepRecursionGoesOnOnStackSegmentsOfTheHeap)
{
    constexpr int kLevels = 20000;
    RunOnThreadWithStack(kSmallThreadStack, [&] {
        const utl::SStackBounds before = utl::ThreadStackBounds();
        std::size_t leastLeft = SIZE_MAX;
        const std::size_t segments = utl::StackSegmentsRun();
        EXPECT_EQ(NestOnSegments(kLevels, false, leastLeft), kLevels);
        EXPECT_GT(utl::StackSegmentsRun(), segments);
        EXPECT_GE(leastLeft, limits::kStackReserve);
        // The thread's stack was used down to the switch: the last frame on
        // it lies within a few frames of that point, above or below it as
        // the frames happen to align (the thread's local storage, carved from
        // the same stack, moves them).
        EXPECT_LT(leastLeft, utl::kSegmentSwitchBytes + std::size_t{4} * 1024);
        EXPECT_EQ(utl::ThreadStackBounds().low, before.low);
        EXPECT_EQ(utl::ThreadStackBounds().high, before.high);

        std::size_t ignored = SIZE_MAX;
        EXPECT_THROW(NestOnSegments(kLevels, true, ignored), SLimitError);
        EXPECT_EQ(utl::ThreadStackBounds().low, before.low);
        EXPECT_EQ(NestOnSegments(kLevels, false, ignored), kLevels);
    });
}
