// `CFOFillErrors`: the report of the derivation check. For every rule it is
// applied to that never entered the set of rules deriving terminals, it adds
// error 31 "can't derive to terminals" with the rule's name and position.
// Invariants: one diagnostic per rule at most; a rule in the set is passed over.
// Ownership: the list and the set are the driver's; the object owns nothing.
// Not the check itself: `CVisitorCheckDeriveTerminals` fills the set.
#pragma once

#include <set>

class CMVErrorData;
class CProduction;

class CFOFillErrors {
public:
    CFOFillErrors(CMVErrorData* errors, const std::set<CProduction*>* derivable);
    void operator()(CProduction* rule) const;

private:
    CMVErrorData* m_pErrorData;                  // not owned
    const std::set<CProduction*>* m_pDerivable;  // not owned
};
