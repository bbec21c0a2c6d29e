#include "ivalrun/lexer.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>

#include "ivalrun/errors.h"
#include "ivalrun/number.h"

namespace ival {
namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The largest integer literal: the language's integers have 32 bits, and a
// longer literal cut down to them would be a different number.
constexpr uint64_t kMaxIntegerLiteral = std::numeric_limits<uint32_t>::max();
constexpr char kLiteralLimitNote[] = "(a number literal is at most 4294967295)";
constexpr char kEscapesNote[] =
    "(unknown escape: the escapes are \\n \\t \\r \\\\ \\\" \\' \\0 \\xHH)";

// Punctuators, longest first so that the first match is the longest one.
constexpr std::string_view kPunctuators[] = {
    "<<=", ">>=", "::", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "++",
    "--",  "+=",  "-=", "*=", "/=", "%=", "&=", "|=", "^=", "->", "+",  "-",
    "*",   "/",   "%",  "<",  ">",  "=",  "!",  "~",  "&",  "|",  "^",  "?",
    ":",   ";",   ",",  ".",  "(",  ")",  "[",  "]",  "{",  "}",
};

}  // namespace

CLexer::CLexer(const std::string& text) : m_text(text), m_pos(0) {}

void CLexer::Fail(int32_t begin, int32_t end) const
{
    RaiseParseError(m_text.substr(begin, end - begin), begin, end);
}

std::vector<SToken> CLexer::Tokenize()
{
    std::vector<SToken> tokens;
    // Every code block of a project is read here when it is compiled: room
    // for a token per few bytes spares most of the growing.
    tokens.reserve(m_text.size() / 4 + 8);
    for (;;) {
        SkipBlanksAndComments();
        if (m_pos >= m_text.size()) break;
        const char c = m_text[m_pos];
        // Each token is made in its place in the list: a token is a few
        // dozen bytes with a string, and every code block is read here.
        SToken& token = tokens.emplace_back();
        if (IsIdentStart(c))
            LexIdentifier(token);
        else if (IsDigit(c) ||
                 (c == '.' && m_pos + 1 < m_text.size() && IsDigit(m_text[m_pos + 1])))
            LexNumber(token);
        else if (c == '"' || c == '\'')
            LexQuoted(c, token);
        else
            LexPunctuator(token);
    }
    SToken& end = tokens.emplace_back();
    end.begin = end.end = static_cast<int32_t>(m_text.size());
    return tokens;
}

// blanks   = { " " | "\t" | "\r" | "\n" | "\f" | "\v" }
// comment  = "//" { any but "\n" } | "/*" { any } "*/"
void CLexer::SkipBlanksAndComments()
{
    while (m_pos < m_text.size()) {
        const char c = m_text[m_pos];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++m_pos;
        } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
            const std::size_t end = m_text.find('\n', m_pos);
            m_pos = end == std::string::npos ? m_text.size() : end + 1;
        } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '*') {
            const std::size_t end = m_text.find("*/", m_pos + 2);
            if (end == std::string::npos)
                RaiseError(kUnterminatedComment, static_cast<int32_t>(m_pos),
                           static_cast<int32_t>(m_text.size()), "", "");
            m_pos = end + 2;
        } else {
            return;
        }
    }
}

// identifier = ( letter | "_" ) { letter | digit | "_" }
void CLexer::LexIdentifier(SToken& token)
{
    token.kind = ETokenKind::Identifier;
    token.begin = static_cast<int32_t>(m_pos);
    while (m_pos < m_text.size() && IsIdentChar(m_text[m_pos])) ++m_pos;
    token.end = static_cast<int32_t>(m_pos);
    token.text.assign(m_text, token.begin, token.end - token.begin);
}

