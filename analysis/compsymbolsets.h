// `CCompSymbolSets`: the grammar analysis of one compilation with every pass
// (see compsymbolsetsbase.h for the pipeline). Each member runs one pass
// over a rule list of the compile store; the node kinds do the per-node
// work, the members fix what is walked, in which order, how often, and the
// closure of the rules' united FOLLOW sets.
// Invariants: the ok flag of the second operation is written once, just
// before the LL(1) check, and left untouched when the operation stops earlier.
// Ownership: as the base; no state between calls.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "analysis/compsymbolsetsbase.h"

class CProduction;

class CCompSymbolSets : public CCompSymbolSetsBase {
public:
    using VisitedRules = std::set<CProduction*>;

    CCompSymbolSets(CCoData* coData, CMVErrorData* errors,
                    CCompilerProgressAbstr* progress = nullptr);
    ~CCompSymbolSets() override;

    bool CompSymbolSets(bool bAll) override;
    bool CompSymbolSets(bool bIsNullableWarning, bool bStartSuccNullableWarning,
                        bool bNoSkipFailAlt, bool bNoAnyFailAlt, bool bComplete,
                        bool* pOk) override;

    // ---- the passes, in the order they run ----
    bool CompAllNullable(bool bAll);
    void CompAtRuleEnd(bool bAll);
    // Warning 77 for the registered rules that can derive the empty text.
    void CheckNTermNullable();
    // Error 32 for every circular rule; answers how many diagnostics it added.
    int CheckCircular();
    // Every ANY node of the current sub-grammar starts with all its tokens.
    void SetupAnys();
    void CompNTFirstSets();
    void CompNTFollowSets();
    // Unites into `x`'s united FOLLOW set the FOLLOW sets of every rule at
    // whose end `x` stands, directly or through a chain of such rules; `s`
    // is the rule at which the outer call started. Walks with an explicit
    // stack, so a chain of any length costs no stack.
    void Complete(CProduction_LINK* x, CProduction_LINK* s, VisitedRules& visited);
    void CompAnySets(bool bFirst);
    void CompSkipSyms();
    void CompNodeFirstSets();
    bool CompleteGraph(bool bComplete);
    bool CompAllNextSets();
    bool CompBreakNext();
    void CompSkipSets(bool bNoSkipFailAlt);
    bool CheckLL1(bool bStartSuccNullableWarning, bool* pOk);

private:
    // The registered rules by rule number, with their place in the list.
    using RuleIndex = std::map<int32_t, std::pair<size_t, CProduction_LINK*>>;
    static RuleIndex IndexOf(const std::vector<CProduction_LINK*>& rules);
    void Complete(CProduction_LINK* x, CProduction_LINK* s, VisitedRules& visited,
                  const RuleIndex& index);
    // The rules in an order in which every rule comes after the rules it
    // calls (within a cycle of calls, after those its walk met first), so
    // that the set walks that follow calls find the called rules done.
    static std::vector<CProduction_LINK*> CalleesFirst(const std::vector<CProduction_LINK*>& rules);
    // The two FIRST passes over the registered rules in that order, found
    // once for both: no pass between them changes a call.
    void CompNTFirstSets(const std::vector<CProduction_LINK*>& calleesFirst);
    void CompNodeFirstSets(const std::vector<CProduction_LINK*>& calleesFirst);
    // Takes EPS out of the FIRST sets of the current sub-grammar's nodes
    // and rules that have no empty alternative.
    void CleanUpEps();
};
