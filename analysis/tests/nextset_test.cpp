// Next sets: the tokens that can come right after a node inside its rule,
// and the bounded fixpoint that repeats the pass over a sub-grammar.
#include <gtest/gtest.h>

#include <string>

#include "analysis/tests/grammar_fixture.h"
#include "foundation/limits.h"
#include "foundation/whaterror.h"
#include "tests/support/bset_dump.h"
#include "tests/support/small_stack.h"

namespace {

class NextSetTest : public GrammarFixture {
protected:
    static std::string Next(CProduction* node) { return DumpBSet(*node->GetNextSet()); }
};

// t 7, u 8, a 9, b 10.
TEST_F(NextSetTest, TheLastNodeOfARuleGetsAnEmptyNextSet)
{
    // r: t u
    CProduction_LINK* r = Rule("r");
    CProduction_T* t = T("t", r);
    CProduction_T* u = T("u", r);
    Body(r, Seq({t, u}));
    Prepare();
    CompleteGraph();
    ASSERT_TRUE(NextSets());
    EXPECT_EQ(Next(t), "{8}");
    EXPECT_EQ(Next(u), "{}");
    EXPECT_EQ(m_sweeps, 1) << "complete in the first sweep: one sweep";
    EXPECT_EQ(m_errors.GetErrorCount(), 0);
}

TEST_F(NextSetTest, AnOptionAndTheTokenAfterIt)
{
    // r: a (u)? t
    CProduction_LINK* r = Rule("r");
    CProduction_T* a = T("a", r);
    Body(r, Seq({a, Opt(r, T("u", r)), T("t", r)}));
    Prepare();
    CompleteGraph();
    ASSERT_TRUE(NextSets());
    EXPECT_EQ(Next(a), "{7 8}");
}

TEST_F(NextSetTest, TheEndOfALoopBodySeesTheLoopAgainAndWhatFollowsIt)
{
    // r: (a t)+ b
    CProduction_LINK* r = Rule("r");
    CProduction_T* a = T("a", r);
    CProduction_T* t = T("t", r);
    Body(r, Seq({Plus(r, Seq({a, t})), T("b", r)}));
    Prepare();
    CompleteGraph();
    ASSERT_TRUE(NextSets());
    EXPECT_EQ(Next(t), "{9 10}");
    EXPECT_EQ(Next(a), "{7}");
}

TEST_F(NextSetTest, ACallOfANullableRuleAddsWhatFollowsTheCallNotTheRulesFollowSet)
{
    // q: (u)?;  r: a q t;  s: q b   -- FOLLOW(q) holds b, a's next set must not.
    CProduction_LINK* q = Rule("q");
    CProduction_LINK* r = Rule("r");
    CProduction_LINK* s = Rule("s");
    Body(q, Opt(q, T("u", q)));
    CProduction_T* a = T("a", r);
    CProduction_NT* call = Call(q);
    Body(r, Seq({a, call, T("t", r)}));
    Body(s, Seq({Call(q), T("b", s)}));
    Prepare();
    CompleteGraph();
    ASSERT_TRUE(NextSets());
    EXPECT_EQ(Next(a), "{7 8}");
    EXPECT_EQ(Next(call), "{7}");
}

TEST_F(NextSetTest, ABreakIsReadyOnceItsLoopIs)
{
    // r: ( t BREAK )* u
    CProduction_LINK* r = Rule("r");
    CProduction_BR* jump = Break(r);
    CProduction_OREP* loop = Star(r, Seq({T("t", r), jump}));
    jump->SetLoop(loop);
    Body(r, Seq({loop, T("u", r)}));
    Prepare();
    CompleteGraph();
    ASSERT_FALSE(jump->GetIsReady(ready::kNextSet));
    bool changed = false;
    bool allReady = true;
    CVisitorCompNextSet pass(&m_errors, &changed, &allReady);
    ASSERT_TRUE(pass(r));
    EXPECT_TRUE(loop->GetIsReady(ready::kNextSet));
    EXPECT_TRUE(jump->GetIsReady(ready::kNextSet)) << "made ready after the rule's walk";
}

TEST_F(NextSetTest, TwoDifferentSkipNodesAfterOneNodeAreReportedOnce)
{
    // r: t ( SKIP | SKIP | ) u   -- the nullable alternatives node can be
    // followed by either skip node.
    CProduction_LINK* r = Rule("r");
    CProduction_SKIP* first = Skip(r);
    CProduction_SKIP* second = Skip(r);
    CProduction_ALT* alt = Alt(r, {first, second, Empty(r)});
    Body(r, Seq({T("t", r), alt, T("u", r)}));
    Prepare();
    CompleteGraph();
    m_errors.Clear();  // what the first half said about the two skip nodes
    NextSets();
    ASSERT_EQ(Diagnostics().size(), 1u);
    EXPECT_EQ(Diagnostics()[0], " different SKIP-nodes are following | " + alt->GetName() +
                                    " | 0-0 | level 1 | page 5 | help 0 | field 2");
    EXPECT_EQ(alt->GetFollowSkipSym(), first->GetSym()) << "the first skip symbol stays";
}

TEST_F(NextSetTest, TheSweepsAreBoundedByALevelOneDiagnostic)
{
    CProduction_LINK* r = Rule("r");
    Body(r, Seq({T("t", r), T("u", r)}));
    Prepare();
    CompleteGraph();
    const std::size_t bound = NextSetSweepBound(m_heads, 4);
    EXPECT_EQ(bound, std::size_t{3} * 5 + limits::kNextSetSweepMargin)
        << "a head and two nodes, four tokens";
    EXPECT_FALSE(NextSets(0));
    ASSERT_EQ(m_errors.GetErrorCount(), 1);
    EXPECT_EQ(
        Line(m_errors.GetError(0)),
        "too many next-set sweeps (limit is 0) |  | 0-0 | level 1 | page 25 | help 0 | field 2");
    EXPECT_TRUE(m_errors.HasStrongErrors());
}

TEST_F(NextSetTest, AStopAtTheProgressEndsTheFixpoint)
{
    CProduction_LINK* r = Rule("r");
    Body(r, T("t", r));
    Prepare();
    CompleteGraph();
    int steps = 0;
    EXPECT_FALSE(CompAllNextSets(
        m_heads, &m_errors, [&] { return ++steps, false; }, 100));
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(m_errors.GetErrorCount(), 0);
}

TEST_F(NextSetTest, AVeryLongRuleGetsItsNextSetsOnASmallStack)
{
    // The walk would go one level deeper per node of a sequence: a rule body
    // is visited from its end, so its length costs no stack.
    CProduction_LINK* r = Rule("r");
    CProduction* chain = T("t", r);
    for (int i = 0; i < 3000; ++i) chain->SetNextLast(T(i % 2 ? "t" : "u", r));
    Body(r, chain);
    Prepare();
    CompleteGraph();
    std::string error;
    test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
        try {
            NextSets();
        } catch (const CWhatError& e) {
            error = e.what();
        }
    });
    EXPECT_EQ(error, "");
    // Each node's next set holds the token of the node after it.
    CProduction* second = chain->GetNextSibling();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(chain->GetNextSet()->Contains(second->GetSym()));
    EXPECT_FALSE(chain->GetNextSet()->Contains(chain->GetSym()));
    EXPECT_TRUE(second->GetNextSet()->Contains(chain->GetSym()));
}

TEST_F(NextSetTest, ANullRuleHeadIsAnInternalError)
{
    bool changed = false;
    bool allReady = true;
    CVisitorCompNextSet pass(&m_errors, &changed, &allReady);
    EXPECT_THROW(pass(nullptr), CWhatErrorInternal);
}

}  // namespace
