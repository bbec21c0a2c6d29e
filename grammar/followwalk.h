// Internal to grammar/: the walk that lets every call in a chain and in
// everything nested in it record what can follow it (`CompNTFollowSet`),
// over a stack of its own.
//
// Each kind's form hands the question to this walk, which keeps the chains
// it has still to finish in a list on the heap rather than in C++ frames,
// so a rule's nesting costs no stack; the nesting count of one rule's
// structures bounds it, as before. The nodes are met in the order the
// kinds' forms always met them: a node (a structure or call once per
// visited set), its body, alternatives or branches in their order, then,
// for the node that began its chain's walk, the rest of the chain. A
// repetition counts as entered while its body and the rest of its chain
// are walked.
#pragma once

#include "grammar/production.h"

class CFollowWalk {
public:
    // The walk from `start`, within the rule `head`.
    static void Run(CProduction* start, CProduction_LINK* head, CProdVisitedSet& visited);
};
