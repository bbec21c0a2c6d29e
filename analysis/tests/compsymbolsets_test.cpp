// The analysis driver: pass order and progress texts, the stop rules, the ok
// flag, the EPS clean-up, and call chains far longer than any stack.
#include "analysis/compsymbolsets.h"

#include <gtest/gtest.h>

#include "analysis/tests/analysis_fixture.h"
#include "analysis/visitorcompcirculargraph.h"
#include "foundation/stackguard.h"
#include "foundation/whaterror.h"
#include "tests/support/small_stack.h"

namespace {

const std::vector<std::string> kAllTitles = {"checking derivation to terminals",
                                             "computing follow nodes",
                                             "checking whether non-terminals are nullable",
                                             "checking circularity",
                                             "computing first sets",
                                             "computing follow sets",
                                             "checking LL(1) condition"};

class CompSymbolSetsTest : public AnalysisFixture {
protected:
    // s: "s" [ n ]    n: "n"
    void SmallGrammar()
    {
        m_s = Rule("s");
        m_n = Rule("n");
        Body(m_s, {T("s", 30), Opt(Call(m_n))});
        Body(m_n, {T("n", 31)});
        Start({m_s, m_n});
    }
    CProduction_LINK* m_s = nullptr;
    CProduction_LINK* m_n = nullptr;
};

}  // namespace

TEST_F(CompSymbolSetsTest, AWellFormedGrammarShowsTheProgressTextsInOrder)
{
    for (bool nullableWarning : {true, false}) {
        SCOPED_TRACE(nullableWarning ? "with the nullable warning" : "without");
        CFakeCompilerProgress progress;
        CMVErrorData errors;
        CCoData store(&errors, nullptr);
        CProduction_LINK* s = Rule("s");
        Body(s, {T("s", 30), Opt(T("t", 31))});
        store.Init(s, nullptr);
        store.Register(s);
        CCompSymbolSets analysis(&store, &errors, &progress);
        ASSERT_TRUE(analysis.CompSymbolSets(true));
        bool ok = false;
        ASSERT_TRUE(analysis.CompSymbolSets(nullableWarning, false, false, false, true, &ok));
        EXPECT_TRUE(ok);
        std::vector<std::string> titles;
        for (const std::string& call : progress.m_vCalls) {
            if (call.rfind("SetSubProcTitle ", 0) == 0) titles.push_back(call.substr(16));
        }
        std::vector<std::string> expected = kAllTitles;
        if (!nullableWarning) expected.erase(expected.begin() + 2);
        EXPECT_EQ(titles, expected);
        EXPECT_EQ(progress.m_vCalls.front(), "SetCurProduction  5");
        store.Clear(false);
    }
}

TEST_F(CompSymbolSetsTest, ARuleWithoutBodyStopsBeforeGraphGenerationWithoutDiagnostic)
{
    CProduction_LINK* s = Rule("s");
    CProduction_LINK* empty = Rule("empty");
    CProduction_OPT* opt = Opt(T("a", 30));
    Body(s, {opt});
    Start({s, empty});
    EXPECT_FALSE(m_analysis.CompSymbolSets(true));
    EXPECT_EQ(m_errors.GetErrorCount(), 0);
    EXPECT_EQ(opt->GetName(), "") << "graph generation did not run";
    EXPECT_EQ(Titles(), std::vector<std::string>{});
}

