/*
 * Gives an option store its own registered class name and leaves construction by name, reading and
 * writing to `COptions`, adding no state.
 */
#include "persistence/mvregexoptions.h"

#include "foundation/trace.h"
#include "persistence/classfactory.h"

namespace {
const dynamic::CFactory<CMVRegexOptions> g_mvRegexOptionsFactory;
}  // namespace

CMVRegexOptions::CMVRegexOptions()
{
    Traced("CMVRegexOptions::CMVRegexOptions", trace::kMethod, [] {});
}

CMVRegexOptions::CMVRegexOptions(const std::string& name) : COptions(name)
{
    Traced("CMVRegexOptions::CMVRegexOptions(const std::string& xsName)", trace::kMethod, [] {});
}

CMVRegexOptions::~CMVRegexOptions()
{
    Traced("CMVRegexOptions::~CMVRegexOptions", trace::kMethod, [] {});
}

void CMVRegexOptions::SerRead(CSerReader& reader)
{
    // Reads nothing beyond the base part. A field added here needs its match at the same place in
    // `SerWrite`, or later data would be misread.
    Traced("CMVRegexOptions::SerRead(CSerReader& reader)", trace::kMethod,
           [&] { COptions::SerRead(reader); });
}

void CMVRegexOptions::SerWrite(CSerWriter& writer) const
{
    Traced("CMVRegexOptions::SerWrite(CSerWriter& writer) const", trace::kMethod,
           [&] { COptions::SerWrite(writer); });
}
