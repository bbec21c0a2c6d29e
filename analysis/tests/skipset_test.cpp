// Skip sets: what the predecessor of a skip or any-token node could meet at
// that position instead, and competing skip nodes (message 58).
#include <gtest/gtest.h>

#include <string>

#include "analysis/tests/grammar_fixture.h"
#include "foundation/stackguard.h"
#include "foundation/whaterror.h"
#include "tests/support/bset_dump.h"
#include "tests/support/small_stack.h"

namespace {

class SkipSetTest : public GrammarFixture {
protected:
    // Everything before the skip-set pass; the diagnostics of the earlier
    // passes are dropped, so only this pass's remain.
    void BeforeSkipSets()
    {
        Prepare();
        CompleteGraph();
        ASSERT_TRUE(NextSets());
        BreakNexts();
        m_errors.Clear();
    }
};

// t 7, u 8, a 9, b 10.
TEST_F(SkipSetTest, ARuleLeadingWithASkipNode)
{
    // r: (u)? SKIP t   -- r leads with the skip node through the option; the
    // option puts the head back as the predecessor.
    CProduction_LINK* r = Rule("r");
    CProduction_SKIP* skip = Skip(r);
    Body(r, Seq({Opt(r, T("u", r)), skip, T("t", r)}));
    BeforeSkipSets();
    SkipSets();
    EXPECT_EQ(r->GetNextSkipSym(), skip->GetSym());
    EXPECT_EQ(DumpBSet(skip->GetAltsSet()), DumpBSet(*r->GetNextSet()));
    EXPECT_TRUE(skip->GetAltsSet().Contains(8)) << DumpBSet(skip->GetAltsSet());
    EXPECT_EQ(m_errors.GetErrorCount(), 0);
}

TEST_F(SkipSetTest, AnOptionPutsThePredecessorBack)
{
    // r: t (u)? SKIP   -- the skip node's predecessor is t, not u.
    CProduction_LINK* r = Rule("r");
    CProduction_T* t = T("t", r);
    CProduction_SKIP* skip = Skip(r);
    Body(r, Seq({t, Opt(r, T("u", r)), skip}));
    BeforeSkipSets();
    SkipSets();
    EXPECT_EQ(DumpBSet(skip->GetAltsSet()), DumpBSet(*t->GetNextSet()));
    EXPECT_TRUE(skip->GetAltsSet().Contains(8));
}

TEST_F(SkipSetTest, ACallWalksTheCalledRuleWithThePendingPredecessor)
{
    // q: (SKIP b)?;  r: t q SKIP   -- the walk enters q with t pending, so
    // q's skip node is linked to t; t cannot be followed by both skip
    // nodes: 58 once, at t.
    CProduction_LINK* q = Rule("q");
    CProduction_LINK* r = Rule("r");
    CProduction_SKIP* inner = Skip(q);
    Body(q, Opt(q, Seq({inner, T("b", q)})));
    CProduction_T* t = T("t", r);
    CProduction_SKIP* outer = Skip(r);
    Body(r, Seq({t, Call(q), outer}));
    BeforeSkipSets();
    SkipSets();
    const std::string at = std::to_string(t->GetSourcePosition());
    ASSERT_EQ(Diagnostics().size(), 1u);
    EXPECT_EQ(Diagnostics()[0], " contains competing SKIP nodes | r | " + at + "-" + at +
                                    " | level 1 | page 5 | help 1500007 | field 2");
    EXPECT_EQ(DumpBSet(inner->GetAltsSet()), DumpBSet(*t->GetNextSet()))
        << "the inner skip node takes the caller's next set all the same";
}

TEST_F(SkipSetTest, AnAnyNodesAlternativesNeverHoldAny)
{
    // r: t ANY
    CProduction_LINK* r = Rule("r");
    CProduction_T* t = T("t", r);
    CProduction_ANY* any = Any(r);
    Body(r, Seq({t, any}));
    BeforeSkipSets();
    ASSERT_TRUE(t->GetNextSet()->Contains(3)) << DumpBSet(*t->GetNextSet());
    SkipSets();
    CBSet expected = *t->GetNextSet();
    expected.Remove(3);
    EXPECT_EQ(DumpBSet(any->GetAltsSet()), DumpBSet(expected));
}

TEST_F(SkipSetTest, NothingBehindABreakIsWalked)
{
    // r: ( t BREAK SKIP )* u
    CProduction_LINK* r = Rule("r");
    CProduction_BR* jump = Break(r);
    CProduction_SKIP* skip = Skip(r);
    CProduction_OREP* loop = Star(r, Seq({T("t", r), jump, skip}));
    jump->SetLoop(loop);
    Body(r, Seq({loop, T("u", r)}));
    BeforeSkipSets();
    SkipSets();
    EXPECT_EQ(DumpBSet(skip->GetAltsSet()), "{}");
}

TEST_F(SkipSetTest, ARecursiveCallEndsItsBranchOfTheWalk)
{
    // r: t r SKIP | u   -- the call of r inside r is walked once; the skip
    // node's predecessor is then the call.
    CProduction_LINK* r = Rule("r");
    CProduction_SKIP* skip = Skip(r);
    CProduction_NT* call = Call(r);
    Body(r, Alt(r, {Seq({T("t", r), call, skip}), T("u", r)}));
    BeforeSkipSets();
    CVisitorCompSkipSet pass(&m_errors);
    EXPECT_TRUE(pass(r));
    EXPECT_EQ(DumpBSet(skip->GetAltsSet()), DumpBSet(*call->GetNextSet()));
}

// A long chain of calls costs heap, not the thread's stack: on a thread with
// a small stack the walk follows it to its end, and keeps to that stack.
TEST_F(SkipSetTest, ALongChainOfCallsIsWalkedOnASmallStack)
{
    // r0: t r1;  r1: r2;  ...  rN: SKIP u  -- with t pending (a skip node
    // follows it), the walk from r0 follows every call. The walk reads only
    // t's next skip symbol of the earlier passes' results, given here.
    const int kRules = 20000;
    std::vector<CProduction_LINK*> rules;
    rules.reserve(kRules);
    for (int n = 0; n < kRules; ++n) rules.push_back(Rule("r" + std::to_string(n)));
    CProduction_T* t = T("t", rules[0]);
    Body(rules[0], Seq({t, Call(rules[1])}));
    for (int n = 1; n + 1 < kRules; ++n) Body(rules[n], Call(rules[n + 1]));
    CProduction_SKIP* skip = Skip(rules[kRules - 1]);
    Body(rules[kRules - 1], Seq({skip, T("u", rules[kRules - 1])}));
    t->SetNextSkipSym(skip->GetSym());
    std::string error;
    bool walked = false;
    std::size_t segments = 0;
    test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
        const std::size_t before = utl::StackSegmentsRun();
        try {
            CVisitorCompSkipSet pass(&m_errors);
            walked = pass(rules[0]);
        } catch (const CWhatError& e) {
            error = e.what();
        }
        segments = utl::StackSegmentsRun() - before;
    });
    EXPECT_EQ(error, "");
    EXPECT_TRUE(walked);
    EXPECT_EQ(segments, 0U);
}

}  // namespace
