// Nullability, FIRST, FOLLOW and ANY sets and skip symbols as the two
// analysis operations leave them.
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/tests/analysis_fixture.h"

namespace {

// The tokens of the expression grammar.
enum : int32_t {
    kLparen = 10,
    kRparen,
    kPlus,
    kMinus,
    kTimes,
    kDivide,
    kIdent,
    kNumber,
};

const std::map<int32_t, std::string> kNames = {{morva::kTokenEof, "EOF"},
                                               {morva::kTokenEps, "EPS"},
                                               {kLparen, "("},
                                               {kRparen, ")"},
                                               {kPlus, "+"},
                                               {kMinus, "-"},
                                               {kTimes, "*"},
                                               {kDivide, "/"},
                                               {kIdent, "ident"},
                                               {kNumber, "number"}};

class SymbolSetsTest : public AnalysisFixture {
protected:
    // Both operations, the start rule taking EOF in between as the engine does.
    void Analyse(CProduction_LINK* start)
    {
        ASSERT_TRUE(m_analysis.CompSymbolSets(true));
        start->AddEof();
        bool ok = false;
        ASSERT_TRUE(m_analysis.CompSymbolSets(false, false, false, false, true, &ok));
        EXPECT_TRUE(ok);
    }
    static std::string First(CProduction_LINK* rule)
    {
        return DumpNamedSet(*rule->GetFirstSet(), kNames);
    }
    // The rule's own FOLLOW set united with its united FOLLOW set.
    static std::string Follow(CProduction_LINK* rule)
    {
        CBSet set = rule->CProduction::GetFollowSet();
        set.Unite(rule->GetUnitedFollowSet());
        return DumpNamedSet(set, kNames);
    }
};

}  // namespace

TEST_F(SymbolSetsTest, TheTextbookExpressionGrammarGetsTheTextbookSets)
{
    // expr: term (("+" | "-") term)*
    // term: factor (("*" | "/") factor)*
    // factor: "(" expr ")" | ident | number
    CProduction_LINK* expr = Rule("expr");
    CProduction_LINK* term = Rule("term");
    CProduction_LINK* factor = Rule("factor");
    Body(expr, {Call(term), ORep(Seq({Alt({T("Plus", kPlus), T("Minus", kMinus)}), Call(term)}))});
    Body(term, {Call(factor),
                ORep(Seq({Alt({T("Times", kTimes), T("Divide", kDivide)}), Call(factor)}))});
    Body(factor, {Alt({Seq({T("Lparen", kLparen), Call(expr), T("Rparen", kRparen)}),
                       T("ident", kIdent), T("number", kNumber)})});
    Start({expr, term, factor});
    Analyse(expr);

    EXPECT_EQ(Diagnostics(), std::vector<std::string>{});
    for (CProduction_LINK* rule : {expr, term, factor}) {
        SCOPED_TRACE(rule->GetName());
        EXPECT_EQ(First(rule), "{( ident number}");
        EXPECT_FALSE(rule->IsNullableNextGraph());
        EXPECT_TRUE(rule->GetIsReady(ready::kRuleFirst | ready::kNextSet));
    }
    EXPECT_EQ(Follow(expr), "{EOF )}");
    EXPECT_EQ(Follow(term), "{EOF ) + -}");
    EXPECT_EQ(Follow(factor), "{EOF ) + - * /}");
}

TEST_F(SymbolSetsTest, AnEndChainCarriesTheFollowSetsDownAndEmptiesTheAuxiliarySets)
{
    // S: A ";" T U    A: "a" B    B: "b" C    C: "c"    T: "t" C "!"    U: "u" B "?"
    CProduction_LINK* s = Rule("S");
    CProduction_LINK* a = Rule("A");
    CProduction_LINK* b = Rule("B");
    CProduction_LINK* c = Rule("C");
    CProduction_LINK* t = Rule("T");
    CProduction_LINK* u = Rule("U");
    Body(s, {Call(a), T("semi", 30), Call(t), Call(u)});
    Body(a, {T("a", 31), Call(b)});
    Body(b, {T("b", 32), Call(c)});
    Body(c, {T("c", 33)});
    Body(t, {T("t", 34), Call(c), T("bang", 35)});
    Body(u, {T("u", 37), Call(b), T("query", 36)});
    Start({s, a, b, c, t, u});
    Analyse(s);
    EXPECT_EQ(DumpBSet(a->CProduction::GetFollowSet()), "{30}");
    EXPECT_EQ(DumpBSet(b->CProduction::GetFollowSet()), "{36}");
    EXPECT_EQ(DumpBSet(c->CProduction::GetFollowSet()), "{35}");
    EXPECT_EQ(DumpBSet(b->GetUnitedFollowSet()), "{30}");
    EXPECT_EQ(DumpBSet(c->GetUnitedFollowSet()), "{30 36}") << "B's and A's";
    for (CProduction_LINK* rule : {s, a, b, c, t, u}) {
        SCOPED_TRACE(rule->GetName());
        EXPECT_EQ(DumpBSet(rule->GetAuxNtSet()), "{}");
        EXPECT_TRUE(rule->GetIsReady(ready::kNextSet));
    }
}

