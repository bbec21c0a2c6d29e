// Internal to grammar/: the walk that collects the tokens a chain, everything
// nested in it and what it calls use (`CompUsedTokensSet`), over a stack of
// its own.
//
// Each kind's form hands the question to this walk, which keeps the chains
// it has still to finish in a list on the heap rather than in C++ frames, so
// a rule's nesting costs no stack; the nesting count of one rule's
// structures bounds it, as before. Called rules wait in the walk's list of
// rules (`SUsedTokensWalk`) and are walked one after the other.
#pragma once

#include "grammar/production.h"

class CUsedTokensWalk {
public:
    // The walk from `start` on; its tokens go into `set`.
    static void Run(CProduction* start, CBSet& set, SUsedTokensWalk& walk);
};
