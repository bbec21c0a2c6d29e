// `CVisitorCompIsAtRuleEnd`: has every call, terminal, SKIP and ANY node
// compute whether its rule can end right after it (`CompIsAtRuleEnd`). It
// needs the follow nodes and the nullability of all nodes.
// Invariants: the successors of a node are marked before the node itself;
// while the body of a repetition (or of a counted repetition with a least
// count above 0) is walked, that node's loop count is raised by one, so that
// queries from inside the body see the loop as entered.
// Ownership: owns nothing; the marks go into the nodes.
#pragma once

#include <cstddef>
#include <vector>

#include "grammar/productionsvisitor.h"

class CVisitorCompIsAtRuleEnd : public CProductionVisitor {
public:
    CVisitorCompIsAtRuleEnd();
    ~CVisitorCompIsAtRuleEnd() override;

    // Each does the node's own work (its nested chains, then its own mark);
    // the chain is walked by `MarkChain` from its end, so a long chain costs
    // no stack.
    void Visit(CProduction* node) override;
    void Visit(CProduction_COND* node) override;
    void Visit(CProduction_LINK* node) override;
    void Visit(CProduction_NT* node) override;
    void Visit(CProduction_ALT* node) override;
    void Visit(CProduction_OPT* node) override;
    void Visit(CProduction_OREP* node) override;
    void Visit(CProduction_REP* node) override;
    void Visit(CProduction_T* node) override;
    void Visit(CProduction_IF* node) override;
    void Visit(CProduction_BR* node) override;
    void Visit(CProduction_SEM* node) override;
    void Visit(CProduction_INCL* node) override;
    void Visit(CProduction_COUNT* node) override;
    void Visit(CProduction_SKIP* node) override;
    void Visit(CProduction_ANY* node) override;

    // One rule, when the compiler progress lets the work go on.
    virtual void operator()(CProduction* rule);

    // Visits the chain from `first`, its last node first, and every chain
    // nested in it, on a stack of the heap. A chain nested deeper than the
    // graph nesting limit is refused with `CWhatError` "production graph
    // nested too deeply (limit is N)".
    void MarkChain(CProduction* first);

private:
    // A nested chain noted by a visit.
    struct SNested {
        CProduction* first;
        CProduction* loop;
    };

    // Notes a nested chain, one level down, for the walk to take up after
    // the visit; `loop`, when not null, has its loop count raised while the
    // chain is walked.
    void MarkNested(CProduction* first, CProduction* loop);

    // A chain under way in `MarkChain`.
    struct SChain {
        CProduction* first = nullptr;
        CProduction* loop = nullptr;  // raised while the chain is walked; null: none
        bool started = false;
        std::vector<CProduction*> nodes;  // the chain, its last node first
        std::vector<bool> breakGraphs;    // each node's `BreakGraph` answer
        std::size_t next = 0;             // the place in `nodes` to visit next
    };

    // Notes a chain to walk above the ones under way.
    void PushChain(CProduction* first, CProduction* loop);

    std::vector<SNested> m_nested;  // noted by the node visited last, in walk order
    // The chains under way, innermost last: the first `m_depth` entries.
    // The entries above are kept with their node lists' room, so that the
    // walks of a grammar's thousands of chains take fewer blocks.
    std::vector<SChain> m_chains;
    std::size_t m_depth = 0;

    // The `BreakGraph` answer of the node being visited: found for the whole
    // chain in one walk, not by each node along the rest of the chain.
    bool m_bBreakGraph = false;
};
