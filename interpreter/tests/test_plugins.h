// Test-only: where the test plug-in libraries are and how a test reads what
// a loaded one recorded (its extern "C" kiv_test_* functions).
#pragma once

#include <dlfcn.h>

#include <string>

inline std::string TestPluginPath(const std::string& kind)
{
    if (kind == "good") return std::string(KIV_TEST_PLUGIN_DIR) + "/libkiv_ivalrun.so";
    return std::string(KIV_TEST_PLUGIN_DIR) + "/libkiv_testplugin_" + kind + ".so";
}

// True while the library at `path` is loaded in this process.
inline bool IsLoaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

// The function `name` of the loaded library at `path`, or null when the
// library is not loaded. The pointer stays valid while something else keeps
// the library loaded.
template <typename Function>
Function TestPluginFunction(const std::string& path, const char* name)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return nullptr;
    void* symbol = dlsym(handle, name);
    dlclose(handle);
    return reinterpret_cast<Function>(symbol);
}

// A counter of the loaded library at `path`; 0 when it is not loaded.
inline int TestPluginCounter(const std::string& path, const char* name)
{
    auto function = TestPluginFunction<int (*)()>(path, name);
    return function != nullptr ? function() : 0;
}
