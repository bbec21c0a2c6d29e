// `CRuleTextParser`: the rule parser as a production's code pieces use it,
// to rebuild the production's graph from its rule text.
//
// The rule notation's parser lives in the notation layer, above this one
// (`morva::CProductionParser` implements this interface); whoever compiles a
// production hands its parser down (`CProduction_LINK::ParseText`), and the
// code pieces pass their own diagnostic list and page along, so that the
// faults of the rule text land where the faults of its code do.
// Not the parse of script code: that is the interpreter plug-in's.
#pragma once

#include <cstdint>
#include <string>

class CMVErrorData;
class CProduction_LINK;

class CRuleTextParser {
public:
    virtual ~CRuleTextParser() = default;

    // Rebuilds `head`'s graph from the rule text [begin, end) (`lookAhead`:
    // the production serves look-aheads). A fault that ends the parse
    // becomes diagnostics of `rulename` in `errors` on `page`, and so does
    // every message the parser recorded on the way; false after such a fault.
    virtual bool ParseText(CProduction_LINK* head, const char*& begin, const char* end,
                           const std::string& rulename, bool lookAhead, uint8_t page,
                           CMVErrorData& errors) = 0;
};
