/*
 * Pins down the regex, ignore and skip scanners, and first the Boost.Regex behaviour they build
 * on. Each scanner gets a pattern or character set, and the regex and skip scanners also map group
 * numbers to token records, before Scan runs on a match record reset to the input. Scan leaves its
 * answer in that record, which may already hold a match that competes with the new one. Most tests
 * compare the record's one-line dump, so a wrong token, length, group or skip number shows up in a
 * single string.
 */
#include "runtime/ignorescanner.h"
#include "runtime/regexscanner.h"
#include "runtime/skipscanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/tests/runtime_fixture.h"

using namespace morva;
using morva_test::Dump;
using morva_test::LookupTestSymbol;
using morva_test::Match;

namespace {

// The runtime keeps its syntax flags as a plain number, so they are cast to the type Boost
// expects.
const auto kFlags = static_cast<boost::regex_constants::syntax_option_type>(kDefaultSyntaxFlags);

// "<whole match>|<n>:<sub n>..." for the matched sub-expressions, or "-".
std::string Search(const char* pattern, const char* input,
                   boost::regex_constants::syntax_option_type flags = kFlags)
{
    // The search is not anchored, so the text starts with "@" and the position where the match was
    // found. A group that took part but matched nothing still appears, with empty text: "(\z)" on
    // "ab" gives "@2 |1:".
    boost::cmatch results;
    if (!boost::regex_search(input, input + std::strlen(input), results,
                             boost::regex(pattern, flags)))
        return "-";
    std::string text =
        "@" + std::to_string(results.position(std::size_t{0})) + " " + results.str(0);
    // The library numbers its sub-matches with an int.
    const int count = static_cast<int>(results.size());
    for (int i = 1; i < count; ++i)
        if (results[i].matched) text += "|" + std::to_string(i) + ":" + results.str(i);
    return text;
}

}  // namespace

// What the scanners rely on in Boost.Regex under the runtime's syntax flags.
TEST(BoostRegexTest, BehaviourTheScannersRelyOn)
{
    // Groups are numbered by their opening parenthesis. Group 1 wraps the whole alternation and
    // group 3 lies inside the first alternative, so the alternatives themselves are groups 2 and
    // 4. A nested group added to an alternative shifts the number of every later one.
    struct Row {
        const char* pattern;
        const char* input;
        const char* expected;
    } rows[] = {
        // Group numbering of the table alternations.
        {"\\A((\\{([[:alpha:]_]\\w*)\\})|(\\{\\d,?\\d?\\}))", "{abc}",
         "@0 {abc}|1:{abc}|2:{abc}|3:abc"},
        {"\\A((\\{([[:alpha:]_]\\w*)\\})|(\\{\\d,?\\d?\\}))", "{1,2}", "@0 {1,2}|1:{1,2}|4:{1,2}"},
        // \A anchors at the search start, \z only at the end.
        {"\\A(a)", "ba", "-"},
        {"(\\z)", "ab", "@2 |1:"},
        // Leftmost-longest: the longer alternative wins even when written second.
        {"\\A((if)|([a-z]+))", "ifdef", "@0 ifdef|1:ifdef|3:ifdef"},
        // At equal length the alternative written first.
        {"\\A(([a-z]+)|(if))", "if", "@0 if|1:if|2:if"},
        // Word boundaries.
        {"\\<if\\>", "elif if", "@5 if"},
        // No Perl extensions: a group beginning with a question mark is refused.
    };
    for (const Row& row : rows)
        EXPECT_EQ(Search(row.pattern, row.input), row.expected) << row.pattern;
    // Non-capturing groups and back-references both fail when the pattern is compiled, so a token
    // pattern can use neither.
    EXPECT_THROW(boost::regex("(?:a)", kFlags), boost::regex_error);
    EXPECT_THROW(boost::regex("(a)\\1", kFlags), boost::regex_error);
    // Case folding is a separate flag added to the defaults; the matched text keeps the spelling
    // of the input.
    EXPECT_EQ(
        Search("\\A(begin)", "BeGiN",
               kFlags | static_cast<boost::regex_constants::syntax_option_type>(kIcaseSyntaxFlag)),
        "@0 BeGiN|1:BeGiN");
}

