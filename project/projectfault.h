// The project folder's fault root: the recogniser for `DescribeFault`
// (foundation/fault.h) that knows `CMVTokenError` and then every root of the
// folders below (the interpreter's, the runtime's message family).
//
// It is the recogniser of the engine's boundaries: no root is defined above
// this folder, so `DescribeFault(error, &RecogniseProjectFault)` knows them all.
// Not a handler: it never decides what a fault becomes.
#pragma once

#include <exception>

#include "foundation/fault.h"

// Fills `fault` from a token error or a root of the folders below; false for
// any other root.
bool RecogniseProjectFault(const std::exception_ptr& error, SFault& fault);
