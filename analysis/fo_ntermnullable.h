// `CFO_NTermNullable`: warns about a rule that can derive the empty text
// (warning 77 "LL(1) Warning : <rule> is nullable", page 25), unless the
// rule's own options switch the warning off or its body is empty or holds
// semantic actions only.
// Invariants: one warning per rule at most.
// Ownership: the diagnostic list is the driver's; the object owns nothing.
#pragma once

class CMVErrorData;
class CProduction;

class CFO_NTermNullable {
public:
    explicit CFO_NTermNullable(CMVErrorData* errors);
    // True when the rule was reported or is exempt for its body; the driver
    // does not read it.
    bool operator()(CProduction* rule) const;

private:
    CMVErrorData* m_pErrorData;  // not owned
};
