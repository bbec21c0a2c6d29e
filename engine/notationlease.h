// Internal to engine/: the notation parsers lent to one engine for one
// operation.
//
// The rule parser and the code-section parser are one object each for the
// whole library (their tables are built once), but what they build and the
// defaults they apply belong to the operation at hand: while a lease lives,
// the rule parser registers into this engine's compile store, and both
// parsers take their defaults (interpretable, exportable, case-sensitive,
// the attribute-mismatch warning) from this engine's project options. When
// the lease ends, both get back what they had. So neither a compilation nor
// a start scope sees the store of another application's engine, nor the
// options of the project another application loaded last.
#pragma once

#include <cstdint>

class CCoData;
class COptionsProjectGlobal;
namespace morva {
class CEditTextParser;
class CProductionParser;
}  // namespace morva

class [[nodiscard]] CNotationLease {
public:
    CNotationLease(CCoData& store, const COptionsProjectGlobal& options);
    ~CNotationLease();
    CNotationLease(const CNotationLease&) = delete;
    CNotationLease& operator=(const CNotationLease&) = delete;

private:
    morva::CProductionParser& m_rules;
    morva::CEditTextParser& m_code;
    CCoData* m_store;  // what the rule parser had before; not owned
    bool m_ruleInterpretable;
    bool m_ruleExportable;
    bool m_ruleCaseSensitive;
    bool m_ruleAttrMismatchWarning;
    bool m_codeInterpretable;
    bool m_codeExportable;
};
