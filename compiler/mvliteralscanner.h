// `CMVLiteralScanner`: the engine's literal scanner part (the longest literal
// token at a position), the runtime's part filled from a list of project
// tokens, with the name the compile store's registry gives it.
//
// `Parse` puts the plain text of every grammar token of the list into the
// runtime's search tree, at the tree's first reading; the runtime's scan
// reads it unchanged.
// Invariants: the syntax flags (and so the tree's case folding) are fixed at
// construction.
// Ownership: the compile store owns every literal scanner and its registry
// key, which owns the token list; combined scanners only refer to it.
#pragma once

#include <memory>
#include <string>

#include "compiler/scannerpart.h"
#include "runtime/literalscanner.h"

class CBSet;

class CMVLiteralScanner : public morva::CMV_LiteralScanner<char>, public morva::CMV_ScansAsBase {
public:
    // A part over `tokens` (borrowed; may be null: none).
    CMVLiteralScanner(const CTokenList* tokens, bool ignoreCase);
    ~CMVLiteralScanner() override;

    // True without tokens or with one reserved token only.
    virtual bool IsEmpty() const;
    // A new search tree with the plain text of every token above the
    // reserved ones, in list order: of two tokens with one text the later
    // wins. The tree is filled when it is first read (a scan, a query, a
    // scanner's automaton); what it answers is the same.
    virtual void Parse();

    const std::string& GetName() const { return m_sName; }
    void SetName(std::string name);
    // The lines of the listed tokens in `tokenSet` (see scannerpart.h).
    std::string GetTokenInfo(int& count, const CBSet* tokenSet) const;
    const CTokenList* GetTokenList() const { return m_pTokens; }
    // Whether `tokens` holds every token of the list (no list: true; no set
    // holds none). Asked for every scanner that may share this part, so the
    // list's numbers are gathered once, on the first question.
    bool AdmittedBy(const CBSet* tokens) const;

protected:
    void FillTree() const override;

private:
    std::string m_sName;          // the registry's name; empty until registered
    const CTokenList* m_pTokens;  // borrowed
    // The numbers of the listed tokens, and whether one of them is negative
    // (no set holds it); made by the first `AdmittedBy`.
    mutable std::unique_ptr<CBSet> m_pNumbers;
    mutable bool m_bUnsettable = false;
};
