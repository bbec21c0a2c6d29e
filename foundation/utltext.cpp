/*
 * Checks, quotes, escapes, trims, cuts, joins and converts byte strings, and orders element names.
 * Small ASCII classifiers and one 32-entry code page table in the unnamed namespace carry the
 * character rules, so the public functions agree on what a letter, digit or high byte is. Most
 * public bodies run as a lambda passed to `Traced`, whose result they hand back; the wide-text
 * conversions run directly. `Literal` and `ExpandEscapes` form a pair: the first writes only
 * escapes that the second reads back. Apart from a constant string built once in `Space`, no state
 * is kept between calls.
 */
#include "foundation/utltext.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>

#include "foundation/trace.h"
#include "foundation/whaterror.h"

namespace utl {

namespace {

constexpr int kLargestCharValue = 255;      // an escape may produce no larger byte
constexpr std::size_t kMaxOctalDigits = 3;  // "\1234" is "\123" followed by '4'
constexpr int kSpaceTestLimit = 255;        // `Space` tests 0 .. 254

// ASCII-only classes: the process locale never changes the engine's texts.
bool IsAsciiLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool IsAsciiUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(unsigned char c) { return IsAsciiLower(c) || IsAsciiUpper(c) || IsAsciiDigit(c); }
// The range '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
// `stoi` and `Space` use this class, while the default trims use `kTrimWhitespace`, which lacks
// vertical tab and form feed.
bool IsAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsOctalDigit(unsigned char c) { return c >= '0' && c <= '7'; }
bool IsHexDigit(unsigned char c)
{
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Callers must have checked `c` with `IsHexDigit`; any other character gives a meaningless number.
int HexValue(unsigned char c)
{
    if (IsAsciiDigit(c)) return c - '0';
    // Setting bit 0x20 folds 'A' to 'F' onto 'a' to 'f': 'B' is 0x42, becomes 0x62, and 0x62 -
    // 0x61 + 10 gives 11.
    return (c | 0x20) - 'a' + 10;
}
// Bytes from 0x80 up are returned as they are, so accented letters in two cases never compare
// equal through this function.
char AsciiUpper(char c)
{
    return IsAsciiLower(static_cast<unsigned char>(c)) ? static_cast<char>(c - 'a' + 'A') : c;
}

// Windows-1252 for the bytes 0x80 to 0x9F; the five bytes the code page leaves
// unassigned keep their own number. Every other byte is its own code point.
constexpr std::array<wchar_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
constexpr unsigned kCp1252HighFirst = 0x80;
constexpr unsigned kCp1252HighLast = 0x9F;

// The table is indexed from 0x80, so byte 0x92 takes entry 18 and gives 0x2019. The parameter is
// unsigned because a negative `char` would miss the range test and widen to a wrong code point.
wchar_t ByteToWide(unsigned char b)
{
    if (b >= kCp1252HighFirst && b <= kCp1252HighLast) return kCp1252High[b - kCp1252HighFirst];
    return static_cast<wchar_t>(b);
}

// `value` is the magnitude and `negative` only adds the sign, so the caller decides how a negative
// number is represented.
std::string RadixText(uint32_t value, int radix, bool negative)
{
    // This must come before the division loop: radix 0 would divide by zero, radix 1 would never
    // bring the value down to 0, and a radix above 36 would index past the digit table.
    if (radix < kMinRadix || radix > kMaxRadix)
        throw CWhatErrorInternal("radix " + std::to_string(radix) + " is outside 2 to 36");
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string digits;
    // The body runs at least once, so 0 is written as "0" and not as an empty text.
    do {
        digits.push_back(kDigits[value % static_cast<uint32_t>(radix)]);
        value /= static_cast<uint32_t>(radix);
    } while (value != 0);
    // Digits are gathered lowest first, so the sign goes last and the reversal puts it in front:
    // -42 collects "24-" and becomes "-42".
    if (negative) digits.push_back('-');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::string SignedRadixText(int32_t value, int radix)
{
    // Negating in 64 bits keeps the smallest value exact: -2147483648 becomes 2147483648, which
    // fits `uint32_t` but not `int32_t`.
    if (value < 0 && radix == 10)
        return RadixText(static_cast<uint32_t>(-static_cast<int64_t>(value)), radix, true);
    // In other radixes a negative number shows its two's complement bits, so -1 in radix 16 is
    // "ffffffff".
    return RadixText(static_cast<uint32_t>(value), radix, false);
}

// The weight of one character in the first comparison of `CFOCmpName`: the
// underscore lies below every other character, the rest compare by the signed
// value of their ASCII upper-case form.
int NameWeight(char c)
{
    // The underscore needs its own weight because its ASCII code, 0x5F, lies above the upper-case
    // letters. The minimum `int` also puts it below the bytes from 0x80 up, which weigh -128 to
    // -1.
    if (c == '_') return std::numeric_limits<int>::min();
    return static_cast<signed char>(AsciiUpper(c));
}

}  // namespace

bool StringEqualCi(const std::string& a, const std::string& b)
{
    return Traced("utltext: StringEqualCi", trace::kMethod, [&] {
        // The length test also keeps `b[i]` within bounds in the loop below.
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
        return true;
    });
}

bool TestIncludes(const std::string& text, const std::string& part, bool caseSensitive)
{
    return Traced("utltext: TestIncludes", trace::kMethod, [&] {
        // An empty `part` passes this test and is then found at position 0, so it is included in
        // every text, the empty one too.
        if (part.size() > text.size()) return false;
        if (caseSensitive) return text.find(part) != std::string::npos;
        // Both sides are folded through `Upper`, at the cost of two temporary copies per call.
        return Upper(text).find(Upper(part)) != std::string::npos;
    });
}

bool IsIn(char c, const std::string& text)
{
    return Traced("utltext: IsIn", trace::kMethod,
                  [&] { return text.find(c) != std::string::npos; });
}

bool HasUnixLineBreak(const std::string& text)
{
    return Traced("utltext: HasUnixLineBreak", trace::kMethod, [&] {
        // A single line feed without its carriage return is enough: "a\r\nb" answers false,
        // "a\r\nb\n" answers true. The test for index 0 comes first so that `text[i - 1]` is never
        // read before the start.
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return true;
        return false;
    });
}

bool EndsWithAlnum(const std::string& text)
{
    return Traced("utltext: EndsWithAlnum", trace::kMethod, [&] {
        // `back()` is undefined on an empty string, so the emptiness test has to stay first.
        return !text.empty() && IsAsciiAlnum(static_cast<unsigned char>(text.back()));
    });
}

bool BeginsWithAlnum(const std::string& text)
{
    return Traced("utltext: BeginsWithAlnum", trace::kMethod, [&] {
        return !text.empty() && IsAsciiAlnum(static_cast<unsigned char>(text.front()));
    });
}

std::string StripQuotes(const std::string& text)
{
    return Traced("utltext: StripQuotes", trace::kMethod, [&] {
        // The minimum length of 2 stops a lone quote from serving as both its own opening and
        // closing mark. A text of just two matching quotes becomes empty, and mismatched marks are
        // left in place.
        if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
            text.back() == text.front())
            return text.substr(1, text.size() - 2);
        return text;
    });
}

// Only the first and last characters are examined; quotes inside the text stay as they are.
// Without `escape`, an already quoted text comes back unchanged and a half-quoted one gains the
// missing mark.
std::string Quote(const std::string& text, bool escape)
{
    // The return type is spelt out because the branches return both a string literal and a
    // `std::string`.
    return Traced("utltext: Quote", trace::kMethod, [&]() -> std::string {
        if (text.empty()) return "\"\"";
        const std::size_t n = text.size();
        const bool opens = text.front() == '"';
        // A final quote after a backslash is an escaped character of the text and closes nothing.
        // The length test keeps a text that is a single quote from counting as opened and closed
        // at once.
        const bool closes = n >= 2 && text[n - 1] == '"' && text[n - 2] != '\\';
        if (!opens && !closes) return '"' + text + '"';

        std::string result;
        // With `escape`, a new opening quote and a backslash go in front, so that the text's own
        // first quote, appended next, becomes the escaped one.
        if (opens)
            result = escape ? "\"\\" : "";
        else
            result = "\"";
        result += text;
        if (closes) {
            if (escape) {
                // The text's own closing quote is overwritten by a backslash, then an escaped
                // quote and the new closing quote follow. With `escape`, "ab" including its quotes
                // becomes "\"ab\"".
                result.back() = '\\';
                result += "\"\"";
            }
        } else {
            result += '"';
        }
        return result;
    });
}

// Scans from left to right and shrinks the text as it goes, with `p` at the next place to search.
// An escape not recognised below loses its backslash and keeps its character, so "\q" becomes "q".
void ExpandEscapes(std::string& text)
{
    Traced("utltext: ExpandEscapes", trace::kMethod, [&] {
        std::size_t p = 0;
        while ((p = text.find('\\', p)) != std::string::npos) {
            if (p + 1 == text.size()) {  // a lone backslash at the end
                text.erase(p);
                return;
            }
            const unsigned char next = static_cast<unsigned char>(text[p + 1]);
            // This default also covers an escaped backslash or quote, which simply yields the
            // second character.
            char produced = static_cast<char>(next);
            std::size_t length = 2;  // characters of the escape, backslash included
            switch (next) {
            case 'b':
                produced = '\b';
                break;
            case 'f':
                produced = '\f';
                break;
            case 'n':
                produced = '\n';
                break;
            case 'r':
                produced = '\r';
                break;
            case 't':
                produced = '\t';
                break;
            case 'v':
                produced = '\v';
                break;
            default:
                if (IsOctalDigit(next)) {
                    if (p + 2 == text.size()) break;  // "\7" at the end keeps the digit
                    int value = 0;
                    std::size_t digits = 0;
                    // The first digit is at `p + 1`, so `digits` is both the count and the offset
                    // of the next one. "\101" gives 1, 8, 65, which is 'A'.
                    while (digits < kMaxOctalDigits && p + 1 + digits < text.size() &&
                           IsOctalDigit(static_cast<unsigned char>(text[p + 1 + digits]))) {
                        value = value * 8 + (text[p + 1 + digits] - '0');
                        ++digits;
                    }
                    length = 1 + digits;
                    if (value > kLargestCharValue) {
                        // Three octal digits can reach 511, so "\400" (256) fails here. The
                        // offending escape is removed before the throw, and the text behind it
                        // stays unexpanded.
                        text.erase(p, length);
                        throw CWhatError("octal value is too large");
                    }
                    produced = static_cast<char>(value);
                } else if (next == 'x' || next == 'X') {
                    if (p + 2 == text.size() ||
                        !IsHexDigit(static_cast<unsigned char>(text[p + 2])))
                        break;  // only the backslash goes
                    // Any number of digits; the value stops growing once it is too
                    // large, so a long run of digits cannot overflow.
                    int value = 0;
                    std::size_t q = p + 2;
                    // The loop passes over every hex digit even after `value` has stopped growing,
                    // so `length` spans the whole escape. The value can reach at most 255 * 16 +
                    // 15 = 4095.
                    for (; q < text.size() && IsHexDigit(static_cast<unsigned char>(text[q])); ++q)
                        if (value <= kLargestCharValue)
                            value = value * 16 + HexValue(static_cast<unsigned char>(text[q]));
                    length = q - p;
                    if (value > kLargestCharValue) {
                        text.erase(p, length);
                        throw CWhatError("hexadecimal value is too large");
                    }
                    produced = static_cast<char>(value);
                }
                break;
            }
            text.replace(p, length, 1, produced);
            // Without this step the backslash produced by "\\" would be found again and would
            // consume the character after it.
            ++p;  // the produced character never starts another escape
        }
    });
}

std::string ExpandEscapesCopy(const std::string& text)
{
    return Traced("utltext: ExpandEscapesCopy", trace::kMethod, [&] {
        // Working on a copy means that a throw from `ExpandEscapes` leaves the caller's text
        // untouched, unlike the in-place form.
        std::string copy = text;
        ExpandEscapes(copy);
        return copy;
    });
}

std::string Literal(char c)
{
    return Traced("utltext: Literal(c", trace::kMethod, [&]() -> std::string {
        switch (c) {
        case '\b':
            return "\\b";
        case '\t':
            return "\\t";
        case '\n':
            return "\\n";
        case '\v':
            return "\\v";
        case '\f':
            return "\\f";
        case '\r':
            return "\\r";
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        default:
            break;
        }
        const unsigned char code = static_cast<unsigned char>(c);
        // The code is compared as unsigned, so bytes from 0x80 up pass through here instead of
        // being taken for control characters.
        if (code >= ' ') return std::string(1, c);
        // Exactly three octal digits: `ExpandEscapes` reads at most three, so
        // the escape ends there whatever follows. A hexadecimal escape would
        // swallow a following hex digit, since it reads every one of them.
        const char digits[] = {'\\', static_cast<char>('0' + (code >> 6)),
                               static_cast<char>('0' + ((code >> 3) & 7)),
                               static_cast<char>('0' + (code & 7))};
        // The array has no terminating zero, so its size is passed explicitly. Byte 31 gives the
        // four characters "\037".
        return std::string(digits, sizeof digits);
    });
}

std::string Literal(const std::string& text)
{
    std::string result;
    for (char c : text) result += Literal(c);
    return result;
}

std::string TrimRightCopy(const std::string& text)
{
    return Traced("utltext: TrimRightCopy", trace::kMethod, [&] {
        const std::size_t last = text.find_last_not_of(kTrimWhitespace);
        // A text of nothing but white space has no last kept character; `last + 1` would then wrap
        // to 0, and the branch makes that empty result explicit.
        return last == std::string::npos ? std::string() : text.substr(0, last + 1);
    });
}

std::string TrimCopy(const std::string& text)
{
    return Traced("utltext: TrimCopy", trace::kMethod, [&] {
        const std::size_t first = text.find_first_not_of(kTrimWhitespace);
        // Once a first kept character exists, a last one must exist too, so the search below needs
        // no check of its own.
        if (first == std::string::npos) return std::string();
        const std::size_t last = text.find_last_not_of(kTrimWhitespace);
        return text.substr(first, last - first + 1);
    });
}

// `chars` is a set, not a prefix or suffix: trimming "xyabyx" with "xy" leaves "ab". An empty set
// removes nothing.
std::string TrimCopy(const std::string& text, const std::string& chars)
{
    return Traced("utltext: TrimCopy(set", trace::kMethod, [&] {
        const std::size_t first = text.find_first_not_of(chars);
        if (first == std::string::npos) return std::string();
        const std::size_t last = text.find_last_not_of(chars);
        return text.substr(first, last - first + 1);
    });
}

std::string TrimLeftCopy(const std::string& text, const std::string& chars)
{
    return Traced("utltext: TrimLeftCopy", trace::kMethod, [&] {
        const std::size_t first = text.find_first_not_of(chars);
        return first == std::string::npos ? std::string() : text.substr(first);
    });
}

std::string Left(const std::string& text, std::size_t count)
{
    // `substr` cuts `count` down to the length available, so a count beyond the end returns the
    // whole text.
    return Traced("utltext: Left", trace::kMethod, [&] { return text.substr(0, count); });
}

// The comparison comes before the subtraction because `size() - count` is unsigned and would wrap
// around for a count larger than the text.
std::string Right(const std::string& text, std::size_t count)
{
    return Traced("utltext: Right", trace::kMethod,
                  [&] { return count >= text.size() ? text : text.substr(text.size() - count); });
}

std::string Upper(const std::string& text)
{
    return Traced("utltext: Upper", trace::kMethod, [&] {
        std::string result = text;
        for (char& c : result) c = AsciiUpper(c);
        return result;
    });
}

// Meant to be called in a loop with the same `position`, starting at 0. For "a;b" and ";" the
// calls give "a" with `position` 2 and `found` true, then "b" with `npos` and `found` false, then
// the answer false.
bool ExtractNext(const std::string& text, std::size_t& position, const std::string& delimiter,
                 std::string& piece, bool& found)
{
    return Traced("utltext: ExtractNext", trace::kMethod, [&] {
        assert(!delimiter.empty() && "an empty delimiter would never advance the position");
        // A delimiter at the very end leaves `position` equal to the size, so "a;" yields one
        // piece and no empty second one; `found` being true for "a" is the only sign of that
        // delimiter. Adjacent delimiters do yield an empty piece.
        if (position == std::string::npos || position >= text.size()) {
            piece.clear();
            position = std::string::npos;
            found = false;
            return false;
        }
        const std::size_t at = text.find(delimiter, position);
        if (at == std::string::npos) {
            piece = text.substr(position);
            position = std::string::npos;
            found = false;
        } else {
            piece = text.substr(position, at - position);
            position = at + delimiter.size();
            found = true;
        }
        return true;
    });
}

std::string vtos(const vstr& texts, const std::string& delimiter)
{
    return Traced("utltext: vtos", trace::kMethod, [&] {
        std::string result;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // The test is on the index, not on whether `result` is empty, so empty elements keep
            // their delimiters: "", "a" joined with "," gives ",a".
            if (i != 0) result += delimiter;
            result += texts[i];
        }
        return result;
    });
}

void vtos(const vstr& texts, const std::string& delimiter, std::string& out)
{
    Traced("utltext: vtos(out", trace::kMethod, [&] {
        if (!texts.empty()) out = vtos(texts, delimiter);
    });
}

std::string LfToCrLf(const std::string& text)
{
    return Traced("utltext: LfToCrLf", trace::kMethod, [&] {
        if (text.find('\n') == std::string::npos) return text;
        std::string result;
        // Doubling is the worst case, a text made of line feeds only, so the loop does not need to
        // reallocate.
        result.reserve(text.size() * 2);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') {
                // A carriage return takes its follower with it unchanged, so an
                // existing CR LF stays one.
                result += '\r';
                if (i + 1 < text.size()) result += text[++i];
            } else if (text[i] == '\n') {
                result += "\r\n";
            } else {
                result += text[i];
            }
        }
        return result;
    });
}

