// `CVisitorMakeScanner`: the scanner construction. Gives every parse position
// of a sub-grammar the scanner it reads its next token with, after the
// analysis has put the next sets into the nodes.
//
// For a start rule the engine first has it build the sub-grammar's two global
// scanners (`MakeGlobalScanners`); then rule heads accept it and it walks
// their graphs, giving every terminal, call, any-token node and some heads a
// combined scanner for the tokens that may come next, and where a SKIP comes
// next that SKIP's skip scanner. An inclusion node gets a scanner for the
// start of its rule (`MakeInclusionScanner`). Every part and combined scanner
// is first looked for in the compile store's registry, so each distinct one
// exists once; which parts a scanner gets, and whether they are the global
// ones, follows the project's and a rule's local scanner options.
// A node that already has a scanner keeps it. A node expecting ANY in a
// sub-grammar without a global ANY scanner (no tokens and nothing to
// ignore) stays without scanner and skip scanner.
// Invariants: a copy walks with its own set of visited rules; faults in the
// user's ignore options raise `CMVTokenError`, broken assumptions
// `CWhatErrorInternal`; nothing here catches either.
// Ownership: the registry owns every scanner from its insertion on; the
// visitor owns nothing but its visited set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/bset.h"
#include "grammar/productionsvisitor.h"

class CCoData;
class CMVApplData;
class CMVIgnoreScanner;
class CMVLiteralScanner;
class CMVRegexScanner;
class CMVScanner;
class CMVSkipScanner;

// The scanner options in force for one rule (or the whole project).
struct SScannerOptions {
    bool useGlobalLiteralScanner = false;
    bool useGlobalRegexScanner = false;
    bool useGlobalIgnore = true;
    bool ignoreWhiteSpace = false;
    bool useIgnoreRegex = false;
    std::string ignoreChars;    // read when `useIgnoreRegex` is false
    std::string ignoreRegex;    // read when `useIgnoreRegex` is true
    bool caseSensitive = true;  // ignore case is its negation throughout
    bool separated = true;
    bool testAllLiterals = false;
    bool testAllLiteralsAlways = false;
    bool testAllRegexsAlways = false;
    bool noAnyFailAlt = true;
    bool laTokenBuffer = true;  // every scanner tries all dynamic tokens
    std::string inclusionName;

    bool IgnoreCase() const { return !caseSensitive; }
};

class CVisitorMakeScanner : public CProductionVisitorLinkParam {
public:
    CVisitorMakeScanner(CMVApplData* project, CCoData* store);
    CVisitorMakeScanner(const CVisitorMakeScanner& other);
    CVisitorMakeScanner& operator=(const CVisitorMakeScanner&) = delete;
    ~CVisitorMakeScanner() override;

    // Each visit takes the node and the rule head it belongs to and answers true.
    bool Visit(CProduction* node, CProduction_LINK* rule) override;
    bool Visit(CProduction_COND* node, CProduction_LINK* rule) override;
    bool Visit(CProduction_LINK* node, CProduction_LINK* rule) override;
    bool Visit(CProduction_NT* node, CProduction_LINK* rule) override;
    bool Visit(CProduction_ALT* node, CProduction_LINK* rule) override;
    bool Visit(CProduction_OPT* node, CProduction_LINK* rule) override;
    bool Visit(CProduction_OREP* node, CProduction_LINK* rule) override;
    bool Visit(CProduction_REP* node, CProduction_LINK* rule) override;
    bool Visit(CProduction_T* node, CProduction_LINK* rule) override;
    bool Visit(CProduction_IF* node, CProduction_LINK* rule) override;
    bool Visit(CProduction_BR* node, CProduction_LINK* rule) override;
    bool Visit(CProduction_SEM* node, CProduction_LINK* rule) override;
    bool Visit(CProduction_INCL* node, CProduction_LINK* rule) override;
    bool Visit(CProduction_COUNT* node, CProduction_LINK* rule) override;
    bool Visit(CProduction_SKIP* node, CProduction_LINK* rule) override;
    bool Visit(CProduction_ANY* node, CProduction_LINK* rule) override;

    // Walks the rule of `head` (null: nothing) with the head as its rule.
    void operator()(CProduction_LINK* head);

    // Builds and registers the global scanner and the global ANY scanner of
    // the actual sub-grammar and completes its token sets.
    void MakeGlobalScanners(const std::string& startRuleName);
    // Gives `node` its next scanner (and skip scanner); false only when the
    // compiler progress said stop, then nothing is built.
    bool MakeScanner(CProduction* node, CProduction_LINK* rule);
    // Gives an inclusion node the scanner of its rule's start, attached to it.
    void MakeInclusionScanner(CProduction_INCL* node);

