// Grammars whose calls go thousands of rules deep, in shapes other than a
// plain chain: the calls sit in loops, options and alternatives, so that the
// FIRST, FOLLOW and skip questions follow them, and a grammar that fails
// keeps its messages. Each is analysed on a host thread with a small stack,
// and the walks keep to that stack: none goes on on a stack segment of the
// heap.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/compsymbolsets.h"
#include "analysis/tests/analysis_fixture.h"
#include "foundation/stackguard.h"
#include "runtime/symbol.h"
#include "tests/support/small_stack.h"

namespace {

constexpr int kRules = 3000;
constexpr int kNestedRules = 900;  // below the graph's nesting limit
constexpr int32_t kA = 30;
constexpr int32_t kB = 31;
constexpr int32_t kOpen = 32;
constexpr int32_t kClose = 33;
constexpr int32_t kAnyToken = 34;
constexpr int32_t kSkipToken = 35;

enum class EShape {
    kCallsInLoops,          // r_i: "a" { r_i+1 } "b"
    kCallsAfterActions,     // r_i: {{ action }} r_i+1 "a"
    kCallsInOptions,        // r_i: "a" [ r_i+1 ]
    kNullableAlternative,   // r_i: "a" ( "b" | [ r_i+1 ] )
    kCallingEachOther,      // r_i: "a" ( "{" { r_c(i) } "}" | r_i+1 | "b" ), c(i) = 7 i + 3 mod n
    kFailing,               // the first shape with a conflict in the first rule and the last
    kLeadingAny,            // r_0: "b" r_1 "a", r_i: r_i+1 "a", the last: ANY "a"
    kLeadingSkip,           // the same with SKIP for ANY
    kNullableLeadingAny,    // r_0: "b" r_1 "a", r_i: r_i+1, the last: [ ANY "b" ]
    kNullableLeadingSkip,   // the same with SKIP for ANY
    kCallsAfterOptions,     // r_i: [ "b" ] r_i+1 "a", the last: "a"
    kNullableAlternatives,  // r_0: "b" r_1 "a", r_i: ( r_i+1 | {{ action }} ), the last: [ SKIP "b"
                            // ]
};

struct SDeepCase {
    const char* name;
    EShape shape;
    int32_t followsDeepest;      // a token that can follow the deepest rule
    bool nullableRules = false;  // every rule but the first is nullable, and warned of
    // Rules in the chain: fewer where each call's question for a leading
    // SKIP enters a structure of the next rule, as these count on the
    // graph's nesting limit.
    int rules = kRules;
};

void PrintTo(const SDeepCase& c, std::ostream* out) { *out << c.name; }

// Each message of `errors` with the rule it names, in their order.
std::vector<std::string> Texts(const CMVErrorData& errors)
{
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(errors.GetErrorCount()));
    for (int32_t i = 0; i < errors.GetErrorCount(); ++i)
        texts.push_back(errors.GetError(i).GetErrorString() + " in " +
                        errors.GetError(i).GetRulename());
    return texts;
}

