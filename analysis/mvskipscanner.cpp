/*
 * Adds lifetime tracing and a stored name to the runtime's skip scanner; the pattern, skip number
 * and flags go unchanged to the base, and the name stays empty until SetName is called.
 */
#include "analysis/mvskipscanner.h"

#include "foundation/trace.h"

CMVSkipScanner::CMVSkipScanner(std::string_view pattern, int32_t skipNumber, bool ignoreCase,
                               bool separated, bool noFailAlt)
    : morva::CMV_SkipScanner<char>(pattern, skipNumber, ignoreCase, separated, noFailAlt)
{
    Traced("CMVSkipScanner::CMVSkipScanner", trace::kStep, [] {});
}

CMVSkipScanner::~CMVSkipScanner()
{
    Traced("CMVSkipScanner::~CMVSkipScanner", trace::kStep, [] {});
}

void CMVSkipScanner::SetName(const std::string& name)
{
    Traced("CMVSkipScanner::SetName", trace::kAccessor, [&] { m_sName = name; });
}
