// `CLexer`: splits script text into tokens with byte offsets into that text.
//
// Script text is a byte string (Windows-1252, like every narrow engine
// text); offsets count bytes from 0 and are the positions every error of the
// interpreter reports. The lexer reads the whole text once into a token list
// that ends with one `End` token at the text's end; keywords stay
// identifiers (the parser knows them), literals carry their decoded value.
// Faults: an unterminated comment is error 65 at the comment's start; an
// unterminated string or character literal, a stray character or an integer
// literal beyond 32 bits is a parse error 41 naming the offending text.
// Not a parser: it knows nothing of the grammar.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ival {

enum class ETokenKind : uint8_t {
    End,         // end of the text; text empty
    Identifier,  // a name or keyword; text is the name
    Integer,     // integer literal; integer holds the value, isUnsigned a u suffix
    Floating,    // floating literal; floating holds the value, isFloat an f suffix
    String,      // string literal; text holds the decoded bytes
    Character,   // character literal; integer holds the byte
    Punctuator,  // operator or separator; text is its spelling
};

struct SToken {
    ETokenKind kind = ETokenKind::End;
    std::string text;         // see ETokenKind
    int32_t begin = 0;        // byte offset of the first byte
    int32_t end = 0;          // byte offset after the last byte
    uint64_t integer = 0;     // Integer, Character
    double floating = 0.0;    // Floating
    bool isUnsigned = false;  // Integer with a u/U suffix
    bool isFloat = false;     // Floating with an f/F suffix
};

class CLexer {
public:
    explicit CLexer(const std::string& text);
    // The whole text as tokens, the last one `End`.
    std::vector<SToken> Tokenize();

private:
    void SkipBlanksAndComments();
    // Each reads the token at m_pos into `token`, a fresh one in the list.
    void LexIdentifier(SToken& token);
    void LexNumber(SToken& token);
    void LexQuoted(char quote, SToken& token);
    void LexPunctuator(SToken& token);
    // One character of a quoted literal, escapes decoded.
    char LexQuotedChar(int32_t literalBegin);
    [[noreturn]] void Fail(int32_t begin, int32_t end) const;

    const std::string& m_text;  // the script text, borrowed for the call
    std::size_t m_pos;          // byte offset of the next unread byte
};

}  // namespace ival
