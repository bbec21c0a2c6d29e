#include "runtime/mv_xerces.h"

// The holder's surface is its header. It keeps the document's settings and
// its DOM pointer; every operation on the document goes through the XML
// library interface, whose module is loaded by the first document, and the
// module's holder below ends the library's platform when this code goes.

#include <dlfcn.h>

#include <exception>
#include <filesystem>
#include <mutex>

#include "foundation/fault.h"
#include "runtime/message.h"
#include "runtime/messagefault.h"
#include "runtime/mv_xstr.h"
#include "runtime/xmllibrary.h"

namespace morva {
namespace {

constexpr const char* kOutOfMemory = "xerces out of memory";
constexpr const char* kCreationFailed = "Error on DOM creation: ";
constexpr const char* kUnsupported = "Requested implementation is not supported";
constexpr const char* kModuleFailed = "the XML library could not be loaded: ";

// The folder that holds this code (the engine library, or a program that
// links the engine's objects), or empty when unknown.
std::filesystem::path OwnFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return std::filesystem::path(info.dli_fname).parent_path();
}

// The library's failure as the engine's semantic error with the library's
// text.
[[noreturn]] void ThrowFault(const SXmlFault& fault)
{
    switch (fault.kind) {
    case SXmlFault::EKind::OutOfMemory:
        throw CMV_SemError(kOutOfMemory, 0);
    case SXmlFault::EKind::Unsupported:
        throw CMV_SemError(kUnsupported, 0);
    default:
        throw CMV_SemError(XmlToNarrow(fault.text.c_str()), 0);
    }
}

// The XML module, loaded by the first `Library` call, and the library's
// platform, started by the first `UsePlatform`. Both end when the holder is
// destroyed: the platform is ended, then the module unloaded. The module is
// loaded as the interpreter plug-in is: next to this code first, then by the
// normal library search.
class CXmlModule {
public:
    CXmlModule() = default;
    ~CXmlModule()
    {
        if (m_platformStarted) m_library->EndPlatform();
        if (m_handle != nullptr) dlclose(m_handle);
    }
    CXmlModule(const CXmlModule&) = delete;
    CXmlModule& operator=(const CXmlModule&) = delete;

    CMV_XmlLibrary& Library()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_library == nullptr) Load();
        return *m_library;
    }

    // A failed start is tried again by the next call.
    void UsePlatform()
    {
        CMV_XmlLibrary& library = Library();
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_platformStarted) return;
        SXmlFault fault;
        library.StartPlatform(fault);
        if (fault.Failed()) ThrowFault(fault);
        m_platformStarted = true;
    }

private:
    void Load()
    {
        dlerror();
        void* handle = nullptr;
        const std::filesystem::path folder = OwnFolder();
        std::error_code error;
        if (!folder.empty() && std::filesystem::exists(folder / kXmlModuleFile, error))
            handle = dlopen((folder / kXmlModuleFile).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) handle = dlopen(kXmlModuleFile, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) Refuse();
        auto function = reinterpret_cast<XmlLibraryFunction>(dlsym(handle, kXmlLibraryFunction));
        CMV_XmlLibrary* library = function != nullptr ? function() : nullptr;
        if (library == nullptr) {
            const char* reason = dlerror();
            const std::string text =
                reason != nullptr ? reason : std::string(kXmlLibraryFunction) + ": not found";
            dlclose(handle);
            throw CMV_SemError(kModuleFailed + text, 0);
        }
        m_handle = handle;
        m_library = library;
    }

    [[noreturn]] static void Refuse()
    {
        const char* reason = dlerror();
        throw CMV_SemError(
            kModuleFailed + (reason != nullptr ? std::string(reason) : std::string(kXmlModuleFile)),
            0);
    }

    std::mutex m_mutex;
    void* m_handle = nullptr;  // the loader's handle of the module; null before it is loaded
    CMV_XmlLibrary* m_library = nullptr;  // the module's library object; null before it is loaded
    bool m_platformStarted = false;       // the platform was started and is ended with the holder
};

// Made by the first caller, and so destroyed after every static object whose
// constructor made it.
CXmlModule& Module()
{
    static CXmlModule module;
    return module;
}

}  // namespace

