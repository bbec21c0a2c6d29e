// The dynamic scanner of the engine's run-time plug-in: the runtime's dynamic
// scanner with its placeholder map filled from the compiled project's
// dynamic tokens, so that script code can add run-time literals for them.
//
// `Parse` enters each token's symbol under the symbol's name; a name met
// again keeps its first entry. It may run again: it starts from an empty map.
// Ownership: neither the token list nor the tokens (the compile store's);
// the symbols live in the tokens, which outlive the scanner. The run-time
// level data is the runtime's.
// Not the listing or naming of scanner parts: those belong to the scanner
// construction.
#pragma once

#include <vector>

#include "runtime/dynamicscanner.h"

class CToken;

class CEngineDynamicScanner : public morva::CMV_DynamicScanner<char> {
public:
    // `tokens` may be null: no placeholders.
    CEngineDynamicScanner(const std::vector<CToken*>* tokens, bool ignoreCase);
    ~CEngineDynamicScanner() override;

    void Parse();

private:
    const std::vector<CToken*>* m_tokens;  // not owned, may be null
};
