// Internal to grammar/: the depth guard of the walks that descend into nested
// chains of a production graph (loop bodies, alternatives, branches, a head's
// rule body).
//
// Chains themselves are walked in loops (`CProduction::ForRestOfChain`), so
// only nesting deepens the stack; this guard bounds that depth by
// `kMaxGraphNesting` and refuses a deeper graph with a `CWhatError` that names
// the limit. One process-wide depth counter: the engine runs on one thread.
// Every guard restores the counter when it ends, also when an exception passes.
#pragma once

#include <cstdint>

class [[nodiscard]] CGraphNestingGuard {
public:
    CGraphNestingGuard();
    ~CGraphNestingGuard();
    CGraphNestingGuard(const CGraphNestingGuard&) = delete;
    CGraphNestingGuard& operator=(const CGraphNestingGuard&) = delete;

    // How many guards are alive now.
    static int32_t Depth();
};
