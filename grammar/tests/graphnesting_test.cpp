// The graph nesting count is the walking thread's own: a walk on one thread
// that has reached the limit leaves a walk on another thread its whole
// depth, and a walk that fails gives back every level it entered.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "foundation/limits.h"
#include "foundation/whaterror.h"
#include "grammar/graphnesting.h"
#include "tests/support/analysis_driver.h"
#include "tests/support/graph_builder.h"

namespace {

// A head whose body nests `levels` optional structures around a terminal.
CProduction_LINK* Nested(CGraphBuilder& b, int levels)
{
    CProduction* inner = b.Terminal("t", 4);
    for (int i = 0; i < levels; ++i) inner = b.Make<CProduction_OPT>(inner, 0, nullptr);
    CProduction_LINK* head = b.Head("Deep");
    head->SetFirstChild(inner);
    return head;
}

// Enters `levels` levels on the calling thread, calls `atDepth` there, and
// leaves them again.
void HoldLevels(int levels, const std::function<void()>& atDepth)
{
    if (levels == 0) {
        atDepth();
        return;
    }
    CGraphNestingGuard level;
    HoldLevels(levels - 1, atDepth);
}

TEST(GraphNestingTest, AThreadAtTheLimitLeavesAnotherThreadsWalkItsWholeDepth)
{
    CGraphBuilder b;
    CProduction_LINK* deepest = Nested(b, limits::kMaxGraphNesting - 1);
    std::promise<void> full;
    std::promise<void> release;
    std::string beyond;
    std::thread holder([&] {
        HoldLevels(limits::kMaxGraphNesting, [&] {
            try {
                CGraphNestingGuard oneMore;
            } catch (const CWhatError& e) {
                beyond = e.what();
            }
            full.set_value();
            release.get_future().wait();
        });
    });
    full.get_future().wait();
    EXPECT_EQ(beyond, "production graph nested too deeply (limit is " +
                          std::to_string(limits::kMaxGraphNesting) + ")");
    EXPECT_NO_THROW(deepest->ResetToDefault());
    release.set_value();
    holder.join();
}

TEST(GraphNestingTest, TwoThreadsAnalyseDeepGraphsAtOnceAndAFailedWalkLeavesNoDepth)
{
    // Each thread walks a graph one level too deep, then analyses one that
    // just fits with every pass, twice.
    const auto work = [](std::string& failures) {
        for (int round = 0; round < 2; ++round) {
            CGraphBuilder b;
            CProduction_LINK* tooDeep = Nested(b, limits::kMaxGraphNesting + 1);
            CProduction_LINK* fits = Nested(b, limits::kMaxGraphNesting - 1);
            try {
                tooDeep->ResetToDefault();
                failures += "no limit error; ";
            } catch (const CWhatError& e) {
                if (std::string(e.what()).find("nested too deeply") == std::string::npos)
                    failures += std::string(e.what()) + "; ";
            }
            try {
                CAnalysisDriver driver({fits});
                driver.Run();
            } catch (const std::exception& e) {
                failures += std::string(e.what()) + "; ";
            }
            if (!fits->GetFirstChild()->IsNullableNode()) failures += "not analysed; ";
        }
    };
    std::string first;
    std::string second;
    std::thread one([&] { work(first); });
    std::thread two([&] { work(second); });
    one.join();
    two.join();
    EXPECT_EQ(first, "");
    EXPECT_EQ(second, "");
}

}  // namespace
