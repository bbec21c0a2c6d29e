/*
 * Adds lifetime tracing and a stored name to the runtime's regex scanner; both constructor flags
 * go straight to the base, which does the scanning.
 */
#include "analysis/mvregexscanner.h"

#include "foundation/trace.h"

CMVRegexScanner::CMVRegexScanner(bool ignoreCase, bool separated)
    : morva::CMV_RegexScanner<char>(ignoreCase, separated)
{
    Traced("CMVRegexScanner::CMVRegexScanner", trace::kStep, [] {});
}

CMVRegexScanner::~CMVRegexScanner()
{
    Traced("CMVRegexScanner::~CMVRegexScanner", trace::kStep, [] {});
}

void CMVRegexScanner::SetName(const std::string& name)
{
    Traced("CMVRegexScanner::SetName", trace::kAccessor, [&] { m_sName = name; });
}
