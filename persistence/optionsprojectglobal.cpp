#include "persistence/optionsprojectglobal.h"

#include "foundation/trace.h"
#include "notation/edittextparser.h"
#include "notation/productionparser.h"

namespace {
using morva::CEditTextParser;
using morva::CProductionParser;

bool HasBit(uint32_t word, EProdOption option) { return (word & OptionMask(option)) != 0; }
}  // namespace

COptionsProjectGlobal::COptionsProjectGlobal(const std::string& name) : COptionsProject(name)
{
    Traced("COptionsProjectGlobal::COptionsProjectGlobal(const std::string& xsName)",
           trace::kMethod, [] {});
}

COptionsProjectGlobal::~COptionsProjectGlobal()
{
    Traced("COptionsProjectGlobal::~COptionsProjectGlobal", trace::kMethod, [] {});
}

void COptionsProjectGlobal::SetDefaults()
{
    Traced("COptionsProjectGlobal::SetDefaults", trace::kQuery, [&] {
        // Reaches this class's SetInterpretable and SetExportable, which tell both parsers.
        COptionsProject::SetDefaults();
        CProductionParser& rules = CProductionParser::Instance();
        rules.SetDefaultInterpretable(true);
        rules.SetDefaultExportable(true);
        rules.SetDefaultCaseSensitive(true);
        rules.SetDefaultPossibleAttrMismatchWarning(true);
    });
}

void COptionsProjectGlobal::SetInterpretable(bool value)
{
    Traced("COptionsProjectGlobal::SetInterpretable", trace::kMethod, [&] {
        COptionsProd::SetInterpretable(value);
        CProductionParser::Instance().SetDefaultInterpretable(value);
        CEditTextParser::Instance().SetDefaultInterpretable(value);
    });
}

void COptionsProjectGlobal::SetExportable(bool value)
{
    Traced("COptionsProjectGlobal::SetExportable", trace::kMethod, [&] {
        COptionsProd::SetExportable(value);
        CProductionParser::Instance().SetDefaultExportable(value);
        CEditTextParser::Instance().SetDefaultExportable(value);
    });
}

void COptionsProjectGlobal::DispatchGlobalOptions()
{
    Traced("COptionsProjectGlobal::DispatchGlobalOptions", trace::kQuery, [&] {
        const uint32_t word = GetOptionsULong();
        CProductionParser& rules = CProductionParser::Instance();
        CEditTextParser& code = CEditTextParser::Instance();
        rules.SetDefaultInterpretable(HasBit(word, EProdOption::Interpretable));
        code.SetDefaultInterpretable(HasBit(word, EProdOption::Interpretable));
        rules.SetDefaultExportable(HasBit(word, EProdOption::Exportable));
        code.SetDefaultExportable(HasBit(word, EProdOption::Exportable));
        rules.SetDefaultPossibleAttrMismatchWarning(
            HasBit(word, EProdOption::PossibleAttrMismatchWarning));
        rules.SetDefaultCaseSensitive(HasBit(word, EProdOption::CaseSensitive));
    });
}
