/*
 * Checks conversions between text and numbers, and the reading of a whole stream into a string,
 * against fixed expected values. Refused inputs go through a helper that runs a callable, catches
 * the semantic error and returns its text, so one comparison covers both the throw and the
 * wording. The comma test swaps the process-wide locale and leaves it to a guard object to put the
 * previous one back.
 */
#include "runtime/conversions.h"

#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <string>

#include "runtime/message.h"

using namespace morva;

namespace {

const char kBadCast[] = "bad lexical cast: source type value could not be interpreted as target";

// A host locale whose decimal separator is a comma.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

class GlobalLocaleGuard {
public:
    explicit GlobalLocaleGuard(const std::locale& locale) : m_saved(std::locale::global(locale)) {}
    ~GlobalLocaleGuard() { std::locale::global(m_saved); }

private:
    std::locale m_saved;
};

template <class F>
std::string SemErrorText(F call)
{
    try {
        call();
    } catch (const CMV_SemError& error) {
        EXPECT_EQ(error.m_code, 0);
        return error.GetText();
    }
    // Differs from kBadCast, so a call that returns normally fails the comparison.
    return "no error";
}

}  // namespace

TEST(ConversionsTest, StringToInt)
{
    // Reading stops at the first character that is no digit of the base: "0X1g" gives 1, and "08"
    // is octal with no valid digit after the zero, so 0. Too large a hex number saturates at
    // 2147483647, while the decimal "2147483648" throws (next test).
    struct Row {
        const char* text;
        int32_t value;
    } rows[] = {
        {"", 0},
        {"0", 0},
        {"0x1F", 31},
        {"0X1g", 1},
        {"010", 8},
        {"017", 15},
        {"08", 0},
        {"42", 42},
        {"-7", -7},
        {"0x", 0},
        {"0xFFFFFFFFFF", 2147483647},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483648LL},
    };
    for (const Row& row : rows) EXPECT_EQ(StringToInt(row.text), row.value) << row.text;
}

TEST(ConversionsTest, NonNumbersThrowSemanticErrors)
{
    for (const char* text : {"4x2", " 4", "2147483648", "abc"}) {
        EXPECT_EQ(SemErrorText([&] { StringToInt(text); }), kBadCast) << text;
        EXPECT_EQ(SemErrorText([&] { DecimalStringToInt(text); }), kBadCast) << text;
    }
    // "1e999" is well formed but beyond the range of a double.
    for (const char* text : {"2,5", "", "x", "1.5 ", " 1.5", "1e999"})
        EXPECT_EQ(SemErrorText([&] { StringToDouble(text); }), kBadCast) << text;
}

TEST(ConversionsTest, StringToDoubleIgnoresTheHostLocale)
{
    // The locale takes ownership of the facet, so nothing here deletes it.
    GlobalLocaleGuard guard(std::locale(std::locale::classic(), new CommaPunct));
    EXPECT_DOUBLE_EQ(StringToDouble("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(StringToDouble("-1e3"), -1000.0);
    EXPECT_DOUBLE_EQ(StringToDouble("+0.25"), 0.25);
    EXPECT_EQ(SemErrorText([] { StringToDouble("2,5"); }), kBadCast);
    EXPECT_EQ(SemErrorText([] { StringToDouble("+-1"); }), kBadCast);
}

TEST(ConversionsTest, IntToString)
{
    EXPECT_EQ(IntToString(-7), "-7");
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(IntToString(-2147483647 - 1), "-2147483648");
}

TEST(ConversionsTest, ReadWholeStreamKeepsEverything)
{
    std::string text = "old";
    std::istringstream empty("");
    ReadWholeStream(text, empty);
    EXPECT_EQ(text, "");

    // The explicit length 3 keeps the zero byte; without it the string would end after "a".
    const std::string content = std::string("a\0b", 3) + std::string(1000, 'z');
    std::istringstream full(content);
    ReadWholeStream(text, full);
    EXPECT_EQ(text, content);
}
