// `CCoData`: the compile store, the symbol store of one compilation.
//
// Compiling starts in the engine, which makes a store with its diagnostic
// list and the project database, calls `Init` with the start production and
// its run-time parse state and hands the store to the rule-notation parser.
// While the parser rebuilds the graphs, every token it meets is declared and
// numbered here, and every node and production head registered and numbered;
// registrations go on to the actual sub-grammar record (`CCoSubData`): the
// main start rule's, or that of an inclusion, of a production that script
// code calls or of a look-ahead production. Records that share productions
// are melted. The analysis and the scanner construction then read the token
// table, the token sets and the records, and share the scanners they build
// through the store's registry.
// Invariants: the token table is dense (token n at index n-1, never null; the
// six special tokens 1 to 6 after `Init`); a number in the literal,
// regular-expression or dynamic set is also in the all-token set; the maps
// from a production name to a head keep the first head entered.
// Ownership: the store owns the dummy start link, every record, the
// compile-time parse-state plug-in, every token of the table, the terminal
// nodes, the member functions, the inclusion nodes and every scanner of the
// registry with its key; never other production heads, the project database,
// the parse state or the diagnostic list. One store serves one compilation
// and is not copied.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compiler/cocodefs.h"
#include "compiler/scannerkey.h"
#include "foundation/bset.h"
#include "grammar/inclusiontable.h"

namespace morva {
template <class C, class P>
class CMV_ParseState;
}  // namespace morva

class CCoSubData;
class CMemberFunction;
class CFunctionScript;
class CMVApplData;
class CMVErrorData;
class CMVIgnoreScanner;
class CMVLiteralScanner;
class CMVParseStatePlugin;
class CMVRegexScanner;
class CMVScanner;
class CMVSkipScanner;
class CProduction;
class CProduction_ALT;
class CProduction_ANY;
class CProduction_BR;
class CProduction_COND;
class CProduction_IF;
class CProduction_INCL;
class CProduction_LINK;
class CProduction_NT;
class CProduction_SEM;
class CProduction_SKIP;
class CProduction_T;
class CToken;

class CCoData {
public:
    // The engine's run-time parse state, as far as the store uses it.
    using ParseState = morva::CMV_ParseState<char, CMVParseStatePlugin>;
    using LinkMap = std::map<std::string, CProduction_LINK*>;
    using SubDataMap = std::map<std::string, CCoSubData*>;
    // Start-rule name to (start link, system type).
    using LexicalStateMap = std::map<std::string, std::pair<CProduction_LINK*, int>>;
    using DependencySet = std::set<std::string>;

    // The name and text of the start link made when `Init` is given none.
    static constexpr char kDummyStartName[] = "d_u_m_m_y";
    static constexpr char kDummyStartText[] = "EOF";

    CCoData(CMVErrorData* errors, CMVApplData* project);
    CCoData(const CCoData&) = delete;
    CCoData& operator=(const CCoData&) = delete;
    ~CCoData();

    // ---- life cycle ----
    // Deletes everything the store owns and forgets every pointer into it;
    // the flag is kept for callers and changes nothing.
    void Clear(bool bAll);
    // Prepares the store for one compilation with `startLink` (null: a dummy
    // start link) and the engine's run-time parse state.
    void Init(CProduction_LINK* startLink, ParseState* parseState);
    void CreateEOF();
    void CreateEPS();
    void CreateANY();
    void CreateEXIT_OK();
    void CreateEXIT_ERROR();
    void CreateBREAK();

    // Takes the compile-time plug-in the engine made over `DynamicTokens()`
    // and makes it the plug-in of `parseState` (may be null); the plug-in
    // held before is deleted. Answers the plug-in, which the store owns.
    CMVParseStatePlugin* SetParseStatePlugin(std::unique_ptr<CMVParseStatePlugin> plugin,
                                             ParseState* parseState);
    // The dynamic tokens a compile-time plug-in is to read; the list lives
    // as long as the store.
    const std::vector<CToken*>* DynamicTokens() const { return &m_vDynamicTokens; }
    void ParsePlugin();

