#include "runtime/mv_xerces.h"

// The holder's surface is its header; the stream format target and the
// release and termination guards below are private to this file.

#include <exception>
#include <memory>
#include <ostream>
#include <type_traits>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileFormatTarget.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "runtime/message.h"
#include "runtime/mv_xstr.h"

namespace morva {
namespace {

namespace xc = xercesc;

static_assert(std::is_same_v<XMLCh, char16_t>, "texts are converted to UTF-16 for the XML library");

constexpr const char* kOutOfMemory = "xerces out of memory";
constexpr const char* kCreationFailed = "Error on DOM creation: ";
constexpr const char16_t* kCoreFeature = u"Core";
constexpr const char16_t* kNewLine = u"\n";

// Lets the serializer write into a standard output stream, byte for byte.
class CostreamFormatTarget : public xc::XMLFormatTarget {
public:
    explicit CostreamFormatTarget(std::ostream& stream) : m_stream(stream) {}

    void writeChars(const XMLByte* const bytes, const XMLSize_t count, xc::XMLFormatter* const) override
    {
        if (m_stream.good())
            m_stream.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    }
    // A failed synchronisation shows as the stream's bad flag.
    void flush() override
    {
        if (m_stream.good() && m_stream.rdbuf() != nullptr && m_stream.rdbuf()->pubsync() == -1)
            m_stream.setstate(std::ios::badbit);
    }

private:
    std::ostream& m_stream;  // the caller's stream; outlives the target
};

// DOM objects made by the implementation are given back with `release`.
struct CReleaseDom {
    template <typename T>
    void operator()(T* object) const { object->release(); }
};
template <typename T>
using DomPtr = std::unique_ptr<T, CReleaseDom>;

// The XML library's platform, initialised by the first `Use` and terminated
// by the destructor when it was. The library keeps its state for the whole
// process and does not guard it against threads: one initialisation per
// engine library, ended when the library goes, never one per document.
// Initialising costs more than the rest of loading the engine, so a process
// that builds no document never pays it.
class CXmlPlatform {
public:
    CXmlPlatform() = default;
    ~CXmlPlatform()
    {
        if (m_ready) xc::XMLPlatformUtils::Terminate();
    }
    CXmlPlatform(const CXmlPlatform&) = delete;
    CXmlPlatform& operator=(const CXmlPlatform&) = delete;

    // A failed initialisation is tried again by the next call.
    void Use()
    {
        if (m_ready) return;
        xc::XMLPlatformUtils::Initialize(xc::XMLUni::fgXercescDefaultLocale);
        m_ready = true;
    }

private:
    bool m_ready = false;
};

// Made by the first caller of either function below, and so destroyed after
// every static object whose constructor made it.
CXmlPlatform& Platform()
{
    static CXmlPlatform platform;
    return platform;
}

// Runs `body`; the XML library's own exceptions become semantic errors with
// the library's message text. Other exceptions pass unchanged.
template <typename Body>
auto WithXmlErrors(Body&& body)
{
    try {
        return body();
    } catch (const xc::OutOfMemoryException&) {
        throw CMV_SemError(kOutOfMemory, 0);
    } catch (const xc::DOMException& e) {
        throw CMV_SemError(XmlToNarrow(e.getMessage()), 0);
    } catch (const xc::XMLException& e) {
        throw CMV_SemError(XmlToNarrow(e.getMessage()), 0);
    }
}

}  // namespace

void KeepXmlPlatform() { (void)Platform(); }

void UseXmlPlatform()
{
    WithXmlErrors([] { Platform().Use(); });
}

CMV_Xerces::CMV_Xerces(const std::string& rootLabel, const std::string& encoding, bool byteOrderMark,
                       bool prettyPrint, bool xmlDeclaration, bool standalone)
    : m_rootLabel(rootLabel),
      m_encoding(encoding),
      m_standalone(standalone),
      m_byteOrderMark(byteOrderMark),
      m_prettyPrint(prettyPrint),
      m_xmlDeclaration(xmlDeclaration)
{
}

CMV_Xerces::~CMV_Xerces()
{
    if (m_pDocument != nullptr) ReleaseDocument();
}

void CMV_Xerces::SetDocType(const std::string& name, const std::string& publicId, const std::string& systemId)
{
    m_docTypeName = name;
    m_publicId = publicId;
    m_systemId = systemId;
}

xc::DOMDocument* CMV_Xerces::GetDocument()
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

