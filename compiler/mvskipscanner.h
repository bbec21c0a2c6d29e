// `CMVSkipScanner`: the engine's skip scanner of one SKIP node, the runtime's
// skip part filled from the node's stop tokens, with the name the compile
// store's registry gives it.
//
// `Parse` orders the stop tokens (literals first, by name; then the others by
// more capture groups, then by name) and joins their patterns into one
// unanchored alternation "(s1)|(s2)|...", whose first alternative is group 1:
// the runtime searches it forward from the position. Both word anchors follow
// the Separated flag. The scanner construction sets the alternative tokens
// before `Parse` and the SKIP's own token as the skip symbol after it.
// Invariants: syntax flags, Separated, NoFailAlt and NoFail are fixed at
// construction; the skip symbol is -1 until set.
// Ownership: the compile store owns every skip scanner; the token list
// belongs to the SKIP node. The node before a SKIP holds the scanner, borrowed.
#pragma once

#include <cstdint>
#include <string>

#include "compiler/scannerpart.h"
#include "runtime/skipscanner.h"

class CMVSkipScanner : public morva::CMV_SkipScanner<char> {
public:
    // A scanner over `tokens` (borrowed; may be null: none) with the SKIP
    // node's options NFA (`noFailAlt`) and NF (`noFail`).
    CMVSkipScanner(CTokenList* tokens, bool noFailAlt, bool noFail, bool ignoreCase,
                   bool separated);
    ~CMVSkipScanner() override;

    // True without tokens or with one reserved token only.
    virtual bool IsEmpty() const;
    // True while the group table has no entry: the scanner stops at nothing.
    virtual bool empty() const;
    // Orders the token list and builds the pattern and the group table anew;
    // a pattern that does not compile raises `CMVTokenError` (prefix 65,
    // page 25) and leaves the scanner without pattern.
    virtual void Parse();

    const std::string& GetName() const { return m_sName; }
    // The compile store's registry names every skip scanner it keeps.
    void SetName(std::string name);
    // Appends "(" + the token's pattern + ")" to `alternation`, after "|"
    // when it is not empty; false, and nothing appended, for a token without
    // a pattern.
    bool AddOr(std::string& alternation, const CToken* token, bool wordStart, bool wordEnd) const;
    // Orders the token list in place: literals first, by name; the others by
    // more capture groups first, then by name.
    void SortSkipToken();
    // The token's number becomes the skip symbol; null changes nothing.
    void SetSkipSym(const CToken* token);
    // A token competing with the skipped text at the SKIP's position.
    void AddAlternative(int32_t token);
    bool GetNoFail() const { return m_noFail; }
    // The capture group of each stop token, in the order of the alternation.
    const morva::CMV_GroupTable<char>& GetPairs() const { return m_pairs; }
    const std::string& GetRegexText() const { return m_sRegex; }
    const CTokenList* GetTokenList() const { return m_pTokens; }

private:
    std::string m_sName;    // the registry's name; empty until registered
    std::string m_sRegex;   // the alternation of the stop tokens; empty without any
    CTokenList* m_pTokens;  // borrowed; `Parse` reorders it
};
