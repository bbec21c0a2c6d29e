// The tokens' regular expressions computed from their definitions: macro
// expansion, dynamic tokens, circular and undefined macros, rejected
// definitions, and the bounds of the expansion.
#include "project/tokenregex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/limits.h"
#include "foundation/mverrordata.h"
#include "project/token.h"
#include "tests/support/language_guard.h"

namespace {

// Each test builds its own tokens with Add, runs Compute over all of them, then reads expressions
// through Regex and errors through Diagnostics. The map is the input and the error store collects
// the outcome, so nothing carries over between tests.
class TokenRegexTest : public ::testing::Test {
protected:
    // The tests compare complete message texts, so the language has to be fixed before any
    // diagnostic is produced.
    void SetUp() override { SetCurrentLanguage(ELanguage::English); }

    // The vector owns the token and the map only points to it. The returned reference stays valid
    // while more tokens are added, because growing the vector moves the unique_ptrs and not the
    // tokens.
    CToken& Add(const std::string& name, const std::string& definition)
    {
        m_owned.push_back(std::make_unique<CToken>(0, name, definition));
        m_tokens[name] = m_owned.back().get();
        return *m_owned.back();
    }
    bool Compute(bool all)
    {
        return ComputeAllRegexTexts(m_tokens.begin(), m_tokens.end(), m_errors, all);
    }
    std::string Regex(const std::string& name) { return m_tokens.at(name)->GetRegexText(); }

    // "message|rule" per diagnostic.
    std::string Diagnostics() const
    {
        std::string out;
        for (auto it = m_errors.ErrorBegin(); it != m_errors.ErrorEnd(); ++it)
            out += it->GetErrorString() + "|" + it->GetRulename() + "\n";
        return out;
    }

    // Being the first member, it is constructed before and destroyed after the tokens and the
    // errors.
    const CLanguageGuard m_language;
    std::vector<std::unique_ptr<CToken>> m_owned;
    TokenMap m_tokens;
    CMVErrorData m_errors;
};

TEST_F(TokenRegexTest, EmptyMapIsComplete)
{
    EXPECT_TRUE(Compute(true));
    EXPECT_EQ(m_errors.GetErrorCount(), 0);
}

TEST_F(TokenRegexTest, MacrosAreExpandedThroughTokensNotYetComputed)
{
    // A needs B and B needs C, so C's "z" becomes "zy" for B and "zyx" for A. Only the tokens used
    // by another one end up contained.
    Add("A", "{B}x");
    Add("B", "{C}y");
    Add("C", "z");
    EXPECT_TRUE(Compute(true));
    EXPECT_EQ(Regex("A"), "zyx");
    EXPECT_EQ(Regex("B"), "zy");
    EXPECT_EQ(Regex("C"), "z");
    EXPECT_FALSE(m_tokens["A"]->IsContained());
    EXPECT_TRUE(m_tokens["B"]->IsContained());
    EXPECT_TRUE(m_tokens["C"]->IsContained());
    EXPECT_EQ(Diagnostics(), "");
}

TEST_F(TokenRegexTest, ChainOfMacrosGivesEveryTokenTheLastExpression)
{
    Add("A", "{B}");
    Add("B", "{C}");
    Add("C", "{D}");
    Add("D", "d");
    // No token has an expression yet, so all four are computed even without the recompute flag.
    EXPECT_TRUE(Compute(false));
    for (const char* name : {"A", "B", "C", "D"}) EXPECT_EQ(Regex(name), "d") << name;
    EXPECT_EQ(Diagnostics(), "");
}

// The expected text lists every error in the order reported, one line each, so a missing, extra or
// reordered diagnostic fails the row.
struct FaultRow {
    std::vector<std::pair<const char*, const char*>> tokens;
    const char* diagnostics;
};

class TokenRegexFaultTest : public TokenRegexTest,
                            public ::testing::WithParamInterface<FaultRow> {};

TEST_P(TokenRegexFaultTest, ReportsAndFails)
{
    for (const auto& [name, definition] : GetParam().tokens) Add(name, definition);
    EXPECT_FALSE(Compute(true));
    EXPECT_EQ(Diagnostics(), GetParam().diagnostics);
    for (auto it = m_errors.ErrorBegin(); it != m_errors.ErrorEnd(); ++it) {
        EXPECT_EQ(it->GetStartPos(), 0);
        EXPECT_EQ(it->GetEndPos(), 0);
        EXPECT_EQ(it->GetField(), 2);
        EXPECT_EQ(it->GetPage(), 1);
        EXPECT_EQ(it->GetDgnLevel(), 1);
    }
}

// In a cycle the message names the macro and the rule names the token whose definition uses it,
// innermost use first. For A to B to C to A that is A in C, then B in A, then C in B. One failure
// line for the token being computed closes the list. The last row shows that macro names are
// case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Definitions, TokenRegexFaultTest,
    ::testing::Values(
        FaultRow{{{"A", "{A}"}}, "Circular regex definition: A|A\nregex definition failure: A|\n"},
        FaultRow{{{"A", "{B}"}, {"B", "{A}"}},
                 "Circular regex definition: A|B\nCircular regex definition: B|A\n"
                 "regex definition failure: A|\n"},
        FaultRow{{{"A", "{B}"}, {"B", "{C}"}, {"C", "{A}"}},
                 "Circular regex definition: A|C\nCircular regex definition: B|A\n"
                 "Circular regex definition: C|B\nregex definition failure: A|\n"},
        FaultRow{{{"Digit", "[0-9]"}, {"N", "{digit}+"}},
                 "Macro \"digit\" is not defined|N\nregex definition failure: N|\n"}));

