// `CVisitorCheckLL1`: the last check of the analysis of a sub-grammar. With
// every set computed, it reports where one token of look-ahead does not
// decide the interpreted grammar.
//
// Findings, each a diagnostic of the grammar message table: tokens that start
// several alternatives (62), a nullable body in an option (122, warning) or a
// repetition (57), tokens that start a nullable structure and also follow it
// (60, warning, under the option "StartSuccNullableWarning"), empty ANY and
// SKIP nodes (52, 53), SKIP or ANY tokens in a skip set (27), tokens that can
// also start the inclusion (91), and a rule ending in ANY whose callers expect
// different continuations (123, 124). The error kinds clear the ok flag.
// Invariants: the check changes no node (a repetition's loop count is raised
// and lowered again around its checks) and never stops the analysis; the
// start flag of a sequence is true until a node passed ends its start.
// Ownership: the check owns nothing; diagnostics go to the caller's list.
// Nested branches are checked from a stack of the heap, so nesting costs no
// C++ stack; the rule text's nesting limit bounds it.
#pragma once

#include <string>
#include <vector>

#include "grammar/productionsvisitor.h"

class CBSet;
class CCoData;
class CMVErrorData;
class CProduction;

class CVisitorCheckLL1 : public CProductionVisitorLinkParam {
public:
    // The conflict kinds; the number is what `LL1Error` and `CheckSets` take.
    enum EConflict : int {
        kSeveralAlternatives = 1,    // 62
        kStartAndSuccessor = 2,      // 60, a warning
        kEmptyAny = 3,               // 52
        kEmptySkip = 4,              // 53
        kSkipTokenInSkipSet = 5,     // 27
        kNullableOption = 6,         // 122, a warning
        kNullableOptRepetition = 7,  // 57
        kNullableRepetition = 8,     // 57
        kInclusionStart = 9,         // 91
        kAnyEndSkipSymbols = 12,     // 124
        kAnyEndNextSets = 13,        // 123
    };

    // `startSuccDefault`: the project's "StartSuccNullableWarning", used for
    // rules without local options; `ok` is cleared by the error kinds.
    CVisitorCheckLL1(CMVErrorData* diagnostics, CCoData* store, bool startSuccDefault, bool start,
                     bool* ok);
    ~CVisitorCheckLL1() override;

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

    // Checks one rule; a null head is passed over.
    void operator()(CProduction_LINK* rule);
    // Checks one sequence from `first`; answers its start flag.
    bool CheckLL1(CProduction* first, CProduction_LINK* rule);
    // Successor form: the body against the node's next sibling or follow node.
    void CheckStartAndSuccOfNullable(CProduction* node, CProduction_LINK* rule);
    // Pair form: `body`'s start against what `successor` expects.
    void CheckStartAndSuccOfNullable(CProduction* node, CProduction* body, CProduction* successor,
                                     CProduction_LINK* rule);
    // End form: a structure that can end the rule against the rule's FOLLOW sets.
    void CheckStartAndSuccOfNullableAtEnd(CProduction* node, CProduction_LINK* rule);
    // Reports the tokens of `a` ∩ `b` as a conflict of `type`.
    void CheckSets(int type, CProduction_LINK* rule, const std::string& ruleName, int32_t position,
                   const CBSet& a, const CBSet& b);
    void LL1Error(int type, CProduction_LINK* rule, const std::string& ruleName, int32_t position,
                  const CBSet& tokens);
    void LL1Error(int type, CProduction_LINK* rule, const std::string& ruleName, int32_t position,
                  const std::string& text);
    // The tokens that can be read at `node` (null: at the end of the rule).
    static void CompExpected(CBSet& result, CProduction* node, CProduction_LINK* rule);

private:
    // A structure whose branches are checked: once they are, its end form
    // is checked and `loop` (null: none), raised by its visit, is lowered.
    struct SFinish {
        CProduction* node = nullptr;
        CProduction* loop = nullptr;
    };

    // Notes the branch from `first` of the structure being visited, checked
    // after the visit; the start flag takes its answer.
    void CheckNested(CProduction* first, CProduction_LINK* rule);
    // Notes the structure being visited as the one to finish after its branches.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the structure, then its loop
    void Finish(CProduction* node, CProduction* loop);
    // The names of the tokens of `tokens`, in ascending number, joined by ", ".
    std::string TokenNames(const CBSet& tokens) const;
    // Type 9 for a terminal's token or for ANY (`isAny`: without the start-rule exemption).
    void CheckInclusion(CProduction* node, int32_t token, bool isAny, CProduction_LINK* rule);
    // The checks of a rule that can end in an ANY node.
    void CheckAnyAtRuleEnd(CProduction_ANY* node);
    // The option and loop kinds: nullable body of `type` (0: none), the successor
    // form, and the end form once the body is checked (then `loop` is lowered).
    bool CheckStructure(CProduction* node, int type, CProduction_LINK* rule,
                        CProduction* loop = nullptr);

    CMVErrorData* m_pErrorData;          // borrowed; receives the diagnostics
    CCoData* m_pCoData;                  // borrowed; token names, inclusion, start rule, calls
    bool m_bStartSuccDefault;            // "StartSuccNullableWarning" of the project
    bool m_bStart;                       // the current sequence has not passed its start yet
    bool* m_pOk;                         // borrowed; cleared by an error
    std::vector<CProduction*> m_nested;  // branches of the structure being visited, in order
    SFinish m_finish;                    // the structure being visited; none: not one
};
