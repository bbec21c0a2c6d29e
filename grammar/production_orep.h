// `CProduction_OREP`: the optional repetition, zero or more passes of a
// body; the base of the option and of the repetitions.
//
// The body chain is the node's first child, given to the constructor. The
// node keeps the block scopes its one-step passes open and the flag the rule
// parser sets when a BREAK is pending in the body.
// Invariants: the body is never null after construction (only `Reset`
// clears it with every other link); an optional repetition is node-nullable,
// and final so, after `ResetToDefault`.
// Ownership: it owns its block scopes; not its body (the compile store's).
#pragma once

#include "grammar/blockscopes.h"
#include "grammar/production.h"

class CProduction_OREP : public CProduction {
public:
    // `body` must not be null (an internal error); derived kinds pass their type codes.
    CProduction_OREP(CProduction* body, int32_t position, CProduction_LINK* head, ENodeKind type);

    ~CProduction_OREP() override;
    // Node-nullable and final; then the body and the rest of the chain.
    void ResetToDefault() override;
    void Reset(bool resetSymbol) override;
    itp::CScopeBase* PopScope() override;
    // Each answers for the body and for the rest of the chain.
    bool CompNullableNode(bool& changed) override;
    // Always nullable: the body may be passed over.
    bool IsNullableNode() const override;
    bool CompNullableGraph(bool& changed) override;
    bool CompNullableNextGraph(bool& changed) override;
    // Looks into the body one loop deeper, and only when asked at depth 0.
    bool HasDirectBreak(int32_t breakSym, int32_t depth) override;
    bool BreakGraph() override;
    bool SkipFollows(CProdVisitedSet& visited) override;
    void CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask) override;
    void CompNTFollowSet(CProduction_LINK* head, CProdVisitedSet& visited) override;
    bool CompInnerFirstSet(CBSet& set) override;
    KIV_DECLARE_PRODUCTION_SKIP_ANY()
    void CompUsedTokensSet(CBSet& set, SUsedTokensWalk& walk) override;
    bool GetInterpretable() const override;
    // With every bit (`ready::kAll`) the node's own defaults come back.
    void ResetIsReady(uint16_t mask) override;
    // The body in a block scope of its own, then the rest of the chain.
    itp::CVariable CheckNodeTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok,
                                  ETypeChain& chain) override;
    KIV_DECLARE_PRODUCTION_ACCEPT()
    KIV_DECLARE_PRODUCTION_STEP()

    void SetHasBreak(bool value);
    bool GetHasBreak() const { return m_bHasBreak; }
    // Null destroys every block scope; any other scope is pushed and owned.
    void SetBlockScope(itp::CScopeBlock* scope);

protected:
    friend class CSetsAfterWalker;  // takes the loop's part after the body's walk

    // The body's leading ANY or SKIP gives up what can come after the loop;
    // `keepInDbgFirst` also keeps those tokens in the loop's debug-FIRST set.
    void AnySetAfterBody(bool flag, bool keepInDbgFirst);
    void SkipSetAfterBody(bool flag, bool keepInDbgFirst);

    // Sets the words, then resets the body and the rest of the chain.
    void ResetWordsBodyAndRest(uint32_t nullableWord, uint16_t readyWord);

    CBlockScopeStack m_BlockScopeStack;  // owned scopes of the one-step passes
    bool m_bHasBreak = false;            // a BREAK is pending in the body
};
