/*
 * Supplies the runtime's literal search tree from a borrowed token list and answers whether a
 * position admits that whole list. `Parse` only defers the tree; `FillTree` runs when the tree is
 * first read, so the list and its tokens must still be alive then. `AdmittedBy` does not use the
 * tree and keeps its own cache of token numbers.
 */
#include "compiler/mvliteralscanner.h"

#include <utility>

#include "foundation/bset.h"
#include "foundation/trace.h"
#include "project/token.h"

CMVLiteralScanner::CMVLiteralScanner(const CTokenList* tokens, bool ignoreCase)
    : morva::CMV_LiteralScanner<char>(ignoreCase), m_pTokens(tokens)
{
    Traced("CMVLiteralScanner::CMVLiteralScanner", trace::kStep, [] {});
}

CMVLiteralScanner::~CMVLiteralScanner()
{
    Traced("CMVLiteralScanner::~CMVLiteralScanner", trace::kStep, [] {});
}

void CMVLiteralScanner::SetName(std::string name)
{
    Traced("CMVLiteralScanner::SetName", trace::kAccessor, [&] { m_sName = std::move(name); });
}

bool CMVLiteralScanner::IsEmpty() const
{
    return Traced("CMVLiteralScanner::IsEmpty", trace::kQuery,
                  [&] { return scannerpart::ReadsNothing(m_pTokens); });
}

void CMVLiteralScanner::Parse()
{
    Traced("CMVLiteralScanner::Parse", trace::kMethod, [&] { DeferTree(); });
}

void CMVLiteralScanner::FillTree() const
{
    Traced("CMVLiteralScanner::FillTree", trace::kMethod, [&] {
        // The tree exists once filled, empty without tokens: a scanner tells
        // a part that reads nothing from one that was never parsed.
        OwnTree();
        if (m_pTokens == nullptr) return;
        for (const CToken* token : *m_pTokens) {
            if (token == nullptr || token->GetSym() < morva::kFixedTokenCount) continue;
            InsertLiteral(token->GetPureLiteral(), token->GetSymbol());
        }
    });
}

std::string CMVLiteralScanner::GetTokenInfo(int& count, const CBSet* tokenSet) const
{
    return Traced("CMVLiteralScanner::GetTokenInfo", trace::kMethod,
                  [&] { return scannerpart::TokenInfo(m_pTokens, count, tokenSet); });
}

bool CMVLiteralScanner::AdmittedBy(const CBSet* tokens) const
{
    return Traced("CMVLiteralScanner::AdmittedBy", trace::kQuery, [&] {
        if (m_pTokens == nullptr) return true;
        // The numbers are gathered once and `Parse` does not renew them, so the list must be final
        // before the first question.
        if (!m_pNumbers) {
            auto numbers = std::make_unique<CBSet>();
            for (const CToken* token : *m_pTokens) {
                if (token == nullptr) continue;
                if (token->GetSym() < 0)
                    m_bUnsettable = true;
                else
                    numbers->Add(token->GetSym());
            }
            m_pNumbers = std::move(numbers);
        }
        // Covers a list that is empty or holds only nulls, even when `tokens` is null.
        if (m_pNumbers->IsEmpty() && !m_bUnsettable) return true;
        // With listed numbers 5 and 7, a set of 5, 7 and 9 admits the part; a set of 5 alone does
        // not.
        return tokens != nullptr && !m_bUnsettable && m_pNumbers->IsSubsetOf(*tokens);
    });
}
