// What the plug-in needs of the system, behind one replaceable interface:
// showing a message, the local time, loading the engine library, copying a
// folder, the plug-in library's own handle and folder, and the settings form.
//
// The plug-in library installs `CSystemPlatform`; tests install fakes.
#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "mailplugin/scriptedform.h"

namespace kivfilter {

// A loaded library; destruction unloads it.
class CLoadedLibrary {
public:
    CLoadedLibrary() = default;
    CLoadedLibrary(const CLoadedLibrary&) = delete;
    CLoadedLibrary& operator=(const CLoadedLibrary&) = delete;
    virtual ~CLoadedLibrary();
    // The address of the exported symbol `name`, or null when there is none.
    virtual void* Symbol(const char* name) = 0;
};

class CPluginPlatform {
public:
    virtual ~CPluginPlatform();
    // Shows `text` to the user (the message box of the host's system).
    virtual void ShowMessage(const std::string& text) = 0;
    // The local date and time now.
    virtual std::tm LocalTime() = 0;
    // Loads a library by its Windows file name; null when it cannot be loaded.
    virtual std::unique_ptr<CLoadedLibrary> LoadLibrary(const std::string& fileName) = 0;
    // Copies the folder `from` with everything in it to `to`; false on failure.
    virtual bool CopyFolder(const std::string& from, const std::string& to) = 0;
    // The handle the host knows the plug-in library by.
    virtual void* ModuleHandle() = 0;
    // The absolute folder of the plug-in library's file, without separator at the end.
    virtual std::string ModuleFolder() = 0;
    // A new settings form, owned by the caller.
    virtual std::unique_ptr<CSettingsForm> MakeSettingsForm() = 0;
};

// The real services: a message is the line "KIV Filter: TEXT" on standard
// error; libraries are loaded with dlopen, a Windows name "name.dll" as
// "libname.so" next to the plug-in library first, then by the normal search.
// There is no dialog toolkit: the settings form is the default form, or a
// scripted one while a host has handed a script (`UseFormScript`).
class CSystemPlatform final : public CPluginPlatform {
public:
    void ShowMessage(const std::string& text) override;
    std::tm LocalTime() override;
    std::unique_ptr<CLoadedLibrary> LoadLibrary(const std::string& fileName) override;
    bool CopyFolder(const std::string& from, const std::string& to) override;
    void* ModuleHandle() override;
    std::string ModuleFolder() override;
    std::unique_ptr<CSettingsForm> MakeSettingsForm() override;

    // Every later settings form plays `script`; nothing: the default form again.
    void UseFormScript(std::optional<CFormScript> script) { m_formScript = std::move(script); }

private:
    std::optional<CFormScript> m_formScript;
};

// The one system platform of the process.
CSystemPlatform& SystemPlatform();

// "name.dll" without a folder becomes "libname.so"; every other name stays.
std::string NativeLibraryFileName(const std::string& fileName);

// Loads the library at exactly `path` (or by the normal search when it has no
// folder); null when it cannot be loaded.
std::unique_ptr<CLoadedLibrary> OpenLibrary(const std::string& path);

// The platform the plug-in uses; the setter returns the one it replaces.
CPluginPlatform& Platform();
CPluginPlatform* SetPlatform(CPluginPlatform* platform);

}  // namespace kivfilter
