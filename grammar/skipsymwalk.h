// Internal to grammar/: the skip-symbol pass over one chain and every chain
// nested in it (`CompSkipSym`), over a stack of its own.
//
// Each node takes the symbol of the skip node that can come first in it: a
// call its called rule's, a repetition or option its body's leading skip
// node's, alternatives and IF the first of their chains', and a plain node,
// an action, a BREAK or an any-token node the symbol of the node after it.
// The nested chains are kept in a list on the heap rather than in C++
// frames, so a rule's nesting costs no stack; the nesting count of one
// rule's structures bounds it, as before. The nodes are met in the order
// the kinds' forms always met them: along the chain a node's own part (its
// nested chains first, in their order), then back from the chain's end the
// parts that take the symbol of the node after them, the chain's first node
// last.
#pragma once

class CMVErrorData;
class CProduction;

class CSkipSymWalk {
public:
    // The pass over the chain from `first`; `changed` is set when a node's
    // symbol changed, and a node that would take two symbols is reported
    // into `diagnostics`.
    static void Run(CProduction* first, bool& changed, CMVErrorData* diagnostics);
};