TEST_F(SymbolSetsTest, TwoRulesEndingInEachOtherTerminateWithEachOthersFollowSet)
{
    // S: A "x" B "y"    A: "a" [ B ]    B: "b" [ A ]
    CProduction_LINK* s = Rule("S");
    CProduction_LINK* a = Rule("A");
    CProduction_LINK* b = Rule("B");
    Body(s, {Call(a), T("x", 30), Call(b), T("y", 31)});
    Body(a, {T("a", 32), Opt(Call(b))});
    Body(b, {T("b", 33), Opt(Call(a))});
    Start({s, a, b});
    Analyse(s);
    CBSet fa = a->CProduction::GetFollowSet();
    fa.Unite(a->GetUnitedFollowSet());
    CBSet fb = b->CProduction::GetFollowSet();
    fb.Unite(b->GetUnitedFollowSet());
    EXPECT_EQ(DumpBSet(fa), "{30 31}");
    EXPECT_EQ(DumpBSet(fb), "{30 31}");
}

TEST_F(SymbolSetsTest, CompletingOneRuleMergesItsEndsAndEmptiesOnlyItsOwnAuxiliarySet)
{
    // A: "a" B    B: "b" C    C: "c", A followed by "!" in S.
    CProduction_LINK* s = Rule("S");
    CProduction_LINK* a = Rule("A");
    CProduction_LINK* b = Rule("B");
    CProduction_LINK* c = Rule("C");
    Body(s, {Call(a), T("bang", 30)});
    Body(a, {T("a", 31), Call(b)});
    Body(b, {T("b", 32), Call(c)});
    Body(c, {T("c", 33)});
    Start({s, a, b, c});
    ASSERT_TRUE(m_analysis.CompSymbolSets(true));
    CProdVisitedSet visited;
    for (CProduction_LINK* rule : {s, a, b, c}) {
        if (rule->GetFirstChild() != nullptr) rule->GetFirstChild()->CompNTFollowSet(rule, visited);
    }
    CCompSymbolSets::VisitedRules completed;
    m_analysis.Complete(c, c, completed);
    EXPECT_EQ(DumpBSet(c->GetUnitedFollowSet()), "{30}");
    EXPECT_EQ(DumpBSet(c->GetAuxNtSet()), "{}");
    EXPECT_EQ(DumpBSet(b->GetAuxNtSet()), "{" + std::to_string(a->GetSym()) + "}");
    EXPECT_EQ(completed.size(), 3u);  // C, B and A were entered
}

TEST_F(SymbolSetsTest, EveryAnyNodeStartsWithAllTokensOfTheSubGrammar)
{
    CProduction_LINK* s = Rule("S");
    Body(s, {T("a", 30), T("b", 31)});
    Start({s});
    m_store.GetAllSubTokensSet().Add(30);
    m_store.GetAllSubTokensSet().Add(31);
    CProduction_ANY* any = Owned(m_store.Register(Any(40)));
    m_analysis.SetupAnys();
    EXPECT_EQ(*any->GetFirstSet(), m_store.GetAllSubTokensSet());
    EXPECT_TRUE(any->GetFirstSet()->Contains(30));
    EXPECT_TRUE(any->GetFirstSet()->Contains(31));
}