std::string Space()
{
    return Traced("utltext: Space", trace::kMethod, [] {
        // Built on the first call and kept for the life of the program; initialisation of a local
        // static is thread-safe in C++. Callers receive a copy.
        static const std::string kept = [] {
            std::string chars;
            for (int c = 0; c < kSpaceTestLimit; ++c)
                if (IsAsciiSpace(static_cast<unsigned char>(c))) chars += static_cast<char>(c);
            return chars;
        }();
        return kept;
    });
}

// Reading stops at the first character that does not fit, without an error: " -12ab" gives -12,
// and "+-5" gives 0 because only one sign is accepted.
int32_t stoi(const std::string& text)
{
    return Traced("utltext: stoi", trace::kMethod, [&] {
        std::size_t i = 0;
        while (i < text.size() && IsAsciiSpace(static_cast<unsigned char>(text[i]))) ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        // Accumulate the magnitude and stop growing past the limit: the result
        // saturates at the 32-bit limits like the 32-bit `atol`.
        constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
        // The limit is one above the largest `int32_t` so that -2147483648 is still read exactly.
        // The magnitude can grow to at most 2147483648 * 10 + 9, far within 64 bits.
        int64_t magnitude = 0;
        for (; i < text.size() && IsAsciiDigit(static_cast<unsigned char>(text[i])); ++i)
            if (magnitude <= kLimit) magnitude = magnitude * 10 + (text[i] - '0');
        const int64_t value = negative ? -magnitude : magnitude;
        // The clamp must precede the cast, otherwise large numbers would wrap: "99999999999"
        // becomes 2147483647.
        return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    });
}