class DeepGrammarTest : public AnalysisFixture, public ::testing::WithParamInterface<SDeepCase> {
protected:
    // Rule `i` of the shape; `next` is null for the last rule.
    void Build(EShape shape, int i, CProduction_LINK* rule, CProduction_LINK* next,
               CProduction_LINK* other)
    {
        const bool conflict = shape == EShape::kFailing && (i == 0 || next == nullptr);
        switch (shape) {
        case EShape::kCallsInLoops:
        case EShape::kFailing:
            if (next == nullptr && conflict)
                Body(rule, {T("a", kA), Alt({Seq({T("b", kB), T("a", kA)}), T("b", kB)})});
            else if (next == nullptr)
                Body(rule, {T("a", kA), T("b", kB)});
            else if (conflict)
                Body(rule, {T("a", kA), ORep(Call(next)),
                            Alt({Seq({T("b", kB), T("a", kA)}), T("b", kB)})});
            else
                Body(rule, {T("a", kA), ORep(Call(next)), T("b", kB)});
            return;
        case EShape::kCallsAfterActions:
            if (next == nullptr)
                Body(rule, {T("a", kA)});
            else
                Body(rule, {Sem(), Call(next), T("a", kA)});
            return;
        case EShape::kCallsInOptions:
            if (next == nullptr)
                Body(rule, {T("a", kA)});
            else
                Body(rule, {T("a", kA), Opt(Call(next))});
            return;
        case EShape::kNullableAlternative:
            if (next == nullptr)
                Body(rule, {T("a", kA)});
            else
                Body(rule, {T("a", kA), Alt({T("b", kB), Opt(Call(next))})});
            return;
        case EShape::kLeadingAny:
        case EShape::kLeadingSkip: {
            // The token after each call asks the call's leading ANY (or
            // SKIP), which lies at the end of a chain of leading calls.
            CProduction* leading = Leading(shape == EShape::kLeadingAny);
            if (i == 0)
                Body(rule, {T("b", kB), Call(next), T("a", kA)});
            else if (next == nullptr)
                Body(rule, {leading, T("a", kA)});
            else
                Body(rule, {Call(next), T("a", kA)});
            return;
        }
        case EShape::kNullableLeadingAny:
        case EShape::kNullableLeadingSkip: {
            // The first call is nullable and leads to an ANY (or SKIP): the
            // tokens after the call are taken from that node's set down the
            // whole chain.
            CProduction* leading = Leading(shape == EShape::kNullableLeadingAny);
            if (i == 0)
                Body(rule, {T("b", kB), Call(next), T("a", kA)});
            else if (next == nullptr)
                Body(rule, {Opt(Seq({leading, T("b", kB)}))});
            else
                Body(rule, {Call(next)});
            return;
        }
        case EShape::kCallsAfterOptions:
            // The SKIP question of each call goes on past the option before
            // it to the next call.
            if (next == nullptr)
                Body(rule, {T("a", kA)});
            else
                Body(rule, {Opt(T("b", kB)), Call(next), T("a", kA)});
            return;
        case EShape::kNullableAlternatives:
            // The SKIP question goes into each alternative, down to the last
            // rule's SKIP.
            if (i == 0)
                Body(rule, {T("b", kB), Call(next), T("a", kA)});
            else if (next == nullptr)
                Body(rule, {Opt(Seq({Skip(kSkipToken), T("b", kB)}))});
            else
                Body(rule, {Alt({Call(next), Sem()})});
            return;
        case EShape::kCallingEachOther:
            if (next == nullptr)
                Body(rule, {T("a", kA), T("b", kB)});
            else
                Body(rule,
                     {T("a", kA), Alt({Seq({T("{", kOpen), ORep(Call(other)), T("}", kClose)}),
                                       Call(next), T("b", kB)})});
            return;
        }
    }

    // An any-token node that may take the tokens of the test (the analysis
    // takes out those that follow it), or a skip node.
    CProduction* Leading(bool any)
    {
        if (!any) return Skip(kSkipToken);
        CProduction_ANY* node = Any(kAnyToken);
        CBSet tokens;
        for (int32_t token : {kA, kB, kOpen, kClose}) tokens.Add(token);
        node->FirstSetUnite(tokens);
        return node;
    }
};

}  // namespace

