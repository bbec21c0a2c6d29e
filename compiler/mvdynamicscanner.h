// `CMVDynamicScanner`: the engine's dynamic scanner, the runtime's part whose
// placeholder tokens are the project's dynamic tokens.
//
// `Parse` enters every token of its list as a placeholder under the token's
// name (the first of one name stays); script code then adds run-time literals
// for them (`AddToken`), and the runtime's scan reads those. It also lists
// one dynamic token for the user and hands out the innermost level's active
// scopes (`ScopesBegin`, `ScopesEnd`, the runtime's).
// Invariants: the runtime's level data exists from construction on, made
// with the ignore-case flag.
// Ownership: its creator (the parse-state plug-in) owns it and the token
// list; the placeholder records are the tokens' own.
#pragma once

#include <cstdint>
#include <string>

#include "compiler/scannerpart.h"
#include "runtime/dynamicscanner.h"

class CMVDynamicScanner : public morva::CMV_DynamicScanner<char> {
public:
    // A scanner over `tokens` (borrowed; may be null: none).
    CMVDynamicScanner(const CTokenList* tokens, bool ignoreCase);
    ~CMVDynamicScanner() override;

    // True without tokens or with one reserved token only.
    virtual bool IsEmpty() const;
    // Enters every token of the list as a placeholder under its name.
    virtual void Parse();

    const std::string& GetName() const { return m_sName; }
    // "\n" and the information line of the first token numbered `symno`;
    // empty when the list has none.
    std::string GetScannerInfo(int32_t symno) const;
    const CTokenList* GetTokenList() const { return m_pTokens; }

private:
    std::string m_sName;          // nothing names a dynamic scanner; kept empty
    const CTokenList* m_pTokens;  // borrowed
};