std::string itos(int32_t value, int radix)
{
    return Traced("utltext: itos", trace::kMethod, [&] { return SignedRadixText(value, radix); });
}

void itos(int32_t value, std::string& out, int radix)
{
    Traced("utltext: itos(out", trace::kMethod, [&] { out = SignedRadixText(value, radix); });
}

std::string ltos(int32_t value, int radix)
{
    return Traced("utltext: ltos", trace::kMethod, [&] { return SignedRadixText(value, radix); });
}

std::string ultos(uint32_t value, int radix)
{
    return Traced("utltext: ultos", trace::kMethod,
                  [&] { return RadixText(value, radix, /*negative=*/false); });
}

std::string itohs(int32_t value)
{
    return Traced("utltext: itohs", trace::kMethod, [&] {
        static constexpr char kHex[] = "0123456789abcdef";
        // Masking the unsigned form makes negative values well defined, so -1 gives "ff". Higher
        // bits are dropped (0x1234 gives "34"), and a small value keeps its leading zero.
        const unsigned low = static_cast<uint32_t>(value) & 0xFFu;
        return std::string{kHex[low >> 4], kHex[low & 0xFu]};
    });
}

wchar_t AnsiToWide(char c) { return ByteToWide(static_cast<unsigned char>(c)); }

std::wstring AnsiToWide(const std::string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (char c : text) wide += ByteToWide(static_cast<unsigned char>(c));
    return wide;
}

