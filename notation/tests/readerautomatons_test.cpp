#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <locale>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/regex.hpp>

#include "notation/generator/readerautomatons.h"
#include "runtime/localscanner.h"
#include "runtime/prebuiltautomatons.h"
#include "runtime/regexscanner.h"
#include "runtime/scanautomaton.h"

using namespace morva;

namespace {

// The number of groups Boost counts in the source's pattern.
int32_t BoostGroups(const SAutomatonSource& source)
{
    const boost::regex pattern(
        source.pattern, static_cast<boost::regex_constants::syntax_option_type>(source.flags));
    return static_cast<int32_t>(pattern.mark_count());
}

// The images built into the engine are what the automaton's construction
// makes of their sources now: a change to the construction, or to a
// reader's patterns, that the images did not follow fails here.
TEST(ReaderAutomatons, TheImagesAreWhatTheConstructionMakesNow)
{
    const SPrebuiltAutomatons all = PrebuiltAutomatons();
    ASSERT_GT(all.count, 5u);
    EXPECT_EQ(all.locale, std::locale().name());
    std::size_t built = 0;
    for (std::size_t i = 0; i < all.count; ++i) {
        const SPrebuiltAutomaton& entry = all.entries[i];
        if (i > 0) {
            EXPECT_LT(all.entries[i - 1].key, entry.key) << "sorted, each key once";
        }
        SAutomatonSource source;
        ASSERT_TRUE(SourceFromKey(entry.key, source)) << entry.key;
        if (!entry.words) {
            // Refused: the automaton does not model the pattern, or Boost
            // numbers its groups otherwise.
            bool refused = true;
            try {
                const CMV_ScanAutomaton automaton(source);
                refused = automaton.Groups() != BoostGroups(source);
            } catch (const CMV_PatternUnsupported&) {
            }
            EXPECT_TRUE(refused) << entry.key;
            continue;
        }
        ++built;
        const std::vector<uint32_t> image(entry.words, entry.words + entry.wordCount);
        const CMV_ScanAutomaton automaton(source);
        EXPECT_EQ(automaton.Image(), image) << entry.key;
        // A scanner takes an image's groups without counting them again.
        if (!source.pattern.empty()) {
            EXPECT_EQ(automaton.Groups(), BoostGroups(source)) << entry.key;
        }
    }
    EXPECT_GT(built, 0u);
}

// The atoms' bytes built into the engine are those Boost matches now, one
// byte at a time, with the atom compiled alone under its flags.
TEST(ReaderAutomatons, TheAtomsAreWhatBoostMatchesNow)
{
    const SPrebuiltAutomatons all = PrebuiltAutomatons();
    ASSERT_GT(all.atomCount, 500u);
    for (std::size_t i = 0; i < all.atomCount; ++i) {
        const SPrebuiltAtom& entry = all.atoms[i];
        if (i > 0) {
            EXPECT_LT(std::make_pair(all.atoms[i - 1].flags, all.atoms[i - 1].atom),
                      std::make_pair(entry.flags, entry.atom));
        }
        const std::string atom(entry.atom);
        const boost::regex pattern(
            atom, static_cast<boost::regex_constants::syntax_option_type>(entry.flags));
        std::string differing;
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            const bool held = ((entry.bits[b / 32] >> (b % 32)) & 1u) != 0;
            if (held != boost::regex_match(&c, &c + 1, pattern))
                differing += std::to_string(b) + " ";
        }
        EXPECT_EQ(differing, "") << atom << " with flags " << entry.flags;
    }
    // A project's pattern finds its atoms there.
    ByteSet digits;
    ASSERT_TRUE(FindPrebuiltAtom(kDefaultSyntaxFlags, std::locale().name(), "[0-9]", digits));
    EXPECT_EQ(digits.count(), 10u);
    EXPECT_TRUE(digits.test('0') && digits.test('9'));
    ByteSet folded;
    ASSERT_TRUE(FindPrebuiltAtom(kDefaultSyntaxFlags | kIcaseSyntaxFlag, std::locale().name(), "a",
                                 folded));
    EXPECT_EQ(folded.count(), 2u);
    EXPECT_FALSE(FindPrebuiltAtom(kDefaultSyntaxFlags, "no such locale", "a", folded));
}

// Every automaton a reader can scan with comes from an image, none is
// built by the process: the generator walked every scanner.
TEST(ReaderAutomatons, TheReadersRestoreEveryAutomatonFromItsImage)
{
    struct SStopObserving {
        ~SStopObserving() { CMV_ScanAutomaton::Observe(nullptr); }
    } stop;
    std::vector<std::pair<std::string, bool>> obtained;
    CMV_ScanAutomaton::Observe([&](const SAutomatonSource& source, bool fromImage) {
        obtained.emplace_back(source.Key(), fromImage);
    });
    ObtainReaderAutomatons();
    ASSERT_GT(obtained.size(), 5u);
    for (const auto& [key, fromImage] : obtained) EXPECT_TRUE(fromImage) << key;
    // A fresh reader that parses, apart from the walk above: the scanners
    // its parse reads are among those the walk reached.
    obtained.clear();
    CTokenParser tokens;
    for (const std::string_view text :
         {"[a-z]+{Digits}{1,3} \\ // c\nx", "{DYNAMIC}  // c", "a \\\nb \\ // x\r\nc"}) {
        TokenPieces pieces;
        tokens.Parse(text.data(), text.data() + text.size(), pieces, nullptr);
        EXPECT_FALSE(pieces.empty()) << text;
    }
    EXPECT_FALSE(obtained.empty());
    for (const auto& [key, fromImage] : obtained) EXPECT_TRUE(fromImage) << key;
}

// A reader's scanner that reads its pattern with an automaton restored
// from an image leaves the pattern uncompiled until a token's groups are
// read: a small run compiles none of the readers' patterns, not even those
// whose tokens it meets, and reads those tokens as before. (A match owes
// its groups to the part; match_test.cpp reads them.)
TEST(ReaderAutomatons, AScannerWithAnImageCompilesItsPatternOnlyForATokensGroups)
{
    CTokenParser tokens;
    const char kNames[] = "\\{([[:alpha:]_]\\w*)\\}";
    std::vector<const CMV_RegexScanner<char>*> names;
    int32_t byImage = 0;
    for (int32_t i = 0; i < tokens.GetScannerCount(); ++i) {
        const CMV_Scanner<char>* scanner = tokens.GetScanner(i);
        if (!scanner || !scanner->AutomatonReadsPattern()) continue;
        const auto* part = dynamic_cast<const CMV_RegexScanner<char>*>(scanner->GetRegexPart());
        ASSERT_NE(part, nullptr) << "scanner " << i;
        EXPECT_FALSE(part->PatternCompiled()) << "scanner " << i << ": " << part->PatternText();
        ++byImage;
        if (part->PatternText().find(kNames) != std::string::npos) names.push_back(part);
    }
    EXPECT_GT(byImage, 1);
    ASSERT_FALSE(names.empty());
    const std::string text = "[a-z]+{Digits}{1,3}";
    TokenPieces pieces;
    tokens.Parse(text.data(), text.data() + text.size(), pieces, nullptr);
    std::string dump;
    for (const auto& [piece, kind] : pieces) dump += "(" + piece + "," + std::to_string(kind) + ")";
    EXPECT_EQ(dump, "([a-z]+,1)(Digits,0)({1,3},1)");
    EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const CMV_RegexScanner<char>* part) {
        return part->PatternCompiled();
    }));
}

}  // namespace
