// `morva::CCodeSectionParser`: the code-block sub-grammar, written once for
// the two notations that contain it: the code-section text of a code piece
// (edittextparser) and the code blocks and parameter texts of a rule
// (productionparser).
//
//   SemText       = CodeBoth | CodeExtern | CodeIntern | CodeOptional .
//   CodeBoth      = "{=" { SKIP | STRING | IGNORE_CPP | NestedSemText } "=}" .
//   CodeExtern    = LPE  { SKIP | STRING | IGNORE_CPP | NestedSemText } RPE .
//   CodeIntern    = "{-" { SKIP | STRING | IGNORE_CPP | NestedSemText } "-}" .
//   CodeOptional  = "{{" { SKIP | STRING | IGNORE_CPP | NestedSemText } "}}" .
//   NestedSemText = ( "{-" | "{=" | LPE | "{{" ) {{ error: blocks do not nest }} .
//
// "{=" is for both the interpreter and export, "{_" for export only, "{-" for
// the interpreter only, "{{" follows the flags the caller passes. Inside a
// block strings, white space and comments are read whole, so a closing
// bracket in them closes nothing; the block's text runs without gaps from
// the opening bracket's end to the end of its last inner token.
// Each deriving parser numbers the sub-grammar's tokens, scanners, rules and
// structures within its own tables and hands them over as an `SGrammar`;
// the rule functions, the skip-scanner patterns and their group lists are
// the same for both. Invariants: no parse data of its own; the grammar
// description is the deriving parser's constant and outlives it.
#pragma once

#include <cstdint>
#include <string>

#include "notation/notationparser.h"

// The token patterns of a code block, for the deriving parsers' symbol and
// scanner tables (literal concatenation needs them as macros).
// A double-quoted string on one line; a backslash takes the next character.
#define KIV_CODE_STRING "\"([^\"\\\\\\r\\n]*(\\\\.[^\"\\\\\\r\\n]*)*)\""
// White space, "//" comments to the line end and "/*" comments.
#define KIV_CODE_IGNORE "(\\s|/(/[^\\r\\n]*$|\\*[^*]*\\*+([^/*][^*]*\\*+)*/))+"
// The opening of an export-only block, "{_".
#define KIV_CODE_LPE "\\{_{1,1}"

namespace morva {

class CCodeSectionParser : public CNotationParser {
public:
    // The four kinds of block, the index of each in `SGrammar::blocks`.
    enum Block : int32_t { kBlockBoth = 0, kBlockExtern = 1, kBlockIntern = 2, kBlockOptional = 3 };
    static constexpr int32_t kBlockCount = 4;

    ~CCodeSectionParser() override;

    // The end of the longest text at `from` that the ignore pattern of code
    // (KIV_CODE_IGNORE, anchored) matches: white space as the part's
    // pattern reads "\s", "//" comments up to a line end (a form feed
    // inside one ends a line too, so such a comment may also stop there)
    // and closed "/*" comments; `from` itself when there is none. The
    // reader of the notations' ignore parts, in place of Boost's search.
    static const char* PassIgnorable(const char* from, const char* end,
                                     const CMV_IgnoreScanner<char>& part);
    // The nearest stop text of a block's inner skip pattern at or behind
    // `from`: one of the part's two-character fixed texts, white space and
    // comments as `PassIgnorable` reads them, or a string (KIV_CODE_STRING);
    // the longest at the first position where one begins, its length in
    // `length`. Null when there is none. The finder of the blocks' inner
    // skip parts, in place of Boost's search; it tells the groups of the
    // stop texts that can be divided one way only.
    static const char* FindInnerStop(const char* from, const char* end,
                                     const CMV_SkipScanner<char>& part, int32_t& length,
                                     CMV_SkipScanner<char>::SStopGroups& groups);
    // The nearest closing bracket of a block at or behind `from`, the
    // part's one two-character fixed text, with its group (the pattern's
    // only one); null when there is none. The finder of the blocks'
    // pass-over skip parts, in place of Boost's search.
    static const char* FindClosing(const char* from, const char* end,
                                   const CMV_SkipScanner<char>& part, int32_t& length,
                                   CMV_SkipScanner<char>::SStopGroups& groups);
    // The token of the code's inner regex part at `at` (white space and
    // comments, a string, the export-only opening): none when no
    // alternative matches there, the token with its groups where only one
    // can and it divides one way only, else Unknown for Boost. The reader
    // of that part, in place of Boost's search.
    static CMV_RegexScanner<char>::ERead ReadInnerToken(const char* at, const char* end,
                                                        const CMV_RegexScanner<char>& part,
                                                        CMV_RegexScanner<char>::SReadToken& token);

    // One kind of block as the deriving parser numbers it.
    struct SBlock {
        int32_t rule;
        const char* name;
        int32_t open;
        const char* openName;
        int32_t scanner;  // composed scanner inside the block
        int32_t skip;     // skip scanner inside the block
        int32_t skipToken;
        const char* skipName;
        int32_t close;
        const char* closeName;
        int32_t branch;  // the structure of the inner loop's choice
        const char* branchName;
        int32_t passOver;       // skip scanner up to the closing bracket, past a nested block
        int32_t passOverToken;  // its skip token
    };
    // The whole sub-grammar as the deriving parser numbers it.
    struct SGrammar {
        SBlock blocks[kBlockCount];
        int32_t string;     // STRING
        int32_t ignoreCpp;  // IGNORE_CPP
        int32_t enclosing;  // composed scanner with nothing of its own
        int32_t ruleSemText;
        int32_t branchSemText;
        int32_t ruleNestedSemText;
        int32_t branchNestedSemText;
    };

protected:
    // What a block yields: where its code begins, the code, and whom it is for.
    struct SCodeText {
        int32_t position = 0;
        std::string text;
        bool interpretable = false;
        bool exportable = false;
    };

    explicit CCodeSectionParser(const SGrammar& grammar) : m_grammar(grammar) {}

    // Whether `token` opens a block.
    bool IsCodeOpening(int32_t token) const;

    // SemText: one block. `scanner` and `skip`: what may follow the block in
    // its caller; "{{" blocks take `interpretable` and `exportable`.
    SCodeText SemText(State& state, int32_t scanner, int32_t skip, bool interpretable,
                      bool exportable);

    // Table construction, called inside the deriving parser's `BuildTables`:
    // the skip scanner inside a block of `kind`, the one up to its closing
    // bracket, and the regex scanner of what a block holds besides its skip
    // text (IGNORE_CPP, STRING and the export-only opening, in that order).
    void AddInnerSkipScanner(Block kind);
    void AddPassOverSkipScanner(Block kind);
    void AddInnerRegexScanner();
    // The ignore part of white space and comments, read by `PassIgnorable`.
    void AddCodeIgnoreScanner();

    // Ends the parse when a block opens inside another: each notation
    // reports it with its own message of the same number.
    [[noreturn]] virtual void RaiseNestedBlock(State& state) = 0;

private:
    void Code(State& state, const SBlock& block, SCodeText& code);
    void NestedSemText(State& state, int32_t scanner, int32_t skip);

    const SGrammar& m_grammar;
};

}  // namespace morva
