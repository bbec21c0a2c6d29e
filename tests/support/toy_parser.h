// Test-only: a small parser written by hand the way a generated one is, over
// the runtime's parser base, for the parser tests and the runtime benchmarks.
//
// Its grammar, a parenthesised list of items:
//   start : list EOF
//   list  : "(" [ item { "," item } ] ")"
//   item  : IDENT | NUMBER | list | '"' SKIP13 '"'
// Blanks, line ends and C comments are ignored; SKIP13 is the text up to the
// closing quote. One composed scanner (kAll) serves every position.
// The parser keeps no parse data and overrides no hook: a test or benchmark
// derives from it to record what it needs. Its scanners belong to its tables.
// Not a model of a generated parser's every feature (no inclusions, no
// runtime literals, no look-aheads).
#pragma once

#include <cstdint>

#include "runtime/parser.h"

namespace morva_test {

enum ToyToken : int32_t {
    kLParen = 7,
    kRParen = 8,
    kComma = 9,
    kIdent = 10,
    kNumber = 11,
    kQuote = 12,
    kSkip = 13,
};

inline const morva::symbol<char>* ToySymbol(int32_t id)
{
    using morva::kFixedSymbols;
    static const morva::symbol<char> table[] = {
        kFixedSymbols<char>[0],
        kFixedSymbols<char>[1],
        kFixedSymbols<char>[2],
        kFixedSymbols<char>[3],
        kFixedSymbols<char>[4],
        kFixedSymbols<char>[5],
        kFixedSymbols<char>[6],
        { kLParen, true, "LPAREN", "(", 1 },
        { kRParen, true, "RPAREN", ")", 1 },
        { kComma, true, "COMMA", ",", 1 },
        { kIdent, false, "IDENT", "[a-z]+", 1 },
        { kNumber, false, "NUMBER", "[0-9]+", 1 },
        { kQuote, true, "QUOTE", "\"", 1 },
        { kSkip, false, "SKIP13", "", -1 },
    };
    return id >= 0 && id <= kSkip ? &table[id] : nullptr;
}

inline const char* ToyRuleName(int32_t index) { return index == 0 ? "list" : "item"; }

inline constexpr int32_t kAll = 0;      // the composed scanner of every position
inline constexpr int32_t kNone = -1;    // no scanner
inline constexpr int32_t kToQuote = 0;  // the skip scanner of the quoted text

class ToyParser : public morva::CMV_Parser<char> {
public:
    ToyParser()
    {
        BuildTables([this] {
            SetTokenLookup(ToySymbol);
            AddIgnoreScanner("\\A([[:space:]]|/\\*([^*]|\\*+[^*/])*\\*+/)+", true);
            AddLiteralScanner(false, true);
            AddLiteralTokens(0, "7-9, 12");
            AddRegexScanner("\\A(([a-z]+)|([0-9]+))", false, true);
            AddRegexTokens(0, "2, 10, 3, 11");
            AddSkipScanner("(\")", kSkip, false, false, false);
            AddSkipTokens(0, "1, 12");
            InitScanners(1);
            AddScanner(kAll, false, true, false, 0, 0, 0, -1);
            AddScannerTokens(kAll, "7-12");
        });
    }

    // start : list EOF
    void Parse(State& state)
    {
        state.SetSymbolCallback(ToySymbol);
        state.SetRuleNameCallback(ToyRuleName);
        List(state);
        const int32_t last = GetNext(state, 0, kAll, kNone, 0, "start", "EOF");
        if (last >= 0 && last != morva::kTokenEof) ErrorIncomplete(state, "start", "EOF");
    }

private:
    // list : "(" [ item { "," item } ] ")"
    void List(State& state)
    {
        auto guard = EnterRule(state, kAll, kNone, 0, 0, "list");
        if (GetNext(state, 0, kAll, kNone, 0, "list", "LPAREN") != kLParen)
            return ErrorUnexpected(state, "list", "LPAREN");
        int32_t token = MatchNext(state, kLParen, kAll, kNone, 0, "list", "LPAREN");
        if (token == kIdent || token == kNumber || token == kQuote || token == kLParen) {
            Item(state);
            token = GetNext(state, 0, kAll, kNone, 0, "list", "COMMA");
            while (token == kComma) {
                MatchNext(state, kComma, kAll, kNone, 0, "list", "COMMA");
                Item(state);
                token = GetNext(state, 0, kAll, kNone, 0, "list", "COMMA");
            }
        }
        Match(state, kRParen, "list", "RPAREN");
    }

    // item : IDENT | NUMBER | list | '"' SKIP13 '"'
    void Item(State& state)
    {
        auto guard = EnterRule(state, kAll, kNone, 0, 1, "item");
        switch (const int32_t token = GetNext(state, 0, kAll, kNone, 0, "item", "item")) {
        case kIdent:
        case kNumber:
            Match(state, token, "item", "item");
            break;
        case kLParen:
            List(state);
            break;
        case kQuote:
            MatchNext(state, kQuote, kNone, kToQuote, 0, "item", "QUOTE");
            MatchSkip(state, kSkip, "item", "SKIP13");
            Match(state, kQuote, "item", "QUOTE");
            break;
        default:
            ErrorUnexpected(state, "item", "item");
        }
    }
};

}  // namespace morva_test
