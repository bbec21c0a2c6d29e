// `morva::CParserDefaults`: the receiver through which the global project
// options set the default flags of the two process-wide notation parsers.
//
// The options sit in a lower layer and know only `CNotationDefaults`; this
// class forwards each call to the rule-notation or code-section parser's own
// setter. One instance is registered at library start-up and stays current
// until exit, so every options object reaches the real parsers, in the
// engine library and in every executable that links the same objects.
// Invariants: holds no state of its own; each call is exactly one setter of
// `CProductionParser::Instance()` or `CEditTextParser::Instance()`.
// Not for anything but the options: the parsers' own users call them directly.
#pragma once

#include "persistence/notationdefaults.h"

namespace morva {

class CParserDefaults final : public CNotationDefaults {
public:
    void SetRuleInterpretable(bool value) override;
    void SetRuleExportable(bool value) override;
    void SetRuleCaseSensitive(bool value) override;
    void SetRulePossibleAttrMismatchWarning(bool value) override;
    void SetCodeInterpretable(bool value) override;
    void SetCodeExportable(bool value) override;
};

}  // namespace morva
