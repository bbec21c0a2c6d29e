// `CVisitorSetBreakNexts`: the pass that gives the nodes standing right
// before a BREAK inside a loop the tokens that can follow the loop.
//
// The next-set pass takes only the BREAK's own sets at that place; this pass
// unites the BREAK's break set (`CProduction_BR::GetBreakSet`, empty for an
// EXIT) into the next set of every terminal, any-token, call and inclusion
// node that a BREAK follows directly (semantic actions and skip nodes between
// them do not count) inside a loop body, so the scanner after that node also
// reads what follows the loop. Loop bodies, alternatives, IF branches and
// option bodies are walked; an option's body keeps the in-loop state of the
// option's place. A BREAK that a branch of an alternatives, IF or option
// node reaches before any token (a branch that begins with it, or with
// actions and such branches before it) counts as standing right behind
// that node, so the node read before it gets the set as well.
// Invariants: each sequence is walked front to back and its nodes then handled
// back to front, so a node sees the BREAK that the nodes behind it left;
// neither a sequence nor nesting costs recursion: nested branches are walked
// from a stack of the heap.
// Ownership: the pass owns nothing. It reports no diagnostics.
#pragma once

#include <vector>

#include "grammar/productionsvisitor.h"

class CProduction;

class CVisitorSetBreakNexts : public CProductionVisitor {
public:
    CVisitorSetBreakNexts();
    ~CVisitorSetBreakNexts() override;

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

    // One rule; false when the compiler progress says stop or `head` is null.
    bool operator()(CProduction_LINK* head);

private:
    // What a visit does: on the way into a sequence (bodies, branches, the
    // BREAK) or on the way back (the break set for the node before it).
    enum class EPhase {
        Forward,  // front to back: nested walks, a BREAK noted
        Back,     // back to front: break sets united
    };

    // Walks one sequence from `first` and the branches nested in it;
    // answers the BREAK reached from its start before any token, or null.
    CProduction_BR* Walk(CProduction* first);
    // Notes each branch of a structure that is not a loop, walked after the
    // visit; the first branch's leading BREAK becomes the structure's.
    template <class Node>
    void WalkBranches(Node* node);
    // Notes a loop body, walked after the visit with the in-loop state set.
    void WalkLoopBody(CProduction* node);
    // On the way back: the break set for a node that reads.
    void TakeBreakSet(CProduction* node);

    CProduction_BR* m_pBreak = nullptr;  // the BREAK/EXIT met directly behind the node handled
    // The BREAK that a branch of the structure visited last reaches first;
    // null for any other node.
    CProduction_BR* m_pLeading = nullptr;
    bool m_bInLoop = false;  // a loop body is being walked
    EPhase m_ePhase = EPhase::Forward;
    bool m_bSequenceEnds = false;          // the node visited last ends its sequence's walk
    std::vector<CProduction*> m_branches;  // branches noted by the visit, in order
    bool m_bLoopBody = false;              // the one branch noted is a loop body
};
