#include "foundation/utlformat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

#include "foundation/whaterror.h"

namespace {

// `got` is computed while the table is being built, so a call that throws ends the test before any
// row is compared.
struct Row {
    const char* call;  // what was formatted, for the failure message
    std::string got;
    std::string expected;
};

// For integers the precision is applied first, then sign or prefix, then the width: `%6.3d` of -5
// goes from "005" to "-005" to "  -005". A given precision turns zero fill off, as `%06.3d` shows.
// With zero fill the prefix counts in the width: `%#06x` of 255 has two characters of prefix and
// four digits.
TEST(UtlFormatTest, EdgeCases)
{
    const std::string text = "abcdef";
    // Passed by address to `%K` and `%k`: the first writes the string in capitals, the second
    // leaves it as it is, and both obey width and alignment.
    const std::string object = "abc";
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a made-up address, only printed
    const void* address = reinterpret_cast<const void*>(uintptr_t{4779});
    // An unknown or unfinished directive such as "%y", "%5.2" or a final "%" is copied as it
    // stands. Unlike C, `%c` ignores the width, `%.0s` gives the whole text, `%.0d` of 0 gives "0"
    // and `#` adds its prefix to zero too. For `%f` with a width, a minus goes in front of the
    // padding ("-   1.50") but a plus goes behind the zeros ("000+1.50"); `%e` pads before the
    // minus. Surplus arguments are ignored.
    const Row rows[] = {
        {"%%", utl::format("%%"), "%"},
        {"100%", utl::format("100%"), "100%"},
        {"%5.2", utl::format("%5.2"), "%5.2"},
        {"%y", utl::format("%y"), "%y"},
        {"%5%", utl::format("%5%"), "%"},

        {"%d -42", utl::format("%d", -42), "-42"},
        {"%+d 42", utl::format("%+d", 42), "+42"},
        {"% d 42", utl::format("% d", 42), " 42"},
        {"%+ d 42", utl::format("%+ d", 42), "+42"},
        {"%5d 42", utl::format("%5d", 42), "   42"},
        {"%-5d| 42", utl::format("%-5d|", 42), "42   |"},
        {"%05d -42", utl::format("%05d", -42), "-0042"},
        {"%2d 12345", utl::format("%2d", 12345), "12345"},
        {"%d INT32_MIN", utl::format("%d", INT32_MIN), "-2147483648"},
        {"%i 7", utl::format("%i", 7), "7"},

        {"%.3d 5", utl::format("%.3d", 5), "005"},
        {"%+.3d 5", utl::format("%+.3d", 5), "+005"},
        {"%.1d -42", utl::format("%.1d", -42), "-42"},
        {"%6.3d -5", utl::format("%6.3d", -5), "  -005"},
        {"%06.3d 5", utl::format("%06.3d", 5), "   005"},
        {"%.0d 0", utl::format("%.0d", 0), "0"},

        {"%*d -4 7", utl::format("%*d", -4, 7), "7   "},
        {"%.*d -1 7", utl::format("%.*d", -1, 7), "7"},
        {"%*.*d 5 3 7", utl::format("%*.*d", 5, 3, 7), "  007"},

        {"%u -1", utl::format("%u", -1), "4294967295"},
        {"%3u 12345", utl::format("%3u", 12345), "12345"},
        {"%05u 42", utl::format("%05u", 42), "00042"},

        {"%x 255", utl::format("%x", 255), "ff"},
        {"%X 255", utl::format("%X", 255), "FF"},
        {"%#x 255", utl::format("%#x", 255), "0xff"},
        {"%#X 255", utl::format("%#X", 255), "0XFF"},
        {"%#06x 255", utl::format("%#06x", 255), "0x00ff"},
        {"%#05x 4660", utl::format("%#05x", 4660), "0x1234"},
        {"%x -1", utl::format("%x", -1), "ffffffff"},
        {"%#x 0", utl::format("%#x", 0), "0x0"},

        {"%o 8", utl::format("%o", 8), "10"},
        {"%#o 8", utl::format("%#o", 8), "010"},
        {"%#o 0", utl::format("%#o", 0), "00"},
        {"%#.3o 8", utl::format("%#.3o", 8), "0010"},

        {"%p 4779", utl::format("%p", address), "0x12ab"},
        {"%08p 4779", utl::format("%08p", address), "0x0012ab"},

        {"%5c 65", utl::format("%5c", 65), "A"},
        {"%c 'x'", utl::format("%c", 'x'), "x"},

        {"%.2s", utl::format("%.2s", text), "ab"},
        {"%.0s", utl::format("%.0s", text), "abcdef"},
        {"%8s", utl::format("%8s", text), "  abcdef"},
        {"%-8s|", utl::format("%-8s|", text), "abcdef  |"},
        {"%08s", utl::format("%08s", text), "  abcdef"},
        {"%s of a C text", utl::format("<%s>", "lit"), "<lit>"},

        {"%5K", utl::format("%5K", &object), "  ABC"},
        {"%-5k|", utl::format("%-5k|", &object), "abc  |"},

        {"%f 1.5", utl::format("%f", 1.5), "1.500000"},
        {"%.2f", utl::format("%.2f", 1.5), "1.50"},
        {"%8.2f", utl::format("%8.2f", 1.5), "    1.50"},
        {"%08.2f", utl::format("%08.2f", 1.5), "00001.50"},
        {"%-8.2f|", utl::format("%-8.2f|", 1.5), "1.50    |"},
        {"%-08.2f", utl::format("%-08.2f", 1.5), "1.500000"},
        {"% 8.2f", utl::format("% 8.2f", 1.5), "    1.50"},
        {"% 08.2f", utl::format("% 08.2f", 1.5), " 0001.50"},
        {"%+08.2f", utl::format("%+08.2f", 1.5), "000+1.50"},
        {"% .2f", utl::format("% .2f", 1.5), "1.50"},
        {"%+.1f 0", utl::format("%+.1f", 0.0), "+0.0"},

        {"%8.2f -1.5", utl::format("%8.2f", -1.5), "-   1.50"},
        {"%08.2f -1.5", utl::format("%08.2f", -1.5), "-0001.50"},
        {"%-8.2f| -1.5", utl::format("%-8.2f|", -1.5), "-1.50   |"},
        {"%12.2e -1.5", utl::format("%12.2e", -1.5), "   -1.50e+00"},

        {"%lf long double", utl::format("%lf", 2.5L), "2.500000"},
        {"%Lf long double", utl::format("%Lf", 2.5L), "2.500000"},
        {"%E", utl::format("%.3E", 12345.678), "1.235E+04"},
        {"%g", utl::format("%g", 0.0001), "0.0001"},
        {"%G", utl::format("%G", 1e-10), "1E-10"},

        {"%hd %ld", utl::format("%hd %ld", 70000, 70000), "70000 70000"},  // sizes never narrow
        {"surplus", utl::format("%d", 1, 2, 3), "1"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.got, row.expected) << row.call;
}

TEST(UtlFormatTest, NStoresTheCountSoFar)
{
    // Starts at -1, a value no count can have, so the check proves that something was stored.
    int32_t count = -1;
    // `%n` writes no text and stores the length produced up to that point, so the "cd" behind it
    // does not count.
    EXPECT_EQ(utl::format("ab%ncd", &count), "abcd");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(utl::format("%5d|%n", 7, &count), "    7|");
    // The count is of output, not of format characters: five for the padded number and one for the
    // bar.
    EXPECT_EQ(count, 6);
}

TEST(UtlFormatTest, MissingOrMismatchedArgumentsAreRefused)
{
    struct Case {
        const char* call;
        std::function<std::string()> run;
        const char* message;
    };
    // Argument numbers start at 1, and a `*` uses up an argument of its own, so `%*d` without
    // arguments lacks number 1, the width. Kinds are not converted: the integer 1 is refused for
    // `%f`. A 64-bit value that does not fit is refused, not cut. The quoted directive keeps its
    // flags and width, as in "%-3s".
    const Case cases[] = {
        {"missing", [] { return utl::format("%d and %d", 1); },
         "format: missing argument 2 for \"%d\""},
        {"missing width", [] { return utl::format("%*d"); },
         "format: missing argument 1 for \"%*d\""},
        {"text for d", [] { return utl::format("%d", "x"); },
         "format: argument 1 for \"%d\" is a text, not an integer"},
        {"integer for s", [] { return utl::format("%-3s", 5); },
         "format: argument 1 for \"%-3s\" is an integer, not a text"},
        {"integer for f", [] { return utl::format("%f", 1); },
         "format: argument 1 for \"%f\" is an integer, not a floating-point value"},
        {"null text", [] { return utl::format("%s", static_cast<const char*>(nullptr)); },
         "format: null text for \"%s\""},
        {"too wide", [] { return utl::format("%d", int64_t{1} << 40); },
         "format: argument 1 for \"%d\" does not fit in 32 bits"},
        {"integer for n", [] { return utl::format("%n", 3); },
         "format: argument 1 for \"%n\" is an integer, not a count pointer"},
    };
    for (const Case& c : cases) {
        try {
            c.run();
            // Recorded without leaving the loop, so one accepted call does not hide the remaining
            // cases.
            ADD_FAILURE() << c.call << ": no failure";
        } catch (const CWhatError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.call;
        }
    }
}

TEST(UtlFormatTest, WidthAndPrecisionAboveTheLimitAreRefused)
{
    struct Case {
        const char* call;
        std::function<std::string()> run;
        const char* message;
    };
    // Digits too many for 32 bits stop at 2147483647 instead of wrapping to a small or negative
    // width. A negative `*` width means left alignment and is measured by its size, so -4097 is
    // refused as 4097. For `INT32_MIN` that size is 2147483648, which does not fit in 32 signed
    // bits, so it has to be worked out in a wider type.
    const Case cases[] = {
        {"wide d", [] { return utl::format("%999999999d", 1); },
         "format: width 999999999 of \"%999999999d\" is too large (limit is 4096)"},
        {"digits beyond 32 bits", [] { return utl::format("%99999999999s", "x"); },
         "format: width 2147483647 of \"%99999999999s\" is too large (limit is 4096)"},
        {"most negative width argument", [] { return utl::format("%*d", INT32_MIN, 1); },
         "format: width 2147483648 of \"%*d\" is too large (limit is 4096)"},
        {"largest width argument", [] { return utl::format("%*d", INT32_MAX, 1); },
         "format: width 2147483647 of \"%*d\" is too large (limit is 4096)"},
        {"negative width just beyond", [] { return utl::format("%*s", -4097, "x"); },
         "format: width 4097 of \"%*s\" is too large (limit is 4096)"},
        {"precise f", [] { return utl::format("%.999999999f", 1.0); },
         "format: precision 999999999 of \"%.999999999f\" is too large (limit is 4096)"},
        {"precision argument", [] { return utl::format("%.*d", 4097, 1); },
         "format: precision 4097 of \"%.*d\" is too large (limit is 4096)"},
        {"precise e", [] { return utl::format("%1.5000e", 1.0); },
         "format: precision 5000 of \"%1.5000e\" is too large (limit is 4096)"},
    };
    for (const Case& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.call << ": no failure";
        } catch (const CWhatError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.call;
        }
    }
}

TEST(UtlFormatTest, WidthAndPrecisionAtTheLimitAreHonoured)
{
    // The limit itself is allowed: 4095 blanks and one digit make 4096 characters.
    EXPECT_EQ(utl::format("%4096d", 7), std::string(4095, ' ') + "7");
    EXPECT_EQ(utl::format("%*s|", -4096, "ab"), "ab" + std::string(4094, ' ') + "|");
    EXPECT_EQ(utl::format("%.4096d", 7), std::string(4095, '0') + "7");
    // 0.5 is exact in binary, so its 4096 decimals are the 5 and 4095 zeros, with no rounding
    // digits at the end.
    EXPECT_EQ(utl::format("%.4096f", 0.5), "0.5" + std::string(4095, '0'));
    // The size of a negative precision is not held against the limit, unlike that of a negative
    // width.
    EXPECT_EQ(utl::format("%.*d", -99999, 7), "7");  // a negative precision is none
}

TEST(UtlFormatTest, FormatListTakesAPreparedArgumentList)
{
    // The list refers to the caller's values, which must outlive it.
    const std::string text = "x";
    const utl::CFormatArgs args = {utl::MakeFormatArg(3), utl::MakeFormatArg(text)};
    // The directives take the list's entries in order: `%d` the 3, `%s` the text.
    EXPECT_EQ(utl::FormatList("%d-%s", args), "3-x");
    // Two stages: "%%" survives the first as a marker for the second.
    EXPECT_EQ(utl::format(utl::format("%%%s", "d"), 5), "5");
}

}  // namespace
