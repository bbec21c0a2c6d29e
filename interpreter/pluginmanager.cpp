#include "interpreter/pluginmanager.h"

#include "foundation/trace.h"
#include "interpreter/plugin.h"
#include "interpreter/sharedlibrary.h"

namespace {

constexpr const char* kNoName = "Cannot translate libname";
constexpr const char* kInitThrew = "plugin_init error 1";
constexpr const char* kInitNull = "plugin_init error";

// Makes the manager while the engine's static objects are initialised, so
// that its exit-time destruction comes after that of every later singleton.
[[maybe_unused]] const bool g_managerCreated = (PluginManager::Instance(), true);

}  // namespace

CPluginManager::CPluginInfo::CPluginInfo(const std::string& name) : m_name(name) {}

CPluginManager::CPluginInfo::~CPluginInfo()
{
    TraceEnter("CPluginManager::CPluginInfo::~CPluginInfo", "", trace::kMethod);
    m_plugin.reset();  // the object's code lives in the library
    m_library.reset();
}

CPluginManager::CPluginManager()
{
    Traced("CPluginManager::CPluginManager", trace::kMethod, [] {});
}

CPluginManager::~CPluginManager()
{
    TraceEnter("CPluginManager::~CPluginManager", "", trace::kMethod);
    // A std::map destroys its nodes in no promised order: release in
    // ascending name order explicitly.
    for (auto& entry : m_plugins) entry.second.reset();
    m_plugins.clear();
}

CPlugin* CPluginManager::GetPlugin(const char* libraryFile)
{
    return Traced("CPluginManager::GetPlugin", trace::kMethod, [&] {
        if (libraryFile == nullptr) throw CSharedLibraryException(kNoName);
        const auto found = m_plugins.find(libraryFile);
        if (found != m_plugins.end()) return found->second->m_plugin.get();

        auto info = std::make_unique<CPluginInfo>(libraryFile);
        info->m_library.reset(CSharedLibrary::Create(libraryFile));
        const auto init =
            reinterpret_cast<PluginInitFunction>(info->m_library->GetSymbol(kPluginInitSymbol));
        try {
            info->m_plugin.reset(init());
        } catch (...) {
            throw CSharedLibraryException(kInitThrew);
        }
        if (info->m_plugin == nullptr) throw CSharedLibraryException(kInitNull);
        // A plug-in links the engine library, so the engine is unloaded no
        // earlier than the last plug-in: when a host has already closed the
        // engine, the manager's unloading at exit would unmap the engine's
        // code under the very destructor that is unloading. Kept loaded, the
        // engine stays mapped until the process ends.
        KeepOwnCodeLoaded();
        CPlugin* plugin = info->m_plugin.get();
        m_plugins.emplace(info->m_name, std::move(info));
        return plugin;
    });
}
