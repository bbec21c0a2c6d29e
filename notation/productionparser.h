// `morva::CProductionParser`: the parser of the rule notation, the text of a
// production's rule.
//
// So far this holds the parser's option flags and its process-wide instance;
// the scanner tables, the grammar and the graph-building actions grow here.
// Four flags have a default and a current value: Interpretable, Exportable,
// CaseSensitive and PossibleAttrMismatchWarning. The defaults are the
// project's values (the global project options push them); the current
// values govern the text being parsed.
// Invariants: all eight flags are true after construction; setting a default
// of Interpretable, Exportable or CaseSensitive sets its current value too,
// that of PossibleAttrMismatchWarning does not.
// Exactly one instance exists per process (`Instance`), from library start-up
// to exit; nobody else creates or deletes one. Not thread-safe.
#pragma once

namespace morva {

class CProductionParser {
public:
    // Use `Instance`; the constructor is public only for the lifetime holder.
    CProductionParser();
    CProductionParser(const CProductionParser&) = delete;
    CProductionParser& operator=(const CProductionParser&) = delete;

    // The process-wide instance. Asking after it was destroyed at exit throws
    // std::logic_error "Dead Reference Detected".
    static CProductionParser& Instance();

    // Sets the default and the current Interpretable flag.
    void SetDefaultInterpretable(bool value);
    // Sets the default and the current Exportable flag.
    void SetDefaultExportable(bool value);
    // Sets the default and the current CaseSensitive flag.
    void SetDefaultCaseSensitive(bool value);
    // Sets only the default; the current flag follows the next production parsed.
    void SetDefaultPossibleAttrMismatchWarning(bool value);

    bool GetDefaultInterpretable() const { return m_bDefaultInterpretable; }
    bool GetDefaultExportable() const { return m_bDefaultExportable; }
    bool GetDefaultCaseSensitive() const { return m_bDefaultCaseSensitive; }
    bool GetDefaultPossibleAttrMismatchWarning() const
    {
        return m_bDefaultPossibleAttrMismatchWarning;
    }
    bool GetInterpretable() const { return m_bInterpretable; }
    bool GetExportable() const { return m_bExportable; }
    bool GetCaseSensitive() const { return m_bCaseSensitive; }
    bool GetPossibleAttrMismatchWarning() const { return m_bPossibleAttrMismatchWarning; }

private:
    // Defaults: the project's values, used for productions without local
    // options. Current: the values that govern the production being parsed.
    bool m_bDefaultInterpretable = true;
    bool m_bDefaultExportable = true;
    bool m_bDefaultCaseSensitive = true;
    bool m_bCaseSensitive = true;
    bool m_bDefaultPossibleAttrMismatchWarning = true;
    bool m_bPossibleAttrMismatchWarning = true;
    bool m_bInterpretable = true;
    bool m_bExportable = true;
};

}  // namespace morva
