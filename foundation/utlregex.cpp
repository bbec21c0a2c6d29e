/*
 * Converts between literal texts and Boost patterns, counts a pattern's groups and cuts a text at
 * its matches. The two functions that read literal patterns walk them once, character by
 * character, with a flag telling whether a backslash is still waiting for its partner.
 * MakePureLiteral does not validate, so its result is meaningful only for a pattern that
 * IsLiteralRegex accepts. Nothing is shared between calls except the constant character sets,
 * which both directions use and which must therefore stay in step with each other.
 */
#include "foundation/utlregex.h"

#include <string_view>

#include "foundation/trace.h"
#include "foundation/whaterror.h"

namespace utl {

namespace {

// The characters with a meaning of their own in a pattern.
constexpr std::string_view kRegexMetaChars = ".|*?+(){}[]^$\\";
// The letters that stand for a control character after a backslash.
constexpr std::string_view kRegexEscapeLetters = "bfnrtv";

bool IsMeta(char c) { return kRegexMetaChars.find(c) != std::string::npos; }
bool IsEscapeLetter(char c) { return kRegexEscapeLetters.find(c) != std::string::npos; }

// The default branch answers for 'v', so call this only with a letter that IsEscapeLetter accepts;
// a letter added to that set needs its own case here.
char EscapeLetterValue(char letter)
{
    switch (letter) {
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return '\v';
    }
}

// Boost counts the marked sub-expressions without the whole match; a token
// occupies one group more in a scanner's alternation.
template <typename Regex>
uint32_t GroupsWithWholeMatch(const Regex& expression)
{
    return static_cast<uint32_t>(expression.mark_count()) + 1;
}

}  // namespace

uint32_t CountMatches(const std::string& pattern, uint32_t flags)
{
    return Traced("utlregex : CountMatches", trace::kMethod, [&] {
        const boost::regex expression(pattern, static_cast<boost::regex::flag_type>(flags));
        // regex_match has to cover the whole text, so an empty text asks whether the pattern can
        // match without consuming anything: "a*" is refused, "a+" passes.
        if (boost::regex_match(std::string(), expression))
            throw CWhatError("regex matches empty string");
        return GroupsWithWholeMatch(expression);
    });
}

uint32_t WCountMatches(const std::string& pattern, uint32_t flags)
{
    return Traced("utlregex : WCountMatches", trace::kMethod, [&] {
        // The added parentheses form one more group, so "a(b)" counts 2 in CountMatches and 3
        // here. They also keep an alternation together: in "\A(a|b)" the anchor applies to both
        // branches.
        const std::wstring wide = L"\\A(" + AnsiToWide(pattern) + L")";
        const boost::wregex expression(wide, static_cast<boost::wregex::flag_type>(flags));
        if (boost::regex_match(std::wstring(), expression))
            throw CWhatError("regex matches empty string");
        return GroupsWithWholeMatch(expression);
    });
}

bool TestRegex(const std::string& pattern, uint32_t flags, std::string::const_iterator start,
               std::string::const_iterator end, boost::smatch& match)
{
    return Traced("utlregex : TestRegex", trace::kMethod, [&] {
        const boost::regex expression(pattern, static_cast<boost::regex::flag_type>(flags));
        // The match stores iterators into the caller's text, not copies, so that text must stay
        // alive and unchanged while the groups are read.
        return boost::regex_search(start, end, match, expression);
    });
}

void StringToVector(const std::string& text, const boost::regex& expression, vstr& pieces)
{
    Traced("utlregex: StringToVector(const string& xsString, const regex& xRegex, vstr& xVector)",
           trace::kAccessor, [&] {
               auto behind = text.begin();  // just behind the previous match
               for (boost::sregex_iterator it(text.begin(), text.end(), expression), last;
                    it != last; ++it) {
                   const auto& whole = (*it)[0];
                   // Added even when empty, as between two adjacent matches or before a match at
                   // the start; otherwise the matches would lose their odd positions, on which
                   // FormatList relies. "a%db" gives "a", "%d", "b".
                   pieces.emplace_back(behind, whole.first);
                   pieces.emplace_back(whole.first, whole.second);
                   behind = whole.second;
               }
               // The tail is appended even when empty; without a match it is the whole text, so an
               // empty text still gives one piece.
               pieces.emplace_back(behind, text.end());
           });
}

std::string MakeRegexConform(const std::string& text)
{
    return Traced("utlregex: MakeRegexConform", trace::kAccessor, [&] {
        std::string result;
        for (char c : text) {
            // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed
            // and would land in the hexadecimal branch.
            const auto byte = static_cast<unsigned char>(c);
            if (IsMeta(c) || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
                // A control character stays a raw byte behind the backslash,
                // which the Perl syntax reads as that very character.
                result += '\\';
                result += c;
            } else if (byte >= ' ') {
                result += c;
            } else {
                // The remaining control characters, for example a vertical tab, are written as a
                // hexadecimal escape.
                result += "\\x" + itohs(byte);
            }
        }
        return result;
    });
}

bool IsLiteralRegex(const std::string& pattern)
{
    return Traced("utlregex: IsLiteralRegex", trace::kMethod, [&] {
        bool escapePending = false;
        for (char c : pattern) {
            if (c == '\\') {
                // Toggling pairs up the backslashes: in "\\." the second one closes the first, so
                // the dot is unescaped and the pattern is no literal.
                escapePending = !escapePending;
            } else if (IsMeta(c)) {
                if (!escapePending) return false;
                escapePending = false;
            } else if (IsEscapeLetter(c)) {
                // These letters are literal with or without a backslash: "n" is the letter, "\n"
                // the line feed.
                escapePending = false;
            } else if (escapePending) {
                if (c != '"' && c != '\'') return false;  // \d, \w, \x, \A, \1, ...
                escapePending = false;
            }
        }
        // A backslash left without a partner at the end makes the pattern no literal; an empty
        // pattern counts as one.
        return !escapePending;
    });
}

std::string MakePureLiteral(const std::string& pattern)
{
    return Traced("utlregex: MakePureLiteral", trace::kAccessor, [&] {
        if (!TestIncludes(pattern, "\\", /*caseSensitive=*/true)) return pattern;
        std::string result;
        bool escapePending = false;
        for (char c : pattern) {
            if (c == '\\') {
                if (escapePending) result += '\\';
                escapePending = !escapePending;
            } else if (escapePending && IsEscapeLetter(c)) {
                result += EscapeLetterValue(c);
                escapePending = false;
            } else {
                // A pending backslash is dropped and the character kept, so "a\.b" becomes "a.b".
                result += c;
                escapePending = false;
            }
        }
        if (escapePending) result += '\\';
        return result;
    });
}

}  // namespace utl