    xc::DOMImplementation* implementation = xc::DOMImplementationRegistry::getDOMImplementation(kCoreFeature);
    if (implementation == nullptr) throw CMV_SemError("Requested implementation is not supported", 0);
    m_pImplementation = implementation;
    try {
        WithXmlErrors([&] {
            XStr root(m_rootLabel);
            xc::DOMDocumentType* docType = CreateDocType();
            // The library adopts a document type before it checks the root
            // name and cannot give it back when that check fails; an invalid
            // name therefore fails without one.
            if (docType != nullptr && !xc::XMLChar1_0::isValidNCName(root.unicodeForm(),
                                                                     xc::XMLString::stringLen(root.unicodeForm()))) {
                docType->release();
                docType = nullptr;
            }
            DomPtr<xc::DOMDocument> document;
            try {
                document.reset(implementation->createDocument(nullptr, root.unicodeForm(), docType,
                                                              xc::XMLPlatformUtils::fgMemoryManager));
            } catch (...) {
                if (docType != nullptr && docType->getOwnerDocument() == nullptr) docType->release();
                throw;
            }
            document->setXmlStandalone(m_standalone);
            m_pDocument = document.release();
        });
    } catch (const CMV_Message&) {
        m_pImplementation = nullptr;
        throw;
    } catch (const std::exception& e) {
        m_pImplementation = nullptr;
        throw CMV_SemError(std::string(kCreationFailed) + e.what(), 0);
    } catch (...) {
        m_pImplementation = nullptr;
        throw CMV_SemError(kCreationFailed, 0);
    }
    return true;
}

xc::DOMDocumentType* CMV_Xerces::CreateDocType()
{
    if (m_docTypeName.empty() || m_systemId.empty()) return nullptr;
    XStr name(m_docTypeName);
    XStr publicId(m_publicId);
    XStr systemId(m_systemId);
    return m_pImplementation->createDocumentType(name.unicodeForm(), publicId.unicodeForm(),
                                                 systemId.unicodeForm());
}

xc::DOMElement* CMV_Xerces::GetRootNode()
{
    xc::DOMDocument* document = GetDocument();
    xc::DOMElement* root = document->getDocumentElement();
    if (root != nullptr && root->getOwnerDocument() != nullptr && root->getFirstChild() == nullptr)
        root->appendChild(document->createTextNode(u""));
    return root;
}

xc::DOMLSSerializer* CMV_Xerces::CreateSerializer()
{
    DomPtr<xc::DOMLSSerializer> serializer(m_pImplementation->createLSSerializer());
    xc::DOMConfiguration* config = serializer->getDomConfig();
    if (config->canSetParameter(xc::XMLUni::fgDOMWRTFormatPrettyPrint, m_prettyPrint))
        config->setParameter(xc::XMLUni::fgDOMWRTFormatPrettyPrint, m_prettyPrint);
    serializer->setNewLine(kNewLine);
    if (config->canSetParameter(xc::XMLUni::fgDOMWRTBOM, m_byteOrderMark))
        config->setParameter(xc::XMLUni::fgDOMWRTBOM, m_byteOrderMark);
    if (config->canSetParameter(xc::XMLUni::fgDOMXMLDeclaration, m_xmlDeclaration))
        config->setParameter(xc::XMLUni::fgDOMXMLDeclaration, m_xmlDeclaration);
    return serializer.release();
}

template <typename MakeTarget>
bool CMV_Xerces::Write(MakeTarget makeTarget)
{
    if (m_pDocument == nullptr) {
        if (!m_creationDue) return false;
        CreateDocument();
    }
    return WithXmlErrors([&] {
        DomPtr<xc::DOMLSSerializer> serializer(CreateSerializer());
        DomPtr<xc::DOMLSOutput> output(m_pImplementation->createLSOutput());
        XStr encoding(m_encoding);
        output->setEncoding(encoding.unicodeForm());
        std::unique_ptr<xc::XMLFormatTarget> target = makeTarget();
        output->setByteStream(target.get());
        bool written = serializer->write(m_pDocument, output.get());
        target.reset();  // closes a file before the serializer goes
        return written;
    });
}

bool CMV_Xerces::WriteToFile(const std::string& path)
{
    return Write([&] { return std::make_unique<xc::LocalFileFormatTarget>(path.c_str()); });
}

bool CMV_Xerces::WriteToStream(std::ostream& stream)
{
    return Write([&] { return std::make_unique<CostreamFormatTarget>(stream); });
}

void CMV_Xerces::ReleaseDocument()
{
    m_creationDue = false;
    if (m_pDocument == nullptr) return;
    m_pDocument->release();
    m_pDocument = nullptr;
    m_pImplementation = nullptr;
}

}  // namespace morva