TEST_F(SymbolSetsTest, CompetingSkipNodesAreReportedOncePerConflictingNode)
{
    // r: ( SKIP7 | SKIP8 ) "x" ( SKIP9 | SKIP10 ) "y"
    CProduction_LINK* r = Rule("r");
    CProduction_ALT* first = Alt({Skip(7), Skip(8)});
    CProduction_ALT* second = Alt({Skip(9), Skip(10)});
    Body(r, {first, T("x", 30), second, T("y", 31)});
    Start({r});
    ASSERT_TRUE(m_analysis.CompSymbolSets(true));
    bool ok = true;
    ASSERT_TRUE(m_analysis.CompSymbolSets(false, false, false, false, true, &ok));
    EXPECT_FALSE(ok) << "the errors make the ok flag false";
    auto line = [](int32_t position) {
        const std::string at = std::to_string(position);
        return " contains competing SKIP nodes | rule=r pos=" + at + "-" + at +
               " field=2 page=5 level=1 help=1500007";
    };
    // The skip symbols report each structure once; the skip sets computed
    // afterwards add their own report where a node's skip set competes.
    const std::vector<std::string> found = Diagnostics();
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(found.begin(), found.begin() + 2),
              (std::vector<std::string>{line(first->GetSourcePosition()),
                                        line(second->GetSourcePosition())}));
    EXPECT_EQ(std::count(found.begin(), found.end(), line(first->GetSourcePosition())), 1);
    EXPECT_EQ(std::count(found.begin(), found.end(), line(second->GetSourcePosition())), 1);
}

TEST_F(SymbolSetsTest, NullableNodesAndRulesGetFinalFlags)
{
    // r: [ "a" ] { "b" }  n: ( "c" | {action} )
    CProduction_LINK* r = Rule("r");
    CProduction_LINK* n = Rule("n");
    CProduction_OPT* opt = Opt(T("a", 30));
    CProduction_OREP* rep = ORep(T("b", 31));
    Body(r, {opt, rep, Call(n)});
    CProduction_ALT* alt = Alt({T("c", 32), Sem()});
    Body(n, {alt});
    Start({r, n});
    ASSERT_TRUE(m_analysis.CompSymbolSets(true));
    for (CProduction* node : {static_cast<CProduction*>(opt), static_cast<CProduction*>(rep),
                              static_cast<CProduction*>(alt)}) {
        EXPECT_TRUE(node->IsNullableNode());
        EXPECT_TRUE(node->IsNullableNextGraph());
    }
    EXPECT_TRUE(r->IsNullableNextGraph());
    EXPECT_TRUE(n->IsNullableNextGraph());
}

TEST_F(SymbolSetsTest, CallsOfRulesThatWaitForEachOtherGetFinalFlags)
{
    // s: "s" a [ c ]   a: "x" b | {action}   b: "y" a a   c: "(" c ")" | {action}
    // No order of the rules has every callee before its callers, so a call's
    // flags are only final once its rule is asked after its callee's.
    CProduction_LINK* s = Rule("s");
    CProduction_LINK* a = Rule("a");
    CProduction_LINK* b = Rule("b");
    CProduction_LINK* c = Rule("c");
    CProduction_NT* sCallsA = Call(a);
    CProduction_NT* sCallsC = Call(c);
    Body(s, {T("s", 30), sCallsA, Opt(sCallsC)});
    CProduction_NT* aCallsB = Call(b);
    Body(a, {Alt({Seq({T("x", 31), aCallsB}), Sem()})});
    CProduction_NT* bCallsA = Call(a);
    CProduction_NT* bCallsAAgain = Call(a);
    Body(b, {T("y", 32), bCallsA, bCallsAAgain});
    CProduction_NT* cCallsC = Call(c);
    Body(c, {Alt({Seq({T("(", 33), cCallsC, T(")", 34)}), Sem()})});
    Start({s, a, b, c});
    ASSERT_TRUE(m_analysis.CompSymbolSets(true));

    struct SCase {
        const char* name;
        CProduction* node;
        bool nullable;      // the node itself
        bool nextNullable;  // the node and what follows it to its rule's end
    };
    const SCase cases[] = {
        {"s calls a", sCallsA, true, true},
        {"s calls c", sCallsC, true, true},
        {"b calls a", bCallsA, true, true},
        {"b calls a again", bCallsAAgain, true, true},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_TRUE(test.node->GetIsReady(ready::kNodeNullable));
        EXPECT_TRUE(test.node->GetIsReady(ready::kNextGraphNullable));
        EXPECT_EQ(test.node->IsNullableNode(), test.nullable);
        EXPECT_EQ(test.node->IsNullableNextGraph(), test.nextNullable);
    }
    // Before a terminal the call's own flag is all there is to wait for.
    EXPECT_TRUE(cCallsC->GetIsReady(ready::kNodeNullable));
    EXPECT_TRUE(cCallsC->IsNullableNode());
    // A rule whose body begins with a terminal keeps its graph flag open in
    // this fixture, and so does a call of it: only its value is checked.
    EXPECT_FALSE(aCallsB->IsNullableNode());
    const std::pair<CProduction_LINK*, bool> rules[] = {
        {s, false}, {a, true}, {b, false}, {c, true}};
    for (const auto& [rule, nullable] : rules) {
        SCOPED_TRACE(rule->GetName());
        if (nullable) {
            EXPECT_TRUE(rule->GetIsReady(ready::kGraphNullable));
        }
        EXPECT_EQ(rule->IsNullableGraph(), nullable);
        EXPECT_EQ(rule->IsNullableNextGraph(), nullable);
    }
}

