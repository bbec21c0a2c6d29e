/*
 * Checks the regex helpers in two groups. One compiles patterns with Boost.Regex to count
 * captures, search a range and split a text at its matches. The other works on pattern text alone:
 * MakeRegexConform turns plain text into a pattern, IsLiteralRegex tells whether a pattern stands
 * for one fixed text, and MakePureLiteral gives that text.
 */
#include "foundation/utlregex.h"

#include <gtest/gtest.h>

#include "foundation/whaterror.h"

namespace {

using utl::vstr;

// Passed as the raw uint32_t that the functions take; with it "a(b)c" finds "AbC", without it the
// search goes on to "abc".
constexpr uint32_t kCaseInsensitive = 0x100000;

TEST(UtlRegexTest, CountMatchesCountsTheWholeMatchAndEveryCapture)
{
    struct Row {
        const char* pattern;
        uint32_t flags;
        uint32_t count;
    };
    // An optional group counts even if it takes no part in a match: "a(b)(c)?" gives 1 + 2 = 3.
    // With nosubs the groups capture nothing, which leaves 1.
    const Row rows[] = {
        {"abc", 0, 1},
        {"a(b)(c)?", 0, 3},
        {"(?:ab)+", 0, 1},
        {"a(b)(c)?", boost::regex::nosubs, 1},
        {"A(b)", kCaseInsensitive, 2},
    };
    for (const Row& row : rows)
        EXPECT_EQ(utl::CountMatches(row.pattern, row.flags), row.count) << row.pattern;
    // The wide variant answers one more than CountMatches: "abc" gives 2 here and 1 above.
    EXPECT_EQ(utl::WCountMatches("a(b)", 0), 3u);
    EXPECT_EQ(utl::WCountMatches("abc", 0), 2u);
}

TEST(UtlRegexTest, PatternsThatMatchTheEmptyTextAreRefused)
{
    for (const char* pattern : {"a*", "(x)?", ""}) {
        EXPECT_ANY_THROW(utl::CountMatches(pattern, 0)) << pattern;
        EXPECT_ANY_THROW(utl::WCountMatches(pattern, 0)) << pattern;
    }
    try {
        utl::CountMatches("a*", 0);
        ADD_FAILURE() << "a* accepted";
    } catch (const CWhatError& e) {
        EXPECT_STREQ(e.what(), "regex matches empty string");
    }
}

TEST(UtlRegexTest, AnInvalidPatternRaisesTheLibrarysError)
{
    EXPECT_THROW(utl::CountMatches("a(b", 0), boost::regex_error);
    EXPECT_THROW(utl::WCountMatches("a[", 0), boost::regex_error);
    const std::string text = "x";
    boost::smatch match;
    // The pattern is compiled before the search, so the error comes up whatever the text holds.
    EXPECT_THROW(utl::TestRegex("*", 0, text.begin(), text.end(), match), boost::regex_error);
}

TEST(UtlRegexTest, TestRegexFindsTheLeftmostMatchInTheRange)
{
    // The match holds iterators into this string, so the string must outlive it.
    const std::string text = "xx AbC abc";
    boost::smatch match;
    ASSERT_TRUE(utl::TestRegex("a(b)c", kCaseInsensitive, text.begin(), text.end(), match));
    EXPECT_EQ(match.position(), 3);
    EXPECT_EQ(match.str(1), "b");
    ASSERT_TRUE(utl::TestRegex("a(b)c", 0, text.begin(), text.end(), match));
    EXPECT_EQ(match.position(), 7);
    // The end iterator cuts off the final "c" at index 9, so the match at 7 no longer fits.
    EXPECT_FALSE(utl::TestRegex("abc", 0, text.begin(), text.begin() + 9, match));
}

TEST(UtlRegexTest, StringToVectorAlternatesTextsAndMatches)
{
    const boost::regex digits("[0-9]+");
    struct Row {
        const char* text;
        vstr pieces;
    };
    // Matches sit at odd indices. A match at either end of the text still gets an empty neighbour,
    // so "7" yields three pieces.
    const Row rows[] = {
        {"x1y22z", {"x", "1", "y", "22", "z"}},
        {"abc", {"abc"}},
        {"7", {"", "7", ""}},
    };
    for (const Row& row : rows) {
        vstr pieces = {"kept"};
        utl::StringToVector(row.text, digits, pieces);
        vstr expected = {"kept"};
        expected.insert(expected.end(), row.pieces.begin(), row.pieces.end());
        EXPECT_EQ(pieces, expected) << row.text;
    }
}

TEST(UtlRegexTest, MakeRegexConform)
{
    struct Row {
        std::string text;
        std::string pattern;
    };
    const Row rows[] = {
        {"", ""},          {"a.b", "a\\.b"}, {"\\", "\\\\"},   {"\t", "\\\t"},
        {"\x01", "\\x01"}, {"\v", "\\x0b"},  {"\xE4", "\xE4"}, {"(a|b)*", "\\(a\\|b\\)\\*"},
    };
    for (const Row& row : rows) EXPECT_EQ(utl::MakeRegexConform(row.text), row.pattern);

    // The conformed pattern matches exactly its text.
    const std::string text = "f(x) = [a-z]+ $1 \t.\x01";
    // regex_match must consume the whole text, so an unescaped special character would show up
    // here.
    EXPECT_TRUE(boost::regex_match(text, boost::regex(utl::MakeRegexConform(text))));
    EXPECT_FALSE(utl::IsLiteralRegex(utl::MakeRegexConform("a\tb")));
}

TEST(UtlRegexTest, LiteralPatternsAndTheirTexts)
{
    for (const char* pattern : {"", "abc", "\\.", "\\\\", "\\n", "\\\"", "\\'"})
        EXPECT_TRUE(utl::IsLiteralRegex(pattern)) << pattern;
    for (const char* pattern : {"a.b", "\\d", "ab\\", "\\x41", "a+"})
        EXPECT_FALSE(utl::IsLiteralRegex(pattern)) << pattern;

    struct Row {
        const char* pattern;
        const char* literal;
    };
    // A lone backslash at the end is kept as it is, although IsLiteralRegex rejects such a
    // pattern.
    const Row rows[] = {
        {"\\.", "."},     {"\\n", "\n"},      {"\\\\", "\\"},        {"ab\\", "ab\\"},
        {"\\'ab", "'ab"}, {"plain", "plain"}, {"a\\tb\\(", "a\tb("},
    };
    for (const Row& row : rows) EXPECT_EQ(utl::MakePureLiteral(row.pattern), row.literal);
}

}  // namespace
