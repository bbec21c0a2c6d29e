// `CPluginManager`: the process-wide register of loaded plug-in libraries.
//
// Each library file name (compared byte by byte) is loaded once and its
// `plugin_init` called once; library and plug-in object then stay until the
// manager is destroyed at exit. A name is in the map only when its library is
// loaded and its object exists: a failed request leaves nothing behind, and
// the next request for that name tries again from the start.
// The manager owns every library and object; at destruction each object is
// deleted before its library is unloaded, entries in ascending name order.
// The engine uses the one manager of `PluginManager` (a Loki singleton made
// while the engine's static objects are initialised, before any other
// singleton, so that it is destroyed after everything that may still hold a
// plug-in's code). Single-threaded, like the rest of the engine.
// Once a plug-in is kept, the library holding the manager itself (the engine,
// which every plug-in links) is marked never to be unloaded, so that the
// manager's exit-time unloading cannot unmap the code it runs in.
// Not for unloading a single library early: there is no such operation.
#pragma once

#include <loki/Singleton.h>

#include <map>
#include <memory>
#include <string>

class CPlugin;
class CSharedLibrary;

class CPluginManager {
public:
    // One loaded library and the object its entry point made.
    class CPluginInfo {
    public:
        explicit CPluginInfo(const std::string& name);
        CPluginInfo(const CPluginInfo&) = delete;
        CPluginInfo& operator=(const CPluginInfo&) = delete;
        // Deletes the object first, then unloads the library.
        ~CPluginInfo();

        std::string m_name;                         // the file name exactly as requested
        std::unique_ptr<CSharedLibrary> m_library;  // null until loaded
        std::unique_ptr<CPlugin> m_plugin;          // null until plugin_init succeeded
    };

    CPluginManager();
    CPluginManager(const CPluginManager&) = delete;
    CPluginManager& operator=(const CPluginManager&) = delete;
    ~CPluginManager();

    // The plug-in object of the library, loading it on the first request for
    // that name; the object stays the manager's. Failures are
    // `CSharedLibraryException` with the loader's text.
    CPlugin* GetPlugin(const char* libraryFile);

private:
    std::map<std::string, std::unique_ptr<CPluginInfo>> m_plugins;  // by exact file name
};

// The one manager of the process; "Dead Reference Detected" after its destruction.
using PluginManager = Loki::SingletonHolder<CPluginManager, Loki::CreateUsingNew,
                                            Loki::DefaultLifetime, Loki::SingleThreaded>;