TEST(RegexScannerTest, TableFixtureGivesTokensAndGroups)
{
    CMV_RegexScanner<char> scanner(false, true);
    scanner.SetRegex("\\A((\\{([[:alpha:]_]\\w*)\\})|(\\{\\d,?\\d?\\}))");
    // Only the groups that stand for whole alternatives get a token: 2 for the name form and 4 for
    // the range form.
    scanner.AddGroupSymbol(2, LookupTestSymbol(13));
    scanner.AddGroupSymbol(4, LookupTestSymbol(14));
    struct Row {
        const char* input;
        const char* expected;
    } rows[] = {
        {"{abc} rest", "rgx VAR @0+5 g2"},
        {"{1,2}", "rgx RANGE @0+5 g4"},
        {"{12}", "rgx RANGE @0+4 g4"},
        {" {abc}", "-"},
        {"{1,2,3}", "-"},
    };
    for (const Row& row : rows) {
        Match m;
        m.Reset(row.input);
        // With nothing held beforehand, the return value and the record's matched flag must agree.
        EXPECT_EQ(scanner.Scan(m, row.input + std::strlen(row.input), false), m.m_matched);
        EXPECT_EQ(Dump(m, row.input), row.expected) << row.input;
    }
}

TEST(RegexScannerTest, HeldMatchIsReplacedOnlyWhenLongerOrOfAWorseKind)
{
    // The pattern reads "if" from "if(", so the new match is always 2 long and only the held one
    // varies. A literal or regex match of length 2 stays, while a skip of the same length gives
    // way.
    CMV_RegexScanner<char> scanner(false, false);
    scanner.SetRegex("\\A(([[:alpha:]_]\\w*))");
    scanner.AddGroupSymbol(2, LookupTestSymbol(10));
    struct Row {
        EMatchKind heldKind;
        int32_t heldLength;
        const char* expected;
    } rows[] = {
        {EMatchKind::Literal, 2, "lit if @0+2"},  // equally long literal stays
        {EMatchKind::Regex, 2, "rgx if @0+2"},    // equally long regex match stays
        {EMatchKind::Literal, 1, "rgx IDENT @0+2 g2"},
        {EMatchKind::Literal, 3, "lit if @0+3"},  // shorter regex match: held stays
        {EMatchKind::Skip, 2, "rgx IDENT @0+2 g2"},
    };
    const char input[] = "if(";
    for (const Row& row : rows) {
        Match m;
        m.Reset(input);
        // The held match is filled in by hand, as if another scanner had found it first.
        m.m_matched = true;
        m.m_kind = row.heldKind;
        m.m_length = row.heldLength;
        m.m_symbol = LookupTestSymbol(7);
        // True in every row: it says that the record holds a match, not that this scanner supplied
        // it.
        EXPECT_TRUE(scanner.Scan(m, input + 3, false));
        EXPECT_EQ(Dump(m, input), row.expected)
            << static_cast<int>(row.heldKind) << "/" << row.heldLength;
        if (m.m_symbol == LookupTestSymbol(10)) {
            // Three entries are the whole match, the wrapping group 1 and the token's group 2.
            ASSERT_GE(m.SubMatches().size(), 3u);  // the sub-matches are the new ones
            EXPECT_EQ(m.SubMatches().str(2), "if");
        }
    }
}

TEST(RegexScannerTest, MatchWithoutTokenRaisesTokenNotFound)
{
    CMV_RegexScanner<char> scanner(false, false);
    scanner.SetRegex("\\A((a)|(b))");
    // Two ways to end without a token: "a" maps to the unrecognised token and "b" is in group 3,
    // which has no token at all. Both must raise the same message.
    scanner.AddGroupSymbol(2, LookupTestSymbol(0));  // the unrecognised token
    for (const char* input : {"a", "b"}) {
        Match m;
        m.Reset(input);
        try {
            scanner.Scan(m, input + 1, false);
            ADD_FAILURE() << "no message for " << input;
        } catch (const CMV_Message& message) {
            EXPECT_STREQ(message.GetText(), "token not found");
        }
    }
    // A scanner that was never given a pattern reports no match and does not throw.
    CMV_RegexScanner<char> empty(false, false);
    Match m;
    m.Reset("a");
    EXPECT_FALSE(empty.Scan(m, m.m_begin + 1, false));
}

TEST(IgnoreScannerTest, ByCharactersAndByPattern)
{
    struct Row {
        bool byPattern;
        int32_t newBegin;  // -1: did not move
        const char* input;
    } rows[] = {
        {false, 4, " \t\n "},   {false, 2, "  x"},       {false, -1, "x "},     {false, -1, ""},
        {true, 7, "/* c */ x"}, {true, -1, "x /* c */"}, {true, -1, "/* open"},
    };
    CMV_IgnoreScanner<char> chars;
    chars.SetChars("\n\t ");
    CMV_IgnoreScanner<char> pattern;
    pattern.SetRegex("\\A(/\\*([^*]|\\*+[^*/])*\\*+/)");
    for (const Row& row : rows) {
        Match m;
        m.Reset(row.input);
        // Both operands are scanners of one type, so the conditional picks one by reference and
        // copies nothing.
        const bool moved =
            (row.byPattern ? pattern : chars).Scan(m, row.input + std::strlen(row.input), false);
        EXPECT_EQ(moved, row.newBegin >= 0) << row.input;
        EXPECT_EQ(m.m_begin - row.input, row.newBegin >= 0 ? row.newBegin : 0) << row.input;
        // The start of the ignored text is kept while the begin moves on, and ignoring text never
        // counts as a match.
        EXPECT_EQ(m.m_skipBegin, row.input);
        EXPECT_FALSE(m.m_matched);
    }
}

