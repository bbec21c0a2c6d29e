// The questions the analysis asks along a chain and into what it nests
// (`HasDirectBreak`, `SkipFollows`, and `IsNullableNextGraph` from inside
// a loop, which looks out through the loops around it): asked of a rule
// whose structures nest hundreds deep, or whose calls, each under a nesting
// of its own, go deeper than the graph's nesting limit, on a host thread
// with a small stack. Each answers as the shape asks, throws nothing and
// goes on on no stack segment of the heap: the depth costs heap only.
#include <gtest/gtest.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/tests/grammar_fixture.h"
#include "foundation/stackguard.h"
#include "runtime/symbol.h"
#include "tests/support/small_stack.h"

namespace {

// Deeper than a recursion of the questions fits on the small stack in
// either build, below the graph's nesting limit.
constexpr int kLevels = 900;
// The same where each level leads its chain: the first half's walks for the
// tokens before an any-token node count such levels twice, so they stay
// below half the limit.
constexpr int kLeadingLevels = 480;

class DeepQuestionsTest : public GrammarFixture {
protected:
    // Runs `ask` on a host thread with a small stack: answers the stack
    // segments it took; what it threw goes to `m_error`.
    std::size_t OnASmallStack(const std::function<void()>& ask)
    {
        std::size_t segments = 0;
        test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
            const std::size_t start = utl::StackSegmentsRun();
            try {
                ask();
            } catch (const std::exception& e) {
                m_error = e.what();
            }
            segments = utl::StackSegmentsRun() - start;
        });
        return segments;
    }

    // Only the first passes, up to the nullability of the nodes: enough for
    // a question that follows calls, whatever their leading nesting adds up to.
    void PrepareUpToNullability()
    {
        CBSet any;
        for (const auto& token : m_tokens) any.Add(token.second);
        m_driver = std::make_unique<CAnalysisDriver>(m_heads, any);
        m_driver->PrepareGraph();
        m_driver->SetParentLinks();
        m_driver->Nullability();
    }

    std::string m_error;
};

// ---- HasDirectBreak ----

enum class EBottom {
    kBreak,            // BREAK
    kExit,             // EXIT
    kTokenThenBreak,   // a BREAK
    kActionThenBreak,  // {{ }} BREAK
    kLoopAroundBreak,  // ( BREAK )*: a loop of its own
};

struct SDirectBreakCase {
    const char* name;
    EBottom bottom;
    bool hasBreak;  // the outermost level has a direct BREAK
    bool hasExit;   // ... a direct EXIT
};

void PrintTo(const SDirectBreakCase& c, std::ostream* out) { *out << c.name; }

class DeepDirectBreakTest : public DeepQuestionsTest,
                            public ::testing::WithParamInterface<SDirectBreakCase> {};

