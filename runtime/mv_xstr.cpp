/*
 * Converts narrow and wide text to UTF-16 through one shared encoder, and turns UTF-16 back into
 * narrow text by rejoining surrogate pairs before each character is mapped.
 */
#include "runtime/mv_xstr.h"

#include <cstdint>

#include "foundation/utltext.h"

namespace morva {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kSupplementaryFirst = 0x10000;

void AppendUtf16(std::u16string& out, char32_t c)
{
    // Must precede the split below: 0x110000 would otherwise get 0xDC00, a low surrogate, as its
    // first unit.
    if (c > kLastCodePoint || (c >= kSurrogateFirst && c <= kSurrogateLast)) c = kReplacement;
    if (c < kSupplementaryFirst) {
        out += static_cast<char16_t>(c);
        return;
    }
    // For 0x1F600 this leaves 0xF600; its upper bits 0x3D and lower ten bits 0x200 give the pair
    // 0xD83D 0xDE00.
    c -= kSupplementaryFirst;
    out += static_cast<char16_t>(kSurrogateFirst + (c >> 10));
    out += static_cast<char16_t>(kLowSurrogateFirst + (c & 0x3FF));
}

}  // namespace

XStr::XStr(const std::string& text)
{
    m_text.reserve(text.size());
    for (char byte : text) {
        AppendUtf16(m_text, static_cast<char32_t>(utl::AnsiToWide(byte)));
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
        // Reading p[1] stays inside the text because *p is not the terminator; a high surrogate in
        // last place meets the zero and counts as unpaired.
        if (c >= kSurrogateFirst && c < kLowSurrogateFirst && p[1] >= kLowSurrogateFirst &&
            p[1] <= kSurrogateLast) {
            c = kSupplementaryFirst + ((c - kSurrogateFirst) << 10) + (p[1] - kLowSurrogateFirst);
            ++p;
        } else if (c >= kSurrogateFirst && c <= kSurrogateLast) {
            out += '?';
            continue;
        }
        out += utl::WideToAnsi(static_cast<wchar_t>(c));
    }
    return out;
}

}  // namespace morva
