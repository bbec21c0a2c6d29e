// The skip part with the scan automaton finding its stop texts, against the
// same part searching with Boost alone.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/skipscanner.h"
#include "runtime/tests/random_text.h"
#include "tests/support/skip_compare.h"

using namespace morva;
using morva_test::RandomText;

namespace {

using morva_test::CSkipPair;

struct SSkipRow {
    const char* pattern;
    bool ignoreCase;
    bool byAutomaton;      // the automaton can find its stop texts
    const char* alphabet;  // of the random text
};

const std::vector<SSkipRow>& SkipCorpus()
{
    static const std::vector<SSkipRow> rows = {
        {"(\\*/)", false, true, "*/ab\n"},
        {"(;;)|(;)", false, true, ";ab "},
        {"(end)|(stop)|(en)", false, true, "endstopx "},
        {"(END)|(stop)", true, true, "EeNnDdstop "},
        {"((a|b)+c)|(b)", false, true, "abcx"},
        {"([0-9]+)|([a-z]+[0-9])", false, true, "0123abcz_ "},
        {"(x*)", false, true, "xy"},  // matches the empty text everywhere
        {"(\\{-)|(\\{=)|(\\{\\{)|(\\{_{1,1})", false, true, "{-=_ ab"},
        {"((\\s|y)*z)", false, true, " yz\tq"},
        {"(a{2,3})|(b?c)|([^ab]b)", false, true, "abcd"},
        {"(((a|aa|aaa)*)c)|(b)", false, true, "aaacb"},
        {"(\\z)|(;)", false, true, ";ab"},    // the end of the input
        {"(\\bab)|(;)", false, true, "ab;"},  // a word boundary before a word
        {"(\\<end\\>)|(;)|(\\z)", true, true, "endENDx;_ "},
        {"(x$)|(\\<y)", false, true, "xy\n\r "},
        {"(\\Bab)|(;)", false, false, "ab;"},  // within a word: Boost keeps it
        {"\\A(;)", false, false, ";a"},        // searched, yet anchored
    };
    return rows;
}

}  // namespace

// For every pattern of the corpus and every position of a random text, with
// and without stepping over a stop text at the position, alone and against a
// skip match already held: the same answer, token and sub-matches (prefix
// and suffix included) as Boost's own search.
TEST(SkipAutomatonTest, AgreesWithBoostAtEveryPosition)
{
    std::mt19937 random(20261214);
    for (const SSkipRow& row : SkipCorpus()) {
        for (const bool noFail : {false, true}) {
            SCOPED_TRACE(std::string(row.pattern) + (noFail ? " no-fail" : ""));
            CSkipPair pair(row.pattern, row.ignoreCase, noFail);
            CSkipPair::CSkip& byAutomaton = pair.Automaton();
            CSkipPair::CSkip& byBoost = pair.Boost();
            EXPECT_EQ(byAutomaton.AutomatonSearches(), row.byAutomaton);
            EXPECT_FALSE(byBoost.AutomatonSearches());
            const std::string input = RandomText(random, row.alphabet, 300);
            int32_t mismatches = 0;
            for (std::size_t at = 0; at <= input.size() && mismatches < 3; ++at) {
                const bool held = at % 3 == 0;
                const auto heldLength = static_cast<int32_t>(random() % 4);
                const std::string expected = pair.Observe(byBoost, input, at, held, heldLength);
                // Where Boost gives up, the automaton's answer stands (below).
                if (expected.rfind("failure", 0) == 0) continue;
                const std::string seen = pair.Observe(byAutomaton, input, at, held, heldLength);
                if (seen != expected) ++mismatches;
                EXPECT_EQ(seen, expected) << "at " << at << ": " << input.substr(at, 20);
            }
        }
    }
}

// Changing the pattern, or the engine, after a scan reads the new one.
TEST(SkipAutomatonTest, ANewPatternIsSearchedAnew)
{
    CSkipPair pair("(;)", false, false);
    CSkipPair::CSkip& skip = pair.Automaton();
    const std::string input = "ab;cd.";
    EXPECT_EQ(pair.Observe(skip, input, 0, false, 0), "yes m1 k3 l1 g1 s17 T41 2-3 2-3 p0-2 s3-6");
    skip.SetRegex("(\\.)");
    EXPECT_TRUE(skip.AutomatonSearches());
    EXPECT_EQ(pair.Observe(skip, input, 0, false, 0), "yes m1 k3 l1 g1 s17 T41 5-6 5-6 p0-5 s6-6u");
    skip.UseEngine(EScanEngine::Boost);
    EXPECT_FALSE(skip.AutomatonSearches());
    EXPECT_EQ(pair.Observe(skip, input, 0, false, 0), "yes m1 k3 l1 g1 s17 T41 5-6 5-6 p0-5 s6-6u");
}

// Boost gives up on the text in front of a stop text that a nested repeat
// could match many ways; the automaton finds the stop text and Boost reads
// it where it begins. A stop text Boost cannot read there fails at the scan
// position, as Boost's own search does.
TEST(SkipAutomatonTest, AnswersWhereBoostGivesUpInFront)
{
    const std::string pattern = "(((a|aa|aaa)*)c)|(;)";
    CSkipPair pair(pattern, false, false);
    const std::string input = "x" + std::string(60, 'a') + ";";
    EXPECT_EQ(pair.Observe(pair.Boost(), input, 0, false, 0), "failure at 0");
    EXPECT_EQ(pair.Observe(pair.Automaton(), input, 0, false, 0),
              "yes m1 k3 l1 g4 s17 T44 61-62 n n n 61-62 p0-61 s62-62u");
    const std::string beyond = "x" + std::string(60, 'a') + "c";
    EXPECT_EQ(pair.Observe(pair.Automaton(), beyond, 0, false, 0), "failure at 0");
}

// Wide input has no automaton: the part searches with Boost.
TEST(SkipAutomatonTest, WideInputKeepsBoost)
{
    CMV_SkipScanner<wchar_t> skip(L"(;)", 17, false, false, false);
    EXPECT_FALSE(skip.AutomatonSearches());
}
