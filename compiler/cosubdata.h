// `CCoSubData`: one sub-grammar of a compilation, the record that the compile
// store keeps per start rule (the main start rule, each inclusion, each
// production that script code calls, each look-ahead production).
//
// While it is the store's actual record it receives every registration: the
// nodes made for the sub-grammar, the production heads it reaches and the
// tokens it declares. Afterwards it answers what the analysis and the scanner
// construction need of this sub-grammar alone: its tokens (all, literal,
// regular-expression, dynamic), its SKIP and ANY nodes, its productions and
// its global scanners. Records that share productions are melted into one;
// the absorber then also lists the start links of the records it absorbed.
// Invariants: a number in the literal, regular-expression or dynamic set is
// also in the all-token set (melted dynamic numbers aside); the literal and
// regular-expression lists grow only with their sets; the start-link list is
// never empty before `Clear`, its first entry being the own start link.
// Ownership: the record owns its inner graph, IF/COND, nonterminal, SKIP and
// ANY nodes; never links, terminal nodes, tokens or scanners. Only the
// compile store makes and deletes records.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "compiler/cocodefs.h"
#include "foundation/bset.h"

class CMVIgnoreScanner;
class CMVLiteralScanner;
class CMVRegexScanner;
class CMVScanner;
class CProduction;
class CProduction_ANY;
class CProduction_COND;
class CProduction_IF;
class CProduction_LINK;
class CProduction_NT;
class CProduction_SKIP;
class CProduction_T;
class CToken;

class CCoSubData {
public:
    using LinkVector = std::vector<CProduction_LINK*>;
    using LinkSet = std::unordered_set<const CProduction_LINK*>;
    using NodeVector = std::vector<CProduction*>;
    using LinkMap = std::map<std::string, CProduction_LINK*>;

    // The record of the start rule `startLink` over the store's token table
    // (the token numbered n at index n-1); `serial` is its place in the
    // order in which the store makes its records.
    CCoSubData(uint64_t serial, CProduction_LINK* startLink, std::vector<CToken*>* tokens,
               signed char systemType);
    CCoSubData(const CCoSubData&) = delete;
    CCoSubData& operator=(const CCoSubData&) = delete;
    // Deletes the nodes it still owns.
    ~CCoSubData();

    void Init();
    // Empties the record. With `all` the owned node lists are emptied without
    // deleting their nodes: another record has taken them over by `Melt`.
    void Clear(bool all);

    signed char GetSystemType() const;
    std::string GetStartRulename() const;
    // Grows with every record a store makes: orders its records by creation
    // wherever the store walks them, so that no result depends on addresses.
    uint64_t GetSerial() const { return m_nSerial; }

    // ---- tokens ----
    void AddTokenSym(int32_t n);
    // Each adds nothing for a number already in the all-token set.
    void AddLiteralToken(int32_t n, CToken* token);
    void AddRegexToken(int32_t n, CToken* token);
    void AddDynamicSym(int32_t n);
    // Completes the token sets and lists from the graph reached from the
    // start rule; raises `CWhatErrorInternal` "start rule not registered"
    // when no registered link carries the start rule's name.
    void CompUsedTokenSets();
    CBSet& GetAllSubTokensSet();
    CBSet& GetAllSubLiteralsSet();
    CBSet& GetAllSubRegexsSet();
    CBSet& GetAllSubDynsSet();
    const std::vector<CToken*>& LiteralTokens() const { return m_vLiteralTokens; }
    const std::vector<CToken*>& RegexTokens() const { return m_vRegexTokens; }

    // ---- scanners (not owned) ----
    void SetGlobalScanner(CMVScanner* scanner);
    CMVScanner* GetGlobalScanner() const;
    void SetGlobalAnyScanner(CMVScanner* scanner);
    CMVScanner* GetGlobalAnyScanner() const;
    // That part of the global scanner; null without a global scanner.
    CMVIgnoreScanner* GetGlobalIgnoreScanner() const;
    CMVLiteralScanner* GetGlobalLiteralScanner() const;
    CMVRegexScanner* GetGlobalRegexScanner() const;

