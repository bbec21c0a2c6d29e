// `CProduction_BR`: BREAK and EXIT, the two jump words of the rule notation.
//
// A BREAK (symbol 6) leaves the innermost loop it stands in, which the rule
// parser attaches once the loop is complete; an EXIT ends the whole parse,
// as a success (EXIT OK, symbol 4) or a failure (symbol 5). The node reads
// no token and is never nullable.
// Invariants: after `ResetToDefault` its nullability is final and false and
// its inner FIRST set is final; an EXIT's next set is complete too.
// Ownership: nothing of its own; the loop is borrowed.
#pragma once

#include <string>

#include "grammar/production.h"

class CProduction_OREP;

class CProduction_BR : public CProduction {
public:
    // The rule parser makes BREAK with ("BREAK", false, true) and EXIT with ("EXIT", true, false).
    CProduction_BR(int32_t position, CProduction_LINK* head, const std::string& name, bool exit,
                   bool ok);

    ~CProduction_BR() override;
    void ResetToDefault() override;
    bool CompNullableNode(bool& changed) override;
    bool CompNullableGraph(bool& changed) override;
    bool CompNullableNextGraph(bool& changed) override;
    // Whether `breakSym` is this node's symbol, at any depth.
    bool HasDirectBreak(int32_t breakSym, int32_t depth) override;
    // A BREAK answers from the node after its loop; an exit passes on.
    bool BreakGraph() override;
    bool SkipFollows(CProdVisitedSet& visited) override;
    // With every bit (`ready::kAll`) the node's own defaults come back.
    void ResetIsReady(uint16_t mask) override;
    // Nothing behind a BREAK or EXIT is checked from here.
    itp::CVariable CheckNodeTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok,
                                  ETypeChain& chain) override;
    KIV_DECLARE_PRODUCTION_ACCEPT()
    KIV_DECLARE_PRODUCTION_STEP()

    bool GetExit() const { return m_bExit; }
    bool GetOk() const { return m_bOk; }
    void SetOk();
    void SetLoop(CProduction_OREP* loop);
    CProduction_OREP* GetLoop() const { return m_pLoop; }
    // What can come after the loop a BREAK leaves (its next set); empty for
    // an exit or a BREAK without loop, {EPS} when the loop ends the rule.
    CBSet GetBreakSet() const;

private:
    bool m_bExit;                         // EXIT, not BREAK
    bool m_bOk;                           // a successful exit; true for BREAK
    CProduction_OREP* m_pLoop = nullptr;  // borrowed; the loop a BREAK leaves
};
