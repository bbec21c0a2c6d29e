// The passes that follow a rule's nesting: a rule whose loops, options,
// alternatives and IF branches nest hundreds deep is generated, given its
// follow nodes, rule-end marks and skip symbols, completed, checked and
// given its BREAK follows on a host thread with a small stack, and none of
// these passes goes on on a stack segment of the heap: the nesting costs
// heap only. A BREAK at the bottom of the nesting still leaves its loop.
// The next sets of such a rule are made on a small stack too, whatever kinds
// of structure nest.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <exception>
#include <functional>
#include <ostream>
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

// How each level of a deep nesting wraps the level inside it.
enum class ELevel {
    kOption,       // [ inner ]
    kAlternative,  // ( a inner | b )
    kIf,           // IF c THEN inner
    kRepetition,   // ( a inner )+
    kCounted,      // ( a inner ){2,}
    kStar,         // ( inner )*
    kCall,         // [ inner ] s, where s: b
};

struct SNestingCase {
    const char* name;
    std::vector<ELevel> levels;    // taken in turn from the innermost level out
    const char* afterInnermost;    // the next set of the innermost b
    const char* firstOfOutermost;  // the FIRST set of the outermost level
};

void PrintTo(const SNestingCase& c, std::ostream* out) { *out << c.name; }

class DeepNextSetsTest : public GrammarFixture, public ::testing::WithParamInterface<SNestingCase> {
protected:
    // Deeper than a recursion of the walks fits on the small stack in either
    // build, below the graph's nesting limit.
    static constexpr int kLevels = 900;

    // r: ( t inner )* u, with the levels of the case around the innermost b;
    // s: b. Answers the outermost level.
    CProduction* Build(const SNestingCase& c)
    {
        r = Rule("r");
        CProduction_LINK* s = Rule("s");
        Body(s, T("b", s));
        innermost = T("b", r);
        CProduction* inner = innermost;
        for (int level = 0; level < kLevels; ++level) {
            switch (c.levels[static_cast<std::size_t>(level) % c.levels.size()]) {
            case ELevel::kOption:
                inner = Opt(r, inner);
                break;
            case ELevel::kAlternative:
                inner = Alt(r, {Seq({T("a", r), inner}), T("b", r)});
                break;
            case ELevel::kIf:
                inner = If(r, inner);
                break;
            case ELevel::kRepetition:
                inner = Plus(r, Seq({T("a", r), inner}));
                break;
            case ELevel::kCounted:
                inner = Count(r, 2, Seq({T("a", r), inner}));
                break;
            case ELevel::kStar:
                inner = Star(r, inner);
                break;
            case ELevel::kCall:
                inner = Seq({Opt(r, inner), Call(s)});
                break;
            }
        }
        Body(r, Seq({Star(r, Seq({T("t", r), inner})), T("u", r)}));
        return inner;
    }

    // Runs `pass` on a host thread with a small stack: answers the stack
    // segments it took and what it threw.
    template <class Pass>
    std::size_t OnASmallStack(Pass pass, std::string& error)
    {
        std::size_t segments = 0;
        test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
            const std::size_t start = utl::StackSegmentsRun();
            try {
                pass();
            } catch (const std::exception& e) {
                error = e.what();
            }
            segments = utl::StackSegmentsRun() - start;
        });
        return segments;
    }

    CProduction_LINK* r = nullptr;
    CProduction* innermost = nullptr;
};

// t 7, u 8, a 9, b 10.
TEST_P(DeepNextSetsTest, AreMadeOnASmallStackWithoutStackSegments)
{
    const SNestingCase& c = GetParam();
    Build(c);
    Prepare();
    CompleteGraph();
    bool completed = false;
    std::string error;
    EXPECT_EQ(OnASmallStack([&] { completed = NextSets(); }, error), 0U);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(completed);
    EXPECT_EQ(Diagnostics(), std::vector<std::string>{});
    // What comes after the innermost node came out through every level.
    EXPECT_TRUE(innermost->GetIsReady(ready::kNextSet));
    EXPECT_EQ(DumpBSet(*innermost->GetNextSet()), c.afterInnermost);
}

