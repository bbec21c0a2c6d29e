// Internal to grammar/: the block scopes a compilation without actions lets
// the run leave out.
//
// A body (a branch, an alternative, a loop body, an IF or ELSE chain) runs in
// a block scope of its own so that the names its code declares end with it.
// Without actions only the conditions are compiled, and a condition declares
// nothing: the blocks would stay empty, and a name a condition reads is found
// in the scopes around them as well. So every body shares the scope around
// it, but one whose chain holds a terminal with code of its own, which may
// run without actions too and declare. A rule's body keeps its mark: a call
// decides by it where the called production runs, which is no block.
// Nothing is owned; the nodes are the compile store's.
#pragma once

#include <vector>

class CProduction_LINK;

// Marks the bodies below `heads` (and below what they call) that may share
// the scope around them. Only for a compilation without actions.
void ShareBodyScopesWithoutActions(const std::vector<CProduction_LINK*>& heads);
