/*
 * Fills the placeholder map from a borrowed token list, which is read when Parse runs, not at
 * construction.
 */
#include "engine/enginedynamicscanner.h"

#include "foundation/trace.h"
#include "project/token.h"

CEngineDynamicScanner::CEngineDynamicScanner(const std::vector<CToken*>* tokens, bool ignoreCase)
    : morva::CMV_DynamicScanner<char>(ignoreCase), m_tokens(tokens)
{
}

CEngineDynamicScanner::~CEngineDynamicScanner() = default;

void CEngineDynamicScanner::Parse()
{
    Traced("CEngineDynamicScanner::Parse", trace::kMethod, [&] {
        m_placeholders.clear();
        // Tested after the clear, so a null list still empties the map.
        if (!m_tokens) return;
        for (const CToken* token : *m_tokens) {
            if (!token) continue;
            const morva::symbol<char>* symbol = token->GetSymbol();
            // A null name is skipped because it could not form a key.
            if (symbol && symbol->name) m_placeholders.emplace(symbol->name, symbol);
        }
    });
}
