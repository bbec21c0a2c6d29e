// `CProduction_SKIP`: SKIP, the node that reads everything up to one of the
// tokens that may follow it as one token of its own.
//
// Its symbol and its skip symbol are its own token number n and its name is
// "SKIP" followed by n (given when the compile store declares it). It keeps
// the skip set (the tokens that end the skipped text), the alternatives set
// (tokens competing at its position), the tokens of the skip set for its
// scanner, and the no-fail ("NF") and no-fail-alternative ("NFA") flags.
// Invariants: setting the symbol marks the node's own FIRST sets final and
// adds nothing to its FIRST set; its generated name is its name.
// Ownership: it owns its sets and the sequence, never the tokens in it.
#pragma once

#include <string>
#include <vector>

#include "grammar/production_t.h"

class CToken;

class CProduction_SKIP : public CProduction_T {
public:
    using TokenSequence = std::vector<CToken*>;

    // ANY passes its own type code.
    CProduction_SKIP(int32_t position, CProduction_LINK* head, const std::string& name,
                     ENodeKind type);

    ~CProduction_SKIP() override;
    // The name, not a generated one.
    std::string GetGenName() const override;
    // No effect.
    void SetGenName(const std::string& name) override;
    // Keeps the alternatives set, the tokens and the two flags.
    void Reset(bool resetSymbol) override;
    bool SkipFollows(CProdVisitedSet& visited) override;
    // A skip node adds nothing to a FIRST set.
    void CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask) override;
    // At the production's end the skip also competes with what follows the production.
    void CompSkipSet(bool flag) override;
    CProduction_SKIP* LeadingSkip() override;
    bool SkipAltsSetAdd(const CBSet& set) override;
    // Marks the own FIRST sets final, then stores the symbol unless another is held.
    bool SetSkipSym(int32_t symbol) override;
    // Stores the symbol and marks the own FIRST sets final.
    void SetSym(int32_t symbol) override;
    // No code of its own: only the rest of the chain.
    itp::CVariable CheckNodeTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok,
                                  ETypeChain& chain) override;
    KIV_DECLARE_PRODUCTION_ACCEPT()
    KIV_DECLARE_PRODUCTION_STEP()

    void SetNoFail(bool value);
    bool GetNoFail() const { return m_bNoFail; }
    void SetNoFailAlt(bool value);
    bool GetNoFailAlt() const { return m_bNoFailAlt; }
    TokenSequence& GetTokens() { return m_Tokens; }
    CBSet GetSkipSet() const;
    void SkipSetDelItem(const CBSet& set);
    void SkipSetUnite(const CBSet& set);
    CBSet& GetAltsSet() { return m_AltsSet; }
    void AltSetDelItem(int32_t token);
    void AltsSetUnite(const CBSet& set);
    // At the production's end the skip set takes the production's follow
    // sets; false while the head's follow sets are not yet complete.
    bool AddSkipFollowSet();

protected:
    friend class CSetsAfterWalker;  // asks the question below for skip and any-token nodes

    // Whether a node under `parent` can stand at its production's end: the
    // parent's rest can be empty, or the node ends a loop body whose loop can
    // be left at once, or the node stands directly in the rule body.
    static bool CanEndProduction(CProduction* parent, bool hasNextSibling);

    CBSet m_SkipSet;            // tokens that end the skipped text
    CBSet m_AltsSet;            // tokens that compete at the node's position
    TokenSequence m_Tokens;     // borrowed tokens of the skip set, ascending by number
    bool m_bNoFailAlt = false;  // "NFA": try the skip also after a token outside the alternatives
    bool m_bNoFail = false;     // "NF": pass over a follower right at the start
};
