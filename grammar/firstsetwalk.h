// Internal to grammar/: the tokens that can come first from a node on
// (`CompNTFirstSet`), over a stack of its own.
//
// The walk goes along the chain from the node asked and, where the chain
// ends after nullable nodes, on at the chain's follow node (but for the
// skip FIRST sets); it enters every alternative, IF branch and loop or
// option body and the body of a called rule whose set is not final, in
// that order. A node whose set is ready adds it and ends its chain; every
// other node is walked once per walk (`visited`). What a nested chain adds
// is gathered apart and joined to its chain's set when the chain ends, and
// a repetition counts as entered (its loop count raised) while its body is
// walked, as a walk of one call inside the other would do. Called bodies
// whose rules' sets are not final wait in one list per walk and are walked
// one after the other.
//
// The nodes entered and not yet left are kept in a list on the heap rather
// than in C++ frames, so neither a rule's nesting nor a chain of calls or
// of follow nodes costs stack; the graph's nesting limit bounds each rule's
// nesting, as before.
#pragma once

#include <cstdint>

#include "grammar/production.h"

class CFirstSetWalk {
public:
    // The work of `start`'s `CompNTFirstSet(set, visited, mask)`.
    static void Run(CProduction* start, CBSet& set, CProdVisitedSet& visited, uint16_t mask);
};