TEST_F(SymbolSetsTest, EveryRuleThatLeadsToAnAnyTokenNodeGetsItsAnyTokenSets)
{
    // An any-token node met first after a token makes that token expect any
    // token, however many calls down the node lies, through a cycle of calls
    // and inside a loop; an alternative that leads to one through calls
    // takes the other alternatives' tokens out of its set. Rules that lead
    // to none, or reach one only after a token, expect nothing.
    //   c1: "t1" a      a: ANY "b"
    //   c2: "t2" m      m: a
    //   c3: "t3" p      p: q      q: ( ANY | "v" p )
    //   c4: "t4" n      n: ( ANY )* "e"
    //   c5: "t5" k      k: "b"
    //   c6: "t6" l      l: "b" ANY
    //   d:  ( m | "x" )
    enum : int32_t { kT1 = 30, kT2, kT3, kT4, kT5, kT6, kB, kV, kE, kX };
    CProduction_LINK* c1 = Rule("c1");
    CProduction_LINK* a = Rule("a");
    CProduction_LINK* c2 = Rule("c2");
    CProduction_LINK* m = Rule("m");
    CProduction_LINK* c3 = Rule("c3");
    CProduction_LINK* p = Rule("p");
    CProduction_LINK* q = Rule("q");
    CProduction_LINK* c4 = Rule("c4");
    CProduction_LINK* n = Rule("n");
    CProduction_LINK* c5 = Rule("c5");
    CProduction_LINK* k = Rule("k");
    CProduction_LINK* c6 = Rule("c6");
    CProduction_LINK* l = Rule("l");
    CProduction_LINK* d = Rule("d");
    CProduction_T* t1 = T("t1", kT1);
    CProduction_T* t2 = T("t2", kT2);
    CProduction_T* t3 = T("t3", kT3);
    CProduction_T* t4 = T("t4", kT4);
    CProduction_T* t5 = T("t5", kT5);
    CProduction_T* t6 = T("t6", kT6);
    CProduction_ANY* inA = Any(40);
    CProduction_ANY* inQ = Any(41);
    CProduction_ANY* inN = Any(42);
    CProduction_ANY* inL = Any(43);
    Body(c1, {t1, Call(a)});
    Body(a, {inA, T("b", kB)});
    Body(c2, {t2, Call(m)});
    Body(m, {Call(a)});
    Body(c3, {t3, Call(p)});
    Body(p, {Call(q)});
    Body(q, {Alt({inQ, Seq({T("v", kV), Call(p)})})});
    Body(c4, {t4, Call(n)});
    Body(n, {ORep(inN), T("e", kE)});
    Body(c5, {t5, Call(k)});
    Body(k, {T("b", kB)});
    Body(c6, {t6, Call(l)});
    Body(l, {T("b", kB), inL});
    Body(d, {Alt({Call(m), T("x", kX)})});
    Start({c1, a, c2, m, c3, p, q, c4, n, c5, k, c6, l, d});
    for (CProduction_ANY* any : {inA, inQ, inN, inL}) Owned(m_store.Register(any));
    for (int32_t token = kT1; token <= kX; ++token) m_store.GetAllSubTokensSet().Add(token);
    ASSERT_TRUE(m_analysis.CompSymbolSets(true));
    c1->AddEof();
    bool ok = false;
    ASSERT_TRUE(m_analysis.CompSymbolSets(false, false, false, true, true, &ok));

    const std::pair<CProduction_T*, bool> tokens[] = {{t1, true}, {t2, true},  {t3, true},
                                                      {t4, true}, {t5, false}, {t6, false}};
    for (const auto& [token, expects] : tokens) {
        SCOPED_TRACE(token->GetGenName());
        EXPECT_EQ(token->ExpectingAny(), expects);
    }
    // The node `d` reaches through two calls gives up the other alternative.
    EXPECT_FALSE(inA->GetFirstSet()->Contains(kX)) << DumpBSet(*inA->GetFirstSet());
    EXPECT_TRUE(inA->GetFirstSet()->Contains(kT1)) << DumpBSet(*inA->GetFirstSet());
    // No alternative of `q` begins with "x": only `d`'s walk takes it out.
    EXPECT_TRUE(inQ->GetFirstSet()->Contains(kX)) << DumpBSet(*inQ->GetFirstSet());
    EXPECT_FALSE(inQ->GetFirstSet()->Contains(kV)) << DumpBSet(*inQ->GetFirstSet());
}

