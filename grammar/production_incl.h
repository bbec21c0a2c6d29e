// `CProduction_INCL`: an inclusion, a production that may appear anywhere in
// the input (comments, for instance) and that the scanner recognises.
//
// It is a call of the inclusion production whose first child is set without
// linking the tree records, so in the EBNF tree it has no child; its display
// name is "--- Inclusion" ("--- Einschluss" when made under German). Each
// inclusion node gets a positive number at construction from its project's
// inclusion table, unique among that table's living nodes, by which the
// runtime's inclusion stack names it (grammar/inclusiontable.h); the
// destructor gives the number back.
// Its `SetNextSibling` accepts null and leaves the tree records alone, so a
// stepping caller can aim it at any node to come back to.
// Ownership: the compile store owns its inclusion nodes and their table;
// heads only point to them.
#pragma once

#include <string>

#include "grammar/production_nt.h"

class CInclusionTable;

class CProduction_INCL : public CProduction_NT {
public:
    // Registered in `numbers`, which must outlive the node.
    CProduction_INCL(int32_t position, CProduction_LINK* head, const std::string& name,
                     CInclusionTable& numbers);

    ~CProduction_INCL() override;
    bool IsInclusion() const override;
    // The included head's answers; 0 without head.
    int32_t GetTreeIndex() const override;
    int32_t GetSym() const override;
    KIV_DECLARE_PRODUCTION_ACCEPT()
    KIV_DECLARE_PRODUCTION_STEP()
    void SetNextSibling(CProduction* next) override;

    // The number by which the runtime's inclusion stack names this node.
    int32_t GetInclusionNumber() const { return m_nInclusionNumber; }

private:
    CInclusionTable& m_numbers;  // borrowed; the project's inclusion table
    int32_t m_nInclusionNumber;  // positive; registered in `m_numbers`
};
