/*
 * Converts text one character at a time through one table of 32 code points. CodePoint indexes the
 * table by byte, and Byte searches the same table for the way back, so the two directions cannot
 * disagree. The three conversion functions loop over their input and keep no state between calls.
 */
#include "ivalrun/codepage.h"

namespace ival {
namespace {

// Code points of the bytes 0x80 to 0x9F.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
constexpr unsigned char kFirstHigh = 0x80;
constexpr unsigned char kLastHigh = 0x9F;

char16_t CodePoint(char c)
{
    // Where char is signed, bytes from 0x80 up would be negative and miss the table range without
    // this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= kFirstHigh && byte <= kLastHigh ? kHigh[byte - kFirstHigh] : char16_t{byte};
}

// Values below 0x80 and from 0xA0 to 0xFF are their own byte. The rest are searched for: 0x2122
// sits at index 25 and gives 0x99, while 0x0080 is not in the table and gives '?'.
char Byte(char16_t c)
{
    if (c < kFirstHigh || (c > kLastHigh && c <= 0xFF)) return static_cast<char>(c);
    for (unsigned i = 0; i < sizeof(kHigh) / sizeof(kHigh[0]); ++i)
        if (kHigh[i] == c) return static_cast<char>(kFirstHigh + i);
    return '?';
}

}  // namespace

std::u16string ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) out.push_back(CodePoint(c));
    return out;
}

std::string FromUtf16(const char16_t* text)
{
    std::string out;
    if (text == nullptr) return out;
    for (; *text != 0; ++text) out.push_back(Byte(*text));  // a surrogate half is never a byte: '?'
    return out;
}

void AppendUtf8(std::string_view text, std::string& out)
{
    for (char c : text) {
        const char16_t point = CodePoint(c);
        if (point < 0x80) {
            out.push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            // 0xE9 becomes 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (point >> 6)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else {
            // 0x20AC becomes 0xE2 0x82 0xAC. A char16_t from CodePoint needs no longer form.
            out.push_back(static_cast<char>(0xE0 | (point >> 12)));
            out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
    }
}

}  // namespace ival
