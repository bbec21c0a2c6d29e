/*
 * Holds CCompactText to std::string as the measure: sample texts are put in through construction,
 * copy, assignment and swap, and the bytes read back must match. One sample list feeds two of the
 * tests, so lengths on both sides of the inline limit meet the same expectations. The swap test
 * pairs a short and a long text instead.
 */
#include "foundation/compacttext.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Every length up to past the inline limit, zero bytes inside and at the
// end, and a long text.
std::vector<std::string> CompactTextSamples()
{
    std::vector<std::string> samples;
    // The letter moves with the length: 0 gives "", 1 gives "B", 2 gives "CC". The last round is
    // three bytes past the inline limit.
    for (std::size_t length = 0; length <= CCompactText::kInlineMax + 3; ++length)
        samples.emplace_back(length, static_cast<char>('A' + length));
    // The explicit length keeps the zero byte. Built from the literal alone, the string would stop
    // there and hold "ab".
    samples.emplace_back(std::string("ab\0", 3));
    samples.emplace_back(std::string("\0", 1));
    samples.emplace_back(std::string("0123456") + '\0' + "89");
    samples.emplace_back(70000, 'z');
    return samples;
}

TEST(CompactTextTest, EveryPathGivesBackTheBytesSet)
{
    const std::vector<std::string> samples = CompactTextSamples();
    for (const std::string& text : samples) {
        SCOPED_TRACE(text.size());
        CCompactText held(text);
        EXPECT_EQ(held.Size(), text.size());
        EXPECT_EQ(held.Str(), text);
        EXPECT_EQ(held.View(), text);
        EXPECT_EQ(held.Empty(), text.empty());
        // The C string ends at the text's end with a zero.
        EXPECT_EQ(held.CStr()[text.size()], '\0');
        EXPECT_EQ(std::string(held.CStr(), text.size()), text);

        CCompactText copied(held);
        CCompactText assigned("other text, long enough for a block");
        assigned = held;
        EXPECT_EQ(copied.Str(), text);
        EXPECT_EQ(assigned.Str(), text);

        // Changing one leaves the copies as they were.
        held.Assign("x");
        EXPECT_EQ(held.Str(), "x");
        EXPECT_EQ(copied.Str(), text);
        held.Clear();
        EXPECT_TRUE(held.Empty());
        EXPECT_STREQ(held.CStr(), "");
        EXPECT_EQ(assigned.Str(), text);
    }
}

TEST(CompactTextTest, TakesAViewOfItsOwnBytes)
{
    for (const std::string& text : CompactTextSamples()) {
        SCOPED_TRACE(text.size());
        CCompactText held(text);
        held.Assign(held.View());
        EXPECT_EQ(held.Str(), text);
        held = held;
        EXPECT_EQ(held.Str(), text);
        if (text.size() > 1) {
            // The source starts one byte into the bytes being replaced. A text of kInlineMax + 1
            // bytes shrinks to kInlineMax here, so it also crosses the limit. Empty texts must
            // stay out, since substr(1) on an empty view throws.
            held.Assign(held.View().substr(1));
            EXPECT_EQ(held.Str(), text.substr(1));
        }
    }
}

TEST(CompactTextTest, SwapExchangesInlineAndBlockTexts)
{
    CCompactText shortText("ab");
    CCompactText longText("a text kept in a block of its own");
    shortText.Swap(longText);
    EXPECT_EQ(shortText.Str(), "a text kept in a block of its own");
    EXPECT_EQ(longText.Str(), "ab");
    EXPECT_EQ(sizeof(CCompactText), sizeof(void*));
}

}  // namespace
