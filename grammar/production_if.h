// `CProduction_IF`: an IF branch, the node that runs its IF branch when its
// condition holds and its ELSE branch (when it has one) otherwise.
//
// The IF branch is the node's first child; the ELSE branch is a member of
// its own. Both branch chains are listed as children of the tree record (IF
// first). The node also keeps the names of the productions that its
// condition uses as look-aheads, in order.
// Invariants: an IF without ELSE is node-nullable, and final so, after
// `ResetToDefault`; once its condition was found unusable in a look-ahead,
// it stays so until the next reset.
// Ownership: it owns its condition's code pieces and its block scopes; not
// its branches (the compile store's).
#pragma once

#include <string>
#include <vector>

#include "grammar/blockscopes.h"
#include "grammar/production.h"

class CMemberFunctionImpl;

class CProduction_IF : public CProduction {
public:
    CProduction_IF(int32_t position, CProduction_LINK* head, const std::string& condition);

    ~CProduction_IF() override;
    // Replaces the condition.
    void SetActionText(const std::string& text) override;
    bool HasCondition() const override;
    void ResetToDefault() override;
    // Keeps the block scopes, the break flag, the condition and its code.
    void Reset(bool resetSymbol) override;
    itp::CScopeBase* PopScope() override;
    // Each answers for the IF and the ELSE branch and for the rest of the chain.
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
    // The base walk, then the ELSE branch.
    void SetInclusionScanner() override;
    bool ParseMachine(CMVErrorData* diagnostics, CItp_PStatePlugin* oracle, bool flag) override;
    itp::CVariable CheckNodeTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok,
                                  ETypeChain& chain) override;
    bool CanBeUsedInLA() const override;
    KIV_DECLARE_PRODUCTION_ACCEPT()
    KIV_DECLARE_PRODUCTION_STEP()

    // The IF branch becomes the first child; its record a child of the node's.
    void SetIfBranch(CProduction* branch);
    CProduction* GetIfBranch() const { return m_pFirstChild; }
    // Null for none; a branch's record becomes a child of the node's.
    void SetElseBranch(CProduction* branch);
    CProduction* GetElseBranch() const { return m_pElseBranch; }
    void SetHasBreak(bool value);
    bool GetHasBreak() const { return m_bHasBreak; }
    // Null destroys every block scope; the argument, null too, is then pushed.
    void SetBlockScope(itp::CScopeBlock* scope);
    // Reports the IF structure whose branches both fail: message 37 with the
    // condition's state (-1 not tested, 0 false, 1 true), whether the token
    // fits the IF branch, and the ELSE state (-1 none, 0 no fit, 1 fit). It
    // is recorded, not thrown, whenever the state has a plug-in.
    void GenNotAcceptedError(CMVStepState& state, itp::CScopeBase* scope, int condition,
                             bool ifFits, int elseState);
    const std::string& GetCondition() const { return m_sCondition; }
    // The names of the productions the condition uses as look-aheads, filled
    // while the condition is parsed.
    std::vector<std::string>& GetUsedLookAheadStartProds() { return m_vUsedLookAheadStartProds; }

private:
    CProduction* m_pElseBranch = nullptr;             // borrowed; null: no ELSE
    std::string m_sCondition;                         // the condition's code
    CMemberFunctionImpl* m_pConditionCode = nullptr;  // owned; made when the condition is parsed
    CBlockScopeStack m_BlockScopeStack;               // owned scopes of the one-step passes
    bool m_bHasBreak = false;                         // a BREAK is pending in the construct
    bool m_bNotUsableInLA = false;                    // the condition must not run in a look-ahead
    std::vector<std::string> m_vUsedLookAheadStartProds;  // in the order the condition uses them
};
