// Test-only: a parse state that counts how often it really scans through
// `Scan`.
//
// Tests use it to show that a token answered from the token buffer (a replay
// after a look-ahead, a repeated query of the current token) costs no scan.
// A one-token buffer's token that the position's scanner alone reads the
// short way is written straight into the buffer's slot, without `Scan`: the
// count sees the look-ahead buffer's scans, and the others where a skip
// scanner, a rule end or a scanner without that way is involved.
// It changes nothing else of the runtime's parse state; the state owns
// nothing new. Not for benchmarks: the count is one more write per scan.
#pragma once

#include <cstdint>

#include "runtime/pstate.h"

namespace morva_test {

class CountingState : public morva::CMV_ParseState<char> {
public:
    using morva::CMV_ParseState<char>::CMV_ParseState;

    int32_t Scan() override
    {
        ++scans;
        return morva::CMV_ParseState<char>::Scan();
    }

    int scans = 0;  // real scans since construction
};

}  // namespace morva_test
