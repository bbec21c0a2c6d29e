/*
 * Answers questions about a token list and turns its tokens into alternation text for the parts
 * that scan with it; the functions keep no state, and results go back through return values and
 * the caller's string or counter.
 */
#include "compiler/scannerpart.h"

#include <map>

#include "foundation/bset.h"
#include "foundation/trace.h"
#include "project/token.h"
#include "runtime/symbol.h"

namespace scannerpart {

bool ReadsNothing(const CTokenList* tokens)
{
    return Traced("scannerpart: ReadsNothing", trace::kQuery, [&] {
        if (tokens == nullptr || tokens->empty()) return true;
        // Two reserved tokens already count as something to read, and so does a lone null entry.
        return tokens->size() == 1 && tokens->front() != nullptr &&
               tokens->front()->GetSym() < morva::kFixedTokenCount;
    });
}

bool AddOr(std::string& alternation, const CToken* token, bool wordStart, bool wordEnd)
{
    return Traced("scannerpart: AddOr", trace::kMethod, [&] {
        if (token == nullptr || !token->HasEvalRegexText()) return false;
        if (!alternation.empty()) alternation += "|";
        alternation += "(" + token->EvalRegexText(wordStart, wordEnd) + ")";
        return true;
    });
}

std::string TokenInfo(const CTokenList* tokens, int& count, const CBSet* tokenSet)
{
    return Traced("scannerpart: TokenInfo", trace::kMethod, [&] {
        std::map<std::string, std::string> lines;
        if (tokens != nullptr) {
            for (const CToken* token : *tokens) {
                // Counted before the tests below, so null and unlisted entries count too, and so
                // does a list given without a token set, which yields no lines.
                ++count;
                if (token == nullptr) continue;
                const int32_t n = token->GetSym();
                const bool listed = n >= morva::kFixedTokenCount || n == morva::kTokenEof;
                if (listed && tokenSet != nullptr && tokenSet->Contains(n))
                    lines[token->GetName()] = token->GetTokenInfo();
            }
        }
        std::string text;
        for (const auto& entry : lines) text += "\n" + entry.second;
        return text;
    });
}

}  // namespace scannerpart
