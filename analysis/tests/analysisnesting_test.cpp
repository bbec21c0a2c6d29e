// The analysis walks' two depth counts are the walking thread's own: a
// thread at a limit leaves another thread the whole depth, and each
// thread's limit still holds for that thread.
#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "analysis/analysisnesting.h"
#include "foundation/limits.h"
#include "foundation/whaterror.h"

namespace {

// How far a thread got: the levels it entered and the text of the level
// refused, if any.
struct SReached {
    std::size_t entered = 0;
    std::string refused;
};

// Tries to enter `levels` + 1 levels of `Guard` on the calling thread in a
// loop (the walk limit is far deeper than any test stack), calls `atDepth`
// there, then leaves them innermost first.
template <class Guard>
SReached EnterLevels(std::size_t levels, const std::function<void()>& atDepth)
{
    std::deque<std::optional<Guard>> entered;
    SReached reached;
    try {
        for (std::size_t i = 0; i <= levels; ++i) {
            std::optional<Guard>& level = entered.emplace_back();
            level.emplace();
        }
    } catch (const CWhatError& e) {
        reached.refused = e.what();
    }
    reached.entered = entered.size() - (reached.refused.empty() ? 0 : 1);
    atDepth();
    while (!entered.empty()) entered.pop_back();
    return reached;
}

struct SGuardRow {
    const char* what;
    std::size_t limit;
    std::function<SReached(std::size_t, const std::function<void()>&)> enter;
};

const SGuardRow kGuards[] = {
    {"production graph nested too deeply", static_cast<std::size_t>(limits::kMaxGraphNesting),
     EnterLevels<CAnalysisNestingGuard>},
    {"grammar analysis walk nested too deeply",
     static_cast<std::size_t>(limits::kMaxAnalysisWalkDepth), EnterLevels<CAnalysisWalkGuard>},
};

TEST(AnalysisNestingTest, AThreadAtTheLimitLeavesAnotherThreadItsWholeDepth)
{
    for (const SGuardRow& row : kGuards) {
        SCOPED_TRACE(row.what);
        const std::string limitText =
            std::string(row.what) + " (limit is " + std::to_string(row.limit) + ")";
        std::promise<void> full;
        std::promise<void> release;
        SReached holderReached;
        std::thread holder([&] {
            holderReached = row.enter(row.limit, [&] {
                full.set_value();
                release.get_future().wait();
            });
        });
        full.get_future().wait();
        // The holder is at the limit now; this thread has its own count.
        const SReached reached = row.enter(row.limit, [] {});
        release.set_value();
        holder.join();
        EXPECT_EQ(holderReached.entered, row.limit);
        EXPECT_EQ(holderReached.refused, limitText);
        EXPECT_EQ(reached.entered, row.limit);
        EXPECT_EQ(reached.refused, limitText);
        // Every level was given back: this thread gets as far again.
        const SReached again = row.enter(row.limit, [] {});
        EXPECT_EQ(again.entered, row.limit);
        EXPECT_EQ(again.refused, limitText);
    }
}

}  // namespace