TEST_F(CompSymbolSetsTest, ACircularRuleStopsBeforeAnyFirstSetAndLeavesTheOkFlag)
{
    CProduction_LINK* a = Rule("A");  // A: [ "x" ] A "y" | "z"
    Body(a, {Alt({Seq({Opt(T("x", 30)), Call(a), T("y", 31)}), T("z", 32)})});
    Start({a});
    ASSERT_TRUE(m_analysis.CompSymbolSets(true));
    // The error is strong: a flag written now would be false.
    bool ok = true;
    EXPECT_FALSE(m_analysis.CompSymbolSets(false, false, false, false, true, &ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(a->GetIsReady(ready::kRuleFirst));
    EXPECT_EQ(Titles().back(), "checking circularity");
}

TEST_F(CompSymbolSetsTest, AnEarlierStrongErrorMakesTheOkFlagFalseYetTheAnalysisRunsOn)
{
    SmallGrammar();
    // A BREAK followed by another node: error 29, the analysis goes on.
    CProduction_LINK* r = Rule("r");
    Body(r, {Rep(Seq({T("a", 32), Break(), T("b", 33)}))});
    m_store.Register(r);
    ASSERT_TRUE(m_analysis.CompSymbolSets(true));
    bool ok = true;
    EXPECT_TRUE(m_analysis.CompSymbolSets(false, false, false, false, true, &ok));
    EXPECT_FALSE(ok);
}

TEST_F(CompSymbolSetsTest, AStopAtTheProgressDisplayEndsBothOperations)
{
    SmallGrammar();
    m_progress.m_bRunning = true;
    m_progress.m_bContinue = false;
    EXPECT_FALSE(m_analysis.CompSymbolSets(true));
    EXPECT_EQ(m_progress.m_vCalls,
              (std::vector<std::string>{"SetCurProduction  5", "IsRunning", "Step"}));
    bool ok = false;
    EXPECT_FALSE(m_analysis.CompSymbolSets(true, false, false, false, true, &ok));
    EXPECT_FALSE(ok);
    // Running and going on: every step is taken.
    m_progress.m_bContinue = true;
    EXPECT_TRUE(m_analysis.CompSymbolSets(true));
    EXPECT_TRUE(m_analysis.CompSymbolSets(true, false, false, false, true, &ok));
    EXPECT_TRUE(ok);
}

TEST_F(CompSymbolSetsTest, TheBaseClassSecondOperationOnlyAnswersFalse)
{
    SmallGrammar();
    CCompSymbolSetsBase base(&m_store, &m_errors);
    bool ok = true;
    EXPECT_FALSE(base.CompSymbolSets(true, true, true, true, true, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(base.GetString(48), "checking circularity");
    // The base prepares the graphs without nullability.
    EXPECT_TRUE(base.CompSymbolSets(true));
    EXPECT_FALSE(m_s->GetIsReady(ready::kGraphNullable));
}

TEST_F(CompSymbolSetsTest, EpsStaysOnlyWhereAnEmptyAlternativeKeepsIt)
{
    // S: Z "s" X    X: ( "x" | {action} ), marked as having an empty alternative
    // Z: ( "z" | {action} ), its nodes in no list of the sub-grammar
    CProduction_LINK* s = Rule("S");
    CProduction_LINK* x = Rule("X");
    CProduction_LINK* z = Rule("Z");
    CProduction_SEM* listed = Sem();
    CProduction_ALT* listedAlt = Alt({T("x", 30), listed});
    CProduction_SEM* unlisted = Sem();
    Body(s, {Call(z), T("s", 31), Call(x)});
    Body(x, {listedAlt});
    Body(z, {Alt({T("z", 32), unlisted})});
    x->SetHasEmptyAlternative(true);
    Start({s, x, z});
    Owned(m_store.Register(listed));
    Owned(m_store.Register(listedAlt));
    ASSERT_TRUE(m_analysis.CompSymbolSets(true));
    bool ok = false;
    ASSERT_TRUE(m_analysis.CompSymbolSets(false, false, false, false, true, &ok));
    EXPECT_FALSE(listed->GetFirstSet()->Contains(morva::kTokenEps));
    EXPECT_TRUE(unlisted->GetFirstSet()->Contains(morva::kTokenEps));
    EXPECT_TRUE(x->GetFirstSet()->Contains(morva::kTokenEps));
    EXPECT_FALSE(s->GetFirstSet()->Contains(morva::kTokenEps));
}

// ---- call chains longer than any stack ----

namespace {
constexpr int kLongChain = 100000;
}  // namespace

TEST_F(CompSymbolSetsTest, AChainOfRulesEachEndingWithACallOfTheNextCompletes)
{
    // r0: "a" r1   r1: "a" r2   ...   r99999: "a"; the last rule registered
    // first, so that the FOLLOW closure of its first completion runs down the
    // whole chain at once. Both operations run on a small thread stack.
    std::vector<CProduction_LINK*> rules;
    rules.reserve(kLongChain);
    for (int i = 0; i < kLongChain; ++i) rules.push_back(Rule("r" + std::to_string(i)));
    for (int i = 0; i + 1 < kLongChain; ++i) Body(rules[i], {T("a", 30), Call(rules[i + 1])});
    Body(rules.back(), {T("a", 30)});
    m_store.Init(rules.front(), nullptr);
    m_store.Register(rules.back());
    for (int i = 0; i + 1 < kLongChain; ++i) m_store.Register(rules[i]);
    bool prepared = false;
    bool analysed = false;
    bool ok = false;
    test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
        prepared = m_analysis.CompSymbolSets(true);
        rules.front()->AddEof();
        analysed = m_analysis.CompSymbolSets(true, false, false, false, true, &ok);
    });
    EXPECT_TRUE(prepared);
    EXPECT_TRUE(analysed);
    EXPECT_TRUE(ok);
    EXPECT_EQ(m_errors.GetErrorCount(), 0);
    EXPECT_EQ(DumpBSet(*rules.front()->GetFirstSet()), "{30}");
    for (int i : {1, kLongChain / 2, kLongChain - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DumpBSet(rules[i]->GetUnitedFollowSet()), "{1}");  // EOF, from r0
        EXPECT_EQ(DumpBSet(rules[i]->GetAuxNtSet()), "{}");
    }
}

// A rule that calls itself at a leading position of its body, under options,
// repetitions and first alternatives nested deeper than a walk on the C++
// stack could follow on a small thread: the circularity check finds it there
// with its one message, and its walk goes on on no stack segment of the heap.
TEST_F(CompSymbolSetsTest, ACallNestedDeepAtTheStartOfItsOwnRuleIsFoundCircularOnASmallStack)
{
    // Below half the graph's nesting limit: the first passes' walks for the
    // tokens before an any-token node count levels that lead their chains twice.
    constexpr int kLevels = 480;
    CProduction_LINK* a = Rule("A");
    CProduction_LINK* b = Rule("B");
    // A: ( [ ( [ ... ( B A | "x" ) ... ] )+ | "x" ) "y", B: [ "z" ]: the
    // call of A comes after a nullable call, inside every level.
    CProduction* inner = Seq({Call(b), Call(a)});
    std::vector<CProduction*> loops;
    for (int level = 0; level < kLevels; ++level) {
        switch (level % 3) {
        case 0:
            inner = Alt({inner, T("x", 30)});
            break;
        case 1:
            inner = Opt(inner);
            break;
        default:
            inner = Rep(inner);
            loops.push_back(inner);
            break;
        }
    }
    Body(a, {inner, T("y", 31)});
    Body(b, {Opt(T("z", 32))});
    Start({a, b});
    ASSERT_TRUE(m_analysis.CompSymbolSets(true));
    int circular = -1;
    std::size_t segments = 0;
    test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
        const std::size_t start = utl::StackSegmentsRun();
        circular = m_analysis.CheckCircular();
        segments = utl::StackSegmentsRun() - start;
    });
    EXPECT_EQ(segments, 0U);
    EXPECT_EQ(circular, 1);
    ASSERT_EQ(m_errors.GetErrorCount(), 1);
    EXPECT_EQ(m_errors.GetError(0).GetErrorString(), "Circular derivation: A . A");
    EXPECT_EQ(m_errors.GetError(0).GetRulename(), "A");
    // Every repetition entered on the way was left again.
    for (CProduction* loop : loops) ASSERT_EQ(loop->GetLoopCount(), 0U);
}

