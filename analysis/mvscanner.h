// `CMVScanner`: the engine's combined scanner of one parse position, built
// on the runtime's composed scanner.
//
// So far it holds what the production nodes ask of it: whether it adds
// nothing of its own to the shared scanners (`IsGlobal`), one step over
// ignorable text (`IgnoreChars`), and the inclusion it belongs to
// (`SetInclusion`): a scan with it first looks for the start of that
// inclusion, reported by the inclusion node's number. The scanner
// construction grows it (parts, flags, listings).
// Invariants: the runtime's inclusion scanner and number always describe the
// inclusion node held here (none: null and -1).
// Ownership: the compile store owns every scanner; a scanner owns its name
// and sets, never its parts, its inclusion node or that node's scanner.
#pragma once

#include <string>

#include "foundation/bset.h"
#include "runtime/scanner.h"

class CMVIgnoreScanner;
class CMVLiteralScanner;
class CMVRegexScanner;
class CProduction_INCL;

class CMVScanner : public morva::CMV_Scanner<char> {
public:
    // A scanner without parts for the admissible tokens of `tokens` (may be
    // null: none), which it keeps a pointer to.
    CMVScanner(const std::string& name, const CBSet* tokens);
    ~CMVScanner() override;

    const std::string& GetName() const { return m_sName; }
    void SetName(const std::string& name);

    // The parts the scanner scans with (each may be null: none). The typed
    // parts are the runtime's parts: they are set only here.
    void SetParts(CMVIgnoreScanner* ignore, CMVLiteralScanner* literal, CMVRegexScanner* regex);
    CMVIgnoreScanner* GetIgnoreScanner() const { return m_pIgnore; }
    CMVLiteralScanner* GetLiteralScanner() const { return m_pLiteral; }
    CMVRegexScanner* GetRegexScanner() const { return m_pRegex; }

    // Whether the scanner's token set equals `set`; a null set on either
    // side counts as the empty set.
    bool SameFirst(const CBSet* set) const;
    // Whether the scanner's dynamic-token numbers equal `set` (null: empty).
    bool SameDynSymnos(const CBSet* set) const;
    void SetDynSymnos(const CBSet& set);
    // The name of the inclusion node the scanner belongs to; "" for none.
    std::string GetInclusionName() const;

    // Makes the scanner belong to `node` (null: to no inclusion) and takes
    // the node's next scanner as its inclusion scanner; nothing happens when
    // the node is its inclusion already.
    void SetInclusion(CProduction_INCL* node);
    CProduction_INCL* GetInclusion() const { return m_pInclusionNode; }
    // True when the scanner adds nothing of its own: no admissible tokens, no
    // inclusion scanner and no part of its own.
    bool IsGlobal() const;
    // Runs the ignore part once from the match's position (up to `end`);
    // answers whether the position moved. False without ignore part.
    bool IgnoreChars(morva::CMV_Match<char>& match, const char* begin, const char* end) const;

private:
    std::string m_sName;                         // the registry's name
    const CBSet* m_pTokens;                      // borrowed; the set it was made for
    CBSet m_DynSymnos;                           // numbers of the dynamic tokens it scans
    CMVIgnoreScanner* m_pIgnore = nullptr;       // borrowed; the runtime's ignore part
    CMVLiteralScanner* m_pLiteral = nullptr;     // borrowed; the runtime's literal part
    CMVRegexScanner* m_pRegex = nullptr;         // borrowed; the runtime's regex part
    CProduction_INCL* m_pInclusionNode = nullptr;  // borrowed; the inclusion it belongs to
};
