// Internal to grammar/: the walk that sets the analysis words of a node, of
// the nodes after it in its chain and of everything nested in them back to
// their defaults (`ResetToDefault`), over a stack of its own.
//
// Each kind's form sets its own words and then hands its nested chains and
// the rest of its chain to this walk, which keeps the chains it has still to
// finish in a list on the heap rather than in C++ frames, so a rule's
// nesting costs no stack; the nesting count of one rule's structures bounds
// it, as before. The nodes are met in the order the kinds' forms always met
// them: a node, then its body, alternatives or branches in their order (a
// head its rule body), then the node after it.
#pragma once

class CProduction;

class CResetWalk {
public:
    // Resets the chains nested in `start` and the rest of its chain; the
    // caller has reset `start`'s own words.
    static void Run(CProduction* start);
};
