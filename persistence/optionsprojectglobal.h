// `COptionsProjectGlobal`: the project options object of a project database,
// which keeps the notation parsers' default flags equal to the project's.
//
// The rule-notation parser keeps defaults of Interpretable, Exportable,
// CaseSensitive and PossibleAttrMismatchWarning, the code-section parser of
// Interpretable and Exportable. This class writes them when it takes its
// defaults, when Interpretable or Exportable is set on it, and in
// `DispatchGlobalOptions`, which the project database calls after swapping a
// freshly read project's options in; dispatch reads the flag word, not keys.
// The parsers live in a later layer: the defaults go to the receiver that
// layer registers (persistence/notationdefaults.h), and nowhere without one.
// Invariants: construction never touches the parsers; they are process-wide
// and keep the value written last, from whichever object.
// Ownership: one per project database, named "ProjectOptions"; it never
// creates or deletes a parser. No class factory: it is stored and read back
// as a COptionsProject. Not thread-safe, like the parsers it writes.
#pragma once

#include <string>

#include "persistence/optionsproject.h"

class COptionsProjectGlobal : public COptionsProject {
public:
    explicit COptionsProjectGlobal(const std::string& name);
    ~COptionsProjectGlobal() override;

    // The project defaults, then the rule-notation parser's four defaults true.
    void SetDefaults() override;
    // Store the option, then hand it to both parsers as their default.
    void SetInterpretable(bool value) override;
    void SetExportable(bool value) override;
    // Hands the flag word's Interpretable, Exportable, PossibleAttrMismatchWarning
    // and CaseSensitive bits to the parsers as their defaults.
    void DispatchGlobalOptions() override;
};
