// `CProduction_ANY`: ANY, the node that accepts whatever token is current.
//
// A skip node in form: its symbol is its own number n and its name "ANY"
// followed by n; its FIRST set is the ANY set, the tokens it may accept,
// which only the analysis fills (setting the symbol adds nothing to it). The
// skip node's sets and flags are not used by its own operations.
// Ownership: as the skip node's.
#pragma once

#include <string>

#include "grammar/production_skip.h"

class CProduction_ANY : public CProduction_SKIP {
public:
    CProduction_ANY(int32_t position, CProduction_LINK* head, const std::string& name);

    ~CProduction_ANY() override;
    // The ANY set, except for the mask that asks for skip followers.
    void CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask) override;
    // Takes the next sibling's skip symbol like a plain node.
    void CompSkipSym(bool& changed, CMVErrorData* diagnostics) override;
    // At the production's end the ANY set loses what follows the production.
    void CompAnySet(bool flag) override;
    void CompSkipSet(bool flag) override;
    CProduction_ANY* LeadingAny(bool withinRule) override;
    CProduction_SKIP* LeadingSkip() override;
    // The ANY set loses the tokens; answers true.
    bool AnySetsErase(const CBSet& set) override;
    KIV_DECLARE_PRODUCTION_ACCEPT()
    KIV_DECLARE_PRODUCTION_STEP()
};
