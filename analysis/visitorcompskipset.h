// `CVisitorCompSkipSet`: the pass that tells each skip and any-token node
// what its predecessor could meet at that position instead.
//
// It walks every rule from its head in text order, following calls while a
// predecessor is pending, and for each skip or any-token node looks at the
// node that stands right before it in the walk: the predecessor's next set
// joins the node's alternatives set (for an any-token node without ANY), a
// nullable predecessor's follow set joins its skip set, and a predecessor
// followed by another skip node than this one is message 58. Every rule head
// gets its next skip symbol.
// Invariants: branches of a structure start from the predecessors before the
// structure; a call already walked in the current rule ends its branch of the
// walk, so recursive rules end; the walk keeps the steps it has still to take
// in a list of its own, so neither sequences nor calls nor nesting cost
// stack.
// Ownership: the pass owns nothing; the sets it writes belong to the nodes.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "grammar/productionsvisitor.h"

class CMVErrorData;
class CProduction;

class CVisitorCompSkipSet : public CProdVisitorWithReturn {
public:
    explicit CVisitorCompSkipSet(CMVErrorData* diagnostics);
    ~CVisitorCompSkipSet() override;

    bool Visit(CProduction* node) override;
    bool Visit(CProduction_COND* node) override;
    bool Visit(CProduction_LINK* node) override;
    bool Visit(CProduction_NT* node) override;
    bool Visit(CProduction_ALT* node) override;
    bool Visit(CProduction_OPT* node) override;
    bool Visit(CProduction_OREP* node) override;
    bool Visit(CProduction_REP* node) override;
    bool Visit(CProduction_T* node) override;
    bool Visit(CProduction_IF* node) override;
    bool Visit(CProduction_BR* node) override;
    bool Visit(CProduction_SEM* node) override;
    bool Visit(CProduction_INCL* node) override;
    bool Visit(CProduction_COUNT* node) override;
    bool Visit(CProduction_SKIP* node) override;
    bool Visit(CProduction_ANY* node) override;

    // One rule; false when the compiler progress says stop or `head` is null.
    bool operator()(CProduction_LINK* head);
    // One rule from which no skip or any-token node can be reached: only its
    // head takes its next skip symbol, as in the whole rule's walk, since
    // the walk of its body would write nothing. False as above.
    bool HeadOnly(CProduction_LINK* head);

private:
    // What a step of the walk does.
    enum class EStep {
        kSequence,   // visits `node`, then its next sibling while the visit says go on
        kRestore,    // puts the predecessors back to `skipPred` and `anyPred`
        kAfterCall,  // the called rule's body is walked: the call `node` takes its turn
    };
    struct SStep {
        EStep kind;
        CProduction* node;      // borrowed; kSequence: the next node to visit; kAfterCall: the call
        CProduction* skipPred;  // borrowed; kRestore: the predecessors to put back
        CProduction* anyPred;
    };

    // Walks one sequence from `first`: each node, then its next sibling while
    // the node's visit says go on, with every step the visits add.
    void Walk(CProduction* first);
    // Adds the walk of the sequence from `first` (none when null) as the next step.
    void PushSequence(CProduction* first);
    // Adds, as the next step, putting back the predecessors as they are now.
    void PushRestore();
    // Takes the predecessors from `node`: it when a skip node follows it, or
    // when ANY can follow it.
    void TakePredecessors(CProduction* node);
    // Adds the walk of a structure's body as the next step, with the
    // predecessors put back afterwards when `restore`.
    void WalkBody(CProduction* node, bool restore);
    // Marks `call` walked in this rule; false when it was already.
    bool MarkWalked(CProduction* call);
    // Asks the walk to go on with the next sibling; answers true.
    bool GoOn();

    CProduction* m_pSkipPred = nullptr;  // last node visited that a skip node follows
    CProduction* m_pAnyPred = nullptr;   // last node visited that ANY can follow
    // Calls (and the head) walked in this rule: those whose entry is the
    // rule's number; kept over the rules so that marking allocates nothing
    // once a node is known.
    std::unordered_map<CProduction*, std::size_t> m_visitedCalls;
    std::size_t m_nRule = 0;     // the number of the rule walked now, from 1
    CMVErrorData* m_pErrorData;  // borrowed; receives message 58
    bool m_bGoOn = false;        // the node visited last lets its sequence go on
    std::vector<SStep> m_steps;  // the walk's steps still to take, the next last
};
