// The passes that follow a rule's nesting: a rule whose loops, options,
// alternatives and IF branches nest hundreds deep is generated, given its
// follow nodes, rule-end marks and skip symbols, completed, checked and
// given its BREAK follows on a host thread with a small stack, and none of
// these passes goes on on a stack segment of the heap: the nesting costs
// heap only. A BREAK at the bottom of the nesting still leaves its loop.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "analysis/tests/grammar_fixture.h"
#include "analysis/visitorcompfollownode.h"
#include "analysis/visitorcompisatruleend.h"
#include "analysis/visitorgengraph.h"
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

// The first passes of the analysis, nested deeper than a walk on the C++
// stack could go on 256 KiB. (The walks for the tokens before an any-token
// node count the levels of the nesting they start in and of the nesting
// they enter from the top again, so the fixture's first half stays below
// half the limit.)
TEST_F(NestedWalksTest, DeepNestingIsGeneratedFollowedAndMarkedOnASmallStackWithoutStackSegments)
{
    constexpr int kLevels = 480;
    CProduction_LINK* r = Rule("r");
    // r: ( ( ... ( SKIP a )? ... | b ) )*, each level first in its chain, the
    // levels taking turns between an option, an alternative and an IF branch,
    // so the SKIP at the bottom leads every level.
    CProduction_SKIP* skip = Skip(r);
    CProduction* a = T("a", r);
    CProduction* bottom = Opt(r, Seq({skip, a}));
    CProduction* inner = bottom;
    for (int level = 0; level < kLevels; ++level) {
        switch (level % 3) {
        case 0:
            inner = Alt(r, {inner, T("b", r)});
            break;
        case 1:
            inner = If(r, inner);
            break;
        default:
            inner = Opt(r, inner);
            break;
        }
    }
    CProduction_OREP* loop = Star(r, inner);
    Body(r, loop);
    std::vector<std::size_t> segments;
    const auto onSmallStack = [&](const std::function<void()>& pass) {
        test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
            const std::size_t start = utl::StackSegmentsRun();
            pass();
            segments.push_back(utl::StackSegmentsRun() - start);
        });
    };
    onSmallStack([&] {
        CVisitorGenGraph generate;
        generate(r);
    });
    onSmallStack([&] {
        CVisitorCompFollowNode follow;
        follow(r);
    });
    // Each node is linked to the structure it stands in, and the chain at the
    // bottom goes on at the loop around the whole nesting.
    EXPECT_EQ(a->GetParent(), bottom);
    EXPECT_EQ(skip->GetParent(), bottom);
    EXPECT_EQ(a->GetFollow(), loop);
    EXPECT_EQ(loop->GetParent(), r);
    Prepare();
    onSmallStack([&] {
        CVisitorCompIsAtRuleEnd mark;
        mark(r);
    });
    bool changed = false;
    onSmallStack([&] { r->CompSkipSym(changed, &m_errors); });
    EXPECT_EQ(segments, (std::vector<std::size_t>{0, 0, 0, 0}));
    // The rule can end after the bottom's last token, and the SKIP there
    // gives its symbol to every level up to the loop: the pass over the deep
    // nesting agrees with the first half's, and finds no second symbol.
    EXPECT_TRUE(a->IsAtRuleEnd());
    EXPECT_FALSE(changed);
    EXPECT_EQ(bottom->GetSkipSym(), skip->GetSym());
    EXPECT_EQ(inner->GetSkipSym(), skip->GetSym());
    EXPECT_EQ(loop->GetSkipSym(), skip->GetSym());
    EXPECT_TRUE(Diagnostics().empty());
}

}  // namespace
