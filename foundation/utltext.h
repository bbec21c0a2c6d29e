// Byte-text utilities of the engine and the order of element names.
//
// Texts are byte strings in the Windows-1252 code page. Every function returns
// a new text and leaves its arguments alone, except `ExpandEscapes` (in place)
// and the parameters marked "out". Character classes and upper-casing are
// ASCII-only and never depend on the process locale: bytes 0x80 to 0xFF are
// neither letters nor digits and stay as they are under `Upper`.
//
// `CFOCmpName` is the strict total order of every name-keyed map of the
// project database: two names are the same key only when they are identical.
//
// Wide text is 32-bit `wchar_t`; narrow and wide texts convert through the
// Windows-1252 table, so a round trip keeps every byte.
// Not for paths (see foundation/utlpath.h) or regular expressions
// (foundation/utlregex.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace utl {

// A sequence of texts.
using vstr = std::vector<std::string>;

// The blank, tab, line feed and carriage return that the trim functions remove.
inline constexpr const char* kTrimWhitespace = " \t\n\r";

// Radixes `itos`, `ltos` and `ultos` can write: digits 0-9, then a-z.
inline constexpr int kMinRadix = 2;
inline constexpr int kMaxRadix = 36;

// ---- comparison and search ------------------------------------------------

// Same length and equal after ASCII upper-casing.
bool StringEqualCi(const std::string& a, const std::string& b);
// Whether `part` occurs in `text`; case-insensitively (ASCII) when asked.
bool TestIncludes(const std::string& text, const std::string& part, bool caseSensitive);
bool IsIn(char c, const std::string& text);
// True for a line feed at the start or one that no carriage return precedes.
bool HasUnixLineBreak(const std::string& text);
bool EndsWithAlnum(const std::string& text);
bool BeginsWithAlnum(const std::string& text);

// ---- quoting and escapes --------------------------------------------------

// Removes one pair of matching enclosing quotes (double or single).
std::string StripQuotes(const std::string& text);
// Encloses the text in double quotes, completing a half-quoted text; with
// `escape` the text's own enclosing quotes become escaped quotes.
std::string Quote(const std::string& text, bool escape);
// Replaces C backslash escapes in place. Throws `CWhatError` "octal value is
// too large" or "hexadecimal value is too large" for a value above 255; the
// escapes before the failing one are then already replaced.
void ExpandEscapes(std::string& text);
std::string ExpandEscapesCopy(const std::string& text);
// The backslash escape form of one character, and of every character of a text:
// the C letter escapes, an escaped quote and backslash, another character below
// 32 as three octal digits ("\\001"), every other byte as itself. Each form
// ends on its own, so `ExpandEscapes` of `Literal(text)` gives back `text`.
std::string Literal(char c);
std::string Literal(const std::string& text);

// ---- trimming, cutting and joining ----------------------------------------

std::string TrimRightCopy(const std::string& text);
std::string TrimCopy(const std::string& text);
std::string TrimCopy(const std::string& text, const std::string& chars);
std::string TrimLeftCopy(const std::string& text, const std::string& chars);
std::string Left(const std::string& text, std::size_t count);
std::string Right(const std::string& text, std::size_t count);
std::string Upper(const std::string& text);

// Cuts the next piece of `text` starting at `position` (in/out) up to the next
// `delimiter` (not empty). Answers false, with an empty piece, once `position`
// is at or beyond the end; the end marker is `std::string::npos`. `found`
// tells whether a delimiter followed the piece.
bool ExtractNext(const std::string& text, std::size_t& position, const std::string& delimiter,
                 std::string& piece, bool& found);

// The texts joined with `delimiter` between neighbours.
std::string vtos(const vstr& texts, const std::string& delimiter);
// The same join assigned to `out`; an empty sequence leaves `out` as it was.
void vtos(const vstr& texts, const std::string& delimiter, std::string& out);

// Every line feed without a carriage return before it becomes CR LF.
std::string LfToCrLf(const std::string& text);
// The characters 0 to 254 that are white space: tab, LF, VT, FF, CR, blank.
std::string Space();

// ---- numbers ----------------------------------------------------------------

// `atol` syntax (white space, sign, decimal digits; 0 without digits),
// saturated at the 32-bit limits.
int32_t stoi(const std::string& text);
// The value in `radix` (2 to 36, else `CWhatErrorInternal`), lower-case
// digits; a minus sign only in radix 10, other radixes write the bits unsigned.
std::string itos(int32_t value, int radix = 10);
void itos(int32_t value, std::string& out, int radix = 10);
std::string ltos(int32_t value, int radix = 10);
std::string ultos(uint32_t value, int radix = 10);
// The low 8 bits as two lower-case hexadecimal digits.
std::string itohs(int32_t value);

// ---- wide text --------------------------------------------------------------

// One wide character per byte through the Windows-1252 table; byte 0 gives U+0000.
wchar_t AnsiToWide(char c);
std::wstring AnsiToWide(const std::string& text);
// The byte of a wide character under the inverse table, or '?' when the
// code page has no byte for it.
char WideToAnsi(wchar_t c);
std::string WideToAnsi(const std::wstring& text);

// ---- name order -------------------------------------------------------------

// The order of element names: the empty name first, then names that do not
// begin with an underscore, then those that do. Within a group characters
// compare by their ASCII upper-case forms as signed bytes, the underscore
// below every other character; names equal but for case order by their signed
// bytes, so "ABC" sorts before "abc".
struct CFOCmpName {
    bool operator()(const std::string& a, const std::string& b) const;
};

}  // namespace utl
