// `CNotationDefaults`: where the global project options hand the project's
// default flags for the notation parsers, which are built in a later layer.
//
// The rule-notation parser keeps defaults of Interpretable, Exportable,
// CaseSensitive and PossibleAttrMismatchWarning, the code-section parser of
// Interpretable and Exportable; `COptionsProjectGlobal` writes them through
// this interface, so the options never include the parsers. The notation
// layer registers one receiver that forwards to its process-wide parsers.
// Invariants: at most one receiver is current; a registration ends by putting
// back the receiver it replaced, so registrations nest like scopes. With no
// receiver the options still hold their values and nothing else happens.
// Ownership: a registration refers to its receiver and owns nothing; the
// receiver must outlive it. Not thread-safe: registered during static
// initialisation or by a test on the caller's thread.
#pragma once

class CNotationDefaults {
public:
    virtual ~CNotationDefaults() = default;

    // Each sets one default flag of one parser, as the parser's own setter does.
    virtual void SetRuleInterpretable(bool value) = 0;
    virtual void SetRuleExportable(bool value) = 0;
    virtual void SetRuleCaseSensitive(bool value) = 0;
    virtual void SetRulePossibleAttrMismatchWarning(bool value) = 0;
    virtual void SetCodeInterpretable(bool value) = 0;
    virtual void SetCodeExportable(bool value) = 0;

    // The receiver registered last and still registered, or null.
    static CNotationDefaults* Current();
};

// Makes a receiver current for the registration's lifetime, then restores
// the one it replaced.
class [[nodiscard]] CNotationDefaultsRegistration {
public:
    explicit CNotationDefaultsRegistration(CNotationDefaults& receiver);
    ~CNotationDefaultsRegistration();
    CNotationDefaultsRegistration(const CNotationDefaultsRegistration&) = delete;
    CNotationDefaultsRegistration& operator=(const CNotationDefaultsRegistration&) = delete;

private:
    CNotationDefaults* m_receiver;  // the one this registration made current
    CNotationDefaults* m_previous;  // the one current before, put back at the end
};
