// `CProduction_OPT`: the option, zero passes or one of a body.
//
// An optional repetition in every respect but its kind (and the branch kind
// it reports to the host); see grammar/production_orep.h.
// Invariants and ownership are the optional repetition's: the body is the
// first child and not owned; the block scopes are.
#pragma once

#include "grammar/production_orep.h"

class CProduction_OPT : public CProduction_OREP {
public:
    CProduction_OPT(CProduction* body, int32_t position, CProduction_LINK* head);

    ~CProduction_OPT() override;
    void ResetToDefault() override;
    // The body's answer, else the rest of the chain's.
    bool SkipFollows(CProdVisitedSet& visited) override;
    KIV_DECLARE_PRODUCTION_ACCEPT()
    KIV_DECLARE_PRODUCTION_STEP()
};
