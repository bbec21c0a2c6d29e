/*
 * Checks the text conversions in both directions: XStr turns narrow or wide text into UTF-16, and
 * XmlToNarrow turns UTF-16 back into narrow text.
 */
#include "runtime/mv_xstr.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using morva::XmlToNarrow;
using morva::XStr;

TEST(XStr, NarrowTextIsReadAsWindows1252)
{
    struct Row {
        std::string narrow;
        std::u16string utf16;
    };
    const Row rows[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xE9\xFF", u"\u00E9\u00FF"},
        {"\x80\x9F\x8A",
         u"\u20AC\u0178\u0160"},        // the bytes where Windows-1252 differs from Latin-1
        {"\x81\x9D", u"\u0081\u009D"},  // undefined bytes keep their number
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.narrow);
        EXPECT_EQ(std::u16string(XStr(row.narrow).unicodeForm()), row.utf16);
        // The same row is converted back, so the table can hold only pairs that survive both
        // directions.
        EXPECT_EQ(XmlToNarrow(row.utf16.c_str()), row.narrow);
    }
}

TEST(XStr, WideTextIsReadAsUtf32)
{
    EXPECT_EQ(std::u16string(XStr(std::wstring(L"a\u00E9\u20AC")).unicodeForm()), u"a\u00E9\u20AC");
    // One wide character above U+FFFF must become two UTF-16 units, a surrogate pair.
    EXPECT_EQ(std::u16string(XStr(std::wstring(1, static_cast<wchar_t>(0x1F600))).unicodeForm()),
              u"\U0001F600");
    // No Unicode scalar values: a surrogate and a number beyond the last code point.
    std::wstring invalid = {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)};
    EXPECT_EQ(std::u16string(XStr(invalid).unicodeForm()), u"\uFFFD\uFFFD");
}

TEST(XStr, CharactersWithoutANarrowFormBecomeQuestionMarks)
{
    // Spelled out as units with a closing zero, because a string literal cannot name a lone
    // surrogate.
    const char16_t unpaired[] = {u'a', 0xDC00, u'b', 0};
    EXPECT_EQ(XmlToNarrow(unpaired), "a?b");
    // The surrogate pair counts as one character and gives one question mark, not two.
    EXPECT_EQ(XmlToNarrow(u"\u0100\U0001F600\u20AC"), "??\x80");
    EXPECT_EQ(XmlToNarrow(nullptr), "");
}

}  // namespace
