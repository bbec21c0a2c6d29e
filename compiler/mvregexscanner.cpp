/*
 * Joins the patterns of a borrowed token list into one anchored alternation and records which
 * capture group belongs to which token. Order matters throughout `Parse`: the list is sorted
 * first, and the alternatives and group numbers then follow that order. The sort changes the
 * caller's list, so whoever shares it sees the new order.
 */
#include "compiler/mvregexscanner.h"

#include <utility>

#include <algorithm>

#include "foundation/trace.h"
#include "project/token.h"

CMVRegexScanner::CMVRegexScanner(CTokenList* tokens, bool ignoreCase, bool separated)
    : morva::CMV_RegexScanner<char>(ignoreCase, separated), m_pTokens(tokens)
{
    Traced("CMVRegexScanner::CMVRegexScanner", trace::kStep, [] {});
}

CMVRegexScanner::~CMVRegexScanner()
{
    Traced("CMVRegexScanner::~CMVRegexScanner", trace::kStep, [] {});
}

void CMVRegexScanner::SetName(std::string name)
{
    Traced("CMVRegexScanner::SetName", trace::kAccessor, [&] { m_sName = std::move(name); });
}

bool CMVRegexScanner::IsEmpty() const
{
    return Traced("CMVRegexScanner::IsEmpty", trace::kQuery,
                  [&] { return scannerpart::ReadsNothing(m_pTokens); });
}

bool CMVRegexScanner::AddOr(std::string& alternation, const CToken* token, bool wordStart,
                            bool wordEnd) const
{
    return Traced("CMVRegexScanner::AddOr", trace::kMethod,
                  [&] { return scannerpart::AddOr(alternation, token, wordStart, wordEnd); });
}

void CMVRegexScanner::Parse()
{
    Traced("CMVRegexScanner::Parse", trace::kMethod, [&] {
        // Results of an earlier run go first, so an empty list, a list without patterns or a
        // failed compile leaves no old pattern in use.
        m_sRegex.clear();
        m_pairs.clear();
        m_pattern.reset();
        ++m_generation;
        if (m_pTokens == nullptr) return;
        std::stable_sort(m_pTokens->begin(), m_pTokens->end(),
                         [](const CToken* a, const CToken* b) {
                             // Nulls sort to the end, and two nulls compare as equivalent, as the
                             // strict ordering of the sort requires.
                             if (a == nullptr || b == nullptr) return a != nullptr && b == nullptr;
                             if (a->GetMatchCount() != b->GetMatchCount())
                                 return a->GetMatchCount() > b->GetMatchCount();
                             return a->GetName() < b->GetName();
                         });
        std::string alternation;
        int32_t groups = 0;
        for (const CToken* token : *m_pTokens) {
            if (!AddOr(alternation, token, false, m_separated != 0)) continue;
            // Group 1 is the outer bracket, hence the 2. Match counts 3, 1 and 1 give groups 2, 5
            // and 6; a count must therefore include the token's own bracket.
            AddGroupSymbol(groups + 2, token->GetSymbol());
            groups += token->GetMatchCount();
        }
        if (alternation.empty()) return;
        m_sRegex = "\\A(" + alternation + ")";
        scannerpart::CompilePattern([&] { SetRegex(m_sRegex); }, scannerpart::kRegexPrefix,
                                    m_sName);
    });
}

std::string CMVRegexScanner::GetTokenInfo(int& count, const CBSet* tokenSet) const
{
    return Traced("CMVRegexScanner::GetTokenInfo", trace::kMethod,
                  [&] { return scannerpart::TokenInfo(m_pTokens, count, tokenSet); });
}