CMV_XmlLibrary& CMV_XmlModule::Get() { return Module().Library(); }

void KeepXmlPlatform() { (void)Module(); }

void UseXmlPlatform() { Module().UsePlatform(); }

// Root label then encoding, as the document reads.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
CMV_Xerces::CMV_Xerces(const std::string& rootLabel, const std::string& encoding,
                       bool byteOrderMark, bool prettyPrint, bool xmlDeclaration, bool standalone)
    : m_rootLabel(rootLabel),
      m_encoding(encoding),
      m_standalone(standalone),
      m_byteOrderMark(byteOrderMark),
      m_prettyPrint(prettyPrint),
      m_xmlDeclaration(xmlDeclaration)
{}

CMV_Xerces::~CMV_Xerces()
{
    if (m_pDocument != nullptr) ReleaseDocument();
}

void CMV_Xerces::SetDocType(const std::string& name, const std::string& publicId,
                            const std::string& systemId)
{
    m_docTypeName = name;
    m_publicId = publicId;
    m_systemId = systemId;
}

xercesc::DOMDocument* CMV_Xerces::GetDocument()
{
    if (m_pDocument == nullptr) CreateDocument();
    return m_pDocument;
}

void CMV_Xerces::CreateDocumentWhenUsed()
{
    if (m_pDocument != nullptr) ReleaseDocument();
    m_creationDue = true;
}

bool CMV_Xerces::CreateDocument()
{
    if (m_pDocument != nullptr) ReleaseDocument();
    m_creationDue = false;
    UseXmlPlatform();
    CMV_XmlLibrary& library = CMV_XmlModule::Get();
    try {
        XStr root(m_rootLabel);
        XStr docTypeName(m_docTypeName);
        XStr publicId(m_publicId);
        XStr systemId(m_systemId);
        SXmlFault fault;
        xercesc::DOMDocument* document = library.CreateDocument(
            root.unicodeForm(), docTypeName.unicodeForm(), publicId.unicodeForm(),
            systemId.unicodeForm(), m_standalone, fault);
        if (fault.Failed()) ThrowFault(fault);
        m_pDocument = document;
    } catch (...) {
        // A runtime message passes on; any other fault becomes the creation
        // failure, with the words of a standard exception.
        const SFault fault = DescribeFault(std::current_exception(), &RecogniseRunMessage);
        if (IsMessageFault(fault.root)) throw;
        if (IsStandardFault(fault.root))
            throw CMV_SemError(std::string(kCreationFailed) + fault.text, 0);
        throw CMV_SemError(kCreationFailed, 0);
    }
    return true;
}

xercesc::DOMElement* CMV_Xerces::GetRootNode()
{
    xercesc::DOMDocument* document = GetDocument();
    SXmlFault fault;
    xercesc::DOMElement* root = CMV_XmlModule::Get().RootElement(document, fault);
    if (fault.Failed()) ThrowFault(fault);
    return root;
}

bool CMV_Xerces::Write(const char* path, std::ostream* stream)
{
    if (m_pDocument == nullptr) {
        if (!m_creationDue) return false;
        CreateDocument();
    }
    SXmlWriteSettings settings;
    settings.encoding = XStr(m_encoding).unicodeForm();
    settings.byteOrderMark = m_byteOrderMark;
    settings.prettyPrint = m_prettyPrint;
    settings.xmlDeclaration = m_xmlDeclaration;
    SXmlFault fault;
    const bool written = CMV_XmlModule::Get().Write(m_pDocument, settings, path, stream, fault);
    if (fault.Failed()) ThrowFault(fault);
    return written;
}

bool CMV_Xerces::WriteToFile(const std::string& path) { return Write(path.c_str(), nullptr); }

bool CMV_Xerces::WriteToStream(std::ostream& stream) { return Write(nullptr, &stream); }

void CMV_Xerces::ReleaseDocument()
{
    m_creationDue = false;
    if (m_pDocument == nullptr) return;
    // A document exists only when the module was loaded.
    CMV_XmlModule::Get().ReleaseDocument(m_pDocument);
    m_pDocument = nullptr;
}

}  // namespace morva