// This direction has to undo `ByteToWide` exactly, so both use the same table.
char WideToAnsi(wchar_t c)
{
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): a wide character, its code point as it is
    const auto code = static_cast<uint32_t>(c);
    // A code from 0x80 to 0x9F counts as a byte only if the table maps it to itself: 0x81 comes
    // back as byte 0x81, while 0x92 gives '?' because byte 0x92 stands for 0x2019.
    if (code <= 0xFF) {
        // 0x80 .. 0x9F are bytes only where the code page left them unassigned.
        if (code < kCp1252HighFirst || code > kCp1252HighLast ||
            kCp1252High[code - kCp1252HighFirst] == c)
            return static_cast<char>(code);
        return '?';
    }
    // Code points above 0xFF are looked up backwards, and the index gives the byte: 0x2019 is
    // found at 18 and returns 0x80 + 18 = 0x92.
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == c) return static_cast<char>(kCp1252HighFirst + i);
    return '?';
}

std::string WideToAnsi(const std::wstring& text)
{
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t c : text) narrow += WideToAnsi(c);
    return narrow;
}

// Works in stages, each reached only when the earlier ones tie: leading underscore, weights over
// the common length, length, then raw bytes. False in both directions therefore means identical
// names, which keeps names differing only in case as separate map keys.
bool CFOCmpName::operator()(const std::string& a, const std::string& b) const
{
    return Traced("CFOCmpName::operator()", trace::kMethod, [&] {
        if (!a.empty() && !b.empty()) {
            const bool aUnderscore = a.front() == '_';
            const bool bUnderscore = b.front() == '_';
            // Exactly one name begins with an underscore here, and that one goes last, so "Z"
            // sorts before "_A". Further inside a name the underscore sorts first instead: "A_B"
            // comes before "AB".
            if (aUnderscore != bUnderscore) return bUnderscore;
        }
        const std::size_t common = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < common; ++i) {
            // Names of one project share long beginnings: equal bytes weigh alike.
            if (a[i] == b[i]) continue;
            const int wa = NameWeight(a[i]);
            const int wb = NameWeight(b[i]);
            if (wa != wb) return wa < wb;
        }
        // Length is decided before case, so "abc" sorts before "ABCD". Past this line both sizes
        // equal `common`, and the loop below covers the names completely.
        if (a.size() != b.size()) return a.size() < b.size();
        // Equal but for case: the signed bytes decide, upper case first.
        for (std::size_t i = 0; i < common; ++i) {
            const auto ca = static_cast<signed char>(a[i]);
            const auto cb = static_cast<signed char>(b[i]);
            if (ca != cb) return ca < cb;
        }
        return false;
    });
}

}  // namespace utl