    // ---- the steps ----
    // The options in force for the scanners of `rule`'s nodes (null: the
    // project's); read from the options once per rule with options of its
    // own and once for all the others. Valid until the next call.
    const SScannerOptions& GetScannerOptions(CProduction_LINK* rule) const;
    CMVScanner* MakeGlobalScanner(const std::string& name, bool bAny, bool bGlobal);
    CMVScanner* GetScanner(CProduction* node, CProduction_LINK* rule, bool bInclusion);
    CMVLiteralScanner* GetLiteralScanner(const CBSet& tokens, bool useGlobal,
                                         bool testAllLiteralsAlways, bool ignoreCase);
    CMVRegexScanner* GetRegexScanner(const CBSet& tokens, bool useGlobal, bool testAllRegexsAlways,
                                     bool separated, bool ignoreCase);
    // The project form: no part for empty ignore characters.
    CMVIgnoreScanner* GetIgnoreScanner(bool useIgnoreRegex, const std::string& chars,
                                       const std::string& pattern);
    // The rule form: the global part, or one of the rule's own (also for
    // empty characters).
    CMVIgnoreScanner* GetIgnoreScanner(CProduction_LINK* rule, bool useGlobalIgnore,
                                       bool useIgnoreRegex, const std::string& chars,
                                       const std::string& pattern);
    CMVSkipScanner* GetSkipScanner(int32_t skipSym, bool separated, bool ignoreCase);

private:
    // The shared last step of `GetScanner` and `MakeGlobalScanner`: the
    // registry's equal scanner, or a new one; none without parts and
    // dynamic tokens.
    CMVScanner* CombinedScanner(const std::string& name, const CBSet* tokens, const CBSet& dynamic,
                                const SScannerOptions& options, CMVIgnoreScanner* ignore,
                                CMVLiteralScanner* literal, CMVRegexScanner* regex);
    // Both ignore forms once the pattern or the characters are chosen;
    // `missingId` is the detail of an ignore pattern naming no token.
    CMVIgnoreScanner* MakeIgnoreScanner(bool useIgnoreRegex, const std::string& chars,
                                        const std::string& pattern, int32_t missingId,
                                        const std::string& ruleName, bool emptyCharsToo);
    // The ANY case of `MakeScanner` and `MakeInclusionScanner`.
    void UseAnyScanner(CProduction* node);
    // Walks a chain from `first` (null: nothing). Called while a walk runs,
    // it only lists the chain there, to be walked before the rest of the
    // chain whose node listed it: the walk is a loop over a list of chains,
    // so neither nesting nor a chain of calls deepens the stack.
    void WalkChain(CProduction* first, CProduction_LINK* rule);
    // `node->CompBreak()` for a node that a running walk met in `rule`'s
    // chains; left out where the rule holds no BREAK or EXIT, whose nodes all
    // answer no and keep what they have.
    void CompBreakOf(CProduction* node, CProduction_LINK* rule);
    // Whether a BREAK or EXIT lies anywhere in `rule`'s body, nested chains
    // included, called rules not; found once per rule.
    bool RuleHoldsBreak(CProduction_LINK* rule);

    // A chain still to be walked: its next node and its rule.
    struct SChainToWalk {
        CProduction* next;
        CProduction_LINK* rule;
    };

    CMVApplData* m_pProject;                         // borrowed
    CCoData* m_pStore;                               // borrowed
    std::set<CProduction_LINK*> m_visitedRules;      // rules walked by this visitor
    std::vector<SChainToWalk>* m_pChains = nullptr;  // the running walk's list; null: none runs
    std::unordered_map<const CProduction_LINK*, bool> m_ruleBreaks;  // `RuleHoldsBreak` found
    // `GetScannerOptions` read from the project's and the rule's options.
    SScannerOptions ReadScannerOptions(CProduction_LINK* rule) const;
    // The options in force for one rule, with the option words they were
    // read under.
    struct SKeptOptions {
        SScannerOptions options;
        uint32_t projectWord = 0;
        uint32_t ruleWord = 0;
        bool local = false;  // the rule had options of its own
        bool read = false;
        uint32_t reading = 0;  // which reading of this visitor's the options are
    };
    // `GetScannerOptions` with the reading the options come from.
    const SKeptOptions& KeptOptions(CProduction_LINK* rule) const;
    // The options in force per rule with options of its own (null: the
    // project's, which the other rules read under), read once while
    // the option words stay: they are read by name, and every node of a rule
    // asks for them.
    mutable std::unordered_map<const CProduction_LINK*, SKeptOptions> m_optionsOfRule;
    mutable uint32_t m_optionReadings = 0;  // readings of options so far
    // A combined scanner `GetScanner` chose, with what it was chosen for:
    // the options' reading, the inclusion form and the node's token set. The
    // parts and the registry's answer depend on nothing else while the visitor
    // lives (the store's token sets are final before scanners are made) and
    // the registry is not filed again, so a node with the same three takes the
    // scanner chosen before instead of building the parts' keys and asking
    // the registry again.
    struct SChosenScanner {
        const SKeptOptions* kept;
        uint32_t reading;
        bool inclusion;
        CBSet tokens;
        CMVScanner* scanner;  // may be null: no parts
    };
    // By the token set's hash, found with one hash of the node's set and
    // set compares only within it; emptied when the store's registry was
    // filed again, which may change the registry's answers.
    std::unordered_multimap<std::size_t, SChosenScanner> m_chosenScanners;
    uint64_t m_chosenAtRefiling = 0;  // the store's count of refilings the choices hold for
};
