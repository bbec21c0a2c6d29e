/*
 * Checks that a scan automaton written out as 32-bit words and read back gives the same answers as
 * the one built from its source. A table of sources and inputs is run through both automatons, and
 * their results at each position are turned into text, so one string comparison covers a whole
 * input. Two further tests cover the refusals: word sequences that are not an exact image must
 * yield null, and malformed source keys must be turned down, while well-formed keys must parse
 * back field by field.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/localscanner.h"
#include "runtime/prebuiltautomatons.h"
#include "runtime/scanautomaton.h"

using namespace morva;

namespace {

struct SImageCase {
    // Not only a label: the restore test compares it with "large automaton" to decide where to
    // assert the transition size, so renaming that case alone would silently drop the assertion.
    const char* name;
    SAutomatonSource source;
    std::vector<std::string> inputs;
};

// ignoreCase goes to the literals only; the pattern gets the default syntax flags whatever its
// value.
SAutomatonSource Source(std::vector<std::string> literals, std::string pattern,
                        bool ignoreCase = false, bool searched = false)
{
    SAutomatonSource source;
    source.literals = std::move(literals);
    source.literalsIgnoreCase = ignoreCase;
    source.pattern = std::move(pattern);
    source.flags = kDefaultSyntaxFlags;
    source.searched = searched;
    return source;
}

// Sources that reach every part of an image: 16- and 32-bit transitions,
// stay tables, conditional acceptance (rows of the resolve table), word
// starts, literals that end in word bytes, and capture groups inside
// alternatives.
std::vector<SImageCase> ImageCases()
{
    // Enough states that the transitions need 32 bits.
    std::vector<std::string> words;
    words.reserve(2500);
    // Yields "kw0", "kw7919", "kw15838" and so on, all distinct. The inputs "kw7919" and
    // "kw15838x" of the last case are built on the words for i = 1 and i = 2.
    for (int i = 0; i < 2500; ++i) words.push_back("kw" + std::to_string(i * 7919));
    return {
        {"literals and pattern",
         Source({"::=", "|", "(", "if"}, "\\A(([a-z]+)|([0-9]+))"),
         {"if x", "ifx", "::= a", "123abc", "", "(", "\xff"}},
        {"string with a stay table",
         Source({}, "\\A((\"[^\"\\n]*\")|(//[^\\n]*))"),
         {"\"a long string body\" x", "// to the end\nx", "\"open"}},
        {"word end asked of the next byte",
         Source({}, "\\A((if\\>)|([a-z]+)|(\\s+))"),
         {"if", "if ", "iff", "  x", "i"}},
        {"folded literals",
         Source({"Begin", "END"}, "", /*ignoreCase=*/true),
         {"BEGIN", "begin x", "eNd", "en"}},
        {"searched stop texts",
         Source({}, "(\\z)|(\\r?\\n)|(\\s+//)|(\\<end\\>)", false, true),
         {"abc\r\ndef", "x // c", "the end", "bend end", ""}},
        {"large automaton",
         Source(words, "\\A(([a-z]+[0-9]*))"),
         {"kw7919", "kw15838x", "kw", "zz9"}},
    };
}

// What the automaton answers at every position of `input`, as text.
std::string Answers(const CMV_ScanAutomaton& automaton, const std::string& input, bool searched)
{
    std::string answers;
    const char* const begin = input.data();
    const char* const end = begin + input.size();
    // The end position is included, so an empty input still gets one round and matches of length
    // zero at the end are compared too.
    for (const char* p = begin; p <= end; ++p) {
        if (searched) {
            const char* const first = automaton.FindFirst(p, end);
            // Offsets count from the start of the input, not from p, and -1 stands for no find.
            // LongestAt is asked only after a find, since it needs the found position.
            answers += std::to_string(first ? first - begin : -1) + ",";
            if (first) answers += std::to_string(automaton.LongestAt(p, first, end)) + ";";
            continue;
        }
        for (const bool wholeWord : {false, true}) {
            // A fresh result for each scan, so that nothing left by the previous one can show up
            // in the text.
            CMV_ScanAutomaton::SResult found;
            automaton.Scan(p, end, wholeWord, found);
            answers += std::to_string(found.literal) + "/" + std::to_string(found.literalLength) +
                       "/" + std::to_string(found.alternative) + "/" +
                       std::to_string(found.patternLength) + ";";
        }
        // The bar closes a position, which keeps the numbers of neighbouring positions from
        // running together.
        answers += std::to_string(automaton.Longest(p, end)) + "|";
    }
    return answers;
}