TEST_F(SymbolSetsTest, EveryNodeThatLeadsToASkipNodeTakesItsSkipSymbol)
{
    // A skip node met first gives its symbol to the calls, loops,
    // alternatives and rule heads that lead to it, however many calls down
    // it lies, through a cycle of calls and inside a loop; nodes and rules
    // that lead to none, or reach one only after a token, keep none. A
    // token before a call that leads to one, two calls down, is the skip
    // node's predecessor: what it could meet goes into the node's set.
    //   c1: s            s: SKIP7 "b"
    //   c2: m            m: s
    //   c3: p            p: q      q: ( SKIP8 | "v" p )
    //   c4: ( SKIP9 )* "e"
    //   c5: "t5" s
    //   c6: ( m | "x" )
    //   c7: "t7" ( m )? "w"
    //   k:  "b" ( "c" )*
    enum : int32_t { kSkipS = 7, kSkipQ = 8, kSkipLoop = 9, kB = 30, kV, kE, kT5, kX, kC, kW, kT7 };
    CProduction_LINK* c1 = Rule("c1");
    CProduction_LINK* s = Rule("s");
    CProduction_LINK* c2 = Rule("c2");
    CProduction_LINK* m = Rule("m");
    CProduction_LINK* c3 = Rule("c3");
    CProduction_LINK* p = Rule("p");
    CProduction_LINK* q = Rule("q");
    CProduction_LINK* c4 = Rule("c4");
    CProduction_LINK* c5 = Rule("c5");
    CProduction_LINK* c6 = Rule("c6");
    CProduction_LINK* c7 = Rule("c7");
    CProduction_LINK* k = Rule("k");
    CProduction_SKIP* skipInS = Skip(kSkipS);
    CProduction_NT* callInC2 = Call(m);
    CProduction_NT* callInC3 = Call(p);
    CProduction_NT* callInC5 = Call(s);
    CProduction_OREP* loopInC4 = ORep(Skip(kSkipLoop));
    CProduction_ALT* altInC6 = Alt({Call(m), T("x", kX)});
    CProduction_OREP* loopInK = ORep(T("c", kC));
    Body(c1, {Call(s)});
    Body(s, {skipInS, T("b", kB)});
    Body(c2, {callInC2});
    Body(m, {Call(s)});
    Body(c3, {callInC3});
    Body(p, {Call(q)});
    Body(q, {Alt({Skip(kSkipQ), Seq({T("v", kV), Call(p)})})});
    Body(c4, {loopInC4, T("e", kE)});
    Body(c5, {T("t5", kT5), callInC5});
    Body(c6, {altInC6});
    Body(c7, {T("t7", kT7), Opt(Call(m)), T("w", kW)});
    Body(k, {T("b", kB), loopInK});
    Start({c1, s, c2, m, c3, p, q, c4, c5, c6, c7, k});
    Analyse(c1);

    const std::pair<CProduction*, int32_t> nodes[] = {
        {c1, kSkipS},       {s, kSkipS},     {c2, kSkipS},          {m, kSkipS},
        {callInC2, kSkipS}, {c3, kSkipQ},    {p, kSkipQ},           {q, kSkipQ},
        {callInC3, kSkipQ}, {c4, kSkipLoop}, {loopInC4, kSkipLoop}, {c5, -1},
        {callInC5, kSkipS}, {c6, kSkipS},    {altInC6, kSkipS},     {k, -1},
        {loopInK, -1}};
    for (const auto& [node, symbol] : nodes) {
        SCOPED_TRACE(node->GetGenName());
        EXPECT_EQ(node->GetAnalysisWords().skipSym, symbol);
    }
    // A rule head's next skip symbol is that of the skip node it leads with.
    const std::pair<CProduction_LINK*, int32_t> heads[] = {
        {c1, kSkipS}, {c2, kSkipS}, {c3, kSkipQ}, {c4, kSkipLoop}, {c5, -1}, {k, -1}};
    for (const auto& [head, symbol] : heads) {
        SCOPED_TRACE(head->GetGenName());
        EXPECT_EQ(head->GetNextSkipSym(), symbol);
    }
    EXPECT_TRUE(skipInS->GetAltsSet().Contains(kW)) << DumpBSet(skipInS->GetAltsSet());
}
