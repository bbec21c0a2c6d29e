#include "notation/parserdefaults.h"

#include "notation/edittextparser.h"
#include "notation/productionparser.h"

namespace morva {

namespace {
// Registered while the library is loaded; the object files that hold it are
// always linked whole, so the registration is never dropped.
CParserDefaults g_receiver;
const CNotationDefaultsRegistration g_registration(g_receiver);
}  // namespace

void CParserDefaults::SetRuleInterpretable(bool value)
{
    CProductionParser::Instance().SetDefaultInterpretable(value);
}

void CParserDefaults::SetRuleExportable(bool value)
{
    CProductionParser::Instance().SetDefaultExportable(value);
}

void CParserDefaults::SetRuleCaseSensitive(bool value)
{
    CProductionParser::Instance().SetDefaultCaseSensitive(value);
}

void CParserDefaults::SetRulePossibleAttrMismatchWarning(bool value)
{
    CProductionParser::Instance().SetDefaultPossibleAttrMismatchWarning(value);
}

void CParserDefaults::SetCodeInterpretable(bool value)
{
    CEditTextParser::Instance().SetDefaultInterpretable(value);
}

void CParserDefaults::SetCodeExportable(bool value)
{
    CEditTextParser::Instance().SetDefaultExportable(value);
}

}  // namespace morva
