// Internal to grammar/: the question whether a BREAK can be reached from a
// node that leaves its loop where the rest of the graph can be passed over
// (`BreakGraph`), over a stack of its own.
//
// The question goes along the chain from the node asked and into each
// alternative, IF branch and loop or option body on the way, in that order;
// a BREAK ends its chain. The chains entered and not yet left are kept in a
// list on the heap rather than in C++ frames, so a rule's nesting costs no
// stack; the nesting count of one rule's structures bounds it, as before.
// A node asked as a step of a chain walk of the question answers for itself
// and its nested chains only, and says whether the walk goes on after it.
#pragma once

class CProduction;

class CBreakGraphWalk {
public:
    // The answer of `start`'s `BreakGraph`.
    static bool Ask(CProduction& start);
};
