// The XML module libkiv_xml.so: the engine's XML library interface
// (runtime/xmllibrary.h) on top of Xerces-C.
//
// The engine loads this module the first time a run makes a document, so
// that runs without one never load Xerces-C. The module links nothing of the
// engine: texts cross as UTF-16, failures as `SXmlFault`, and only the
// library's own exceptions are caught here; others pass to the caller.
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

#include "runtime/xmllibrary.h"

namespace {

namespace xc = xercesc;
using morva::EXmlNodeOperation;
using morva::SXmlFault;

// Without this identity the u"" literals and the char16_t pointers of the interface could not be
// passed to the library without a conversion.
static_assert(std::is_same_v<XMLCh, char16_t>, "texts cross the interface as UTF-16");

constexpr const char16_t* kCoreFeature = u"Core";
constexpr const char16_t* kNewLine = u"\n";

// Lets the serializer write into a standard output stream, byte for byte.
class CostreamFormatTarget : public xc::XMLFormatTarget {
public:
    explicit CostreamFormatTarget(std::ostream& stream) : m_stream(stream) {}

    // The bytes arrive already encoded by the serializer, so they go out unformatted and by count,
    // not up to a zero byte.
    void writeChars(const XMLByte* const bytes, const XMLSize_t count,
                    xc::XMLFormatter* const) override
    {
        // Once the stream has failed, later chunks are dropped, and the stream's own state keeps
        // the failure for the caller.
        if (m_stream.good())
            m_stream.write(reinterpret_cast<const char*>(bytes),
                           static_cast<std::streamsize>(count));
    }
    // A failed synchronisation shows as the stream's bad flag.
    void flush() override
    {
        // A stream may have no buffer, hence the null test before the synchronisation.
        if (m_stream.good() && m_stream.rdbuf() != nullptr && m_stream.rdbuf()->pubsync() == -1)
            m_stream.setstate(std::ios::badbit);
    }

private:
    std::ostream& m_stream;  // the caller's stream; outlives the target
};

// DOM objects made by the implementation are given back with `release`.
struct CReleaseDom {
    // A template operator lets one deleter serve the document, serializer and output types alike.
    // It needs no null test, because unique_ptr does not call its deleter for a null pointer.
    template <typename T>
    void operator()(T* object) const
    {
        object->release();
    }
};
template <typename T>
using DomPtr = std::unique_ptr<T, CReleaseDom>;

// Runs `body`; the XML library's own exceptions become `fault` (and the
// answer `failed`). Other exceptions pass unchanged.
template <typename Result, typename Body>
Result WithFault(SXmlFault& fault, Result failed, Body&& body)
{
    // Cleared before the body runs, so a fault left from an earlier call cannot be mistaken for
    // one of this call.
    fault = SXmlFault();
    try {
        return body();
    } catch (const xc::OutOfMemoryException&) {
        fault.kind = SXmlFault::EKind::OutOfMemory;
    } catch (const xc::DOMException& e) {
        fault.kind = SXmlFault::EKind::Dom;
        fault.code = static_cast<int32_t>(e.code);
        // The library may give no message; the fault then carries an empty text instead of a null
        // pointer.
        fault.text = e.getMessage() != nullptr ? e.getMessage() : u"";
    } catch (const xc::XMLException& e) {
        fault.kind = SXmlFault::EKind::Library;
        fault.text = e.getMessage() != nullptr ? e.getMessage() : u"";
    }
    return failed;
}

xc::DOMImplementation* Core()
{
    // The registry answers null when no implementation offers the feature. The platform must have
    // been started before this is called.
    return xc::DOMImplementationRegistry::getDOMImplementation(kCoreFeature);
}

class CXercesLibrary final : public morva::CMV_XmlLibrary {
public:
    void StartPlatform(SXmlFault& fault) override
    {
        // The answer is dropped because the caller learns of a failure from the fault alone.
        WithFault(fault, false, [] {
            xc::XMLPlatformUtils::Initialize(xc::XMLUni::fgXercescDefaultLocale);
            return true;
        });
    }
    // Xerces counts its initialisations, so this belongs to one successful StartPlatform.
    // Documents have to be released before it, since their memory is managed by the platform.
    void EndPlatform() override { xc::XMLPlatformUtils::Terminate(); }

