/*
 * Exercises the match record that carries one candidate token: its reset state, the rule by which
 * a trial match displaces the current one, swapping, and groups that are worked out on demand.
 * Made supplies matches filled in by hand, so the comparison can be tested without a scanner. The
 * last test builds real scanner parts and hands their address to the matches, so the parts have to
 * outlive them.
 */
#include "runtime/match.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/regexscanner.h"
#include "runtime/tests/runtime_fixture.h"

using namespace morva;
using morva_test::LookupTestSymbol;
using morva_test::Match;

namespace {

// Reset runs first so that the fields no caller passes, such as the skip number and the group,
// start from their empty values; the named fields are then written over it.
Match Made(EMatchKind kind, int32_t length, bool matched = true)
{
    Match m;
    m.Reset(nullptr);
    m.m_matched = matched;
    m.m_kind = kind;
    m.m_length = length;
    m.m_symbol = LookupTestSymbol(7);
    return m;
}

}  // namespace

TEST(MatchTest, ResetEmptiesTheRecord)
{
    const char input[] = "abc";
    Match m = Made(EMatchKind::Regex, 3);
    // Made leaves these two at their reset values, so they are changed here; otherwise the checks
    // for -1 and 0 below would prove nothing.
    m.m_skipNo = 4;
    m.m_group = 2;
    m.Reset(input + 1);
    EXPECT_FALSE(m.m_matched);
    EXPECT_EQ(m.m_kind, EMatchKind::None);
    EXPECT_EQ(m.m_length, 0);
    EXPECT_EQ(m.m_skipNo, -1);
    EXPECT_EQ(m.m_group, 0);
    EXPECT_EQ(m.m_symbol, nullptr);
    EXPECT_EQ(m.m_skipBegin, input + 1);
    EXPECT_EQ(m.m_begin, input + 1);
    EXPECT_EQ(m.m_end, input + 1);
}

TEST(MatchTest, IsBetterMatchByLengthThenKind)
{
    // A longer trial wins whatever its kind: 4 as Skip beats 3 as Literal. At equal length Literal
    // beats Regex, and a complete tie keeps the current match. An unmatched trial loses even with
    // length 9 against 0.
    struct Row {
        int32_t currentLength;
        int32_t trialLength;
        EMatchKind currentKind;
        EMatchKind trialKind;
        bool trialMatched;
        bool better;
    } rows[] = {
        {3, 3, EMatchKind::Regex, EMatchKind::Literal, true, true},
        {3, 3, EMatchKind::Literal, EMatchKind::Regex, true, false},
        {3, 4, EMatchKind::Literal, EMatchKind::Skip, true, true},
        {5, 4, EMatchKind::Regex, EMatchKind::Literal, true, false},
        {2, 3, EMatchKind::Literal, EMatchKind::Literal, true, true},
        {3, 3, EMatchKind::Literal, EMatchKind::Literal, true, false},
        {0, 9, EMatchKind::None, EMatchKind::Literal, false, false},
    };
    for (const Row& row : rows) {
        const Match current = Made(row.currentKind, row.currentLength);
        const Match trial = Made(row.trialKind, row.trialLength, row.trialMatched);
        EXPECT_EQ(Match::IsBetterMatch(current, trial), row.better)
            << static_cast<int>(row.currentKind) << "/" << row.currentLength << " vs "
            << static_cast<int>(row.trialKind) << "/" << row.trialLength;
    }
}

TEST(MatchTest, EquallyLongRegexMatchesAreToldApartBySubMatches)
{
    // Token 13 takes two groups: its own and the name inside the braces.
    // NOLINTNEXTLINE(bugprone-suspicious-enum-usage): Boost spreads the flags over two enums
    const boost::regex pattern("\\A((\\{([a-z]*)[0-9]?\\}))", boost::regex_constants::perl |
                                                                  boost::regbase::no_bk_refs |
                                                                  boost::regbase::no_perl_ex);
    // Both texts are 4 characters long, so length and kind tie. The names refer to group 3, the
    // letters inside the braces: "ab" here and "a" in the other, where the digit falls outside the
    // group.
    const char longer[] = "{ab}";
    const char shorter[] = "{a1}";
    Match current = Made(EMatchKind::Regex, 4);
    Match trial = Made(EMatchKind::Regex, 4);
    current.m_symbol = trial.m_symbol = LookupTestSymbol(13);
    current.m_group = trial.m_group = 2;
    // The sub-matches keep iterators into the searched text, so both arrays must live as long as
    // the two matches.
    ASSERT_TRUE(boost::regex_search(shorter, shorter + 4, current.m_subMatches, pattern));
    ASSERT_TRUE(boost::regex_search(longer, longer + 4, trial.m_subMatches, pattern));
    EXPECT_TRUE(Match::IsBetterMatch(current, trial));  // "ab" beats "a"
    EXPECT_FALSE(Match::IsBetterMatch(trial, current));
    EXPECT_FALSE(Match::IsBetterMatch(trial, trial));  // nothing differs: current stays
}

