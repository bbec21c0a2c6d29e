// Internal to grammar/: the question whether a skip node can be met from a
// node on before a token (`SkipFollows`), over a stack of its own.
//
// The question goes along the chain from the node asked and into every
// alternative, IF branch, loop or option body and called rule on the way, in
// that order; a BREAK goes on where its loop is left. A token ends its
// chain, and so do a call or loop that is not nullable after their own
// chains; a called rule is entered once per question (`visited` holds the
// heads entered). The answer is whether any node reached is a skip node, so
// it does not hang on the order of the walk.
//
// The chains entered and not yet left are kept in lists on the heap rather
// than in C++ frames, so neither a rule's nesting nor a chain of calls costs
// stack; the graph's nesting limit bounds each rule's nesting, as before.
#pragma once

#include "grammar/production.h"

class CSkipFollowsWalk {
public:
    // The answer of `start`'s `SkipFollows(visited)`.
    static bool Ask(CProduction* start, CProdVisitedSet& visited);
};