    // Root then document type, as the document reads.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    xc::DOMDocument* CreateDocument(const char16_t* root, const char16_t* docTypeName,
                                    const char16_t* publicId, const char16_t* systemId,
                                    bool standalone, SXmlFault& fault) override
    {
        // Reset here as well, because the missing implementation is reported before WithFault is
        // entered.
        fault = SXmlFault();
        xc::DOMImplementation* implementation = Core();
        if (implementation == nullptr) {
            fault.kind = SXmlFault::EKind::Unsupported;
            return nullptr;
        }
        // The cast fixes the result type; a bare nullptr would make it std::nullptr_t, which
        // cannot hold the document.
        return WithFault(fault, static_cast<xc::DOMDocument*>(nullptr), [&] {
            xc::DOMDocumentType* docType = nullptr;
            // Empty texts mean no document type, so the pointers themselves must not be null. A
            // public id alone is not enough: name "root" with an empty system id gives a document
            // without a DOCTYPE.
            if (*docTypeName != u'\0' && *systemId != u'\0')
                docType = implementation->createDocumentType(docTypeName, publicId, systemId);
            // The library adopts a document type before it checks the root
            // name and cannot give it back when that check fails; an invalid
            // name therefore fails without one.
            if (docType != nullptr &&
                !xc::XMLChar1_0::isValidNCName(root, xc::XMLString::stringLen(root))) {
                // With root "1 bad" and type "root", the type is released here, createDocument
                // then runs without one and throws for the name, and the caller gets null with a
                // Dom fault.
                docType->release();
                docType = nullptr;
            }
            // Owns the document until the return, so an exception from a later step releases it.
            DomPtr<xc::DOMDocument> document;
            try {
                document.reset(implementation->createDocument(
                    nullptr, root, docType, xc::XMLPlatformUtils::fgMemoryManager));
            } catch (...) {
                // A type without an owner document was not adopted and is still ours to release.
                // One with an owner belongs to that document and must not be released here.
                if (docType != nullptr && docType->getOwnerDocument() == nullptr)
                    docType->release();
                throw;
            }
            document->setXmlStandalone(standalone);
            // This is the smart pointer's release, which gives up ownership without destroying
            // anything. The caller must hand the document back through ReleaseDocument.
            return document.release();
        });
    }

    void ReleaseDocument(xc::DOMDocument* document) override { document->release(); }

    xc::DOMElement* RootElement(xc::DOMDocument* document, SXmlFault& fault) override
    {
        return WithFault(fault, static_cast<xc::DOMElement*>(nullptr), [&] {
            xc::DOMElement* root = document->getDocumentElement();
            // A root without children gets an empty text node, so a caller finds a first child
            // there. Later calls see that child and add nothing. The new node belongs to the
            // document and needs no release.
            if (root != nullptr && root->getOwnerDocument() != nullptr &&
                root->getFirstChild() == nullptr)
                root->appendChild(document->createTextNode(u""));
            return root;
        });
    }

    bool Write(xc::DOMDocument* document, const morva::SXmlWriteSettings& settings,
               const char* path, std::ostream* stream, SXmlFault& fault) override
    {
        // The locals are destroyed in reverse order, so on an exception too the target goes before
        // the output and the serializer that refer to it.
        return WithFault(fault, false, [&] {
            xc::DOMImplementation* implementation = Core();
            DomPtr<xc::DOMLSSerializer> serializer(implementation->createLSSerializer());
            xc::DOMConfiguration* config = serializer->getDomConfig();
            // Asked first because setParameter throws a DOMException for a value the serializer
            // does not support; such a setting is skipped and the write goes on.
            if (config->canSetParameter(xc::XMLUni::fgDOMWRTFormatPrettyPrint,
                                        settings.prettyPrint))
                config->setParameter(xc::XMLUni::fgDOMWRTFormatPrettyPrint, settings.prettyPrint);
            // Fixes the line end to a line feed, so the output does not depend on the library's
            // default.
            serializer->setNewLine(kNewLine);
            if (config->canSetParameter(xc::XMLUni::fgDOMWRTBOM, settings.byteOrderMark))
                config->setParameter(xc::XMLUni::fgDOMWRTBOM, settings.byteOrderMark);
            if (config->canSetParameter(xc::XMLUni::fgDOMXMLDeclaration, settings.xmlDeclaration))
                config->setParameter(xc::XMLUni::fgDOMXMLDeclaration, settings.xmlDeclaration);
            DomPtr<xc::DOMLSOutput> output(implementation->createLSOutput());
            // The encoding given on the output takes precedence over one recorded in the document.
            output->setEncoding(settings.encoding.c_str());
            std::unique_ptr<xc::XMLFormatTarget> target;
            // A path wins over the stream; without a path the stream must not be null. A file that
            // cannot be opened makes the target's constructor throw, which WithFault turns into a
            // Library fault and the answer false.
            if (path != nullptr)
                target = std::make_unique<xc::LocalFileFormatTarget>(path);
            else
                target = std::make_unique<CostreamFormatTarget>(*stream);
            output->setByteStream(target.get());
            // Kept in a variable because the target has to be closed before the answer is
            // returned.
            bool written = serializer->write(document, output.get());
            target.reset();  // closes a file before the serializer goes
            return written;
        });
    }

