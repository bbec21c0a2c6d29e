// The decision tables the graph completion fills into alternatives nodes.
#include <gtest/gtest.h>

#include <string>

#include "analysis/tests/grammar_fixture.h"
#include "foundation/whaterror.h"

namespace {

class CompleteGraphTest : public GrammarFixture {
protected:
    // "token:position ..." of the node's table, in token order.
    static std::string Table(const CProduction_ALT* alt)
    {
        std::string text;
        for (const auto& entry : alt->GetTokenAlts()) {
            if (!text.empty()) text += " ";
            text += std::to_string(entry.first) + ":" +
                    std::to_string(entry.second->GetSourcePosition());
        }
        return text;
    }
    static std::string At(int32_t token, const CProduction* node)
    {
        return std::to_string(token) + ":" + std::to_string(node->GetSourcePosition());
    }
};

TEST_F(CompleteGraphTest, DisjointAlternativesTakeTheirOwnTokens)
{
    // r: t | u a | b
    CProduction_LINK* r = Rule("r");
    CProduction* first = T("t", r);
    CProduction* second = Seq({T("u", r), T("a", r)});
    CProduction* third = T("b", r);
    CProduction_ALT* alt = Alt(r, {first, second, third});
    Body(r, alt);
    Prepare();
    CompleteGraph();
    EXPECT_EQ(Table(alt), At(7, first) + " " + At(8, second) + " " + At(10, third));
    EXPECT_TRUE(m_errors.GetErrorCount() == 0) << "the pass reports nothing";
}

TEST_F(CompleteGraphTest, ASharedTokenGoesToTheEarliestLaterAlternative)
{
    // r: t a | t | t u | u: t belongs to the second (not the third, not the
    // first), u to the fourth; the first keeps nothing and stays out of the table.
    CProduction_LINK* r = Rule("r");
    CProduction* first = Seq({T("t", r), T("a", r)});
    CProduction* second = T("t", r);
    CProduction* third = Seq({T("t", r), T("u", r)});
    CProduction* fourth = T("u", r);
    CProduction_ALT* alt = Alt(r, {first, second, third, fourth});
    Body(r, alt);
    Prepare();
    CompleteGraph();
    EXPECT_EQ(Table(alt), At(7, second) + " " + At(8, fourth));
}

TEST_F(CompleteGraphTest, BreakAlternativesAndTheEmptyAlternative)
{
    // r: ( t | {x} BREAK | ) * a   -- the action+BREAK alternative also under
    // BREAK and EPS; the empty alternative replaces it under EPS.
    CProduction_LINK* r = Rule("r");
    CProduction* plain = T("t", r);
    CProduction_BR* jump = Break(r);
    CProduction* breaking = Seq({Sem(r), jump});
    CProduction* empty = Empty(r);
    CProduction_ALT* alt = Alt(r, {plain, breaking, empty});
    CProduction_OREP* loop = Star(r, alt);
    jump->SetLoop(loop);
    Body(r, Seq({loop, T("a", r)}));
    Prepare();
    CompleteGraph();
    const auto& table = alt->GetTokenAlts();
    EXPECT_EQ(table.at(6), breaking);
    EXPECT_EQ(table.at(2), empty);
    EXPECT_EQ(table.at(7), plain);
}

TEST_F(CompleteGraphTest, TheFirstAlternativeGetsNoBreakTokens)
{
    // r: ( {x} BREAK | t )* a
    CProduction_LINK* r = Rule("r");
    CProduction_BR* jump = Break(r);
    CProduction* breaking = Seq({Sem(r), jump});
    CProduction* plain = T("t", r);
    CProduction_ALT* alt = Alt(r, {breaking, plain});
    CProduction_OREP* loop = Star(r, alt);
    jump->SetLoop(loop);
    Body(r, Seq({loop, T("a", r)}));
    Prepare();
    CompleteGraph();
    EXPECT_EQ(alt->GetTokenAlts().count(6), 0u);
    EXPECT_EQ(alt->GetTokenAlts().count(2), 0u);
    EXPECT_EQ(alt->GetTokenAlts().at(7), plain);
}

TEST_F(CompleteGraphTest, AnAlternativeAtTheRuleEndExpectsTheFollowSetOnlyWhenItIsClosed)
{
    // r: t | {x};  s: r u   -- the action alternative can end r, so it expects
    // FOLLOW(r) = {u} once r's FOLLOW closure is done (ready bit 128).
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "not closed");
        m_heads.clear();
        CProduction_LINK* r = Rule("r");
        CProduction_LINK* s = Rule("s");
        CProduction* action = Sem(r);
        CProduction_ALT* alt = Alt(r, {T("t", r), action});
        Body(r, alt);
        Body(s, Seq({Call(r), T("u", s)}));
        Prepare();
        if (!closed) r->ResetIsReady(ready::kNextSet);
        CompleteGraph();
        const auto& table = alt->GetTokenAlts();
        if (closed) {
            ASSERT_EQ(table.count(8), 1u);
            EXPECT_EQ(table.at(8), action);
        } else {
            EXPECT_EQ(table.count(8), 0u);
        }
    }
}

TEST_F(CompleteGraphTest, ARuleHeadInsideASequenceIsAnInternalError)
{
    CProduction_LINK* r = Rule("r");
    CVisitorCompleteGraph pass(&m_errors, false);
    try {
        pass.Visit(r, r);
        FAIL() << "no exception";
    } catch (const CWhatErrorInternal& e) {
        EXPECT_NE(std::string(e.what()).find("parent is null"), std::string::npos) << e.what();
    }
}

}  // namespace
