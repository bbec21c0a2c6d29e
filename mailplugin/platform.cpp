/*
 * Implements the system services with dlopen, dladdr and std::filesystem, and holds the pointer to
 * the platform in use. Callers go through Platform(), which gives the system platform until
 * SetPlatform installs another. Loading the engine combines several pieces: LoadLibrary translates
 * the Windows name, finds the plug-in's own folder through OwnCode, and lets OpenLibrary wrap the
 * handle in an object that closes it.
 */
#include "mailplugin/platform.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <string_view>

#include "mailplugin/defaultform.h"

namespace kivfilter {

namespace {

constexpr std::string_view kWindowsSuffix = ".dll";

class CDlLibrary final : public CLoadedLibrary {
public:
    explicit CDlLibrary(void* handle) : m_handle(handle) {}
    // Addresses obtained from Symbol must not be used after this.
    ~CDlLibrary() override { dlclose(m_handle); }
    void* Symbol(const char* name) override { return dlsym(m_handle, name); }

private:
    void* m_handle;  // never null
};

// Where this code lies: the file of the library (or program) that holds it.
bool OwnCode(Dl_info& info)
{
    // A static object lies in the same binary as this code, so dladdr on its address reports that
    // file.
    static const int anchor = 0;
    return dladdr(&anchor, &info) != 0 && info.dli_fname != nullptr;
}

}  // namespace

// Built on first use, for the same reason as the plug-in state.
CSystemPlatform& SystemPlatform()
{
    static CSystemPlatform platform;
    return platform;
}

namespace {

// Returns a reference to the pointer so that SetPlatform can assign through it.
CPluginPlatform*& CurrentPlatform()
{
    static CPluginPlatform* platform = &SystemPlatform();
    return platform;
}

}  // namespace

CLoadedLibrary::~CLoadedLibrary() = default;
CPluginPlatform::~CPluginPlatform() = default;

std::string NativeLibraryFileName(const std::string& fileName)
{
    const bool hasFolder = fileName.find('/') != std::string::npos;
    // "kiv_engine.dll" becomes "libkiv_engine.so". A bare ".dll" stays, as there must be a name
    // before the suffix, and so does "X.DLL", as case counts.
    const bool isWindowsName = fileName.size() > kWindowsSuffix.size() &&
                               fileName.compare(fileName.size() - kWindowsSuffix.size(),
                                                kWindowsSuffix.size(), kWindowsSuffix) == 0;
    if (hasFolder || !isWindowsName) return fileName;
    return "lib" + fileName.substr(0, fileName.size() - kWindowsSuffix.size()) + ".so";
}

std::unique_ptr<CLoadedLibrary> OpenLibrary(const std::string& path)
{
    // RTLD_NOW makes a library with unresolved functions fail here instead of at a later call;
    // RTLD_LOCAL keeps its symbols out of the lookup of other libraries.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    return std::make_unique<CDlLibrary>(handle);
}

void CSystemPlatform::ShowMessage(const std::string& text)
{
    std::cerr << "KIV Filter: " << text << std::endl;
}

std::tm CSystemPlatform::LocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::unique_ptr<CLoadedLibrary> CSystemPlatform::LoadLibrary(const std::string& fileName)
{
    const std::string native = NativeLibraryFileName(fileName);
    // Names that were not translated skip the plug-in's folder. A file found there that fails to
    // load falls through to the normal search.
    if (native != fileName) {
        const std::string folder = ModuleFolder();
        std::error_code error;
        const std::filesystem::path besideUs = std::filesystem::path(folder) / native;
        if (!folder.empty() && std::filesystem::exists(besideUs, error)) {
            if (auto library = OpenLibrary(besideUs.string())) return library;
        }
    }
    return OpenLibrary(native);
}

bool CSystemPlatform::CopyFolder(const std::string& from, const std::string& to)
{
    std::error_code error;
    if (!std::filesystem::is_directory(from, error)) return false;
    std::filesystem::create_directories(to, error);
    // The error code is tested because create_directories also returns false when the folder
    // already exists.
    if (error) return false;
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing,
                          error);
    return !error;
}

void* CSystemPlatform::ModuleHandle()
{
    Dl_info info{};
    return OwnCode(info) ? info.dli_fbase : nullptr;
}

std::string CSystemPlatform::ModuleFolder()
{
    Dl_info info{};
    if (!OwnCode(info)) return {};
    std::error_code error;
    // The loader may report a relative path, which is made absolute before the file name is cut
    // off.
    const std::filesystem::path file = std::filesystem::absolute(info.dli_fname, error);
    if (error) return {};
    return file.parent_path().string();
}

std::unique_ptr<CSettingsForm> CSystemPlatform::MakeSettingsForm()
{
    // The form gets its own copy, so each new form plays the script from the beginning.
    if (m_formScript) return std::make_unique<CScriptedForm>(*m_formScript);
    return std::make_unique<CDefaultForm>();
}

CPluginPlatform& Platform() { return *CurrentPlatform(); }

CPluginPlatform* SetPlatform(CPluginPlatform* platform)
{
    CPluginPlatform* previous = CurrentPlatform();
    // Null brings the system platform back. The pointer is not owned, so an installed platform
    // must live until it is replaced.
    CurrentPlatform() = platform != nullptr ? platform : &SystemPlatform();
    return previous;
}

}  // namespace kivfilter
