// `CMVIgnoreScanner`: the engine's ignore scanner part (ignorable text before
// a token, by pattern or by characters), the runtime's part plus the name the
// compile store's registry gives it and the pattern text it is built from.
//
// The scanner construction gives it either characters (`SetIgnoreChars`,
// used at once) or a pattern (`SetIgnoreRegex`, anchored at the scan
// position and compiled by `Parse`); the runtime's scan reads what it holds.
// Invariants: the pattern text is empty or "\A(" text ")"; the syntax flags
// are fixed at construction.
// Ownership: the compile store owns every ignore scanner; combined scanners
// only refer to it.
#pragma once

#include <string>

#include "runtime/ignorescanner.h"

class CMVIgnoreScanner : public morva::CMV_IgnoreScanner<char>, public morva::CMV_ScansAsBase {
public:
    // No pattern, no characters, case regarded.
    CMVIgnoreScanner();
    ~CMVIgnoreScanner() override;

    // True when it has neither a pattern text nor characters.
    virtual bool IsEmpty() const;
    // Compiles the pattern text anew (nothing without one); a pattern that
    // does not compile raises `CMVTokenError` (prefix 63, page 25) and leaves
    // the part without pattern.
    virtual void Parse();

    const std::string& GetName() const { return m_sName; }
    void SetName(std::string name);
    // The characters of `text` become the ignored characters.
    void SetIgnoreChars(const std::string& text);
    // The pattern text becomes "\A(" + `text` without blanks, tabs and line
    // ends around it + ")"; `Parse` compiles it.
    void SetIgnoreRegex(const std::string& text);
    const std::string& GetIgnoreRegex() const { return m_sIgnoreRegex; }
    // Whether everything from `position` to `end` is ignorable. By pattern
    // the whole rest must match and `position` stays; by characters
    // `position` moves over the ignored ones and is left where they end.
    bool IsIgnorableRest(const char*& position, const char* end) const;

private:
    std::string m_sName;         // the registry's name; empty until registered
    std::string m_sIgnoreRegex;  // the anchored pattern; empty when characters are used
};