    std::string GetMainStartRulename() const;
    CProduction_LINK* GetMainStartRule() const;
    CProduction_LINK* GetActualStartRule() const;
    // Selects the actual record by name and system type (`systype::`);
    // answers whether a record is actual afterwards.
    bool SetActualSubData(const std::string& name, signed char systemType);
    CCoSubData* GetActualSubData() const { return m_pActualSubData; }
    CCoSubData* GetMainSubData() const { return m_pMainSubData; }

    CBSet& GetAllLiteralSet();
    CBSet& GetAllRegexSet();
    CBSet& GetAllDynamicSet();
    const CBSet& GetAllTokensSet() const { return m_AllTokensSet; }
    bool GetTokensAdded() const { return m_bTokensAdded; }

    // ---- tokens ----
    int32_t GetNextTokenNo() const;
    CToken* ProcessNewToken(CToken* token, bool bLiteral);
    void AddLiteralToken(int32_t n, CToken* token);
    void AddRegexToken(int32_t n, CToken* token);
    void AddDynamicToken(int32_t n, CToken* token);
    void AddSubDataToken(CToken* token);
    CToken* TokenAt(int32_t n) const;
    CToken* FindToken(const std::string& name);
    CToken* FindUsedTokenToText(const std::string& text, bool caseSensitive) const;
    // The token of a quoted literal of a rule; the position is not used.
    CToken* DeclareToken(const std::string& quoted, int32_t position, bool caseSensitive);
    // The token of a named literal ("_word"); the position is not used.
    CToken* DeclareNamedLiteral(const std::string& name, int32_t position, bool caseSensitive);
    void Declare(CProduction_SKIP* node);
    void Declare(CProduction_ANY* node);
    CProduction_T* NewTermVal(int32_t position, CProduction_LINK* rule, CToken* token);
    CProduction_T* NewEOF(int32_t position, CProduction_LINK* rule);
    void SetTermName(CProduction_T* node);
    std::string GetTermName(const std::string& text) const;
    CProduction_SKIP* FindSkip(int32_t n) const;
    CCoRange<std::vector<CProduction_ANY*>::const_iterator> AnyTokens() const;

    // ---- nodes, heads and member functions ----
    CProduction* Register(CProduction* node);
    CProduction_SEM* Register(CProduction_SEM* node);
    CProduction_ALT* Register(CProduction_ALT* node);
    CProduction_IF* Register(CProduction_IF* node);
    CProduction_COND* Register(CProduction_COND* node);
    CProduction_BR* Register(CProduction_BR* node);
    CProduction_T* Register(CProduction_T* node);
    CProduction_SKIP* Register(CProduction_SKIP* node);
    CProduction_ANY* Register(CProduction_ANY* node);
    CProduction_LINK* Register(CProduction_LINK* link);
    bool IsLinkRegistered(CProduction_LINK* link) const;
    void AddTestLink(CProduction_LINK* link);
    void AddSemanticLink(CProduction_LINK* link);
    CProduction_LINK* FindRepositoryLink(const std::string& name) const;
    CProduction_NT* NewNTermVal(int32_t position, const std::string& name, CProduction_LINK* link);
    CProduction_NT* GetNTermVal(int32_t n) const;
    CMemberFunction* DeclareMemberFunction(CFunctionScript* script);
    CMemberFunction* FindMemberFunction(const std::string& name) const;

    // ---- dependencies and the actual record's token sets ----
    void AddDependency(const std::string& name, const std::string& calledName);
    DependencySet::const_iterator GetDependenciesBegin(const std::string& name) const;
    DependencySet::const_iterator GetDependenciesEnd(const std::string& name) const;
    CBSet& GetAllSubTokensSet();
    CBSet& GetAllSubLiteralsSet();
    CBSet& GetAllSubRegexsSet();
    CBSet& GetAllSubDynsSet();

    // ---- sub-grammar records ----
    CCoSubData* FindInclusionData(const std::string& name) const;
    CCoSubData* FindUsedByItpData(const std::string& name) const;
    CCoSubData* FindLookAheadData(const std::string& name) const;
    CCoRange<LexicalStateMap::const_iterator> LexicalStates() const;
    // Every link registered while the actual record was actual.
    CCoRange<std::vector<CProduction_LINK*>::const_iterator> LinkVals() const;

