/*
 * Forwards a project's parse switches to the receiver that CNotationDefaults::Current returns, by
 * two routes. A setter stores its option through the base class first and then passes the same
 * value on, while DispatchGlobalOptions passes on what the cached flag word holds. The receiver is
 * looked up anew on each call, and a null one just ends the forwarding, so the project's own
 * options are stored either way.
 */
#include "persistence/optionsprojectglobal.h"

#include "foundation/trace.h"
#include "persistence/notationdefaults.h"

namespace {
bool HasBit(uint32_t word, EProdOption option) { return (word & OptionMask(option)) != 0; }
}  // namespace

// The base constructor stores the defaults while the object is still a COptionsProject, so its
// virtual calls do not reach the overrides below.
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
        // Runs after the base call, so these four end up true whatever the base stored; the code
        // parser keeps what the two setters gave it.
        if (CNotationDefaults* parsers = CNotationDefaults::Current()) {
            parsers->SetRuleInterpretable(true);
            parsers->SetRuleExportable(true);
            parsers->SetRuleCaseSensitive(true);
            parsers->SetRulePossibleAttrMismatchWarning(true);
        }
    });
}

void COptionsProjectGlobal::SetInterpretable(bool value)
{
    Traced("COptionsProjectGlobal::SetInterpretable", trace::kMethod, [&] {
        COptionsProd::SetInterpretable(value);
        if (CNotationDefaults* parsers = CNotationDefaults::Current()) {
            parsers->SetRuleInterpretable(value);
            parsers->SetCodeInterpretable(value);
        }
    });
}

void COptionsProjectGlobal::SetExportable(bool value)
{
    Traced("COptionsProjectGlobal::SetExportable", trace::kMethod, [&] {
        COptionsProd::SetExportable(value);
        if (CNotationDefaults* parsers = CNotationDefaults::Current()) {
            parsers->SetRuleExportable(value);
            parsers->SetCodeExportable(value);
        }
    });
}

void COptionsProjectGlobal::DispatchGlobalOptions()
{
    Traced("COptionsProjectGlobal::DispatchGlobalOptions", trace::kQuery, [&] {
        CNotationDefaults* parsers = CNotationDefaults::Current();
        if (parsers == nullptr) return;
        // The setters leave this cached word alone, so an option changed since the last SetFlags
        // is not yet seen here.
        const uint32_t word = GetOptionsULong();
        parsers->SetRuleInterpretable(HasBit(word, EProdOption::Interpretable));
        parsers->SetCodeInterpretable(HasBit(word, EProdOption::Interpretable));
        parsers->SetRuleExportable(HasBit(word, EProdOption::Exportable));
        parsers->SetCodeExportable(HasBit(word, EProdOption::Exportable));
        parsers->SetRulePossibleAttrMismatchWarning(
            HasBit(word, EProdOption::PossibleAttrMismatchWarning));
        parsers->SetRuleCaseSensitive(HasBit(word, EProdOption::CaseSensitive));
    });
}
