#include <gtest/gtest.h>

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
#include "runtime/scanautomaton.h"

using namespace morva;

namespace {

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
            EXPECT_THROW(CMV_ScanAutomaton{source}, CMV_PatternUnsupported) << entry.key;
            continue;
        }
        ++built;
        const std::vector<uint32_t> image(entry.words, entry.words + entry.wordCount);
        EXPECT_EQ(CMV_ScanAutomaton(source).Image(), image) << entry.key;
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

}  // namespace
