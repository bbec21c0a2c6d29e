// `CMVScanner`: the engine's combined scanner of one parse position, built
// on the runtime's composed scanner; the graph's nodes hold it as their
// node scanner (grammar/nodescanner.h).
//
// The scanner construction makes one for each distinct position: the tokens
// admissible there, the shared parts (ignore, literal, regex) it reads with,
// the dynamic tokens it tries, the scanning flags and, once attached, the
// inclusion whose start it looks for first (reported by the inclusion node's
// number). Beside the runtime's data it keeps what the registry compares to
// share equal scanners (token set, dynamic numbers, inclusion name, parts)
// and which parts are the sub-grammar's global ones, and it lists itself for
// the user.
// Invariants: each typed part equals the runtime's part of that kind; the
// runtime's inclusion scanner and number always describe the inclusion node
// held here (none: null and -1); the runtime's dynamic set holds every
// number ever added, the own copy the last set added.
// Ownership: the compile store owns every scanner; a scanner owns its name
// and sets, never its parts, its token set, its inclusion node or that
// node's scanner.
#pragma once

#include <string>
#include <string_view>

#include "foundation/bset.h"
#include "foundation/compacttext.h"
#include "grammar/nodescanner.h"

class CMVIgnoreScanner;
class CMVLiteralScanner;
class CMVRegexScanner;
class CProduction_INCL;

class CMVScanner : public CNodeScanner {
public:
    // A scanner without parts for the admissible tokens of `tokens` (may be
    // null: none), which it keeps a pointer to. Whole words, case regarded,
    // admissible literals only.
    CMVScanner(const std::string& name, const CBSet* tokens);
    ~CMVScanner() override;

    const std::string& GetName() const { return m_sName; }
    void SetName(std::string name);

    // ---- flags ----
    void IgnoreCase(bool ignoreCase);
    bool GetIgnoreCase() const;
    // Whole-word test of literal matches.
    void SetSeparated(bool separated);
    bool GetSeparated() const;
    // The literal part may recognise any of its literals, admissible or not.
    void SetTestAllLiterals(bool testAll);
    bool GetTestAllLiterals() const;
    // Which parts are the sub-grammar's global ones.
    void SetUseGlobalIgnore(bool value);
    void SetUseGlobalLiteralScanner(bool value);
    void SetUseGlobalRegexScanner(bool value);
    bool GetUseGlobalIgnore() const { return m_bUseGlobalIgnore; }
    bool GetUseGlobalLiteralScanner() const { return m_bUseGlobalLiteralScanner; }
    bool GetUseGlobalRegexScanner() const { return m_bUseGlobalRegexScanner; }
    // Recorded copies of two options; scanning does not read them.
    void SetNoAnyFailAlt(bool value);
    void IgnoreWhitespace(bool value);
    bool GetNoAnyFailAlt() const { return m_bNoAnyFailAlt; }
    bool GetIgnoreWhitespace() const { return m_bIgnoreWhitespace; }

    // ---- parts (each may be null: none); the runtime scans with the same ----
    void SetIgnoreScanner(CMVIgnoreScanner* scanner);
    void SetLiteralScanner(CMVLiteralScanner* scanner);
    void SetRegexScanner(CMVRegexScanner* scanner);
    CMVIgnoreScanner* GetIgnoreScanner() const { return m_pIgnore; }
    CMVLiteralScanner* GetLiteralScanner() const { return m_pLiteral; }
    CMVRegexScanner* GetRegexScanner() const { return m_pRegex; }

    // ---- what the registry compares ----
    // Whether the scanner's token set equals `set`; a null set on either
    // side counts as the empty set.
    bool SameFirst(const CBSet* set) const;
    // Whether the scanner's dynamic-token numbers equal `set` (null: empty).
    bool SameDynSymnos(const CBSet* set) const;
    // Adds the numbers to the runtime's dynamic tokens; the own copy becomes `set`.
    void AddDynSymnos(const CBSet* set);
    const CBSet& GetDynSymnos() const { return m_DynSymnos; }
    const CBSet* GetTokenSet() const { return m_pTokens; }
    // The name of the inclusion production in force where it was made.
    void SetInclusionName(const std::string& name);
    std::string_view GetInclusionName() const { return m_sInclusionName.View(); }

    // Makes the scanner belong to `node` (null: to no inclusion) and takes
    // the node's next scanner as its inclusion scanner; nothing happens when
    // the node is its inclusion already.
    void SetInclusion(CProduction_INCL* node) override;
    CProduction_INCL* GetInclusion() const { return m_pInclusionNode; }
    CNodeScanner* GetInclusionScanner() const { return m_pInclusionScanner; }
    // True when the scanner adds nothing of its own: no admissible tokens, no
    // inclusion scanner, and each part absent or the global one.
    bool IsGlobal() const override;

    // ---- listings for the user ----
    // Appends the option line "\nOptions: ... \n" to `out`.
    void GetOptionInfo(std::string& out) const;
    // The options and the tokens the scanner reads (dynamic ones through
    // `dynamic` when it is the engine's dynamic scanner; it may be null),
    // appended to `out`; with `header` a heading first. False, and nothing
    // appended, when no token was listed.
    bool GetScannerInfo(std::string& out, const morva::CMV_DynamicScanner<char>* dynamic,
                        bool header) const override;

private:
    std::string m_sName;                           // the registry's name
    CMVIgnoreScanner* m_pIgnore = nullptr;         // borrowed; the runtime's ignore part
    CMVLiteralScanner* m_pLiteral = nullptr;       // borrowed; the runtime's literal part
    CMVRegexScanner* m_pRegex = nullptr;           // borrowed; the runtime's regex part
    CNodeScanner* m_pInclusionScanner = nullptr;   // borrowed; the inclusion node's scanner
    CProduction_INCL* m_pInclusionNode = nullptr;  // borrowed; the inclusion it belongs to
    const CBSet* m_pTokens;                        // borrowed; the set it was made for
    CBSet m_DynSymnos;                             // the dynamic numbers added last
    // One word, empty outside any inclusion: a large grammar has a scanner
    // for nearly every token, and hardly any inside an inclusion.
    CCompactText m_sInclusionName;
    bool m_bIgnoreWhitespace = true;
    bool m_bUseGlobalIgnore = false;
    bool m_bUseGlobalLiteralScanner = false;
    bool m_bUseGlobalRegexScanner = false;
    bool m_bNoAnyFailAlt = true;
};
