// `morva::CEditTextParser`: the parser of the code-section notation, which
// splits a text into what the interpreter runs and what is exported.
//
// So far this holds only the parser's two option flags, Interpretable and
// Exportable, each with a default and a current value, and its one
// process-wide instance; the grammar and the splitting grow here later. The
// defaults are the project's values (the global project options push them);
// the current values govern the text being parsed.
//
// Invariants: after construction both current flags are true and both
// defaults false, until the project's values arrive; setting a default sets
// the current value too.
// Exactly one instance exists per process (`Instance`), created at library
// start-up and destroyed at exit; nobody else creates or deletes one. Not
// thread-safe: the engine uses it from its caller's thread only.
#pragma once

namespace morva {

class CEditTextParser {
public:
    // Use `Instance`; the constructor is public only for the lifetime holder.
    CEditTextParser();
    CEditTextParser(const CEditTextParser&) = delete;
    CEditTextParser& operator=(const CEditTextParser&) = delete;

    // The process-wide instance. Asking after it was destroyed at exit throws
    // std::logic_error "Dead Reference Detected".
    static CEditTextParser& Instance();

    // Sets the default and the current Interpretable flag.
    void SetDefaultInterpretable(bool value);
    // Sets the default and the current Exportable flag.
    void SetDefaultExportable(bool value);

    bool GetDefaultInterpretable() const { return m_bDefaultInterpretable; }
    bool GetDefaultExportable() const { return m_bDefaultExportable; }
    bool GetInterpretable() const { return m_bInterpretable; }
    bool GetExportable() const { return m_bExportable; }

private:
    // The project's values, used for texts without local options.
    bool m_bDefaultInterpretable = false;
    bool m_bDefaultExportable = false;
    // The values that govern the text being parsed.
    bool m_bInterpretable = true;
    bool m_bExportable = true;
};

}  // namespace morva
