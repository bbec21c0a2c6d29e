#include "interpreter/sharedlibrary.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "foundation/trace.h"

namespace {

constexpr const char* kOpenFailure = "Open Library Failure";
constexpr const char* kSymbolNotFound = "Symbol Not Found";
constexpr const char* kFreeFailure = "Free Library Failure";
constexpr std::string_view kWindowsSuffix = ".dll";

// The loader's description of its last failure, or `fallback` when it has none.
std::string LoaderText(const char* fallback)
{
    const char* text = dlerror();
    return text != nullptr ? text : fallback;
}

// The file that holds the engine's own code, as the loader names it, or
// null when unknown. Learnt once: the loader finds it by a search of the
// object's symbols, and every plug-in load asks for it twice.
const std::string* OwnFile()
{
    static const std::optional<std::string> file = []() -> std::optional<std::string> {
        Dl_info info{};
        if (dladdr(reinterpret_cast<const void*>(&OwnFile), &info) == 0 ||
            info.dli_fname == nullptr)
            return std::nullopt;
        return std::string(info.dli_fname);
    }();
    return file ? &*file : nullptr;
}

// The folder that holds the engine's own code, or empty when unknown.
std::filesystem::path EngineFolder()
{
    const std::string* file = OwnFile();
    if (file == nullptr) return {};
    return std::filesystem::path(*file).parent_path();
}

// Loads `fileName` as the platform decision says: a translated Windows name
// next to the engine first, then by the library search. Null with the
// reason in `failure`: for a translated name, where it was looked for.
void* Open(const char* fileName, std::string& failure)
{
    const std::string native = NativeLibraryName(fileName);
    if (native == fileName) {
        void* handle = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) failure = LoaderText(kOpenFailure);
        return handle;
    }
    const std::filesystem::path folder = EngineFolder();
    std::error_code error;
    std::string besideEngine;  // why the copy beside the engine did not load
    if (!folder.empty() && std::filesystem::exists(folder / native, error)) {
        if (void* handle = dlopen((folder / native).c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
        besideEngine = LoaderText(kOpenFailure);
    }
    if (void* handle = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    const std::string searched = LoaderText(kOpenFailure);
    // The copy beside the engine that would not load says more than the search.
    if (!besideEngine.empty()) {
        failure = besideEngine;
    } else {
        failure = "not found beside the engine" +
                  (folder.empty() ? std::string() : " in " + folder.lexically_normal().string()) +
                  " nor by the library search (" + searched + ")";
    }
    return nullptr;
}

}  // namespace

CSharedLibraryException::CSharedLibraryException(const std::string& text) : m_text(text) {}
CSharedLibraryException::~CSharedLibraryException() = default;

CSharedLibrary::~CSharedLibrary() = default;

CSharedLibrary* CSharedLibrary::Create(const char* fileName)
{
    return Traced("CSharedLibrary::Create", trace::kMethod,
                  [&] { return static_cast<CSharedLibrary*>(new CDlSharedLibrary(fileName)); });
}

void KeepOwnCodeLoaded()
{
    const std::string* file = OwnFile();
    if (file == nullptr) return;
    // Only the copy already mapped (RTLD_NOLOAD) is marked; the handle is
    // never closed, so the mark and the reference last until the process ends.
    dlerror();
    if (dlopen(file->c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) == nullptr) dlerror();
}

std::string NativeLibraryName(const std::string& fileName)
{
    const bool hasFolder = fileName.find('/') != std::string::npos;
    const bool isWindowsName = fileName.size() > kWindowsSuffix.size() &&
                               fileName.compare(fileName.size() - kWindowsSuffix.size(),
                                                kWindowsSuffix.size(), kWindowsSuffix) == 0;
    if (hasFolder || !isWindowsName) return fileName;
    return "lib" + fileName.substr(0, fileName.size() - kWindowsSuffix.size()) + ".so";
}

CDlSharedLibrary::CDlSharedLibrary(const char* fileName) : m_handle(nullptr)
{
    Traced("CDlSharedLibrary::CDlSharedLibrary", trace::kMethod, [&] {
        dlerror();  // forget an older failure
        std::string failure;
        m_handle = Open(fileName, failure);
        if (m_handle == nullptr) throw CSharedLibraryException(failure);
    });
}

CDlSharedLibrary::~CDlSharedLibrary()
{
    TraceEnter("CDlSharedLibrary::~CDlSharedLibrary", "", trace::kMethod);
    dlerror();
    if (dlclose(m_handle) != 0) std::cerr << LoaderText(kFreeFailure) << '\n';
}

void* CDlSharedLibrary::GetSymbol(const char* name)
{
    return Traced("CDlSharedLibrary::GetSymbol", trace::kMethod, [&] {
        dlerror();
        void* address = dlsym(m_handle, name);
        if (address == nullptr) throw CSharedLibraryException(LoaderText(kSymbolNotFound));
        return address;
    });
}