TEST_F(TokenRegexTest, DynamicTokenGetsItsMarkerAndName)
{
    CToken& d = Add("D", "{DYNAMIC}");
    EXPECT_TRUE(Compute(true));
    EXPECT_EQ(Regex("D"), "DYNAMIC : D");
    EXPECT_TRUE(d.GetDynamic());
}

TEST_F(TokenRegexTest, PlainWordDynamicAfterOtherPiecesMakesTheTokenDynamic)
{
    Add("M", "m");
    // The plain word counts although an expanded piece precedes it; the "m" from the macro does
    // not survive in the expression.
    CToken& t = Add("T", "{M}DYNAMIC");
    EXPECT_TRUE(Compute(true));
    EXPECT_EQ(Regex("T"), "DYNAMIC : T");
    EXPECT_TRUE(t.GetDynamic());
}

TEST_F(TokenRegexTest, DynamicReachedAsMacroIsPlainUntilItsOwnTurnWithAll)
{
    // A's turn expands D as a macro and stores the plain word in D. With the recompute flag D then
    // gets a turn of its own, which adds the name and sets the flag.
    Add("A", "{D}");
    CToken& d = Add("D", "{DYNAMIC}");
    EXPECT_TRUE(Compute(true));
    EXPECT_EQ(Regex("A"), "DYNAMIC");
    EXPECT_EQ(Regex("D"), "DYNAMIC : D");
    EXPECT_TRUE(d.GetDynamic());
}

TEST_F(TokenRegexTest, DynamicReachedAsMacroStaysPlainWithoutAll)
{
    Add("A", "{D}");
    CToken& d = Add("D", "{DYNAMIC}");
    // D already has a text when its turn comes, so it is skipped and never becomes dynamic.
    EXPECT_TRUE(Compute(false));
    EXPECT_EQ(Regex("D"), "DYNAMIC");
    EXPECT_FALSE(d.GetDynamic());
}

TEST_F(TokenRegexTest, RejectedDefinitionGivesOneDiagnosticAndStops)
{
    Add("A", "a");
    // The line break at offset 1 ends the parse, hence the error range 1 to 2. A was finished
    // before and keeps its expression, while C is never reached.
    Add("B", "a\nb");
    Add("C", "c");
    EXPECT_FALSE(Compute(true));
    ASSERT_EQ(m_errors.GetErrorCount(), 1);
    const CMVError& error = m_errors.GetError(0);
    EXPECT_EQ(error.GetErrorString(), "Incomplete parse");
    EXPECT_EQ(error.GetRulename(), "B");
    EXPECT_EQ(error.GetStartPos(), 1);
    EXPECT_EQ(error.GetEndPos(), 2);
    EXPECT_EQ(error.GetField(), 2);
    EXPECT_EQ(error.GetDgnLevel(), 1);
    EXPECT_EQ(Regex("A"), "a");
    EXPECT_EQ(Regex("C"), "");
}