    bool CallNode(xc::DOMNode* node, EXmlNodeOperation operation, const char16_t* first,
                  const char16_t* second, xc::DOMNode*& resultNode, std::u16string& resultText,
                  SXmlFault& fault) override
    {
        resultNode = nullptr;
        resultText.clear();
        // Null for nodes of other kinds, such as text nodes. Only the two attribute operations use
        // this pointer, and the check below stops them when it is null.
        auto* element = dynamic_cast<xc::DOMElement*>(node);
        const bool forElements = operation == EXmlNodeOperation::SetAttribute ||
                                 operation == EXmlNodeOperation::GetAttribute;
        if (forElements && element == nullptr) {
            fault = SXmlFault();
            fault.kind = SXmlFault::EKind::NotAnElement;
            // No exception was thrown here, so the fault is filled by hand with the code number
            // the DOM uses for an unsupported operation.
            fault.code = xc::DOMException::NOT_SUPPORTED_ERR;
            return false;
        }
        // Copies the library's text, so the result does not depend on the node's lifetime; null
        // becomes an empty text.
        auto text = [](const XMLCh* value) {
            return std::u16string(value != nullptr ? value : u"");
        };
        return WithFault(fault, false, [&] {
            switch (operation) {
            case EXmlNodeOperation::AddChild: {
                // The child must come from the node's own document, because the DOM refuses to
                // append a node made by another one.
                xc::DOMElement* child = node->getOwnerDocument()->createElement(first);
                node->appendChild(child);
                resultNode = child;
                break;
            }
            case EXmlNodeOperation::SetAttribute:
                element->setAttribute(first, second);
                break;
            case EXmlNodeOperation::GetAttribute:
                // A missing attribute reads as an empty text, the same as one set to an empty
                // value.
                resultText = text(element->getAttribute(first));
                break;
            case EXmlNodeOperation::SetText:
                // On an element this replaces all its children, elements included, by the one
                // text.
                node->setTextContent(first);
                break;
            case EXmlNodeOperation::GetText:
                // For an element this joins the texts of its descendants, not just its direct text
                // children.
                resultText = text(node->getTextContent());
                break;
            case EXmlNodeOperation::GetName:
                resultText = text(node->getNodeName());
                break;
            case EXmlNodeOperation::FirstChild:
                // Null here is no failure: it means there is no such node, and the call still
                // answers true. The same holds for the sibling and the parent.
                resultNode = node->getFirstChild();
                break;
            case EXmlNodeOperation::NextSibling:
                resultNode = node->getNextSibling();
                break;
            case EXmlNodeOperation::Parent:
                resultNode = node->getParentNode();
                break;
            }
            return true;
        });
    }
};

}  // namespace

// The only symbol the module exports (see kiv_xml.map).
extern "C" __attribute__((visibility("default"))) morva::CMV_XmlLibrary* kiv_xml_library()
{
    // Made on the first call and shared by later ones; the module owns it, so the caller must not
    // delete it. Xerces itself is not started here but by StartPlatform.
    static CXercesLibrary library;
    return &library;
}