    // ---- inclusions ----
    CProduction_INCL* GetGlobalInclusionIncl() const;
    std::string GetGlobalInclusionName() const;
    bool HasGlobalInclusion() const;
    void SetGlobalInclusion(CProduction_INCL* incl);
    CProduction_INCL* FindInclusion(const std::string& name) const;
    // Records the inclusion in the actual record and queues its production
    // when it has no inclusion node yet.
    bool AddStartProdForInclusion(CProduction_LINK* link);
    bool AddTempNewStartProdForInclusion(CProduction_LINK* link);
    bool HasTempNewStartProdForInclusion() const;
    CCoRange<LinkMap::const_iterator> TempNewStartProdForInclusion() const;
    void ClearTempNewStartProdForInclusion();
    CCoRange<LinkMap::const_iterator> InclusionStartProds() const;
    // Makes the inclusion node and the record of an inclusion production;
    // false for a name that has a record or no production.
    bool NewSubDataForInclusion(const std::string& name);
    // The inclusion nodes by name.
    CCoRange<std::map<std::string, CProduction_INCL*>::const_iterator> Inclusions() const;
    // The numbers by which this project's scanners name its inclusion nodes.
    CInclusionTable& InclusionNumbers() { return m_inclusionNumbers; }

    // ---- productions used by the interpreter ----
    bool AddStartProdUsedByItp(const std::string& name);
    bool AddTempNewStartProdUsedByItp(CProduction_LINK* link);
    bool HasTempNewStartProdUsedByItp() const;
    CCoRange<LinkMap::const_iterator> TempNewStartProdUsedByItp() const;
    void ClearTempNewStartProdUsedByItp();
    CCoRange<LinkMap::const_iterator> StartProdsUsedByItp() const;
    bool NewSubDataUsedByItp(CProduction_LINK* link);
    bool AddFuncUsedByItp(const std::string& name);
    bool AddVarUsedByItp(const std::string& name);

    // ---- look-ahead productions ----
    bool AddLookAheadStartProd(const std::string& name);
    bool IsLookAheadStartProd(CProduction_LINK* link) const;
    int LookAheadStartProdCount() const;
    CCoRange<LinkMap::const_iterator> LookAheadStartProds() const;
    bool HasTempNewStartProdForLA() const;
    CCoRange<LinkMap::const_iterator> TempNewStartProdForLA() const;
    void ClearTempNewStartProdForLA();
    bool NewSubDataForLookAhead(CProduction_LINK* link);
    bool RegisterByName(CProduction_LINK* link);
    CCoRange<LinkMap::const_iterator> LookAheadLinks() const;

    // ---- temporary links and the rest ----
    bool AddTempLink(CProduction_LINK* link);
    bool HasTempLinks() const;
    CCoRange<LinkMap::const_iterator> TempLinks() const;
    void ClearTempLinks();
    CMVErrorData* GetErrorData() const;

