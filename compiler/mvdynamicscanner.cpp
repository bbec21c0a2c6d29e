/*
 * Turns a borrowed list of project tokens into the runtime's placeholders and looks up one token's
 * information line for listings. Both jobs walk that list in order, pass over null entries and
 * treat a null list as an empty one. The lookup reads the list itself, not the placeholders, so it
 * works before `Parse` as well.
 */
#include "compiler/mvdynamicscanner.h"

#include "foundation/trace.h"
#include "project/token.h"

CMVDynamicScanner::CMVDynamicScanner(const CTokenList* tokens, bool ignoreCase)
    : morva::CMV_DynamicScanner<char>(ignoreCase), m_pTokens(tokens)
{
    Traced("CMVDynamicScanner::CMVDynamicScanner", trace::kStep, [] {});
}

CMVDynamicScanner::~CMVDynamicScanner()
{
    Traced("CMVDynamicScanner::~CMVDynamicScanner", trace::kStep, [] {});
}

bool CMVDynamicScanner::IsEmpty() const
{
    return Traced("CMVDynamicScanner::IsEmpty", trace::kQuery,
                  [&] { return scannerpart::ReadsNothing(m_pTokens); });
}

void CMVDynamicScanner::Parse()
{
    Traced("CMVDynamicScanner::Parse", trace::kMethod, [&] {
        if (m_pTokens == nullptr) return;
        // `emplace` leaves an existing entry alone, so a second run over the same list adds
        // nothing.
        for (const CToken* token : *m_pTokens)
            if (token != nullptr) m_placeholders.emplace(token->GetName(), token->GetSymbol());
    });
}

std::string CMVDynamicScanner::GetScannerInfo(int32_t symno) const
{
    return Traced("CMVDynamicScanner::GetScannerInfo", trace::kMethod, [&]() -> std::string {
        if (m_pTokens == nullptr) return std::string();
        for (const CToken* token : *m_pTokens)
            if (token != nullptr && token->GetSym() == symno) return "\n" + token->GetTokenInfo();
        return std::string();
    });
}
