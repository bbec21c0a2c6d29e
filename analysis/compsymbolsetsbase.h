// `CCompSymbolSetsBase`: the grammar analysis of one compilation, first half.
//
// The analysis pipeline. The engine makes one analysis object per engine
// (`CCompSymbolSets`), calls the first `CompSymbolSets(bAll)` once to prepare
// the graphs and then the second `CompSymbolSets(...)` once per sub-grammar,
// after making it the compile store's current one:
//   1. graph check (every rule has a body) and graph generation
//      (`CVisitorGenGraph`: parents, successor flags, names);
//   2. derivation check (`CVisitorCheckDeriveTerminals`, `CFOFillErrors`: 31, 29);
//   3. follow nodes (`CVisitorCompFollowNode`), nullability, rule-end marks;
//   4. per sub-grammar: nullable warnings (77), circularity (32), FIRST and
//      FOLLOW of the rules, ANY sets, skip symbols, node FIRST sets, graph
//      completion, next sets, BREAK successors, skip sets, EPS clean-up, the
//      ok flag and the LL(1) check.
// A step that finds the grammar unusable, or a stop asked at the compiler
// progress display, ends the analysis with false; whether a check added
// diagnostics is measured by the list's count before and after it.
// Ownership: the object keeps only its three pointers, none owned; every
// result lives in the nodes, the compile store or the diagnostic list, and
// each pass object lives on the stack for one pass.
// Not the scanner construction, which is built from the sets afterwards.
#pragma once

#include <string>
#include <vector>

class CCoData;
class CCompilerProgressAbstr;
class CMVErrorData;
class CProduction_LINK;

class CCompSymbolSetsBase {
public:
    // `progress` is the compilation's compiler progress, asked by every pass
    // that can be stopped; null: no display, never stopped.
    CCompSymbolSetsBase(CCoData* coData, CMVErrorData* errors,
                        CCompilerProgressAbstr* progress = nullptr);
    CCompSymbolSetsBase(const CCompSymbolSetsBase&) = delete;
    CCompSymbolSetsBase& operator=(const CCompSymbolSetsBase&) = delete;

    // The virtual operations, in this order.
    virtual ~CCompSymbolSetsBase();
    // Prepares the graphs of the rules of the compilation (`bAll`) or of the
    // current sub-grammar; false when the analysis must stop.
    virtual bool CompSymbolSets(bool bAll);
    // The symbol sets and checks of the current sub-grammar; the base only
    // answers false.
    virtual bool CompSymbolSets(bool bIsNullableWarning, bool bStartSuccNullableWarning,
                                bool bNoSkipFailAlt, bool bNoAnyFailAlt, bool bComplete, bool* pOk);

    // The compilation's compiler progress from now on (null: none).
    void SetProgress(CCompilerProgressAbstr* progress) { m_pProgress = progress; }

    // Steps the compiler progress display while it runs; false: the user
    // asked to stop. Without a running display, true.
    bool ProgressStep();
    // The engine text `id` in the current language.
    std::string GetString(int id);
    // True when rules that cannot derive terminals were reported (31).
    bool CheckDeriveTerminals(bool bAll);
    void CompAllFollowNodes(bool bAll);

protected:
    // The rule lists of the passes. Every rule numbered in the compile store,
    // in numbering order.
    std::vector<CProduction_LINK*> CompilationRules() const;
    // The rules first numbered while the current sub-grammar was current;
    // none without a current sub-grammar.
    std::vector<CProduction_LINK*> OwnRules() const;
    // The rules registered in the current sub-grammar; raises the store's
    // internal error without one.
    std::vector<CProduction_LINK*> RegisteredRules() const;
    // The compilation's rules with `bAll`, else the registered ones.
    std::vector<CProduction_LINK*> RulesOf(bool bAll) const;
    // Shows `id` as the progress display's sub title.
    void ShowTitle(int id);

    CCoData* m_pCoData;                   // not owned
    CMVErrorData* m_pErrorData;           // not owned
    CCompilerProgressAbstr* m_pProgress;  // the compilation's; not owned; may be null
};