// number   = hex | octal | decimal | floating
// hex      = "0" ( "x" | "X" ) hexdigit { hexdigit } [ intsuffix ]
// octal    = "0" { octdigit } [ intsuffix ]
// decimal  = nonzero { digit } [ intsuffix ]
// floating = ( digits "." [ digits ] | "." digits | digits ) [ exponent ] [ "f" | "F" ]
//            with at least a point or an exponent; exponent = ( "e" | "E" ) [ "+" | "-" ] digits
// intsuffix = { "u" | "U" | "l" | "L" }
void CLexer::LexNumber(SToken& token)
{
    token.begin = static_cast<int32_t>(m_pos);
    std::size_t end = m_pos;
    while (end < m_text.size() && (IsIdentChar(m_text[end]) || m_text[end] == '.' ||
                                   ((m_text[end] == '+' || m_text[end] == '-') &&
                                    (m_text[end - 1] == 'e' || m_text[end - 1] == 'E') &&
                                    !(m_text[m_pos] == '0' && end > m_pos + 1 &&
                                      (m_text[m_pos + 1] == 'x' || m_text[m_pos + 1] == 'X')))))
        ++end;
    std::string spelling = m_text.substr(m_pos, end - m_pos);
    token.end = static_cast<int32_t>(end);
    m_pos = end;
    const bool hex =
        spelling.size() > 1 && spelling[0] == '0' && (spelling[1] == 'x' || spelling[1] == 'X');
    const bool floating = !hex && spelling.find_first_of(".eE") != std::string::npos;
    const char* begin = spelling.c_str();
    const char* stop = begin;
    if (floating) {
        token.kind = ETokenKind::Floating;
        bool outOfRange = false;
        token.floating = ReadClassicDouble(begin, begin + spelling.size(), stop, outOfRange);
        if (outOfRange) Fail(token.begin, token.end);
        if (*stop == 'f' || *stop == 'F') {
            token.isFloat = true;
            ++stop;
        } else if (*stop == 'l' || *stop == 'L') {
            ++stop;
        }
    } else {
        token.kind = ETokenKind::Integer;
        const int base = hex ? 16 : spelling[0] == '0' ? 8 : 10;
        errno = 0;
        char* integerStop = nullptr;
        token.integer = std::strtoull(begin, &integerStop, base);
        stop = integerStop;
        if (hex && stop == begin + 2) stop = begin;  // "0x" without digits
        if (errno == ERANGE || token.integer > kMaxIntegerLiteral)
            RaiseError(kParseError, token.begin, token.end, spelling, "", kLiteralLimitNote);
        while (*stop == 'u' || *stop == 'U' || *stop == 'l' || *stop == 'L') {
            if (*stop == 'u' || *stop == 'U') token.isUnsigned = true;
            ++stop;
        }
    }
    if (*stop != '\0') Fail(token.begin, token.end);
    token.text = std::move(spelling);
}

// escape = "\" ( "n" | "t" | "r" | "\" | '"' | "'" | "0" | "x" hexdigit [ hexdigit ] )
char CLexer::LexQuotedChar(int32_t literalBegin)
{
    const char c = m_text[m_pos++];
    if (c != '\\') return c;
    if (m_pos >= m_text.size()) Fail(literalBegin, static_cast<int32_t>(m_pos));
    const char e = m_text[m_pos++];
    switch (e) {
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case 'r':
        return '\r';
    case '\\':
        return '\\';
    case '"':
        return '"';
    case '\'':
        return '\'';
    case '0':
        return '\0';
    case 'x': {
        int value = 0;
        int digits = 0;
        while (digits < 2 && m_pos < m_text.size() &&
               std::isxdigit(static_cast<unsigned char>(m_text[m_pos]))) {
            const char h = m_text[m_pos++];
            value = value * 16 + (IsDigit(h) ? h - '0' : (std::tolower(h) - 'a' + 10));
            ++digits;
        }
        if (digits == 0) Fail(literalBegin, static_cast<int32_t>(m_pos));
        return static_cast<char>(value);
    }
    default:
        RaiseError(kParseError, static_cast<int32_t>(m_pos) - 2, static_cast<int32_t>(m_pos),
                   m_text.substr(m_pos - 2, 2), "", kEscapesNote);
    }
}

// string    = '"' { char | escape } '"'    on one line
// character = "'" ( char | escape ) "'"
void CLexer::LexQuoted(char quote, SToken& token)
{
    token.kind = quote == '"' ? ETokenKind::String : ETokenKind::Character;
    token.begin = static_cast<int32_t>(m_pos);
    ++m_pos;
    while (m_pos < m_text.size() && m_text[m_pos] != quote) {
        if (m_text[m_pos] == '\n') break;
        token.text.push_back(LexQuotedChar(token.begin));
    }
    if (m_pos >= m_text.size() || m_text[m_pos] != quote)
        Fail(token.begin, static_cast<int32_t>(m_pos));
    ++m_pos;
    token.end = static_cast<int32_t>(m_pos);
    if (token.kind == ETokenKind::Character) {
        if (token.text.size() != 1) Fail(token.begin, token.end);
        token.integer = static_cast<unsigned char>(token.text[0]);
    }
}

namespace {

// The punctuators that begin with each byte, in the order of kPunctuators
// (so the longest first): every code block of a project is read here, and
// a punctuator is about every other token.
const std::vector<std::string_view>& PunctuatorsBeginningWith(char first)
{
    static const std::array<std::vector<std::string_view>, 256> kByFirst = [] {
        std::array<std::vector<std::string_view>, 256> byFirst;
        for (std::string_view p : kPunctuators)
            byFirst[static_cast<unsigned char>(p[0])].push_back(p);
        return byFirst;
    }();
    return kByFirst[static_cast<unsigned char>(first)];
}

}  // namespace

// punctuator = one of kPunctuators, the longest that matches
void CLexer::LexPunctuator(SToken& token)
{
    const std::string_view rest = std::string_view(m_text).substr(m_pos);
    for (std::string_view p : PunctuatorsBeginningWith(m_text[m_pos])) {
        if (rest.substr(0, p.size()) == p) {
            token.kind = ETokenKind::Punctuator;
            token.text.assign(p);
            token.begin = static_cast<int32_t>(m_pos);
            m_pos += p.size();
            token.end = static_cast<int32_t>(m_pos);
            return;
        }
    }
    Fail(static_cast<int32_t>(m_pos), static_cast<int32_t>(m_pos + 1));
}

}  // namespace ival
