// Skip sets: what the predecessor of a skip or any-token node could meet at
// that position instead, and competing skip nodes (message 58).
#include <gtest/gtest.h>

#include <string>
#include <utility>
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

// The tokens that compete with the skip nodes a call leads to reach each of
// those nodes, however many calls down and from every call of the rule, and
// no skip node that does not lead: asked as the analysis asks, while the
// answers of the rules are kept for the whole round.
TEST_F(SkipSetTest, CompetingTokensReachTheLeadingSkipNodesOfACallFromEveryCall)
{
    constexpr int32_t kFirst = 40;  // two token numbers no node holds
    constexpr int32_t kSecond = 41;
    struct SCase {
        const char* shape;
        std::vector<std::pair<CProduction_NT*, int32_t>> asks;  // each call is given its token
        std::vector<CProduction_SKIP*> leading;                 // these get every token asked
        std::vector<CProduction_SKIP*> others;                  // these get none
    };
    std::vector<SCase> cases;
    {
        // c0: ( c1 | t );  c1: ( c2 | u );  c2: SKIP b SKIP   -- asked from both calls
        CProduction_LINK* c0 = Rule("c0");
        CProduction_LINK* c1 = Rule("c1");
        CProduction_LINK* c2 = Rule("c2");
        CProduction_NT* call1 = Call(c1);
        CProduction_NT* call2 = Call(c2);
        Body(c0, Alt(c0, {call1, T("t", c0)}));
        Body(c1, Alt(c1, {call2, T("u", c1)}));
        CProduction_SKIP* first = Skip(c2);
        CProduction_SKIP* last = Skip(c2);
        Body(c2, Seq({first, T("b", c2), last}));
        cases.push_back({"a chain of calls in alternatives",
                         {{call1, kFirst}, {call2, kSecond}},
                         {first},
                         {last}});
    }
    {
        // p0: ( u | q );  p1: q a;  q: [ t ] SKIP b   -- two callers, an option
        CProduction_LINK* p0 = Rule("p0");
        CProduction_LINK* p1 = Rule("p1");
        CProduction_LINK* q = Rule("q");
        CProduction_NT* fromP0 = Call(q);
        CProduction_NT* fromP1 = Call(q);
        Body(p0, Alt(p0, {T("u", p0), fromP0}));
        Body(p1, Seq({fromP1, T("a", p1)}));
        CProduction_SKIP* skip = Skip(q);
        Body(q, Seq({Opt(q, T("t", q)), skip, T("b", q)}));
        cases.push_back(
            {"a rule called from two rules", {{fromP0, kFirst}, {fromP1, kSecond}}, {skip}, {}});
    }
    {
        // m0: m1;  m1: ( SKIP a | SKIP a | ... )   -- more skip nodes than a
        // rule keeps: the walk is taken each time
        CProduction_LINK* m0 = Rule("m0");
        CProduction_LINK* m1 = Rule("m1");
        CProduction_NT* call = Call(m1);
        Body(m0, call);
        CProduction_ALT* alternatives = Alt(m1, {});
        std::vector<CProduction_SKIP*> skips;
        skips.reserve(70);
        for (int n = 0; n < 70; ++n) {
            skips.push_back(Skip(m1));
            alternatives->AddAlt(Seq({skips.back(), T("a", m1)}));
        }
        Body(m1, alternatives);
        cases.push_back(
            {"a called rule with many skip nodes", {{call, kFirst}, {call, kSecond}}, skips, {}});
    }
    BeforeSkipSets();
    SkipSets();
    const CRuleAnswersPass answers;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.shape);
        for (CProduction_SKIP* skip : c.leading) ASSERT_FALSE(skip->GetAltsSet().Contains(kFirst));
        for (const auto& [call, token] : c.asks) {
            CBSet set;
            set.Add(token);
            EXPECT_FALSE(call->SkipAltsSetAdd(set));
        }
        std::vector<int32_t> asked;
        for (const auto& ask : c.asks) asked.push_back(ask.second);
        for (CProduction_SKIP* skip : c.leading) {
            for (const int32_t token : asked)
                EXPECT_TRUE(skip->GetAltsSet().Contains(token)) << token;
        }
        for (CProduction_SKIP* skip : c.others) {
            EXPECT_FALSE(skip->GetAltsSet().Contains(kFirst));
            EXPECT_FALSE(skip->GetAltsSet().Contains(kSecond));
        }
    }
}

// An any-token node that a call in an alternative leads to, however many
// calls down, gives up the tokens that begin the caller's other
// alternatives, from every caller; rules that lead to no such node, asked
// again from other callers, give up nothing. Asked as the analysis asks,
// while the answers of the rules are kept for the whole round.
TEST_F(SkipSetTest, AnAnyNodeACallLeadsToGivesUpTheOtherAlternativesOfEveryCaller)
{
    // p0: ( q | t );  p1: ( u | q );  q: r;  r: ANY b   -- an any-token node
    // n0: ( m | t );  n1: ( u | m );  m: a b            -- none
    CProduction_LINK* p0 = Rule("p0");
    CProduction_LINK* p1 = Rule("p1");
    CProduction_LINK* q = Rule("q");
    CProduction_LINK* r = Rule("r");
    CProduction_LINK* n0 = Rule("n0");
    CProduction_LINK* n1 = Rule("n1");
    CProduction_LINK* m = Rule("m");
    Body(p0, Alt(p0, {Call(q), T("t", p0)}));
    Body(p1, Alt(p1, {T("u", p1), Call(q)}));
    Body(q, Call(r));
    CProduction_ANY* any = Any(r);
    Body(r, Seq({any, T("b", r)}));
    Body(n0, Alt(n0, {Call(m), T("t", n0)}));
    Body(n1, Alt(n1, {T("u", n1), Call(m)}));
    CProduction_T* a = T("a", m);
    Body(m, Seq({a, T("b", m)}));
    BeforeSkipSets();
    ASSERT_TRUE(any->GetFirstSet()->Contains(Sym("t"))) << DumpBSet(*any->GetFirstSet());
    ASSERT_TRUE(any->GetFirstSet()->Contains(Sym("u"))) << DumpBSet(*any->GetFirstSet());
    const std::string untouched = DumpBSet(*a->GetFirstSet());
    {
        const CRuleAnswersPass answers;
        m_driver->AnySets(false);
    }
    EXPECT_FALSE(any->GetFirstSet()->Contains(Sym("t"))) << DumpBSet(*any->GetFirstSet());
    EXPECT_FALSE(any->GetFirstSet()->Contains(Sym("u"))) << DumpBSet(*any->GetFirstSet());
    EXPECT_TRUE(any->GetFirstSet()->Contains(Sym("a"))) << DumpBSet(*any->GetFirstSet());
    EXPECT_EQ(DumpBSet(*a->GetFirstSet()), untouched);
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
