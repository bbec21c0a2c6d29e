// `CVisitorCompleteGraph`: the pass that completes the production graphs for
// the run time once the FIRST and FOLLOW sets of rules and nodes are known.
//
// It walks every rule and every nested branch and fills the decision table of
// each alternatives node (`CProduction_ALT::AddAlternative`): every token an
// alternative can begin with goes to the earliest of the second and later
// alternatives that expects it, the first alternative takes only what none of
// the others claimed, and an empty alternative ends up under EPS. On the way an
// alternatives node whose first alternative leads with an any-token node takes
// that node's debug FIRST set into its own FIRST set.
// Invariants: the pass reports no diagnostics; a loop count it raises around a
// repetition's body is lowered again, also when an exception passes.
// Ownership: the pass owns nothing; the tables it fills belong to the nodes.
// Not the pass that computes the sets it reads (see the nullability and FIRST/FOLLOW passes).
#pragma once

#include <vector>

#include "foundation/bset.h"
#include "grammar/productionsvisitor.h"

class CMVErrorData;
class CProduction_ALT;
class CProduction;

class CVisitorCompleteGraph : public CProductionVisitorLinkParam {
public:
    // `complete`: the driver's flag, handed on to the branch passes and not read.
    CVisitorCompleteGraph(CMVErrorData* diagnostics, bool complete);
    ~CVisitorCompleteGraph() override;

    bool Visit(CProduction* node, CProduction_LINK* head) override;
    bool Visit(CProduction_COND* node, CProduction_LINK* head) override;
    bool Visit(CProduction_LINK* node, CProduction_LINK* head) override;
    bool Visit(CProduction_NT* node, CProduction_LINK* head) override;
    bool Visit(CProduction_ALT* node, CProduction_LINK* head) override;
    bool Visit(CProduction_OPT* node, CProduction_LINK* head) override;
    bool Visit(CProduction_OREP* node, CProduction_LINK* head) override;
    bool Visit(CProduction_REP* node, CProduction_LINK* head) override;
    bool Visit(CProduction_T* node, CProduction_LINK* head) override;
    bool Visit(CProduction_IF* node, CProduction_LINK* head) override;
    bool Visit(CProduction_BR* node, CProduction_LINK* head) override;
    bool Visit(CProduction_SEM* node, CProduction_LINK* head) override;
    bool Visit(CProduction_INCL* node, CProduction_LINK* head) override;
    bool Visit(CProduction_COUNT* node, CProduction_LINK* head) override;
    bool Visit(CProduction_SKIP* node, CProduction_LINK* head) override;
    bool Visit(CProduction_ANY* node, CProduction_LINK* head) override;

    // Completes the graph of one rule; always true.
    bool operator()(CProduction_LINK* head);
    // Walks one sequence from `first` and every branch nested in it; answers
    // the node its walk noted first.
    CProduction* GenGraph(CProduction* first, CProduction_LINK* head);
    // The tokens expected at the start of a branch beginning with `node`
    // (null: an empty branch); true when `head`'s FOLLOW set was added.
    static bool CompExpected(CBSet& result, CProduction* node, CProduction_LINK* head);

private:
    // A branch of the node being visited, walked once the visit is over:
    // `owner`'s sequence from `first`. The loop is raised while the branch is
    // walked (null: none). With `table`, the branch's first noted node goes
    // into `table` under `expected` once the branch is complete (only when
    // `expected` is not empty, unless `always`).
    struct SBranch {
        CProduction* owner = nullptr;
        CProduction* first = nullptr;
        CProduction* loop = nullptr;
        CProduction_ALT* table = nullptr;
        CBSet expected;
        bool always = false;
    };

    // The body of a structure, with the structure's loop count raised when `asLoop`.
    void CompleteBody(CProduction* node, bool asLoop);
    // Notes a branch of the node being visited (see `SBranch`).
    void AddBranch(SBranch branch);

    CMVErrorData* m_pErrorData;        // borrowed; handed on, the pass adds nothing
    CProduction* m_pParent = nullptr;  // owner of the sequence being walked
    CProduction* m_pActual = nullptr;  // node visited last
    std::vector<SBranch> m_branches;   // branches of the node being visited, in walk order
    bool m_bComplete;                  // the driver's flag; not read
};
