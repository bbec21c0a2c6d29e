// How the project layer has a token definition split into pieces.
//
// A token's definition text is written in the token-definition notation; its
// parser lives in the notation layer, above this one, and registers its
// splitting function here when the library is loaded. The computation of the
// tokens' regular expressions calls it through `SplitTokenDefinition`.
// Invariants: one splitter per process, set before any computation; pieces
// are appended in source order. A rejected definition is thrown as the
// runtime's parse error (`morva::CMV_ParseError`), offsets from the text's start.
// Not the notation itself: see notation/tokenparser.h.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a piece of a token definition is.
enum class ETokenPiece : int32_t {
    Conjunction = -1,  // a line conjunction: belongs to the source only
    Macro = 0,         // the name of another token, without the braces
    Text = 1,          // plain expression text, a whole counter, or "DYNAMIC"
};

// One piece: its text and its kind (an ETokenPiece value).
using TokenPiece = std::pair<std::string, int32_t>;
using TokenPieces = std::vector<TokenPiece>;

// Appends the pieces of [begin, end) to `pieces`.
using TokenDefinitionSplitter = void (*)(const char* begin, const char* end, TokenPieces& pieces);

// Registers the process's splitter (the notation layer does, at load).
void SetTokenDefinitionSplitter(TokenDefinitionSplitter splitter);

// Splits `text` with the registered splitter; none registered is an internal
// error (`CWhatErrorInternal`).
void SplitTokenDefinition(const std::string& text, TokenPieces& pieces);
