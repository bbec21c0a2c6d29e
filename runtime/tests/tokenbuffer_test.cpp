#include "runtime/tokenbuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/bufferall.h"
#include "runtime/bufferll1ex.h"
#include "runtime/regexscanner.h"
#include "runtime/skipscanner.h"
#include "runtime/tests/runtime_fixture.h"

using namespace morva;
using morva_test::LookupTestSymbol;
using morva_test::Match;

namespace {

using Buffer = CMV_BufferAbs<char>;

// Both kinds over one input, so that one table runs against both.
std::unique_ptr<Buffer> Make(bool all, const char* input, int32_t line = 0, int32_t column = 0)
{
    const char* end = input + std::strlen(input);
    if (all) return std::make_unique<CMV_BufferAll<char>>(input, input, end, line, column);
    return std::make_unique<CMV_BufferLL1ex<char>>(input, input, end, line, column);
}

// A literal match of `length` characters at the buffer's LastEnd.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the order a match is stored in
int32_t StoreLiteral(Buffer& buffer, int32_t id, int32_t length, int32_t skipped = 0)
{
    Match m;
    m.Reset(buffer.LastEnd());
    m.m_begin += skipped;
    m.m_matched = true;
    m.m_kind = EMatchKind::Literal;
    m.m_length = length;
    m.m_symbol = LookupTestSymbol(id);
    return buffer.StoreMatch(m);
}

int32_t StoreEof(Buffer& buffer)
{
    Match m;
    m.Reset(buffer.End());
    m.m_matched = true;
    m.m_kind = EMatchKind::Eof;
    m.m_symbol = &symbol<char>::EofSymbol;
    return buffer.StoreMatch(m);
}

// One line: "<current id> <current text> / next <id> <text>".
std::string Slots(Buffer& buffer)
{
    return std::to_string(buffer.CurrentId()) + " '" + buffer.NextTokenText() + "' / next " +
           std::to_string(buffer.NextSymbolId()) + " @" +
           std::to_string(buffer.AfterNextPosition()) + "+" + std::to_string(buffer.AfterNextLen());
}

class BothBuffers : public testing::TestWithParam<bool> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, BothBuffers, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "All" : "LL1ex"; });

TEST_P(BothBuffers, EmptyInputIsAtItsEndFromTheStart)
{
    auto buffer = Make(GetParam(), "");
    EXPECT_TRUE(buffer->AtEnd());
    EXPECT_TRUE(buffer->HasCurrent());
    EXPECT_EQ(buffer->CurrentId(), kTokenEof);
}

TEST_P(BothBuffers, AcceptShiftsTokensAndRefusesAnEmptyOneThatIsNotTheEnd)
{
    const char* input = "iff";
    auto buffer = Make(GetParam(), input);
    EXPECT_FALSE(buffer->HasCurrent());
    EXPECT_EQ(StoreLiteral(*buffer, 22, 3), 22);
    EXPECT_TRUE(buffer->Accept());
    EXPECT_EQ(buffer->TokenText(), "iff");
    EXPECT_EQ(buffer->LastSymbolId(), 22);
    // An empty literal: refused, but shifted all the same.
    StoreLiteral(*buffer, 9, 0);
    EXPECT_FALSE(buffer->Accept());
    EXPECT_EQ(buffer->LastSymbolId(), 9);
    EXPECT_EQ(StoreEof(*buffer), kTokenEof);
    EXPECT_TRUE(buffer->Accept());
    EXPECT_TRUE(buffer->AtEnd());
    EXPECT_EQ(buffer->CurrentId(), kTokenEof);
}

// A skip match becomes two tokens: the skipped text and the stop text.
TEST_P(BothBuffers, SkipMatchIsSplitIntoSkippedTextAndStopToken)
{
    const char* input = "ab cd{ x";
    const char* end = input + std::strlen(input);
    auto buffer = Make(GetParam(), input);
    CMV_SkipScanner<char> skip("(\\{)", 17, false, false, false);
    skip.AddGroupSymbol(1, LookupTestSymbol(11));
    Match m;
    m.Reset(input);
    ASSERT_TRUE(skip.Scan(m, end, false));
    EXPECT_EQ(buffer->StoreMatch(m), 17);
    EXPECT_EQ(Slots(*buffer), "17 'ab cd' / next 11 @5+1");
    EXPECT_EQ(buffer->CurrentSymbol(), nullptr);
    EXPECT_FALSE(buffer->AcceptSkip(18));
    EXPECT_TRUE(buffer->AcceptSkip(17));
    EXPECT_EQ(buffer->TokenText(), "ab cd");
    EXPECT_EQ(buffer->CurrentId(), 11);
    EXPECT_TRUE(buffer->Accept());
    EXPECT_EQ(buffer->TokenText(), "{");
    EXPECT_EQ(buffer->Position(), 6);
}

