// `morva::CEditTextParser`: the parser of the code-section notation, which
// splits a script text into what the interpreter runs and what is exported.
//
// A text mixes plain text with bracketed sections: "{=" ... "=}" is for both
// the interpreter and export, "{_" ... "_}" for export only, "{-" ... "-}" for
// the interpreter only, and "{{" ... "}}" like plain text follows the current
// Interpretable and Exportable flags. Sections do not nest; inside one,
// strings, white space and comments are taken whole, so a closing bracket in
// them closes nothing. One parse yields the interpreted text, the offsets of
// the stretches it is made of, and the exported pieces: element 0 holds the
// export-only text before the first shared text, then odd elements shared
// text and even ones export-only text, consecutive texts of one kind joined.
// Invariants: after construction both current flags are true and both
// defaults false, until the project's values arrive; setting a default sets
// the current value too; a parse keeps nothing but the flags.
// Exactly one instance exists per process (`Instance`), created at library
// start-up and destroyed at exit. Not thread-safe: setting the flags and
// parsing must not interleave between callers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "notation/codesectionparser.h"

namespace morva {

// (begin, end) byte offsets into the parsed text of one interpreted stretch.
using TextPositions = std::vector<std::pair<int32_t, int32_t>>;

class CEditTextParser : public CCodeSectionParser {
public:
    // Token numbers of the notation.
    enum Token : int32_t {
        kSkipPlain = 7,  // plain text up to the next opening bracket
        kBothOpen = 8,   // "{="
        kSkipBoth = 9,
        kString = 10,      // a double-quoted string on one line
        kIgnoreCpp = 11,   // white space and comments
        kBothClose = 12,   // "=}"
        kExternOpen = 13,  // "{_"
        kSkipExtern = 14,
        kExternClose = 15,  // "_}"
        kInternOpen = 16,   // "{-"
        kSkipIntern = 17,
        kInternClose = 18,   // "-}"
        kOptionalOpen = 19,  // "{{"
        kSkipOptional = 20,
        kOptionalClose = 21,   // "}}"
        kSkipToIntern = 22,    // everything up to "-}"
        kSkipToBoth = 23,      // everything up to "=}"
        kSkipToExtern = 24,    // everything up to "_}"
        kSkipToOptional = 25,  // everything up to "}}"
        kTokenCount = 26,
    };
    // The message a nested section raises.
    static constexpr int kNestedSectionText = 79;

    // Builds the scanner tables; a failure throws a plain `CMV_Message`.
    // Use `Instance`; the constructor is public for the lifetime holder.
    CEditTextParser();
    ~CEditTextParser() override;
    CEditTextParser(const CEditTextParser&) = delete;
    CEditTextParser& operator=(const CEditTextParser&) = delete;

    // The process-wide instance. Asking after it was destroyed at exit throws
    // std::logic_error "Dead Reference Detected".
    static CEditTextParser& Instance();

    // Set the current flag only.
    void SetInterpretable(bool value) { m_bInterpretable = value; }
    void SetExportable(bool value) { m_bExportable = value; }
    // Set the default and the current flag.
    void SetDefaultInterpretable(bool value);
    void SetDefaultExportable(bool value);
    // Copy the default into the current flag.
    void ResetInterpretable() { m_bInterpretable = m_bDefaultInterpretable; }
    void ResetExportable() { m_bExportable = m_bDefaultExportable; }

    bool GetDefaultInterpretable() const { return m_bDefaultInterpretable; }
    bool GetDefaultExportable() const { return m_bDefaultExportable; }
    bool GetInterpretable() const { return m_bInterpretable; }
    bool GetExportable() const { return m_bExportable; }
    // Where the last parse met the first plain code that the Interpretable
    // flag left out (an offset from its `begin`), -1 when it met none.
    int32_t FirstLeftOutPlainCode() const { return m_firstLeftOutPlain; }

    // Parses [begin, end): `interpreted` is set anew, `positions` and
    // `pieces` are appended to. A null plug-in: one is made for this call.
    // Errors are thrown as the runtime's parse errors, offsets counted from
    // `begin`; what was appended before stays.
    void Parse(const char* begin, const char* end, TextPositions& positions,
               std::string& interpreted, std::vector<std::string>& pieces, Plugin* plugin);

    // `Parse` for a text that is plain code by its looks, without the
    // parser's scanners: no "{" at all, and a first byte that the ignore part
    // cannot take (a visible ASCII character other than "/"), so that the
    // whole text is one stretch. Answers false, and changes nothing, for any
    // other text; `Parse` then splits it.
    bool ParsePlain(const char* begin, const char* end, TextPositions& positions,
                    std::string& interpreted, std::vector<std::string>& pieces);

    static const symbol<char>* Symbol(int32_t id);

    // The nearest stop text of the plain text at or behind `from`: the first
    // opening of a block ("{-", "{=", "{{", "{_"), else the end of the text
    // (an empty stop text there), each with its group, the pattern's only
    // one that matches. The finder of the plain text's skip part, in place
    // of Boost's search, so that reading a text never compiles its pattern.
    static const char* FindPlainStop(const char* from, const char* end,
                                     const CMV_SkipScanner<char>& part, int32_t& length,
                                     CMV_SkipScanner<char>::SStopGroups& groups);

private:
    struct SResults;

    void EditText(State& state, SResults& results);
    [[noreturn]] void RaiseNestedBlock(State& state) override;

    // The project's values, used for texts without local options.
    bool m_bDefaultInterpretable = false;
    bool m_bDefaultExportable = false;
    // The values that govern the text being parsed.
    bool m_bInterpretable = true;
    bool m_bExportable = true;
    int32_t m_firstLeftOutPlain = -1;
};

}  // namespace morva