TEST(SkipScannerTest, PartFixtureFindsStopTokens)
{
    // The stop tokens of a code section: "{-", "{=", "{{", end of input, "{_".
    CMV_SkipScanner<char> scanner("(\\{-)|(\\{=)|(\\{\\{)|(\\z)|(\\{_{1,1})", 17, false, true,
                                  false);
    // Each pair is a group number and the id of the token it yields. Group 4 is the end of input,
    // so text without any other stop token is skipped whole and ends in a token of length 0.
    const int32_t pairs[][2] = {{1, 16}, {2, 8}, {3, 19}, {4, 1}, {5, 13}};
    for (const auto& pair : pairs) scanner.AddGroupSymbol(pair[0], LookupTestSymbol(pair[1]));
    struct Row {
        const char* input;
        const char* expected;
        const char* skipped;
    } rows[] = {
        {"abc {= x", "skip {= @0+2 g2 s17", "abc "},
        {"abc", "skip EOF @0+0 g4 s17", "abc"},
        {"a{{b{-", "skip {{ @0+2 g3 s17", "a"},
        {"{= x", "-", ""},  // the stop text stands at the position: nothing skipped
    };
    // The earliest stop text wins: in "a{{b{-" it is "{{", after one skipped character. The dump's
    // offset stays at the start of the skipped text, while its length is that of the stop text.
    for (const Row& row : rows) {
        Match m;
        m.Reset(row.input);
        scanner.Scan(m, row.input + std::strlen(row.input), false);
        EXPECT_EQ(Dump(m, row.input), row.expected) << row.input;
        if (m.m_matched) {
            EXPECT_EQ(m.m_subMatches.prefix().str(), row.skipped);
        }
    }
}

namespace {

// Derived only to switch on the no-fail mode, which the test sets through the member.
class NoFailSkip : public CMV_SkipScanner<char> {
public:
    NoFailSkip() : CMV_SkipScanner<char>("(;)", 17, false, false, false) { m_noFail = true; }
};

}  // namespace

TEST(SkipScannerTest, NoFailStepsOverAStopTextAtThePosition)
{
    NoFailSkip scanner;
    scanner.AddGroupSymbol(1, LookupTestSymbol(21));
    const char input[] = ";ab;c";
    Match m;
    m.Reset(input);
    // The ";" at offset 0 is stepped over and the search goes on to the one at 3; in the usual
    // mode a stop text at the position gives no match. The dump names the token "(" because that
    // record is borrowed for group 1.
    ASSERT_TRUE(scanner.Scan(m, input + 5, false));
    EXPECT_EQ(Dump(m, input), "skip ( @0+1 g1 s17");
    EXPECT_EQ(m.m_subMatches[0].first - input, 3);  // ";ab" is the skipped text

    // The only stop text stands at the position itself, so once it is stepped over there is
    // nothing left to find.
    const char none[] = ";ab";
    m.Reset(none);
    EXPECT_FALSE(scanner.Scan(m, none + 3, false));
    EXPECT_FALSE(m.m_matched);
}

TEST(SkipScannerTest, ScanIntoAHeldMatch)
{
    CMV_SkipScanner<char> scanner("(;;)|(;)", 17, false, false, false);
    scanner.AddGroupSymbol(1, LookupTestSymbol(19));
    scanner.AddGroupSymbol(2, LookupTestSymbol(21));
    const char input[] = "ab;;";
    Match m;
    m.Reset(input);
    m.m_matched = true;
    m.m_symbol = LookupTestSymbol(10);
    m.m_kind = EMatchKind::Regex;
    m.m_length = 2;
    // False although the record holds a match, unlike the regex scanner: here the result tells
    // that a token other than a skip kept its place.
    EXPECT_FALSE(scanner.Scan(m, input + 4, false));  // a token held: the skip does not take over
    EXPECT_EQ(Dump(m, input), "rgx IDENT @0+2");

    m.m_kind = EMatchKind::Skip;
    m.m_length = 1;
    EXPECT_TRUE(scanner.Scan(m, input + 4, false));  // a longer stop text replaces
    EXPECT_EQ(Dump(m, input), "skip {{ @0+2 g1 s17");

    // The record still holds the skip of length 2 from the scan before. Changing only its token
    // marks it, so an overwrite by the equally long ";;" would bring back the other token.
    m.m_symbol = LookupTestSymbol(21);
    EXPECT_TRUE(scanner.Scan(m, input + 4, false));  // equally long: held stays
    EXPECT_EQ(m.m_symbol, LookupTestSymbol(21));
}
