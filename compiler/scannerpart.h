// Internal to analysis/: what the engine's scanner parts share. The token
// list they are built from, the test of a part that reads nothing, the
// listing of a part's tokens, and the compilation of a part's pattern, whose
// Boost.Regex failure becomes the part's token error.
// Ownership: a token list belongs to whoever made the part (a registry key,
// a SKIP node, the parse-state plug-in); parts and these helpers only read
// it, or reorder it where a part says so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "project/mvtokenerror.h"

class CBSet;
class CToken;

using CTokenList = std::vector<CToken*>;

namespace scannerpart {

// The page of every error a scanner raises: compile-wide messages.
inline constexpr uint8_t kScannerPage = 25;
// The prefixes of the three parts that compile a pattern.
inline constexpr int32_t kIgnorePrefix = 63;
inline constexpr int32_t kRegexPrefix = 64;
inline constexpr int32_t kSkipPrefix = 65;

// Whether a part over `tokens` reads nothing: no token, or only one of the
// reserved tokens (EOF .. BREAK), which no part scans for.
bool ReadsNothing(const CTokenList* tokens);

// "\n" and the information line of every token of `tokens` that is listed
// (EOF or a grammar token, in `tokenSet`), in name order; a later token of
// the same name replaces an earlier line. `count` grows by the whole list.
std::string TokenInfo(const CTokenList* tokens, int& count, const CBSet* tokenSet);

// Appends "(" + the token's pattern (with the word anchors asked for) + ")"
// to `alternation`, after "|" when it is not empty; false, and nothing
// appended, for a token without a pattern.
bool AddOr(std::string& alternation, const CToken* token, bool wordStart, bool wordEnd);

// Runs `compile`; a pattern Boost cannot compile raises the token error with
// the part's prefix, name and the position Boost reports.
template <class Compile>
void CompilePattern(Compile compile, int32_t prefixId, const std::string& name)
{
    try {
        compile();
    } catch (const boost::regex_error& error) {
        throw CMVTokenError(IDSfromCode(static_cast<int8_t>(error.code())), prefixId, name,
                            kScannerPage, static_cast<int32_t>(error.position()));
    }
}

}  // namespace scannerpart