    // ---- scanner registry ----
    CMVIgnoreScanner* FindIgnoreRegexScanner(const std::string& text) const;
    bool InsertIgnoreRegexScanner(const std::string& text, CMVIgnoreScanner* scanner);
    CMVIgnoreScanner* FindIgnoreCharScanner(const std::string& text) const;
    bool InsertIgnoreCharScanner(const std::string& text, CMVIgnoreScanner* scanner);
    CMVLiteralScanner* FindLiteralScanner(const SScannerKey* key) const;
    // True: the store owns key and scanner from now on; false: both stay the caller's.
    bool InsertLiteralScanner(const SScannerKey* key, CMVLiteralScanner* scanner);
    CMVRegexScanner* FindRegexScanner(const SScannerKey* key) const;
    bool InsertRegexScanner(const SScannerKey* key, CMVRegexScanner* scanner);
    CMVSkipScanner* FindSkipScanner(CProduction_SKIP* skip) const;
    bool InsertSkipScanner(CProduction_SKIP* skip, CMVSkipScanner* scanner);
    CMVScanner* FindScanner(CMVIgnoreScanner* ignore, CMVLiteralScanner* literal,
                            CMVRegexScanner* regex, bool sameFirst, const CBSet* first,
                            const CBSet* dynSymnos, const std::string& inclusionName,
                            const SScannerSettings& settings = SScannerSettings()) const;
    void InsertScanner(CMVScanner* scanner);
    // Files every combined scanner again under its token set as it is now: a
    // scanner borrows its set, which may grow after the scanner was filed
    // (the completion of a sub-grammar's token sets, a later analysis).
    void RefileScanners();
    // How often the registry of combined scanners was filed again or emptied:
    // what `FindScanner` answered before a change of this count it may no
    // longer answer (insertions alone never change an earlier answer).
    uint64_t ScannerRefilings() const { return m_nScannerRefilings; }
    void SetGlobalScanner(CMVScanner* scanner);
    CMVScanner* GetGlobalScanner() const;
    void SetGlobalAnyScanner(CMVScanner* scanner);
    CMVScanner* GetGlobalAnyScanner() const;
    CMVIgnoreScanner* GetGlobalIgnoreScanner() const;
    CMVLiteralScanner* GetGlobalLiteralScanner() const;
    CMVRegexScanner* GetGlobalRegexScanner() const;
    // Completes the actual record's token sets and has the plug-in parse;
    // the two flags are accepted for the engine's calls and not used.
    void ParseGlobalScanner(bool separated = false, bool caseSensitive = false);
    // Frees the indexes that only look-ups while compiling read: the
    // combined scanners by parts and token set, the token table by text and
    // by name. Each is made again, in the same order, at its next use; a
    // finished compilation drops them before it makes the run tables.
    void ReleaseLookupIndexes();

    // ---- overlaps and melting ----
    CCoSubData* FindFirstSystemOf(CProduction_LINK* link) const;
    std::string FindFirstSystemnameOf(CProduction_LINK* link) const;
    void AddOverlap(CProduction_LINK* link);
    bool MeltOverlaps();
    CCoRange<std::vector<CProduction_LINK*>::const_iterator> MeltedStartrules() const;

    // ---- read-only ranges ----
    // Heads by name, entered by registrations outside look-ahead records.
    CCoRange<LinkMap::const_iterator> LinksByName() const;
    // Every production head numbered in the compilation, by number.
    CCoRange<std::map<int32_t, CProduction_LINK*>::const_iterator> LinksByNumber() const;
    CCoRange<std::vector<CProduction_T*>::const_iterator> TermVals() const;
    CCoRange<std::vector<CToken*>::const_iterator> Tokens() const;
    // The registered combined scanners, in order of insertion.
    CCoRange<std::vector<CMVScanner*>::const_iterator> Scanners() const;
    // The registered skip scanners, by their SKIP node.
    CCoRange<std::map<CProduction_SKIP*, CMVSkipScanner*>::const_iterator> SkipScanners() const;

    // ---- clearing ----
    void TermValClear();
    void ClearToken();
    void ClearMemberFunctions();
    void UsedByItpSubDataClear();
    void InclusionsSubDataClear();
    void LookAheadSubDataClear();
    void InclusionsClear();
    // Deletes the compile-time plug-in (the parse state forgets it first) and
    // every part scanner of the registry with its key.
    void ClearLocalScanner();

private:
    // Found by hash: tens of thousands of parts are usual, and a walk down an
    // ordered tree compares a set at every step; nothing reads them in order.
    using ScannerKeyMap =
        std::unordered_map<const SScannerKey*, CMVLiteralScanner*, ScannerKeyHash, ScannerKeyEqual>;
    using RegexKeyMap =
        std::unordered_map<const SScannerKey*, CMVRegexScanner*, ScannerKeyHash, ScannerKeyEqual>;

