/*
 * Keeps the name and type a plug-in is built with and reads them back, each operation passing
 * through the trace.
 */
#include "interpreter/plugin.h"

#include "foundation/trace.h"

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): name then type, as a plug-in is declared
CPlugin::CPlugin(const std::string& name, const std::string& type) : m_name(name), m_type(type)
{
    Traced("CPlugin::CPlugin", trace::kAccessor, [] {});
}

// Runs after the destructor of a derived plug-in; m_name and m_type are destroyed only after this
// body.
CPlugin::~CPlugin() { TraceEnter("CPlugin::~CPlugin", "", trace::kAccessor); }

// The pointer leads into m_name, so it is valid only while the plug-in object lives and must not
// be freed.
const char* CPlugin::GetName() const
{
    return Traced("CPlugin::GetName", trace::kAccessor, [&] { return m_name.c_str(); });
}

const char* CPlugin::GetType() const
{
    return Traced("CPlugin::GetType", trace::kAccessor, [&] { return m_type.c_str(); });
}

int CPlugin::GetVersionMajor() const
{
    return Traced("CPlugin::GetVersionMajor", trace::kAccessor, [] { return 0; });
}

int CPlugin::GetVersionMinor() const
{
    return Traced("CPlugin::GetVersionMinor", trace::kAccessor, [] { return 0; });
}

int CPlugin::GetVersionRelease() const
{
    return Traced("CPlugin::GetVersionRelease", trace::kAccessor, [] { return 0; });
}

int CPlugin::GetVersionBuild() const
{
    return Traced("CPlugin::GetVersionBuild", trace::kAccessor, [] { return 0; });
}
