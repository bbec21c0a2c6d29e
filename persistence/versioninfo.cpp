/*
 * Reads and writes the version record as one unbroken run of 23 values and hands out three of
 * them. The reader and writer calls name the members in the same order, and that order is the only
 * thing that ties a stored value to its member. The getters return whatever the last read left, or
 * zero on a fresh record.
 */
#include "persistence/versioninfo.h"

#include "foundation/trace.h"
#include "persistence/classfactory.h"
#include "persistence/serreader.h"
#include "persistence/serwriter.h"

namespace {
const dynamic::CFactory<CVersionInfo> g_versionInfoFactory;
}  // namespace

CVersionInfo::CVersionInfo()
{
    Traced("CVersionInfo::CVersionInfo", trace::kMethod, [] {});
}

CVersionInfo::~CVersionInfo()
{
    Traced("CVersionInfo::~CVersionInfo", trace::kMethod, [] {});
}

void CVersionInfo::SerRead(CSerReader& reader)
{
    Traced("CVersionInfo::SerRead(CSerReader& xReader)", trace::kMethod, [&] {
        // No count or tag is checked between values here, so a member left out or swapped would
        // shift every later one, up to the version triple.
        reader >> m_text1 >> m_text2 >> m_double3 >> m_text4 >> m_text5 >> m_text6;
        reader >> m_int7 >> m_int8 >> m_int9 >> m_int10 >> m_text11 >> m_bool12 >> m_int13;
        reader >> m_text14 >> m_text15 >> m_text16 >> m_text17 >> m_text18 >> m_int19;
        reader >> m_major >> m_minor >> m_release >> m_int23;
    });
}

void CVersionInfo::SerWrite(CSerWriter& writer) const
{
    Traced("CVersionInfo::SerWrite(CSerWriter& xWriter) const", trace::kMethod, [&] {
        // Must list the members exactly as `SerRead` does; change both together.
        writer << m_text1 << m_text2 << m_double3 << m_text4 << m_text5 << m_text6;
        writer << m_int7 << m_int8 << m_int9 << m_int10 << m_text11 << m_bool12 << m_int13;
        writer << m_text14 << m_text15 << m_text16 << m_text17 << m_text18 << m_int19;
        writer << m_major << m_minor << m_release << m_int23;
    });
}

int32_t CVersionInfo::GetMajor() const
{
    return Traced("CVersionInfo::GetMajor", trace::kAccessor, [&] { return m_major; });
}

int32_t CVersionInfo::GetMinor() const
{
    return Traced("CVersionInfo::GetMinor", trace::kAccessor, [&] { return m_minor; });
}

int32_t CVersionInfo::GetRelease() const
{
    return Traced("CVersionInfo::GetRelease", trace::kAccessor, [&] { return m_release; });
}