    // The three parts of a combined scanner, by identity: a wanted scanner
    // can only be one with the very parts asked for, so the search looks
    // among those alone.
    struct SScannerParts {
        const CMVIgnoreScanner* ignore;
        const CMVLiteralScanner* literal;
        const CMVRegexScanner* regex;
        bool operator==(const SScannerParts& other) const
        {
            return ignore == other.ignore && literal == other.literal && regex == other.regex;
        }
    };
    struct ScannerPartsHash {
        std::size_t operator()(const SScannerParts& parts) const noexcept;
    };
    // The parts and a hash of the token set: the key of the searches that
    // compare token sets.
    struct SScannerPartsAndSet {
        SScannerParts parts;
        std::size_t tokenSet;
        bool operator==(const SScannerPartsAndSet& other) const
        {
            return parts == other.parts && tokenSet == other.tokenSet;
        }
    };
    struct ScannerPartsAndSetHash {
        std::size_t operator()(const SScannerPartsAndSet& key) const noexcept;
    };
    // A group of registered scanners in order of insertion, as a list through
    // their places in `m_setScanners`: first and last place, -1 when empty.
    // Tens of thousands of groups of one or two scanners are usual, so a
    // group keeps no container of its own.
    struct SScannerGroup {
        int32_t first = -1;
        int32_t last = -1;
    };
    using ScannersByParts = std::unordered_map<SScannerParts, SScannerGroup, ScannerPartsHash>;
    using ScannersByPartsAndSet =
        std::unordered_map<SScannerPartsAndSet, SScannerGroup, ScannerPartsAndSetHash>;
    // Appends the scanner at `place` to `group`, whose list runs through `next`.
    static void AppendToGroup(SScannerGroup& group, std::vector<int32_t>& next, int32_t place);
    // Files the last scanner, at `place`, under its parts and token set, its
    // place in that list made.
    void FileScanner(int32_t place) const;
    // Files the scanners not yet filed under their parts alone (those from
    // `m_vNextSameParts.size()` on), in the order of insertion.
    void FileByPartsToEnd() const;
    // Files the scanner at `place` under its parts and token set.
    void FileByTokenSet(int32_t place) const;
    // Files every combined scanner again after `ReleaseLookupIndexes`, in
    // the order `InsertScanner` filed them.
    void FileScannersIfReleased() const;

    CCoSubData* RequireActual() const;
    // The parse state forgets the plug-in, which is then deleted.
    void DropPlugin();
    // Brings the text and name indexes of the token table up to the table's end.
    void IndexUsedLiteralTexts() const;
    void ForgetUsedLiteralTexts() const;
    // The first token of the table named `name`, or null.
    CToken* UsedTokenNamed(const std::string& name) const;

