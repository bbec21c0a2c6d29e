// `CMVRegexScanner`: the engine's regular-expression scanner part (the
// alternation of a position's token patterns), the runtime's part filled
// from a list of project tokens, with the name the compile store's registry
// gives it.
//
// `Parse` orders the tokens (more capture groups first, then by name), joins
// their patterns into "\A((p1)|(p2)|...)" and tells the runtime which capture
// group stands for which token: the first alternative is group 2, each
// following one starts behind the groups of those before it. Tokens without
// a pattern take no group.
// Invariants: the syntax flags and the Separated byte are fixed at construction.
// Ownership: the compile store owns every regular-expression scanner and its
// registry key, which owns the token list; combined scanners only refer to it.
#pragma once

#include <string>

#include "compiler/scannerpart.h"
#include "runtime/regexscanner.h"

class CBSet;

class CMVRegexScanner : public morva::CMV_RegexScanner<char>, public morva::CMV_ScansAsBase {
public:
    // A part over `tokens` (borrowed; may be null: none); `separated` adds
    // the word-end anchor to each alternative.
    CMVRegexScanner(CTokenList* tokens, bool ignoreCase, bool separated);
    ~CMVRegexScanner() override;

    // True without tokens or with one reserved token only.
    virtual bool IsEmpty() const;
    // Sorts the token list in place and builds the pattern and the group
    // table anew; a pattern that does not compile raises `CMVTokenError`
    // (prefix 64, page 25) and leaves the part without pattern.
    virtual void Parse();

    const std::string& GetName() const { return m_sName; }
    void SetName(std::string name);
    // Appends "(" + the token's pattern + ")" to `alternation`, after "|"
    // when it is not empty; false, and nothing appended, for a token without
    // a pattern.
    bool AddOr(std::string& alternation, const CToken* token, bool wordStart, bool wordEnd) const;
    // The lines of the listed tokens in `tokenSet` (see scannerpart.h).
    std::string GetTokenInfo(int& count, const CBSet* tokenSet) const;
    const std::string& GetRegexText() const { return m_sRegex; }
    const CTokenList* GetTokenList() const { return m_pTokens; }

private:
    std::string m_sName;    // the registry's name; empty until registered
    std::string m_sRegex;   // the whole alternation; empty without pattern tokens
    CTokenList* m_pTokens;  // borrowed; `Parse` reorders it
};
