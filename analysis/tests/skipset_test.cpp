// Skip sets: what the predecessor of a skip or any-token node could meet at
// that position instead, and competing skip nodes (message 58).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/tests/grammar_fixture.h"
#include "foundation/bset.h"
#include "grammar/chainanswers.h"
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

// A skip node that begins an alternative, however many calls down, also
// stops at the tokens that begin the other alternatives of every rule on
// the way: rules asked from several callers and chains of such rules, as
// the analysis runs them (the rule answers kept for the whole round).
TEST_F(SkipSetTest, ALeadingSkipNodeTakesTheOtherAlternativesOfEveryCallerOnTheWay)
{
    struct SCase {
        const char* shape;
        std::vector<CProduction_SKIP*> skips;
        std::vector<const char*> added;  // the tokens each of `skips` gets from the round
    };
    std::vector<SCase> cases;
    {
        // c0: ( c1 | t );  c1: ( c2 | u );  c2: ( c3 | a );  c3: SKIP b
        std::vector<CProduction_LINK*> c;
        c.reserve(4);
        for (int n = 0; n < 4; ++n) c.push_back(Rule("c" + std::to_string(n)));
        const char* other[] = {"t", "u", "a"};
        for (int n = 0; n < 3; ++n) Body(c[n], Alt(c[n], {Call(c[n + 1]), T(other[n], c[n])}));
        CProduction_SKIP* skip = Skip(c[3]);
        Body(c[3], Seq({skip, T("b", c[3])}));
        cases.push_back({"a chain of calls in alternatives", {skip}, {"t", "u", "a"}});
    }
    {
        // p0: ( u | q );  p1: ( q | a );  q: SKIP b   -- before and after the call
        CProduction_LINK* p0 = Rule("p0");
        CProduction_LINK* p1 = Rule("p1");
        CProduction_LINK* q = Rule("q");
        Body(p0, Alt(p0, {T("u", p0), Call(q)}));
        Body(p1, Alt(p1, {Call(q), T("a", p1)}));
        CProduction_SKIP* skip = Skip(q);
        Body(q, Seq({skip, T("b", q)}));
        cases.push_back({"a rule called from two rules", {skip}, {"u", "a"}});
    }
    {
        // o0: ( o1 | t );  o1: o2;  o2: [ u ] SKIP b   -- through a call and an option
        CProduction_LINK* o0 = Rule("o0");
        CProduction_LINK* o1 = Rule("o1");
        CProduction_LINK* o2 = Rule("o2");
        Body(o0, Alt(o0, {Call(o1), T("t", o0)}));
        Body(o1, Call(o2));
        CProduction_SKIP* skip = Skip(o2);
        Body(o2, Seq({Opt(o2, T("u", o2)), skip, T("b", o2)}));
        cases.push_back({"a skip node behind an option", {skip}, {"t"}});
    }
    {
        // m0: ( m1 | t );  m1: ( SKIP a | SKIP a | ... )   -- more skip nodes
        // than a rule keeps: the walk is taken again
        CProduction_LINK* m0 = Rule("m0");
        CProduction_LINK* m1 = Rule("m1");
        CProduction_LINK* m2 = Rule("m2");
        Body(m0, Alt(m0, {Call(m1), T("t", m0)}));
        Body(m2, Alt(m2, {Call(m1), T("u", m2)}));
        CProduction_ALT* alternatives = Alt(m1, {});
        std::vector<CProduction_SKIP*> skips;
        for (int n = 0; n < 70; ++n) {
            skips.push_back(Skip(m1));
            alternatives->AddAlt(Seq({skips.back(), T("a", m1)}));
        }
        Body(m1, alternatives);
        cases.push_back({"a called rule with many skip nodes", skips, {"t", "u"}});
    }
    BeforeSkipSets();
    SkipSets();
    std::vector<std::vector<std::string>> expected;
    for (const SCase& c : cases) {
        std::vector<std::string> sets;
        for (CProduction_SKIP* skip : c.skips) {
            CBSet set = skip->GetAltsSet();
            for (const char* token : c.added) set.Add(Sym(token));
            sets.push_back(DumpBSet(set));
        }
        expected.push_back(sets);
    }
    {
        const CRuleAnswersPass answers;
        for (CProduction_LINK* head : m_heads) head->CompSkipSet(false);
    }
    for (std::size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(cases[n].shape);
        for (std::size_t k = 0; k < cases[n].skips.size(); ++k)
            EXPECT_EQ(DumpBSet(cases[n].skips[k]->GetAltsSet()), expected[n][k]) << k;
    }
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
