// The runtime's message family as a fault root: the recogniser that
// `DescribeFault` (foundation/fault.h) takes for the roots above foundation.
//
// It knows `CMV_Message` and its subclasses; the folders above chain their
// own recognisers in front of it (the interpreter's error derives from
// `CMV_SemError` and must be met first). Copies the message's texts: the
// names a message borrows do not outlive the catch.
// Not a handler: it never decides what a fault becomes.
#pragma once

#include <exception>

#include "foundation/fault.h"

namespace morva {

class CMV_Message;

// Fills `fault` from a message of the family; false for any other root.
bool RecogniseRunMessage(const std::exception_ptr& error, SFault& fault);

// The message's fields into `fault`, under `root`.
void DescribeRunMessage(const CMV_Message& message, EFaultRoot root, SFault& fault);

}  // namespace morva
