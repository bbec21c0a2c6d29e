// Internal to grammar/: the question whether a BREAK or EXIT of one kind is
// met along a chain before anything ends it (`HasDirectBreak`), over a stack
// of its own.
//
// The question goes along the chain from the node asked; a token, a BREAK or
// EXIT, and a loop or option end the chain; an alternatives or IF node that
// is not nullable ends it after its own chains; every other node lets it go
// on. It enters each alternative and IF branch on the way in their order,
// and the body of a loop or option only outside every loop (a break inside a
// nested loop belongs to that loop). Asked from any node of a chain, the
// answer is that of the walk from that node on, so a node answers the same
// whether it begins the question or is passed by it.
//
// The chains entered and not yet left are kept in lists on the heap rather
// than in C++ frames, so a rule's nesting costs no stack; the graph's nesting
// limit bounds it, as before. While a pass of kept chain answers lives
// (chainanswers.h), every node passed keeps its answer, so a chain asked from
// each of its nodes is walked once.
#pragma once

#include <cstdint>

class CProduction;

class CDirectBreakWalk {
public:
    // The answer of `start`'s `HasDirectBreak(breakSym, depth)`: `depth`
    // counts the loops entered (from 1 on, loop bodies are not entered).
    static bool Ask(CProduction* start, int32_t breakSym, int32_t depth);
};
