#include "runtime/mv_xstr.h"

#include <cstdint>

namespace morva {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kSupplementaryFirst = 0x10000;
constexpr unsigned char kSpecialFirst = 0x80;  // bytes 0x80..0x9F differ from Latin-1
constexpr unsigned char kSpecialLast = 0x9F;
constexpr char32_t kLatin1Last = 0xFF;        // above 0x9F bytes equal their code points

// Code points of the bytes 0x80..0x9F. The five bytes Windows-1252 leaves
// undefined map to the C1 control of the same number, as Windows does.
constexpr char32_t kSpecials[kSpecialLast - kSpecialFirst + 1] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c > kLastCodePoint || (c >= kSurrogateFirst && c <= kSurrogateLast)) c = kReplacement;
    if (c < kSupplementaryFirst) {
        out += static_cast<char16_t>(c);
        return;
    }
    c -= kSupplementaryFirst;
    out += static_cast<char16_t>(kSurrogateFirst + (c >> 10));
    out += static_cast<char16_t>(kLowSurrogateFirst + (c & 0x3FF));
}

char NarrowOf(char32_t c)
{
    if (c < kSpecialFirst || (c > kSpecialLast && c <= kLatin1Last)) return static_cast<char>(c);
    for (unsigned i = 0; i < sizeof kSpecials / sizeof kSpecials[0]; ++i)
        if (kSpecials[i] == c) return static_cast<char>(kSpecialFirst + i);
    return '?';
}

}  // namespace

XStr::XStr(const std::string& text)
{
    m_text.reserve(text.size());
    for (char byte : text) {
        auto b = static_cast<unsigned char>(byte);
        AppendUtf16(m_text, b >= kSpecialFirst && b <= kSpecialLast ? kSpecials[b - kSpecialFirst] : b);
    }
}

XStr::XStr(const std::wstring& text)
{
    m_text.reserve(text.size());
    for (wchar_t c : text) AppendUtf16(m_text, static_cast<char32_t>(static_cast<uint32_t>(c)));
}

std::string XmlToNarrow(const char16_t* text)
{
    std::string out;
    if (text == nullptr) return out;
    for (const char16_t* p = text; *p != 0; ++p) {
        char32_t c = *p;
        if (c >= kSurrogateFirst && c < kLowSurrogateFirst && p[1] >= kLowSurrogateFirst &&
            p[1] <= kSurrogateLast) {
            c = kSupplementaryFirst + ((c - kSurrogateFirst) << 10) + (p[1] - kLowSurrogateFirst);
            ++p;
        } else if (c >= kSurrogateFirst && c <= kSurrogateLast) {
            out += '?';
            continue;
        }
        out += NarrowOf(c);
    }
    return out;
}

}  // namespace morva