TEST_P(DeepGrammarTest, IsAnalysedOnASmallStackWithoutStackSegments)
{
    const SDeepCase& c = GetParam();
    std::vector<CProduction_LINK*> rules;
    rules.reserve(c.rules);
    for (int i = 0; i < c.rules; ++i) rules.push_back(Rule("r" + std::to_string(i)));
    for (int i = 0; i < c.rules; ++i)
        Build(c.shape, i, rules[i], i + 1 < c.rules ? rules[i + 1] : nullptr,
              rules[(7 * i + 3) % c.rules]);
    m_store.Init(rules.front(), nullptr);
    DeclareTokens(m_store);
    for (CProduction_LINK* rule : rules) m_store.Register(rule);
    bool prepared = false;
    bool analysed = false;
    bool ok = false;
    int circular = -1;
    std::size_t segments = 0;
    test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
        const std::size_t before = utl::StackSegmentsRun();
        prepared = m_analysis.CompSymbolSets(true);
        circular = m_analysis.CheckCircular();
        rules.front()->AddEof();
        analysed = m_analysis.CompSymbolSets(true, false, false, false, true, &ok);
        segments = utl::StackSegmentsRun() - before;
    });
    EXPECT_TRUE(prepared);
    EXPECT_EQ(circular, 0);
    EXPECT_TRUE(analysed);
    EXPECT_TRUE(ok);
    EXPECT_EQ(segments, 0U);
    const std::vector<std::string> texts = Texts(m_errors);
    // What follows the deepest rule came down the calls above it.
    CProduction_LINK* deepest = rules.back();
    EXPECT_TRUE(deepest->CProduction::GetFollowSet().Contains(c.followsDeepest) ||
                deepest->GetUnitedFollowSet().Contains(c.followsDeepest));
    if (c.nullableRules) {
        // One warning per nullable rule, in the rules' order.
        ASSERT_EQ(texts.size(), static_cast<std::size_t>(c.rules - 1));
        for (int i = 1; i < c.rules; ++i) {
            const std::string rule = "r" + std::to_string(i);
            std::string expected = "LL(1) Warning : ";
            expected += rule;
            expected += " is nullable in ";
            expected += rule;
            EXPECT_EQ(texts[i - 1], expected);
        }
        return;
    }
    if (c.shape != EShape::kFailing) {
        EXPECT_EQ(texts, std::vector<std::string>{});
        return;
    }
    // The conflicts come in the rules' order, the first rule's first, and
    // none names the stack.
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.front().find(" in r0"), std::string::npos) << texts.front();
    EXPECT_NE(texts.back().find(" in r" + std::to_string(c.rules - 1)), std::string::npos)
        << texts.back();
    for (const std::string& text : texts) {
        EXPECT_NE(text.find("t31 is the start of several alternatives"), std::string::npos) << text;
        EXPECT_EQ(text.find("stack"), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DeepGrammarTest,
    ::testing::Values(
        SDeepCase{"calls in loops", EShape::kCallsInLoops, kB},
        SDeepCase{"calls after actions", EShape::kCallsAfterActions, kA},
        SDeepCase{"calls in options at the rules' ends", EShape::kCallsInOptions, morva::kTokenEof},
        SDeepCase{"calls in a nullable alternative", EShape::kNullableAlternative,
                  morva::kTokenEof},
        SDeepCase{"calls in alternatives and loops, to rules before and after",
                  EShape::kCallingEachOther, kClose},
        SDeepCase{"calls in loops, failing in the first rule and the last", EShape::kFailing, kB},
        SDeepCase{"a chain of leading calls to an ANY", EShape::kLeadingAny, kA},
        SDeepCase{"a chain of leading calls to a SKIP", EShape::kLeadingSkip, kA},
        SDeepCase{"a nullable chain of leading calls to an ANY", EShape::kNullableLeadingAny, kA,
                  true},
        SDeepCase{"a nullable chain of leading calls to a SKIP", EShape::kNullableLeadingSkip, kA,
                  true},
        SDeepCase{"calls after options", EShape::kCallsAfterOptions, kA, false, kNestedRules},
        SDeepCase{"nullable alternatives leading to a SKIP", EShape::kNullableAlternatives, kA,
                  true, kNestedRules}),
    [](const ::testing::TestParamInfo<SDeepCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p != '\0'; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)) != 0) name += *p;
        return name;
    });

namespace {

class DeepAnalysisTest : public AnalysisFixture {
protected:
    // Prepares and analyses the registered rules on a small host thread:
    // answers how many stack segments that took.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the two answers, named at each call
    std::size_t AnalyseOnASmallStack(CProduction_LINK* start, bool& analysed, int& circular)
    {
        std::size_t segments = 0;
        test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
            const std::size_t before = utl::StackSegmentsRun();
            bool ok = false;
            m_analysis.CompSymbolSets(true);
            circular = m_analysis.CheckCircular();
            start->AddEof();
            analysed = m_analysis.CompSymbolSets(true, false, false, false, true, &ok) && ok;
            segments = utl::StackSegmentsRun() - before;
        });
        return segments;
    }
};

}  // namespace

TEST_F(DeepAnalysisTest, ALongCircleIsAnalysedOnASmallStackWithoutStackSegments)
{
    // r_i: r_i+1 "a", but r_k: "b" [ r_k+1 ] "a", and the last rule calls r_0:
    // the rules are taken callees first from r_0, so the last rule's FIRST set
    // is made while those of r_0 to r_k, which it begins with, are not final.
    constexpr int kMiddle = kRules / 2;
    std::vector<CProduction_LINK*> rules;
    rules.reserve(kRules);
    for (int i = 0; i < kRules; ++i) rules.push_back(Rule("r" + std::to_string(i)));
    for (int i = 0; i < kRules; ++i) {
        CProduction_LINK* next = rules[(i + 1) % kRules];
        if (i == kMiddle)
            Body(rules[i], {T("b", kB), Opt(Call(next)), T("a", kA)});
        else
            Body(rules[i], {Call(next), T("a", kA)});
    }
    m_store.Init(rules.front(), nullptr);
    DeclareTokens(m_store);
    for (CProduction_LINK* rule : rules) m_store.Register(rule);
    bool analysed = false;
    int circular = -1;
    const std::size_t segments = AnalyseOnASmallStack(rules.front(), analysed, circular);
    EXPECT_EQ(segments, 0U);
    EXPECT_EQ(circular, 0);
    EXPECT_TRUE(analysed);
    EXPECT_EQ(Texts(m_errors), std::vector<std::string>{});
    // Every rule begins with "b", the last one too.
    EXPECT_TRUE(rules.back()->GetFirstSet()->Contains(kB));
    EXPECT_FALSE(rules.back()->GetFirstSet()->Contains(kA));
}