TEST_P(DeepNextSetsTest, TheNodesFirstSetsAreMadeOnASmallStackWithoutStackSegments)
{
    const SNestingCase& c = GetParam();
    CProduction* outermost = Build(c);
    CAnalysisDriver& driver = PrepareUpToNodeFirst();
    std::string error;
    EXPECT_EQ(OnASmallStack([&] { driver.InnerFirst(); }, error), 0U);
    EXPECT_EQ(error, "");
    EXPECT_EQ(Diagnostics(), std::vector<std::string>{});
    // The innermost node's set came first, the outermost level's last, from
    // the sets of the levels inside it.
    EXPECT_TRUE(innermost->GetIsReady(ready::kInnerFirst));
    EXPECT_EQ(DumpBSet(*innermost->GetFirstSet()), "{10}");
    EXPECT_TRUE(outermost->GetIsReady(ready::kInnerFirst));
    EXPECT_EQ(DumpBSet(*outermost->GetFirstSet()), c.firstOfOutermost);
}

INSTANTIATE_TEST_SUITE_P(
    Nestings, DeepNextSetsTest,
    ::testing::Values(SNestingCase{"options, alternatives and IF branches",
                                   {ELevel::kOption, ELevel::kAlternative, ELevel::kIf},
                                   "{7 8}",
                                   "{9 10}"},
                      SNestingCase{"repetitions, counted loops and optional repetitions",
                                   {ELevel::kRepetition, ELevel::kCounted, ELevel::kStar},
                                   "{7 8 9}",
                                   "{7 8 9}"},
                      SNestingCase{"options followed by a call", {ELevel::kCall}, "{10}", "{10}"}),
    [](const ::testing::TestParamInfo<SNestingCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p != '\0'; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)) != 0) name += *p;
        return name;
    });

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

// Whether a chain of nodes is nullable with every repetition counted as
// inside its loop, asked of a rule whose calls, each after an option, go on
// rule after rule deeper than the C++ stack of a small thread could follow
// them: the question costs heap only, and the last rule decides the answer.
struct SCalledChainCase {
    const char* name;
    bool lastRuleNullable;  // the last rule is [ b ] rather than b
};

void PrintTo(const SCalledChainCase& c, std::ostream* out) { *out << c.name; }

class DeepCalledChainTest : public GrammarFixture,
                            public ::testing::WithParamInterface<SCalledChainCase> {};

TEST_P(DeepCalledChainTest, IsAskedNullableOnASmallStackWithoutStackSegments)
{
    // Deeper than a recursion fits on the small stack in the sanitized
    // build, shallow enough for the fixture's sweeps over the rules to settle.
    constexpr int kRules = 400;
    // r0: [ a ] r1, r1: [ a ] r2, ..., the last: b or [ b ].
    std::vector<CProduction_LINK*> rules;
    for (int i = 0; i <= kRules; ++i) rules.push_back(Rule("r" + std::to_string(i)));
    for (int i = 0; i < kRules; ++i) {
        CProduction_LINK* rule = rules[static_cast<std::size_t>(i)];
        Body(rule, Seq({Opt(rule, T("a", rule)), Call(rules[static_cast<std::size_t>(i) + 1])}));
    }
    CProduction_LINK* last = rules.back();
    Body(last, GetParam().lastRuleNullable ? static_cast<CProduction*>(Opt(last, T("b", last)))
                                           : T("b", last));
    Prepare();
    CProduction* body = rules.front()->GetFirstChild();
    bool nullable = !GetParam().lastRuleNullable;
    std::string error;
    std::size_t segments = 0;
    test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
        const std::size_t start = utl::StackSegmentsRun();
        try {
            nullable = body->IsNullableSecondLoop();
        } catch (const std::exception& e) {
            error = e.what();
        }
        segments = utl::StackSegmentsRun() - start;
    });
    EXPECT_EQ(segments, 0U);
    EXPECT_EQ(error, "");
    EXPECT_EQ(nullable, GetParam().lastRuleNullable);
    // The walk leaves no node marked: asked again, the answer is the same.
    EXPECT_EQ(body->IsNullableSecondLoop(), GetParam().lastRuleNullable);
    EXPECT_EQ(Diagnostics(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(CalledChains, DeepCalledChainTest,
                         ::testing::Values(SCalledChainCase{"LastRuleReadsAToken", false},
                                           SCalledChainCase{"LastRuleIsNullable", true}),
                         [](const ::testing::TestParamInfo<SCalledChainCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