TEST_F(CompSymbolSetsTest, AChainOfRulesEachStartingWithACallOfTheNextIsAnalysedOnASmallStack)
{
    // r0: r1 "a"   r1: r2 "a"   ...   r19999: "a", the called rule registered
    // first: the passes of this folder walk it in one go. A chain of calls
    // is no nesting of a graph and takes no stack per call, even on a small
    // thread; the questions asked along it from each of its calls (nullable
    // start, skip symbol, first tokens) are answered once per rule, so it
    // has no length limit.
    constexpr int kRules = 20000;
    std::vector<CProduction_LINK*> rules;
    rules.reserve(kRules);
    for (int i = 0; i < kRules; ++i) rules.push_back(Rule("r" + std::to_string(i)));
    for (int i = 0; i + 1 < kRules; ++i) Body(rules[i], {Call(rules[i + 1]), T("a", 30)});
    Body(rules.back(), {T("a", 30)});
    m_store.Init(rules.front(), nullptr);
    for (auto it = rules.rbegin(); it != rules.rend(); ++it) m_store.Register(*it);
    bool prepared = false;
    bool analysed = false;
    bool ok = false;
    int circular = -1;
    test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
        prepared = m_analysis.CompSymbolSets(true);
        circular = m_analysis.CheckCircular();
        rules.front()->AddEof();
        analysed = m_analysis.CompSymbolSets(true, false, false, false, true, &ok);
    });
    EXPECT_TRUE(prepared);
    EXPECT_EQ(circular, 0);
    EXPECT_TRUE(analysed);
    EXPECT_TRUE(ok);
    EXPECT_EQ(m_errors.GetErrorCount(), 0);
    for (int i : {0, 1, kRules / 2, kRules - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DumpBSet(*rules[i]->GetFirstSet()), "{30}");
        EXPECT_FALSE(rules[i]->IsNullableNode());
        EXPECT_EQ(rules[i]->GetSkipSym(), -1);
    }
}

