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
    KIV_DECLARE_PRODUCTION_ACCEPT()
};
