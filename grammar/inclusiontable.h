// The inclusion table: the numbers by which the runtime names inclusion nodes.
//
// The runtime's inclusion stack and its scanners carry a 32-bit number where
// the graph has a `CProduction_INCL*`; this table hands out those numbers and
// maps them back. Every number is positive and belongs to at most one living
// node; a freed number may be handed out again later.
// Ownership: the table points to its nodes and owns none; each node registers
// itself at construction and leaves at destruction. Not thread-safe: the
// engine runs on its caller's thread.
#pragma once

#include <cstdint>

class CProduction_INCL;

// Gives `node` a new positive number and answers it.
int32_t RegisterInclusion(CProduction_INCL* node);
// Frees `number`; an unknown number is ignored.
void UnregisterInclusion(int32_t number);
// The node of `number`, or null.
CProduction_INCL* FindInclusion(int32_t number);
