// `CProduction_COND`: the WHILE loop, a repetition whose condition (script
// code) is tested before every pass, the first one included.
//
// It inherits the repetition's data, loop count and block scopes. For the
// analysis it is node-nullable from the start (the body may run no pass).
// A condition that must not run in a look-ahead makes the node, and its
// production, unusable in look-ahead parses.
// Invariants: a node without condition text never runs its body; the
// look-ahead mark lasts until the next `ResetToDefault`.
// Ownership: it owns its condition's code pieces; not its body.
#pragma once

#include <string>

#include "grammar/production_rep.h"

class CMemberFunctionImpl;

class CProduction_COND : public CProduction_REP {
public:
    CProduction_COND(CProduction* body, int32_t position, CProduction_LINK* head,
                     const std::string& condition);

    ~CProduction_COND() override;
    bool HasCondition() const override;
    // Clears the look-ahead mark; node-nullable and final, then the body and
    // the rest of the chain.
    void ResetToDefault() override;
    bool ParseMachine(CMVErrorData* diagnostics, CItp_PStatePlugin* oracle, bool flag) override;
    itp::CVariable CheckNodeTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok,
                                  ETypeChain& chain) override;
    bool CanBeUsedInLA() const override;
    KIV_DECLARE_PRODUCTION_ACCEPT()
    KIV_DECLARE_PRODUCTION_STEP()

    const std::string& GetCondition() const { return m_sCondition; }

private:
    std::string m_sCondition;                         // the condition's code
    CMemberFunctionImpl* m_pConditionCode = nullptr;  // owned; made when the condition is parsed
    bool m_bNotInLookAhead = false;                   // the condition must not run in a look-ahead
};
