// `morva::CTokenParser`: the parser of the token-definition notation.
//
// A token's definition is either "{DYNAMIC}" (a token whose texts arrive
// while a text is parsed) or a sequence of plain regular-expression text,
// macro references ("{Name}", another token's expression), repetition
// counters ("{1}", "{1,}", "{1,2}", "{12}") and line conjunctions (blanks, a
// backslash, then a line end or a "//" comment), optionally followed by a
// line comment. The parser does not build the expression: it splits the text
// into pieces, each a text with a kind, that the token computation expands.
// Invariants: pieces are appended in source order and never removed; the
// parser keeps nothing between calls, so one instance serves every parse.
// Exactly one instance exists per process (`Instance`), from library start-up
// to exit. Not thread-safe: calls must not overlap.
// Not the computation of the tokens' expressions (project/tokenregex.h),
// which reaches it through project/tokensplitter.h.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "notation/notationparser.h"
#include "project/tokensplitter.h"

namespace morva {

class CTokenParser : public CNotationParser {
public:
    // Token numbers of the notation.
    enum Token : int32_t {
        kDynamic = 7,       // the literal "{DYNAMIC}"
        kEol = 8,           // a line end
        kConjunction = 9,   // blanks, a backslash, a line end or a comment
        kLineComment = 10,  // white space and "//"
        kSkipLine = 11,     // the rest of a commented line
        kSkipPlain = 12,    // plain text up to the next element
        kMacro = 13,        // "{Name}"; group 1 is the name
        kCounter = 14,      // "{d}", "{d,}", "{d,d}", "{dd}"
        kTokenCount = 15,
    };

    // Builds the scanner tables; a failure throws a plain `CMV_Message`.
    CTokenParser();
    ~CTokenParser() override;

    // The process-wide instance. Asking after it was destroyed at exit throws
    // std::logic_error "Dead Reference Detected".
    static CTokenParser& Instance();

    // Splits [begin, end) into pieces appended to `pieces`. A null plug-in:
    // one is made for this call. Errors are thrown as the runtime's parse
    // errors, offsets counted from `begin`; pieces appended before stay.
    void Parse(const char* begin, const char* end, TokenPieces& pieces, Plugin* plugin);

    static const symbol<char>* Symbol(int32_t id);

    // The nearest stop text of the plain text at or behind `from`, found as
    // the search of the plain text's skip pattern finds it (the leftmost
    // place where an alternative matches, there the first alternative that
    // does), with the groups that alternative sets: a line conjunction, a
    // macro, a counter, the end of the text, a line end or the blanks before
    // a comment. The finder of the plain text's skip part, so that splitting
    // a definition never compiles that pattern.
    static const char* FindPlainStop(const char* from, const char* end,
                                     const CMV_SkipScanner<char>& part, int32_t& length,
                                     CMV_SkipScanner<char>::SStopGroups& groups);

private:
    void Token(State& state, TokenPieces& pieces);
    void Dynamic(State& state, TokenPieces& pieces);
    void SubToken(State& state, TokenPieces& pieces);
    void LineEnds(State& state, const char* rule, int32_t branch, const char* branchName);
    void DefinitionPart(State& state, TokenPieces& pieces, uint8_t ruleEnd);
    TokenPiece MacroOrCount(State& state);
    void Comment(State& state, int32_t scanner);
};

}  // namespace morva
