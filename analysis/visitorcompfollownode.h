// `CVisitorCompFollowNode`: gives the last node of every chain its follow
// node, the node reached when the chain has ended, so that a node's
// successor is its next sibling or, at the end of its chain, its follow node.
// The last node of a rule body gets null, that of an alternative, option or
// IF branch the node after the structure (or the structure's own follow),
// that of a loop body the loop node; a BREAK gets the node after its
// innermost loop (or that loop's follow). An EXIT gets none.
// Invariants: the break stack holds one list per loop whose body is being
// walked and is empty before and after every rule.
// Ownership: the stack's lists are the visitor's, the nodes are not.
// Not the BREAK successors' token sets: those come with the next sets.
#pragma once

#include <vector>

#include "grammar/productionsvisitor.h"

class CVisitorCompFollowNode : public CProductionVisitorProdPtr {
public:
    CVisitorCompFollowNode();
    ~CVisitorCompFollowNode() override;

    // Each does the node's own work with `follow` the follow node of its
    // chain and answers whether its chain goes on after it (false only for
    // BREAK and EXIT); the chain itself is walked by `FollowChain`, which
    // gives the last node its follow node, so a long chain costs no stack.
    bool Visit(CProduction* node, CProduction* follow) override;
    bool Visit(CProduction_COND* node, CProduction* follow) override;
    bool Visit(CProduction_LINK* node, CProduction* follow) override;
    bool Visit(CProduction_NT* node, CProduction* follow) override;
    bool Visit(CProduction_ALT* node, CProduction* follow) override;
    bool Visit(CProduction_OPT* node, CProduction* follow) override;
    bool Visit(CProduction_OREP* node, CProduction* follow) override;
    bool Visit(CProduction_REP* node, CProduction* follow) override;
    bool Visit(CProduction_T* node, CProduction* follow) override;
    bool Visit(CProduction_IF* node, CProduction* follow) override;
    bool Visit(CProduction_BR* node, CProduction* follow) override;
    bool Visit(CProduction_SEM* node, CProduction* follow) override;
    bool Visit(CProduction_INCL* node, CProduction* follow) override;
    bool Visit(CProduction_COUNT* node, CProduction* follow) override;
    bool Visit(CProduction_SKIP* node, CProduction* follow) override;
    bool Visit(CProduction_ANY* node, CProduction* follow) override;

    // One rule, when the compiler progress lets the work go on.
    void operator()(CProduction* rule);
    // Gives the BREAK nodes of the innermost loop `node` as follow node and
    // closes that loop's list; nothing with an empty stack.
    void SetFollowOfBreaks(CProduction* node);

    // Walks the chain from `first` whose follow node is `follow`, and every
    // chain nested in it, on a stack of the heap. A chain nested deeper than
    // the graph nesting limit is refused with `CWhatError` "production graph
    // nested too deeply (limit is N)".
    void FollowChain(CProduction* first, CProduction* follow);

private:
    // A step of the walk: the rest of a chain from `node` whose follow node is
    // `follow`, or (`loopEnd`) the close of the loop `node` after its body.
    struct SStep {
        CProduction* node;
        CProduction* follow;
        int level;  // nested chains around the chain
        bool loopEnd;
    };

    // Notes a nested chain, one level down, for the walk to take up after the visit.
    void FollowNested(CProduction* first, CProduction* follow);
    // The loop treatment of a loop node with follow `follow`: its body
    // chains, then the close of its BREAK list, noted for the walk.
    void Loop(CProduction* node, CProduction* follow);

    std::vector<SStep> m_steps;   // the steps under way, innermost last
    std::vector<SStep> m_nested;  // noted by the node visited last, in walk order

    std::vector<std::vector<CProduction*>> m_vBreakStack;  // innermost loop last; nodes borrowed
};
