// The token-definition notation: the pieces a definition splits into, and
// the parse errors of definitions the notation rejects.
#include "notation/tokenparser.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/language_guard.h"

namespace {
using morva::CTokenParser;

// Goes through the one shared parser instance with no plug-in. A parse error passes through as an
// exception, so a caller of this helper then gets no pieces at all, not even those split off
// before the error.
TokenPieces Pieces(const std::string& text)
{
    TokenPieces pieces;
    CTokenParser::Instance().Parse(text.data(), text.data() + text.size(), pieces, nullptr);
    return pieces;
}

// "(text,kind)" per piece.
std::string Dump(const TokenPieces& pieces)
{
    std::string out;
    for (const auto& [text, kind] : pieces) out += "(" + text + "," + std::to_string(kind) + ")";
    return out;
}

struct PieceRow {
    const char* text;
    const char* pieces;
};

class TokenPiecesTest : public ::testing::TestWithParam<PieceRow> {};

TEST_P(TokenPiecesTest, SplitsTheDefinition)
{
    EXPECT_EQ(Dump(Pieces(GetParam().text)), GetParam().pieces) << GetParam().text;
}

// The rows pin down the kinds: 0 is a name taken out of its braces, 1 is text kept as written, and
// -1 is a backslash continuation with its blanks, comment and line end. Braces around digits, or
// around something that is no single name, stay in the text: {x} gives (x,0), but {1,2} and {a b}
// keep their braces with kind 1. {DYNAMIC} is the exception, a braced name with kind 1. A trailing
// comment yields no piece, and // starts one only after a blank: a//b stays whole, a //b gives
// just a.
INSTANTIATE_TEST_SUITE_P(
    Definitions, TokenPiecesTest,
    ::testing::Values(
        PieceRow{"[a-z]+{Digits}{1,3} \\ // c\nx",
                 "([a-z]+,1)(Digits,0)({1,3},1)( \\ // c\n,-1)(x,1)"},
        PieceRow{"{DYNAMIC}", "(DYNAMIC,1)"}, PieceRow{"{DYNAMIC}  // c", "(DYNAMIC,1)"},
        PieceRow{"{DYNAMIC}\n", "(DYNAMIC,1)"}, PieceRow{"DYNAMIC", "(DYNAMIC,1)"},
        PieceRow{"{x}", "(x,0)"}, PieceRow{"{_a1}b", "(_a1,0)(b,1)"}, PieceRow{"{1}", "({1},1)"},
        PieceRow{"{1,}", "({1,},1)"}, PieceRow{"{1,2}", "({1,2},1)"}, PieceRow{"{12}", "({12},1)"},
        PieceRow{"a{123}", "(a{123},1)"}, PieceRow{"{123}", "({123},1)"},
        PieceRow{"{a b}", "({a b},1)"}, PieceRow{"a//b", "(a//b,1)"}, PieceRow{"a //b", "(a,1)"},
        PieceRow{"a\n", "(a,1)"},
        PieceRow{"a \\\nb \\ // x\r\nc", "(a,1)( \\\n,-1)(b,1)( \\ // x\r\n,-1)(c,1)"},
        PieceRow{"x{A}{B}y", "(x,1)(A,0)(B,0)(y,1)"}));

struct TokenErrorRow {
    const char* text;
    int32_t code;
    const char* message;  // the start of the message text
    int32_t start;
    int32_t end;
};

class TokenErrorTest : public ::testing::TestWithParam<TokenErrorRow> {};

TEST_P(TokenErrorTest, ThrowsTheParseError)
{
    const CLanguageGuard language;
    // The expected texts are English and messages follow the current language, so it is set before
    // the parse.
    SetCurrentLanguage(ELanguage::English);
    const TokenErrorRow& row = GetParam();
    try {
        Pieces(row.text);
        FAIL() << "no error for " << row.text;
    } catch (const morva::CMV_ParseError& error) {
        EXPECT_EQ(error.m_code, row.code) << row.text;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test; a row may leave out the end of its message.
        EXPECT_EQ(std::string(error.GetText()).rfind(row.message, 0), 0u)
            << row.text << ": " << error.GetText();
        EXPECT_EQ(error.GetStartPos(), row.start) << row.text;
        EXPECT_EQ(error.GetEndPos(), row.end) << row.text;
    }
}

// Positions are offsets with an exclusive end: 0 to 9 covers the nine characters of {DYNAMIC}, and
// 1 to 2 is the line end after a.
INSTANTIATE_TEST_SUITE_P(
    Rejected, TokenErrorTest,
    ::testing::Values(TokenErrorRow{"", 69, "An unexpected symbol is following: EOF", 0, 0},
                      TokenErrorRow{"{DYNAMIC}x", 69, "An unexpected symbol is following", 0, 9},
                      TokenErrorRow{"a\nb", 38, "Incomplete parse", 1, 2},
                      TokenErrorRow{"{x}\n{y}", 38, "Incomplete parse", 3, 4}));

TEST(TokenParserTest, EmptyTextThrowsTheUnexpectedErrorClassWithoutPieces)
{
    TokenPieces pieces;
    const std::string text;
    EXPECT_THROW(CTokenParser::Instance().Parse(text.data(), text.data(), pieces, nullptr),
                 morva::CMV_ErrorUnexpected);
    EXPECT_TRUE(pieces.empty());
}

TEST(TokenParserTest, PiecesBeforeAnErrorStayAndAGivenPluginStaysTheCallers)
{
    morva::CMV_ParseStatePlugin<char> plugin;
    TokenPieces pieces;
    const std::string text = "a{B}\nc";
    EXPECT_THROW(
        CTokenParser::Instance().Parse(text.data(), text.data() + text.size(), pieces, &plugin),
        morva::CMV_ErrorIncomplete);
    // Pieces are appended as they are read and not rolled back: a and B precede the line end where
    // the parse stops.
    EXPECT_EQ(Dump(pieces), "(a,1)(B,0)");
    EXPECT_EQ(Dump(Pieces("z")), "(z,1)");  // the parser serves the next call unchanged
}

TEST(TokenParserTest, TheTokenTableEndsWithAnEmptyRow)
{
    // The index equal to the token count is still valid and holds the closing row; only the one
    // after it gives null.
    const morva::symbol<char>* last = CTokenParser::Symbol(CTokenParser::kTokenCount);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->name, "");
    EXPECT_EQ(last->groups, 0);
    EXPECT_EQ(CTokenParser::Symbol(CTokenParser::kTokenCount + 1), nullptr);
    EXPECT_STREQ(CTokenParser::Symbol(CTokenParser::kDynamic)->text, "{DYNAMIC}");
}
}  // namespace
