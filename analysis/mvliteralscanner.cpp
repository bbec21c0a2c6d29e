/*
 * Adds lifetime tracing and a stored name to the runtime's literal scanner; the case flag goes
 * straight to the base, which does the scanning.
 */
#include "analysis/mvliteralscanner.h"

#include "foundation/trace.h"

CMVLiteralScanner::CMVLiteralScanner(bool ignoreCase) : morva::CMV_LiteralScanner<char>(ignoreCase)
{
    Traced("CMVLiteralScanner::CMVLiteralScanner", trace::kStep, [] {});
}

CMVLiteralScanner::~CMVLiteralScanner()
{
    Traced("CMVLiteralScanner::~CMVLiteralScanner", trace::kStep, [] {});
}

void CMVLiteralScanner::SetName(const std::string& name)
{
    Traced("CMVLiteralScanner::SetName", trace::kAccessor, [&] { m_sName = name; });
}
