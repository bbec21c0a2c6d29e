/*
 * Checks the text helpers: comparison, quoting, escapes, trimming, number conversion, Windows-1252
 * conversion and name order. Most tests run a table of inputs and expected results. Literal and
 * ExpandEscapes are also tested as a pair, since a text written by the first must read back
 * unchanged through the second. Texts are single bytes, so values above 0x7F and embedded zeros
 * appear as ordinary input.
 */
#include "foundation/utltext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "foundation/whaterror.h"

namespace {

using utl::vstr;

TEST(UtlTextTest, ComparisonAndSearch)
{
    EXPECT_TRUE(utl::StringEqualCi("Abc", "aBC"));
    EXPECT_FALSE(utl::StringEqualCi("abc", "abcd"));
    EXPECT_FALSE(utl::StringEqualCi("\xE4", "\xC4"));  // only ASCII letters have a case

    // The last argument asks for a case-sensitive search. An empty text is contained in any text,
    // in both modes.
    EXPECT_TRUE(utl::TestIncludes("abc", "", true));
    EXPECT_TRUE(utl::TestIncludes("abc", "", false));
    EXPECT_FALSE(utl::TestIncludes("ab", "abc", true));
    EXPECT_FALSE(utl::TestIncludes("ab", "abc", false));
    EXPECT_TRUE(utl::TestIncludes("xABcx", "abc", false));
    EXPECT_FALSE(utl::TestIncludes("xABcx", "abc", true));

    // A break at index 0 has no character before it that could be a \r, so it counts as a Unix
    // one.
    EXPECT_TRUE(utl::HasUnixLineBreak("\nab"));
    EXPECT_FALSE(utl::HasUnixLineBreak("a\r\nb"));
    EXPECT_TRUE(utl::HasUnixLineBreak("a\r\nb\nc"));

    EXPECT_FALSE(utl::EndsWithAlnum(""));
    EXPECT_TRUE(utl::EndsWithAlnum("a-9"));
    EXPECT_FALSE(utl::BeginsWithAlnum("\xE4x"));
    EXPECT_TRUE(utl::BeginsWithAlnum("Zx"));
}

TEST(UtlTextTest, StripQuotesAndQuote)
{
    // A single quote character cannot be both opening and closing, so it stays. The pair must also
    // be of the same kind to be removed.
    EXPECT_EQ(utl::StripQuotes("\""), "\"");
    EXPECT_EQ(utl::StripQuotes("\"\""), "");
    EXPECT_EQ(utl::StripQuotes("'ab'"), "ab");
    EXPECT_EQ(utl::StripQuotes("\"ab'"), "\"ab'");

    struct Row {
        const char* text;
        bool escape;
        const char* quoted;
    };
    // Without escaping, a quote already at an end is reused and only the missing one is added:
    // "\"abc" gains just the closing quote. With escaping, quotes in the text are content and get
    // a backslash inside a new pair.
    const Row rows[] = {
        {"", false, "\"\""},
        {"\"", false, "\"\""},
        {"abc", false, "\"abc\""},
        {"\"abc\"", false, "\"abc\""},
        {"\"abc", false, "\"abc\""},
        {"abc\"", false, "\"abc\""},
        {"ab\\\"", false, "\"ab\\\"\""},       // an escaped quote does not close
        {"\"abc\"", true, "\"\\\"abc\\\"\""},  // "abc" becomes "\"abc\""
        {"abc", true, "\"abc\""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(utl::Quote(row.text, row.escape), row.quoted)
            << "text [" << row.text << "] escape " << row.escape;
}

TEST(UtlTextTest, ExpandEscapesTable)
{
    struct Row {
        std::string text;
        std::string expanded;
    };
    // An octal escape takes at most three digits: in \1234 the value is 1*64 + 2*8 + 3 = 83, 'S',
    // and the 4 stays as text. A hexadecimal one reads on through any number of digits, so
    // \x000041 is still 'A'. Unknown letters just lose the backslash, \a included.
    const Row rows[] = {
        {"\\101", "A"},
        {"\\x41", "A"},
        {"\\x000041", "A"},
        {"\\q", "q"},
        {"\\a", "a"},
        {"\\\\n", "\\n"},  // the produced backslash starts no new escape
        {"ab\\7", "ab7"},
        {"ab\\", "ab"},
        {"\\0", "0"},  // a digit that ends the text stays a digit
        {"\\0;", std::string("\0;", 2)},
        {"\\1234", "S4"},
        {"a\\tb\\n", "a\tb\n"},
        {"\\x", "x"},
        {"\\xg", "xg"},
        {"\\xff", "\xFF"},
        {"no escape", "no escape"},
    };
    for (const Row& row : rows) {
        std::string text = row.text;
        utl::ExpandEscapes(text);
        EXPECT_EQ(text, row.expanded) << "text [" << row.text << "]";
    }
}

TEST(UtlTextTest, ExpandEscapesRefusesValuesAboveAByte)
{
    struct Row {
        std::string text;
        std::string message;
        std::string leftOver;  // the text after the failure
    };
    // Both limits are passed by one: octal 400 and hexadecimal 100 are 256. On failure the text
    // keeps what was expanded before, loses the bad escape and keeps the rest unexpanded. In the
    // last row a 32-bit value would wrap round to 0x41 and pass as 'A'.
    const Row rows[] = {
        {"a\\400b", "octal value is too large", "ab"},
        {"\\n\\x100z", "hexadecimal value is too large", "\nz"},
        // A long run of digits must not overflow into a small value.
        {"\\x10000000000000041", "hexadecimal value is too large", ""},
    };
    for (const Row& row : rows) {
        std::string text = row.text;
        try {
            utl::ExpandEscapes(text);
            ADD_FAILURE() << "no failure for [" << row.text << "]";
        } catch (const CWhatError& e) {
            EXPECT_EQ(e.what(), row.message);
            EXPECT_EQ(text, row.leftOver);
        }
        // The copying variant fails in the same way but leaves its argument untouched.
        const std::string original = row.text;
        EXPECT_THROW(utl::ExpandEscapesCopy(original), CWhatError);
        EXPECT_EQ(original, row.text);
    }
}

TEST(UtlTextTest, LiteralIsTheInverseOfExpandEscapes)
{
    EXPECT_EQ(utl::Literal(std::string("\tA\"")), "\\tA\\\"");
    EXPECT_EQ(utl::Literal('\x01'), "\\001");
    EXPECT_EQ(utl::Literal('\x1F'), "\\037");
    EXPECT_EQ(utl::Literal('\0'), "\\000");
    EXPECT_EQ(utl::Literal('\xE4'), "\xE4");
    EXPECT_EQ(utl::Literal('\x7F'), "\x7F");
    // The literal is split because 'b' is a hex digit and would otherwise join the \x05 escape.
    EXPECT_EQ(utl::Literal(std::string("\x05"
                                       "b\x01/")),
              "\\005b\\001/");

    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(utl::ExpandEscapesCopy(utl::Literal(all)), all);
}

TEST(UtlTextTest, LiteralReadsBackWhateverFollowsEachByte)
{
    // Every byte alone and before every byte, hex and octal digits included:
    // no escape may run on into the character after it.
    std::vector<std::string> wrong;
    // Collects failures instead of asserting, so that a fault gives one summary and not thousands
    // of messages. An exception counts as a changed text.
    const auto check = [&wrong](const std::string& text) {
        bool same = false;
        try {
            same = utl::ExpandEscapesCopy(utl::Literal(text)) == text;
        } catch (const CWhatError&) {  // a value grown too large
        }
        if (!same) wrong.push_back(text);
    };
    // 256 single bytes and 65536 pairs. Three-digit octal output passes because the reader stops
    // after the third digit: byte 1 before '1' is written \0011 and reads back as two characters.
    // Written as \x01, byte 1 before 'b' would be read as 0x1B.
    for (int first = 0; first < 256; ++first) {
        const std::string alone(1, static_cast<char>(first));
        check(alone);
        for (int second = 0; second < 256; ++second) check(alone + static_cast<char>(second));
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " texts change, the first written as \""
                               << utl::Literal(wrong.empty() ? "" : wrong.front()) << '"';
}

TEST(UtlTextTest, StoredEscapesReadAsBefore)
{
    // Texts written with two-digit hexadecimal escapes keep their meaning.
    EXPECT_EQ(utl::ExpandEscapesCopy("\\x05/\\x01"), "\x05/\x01");
    EXPECT_EQ(utl::ExpandEscapesCopy("\\x1f\\x00z"), std::string("\x1F\0z", 3));
}

TEST(UtlTextTest, TrimCutAndJoin)
{
    EXPECT_EQ(utl::TrimRightCopy(" a b \t\r\n"), " a b");
    EXPECT_EQ(utl::TrimCopy("\n\t a b \r"), "a b");
    EXPECT_EQ(utl::TrimCopy(" \t"), "");
    // The second argument replaces the default set of white space, and characters inside the text
    // stay.
    EXPECT_EQ(utl::TrimCopy("__a_b__", "_"), "a_b");
    EXPECT_EQ(utl::TrimCopy("___", "_"), "");
    EXPECT_EQ(utl::TrimLeftCopy("__a_", "_"), "a_");
    EXPECT_EQ(utl::TrimLeftCopy("", "_"), "");
    EXPECT_EQ(utl::Left("abc", 2), "ab");
    EXPECT_EQ(utl::Left("abc", 9), "abc");
    EXPECT_EQ(utl::Right("abc", 2), "bc");
    EXPECT_EQ(utl::Right("abc", 3), "abc");
    EXPECT_EQ(utl::Upper("az\xE4_"), "AZ\xE4_");

    EXPECT_EQ(utl::vtos(vstr{"a", "", "c"}, ", "), "a, , c");
    EXPECT_EQ(utl::vtos(vstr{}, ","), "");
    std::string out = "kept";
    // An empty list leaves the output as it was, while a filled one replaces its content and does
    // not append.
    utl::vtos(vstr{}, ",", out);
    EXPECT_EQ(out, "kept");
    utl::vtos(vstr{"x", "y"}, "-", out);
    EXPECT_EQ(out, "x-y");
}

TEST(UtlTextTest, ExtractNextWalksThePieces)
{
    const std::string text = "a%sb";
    std::size_t position = 0;
    std::string piece;
    bool found = false;
    ASSERT_TRUE(utl::ExtractNext(text, position, "%s", piece, found));
    EXPECT_EQ(piece, "a");
    EXPECT_TRUE(found);
    // The separator starts at 1 and is two long, so the next piece begins at 3.
    EXPECT_EQ(position, 3u);
    ASSERT_TRUE(utl::ExtractNext(text, position, "%s", piece, found));
    EXPECT_EQ(piece, "b");
    EXPECT_FALSE(found);
    // npos marks the last piece as delivered; the call after it answers false and clears the
    // piece.
    EXPECT_EQ(position, std::string::npos);
    EXPECT_FALSE(utl::ExtractNext(text, position, "%s", piece, found));
    EXPECT_EQ(piece, "");
}

TEST(UtlTextTest, LfToCrLf)
{
    // Only the \n gains a \r here, although one already precedes it: three characters become four.
    // A simple \r\n, as in the next check, stays as it is.
    EXPECT_EQ(utl::LfToCrLf("\r\r\n"), "\r\r\r\n");
    EXPECT_EQ(utl::LfToCrLf("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(utl::LfToCrLf("\n\n"), "\r\n\r\n");
    EXPECT_EQ(utl::LfToCrLf("a\r"), "a\r");
    EXPECT_EQ(utl::LfToCrLf("no break"), "no break");
}

TEST(UtlTextTest, SpaceHoldsTheSixAsciiSpaces) { EXPECT_EQ(utl::Space(), "\t\n\v\f\r "); }

TEST(UtlTextTest, StoiFollowsAtolAndSaturates)
{
    struct Row {
        const char* text;
        int32_t value;
    };
    // Reading skips leading white space, takes one sign and stops at the first character that is
    // no digit. The 23-digit rows exceed 64 bits too, so clamping must not rely on a wider integer
    // holding the value.
    const Row rows[] = {
        {"42", 42},
        {" \t-17xyz", -17},
        {"+8", 8},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const Row& row : rows) EXPECT_EQ(utl::stoi(row.text), row.value) << row.text;
}

TEST(UtlTextTest, NumbersAsText)
{
    EXPECT_EQ(utl::itos(-42), "-42");
    EXPECT_EQ(utl::itos(INT32_MIN), "-2147483648");
    EXPECT_EQ(utl::itos(255, 16), "ff");
    EXPECT_EQ(utl::itos(-1, 16), "ffffffff");  // other radixes write the bits
    EXPECT_EQ(utl::itos(35, 36), "z");
    EXPECT_EQ(utl::itos(5, 2), "101");
    std::string out;
    utl::itos(-7, out, 10);
    EXPECT_EQ(out, "-7");
    EXPECT_EQ(utl::ltos(8, 8), "10");
    EXPECT_EQ(utl::ultos(4294967295u), "4294967295");
    // Writes two digits for the low byte alone, so 256 (0x100) comes out as "00".
    EXPECT_EQ(utl::itohs(10), "0a");
    EXPECT_EQ(utl::itohs(255), "ff");
    EXPECT_EQ(utl::itohs(256), "00");

    // Values just outside the accepted radixes 2 to 36, plus a negative one.
    for (int radix : {-1, 0, 1, 37}) {
        EXPECT_THROW(utl::itos(5, radix), CWhatErrorInternal) << radix;
        EXPECT_THROW(utl::ultos(5, radix), CWhatErrorInternal) << radix;
    }
}

TEST(UtlTextTest, Windows1252BothWays)
{
    // 0x80 and 0x9F map to code points above 0xFF. Byte 0x81 has no character in Windows-1252 and
    // becomes U+0081, which keeps the round trip below free of loss.
    EXPECT_EQ(utl::AnsiToWide(std::string("A\x80\x81\x9F\xFC", 5)), L"A\u20AC\u0081\u0178\u00FC");
    EXPECT_EQ(utl::AnsiToWide(std::string("\0x", 2)), std::wstring(L"\0x", 2));

    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(utl::WideToAnsi(utl::AnsiToWide(all)), all);

    EXPECT_EQ(utl::WideToAnsi(L'\u20AC'), '\x80');
    EXPECT_EQ(utl::WideToAnsi(L'\u0080'), '?');  // byte 0x80 is the euro sign
    EXPECT_EQ(utl::WideToAnsi(L'\u0141'), '?');  // no byte for it, never its low byte 0x41
    EXPECT_EQ(utl::WideToAnsi(L'\u0100'), '?');
    // As a single character this needs a wchar_t wider than 16 bits.
    EXPECT_EQ(utl::WideToAnsi(L'\U0001F600'), '?');
}

TEST(UtlTextTest, NameOrderOfAMixedList)
{
    vstr names = {"_x", "zz",  "b_c",  "ab",     "a!", "B",   "",    "a0",
                  "AB", "a_b", "Zeta", "_alpha", "a",  "abc", "ABC", "_"};
    std::sort(names.begin(), names.end(), utl::CFOCmpName());
    // Case is ignored first and breaks ties only between otherwise equal names, capitals first:
    // AB, ab, ABC, abc. An underscore at the start puts a name behind the letters, but inside a
    // name it sorts before '!' and digits, so a_b precedes a! and a0.
    const vstr expected = {"",    "a", "a_b", "a!",   "a0", "AB", "ab",     "ABC",
                           "abc", "B", "b_c", "Zeta", "zz", "_",  "_alpha", "_x"};
    EXPECT_EQ(names, expected);

    // Names equal but for case are distinct keys of a map.
    std::map<std::string, int, utl::CFOCmpName> map{{"abc", 1}, {"ABC", 2}};
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.begin()->first, "ABC");
    // std::sort and std::map need a strict order, in which no name comes before itself.
    EXPECT_FALSE(utl::CFOCmpName()("abc", "abc"));
}

}  // namespace