TEST(ScanAutomatonImage, ARestoredAutomatonAnswersAsTheBuiltOne)
{
    for (const SImageCase& test : ImageCases()) {
        SCOPED_TRACE(test.name);
        const CMV_ScanAutomaton built(test.source);
        if (std::string(test.name) == "large automaton") {
            // 0x10000 is 65536, one more than the largest 16-bit value. If the word list shrinks
            // too far, this fails instead of leaving the wide form untested.
            ASSERT_GT(built.States() * built.Classes(), 0x10000);  // 32-bit transitions
        }
        const std::vector<uint32_t> image = built.Image();
        const auto restored = CMV_ScanAutomaton::FromImage(image.data(), image.size());
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->Image(), image);
        EXPECT_EQ(restored->States(), built.States());
        EXPECT_EQ(restored->Classes(), built.Classes());
        EXPECT_EQ(restored->Groups(), built.Groups());
        // The sizes must agree before the loop below indexes both lists with the same i.
        ASSERT_EQ(restored->Alternatives().size(), built.Alternatives().size());
        for (std::size_t i = 0; i < built.Alternatives().size(); ++i)
            EXPECT_EQ(restored->Alternatives()[i].surelyMatched,
                      built.Alternatives()[i].surelyMatched);
        // Bytes 1 to 255 in order, added to the inputs of every case, so that bytes its own inputs
        // lack are also looked up in the restored tables.
        std::string everyByte;
        for (int b = 1; b < 256; ++b) everyByte += static_cast<char>(b);
        std::vector<std::string> inputs = test.inputs;
        inputs.push_back(everyByte);
        for (const std::string& input : inputs)
            EXPECT_EQ(Answers(*restored, input, test.source.searched),
                      Answers(built, input, test.source.searched))
                << input;
    }
}

TEST(ScanAutomatonImage, WordsThatAreNoWholeImageAreRefused)
{
    const CMV_ScanAutomaton built(Source({"if", "else"}, "\\A(([a-z]+)|(\"[^\"]*\"))"));
    const std::vector<uint32_t> image = built.Image();
    // Makes sure the loop below tries more than 300 cut lengths, and that the write to word 5
    // further down is in range.
    ASSERT_GT(image.size(), 300u);
    // Cut at every length below the whole, and one word too many.
    for (std::size_t size = 0; size < image.size(); ++size)
        EXPECT_EQ(CMV_ScanAutomaton::FromImage(image.data(), size), nullptr) << size;
    std::vector<uint32_t> longer = image;
    // The added word is zero and everything before it is intact, so only the exact length can give
    // the sequence away.
    longer.push_back(0);
    EXPECT_EQ(CMV_ScanAutomaton::FromImage(longer.data(), longer.size()), nullptr);
    // A start state outside the transitions.
    std::vector<uint32_t> wrongStart = image;
    // The index is tied to the image layout: if the start state moves to another word, this must
    // move with it, or the test spoils some other field.
    wrongStart[5] = 0xffff0000u;
    EXPECT_EQ(CMV_ScanAutomaton::FromImage(wrongStart.data(), wrongStart.size()), nullptr);
}

TEST(ScanAutomatonImage, AKeyReadsBackIntoItsSource)
{
    // The literals hold digits, colons and a newline, which a key reader could mistake for its own
    // length marks. The last source holds zero bytes, hence the explicit lengths 4 and 7: without
    // them the strings would end at the zero.
    const std::vector<SAutomatonSource> sources = {
        Source({}, ""),
        Source({"12:ab", ":", "0", "a\nb"}, "\\A((x:1)|(3:))", /*ignoreCase=*/true),
        Source({}, "(\\z)|(\\r?\\n)", false, /*searched=*/true),
        Source({std::string("n\0ul", 4)}, std::string("\\A((\0))", 7)),
    };
    for (const SAutomatonSource& source : sources) {
        SAutomatonSource read;
        ASSERT_TRUE(SourceFromKey(source.Key(), read)) << source.Key();
        EXPECT_EQ(read.Key(), source.Key());
        // Equal keys alone would not reveal a field that the key leaves out, so each field is
        // compared as well.
        EXPECT_EQ(read.literals, source.literals);
        EXPECT_EQ(read.pattern, source.pattern);
        EXPECT_EQ(read.flags, source.flags);
        EXPECT_EQ(read.literalsIgnoreCase, source.literalsIgnoreCase);
        EXPECT_EQ(read.searched, source.searched);
    }
    // Among these, "12ea5:abc" announces five bytes where three follow, "12ea3:abc4" ends in a
    // count without a colon, "12es3:abc2-ab" has a dash in the colon's place, and "ea0:" lacks the
    // leading number.
    for (const char* wrong : {"", "12", "12x", "12ia", "12ea5:abc", "12ea3:abc4", "12es3:abc2-ab",
                              "ea0:", "12ea0:3:ab"}) {
        SAutomatonSource read;
        // Only the return value is checked; what a refused key leaves in read is not pinned down
        // here.
        EXPECT_FALSE(SourceFromKey(wrong, read)) << wrong;
    }
}

}  // namespace
