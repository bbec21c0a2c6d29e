// The run form's loop: a chain of nodes runs one node after the other in
// `CProduction::Step`, each node's `RunNode` naming the sibling that comes
// next, so that a rule of any length takes one frame of the C++ stack and
// only structures and calls nest.
//
// The node-by-node run is the form the loop replaced: each node steps its
// next sibling itself, a chain of N nodes being N nested frames. It is kept
// as the reference the loop is compared with; only tests switch it on.
#pragma once

namespace grammarrun {

// Test-only: whether every run of this process takes the node-by-node form.
// Not to be switched while a run is going on.
void UseNodeByNodeRun(bool on);

namespace detail {
extern bool g_nodeByNode;
}  // namespace detail

inline bool NodeByNodeRun() { return detail::g_nodeByNode; }

}  // namespace grammarrun
