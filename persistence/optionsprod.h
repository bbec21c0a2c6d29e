// `COptionsProd`: the parser options of a grammar, kept as texts in an option
// store, with a cached 32-bit flag word that mirrors the 23 boolean options.
//
// Every key lives in the section named like the object (`GetName`), which is
// "ProjectOptions" after `SerRead`. Each getter answers a fixed absent value
// for a missing key; `SetDefaults` stores other values for three options
// ("GlobalLiteralScanner", "LookAheadOverlapWarning",
// "SubParserOverlapWarning"), so a project file without them behaves unlike
// fresh defaults. The bit layout (`EProdOption`) is also that of a
// production's local option word.
// Invariants: each boolean setter stores its key, then updates its bit;
// `SetFlags` rebuilds the word from the keys, except the two "Always" bits,
// which only their setters change. Changes made around the setters (the
// store directly, `SetName`) reach the word at the next `SetFlags`.
// Stored form: that of `COptions`; the flag word is not stored.
#pragma once

#include <cstdint>
#include <string>

#include "persistence/flags.h"
#include "persistence/options.h"

// The bit numbers of the flag word; bit n has the value 2 to the power n.
enum class EProdOption : uint32_t {
    UseLocalOptions = 0,               // a production's word: it has local options
    IgnoreWhiteSpace = 1,              // blanks are skipped between tokens
    CaseSensitive = 2,                 // literals and keywords match case-sensitively
    Separated = 3,                     // tokens must be separated
    Neatless = 4,                      // scanners need no neat token boundaries
    CommentToCode = 5,                 // comments are copied into generated code
    Interpretable = 6,                 // code sections are interpreted
    Exportable = 7,                    // code sections are exported
    UseIgnoreRegex = 8,                // "IgnoreChars" is a regular expression
    GlobalLiteralScanner = 10,         // one literal scanner for the whole grammar
    GlobalRegexScanner = 11,           // one regex scanner for the whole grammar
    IsNullableWarning = 12,            // warn about nullable productions
    StartSuccNullableWarning = 13,     // warn about nullable successors of the start
    CreateInterface = 17,              // generate an interface
    StateParamRequired = 18,           // actions need the parse-state parameter
    CopyCode = 19,                     // code is copied into the generated parser
    TestAllLiterals = 20,              // test every literal at each token
    PossibleAttrMismatchWarning = 21,  // warn about possible attribute mismatches
    InclusionOverlapWarning = 22,      // warn about overlaps with the inclusion
    LookAheadOverlapWarning = 23,      // warn about overlaps in look-aheads
    SubParserOverlapWarning = 24,      // warn about overlaps of sub-parsers
    TestAllLiteralsAlways = 27,        // test every literal, always
    TestAllRegexsAlways = 28,          // test every regular expression, always
};

// The value of an option's bit in the flag word.
constexpr uint32_t OptionMask(EProdOption option)
{
    return uint32_t{1} << static_cast<uint32_t>(option);
}

class COptionsProd : public COptions {
public:
    static constexpr char kClassName[] = "COptionsProd";
    static constexpr int16_t kClassVersion = 1;
    // The section name every object takes when it is read from a stream.
    static constexpr char kReadName[] = "ProjectOptions";

    // Neither constructor stores defaults; the flag word is 0.
    COptionsProd();
    explicit COptionsProd(const std::string& name);
    ~COptionsProd() override;

    // Reads the store, takes the name "ProjectOptions" and rebuilds the flag word.
    void SerRead(CSerReader& reader) override;
    void SerWrite(CSerWriter& writer) const override;
    const char* GetClassName() const override { return kClassName; }
    int16_t GetClassVersion() const override { return kClassVersion; }

    void SetDefaults() override;
    virtual void SetInterpretable(bool value);
    virtual void SetExportable(bool value);
    // Hands options to the notation parsers; nothing here.
    virtual void DispatchGlobalOptions();

    // Exchanges sections, names and flag words; the dirty flags stay.
    void swap(COptionsProd& other);

    // The cached flag word, as it is (not rebuilt).
    uint32_t GetOptionsULong() const;
    // Rebuilds the flag word from the stored options (the "Always" bits stay).
    void SetFlags();

    bool GetUseLocalOptions() const;
    void SetUseLocalOptions(bool value);
    bool GetIgnoreWhiteSpace() const;
    void SetIgnoreWhiteSpace(bool value);
    bool GetCaseSensitive() const;
    void SetCaseSensitive(bool value);
    bool GetSeparated() const;
    void SetSeparated(bool value);
    bool GetNeatless() const;
    void SetNeatless(bool value);
    bool GetCommentToCode() const;
    void SetCommentToCode(bool value);
    bool GetInterpretable() const;
    bool GetExportable() const;
    bool GetUseIgnoreRegex() const;
    // True also stores "IgnoreWhiteSpace" false and clears its bit.
    void SetUseIgnoreRegex(bool value);
    bool GetUseGlobalLiteralScanner() const;
    void SetUseGlobalLiteralScanner(bool value);
    bool GetUseGlobalRegexScanner() const;
    void SetUseGlobalRegexScanner(bool value);
    bool GetIsNullableWarning() const;
    void SetIsNullableWarning(bool value);
    bool GetStartSuccNullableWarning() const;
    void SetStartSuccNullableWarning(bool value);
    bool GetCreateInterface() const;
    void SetCreateInterface(bool value);
    bool GetStateParamRequired() const;
    bool GetCopyCode() const;
    bool GetTestAllLiterals() const;
    void SetTestAllLiterals(bool value);
    bool GetPossibleAttrMismatchWarning() const;
    void SetPossibleAttrMismatchWarning(bool value);
    bool GetInclusionOverlapWarning() const;
    void SetInclusionOverlapWarning(bool value);
    bool GetLookAheadOverlapWarning() const;
    void SetLookAheadOverlapWarning(bool value);
    bool GetSubParserOverlapWarning() const;
    void SetSubParserOverlapWarning(bool value);
    bool GetTestAllLiteralsAlways() const;
    void SetTestAllLiteralsAlways(bool value);
    bool GetTestAllRegexsAlways() const;
    void SetTestAllRegexsAlways(bool value);

    // Stores the text trimmed, with an empty comment.
    void SetIgnoreCharsToOptions(const std::string& chars);
    // Absent: tab, LF, CR, blank. With "UseIgnoreRegex" the stored text as it
    // is; else its escapes expanded, plus a blank when "IgnoreWhiteSpace".
    std::string GetIgnoreChars() const;
    // The ignore characters as a pattern: bracketed and repeated ("[...]*")
    // unless they already are a regular expression.
    std::string GetIgnoreRegex() const;
    std::string GetInclusionProd() const;
    void SetInclusionProd(const std::string& production);

private:
    // The stored value of a boolean option, or its absent value.
    bool GetBoolOption(EProdOption option) const;
    // Stores a boolean option and updates its bit.
    void SetBoolOption(EProdOption option, bool value);

    CFlags m_flags;  // one bit per boolean option; see EProdOption
};