TEST_F(TokenRegexTest, TokenWithExpressionIsNotRecomputedWithoutAll)
{
    CToken& bad = Add("B", "a\nb");
    // A non-empty expression is what protects B: its faulty definition is not parsed, and C
    // inserts the stored text.
    bad.SetRegexText("kept", false);
    Add("C", "{B}c");
    EXPECT_TRUE(Compute(false));
    EXPECT_EQ(Regex("B"), "kept");
    EXPECT_EQ(Regex("C"), "keptc");
    EXPECT_EQ(Diagnostics(), "");
}

TEST_F(TokenRegexTest, PartPositionsMarkTextAndInsertedMacros)
{
    CToken& t = Add("T", "a{M}b \\\n c");
    Add("M", "xyz");
    EXPECT_TRUE(Compute(true));
    EXPECT_EQ(Regex("T"), "axyzb c");
    using Parts = std::vector<CToken::SPartPos>;
    // The macro sits at offset 1 of the definition and contributes three characters, hence -3. The
    // blank, backslash and line break at offsets 5 to 7 yield nothing, so the last piece starts at
    // 8.
    EXPECT_EQ(t.GetPartPos(), (Parts{{0, 1}, {1, -3}, {4, 1}, {8, 2}}));
}

TEST_F(TokenRegexTest, LiteralFlagFollowsTheExpression)
{
    Add("W", "word");
    EXPECT_TRUE(Compute(true));
    EXPECT_TRUE(m_tokens["W"]->IsRegexLiteral());
}

// Zero padding makes the textual order of the names equal to their numeric order, up to six
// digits.
std::string Name(const char* prefix, int index)
{
    char text[16];
    std::snprintf(text, sizeof text, "%s%06d", prefix, index);
    return text;
}

// Each token uses the next one twice: the expression doubles per token.
TEST_F(TokenRegexTest, DoublingMacrosStopAtTheTextBound)
{
    // Expanded in full, the first token would hold 2 to the power of 39 characters, so the bound
    // has to stop the work early.
    constexpr int kCount = 40;
    for (int i = 0; i + 1 < kCount; ++i)
        Add(Name("D", i), "{" + Name("D", i + 1) + "}{" + Name("D", i + 1) + "}");
    Add(Name("D", kCount - 1), "x");
    EXPECT_FALSE(Compute(true));
    ASSERT_EQ(m_errors.GetErrorCount(), 1);
    const std::string text = m_errors.GetError(0).GetErrorString();
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("regex definition failure: " + Name("D", 0), 0), 0u) << text;
    EXPECT_NE(text.find("(limit is " + std::to_string(limits::kMaxRegexTextLength) + ")"),
              std::string::npos)
        << text;
    EXPECT_EQ(m_errors.GetError(0).GetRulename(), Name("D", 0));
    EXPECT_EQ(Regex(Name("D", 0)), "");
    // The bound holds for the intermediate tokens too, not just for the one that failed.
    for (const auto& [name, token] : m_tokens)
        EXPECT_LE(token->GetRegexText().size(), limits::kMaxRegexTextLength) << name;
}

// Each token uses the next one: the expansion nests as deep as the chain.
TEST_F(TokenRegexTest, LongMacroChainStopsAtTheDepthBound)
{
    // The chain has to be longer than the depth limit; the text stays one character long, so only
    // nesting can fail here.
    constexpr int kCount = 100000;
    for (int i = 0; i + 1 < kCount; ++i) Add(Name("T", i), "{" + Name("T", i + 1) + "}");
    Add(Name("T", kCount - 1), "d");
    EXPECT_FALSE(Compute(true));
    ASSERT_EQ(m_errors.GetErrorCount(), 1);
    const std::string text = m_errors.GetError(0).GetErrorString();
    EXPECT_EQ(text.rfind("regex definition failure: " + Name("T", 0), 0), 0u) << text;
    EXPECT_NE(text.find("(limit is " + std::to_string(limits::kMaxMacroDepth) + ")"),
              std::string::npos)
        << text;
    EXPECT_EQ(Regex(Name("T", 0)), "");
}

}  // namespace
