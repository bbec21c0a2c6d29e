// Token symbol records and the fixed token numbers.
//
// Every token a parser or the runtime deals with is described by one constant
// `symbol` record: number, literal flag, name, text (the literal, or the
// token's pattern) and the number of capture groups the token takes in a
// scanner's alternation (its own enclosing group plus the groups inside its
// pattern). A generated parser keeps its records in one table indexed by
// token number and hands them out through a `SymbolLookup` function; the
// first `kFixedTokenCount` rows of every table are `kFixedSymbols`.
//
// Records and the texts they point to live as long as the program; nothing
// frees them. Scanners, matches and messages only point to them.
// `EofSymbol` and `EpsSymbol` are constant-initialised, so they are valid
// before any dynamic initialisation runs.
#pragma once

#include <cstdint>

namespace morva {

// Token numbers that mean the same in every table.
inline constexpr int32_t kTokenUnrecognized = 0;  // the fetch found no token
inline constexpr int32_t kTokenEof = 1;           // end of input
inline constexpr int32_t kTokenEps = 2;           // the empty token: accept and keep the token
inline constexpr int32_t kTokenAny = 3;           // matches whatever token is current
inline constexpr int32_t kTokenExitOk = 4;        // end the parse with success
inline constexpr int32_t kTokenExitErr = 5;       // end the parse with failure
inline constexpr int32_t kTokenBreak = 6;         // leave the enclosing loop
// The grammar's own tokens (skip tokens included) are numbered from here.
inline constexpr int32_t kFixedTokenCount = 7;

template <class C>
struct symbol {
    int32_t id;      // token number, equal to the record's index in its table
    bool literal;    // true for a token written as literal text
    const C* name;   // as parse-error texts show it; never null in a table row
    const C* text;   // the literal, the pattern, or empty
    int32_t groups;  // capture groups the token takes in an alternation

    static const symbol EofSymbol;  // id 1, literal, "EOF", empty text, 1 group
    static const symbol EpsSymbol;  // id 2, literal, "EPS", empty text, 1 group
};

// A generated parser's token lookup: token number to its record. It does not
// check its argument.
template <class C>
using SymbolLookup = const symbol<C>* (*)(int32_t);

namespace symbol_text {
template <class C>
inline constexpr C kEmpty[] = {0};
template <class C>
inline constexpr C kUnrecognized[] = {'u', 'n', 'r', 'e', 'c', 'o', 'g',
                                      'n', 'i', 'z', 'e', 'd', 0};
template <class C>
inline constexpr C kEof[] = {'E', 'O', 'F', 0};
template <class C>
inline constexpr C kEofPattern[] = {'\\', 'z', 0};
template <class C>
inline constexpr C kEps[] = {'E', 'P', 'S', 0};
template <class C>
inline constexpr C kAny[] = {'A', 'N', 'Y', 0};
template <class C>
inline constexpr C kExitOk[] = {'E', 'X', 'I', 'T', '_', 'O', 'K', 0};
template <class C>
inline constexpr C kExitErr[] = {'E', 'X', 'I', 'T', '_', 'E', 'R', 'R', 0};
template <class C>
inline constexpr C kBreak[] = {'B', 'R', 'E', 'A', 'K', 0};
}  // namespace symbol_text

// The first rows of every generated table, in token-number order.
template <class C>
inline constexpr symbol<C> kFixedSymbols[kFixedTokenCount] = {
    {kTokenUnrecognized, false, symbol_text::kUnrecognized<C>, symbol_text::kEmpty<C>, 0},
    {kTokenEof, false, symbol_text::kEof<C>, symbol_text::kEofPattern<C>, 1},
    {kTokenEps, false, symbol_text::kEps<C>, symbol_text::kEmpty<C>, 1},
    {kTokenAny, false, symbol_text::kAny<C>, symbol_text::kEmpty<C>, 1},
    {kTokenExitOk, false, symbol_text::kExitOk<C>, symbol_text::kEmpty<C>, 1},
    {kTokenExitErr, false, symbol_text::kExitErr<C>, symbol_text::kEmpty<C>, 1},
    {kTokenBreak, false, symbol_text::kBreak<C>, symbol_text::kEmpty<C>, 1},
};

template <class C>
const symbol<C> symbol<C>::EofSymbol = {kTokenEof, true, symbol_text::kEof<C>,
                                        symbol_text::kEmpty<C>, 1};
template <class C>
const symbol<C> symbol<C>::EpsSymbol = {kTokenEps, true, symbol_text::kEps<C>,
                                        symbol_text::kEmpty<C>, 1};

}  // namespace morva
