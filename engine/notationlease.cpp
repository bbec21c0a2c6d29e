/*
 * Lends the two shared parsers to one caller by swapping state: the constructor saves their store
 * and defaults, then overwrites them, and the destructor writes the saved values back. Overlapping
 * leases must end in reverse order, because each restores what it found.
 */
#include "engine/notationlease.h"

#include "notation/edittextparser.h"
#include "notation/productionparser.h"
#include "persistence/optionsprojectglobal.h"

// The initializers read the old values before the body replaces them; they rely on `m_rules` and
// `m_code` being declared first in the class.
CNotationLease::CNotationLease(CCoData& store, const COptionsProjectGlobal& options)
    : m_rules(morva::CProductionParser::Instance()),
      m_code(morva::CEditTextParser::Instance()),
      m_store(m_rules.GetCoData()),
      m_ruleInterpretable(m_rules.GetDefaultInterpretable()),
      m_ruleExportable(m_rules.GetDefaultExportable()),
      m_ruleCaseSensitive(m_rules.GetDefaultCaseSensitive()),
      m_ruleAttrMismatchWarning(m_rules.GetDefaultPossibleAttrMismatchWarning()),
      m_codeInterpretable(m_code.GetDefaultInterpretable()),
      m_codeExportable(m_code.GetDefaultExportable())
{
    // The same bits loading the project dispatches to the parsers.
    const uint32_t word = options.GetOptionsULong();
    const auto has = [word](EProdOption option) { return (word & OptionMask(option)) != 0; };
    m_rules.SetCoData(&store);
    m_rules.SetDefaultInterpretable(has(EProdOption::Interpretable));
    m_rules.SetDefaultExportable(has(EProdOption::Exportable));
    m_rules.SetDefaultCaseSensitive(has(EProdOption::CaseSensitive));
    m_rules.SetDefaultPossibleAttrMismatchWarning(has(EProdOption::PossibleAttrMismatchWarning));
    // The code parser takes only these two defaults here, so only they are saved for it.
    m_code.SetDefaultInterpretable(has(EProdOption::Interpretable));
    m_code.SetDefaultExportable(has(EProdOption::Exportable));
}

CNotationLease::~CNotationLease()
{
    // The saved pointer goes back as found, even if null; it is not dereferenced here.
    m_rules.SetCoData(m_store);
    m_rules.SetDefaultInterpretable(m_ruleInterpretable);
    m_rules.SetDefaultExportable(m_ruleExportable);
    m_rules.SetDefaultCaseSensitive(m_ruleCaseSensitive);
    m_rules.SetDefaultPossibleAttrMismatchWarning(m_ruleAttrMismatchWarning);
    m_code.SetDefaultInterpretable(m_codeInterpretable);
    m_code.SetDefaultExportable(m_codeExportable);
}