    // ---- nodes and links ----
    CProduction_SKIP* Register(CProduction_SKIP* node);
    CProduction_ANY* Register(CProduction_ANY* node);
    void Register(CProduction_T* node);
    CProduction_LINK* Register(CProduction_LINK* link);
    CProduction_IF* Register(CProduction_IF* node);
    CProduction_COND* Register(CProduction_COND* node);
    // An inner graph node; a nonterminal is refused with `CWhatError` "NT in GraphNodes".
    CProduction* Register(CProduction* node);
    CProduction_LINK* RegisterOwn(CProduction_LINK* link);
    // Whether that very link was registered here.
    bool IsLinkRegistered(const CProduction_LINK* link) const;
    // The first registered link of exactly that name, or null.
    CProduction_LINK* GetLinkVal(const std::string& name) const;
    // A nonterminal node at `position` calling `link`, owned by the record.
    CProduction_NT* NewNTermVal(int32_t position, const std::string& name, CProduction_LINK* link);
    CProduction_SKIP* FindSkip(int32_t n) const;
    // True when the name was new; the first link entered under a name stays.
    bool RegisterByName(CProduction_LINK* link);
    bool AddInclusion(const std::string& name);

    void SkipValClear();
    void AnyValClear();
    void NTermValClear();
    void GraphClear();
    void LAClear();

    // ---- melting ----
    // Takes over the content of `other`, which stays unchanged.
    void Melt(CCoSubData* other);

    // ---- read-only ranges, in container order ----
    CCoRange<std::vector<CProduction_ANY*>::const_iterator> AnyTokens() const;
    CCoRange<LinkVector::const_iterator> LinkVals() const;
    CCoRange<LinkVector::const_iterator> OwnLinkVals() const;
    CCoRange<LinkVector::const_iterator> MeltedStartrules() const;
    CCoRange<LinkMap::const_iterator> LookAheadLinks() const;
    CCoRange<NodeVector::const_iterator> NodeVals() const;
    CCoRange<NodeVector::const_iterator> LAVals() const;
    CCoRange<std::vector<CProduction_NT*>::const_iterator> NTermVals() const;
    CCoRange<std::vector<CProduction_T*>::const_iterator> TermVals() const;
    CCoRange<std::vector<CProduction_SKIP*>::const_iterator> SkipVals() const;
    CCoRange<std::set<std::string>::const_iterator> Inclusions() const;

private:
    std::string m_sStartRulename;                // the start rule's name; empty after `Clear`
    uint64_t m_nSerial;                          // order of creation among the store's records
    signed char m_cSystemType;                   // systype::
    std::vector<CToken*>* m_pTokens;             // borrowed; the store's token table
    NodeVector m_vNodeVals;                      // owned; ALT, OPT, OREP, REP, COUNT, BR, SEM
    NodeVector m_vLAVals;                        // owned; IF and COND
    LinkVector m_vLinkVals;                      // every link registered here, in order
    LinkSet m_setLinkVals;                       // the same links, to look one up
    LinkVector m_vOwnLinkVals;                   // links first numbered here
    LinkVector m_vStartLinks;                    // own start link, then those melted in
    std::vector<CProduction_NT*> m_vNTermVals;   // owned
    std::vector<CProduction_T*> m_vTermVals;     // borrowed; the store owns terminals
    std::vector<CProduction_SKIP*> m_vSkipVals;  // owned
    std::vector<CProduction_ANY*> m_vAnyVals;    // owned
    LinkMap m_mLookAheadLinks;                   // first link per name
    std::vector<CToken*> m_vLiteralTokens;       // borrowed; in step with the literal set
    std::vector<CToken*> m_vRegexTokens;         // borrowed; in step with the regex set
    std::set<std::string> m_setInclusions;       // names of the inclusions met here
    CBSet m_AllSubTokensSet;
    CBSet m_AllSubLiteralsSet;
    CBSet m_AllSubRegexsSet;
    CBSet m_AllSubDynsSet;
    CMVScanner* m_pGlobalScanner = nullptr;     // borrowed; the registry owns scanners
    CMVScanner* m_pGlobalAnyScanner = nullptr;  // borrowed
};