    // First, so that it outlives the inclusion nodes registered in it.
    CInclusionTable m_inclusionNumbers;
    uint64_t m_nNextSerial = 1;  // the serial of the next record made (`CCoSubData::GetSerial`)
    CCoSubData* m_pActualSubData = nullptr;              // borrowed: main or one of the three maps
    CMVApplData* m_pApplData;                            // borrowed
    ParseState* m_pParseState = nullptr;                 // borrowed
    CProduction_LINK* m_pDummyLink = nullptr;            // owned
    CCoSubData* m_pMainSubData = nullptr;                // owned
    CMVParseStatePlugin* m_pParseStatePlugin = nullptr;  // owned
    SubDataMap m_mUsedByItpSubData;                      // owned records, system type 2
    SubDataMap m_mInclusionSubData;                      // owned records, system type 1
    SubDataMap m_mLookAheadSubData;                      // owned records, system type 3
    LexicalStateMap m_mLexicalStates;                    // one entry per record
    std::vector<CProduction_LINK*> m_vTestLinks;         // links the store made itself
    std::vector<CProduction_LINK*> m_vLinkVals;          // every registration, in order
    std::vector<CProduction_T*> m_vTermVals;             // owned terminal nodes
    std::vector<CToken*> m_vTokens;                      // owned; token n at index n-1
    std::set<std::string> m_setFuncsUsedByItp;
    std::set<std::string> m_setVarsUsedByItp;
    LinkMap m_mTempLinks;                   // productions met since last taken
    LinkMap m_mTempNewStartProdsUsedByItp;  // waiting start productions
    LinkMap m_mTempNewStartProdsForInclusion;
    LinkMap m_mTempNewStartProdsForLA;
    // Absorbed record to absorbing record, ordered by the absorbed record's creation.
    struct SCreationLess {
        bool operator()(const CCoSubData* a, const CCoSubData* b) const;
    };
    std::map<CCoSubData*, CCoSubData*, SCreationLess> m_mOverlaps;
    std::map<int32_t, CProduction_LINK*> m_mLinksByNumber;
    int32_t m_nNextLinkNo = 1;
    int32_t m_nNextNodeNo = 6;
    LinkMap m_mSemanticLinks;
    std::vector<CToken*> m_vLiteralTokens;                   // borrowed from the table
    std::vector<CToken*> m_vRegexTokens;                     // borrowed from the table
    std::vector<CToken*> m_vDynamicTokens;                   // borrowed; the plug-in reads it
    std::vector<CMemberFunction*> m_vMemberFunctions;        // owned
    std::map<std::string, CProduction_INCL*> m_mInclusions;  // owned inclusion nodes
    CBSet m_AllTokensSet;
    CBSet m_AllLiteralSet;
    CBSet m_AllRegexSet;
    CBSet m_AllDynamicSet;
    CProduction_INCL* m_pGlobalInclusion = nullptr;  // borrowed from `m_mInclusions`
    std::map<std::string, DependencySet> m_mDependencies;
    std::map<int32_t, CProduction_NT*> m_mNTermVals;                  // borrowed; records own them
    std::map<std::string, CMVIgnoreScanner*> m_mIgnoreCharScanners;   // owned
    std::map<std::string, CMVIgnoreScanner*> m_mIgnoreRegexScanners;  // owned
    ScannerKeyMap m_mLiteralScanners;                                 // keys and scanners owned
    RegexKeyMap m_mRegexScanners;                                     // keys and scanners owned
    std::map<CProduction_SKIP*, CMVSkipScanner*> m_mSkipScanners;     // scanners owned
    // The combined scanners in order of insertion (the order `FindScanner` walks).
    std::vector<CMVScanner*> m_setScanners;  // owned
    // The same scanners grouped by their parts and token sets, each group in
    // order of insertion, and as a set for the membership test of
    // `InsertScanner`. A scanner's parts are final when it is inserted; its
    // borrowed token set may still grow, and whatever grows it files the
    // scanners again (`RefileScanners`).
    // Mutable: made again by the first look-up after `ReleaseLookupIndexes`.
    mutable ScannersByParts m_mScannersByParts;
    mutable ScannersByPartsAndSet m_mScannersByPartsAndSet;
    // By place in `m_setScanners`: the next place of the same parts, and of
    // the same parts and token set hash; -1 ends a group. The grouping by
    // parts covers the first `m_vNextSameParts.size()` scanners only, and
    // `FileByPartsToEnd` brings it up to the end before it is read.
    mutable std::vector<int32_t> m_vNextSameParts;
    mutable std::vector<int32_t> m_vNextSameSet;
    mutable std::unordered_set<const CMVScanner*> m_setScannerMembers;
    mutable bool m_bScannersReleased = false;  // the four above are empty until filed again
    uint64_t m_nScannerRefilings = 0;          // see `ScannerRefilings`
    // The first literal token of the table per literal text, exactly and with
    // the text in capitals (the case-blind comparison compares capitals), for
    // `FindUsedTokenToText`. Filled lazily from the table's first
    // `m_nIndexedTokens` entries; tokens never change their text once in the table.
    mutable std::unordered_map<std::string, CToken*> m_mUsedLiteralTexts;
    mutable std::unordered_map<std::string, CToken*> m_mUsedLiteralTextsCi;
    // The first token of the table per name, for `FindToken`, filled with the two above.
    mutable std::unordered_map<std::string, CToken*> m_mUsedTokenNames;
    mutable std::size_t m_nIndexedTokens = 0;
    CMVErrorData* m_pErrorData;   // borrowed
    bool m_bTokensAdded = false;  // a named literal added a project token
    LinkMap m_mLinksByName;
    LinkMap m_mLookAheadLinksByName;
    LinkMap m_mStartProdsUsedByItp;
    LinkMap m_mInclusionStartProds;
    LinkMap m_mLookAheadStartProds;
};