// r: ( <levels> )* u, the levels taking turns between the first of two
// alternatives and an IF branch, each first in its chain, around the bottom.
TEST_P(DeepDirectBreakTest, IsAnsweredOnASmallStackWithoutStackSegments)
{
    const SDirectBreakCase& c = GetParam();
    CProduction_LINK* r = Rule("r");
    CProduction_BR* jump = nullptr;
    CProduction_OREP* own = nullptr;  // the bottom's own loop
    CProduction* bottom = nullptr;
    switch (c.bottom) {
    case EBottom::kBreak:
        bottom = jump = Break(r);
        break;
    case EBottom::kExit:
        bottom = Exit(r);
        break;
    case EBottom::kTokenThenBreak:
        jump = Break(r);
        bottom = Seq({T("a", r), jump});
        break;
    case EBottom::kActionThenBreak:
        jump = Break(r);
        bottom = Seq({Empty(r), jump});
        break;
    case EBottom::kLoopAroundBreak:
        jump = Break(r);
        bottom = own = Star(r, jump);
        break;
    }
    CProduction* inner = bottom;
    for (int level = 0; level < kLeadingLevels; ++level)
        inner = level % 2 == 0 ? static_cast<CProduction*>(Alt(r, {inner, T("b", r)}))
                               : static_cast<CProduction*>(If(r, inner));
    CProduction_OREP* loop = Star(r, inner);
    if (jump != nullptr) jump->SetLoop(own != nullptr ? own : loop);
    Body(r, Seq({loop, T("u", r)}));
    PrepareUpToNodeFirst();
    std::vector<bool> answers;
    EXPECT_EQ(OnASmallStack([&] {
                  for (int32_t symbol : {morva::kTokenBreak, morva::kTokenExitOk}) {
                      answers.push_back(inner->HasDirectBreak(symbol, 0));
                      // From inside the loop around the levels, the bottom's
                      // own loop is not entered; the levels are.
                      answers.push_back(loop->HasDirectBreak(symbol, 0));
                  }
              }),
              0U);
    EXPECT_EQ(m_error, "");
    const bool loopBreak = c.bottom != EBottom::kLoopAroundBreak && c.hasBreak;
    EXPECT_EQ(answers, (std::vector<bool>{c.hasBreak, loopBreak, c.hasExit, c.hasExit}));
    // The question leaves nothing behind that changes a second answer.
    EXPECT_EQ(inner->HasDirectBreak(morva::kTokenBreak, 0), c.hasBreak);
    EXPECT_FALSE(loop->HasDirectBreak(morva::kTokenBreak, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Bottoms, DeepDirectBreakTest,
    ::testing::Values(SDirectBreakCase{"Break", EBottom::kBreak, true, false},
                      SDirectBreakCase{"Exit", EBottom::kExit, false, true},
                      SDirectBreakCase{"TokenThenBreak", EBottom::kTokenThenBreak, false, false},
                      SDirectBreakCase{"ActionThenBreak", EBottom::kActionThenBreak, true, false},
                      SDirectBreakCase{"LoopAroundBreak", EBottom::kLoopAroundBreak, true, false}),
    [](const ::testing::TestParamInfo<SDirectBreakCase>& info) {
        return std::string(info.param.name);
    });

// ---- SkipFollows ----

enum class ESkipBottom {
    kSkip,             // SKIP
    kTokenThenSkip,    // a SKIP
    kCallOfSkip,       // s, where s: [ a ] SKIP b
    kCallOfToken,      // s, where s: a SKIP
    kBreakBeforeSkip,  // BREAK, where SKIP follows the loop around the levels
};

struct SSkipFollowsCase {
    const char* name;
    ESkipBottom bottom;
    bool answer;
};

void PrintTo(const SSkipFollowsCase& c, std::ostream* out) { *out << c.name; }

class DeepSkipFollowsTest : public DeepQuestionsTest,
                            public ::testing::WithParamInterface<SSkipFollowsCase> {};

// r: ( <levels> )* <after>, the levels taking turns between an alternative,
// an IF branch, an option and an optional repetition, each first in its
// chain, around the bottom.
TEST_P(DeepSkipFollowsTest, IsAnsweredOnASmallStackWithoutStackSegments)
{
    const SSkipFollowsCase& c = GetParam();
    CProduction_LINK* r = Rule("r");
    CProduction_LINK* s = Rule("s");
    CProduction_BR* jump = nullptr;
    CProduction* bottom = nullptr;
    switch (c.bottom) {
    case ESkipBottom::kSkip:
        bottom = Skip(r);
        break;
    case ESkipBottom::kTokenThenSkip:
        bottom = Seq({T("a", r), Skip(r)});
        break;
    case ESkipBottom::kCallOfSkip:
        Body(s, Seq({Opt(s, T("a", s)), Skip(s), T("b", s)}));
        bottom = Call(s);
        break;
    case ESkipBottom::kCallOfToken:
        Body(s, Seq({T("a", s), Skip(s)}));
        bottom = Call(s);
        break;
    case ESkipBottom::kBreakBeforeSkip:
        bottom = jump = Break(r);
        break;
    }
    if (c.bottom != ESkipBottom::kCallOfSkip && c.bottom != ESkipBottom::kCallOfToken)
        Body(s, T("b", s));
    CProduction* inner = bottom;
    for (int level = 0; level < kLevels; ++level) {
        switch (level % 4) {
        case 0:
            inner = Alt(r, {inner, T("b", r)});
            break;
        case 1:
            inner = If(r, inner);
            break;
        case 2:
            inner = Opt(r, inner);
            break;
        default:
            inner = Star(r, inner);
            break;
        }
    }
    CProduction_OREP* loop = Star(r, Seq({T("t", r), inner}));
    if (jump != nullptr) jump->SetLoop(loop);
    Body(r,
         Seq({loop, c.bottom == ESkipBottom::kBreakBeforeSkip ? static_cast<CProduction*>(Skip(r))
                                                              : T("u", r)}));
    PrepareUpToNodeFirst();
    bool answer = !c.answer;
    EXPECT_EQ(OnASmallStack([&] {
                  CProdVisitedSet visited;
                  answer = inner->SkipFollows(visited);
              }),
              0U);
    EXPECT_EQ(m_error, "");
    EXPECT_EQ(answer, c.answer);
    CProdVisitedSet visited;
    EXPECT_EQ(inner->SkipFollows(visited), c.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Bottoms, DeepSkipFollowsTest,
    ::testing::Values(SSkipFollowsCase{"Skip", ESkipBottom::kSkip, true},
                      SSkipFollowsCase{"TokenThenSkip", ESkipBottom::kTokenThenSkip, false},
                      SSkipFollowsCase{"CallOfSkip", ESkipBottom::kCallOfSkip, true},
                      SSkipFollowsCase{"CallOfToken", ESkipBottom::kCallOfToken, false},
                      SSkipFollowsCase{"BreakBeforeSkip", ESkipBottom::kBreakBeforeSkip, true}),
    [](const ::testing::TestParamInfo<SSkipFollowsCase>& info) {
        return std::string(info.param.name);
    });

// A called rule's structures count their nesting from none: rules that each
// nest options a hundred deep around the call of the next, together deeper
// than the graph's nesting limit, lead to the SKIP of the last rule.
TEST_F(DeepQuestionsTest, SkipFollowsGoesThroughCallsNestedDeeperThanOneRuleMayNest)
{
    constexpr int kRules = 40;
    constexpr int kLevelsPerRule = 100;
    std::vector<CProduction_LINK*> rules;
    for (int i = 0; i <= kRules; ++i) rules.push_back(Rule("r" + std::to_string(i)));
    for (int i = 0; i < kRules; ++i) {
        CProduction_LINK* rule = rules[static_cast<std::size_t>(i)];
        CProduction* inner = Call(rules[static_cast<std::size_t>(i) + 1]);
        for (int level = 0; level < kLevelsPerRule; ++level) inner = Opt(rule, inner);
        Body(rule, Seq({inner, T("a", rule)}));
    }
    CProduction_LINK* last = rules.back();
    Body(last, Seq({Skip(last), T("b", last)}));
    PrepareUpToNullability();
    bool answer = false;
    EXPECT_EQ(OnASmallStack([&] {
                  CProdVisitedSet visited;
                  answer = rules.front()->GetFirstChild()->SkipFollows(visited);
                  // Each rule entered once.
                  EXPECT_EQ(visited.Size(), static_cast<std::size_t>(kRules));
              }),
              0U);
    EXPECT_EQ(m_error, "");
    EXPECT_TRUE(answer);
}

// ---- IsNullableNextGraph from inside a loop ----

struct SOutwardCase {
    const char* name;
    bool tokenAfter;  // the rule reads u after the outermost loop
};

void PrintTo(const SOutwardCase& c, std::ostream* out) { *out << c.name; }

class DeepOutwardTest : public DeepQuestionsTest,
                        public ::testing::WithParamInterface<SOutwardCase> {};

// r: ( ... ( ( a )+ ){2,} ... )+ [u]: the innermost token ends its chain and
// each loop ends the chain of the loop around it, so whether the rule can end
// after the token is asked out through every loop, each seen from inside.
TEST_P(DeepOutwardTest, TheRuleEndIsAskedOutThroughEveryLoopOnASmallStack)
{
    const SOutwardCase& c = GetParam();
    CProduction_LINK* r = Rule("r");
    CProduction* a = T("a", r);
    std::vector<CProduction*> loops;
    CProduction* inner = a;
    for (int level = 0; level < kLevels; ++level) {
        inner = level % 2 == 0 ? static_cast<CProduction*>(Plus(r, inner))
                               : static_cast<CProduction*>(Count(r, 2, inner));
        loops.push_back(inner);
    }
    Body(r, c.tokenAfter ? Seq({inner, T("u", r)}) : inner);
    PrepareUpToNodeFirst();
    bool atEnd = !a->IsAtRuleEnd();
    EXPECT_EQ(OnASmallStack([&] { atEnd = a->CompIsAtRuleEnd(); }), 0U);
    EXPECT_EQ(m_error, "");
    EXPECT_EQ(atEnd, !c.tokenAfter);
    // Every loop count raised on the way out was given back.
    for (CProduction* loop : loops) ASSERT_EQ(loop->GetLoopCount(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Rules, DeepOutwardTest,
                         ::testing::Values(SOutwardCase{"EndsAfterTheLoops", false},
                                           SOutwardCase{"ReadsATokenAfterTheLoops", true}),
                         [](const ::testing::TestParamInfo<SOutwardCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
