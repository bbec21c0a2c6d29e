// The compile store's scanners behind the handles a node holds. The scanner
// construction gives nodes no others, so a null answer for a node that has a
// scanner fails the test that reads it.
#pragma once

#include "compiler/mvscanner.h"
#include "compiler/mvskipscanner.h"
#include "grammar/production.h"

inline CMVScanner* NextScanner(const CProduction* node)
{
    return node ? dynamic_cast<CMVScanner*>(node->GetNextScanner()) : nullptr;
}

inline CMVSkipScanner* SkipScanner(const CProduction* node)
{
    return node ? dynamic_cast<CMVSkipScanner*>(node->GetSkipScanner()) : nullptr;
}