// Where the skip scanner found no stop text nothing is stored: a SKIP is
// refused and the last token stays where it was.
TEST_P(BothBuffers, SkipWithoutSkippedTextIsRefusedBeforeTheEnd)
{
    auto buffer = Make(GetParam(), "begin x");
    EXPECT_EQ(StoreLiteral(*buffer, 11, 5), 11);
    EXPECT_TRUE(buffer->Accept());
    EXPECT_FALSE(buffer->AcceptSkip(17));
    EXPECT_EQ(buffer->TokenText(), "begin");
    EXPECT_EQ(buffer->Position(), 5);
    EXPECT_EQ(buffer->CurrentId(), -1);
}

// A token stored in place of a split skip match takes the stop text's slot
// back: nothing is left after the new token.
TEST(BufferLL1ex, TokenStoredOverASplitSkipMatchLeavesNoStopText)
{
    const char* input = "ab cd{ x";
    const char* end = input + std::strlen(input);
    auto buffer = Make(false, input);
    CMV_SkipScanner<char> skip("(\\{)", 17, false, false, false);
    skip.AddGroupSymbol(1, LookupTestSymbol(11));
    Match m;
    m.Reset(input);
    ASSERT_TRUE(skip.Scan(m, end, false));
    ASSERT_EQ(buffer->StoreMatch(m), 17);
    EXPECT_EQ(StoreLiteral(*buffer, 22, 2), 22);
    EXPECT_EQ(Slots(*buffer), "22 'ab' / next -1 @2+0");
    EXPECT_TRUE(buffer->Accept());
    EXPECT_EQ(StoreLiteral(*buffer, 9, 3, 1), 9);
    EXPECT_EQ(Slots(*buffer), "9 'cd{' / next -1 @6+0");
}

