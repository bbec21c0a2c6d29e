// Shared-library access for the plug-in manager: load a library by file
// name, find an exported symbol, unload it again.
//
// `CSharedLibrary` is the abstract handle; `CDlSharedLibrary` is the one
// implementation, on top of dlopen(RTLD_NOW | RTLD_LOCAL), dlsym and dlclose.
// A handle always stands for a loaded library: construction loads it or
// throws, destruction unloads it and never throws (a failed unload is only
// reported on standard error).
// A library asked for by its Windows file name without a folder
// ("kiv_ivalrun.dll") is the file "libkiv_ivalrun.so", looked for next to
// the engine's own code first, then through the normal library search; every
// other name is handed to the loader unchanged. A translated name that cannot
// be loaded says where it was looked for.
// Failures are `CSharedLibraryException`, which on purpose derives from no
// standard exception class: a handler for standard exceptions does not see it.
// `KeepOwnCodeLoaded` marks the library that holds this code (the engine) as
// never to be unloaded; the plug-in manager calls it before it keeps a plug-in.
// Not for the engine's own use elsewhere: only the plug-in manager loads code.
#pragma once

#include <string>

class CSharedLibraryException {
public:
    explicit CSharedLibraryException(const std::string& text);
    CSharedLibraryException(const CSharedLibraryException&) = default;
    CSharedLibraryException& operator=(const CSharedLibraryException&) = default;
    ~CSharedLibraryException();

    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;  // what went wrong, as the loader worded it
};

class CSharedLibrary {
public:
    CSharedLibrary() = default;
    CSharedLibrary(const CSharedLibrary&) = delete;
    CSharedLibrary& operator=(const CSharedLibrary&) = delete;

    // Unloads the library in derived classes.
    virtual ~CSharedLibrary();
    // The address of the exported symbol; throws when there is none.
    virtual void* GetSymbol(const char* name) = 0;

    // Loads the library; the result belongs to the caller.
    static CSharedLibrary* Create(const char* fileName);
};

class CDlSharedLibrary final : public CSharedLibrary {
public:
    explicit CDlSharedLibrary(const char* fileName);
    ~CDlSharedLibrary() override;
    void* GetSymbol(const char* name) override;

private:
    void* m_handle;  // the loader's handle of the library; never null after construction
};

// Marks the shared library that holds this code as one the loader never
// unmaps (a no-op for code linked into the program); nothing is reported.
void KeepOwnCodeLoaded();

// The file the loader is asked for: "name.dll" without a folder becomes
// "libname.so", every other name stays as it is.
std::string NativeLibraryName(const std::string& fileName);
