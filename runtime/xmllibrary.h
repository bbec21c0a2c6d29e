// The XML library as the engine uses it: a small interface over Xerces-C,
// implemented by the XML module (libkiv_xml.so), which the engine loads the
// first time a document is made.
//
// A run that builds no document never loads the module, and so never loads
// Xerces-C and the many libraries it pulls in (ICU, libcurl and theirs):
// binding those costs far more than the rest of starting the engine.
// Everything that touches Xerces-C code lives behind this interface; the
// engine and the interpreter plug-in only hold DOM pointers (declared here,
// never followed but through the interface or the DOM's own virtual calls).
// Invariants: the operations throw no exception of the XML library: its
// failures come back as an `SXmlFault`; any other exception (from a caller's
// output stream, say) passes through unchanged.
// Ownership: the module owns its one library object; `CMV_XmlModule::Get`
// hands out a reference that stays valid until the engine is unloaded.
// Not for: parsing XML; not an interface for hosts.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include <xercesc/util/XercesDefs.hpp>

#include "foundation/export.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMElement;
class DOMNode;
XERCES_CPP_NAMESPACE_END

namespace morva {

// A failure inside the XML library, as the library described it.
struct SXmlFault {
    enum class EKind : uint8_t {
        None,
        OutOfMemory,   // the library ran out of memory
        Dom,           // a DOM exception: its code and text
        Library,       // another exception of the library: its text
        Unsupported,   // the library has no "Core" DOM implementation
        NotAnElement,  // an element operation on another node; code NOT_SUPPORTED_ERR
    };
    EKind kind = EKind::None;
    int32_t code = 0;     // the DOM exception code (Dom, NotAnElement)
    std::u16string text;  // the library's message (Dom, Library)

    bool Failed() const { return kind != EKind::None; }
};

// How a document is written.
struct SXmlWriteSettings {
    std::u16string encoding;  // the encoding the serializer writes
    bool byteOrderMark = false;
    bool prettyPrint = false;
    bool xmlDeclaration = false;
};

// The node operations that script code calls on a dnode.
enum class EXmlNodeOperation : uint8_t {
    AddChild,      // first: the name; result node: the new last element child
    SetAttribute,  // first: the name, second: the value (elements only)
    GetAttribute,  // first: the name; result text: the value, empty when absent (elements only)
    SetText,       // first: the text that replaces the children
    GetText,       // result text: the text of the node and its descendants
    GetName,       // result text: the node's name
    FirstChild,    // result node, null when none
    NextSibling,   // result node, null when none
    Parent,        // result node, null when none
};

class CMV_XmlLibrary {
public:
    // The library's process-wide state: each successful `StartPlatform` is
    // ended by one `EndPlatform`; the library counts them, so that copies of
    // the engine may share one module.
    virtual void StartPlatform(SXmlFault& fault) = 0;
    virtual void EndPlatform() = 0;

    // A new document with the element `root`, standing alone or not; with a
    // document type when `docTypeName` and `systemId` are not empty (and
    // `root` is a valid name). Null, and `fault` set, when it fails.
    virtual xercesc::DOMDocument* CreateDocument(const char16_t* root, const char16_t* docTypeName,
                                                 const char16_t* publicId, const char16_t* systemId,
                                                 bool standalone, SXmlFault& fault) = 0;
    virtual void ReleaseDocument(xercesc::DOMDocument* document) = 0;
    // The document element; one that has no child yet is first given an
    // empty text child. Null, and `fault` set, when that fails.
    virtual xercesc::DOMElement* RootElement(xercesc::DOMDocument* document, SXmlFault& fault) = 0;
    // Serialises `document` into the file `path` or, when `path` is null,
    // into `stream`. False when the serializer fails or `fault` is set;
    // every object made for the write is released before it returns.
    virtual bool Write(xercesc::DOMDocument* document, const SXmlWriteSettings& settings,
                       const char* path, std::ostream* stream, SXmlFault& fault) = 0;

    // Runs `operation` on `node` (not null) with up to two texts; the result
    // in `node` or `text` as the operation says. False, and `fault` set, when
    // the DOM refuses.
    virtual bool CallNode(xercesc::DOMNode* node, EXmlNodeOperation operation,
                          const char16_t* first, const char16_t* second,
                          xercesc::DOMNode*& resultNode, std::u16string& resultText,
                          SXmlFault& fault) = 0;

protected:
    ~CMV_XmlLibrary() = default;  // the module's own object, never deleted through this
};

// The module's one exported function: its library object.
using XmlLibraryFunction = CMV_XmlLibrary* (*)();
inline constexpr const char* kXmlLibraryFunction = "kiv_xml_library";
// The module's file, looked for next to the engine first, then by the
// normal library search.
inline constexpr const char* kXmlModuleFile = "libkiv_xml.so";

class KIV_EXPORT CMV_XmlModule {
public:
    // The XML library, the module loaded on the first call. A module that
    // cannot be loaded throws `CMV_SemError` naming the file and the reason.
    static CMV_XmlLibrary& Get();
};

}  // namespace morva
