// Holder of the one XML document that a transformation builds.
//
// Script actions fill a DOM document (Xerces-C); at the end it is written to a
// file or an output stream with the project's settings: root element name,
// optional document type, encoding, byte-order mark, pretty print, XML
// declaration and standalone flag.
// Invariants: a document exists exactly between its creation (`CreateDocument`,
// the first `GetDocument`, or the first use after `CreateDocumentWhenUsed`)
// and `ReleaseDocument`. The XML library is the interface of xmllibrary.h;
// its module is loaded by the first document, never by a run that makes none.
// The XML platform is process-wide state of the XML library: it is
// initialised once, by the first `UseXmlPlatform`, and terminated once, when
// this code is unloaded (at exit for a program), never per document. Every
// serializer, output and format target made for a write is released before
// the write returns or throws.
// Ownership: the holder owns the document (and its document type); the
// engine owns the holder, the DOM plug-in only uses it. DOM nodes taken from
// the document die with it.
// Not for: parsing XML, or more than one document at a time.
#pragma once

#include <iosfwd>
#include <string>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMElement;
XERCES_CPP_NAMESPACE_END

namespace morva {

// Loads the XML module and initialises the XML platform on the first call;
// later calls do nothing. Failures throw `CMV_SemError`.
void UseXmlPlatform();
// Initialises nothing, but fixes the end of the platform: a caller that holds
// documents in static objects calls it before it makes them, so that the
// platform, once used, is terminated after they are gone.
void KeepXmlPlatform();

class CMV_Xerces {
public:
    CMV_Xerces(const std::string& rootLabel, const std::string& encoding, bool byteOrderMark,
               bool prettyPrint, bool xmlDeclaration, bool standalone);
    ~CMV_Xerces();
    CMV_Xerces(const CMV_Xerces&) = delete;
    CMV_Xerces& operator=(const CMV_Xerces&) = delete;

    // The document type of documents made from now on; without a name or a
    // system id they get none.
    void SetDocType(const std::string& name, const std::string& publicId,
                    const std::string& systemId);

    // The document, made first when there is none. Errors as `CreateDocument`.
    xercesc::DOMDocument* GetDocument();

    // Makes a fresh document with its root element (a document made before is
    // released first). XML library errors throw `CMV_SemError`.
    bool CreateDocument();
    // The same, made when it is first used (`GetDocument`, `GetRootNode` or
    // a write): a run that builds no document never starts the XML library.
    // Errors of the creation are those of that first use.
    void CreateDocumentWhenUsed();

    // The root element of the document (made first when there is none); when
    // it has no child yet, one empty text child is given to it first, so that
    // script code always finds a place to add text.
    xercesc::DOMElement* GetRootNode();

    // Serialise the document; false when there is none. XML library errors
    // (among them a file that cannot be opened) throw `CMV_SemError` and leave
    // the document as it was; false also when the serializer fails.
    bool WriteToFile(const std::string& path);
    bool WriteToStream(std::ostream& stream);

    // Releases the document; the XML platform stays.
    void ReleaseDocument();

    const std::string& GetEncoding() const { return m_encoding; }

private:
    // Writes into the file `path` or, when it is null, into `stream`.
    bool Write(const char* path, std::ostream* stream);

    xercesc::DOMDocument* m_pDocument = nullptr;  // owned; none before creation
    bool m_creationDue = false;                   // no document yet, but one is due
    std::string m_rootLabel;                      // tag name of the document element
    std::string m_encoding;                       // encoding the serializer writes
    bool m_standalone;                            // standalone declaration of the document
    bool m_byteOrderMark;                         // serializer writes a byte-order mark
    bool m_prettyPrint;                           // serializer indents the output
    bool m_xmlDeclaration;                        // serializer writes the XML declaration
    std::string m_docTypeName;                    // empty: no document type
    std::string m_publicId;
    std::string m_systemId;  // empty: no document type
};

}  // namespace morva
