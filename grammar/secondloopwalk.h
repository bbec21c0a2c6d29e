// Internal to grammar/: the question whether a node and the nodes after it
// in its chain are nullable when every repetition counts as already inside
// its loop (`IsNullableSecondLoop`), over a stack of its own.
//
// A call answers as its rule's leading node does, a head as its body, and a
// nullable node goes on to the next node of its chain, which may be a call
// again: the nodes a question waits for are kept in a list on the heap, not
// in C++ frames, so a chain of calls reached from any position in a rule
// costs the thread's stack nothing. Nodes are asked in the order the kinds'
// forms always asked them, with the same chain marks, raised loop counts and
// called-rule guards held for as long.
#pragma once

class CProduction;

class CSecondLoopWalk {
public:
    static bool Run(CProduction* start);
};