TEST(MatchTest, SwapExchangesFieldsAndSubMatches)
{
    const char text[] = "abc";
    Match a = Made(EMatchKind::Regex, 3);
    Match b = Made(EMatchKind::Literal, 1);
    // Just a gets groups: the whole match and "b" at offset 1. After the swap b must show these
    // two and a none.
    ASSERT_TRUE(boost::regex_search(text, text + 3, a.m_subMatches, boost::regex("(b)")));
    a.swap(b);
    EXPECT_EQ(a.m_kind, EMatchKind::Literal);
    EXPECT_EQ(b.m_kind, EMatchKind::Regex);
    EXPECT_EQ(b.m_length, 3);
    ASSERT_EQ(b.m_subMatches.size(), 2u);
    EXPECT_EQ(b.m_subMatches.position(1), 1);
    EXPECT_EQ(a.m_subMatches.size(), 0u);
}

// A match owes its groups to the regex part that found it, not to a
// compiled pattern: a part whose pattern waits for its first use (a
// reader's) is compiled when the groups are first read, and they are the
// groups of the same part compiled at once. Two owed matches of one part
// over one token are told apart without compiling it.
TEST(MatchTest, OwedGroupsCompileAPartKeptForItsFirstUseWhenRead)
{
    // Group 1 wraps the alternatives, 2 and 3 belong to the braces, 4 and 5 to the word. For "abx"
    // the greedy group 4 takes all three letters, so group 5 stays unmatched and the comparison of
    // matched flags has something to tell.
    const char pattern[] = "\\A((\\{([a-z]*)[0-9]?\\})|([a-z]+)(x)?)";
    struct Row {
        const char* text;
        int32_t length;
    } rows[] = {{"{ab}", 4}, {"{a1}x", 4}, {"abc{", 3}, {"abx", 3}};
    for (const Row& row : rows) {
        CMV_RegexScanner<char> atOnce(false, false);
        atOnce.SetRegex(pattern);
        CMV_RegexScanner<char> whenUsed(false, false);
        whenUsed.SetRegexWhenUsed(pattern);
        const char* const end = row.text + std::strlen(row.text);
        // Passes the end of the token and the end of the input separately; they differ for
        // "{a1}x", where the token ends after 4 of 5 characters.
        const auto owed = [&](const CMV_RegexScanner<char>& part) {
            Match m = Made(EMatchKind::Regex, row.length);
            m.m_begin = row.text;
            m.OweSubMatches(&part, row.text + row.length, end,
                            CMV_RegexScanner<char>::kFailureText);
            return m;
        };
        const Match reference = owed(atOnce);
        const Match current = owed(whenUsed);
        const Match trial = owed(whenUsed);
        // This has to come before any read of the groups, because SubMatches compiles the pattern
        // and the check that it is still uncompiled would fail.
        EXPECT_FALSE(Match::IsBetterMatch(current, trial)) << row.text;
        EXPECT_FALSE(whenUsed.PatternCompiled()) << row.text;
        EXPECT_TRUE(current.SubMatchesOwed());

        const auto& expected = reference.SubMatches();
        const auto& read = current.SubMatches();
        EXPECT_TRUE(whenUsed.PatternCompiled()) << row.text;
        ASSERT_EQ(read.size(), expected.size()) << row.text;
        // Guards the loop below: with no group beyond the whole match, comparing the two results
        // would show little.
        ASSERT_GT(read.size(), 1u);
        EXPECT_EQ(read.length(0), row.length) << row.text;
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].matched, expected[i].matched) << row.text << " group " << i;
            EXPECT_EQ(read.position(i), expected.position(i)) << row.text << " group " << i;
            EXPECT_EQ(read.length(i), expected.length(i)) << row.text << " group " << i;
        }
    }
}
