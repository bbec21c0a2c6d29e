// The interpreter's fault roots: the recogniser for `DescribeFault`
// (foundation/fault.h) that knows `itp::CICppError` and the plug-in loader's
// `CSharedLibraryException`, and then the runtime's message family.
//
// The interpreter error is a semantic error of the message family: it is
// tried first, so that its code, field and function record are kept. Folders
// above chain their recognisers in front of this one.
// Not a handler: it never decides what a fault becomes.
#pragma once

#include <exception>

#include "foundation/fault.h"

// Fills `fault` from an interpreter error, a loader failure or a message of
// the runtime's family; false for any other root.
bool RecogniseInterpreterFault(const std::exception_ptr& error, SFault& fault);
