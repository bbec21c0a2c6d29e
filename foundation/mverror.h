// CMVError: one diagnostic, a problem found in a user's project.
//
// A diagnostic is an error or warning in a grammar, a token definition or a
// piece of script code, or a message the script interpreter reported. It is
// a plain value of nine fields: the finished message text, the use-rule-name
// flag (always true), the name of the element concerned, the number of that
// element's text field, the page a front end shows it on, the span of text
// it concerns, its level, and the number of its help page.
//
// Two diagnostics are equal only when all nine fields are equal (texts
// compared byte by byte); the diagnostic list drops a new entry equal to a
// stored one. A diagnostic is also thrown by value where a problem is found
// deep inside a parse; its catcher completes it and adds it to the list.
// Not an exception class of the engine: it ends nothing by itself.
#pragma once

#include <cstdint>
#include <string>

// Levels of a diagnostic.
inline constexpr uint8_t kDgnLevelWarning = 0;     // a warning; does not fail a compilation
inline constexpr uint8_t kDgnLevelError = 1;       // a strong error: the compilation fails
inline constexpr uint8_t kDgnLevelItpMessage = 2;  // an interpreter message or exit (kinds 0, 1)
inline constexpr uint8_t kDgnLevelItpOther =
    4;  // an interpreter exit of kind 2, or an unknown kind

// The text field a diagnostic concerns when its reporter names none.
inline constexpr int32_t kDefaultDgnField = 2;

// Pages a front end shows a diagnostic on.
inline constexpr uint8_t kDgnPageGrammar = 5;   // faults in productions and their code
inline constexpr uint8_t kDgnPageCompile = 25;  // compile-wide messages

class CMVError {
public:
    // No rule name, field 2, span 0 to 0.
    CMVError(std::string message, uint8_t page, uint8_t level, int32_t hlpCtx);
    // Field 2, span 0 to 0.
    CMVError(std::string message, std::string rulename, uint8_t page, uint8_t level,
             int32_t hlpCtx);
    CMVError(std::string message, std::string rulename, int32_t startPos, int32_t endPos,
             int32_t field, uint8_t page, uint8_t level, int32_t hlpCtx);

    const std::string& GetErrorString() const;
    bool GetUseRulename() const;
    const std::string& GetRulename() const;
    void SetRulename(const std::string& rulename);
    int32_t GetField() const;
    void SetField(int32_t field);
    uint8_t GetPage() const;
    void SetPage(uint8_t page);
    int32_t GetStartPos() const;
    int32_t GetEndPos() const;
    uint8_t GetDgnLevel() const;
    void SetDgnLevel(uint8_t level);
    int32_t GetHlpCtx() const;
    void SetHlpCtx(int32_t hlpCtx);

    // All nine fields equal.
    friend bool operator==(const CMVError& a, const CMVError& b);

private:
    std::string m_message;   // the finished message text
    bool m_useRulename;      // true in every diagnostic
    std::string m_rulename;  // production, token or element concerned; may be empty
    int32_t m_field;         // which text field of that element
    uint8_t m_page;          // where a front end shows the diagnostic
    int32_t m_startPos;      // character position in the field's text where the span begins
    int32_t m_endPos;        // character position in the field's text where the span ends
    uint8_t m_level;         // one of the kDgnLevel... values
    int32_t m_hlpCtx;        // help-context number, 0 for none
};

// The diagnostic level of a message the script interpreter reports, by the
// message's kind (1 and 2 exits, 3 warning, 4 error, 5 parse error,
// 6 semantic error): 0 and 1 give 2, 2 gives 4, 3 a warning, 4 to 6 an
// error, and any other kind 4.
uint8_t PluginErrorLevel(int32_t kind);
