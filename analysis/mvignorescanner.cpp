/*
 * Adds lifetime tracing and a stored name to the runtime's ignore scanner, whose scanning
 * behaviour is inherited without change.
 */
#include "analysis/mvignorescanner.h"

#include "foundation/trace.h"

CMVIgnoreScanner::CMVIgnoreScanner()
{
    Traced("CMVIgnoreScanner::CMVIgnoreScanner", trace::kStep, [] {});
}

CMVIgnoreScanner::~CMVIgnoreScanner()
{
    Traced("CMVIgnoreScanner::~CMVIgnoreScanner", trace::kStep, [] {});
}

void CMVIgnoreScanner::SetName(const std::string& name)
{
    Traced("CMVIgnoreScanner::SetName", trace::kAccessor, [&] { m_sName = name; });
}
