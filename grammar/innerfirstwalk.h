// Internal to grammar/: the walk that makes the inner FIRST sets of a node,
// of the nodes after it in its chain and of everything nested in them
// (`CompInnerFirstSet`), over a stack of its own.
//
// Each kind's form of the question answers through `CInnerFirstWalk`, which
// keeps the nodes it has entered and not yet finished in a list on the heap
// rather than in C++ frames, so neither the nesting of a rule's structures
// nor a chain of calls costs the thread's stack; the nesting count of one
// rule's structures (`CGraphNestingGuard`) bounds it, as before. The nodes
// are met in the order the kinds' forms always met them: the rest of a
// node's chain from its end, then its body, alternatives or branches, then
// the node's own set. Called rules whose FIRST set is ready wait in a list
// of the walk and are walked one after the other.
#pragma once

class CBSet;
class CProduction;

class CInnerFirstWalk {
public:
    // Makes the inner FIRST set of `start` and what it needs, as its kind's
    // form does, and unites what that form yields into `set`. Answers true,
    // or, for a production head, whether its set was ready.
    static bool Run(CProduction* start, CBSet& set);
};
