// The reference run of a chain of nodes, linked into the engine's test
// program in place of the library's run (grammar/chainrun.cpp).
//
// By default the chain runs from the run tables, as in the library. While a
// `CNodeByNodeRun` lives, every chain of the process runs node by node
// instead: each node's successor runs one C++ frame deeper, the way the run
// worked before the loop; the run-form comparison (rundiff_test.cpp) runs
// each case both ways and compares what a host sees.
// Not to be switched while a run is going on.
#pragma once

namespace kiv_run_test {

class CNodeByNodeRun {
public:
    CNodeByNodeRun();
    ~CNodeByNodeRun();
    CNodeByNodeRun(const CNodeByNodeRun&) = delete;
    CNodeByNodeRun& operator=(const CNodeByNodeRun&) = delete;
};

}  // namespace kiv_run_test