TEST_P(BothBuffers, TextBetweenAndTextFromStayInsideTheInput)
{
    const char* input = "abcdef";
    auto buffer = Make(GetParam(), input);
    StoreLiteral(*buffer, 9, 4);
    buffer->Accept();
    struct Row {
        int32_t from, to;
        const char* between;
    };
    const Row rows[] = {
        {1, 3, "bc"},
        {0, 6, "abcdef"},
        {4, 99, "ef"},
        {3, 3, ""},
        {4, 2, ""},
        {6, 9, ""},
        {-3, 2, ""},
        {-1, -1, ""},
        {0, INT32_MAX, "abcdef"},
        {INT32_MIN, INT32_MAX, ""},
        {INT32_MAX, INT32_MIN, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(buffer->TextBetween(row.from, row.to), row.between) << row.from << "," << row.to;
    EXPECT_EQ(buffer->TextFrom(1), "bcd");
    EXPECT_EQ(buffer->TextFrom(4), "");
    EXPECT_EQ(buffer->TextFrom(-1), "");
    EXPECT_EQ(buffer->TextFrom(INT32_MIN), "");
    EXPECT_EQ(buffer->TextFrom(INT32_MAX), "");
}

// A negative position, or one beyond the input, is the input end.
TEST_P(BothBuffers, SetPositionOutsideTheInputMovesToItsEnd)
{
    const char* input = "abcdef";
    for (int32_t offset : {-1, -1000, 6, 99, INT32_MIN, INT32_MAX}) {
        auto buffer = Make(GetParam(), input);
        buffer->SetPosition(offset);
        EXPECT_TRUE(buffer->AtEnd()) << offset;
        EXPECT_EQ(buffer->Position(), 6) << offset;
    }
    auto buffer = Make(GetParam(), input);
    buffer->SetPosition(2);
    EXPECT_EQ(buffer->Position(), 2);
    EXPECT_EQ(StoreLiteral(*buffer, 9, 1), 9);
    EXPECT_EQ(buffer->NextTokenText(), "c");
}

// Lines and columns of the end of the last token, counted from the given start.
TEST_P(BothBuffers, LinesAndColumnsFollowTheLastToken)
{
    const char* input = "ab\r\ncd\n\nefg";
    auto buffer = Make(GetParam(), input, 2, 3);
    struct Step {
        int32_t skipped, length, line, col;
    };
    const Step steps[] = {{0, 2, 3, 6}, {2, 2, 4, 3}, {2, 3, 6, 4}};
    for (const Step& step : steps) {
        StoreLiteral(*buffer, 9, step.length, step.skipped);
        buffer->Accept();
        EXPECT_EQ(buffer->Line(), step.line) << buffer->TokenText();
        EXPECT_EQ(buffer->Col(), step.col) << buffer->TokenText();
    }
}

// Counts not asked for before the position moves back are those at the last
// token's end all the same, and counting goes on from the new position.
TEST_P(BothBuffers, LinesAndColumnsSurviveAMoveBack)
{
    const char* input = "ab\ncd\nef";
    auto buffer = Make(GetParam(), input);
    StoreLiteral(*buffer, 9, 2);
    buffer->Accept();
    StoreLiteral(*buffer, 9, 2, 1);
    buffer->Accept();
    buffer->SetPosition(0);
    EXPECT_EQ(buffer->Line(), 2);
    EXPECT_EQ(buffer->Col(), 3);
    StoreLiteral(*buffer, 9, 2);
    buffer->Accept();
    EXPECT_EQ(buffer->Line(), 2);
    EXPECT_EQ(buffer->Col(), 5);
}

TEST(BufferLL1ex, SubExpressionsCountFromTheTokensOwnGroup)
{
    const char* input = "  {abc} rest";
    const char* end = input + std::strlen(input);
    CMV_BufferLL1ex<char> buffer(input, input, end, 0, 0);
    CMV_RegexScanner<char> regex(false, false);
    regex.SetRegex("\\A(([[:alpha:]_]\\w*)|(\\{([[:alpha:]_]\\w*)\\}))");
    regex.AddGroupSymbol(2, LookupTestSymbol(10));
    regex.AddGroupSymbol(3, LookupTestSymbol(13));
    Match m;
    m.Reset(input);
    m.m_begin += 2;
    ASSERT_TRUE(regex.Scan(m, end, false));
    EXPECT_EQ(buffer.StoreMatch(m), 13);
    buffer.Accept();
    struct Row {
        int32_t index;
        bool relative;
        bool matched;
        const char* text;
    };
    const Row rows[] = {
        {0, true, true, "{abc}"},
        {1, true, true, "abc"},
        {2, true, false, ""},
        {-1, true, true, "  "},
        {-2, true, true, " rest"},
        {-3, true, false, ""},
        {3, false, true, "{abc}"},
        {4, false, true, "abc"},
        {2, false, false, ""},
        {-1, false, false, ""},
        {9, false, false, ""},
        // Any number script code hands in: unmatched, never out of the results.
        {INT32_MAX, true, false, ""},
        {INT32_MIN, true, false, ""},
        {INT32_MAX, false, false, ""},
        {INT32_MIN, false, false, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(buffer.IsMatched(row.index, row.relative), row.matched) << row.index;
        EXPECT_EQ(buffer.SubText(row.index, row.relative), row.text) << row.index;
        EXPECT_EQ(buffer.SubLength(row.index, row.relative),
                  static_cast<int32_t>(std::strlen(row.text)))
            << row.index;
    }
    EXPECT_EQ(buffer.SubExpressionCount(), 2);
    EXPECT_EQ(buffer.CopyText(), "  {abc}");
}

// A literal scanned into a record that held an earlier search's results
// (the parse state reuses its records) shows none of them.
TEST(BufferLL1ex, LiteralTokenHasNoSubExpressions)
{
    const char* input = "abc iff";
    const char* end = input + std::strlen(input);
    CMV_BufferLL1ex<char> buffer(input, input, end, 0, 0);
    CMV_RegexScanner<char> regex(false, false);
    regex.SetRegex("\\A(([[:alpha:]]+))");
    regex.AddGroupSymbol(2, LookupTestSymbol(10));
    Match m;
    m.Reset(input);
    ASSERT_TRUE(regex.Scan(m, end, false));
    Match reused = m;
    buffer.StoreMatch(m);
    buffer.Accept();
    reused.Reset(buffer.LastEnd());
    reused.m_begin += 1;
    reused.m_matched = true;
    reused.m_kind = EMatchKind::Literal;
    reused.m_length = 3;
    reused.m_symbol = LookupTestSymbol(22);
    buffer.StoreMatch(reused);
    buffer.Accept();
    EXPECT_EQ(buffer.SubText(1, false), "");
    EXPECT_EQ(buffer.SubText(0, false), "");
    EXPECT_EQ(buffer.SubText(0, true), "iff");
    EXPECT_EQ(buffer.SubExpressionCount(), 1);
}

// What one sub-expression question answers: the text, or the message it raised.
template <class Ask>
std::string Answer(Ask ask)
{
    try {
        return "'" + ask() + "'";
    } catch (const CMV_Message& message) {
        return std::string("message: ") + message.GetText();
    }
}

// The one-token buffer made plain stands in for the look-ahead buffer where
// nothing looks ahead: every sub-expression question, about the last and
// the current token, before and after a token with groups was accepted,
// answers as the look-ahead buffer answers it.
TEST(BufferLL1ex, MadePlainItAnswersSubExpressionsAsTheLookAheadBufferDoes)
{
    const char* input = "  {abc} {de}";
    const char* end = input + std::strlen(input);
    CMV_BufferLL1ex<char> plain(input, input, end, 0, 0, /*plain=*/true);
    CMV_BufferAll<char> all(input, input, end, 0, 0);
    CMV_RegexScanner<char> regex(false, false);
    regex.SetRegex("\\A(([[:alpha:]_]\\w*)|(\\{([[:alpha:]_]\\w*)\\}))");
    regex.AddGroupSymbol(2, LookupTestSymbol(10));
    regex.AddGroupSymbol(3, LookupTestSymbol(13));
    const auto compare = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(plain.SubExpressionCount(), all.SubExpressionCount());
        EXPECT_EQ(plain.NextSubExpressionCount(), all.NextSubExpressionCount());
        for (int32_t index = -3; index <= 4; ++index) {
            for (const bool relative : {true, false}) {
                SCOPED_TRACE(std::to_string(index) + (relative ? " relative" : " raw"));
                const auto ask = [&](Buffer& buffer) {
                    return Answer([&] { return buffer.SubText(index, relative); }) + " " +
                           Answer([&] { return buffer.NextSubText(index, relative); }) + " " +
                           Answer([&] {
                               return std::to_string(buffer.IsMatched(index, relative)) +
                                      std::to_string(buffer.NextIsMatched(index, relative)) +
                                      std::to_string(buffer.SubLength(index, relative)) +
                                      std::to_string(buffer.NextSubLength(index, relative));
                           });
                };
                EXPECT_EQ(ask(plain), ask(all));
            }
            EXPECT_EQ(plain.SubTextOf(index), all.SubTextOf(index));
        }
    };
    compare("nothing read");
    for (int pass = 0; pass < 2; ++pass) {
        for (Buffer* buffer : {static_cast<Buffer*>(&plain), static_cast<Buffer*>(&all)}) {
            Match m;
            m.Reset(buffer->LastEnd());
            while (m.m_begin != end && *m.m_begin == ' ') ++m.m_begin;
            ASSERT_TRUE(regex.Scan(m, end, false));
            EXPECT_EQ(buffer->StoreMatch(m), 13);
        }
        compare(pass == 0 ? "first token current" : "second token current");
        plain.Accept();
        all.Accept();
        compare(pass == 0 ? "first token accepted" : "second token accepted");
    }
}

TEST(BufferAll, OnlyTheTokenItsIgnoredTextAndTheRestAreAccessible)
{
    const char* input = " iff x";
    CMV_BufferAll<char> buffer(input, input, input + std::strlen(input), 0, 0);
    EXPECT_EQ(buffer.SubText(0, true), "");  // no last token yet
    StoreLiteral(buffer, 22, 3, 1);
    buffer.Accept();
    EXPECT_EQ(buffer.SubText(0, true), "iff");
    EXPECT_EQ(buffer.SubText(-1, true), " ");
    EXPECT_EQ(buffer.SubText(-2, true), " x");
    EXPECT_EQ(buffer.SubText(0, false), "");
    EXPECT_FALSE(buffer.IsMatched(0, false));
    EXPECT_EQ(buffer.SubTextOf(0), "iff");
    EXPECT_EQ(buffer.SubTextOf(1), "");
    for (int32_t index : {1, -3}) {
        try {
            buffer.SubText(index, true);
            ADD_FAILURE() << "no message for " << index;
        } catch (const CMV_Message& message) {
            EXPECT_STREQ(message.GetText(), "sub-expressions aren't accessible in LA buffer");
            EXPECT_EQ(message.GetKind(), EMessageKind::Message);
        }
    }
}

// A look-ahead's buffer reads on from the lender's position; afterwards the
// lender delivers the same tokens again, and counts their lines only then.
TEST(BufferAll, LentTokensComeBackForReplay)
{
    const char* input = "i\nif\niff";
    const char* end = input + std::strlen(input);
    CMV_BufferAll<char> parent(input, input, end, 0, 0);
    StoreLiteral(parent, 9, 1);
    parent.Accept();
    CMV_BufferAll<char> lookAhead(input, input, end, 0, 0);
    parent.LendTokens(lookAhead);
    EXPECT_EQ(lookAhead.GetLookAheadDepth(), 1);
    EXPECT_EQ(lookAhead.Position(), 1);
    StoreLiteral(lookAhead, 7, 2, 1);
    lookAhead.Accept();
    StoreLiteral(lookAhead, 22, 3, 1);
    lookAhead.Accept();
    EXPECT_EQ(lookAhead.Line(), 1);  // not counted inside a look-ahead
    EXPECT_EQ(lookAhead.Size(), 3);
    parent.TakeBackTokens(lookAhead);
    EXPECT_EQ(parent.GetLookAheadDepth(), 0);
    EXPECT_EQ(parent.TokenText(), "i");
    std::vector<std::string> replayed;
    while (parent.HasCurrent() && !parent.AtEnd()) {
        parent.Accept();
        replayed.push_back(parent.TokenText() + "@" + std::to_string(parent.Line()) + ":" +
                           std::to_string(parent.Col()));
    }
    EXPECT_EQ(replayed, (std::vector<std::string>{"if@2:3", "iff@3:4"}));
    EXPECT_EQ(parent.Size(), 1);
}

// Counts nobody asked for before a look-ahead began stand, inside it, at the
// last token's end before it, and go on from there once its tokens are replayed.
TEST(BufferAll, LookAheadStartsFromCountsNotAskedFor)
{
    const char* input = "ab\ncd\nef gh";
    const char* end = input + std::strlen(input);
    CMV_BufferAll<char> parent(input, input, end, 0, 0);
    StoreLiteral(parent, 9, 2);
    parent.Accept();
    StoreLiteral(parent, 9, 2, 1);
    parent.Accept();
    CMV_BufferAll<char> lookAhead(input, input, end, 0, 0);
    parent.LendTokens(lookAhead);
    EXPECT_EQ(lookAhead.Line(), 2);
    EXPECT_EQ(lookAhead.Col(), 3);
    StoreLiteral(lookAhead, 7, 2, 1);
    lookAhead.Accept();
    StoreLiteral(lookAhead, 8, 2, 1);
    lookAhead.Accept();
    EXPECT_EQ(lookAhead.Line(), 2);
    EXPECT_EQ(lookAhead.Col(), 3);
    parent.TakeBackTokens(lookAhead);
    parent.Accept();
    parent.Accept();
    EXPECT_EQ(parent.TokenText(), "gh");
    EXPECT_EQ(parent.Line(), 3);
    EXPECT_EQ(parent.Col(), 6);
}

TEST(BufferAll, LendingToTheOtherKindDoesNothing)
{
    const char* input = "iff";
    CMV_BufferAll<char> parent(input, input, input + 3, 0, 0);
    StoreLiteral(parent, 22, 3);
    CMV_BufferLL1ex<char> other(input, input, input + 3, 0, 0);
    parent.LendTokens(other);
    parent.TakeBackTokens(other);
    EXPECT_EQ(parent.GetLookAheadDepth(), 0);
    EXPECT_EQ(parent.CurrentId(), 22);
}

// Reading many tokens drops the old ones: the list stays small.
TEST(BufferAll, AcceptedTokensAreDroppedOutsideLookAheads)
{
    const std::string input(1000, 'i');
    CMV_BufferAll<char> buffer(input.data(), input.data(), input.data() + input.size(), 0, 0);
    for (int i = 0; i < 1000; ++i) {
        StoreLiteral(buffer, 9, 1);
        ASSERT_TRUE(buffer.Accept());
        ASSERT_LE(buffer.Size(), 2);
    }
    EXPECT_EQ(buffer.Col(), 1001);
    EXPECT_EQ(buffer.TokenText(), "i");
}
