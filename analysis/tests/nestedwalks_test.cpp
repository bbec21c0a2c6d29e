// The passes that follow a rule's nesting: a rule whose loops, options,
// alternatives and IF branches nest hundreds deep is completed, checked and
// given its BREAK follows on a host thread with a small stack, and none of
// these passes goes on on a stack segment of the heap: the nesting costs
// heap only. A BREAK at the bottom of the nesting still leaves its loop.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/tests/grammar_fixture.h"
#include "foundation/stackguard.h"
#include "tests/support/bset_dump.h"
#include "tests/support/small_stack.h"

namespace {

class NestedWalksTest : public GrammarFixture {};

// t 7, u 8, a 9, b 10.
TEST_F(NestedWalksTest, DeepNestingIsCompletedAndCheckedOnASmallStackWithoutStackSegments)
{
    constexpr int kLevels = 300;
    CProduction_LINK* r = Rule("r");
    // r: ( t ( ... ( a BREAK | b ) ... )? )* u, the levels taking turns
    // between an option, an alternative and an IF branch.
    CProduction* t = T("t", r);
    CProduction_BR* jump = Break(r);
    CProduction* a = T("a", r);
    CProduction* inner = Alt(r, {Seq({a, jump}), T("b", r)});
    for (int level = 0; level < kLevels; ++level) {
        switch (level % 3) {
        case 0:
            inner = Opt(r, inner);
            break;
        case 1:
            inner = Alt(r, {Seq({T("a", r), inner}), T("b", r)});
            break;
        default:
            inner = If(r, inner);
            break;
        }
    }
    CProduction_OREP* loop = Star(r, Seq({t, inner}));
    jump->SetLoop(loop);
    Body(r, Seq({loop, T("u", r)}));
    Prepare();
    ASSERT_TRUE(NextSets());
    const CBSet before = *a->GetNextSet();
    std::vector<std::size_t> segments;
    test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
        std::size_t start = utl::StackSegmentsRun();
        const auto passed = [&] {
            segments.push_back(utl::StackSegmentsRun() - start);
            start = utl::StackSegmentsRun();
        };
        CompleteGraph();
        passed();
        BreakNexts();
        passed();
        (void)CheckLL1();
        passed();
    });
    EXPECT_EQ(segments, (std::vector<std::size_t>{0, 0, 0}));
    // The BREAK at the bottom leaves the loop: the `a` right before it
    // gains what follows the loop.
    EXPECT_EQ(DumpBSet(*a->GetNextSet() - before), "{8}");
}

}  // namespace