TEST_F(CompSymbolSetsTest, ALongCircularChainGivesEveryRuleItsDiagnosticOnASmallStack)
{
    // r0: r1 "a"  ...  r{n-1}: r0 "a": every rule circular, its partner the next.
    constexpr int kRules = 3000;
    std::vector<CProduction_LINK*> rules;
    rules.reserve(kRules);
    for (int i = 0; i < kRules; ++i) rules.push_back(Rule("r" + std::to_string(i)));
    for (int i = 0; i < kRules; ++i) Body(rules[i], {Call(rules[(i + 1) % kRules]), T("a", 30)});
    Start({rules.front()});
    for (int i = 1; i < kRules; ++i) m_store.Register(rules[i]);
    int added = 0;
    test_support::RunOnThreadWithStack(test_support::kSmallThreadStack,
                                       [&] { added = m_analysis.CheckCircular(); });
    EXPECT_EQ(added, kRules);
    EXPECT_EQ(m_errors.GetError(0).GetErrorString(), "Circular derivation: r1 . r1");
    EXPECT_EQ(m_errors.GetError(kRules - 1).GetErrorString(), "Circular derivation: r0 . r0");
}

TEST_F(CompSymbolSetsTest, AnLL1ConflictIsReportedYetTheAnalysisAnswersTrueWithTheOkFlagSet)
{
    // r: a b | a c — both alternatives start with a.
    CProduction_LINK* r = Rule("r");
    Body(r, {Alt({Seq({T("a", 32), T("b", 33)}), Seq({T("a", 32), T("c", 34)})})});
    Start({r});
    ASSERT_TRUE(m_analysis.CompSymbolSets(true));
    bool ok = false;
    EXPECT_TRUE(m_analysis.CompSymbolSets(false, true, false, false, true, &ok));
    EXPECT_TRUE(ok) << "the ok flag is written before the LL(1) check";
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(m_errors.GetErrorCount()));
    for (int32_t i = 0; i < m_errors.GetErrorCount(); ++i)
        texts.push_back(m_errors.GetError(i).GetErrorString());
    const std::string conflict = "LL(1) Error: t32 is the start of several alternatives";
    EXPECT_EQ(texts, (std::vector<std::string>{conflict, conflict}));
}
