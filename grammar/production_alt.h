// `CProduction_ALT`: alternatives, the node that chooses one of several
// chains by the current token.
//
// The alternatives are kept by the source position of their first node (so
// in source order) and listed as the children of the node's tree record; the
// node's own first child stays empty. The decision table maps token numbers
// (and EPS, ANY and the break symbols) to the first node of an alternative;
// the analysis fills it.
// Invariants: no two alternatives share a source position; the error flag is
// false until the analysis computes it.
// Ownership: the node owns its block scopes, neither its alternatives nor
// what the decision table points to (the compile store's).
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "grammar/blockscopes.h"
#include "grammar/production.h"

class CProduction_ALT : public CProduction {
public:
    // (source position, first node), ordered by the position: the parser adds
    // them in that order, so a flat table takes one block, not one per entry.
    using ProdAlts = std::vector<std::pair<int32_t, CProduction*>>;
    using TokenAlts = std::map<int32_t, CProduction*>;  // token number -> first node

    CProduction_ALT(int32_t position, CProduction_LINK* head);

    ~CProduction_ALT() override;
    // Clears the words, then each alternative and the rest of the chain.
    void ResetToDefault() override;
    // Empties both tables and the block scopes; keeps the words.
    void Reset(bool resetSymbol) override;
    itp::CScopeBase* PopScope() override;
    // Each answers for the alternatives, in source order, and for the rest of the chain.
    bool CompNullableNode(bool& changed) override;
    bool CompNullableGraph(bool& changed) override;
    bool CompNullableNextGraph(bool& changed) override;
    bool HasDirectBreak(int32_t breakSym, int32_t depth) override;
    bool BreakGraph() override;
    bool SkipFollows(CProdVisitedSet& visited) override;
    void CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask) override;
    void CompNTFollowSet(CProduction_LINK* head, CProdVisitedSet& visited) override;
    bool CompInnerFirstSet(CBSet& set) override;
    KIV_DECLARE_PRODUCTION_SKIP_ANY()
    void CompUsedTokensSet(CBSet& set, SUsedTokensWalk& walk) override;
    bool GetInterpretable() const override;
    // The own scanner, each alternative and the rest of the chain.
    void SetInclusionScanner() override;
    // The alternatives' returns merged as branches, then the rest of the chain.
    itp::CVariable CheckNodeTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok,
                                  ETypeChain& chain) override;
    KIV_DECLARE_PRODUCTION_ACCEPT()
    KIV_DECLARE_PRODUCTION_STEP()

    // Adds one alternative (null is ignored); a second one at the same source
    // position is refused with a `CWhatError` and changes nothing.
    void AddAlt(CProduction* alternative);
    // Points the tokens of `tokens` at `alternative`, replacing earlier
    // entries; an empty set makes it the EPS entry.
    void AddAlternative(CProduction* alternative, const CBSet& tokens);
    std::pair<ProdAlts::const_iterator, ProdAlts::const_iterator> GetProdAlts() const;
    ProdAlts::const_iterator begin() const { return m_vProdAlts.begin(); }
    ProdAlts::const_iterator end() const { return m_vProdAlts.end(); }
    const TokenAlts& GetTokenAlts() const { return m_mTokenAlts; }
    // The decision table's entry for `symbol` (null: none, or a null entry),
    // answered from a table indexed by the token number: a choice costs one
    // index, not a search of the map.
    CProduction* Choice(int32_t symbol) const
    {
        if (symbol >= 0 && static_cast<size_t>(symbol) < m_vChoices.size())
            return m_vChoices[static_cast<size_t>(symbol)];
        if (symbol < 0 || m_mTokenAlts.empty()) return nullptr;
        const auto entry = m_mTokenAlts.find(symbol);
        return entry == m_mTokenAlts.end() ? nullptr : entry->second;
    }
    void SetHasBreak(bool value);
    bool GetHasBreak() const { return m_bHasBreak; }
    // No alternative can be empty: an unknown token is an error.
    bool GetGenError() const { return m_bGenError; }
    // Null destroys every block scope; the argument, null too, is then pushed.
    void SetBlockScope(itp::CScopeBlock* scope);

private:
    friend class CStepAccess;      // test fixtures set the error flag while no analysis runs
    friend class CTableRun;        // runs the node's step
    friend class CNullableWalker;  // sets the error flag with the node's nullability

    // One entry of the decision table, in the map and the indexed table.
    void SetChoice(int32_t token, CProduction* alternative);

    TokenAlts m_mTokenAlts;                // the decision table; borrowed nodes
    std::vector<CProduction*> m_vChoices;  // the same, by token number up to the largest
    ProdAlts m_vProdAlts;                  // the alternatives; borrowed nodes
    // The tree record's last child when the last alternative was added,
    // borrowed: where the next one is appended (see `CEBNFNode::AddChildren`).
    CEBNFNode* m_pLastRecord = nullptr;
    bool m_bGenError = false;  // no alternative can be empty: an unknown token is an error
    bool m_bHasBreak = false;  // a BREAK is pending in the construct
    CBlockScopeStack m_BlockScopeStack;  // owned scopes of the one-step passes
};
