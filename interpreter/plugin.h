// `CPlugin`: the base class of every object a plug-in library hands to the
// engine through its entry point `plugin_init`.
//
// The plug-in library allocates the object and sets its name and type; the
// engine only reads them and the version numbers through the virtual
// accessors, whose order is shared with the separately built plug-ins.
// Ownership: the plug-in manager (pluginmanager.h) owns every object it got
// from `plugin_init` and deletes it through the virtual destructor before it
// unloads the library whose code the object belongs to.
// Exported from the engine library so that a plug-in can derive from it and
// the engine can `dynamic_cast` what it receives.
// Not a loader: finding and loading libraries is the plug-in manager's job.
#pragma once

#include <string>

#include "foundation/export.h"

class KIV_EXPORT CPlugin {
public:
    CPlugin(const std::string& name, const std::string& type);
    CPlugin(const CPlugin&) = delete;
    CPlugin& operator=(const CPlugin&) = delete;

    // The virtual operations, in the order plug-ins rely on.
    virtual ~CPlugin();
    virtual const char* GetName() const;
    virtual const char* GetType() const;
    // The base answers 0 for every part of the version; a plug-in reports its own.
    virtual int GetVersionMajor() const;
    virtual int GetVersionMinor() const;
    virtual int GetVersionRelease() const;
    virtual int GetVersionBuild() const;

private:
    std::string m_name;  // name of the plug-in
    std::string m_type;  // kind of the plug-in
};

// The entry point every plug-in library exports under exactly this name: a
// new plug-in object owned by the caller, or null when none can be made.
extern "C" {
using PluginInitFunction = CPlugin* (*)();
}
inline constexpr const char* kPluginInitSymbol = "plugin_init";
