/*
 * Puts a CMV_Xerces holder through creating, filling, writing, releasing and recreating its
 * document, and compares the bytes or the error with the expected ones. MakeHolder turns a
 * Settings value into a holder, Fill builds a small tree through GetDocument, and Written collects
 * what WriteToStream produces. The order of calls matters: GetDocument, GetRootNode and
 * CreateDocument bring a document into being, while a write without one answers false and leaves
 * the output untouched.
 */
#include "runtime/mv_xerces.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include "runtime/message.h"
#include "runtime/mv_xstr.h"
#include "tests/support/temp_folder.h"

namespace {

namespace xc = xercesc;
using morva::CMV_SemError;
using morva::CMV_Xerces;
using morva::XStr;

// The defaults mean pretty print with a declaration, no byte-order mark and no document type.
// MakeHolder does not pass on the three document type texts; a test that sets them must hand them
// to SetDocType itself.
struct Settings {
    bool bom = false;
    bool pretty = true;
    bool declaration = true;
    bool standalone = true;
    const char* docTypeName = "";
    const char* publicId = "";
    const char* systemId = "";
    const char* encoding = "UTF-8";
};

CMV_Xerces MakeHolder(const Settings& s)
{
    return CMV_Xerces("root", s.encoding, s.bom, s.pretty, s.declaration, s.standalone);
}

// root > item(kind="a") > "text", root > empty
void Fill(CMV_Xerces& holder)
{
    // On a fresh holder this call makes the document, so settings that belong to its creation,
    // such as the document type, have to be in place before Fill runs.
    xc::DOMDocument* doc = holder.GetDocument();
    // The XStr temporary lives until the end of the full expression, which is long enough because
    // the DOM document keeps its own copy of the name.
    xc::DOMElement* item = doc->createElement(XStr(std::string("item")).unicodeForm());
    item->setAttribute(XStr(std::string("kind")).unicodeForm(),
                       XStr(std::string("a")).unicodeForm());
    item->appendChild(doc->createTextNode(XStr(std::string("text")).unicodeForm()));
    doc->getDocumentElement()->appendChild(item);
    doc->getDocumentElement()->appendChild(
        doc->createElement(XStr(std::string("empty")).unicodeForm()));
}

std::string Written(CMV_Xerces& holder)
{
    std::ostringstream out;
    // A failed expectation does not stop the function, so the caller still compares whatever text
    // was written.
    EXPECT_TRUE(holder.WriteToStream(out));
    return out.str();
}

TEST(Xerces, WritesWithTheHoldersSettings)
{
    struct Row {
        const char* what;
        Settings settings;
        std::string expected;
    };
    Settings plain;
    plain.pretty = false;
    plain.declaration = false;
    Settings bom = plain;
    bom.bom = true;
    Settings docType = plain;
    docType.docTypeName = "root";
    docType.publicId = "-//M//X";
    docType.systemId = "root.dtd";
    // Keeps the name and the public id and drops just the system id. The expected text is then the
    // compact one without a DOCTYPE, because a document type needs both a name and a system id.
    Settings noSystemId = docType;
    noSystemId.systemId = "";
    Settings notStandalone;
    notStandalone.standalone = false;
    // Pretty print is the XML library's own: a blank line around each child element.
    const std::string pretty =
        "<root>\n\n  <item kind=\"a\">text</item>\n\n  <empty/>\n\n</root>\n";
    const std::string compact = "<root><item kind=\"a\">text</item><empty/></root>";
    const Row rows[] = {
        {"pretty print and declaration", Settings(),
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n" + pretty},
        {"neither", plain, compact},
        {"byte-order mark", bom, "\xEF\xBB\xBF" + compact},
        {"document type", docType, "<!DOCTYPE root PUBLIC \"-//M//X\" \"root.dtd\">" + compact},
        {"document type without system id", noSystemId, compact},
        {"not standalone", notStandalone,
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n" + pretty},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CMV_Xerces holder = MakeHolder(row.settings);
        // Rows without a document type pass three empty texts here, which must leave the output
        // free of a DOCTYPE. The call precedes Fill because Fill creates the document.
        holder.SetDocType(row.settings.docTypeName, row.settings.publicId, row.settings.systemId);
        Fill(holder);
        EXPECT_EQ(Written(holder), row.expected);
    }
}

TEST(Xerces, ConvertsNarrowTextsForTheEncodingItWrites)
{
    struct Row {
        const char* encoding;
        const char* expected;  // the text child of the root as written
    };
    // The input bytes E9 80 are read as U+00E9 and U+20AC. UTF-8 writes them as C3 A9 and E2 82
    // AC. ISO-8859-1 has E9 for the first but no euro sign, so the serializer falls back to the
    // character reference.
    const Row rows[] = {
        {"UTF-8", "<root>\xC3\xA9\xE2\x82\xAC</root>"},
        {"ISO-8859-1", "<root>\xE9&#x20AC;</root>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.encoding);
        Settings settings;
        settings.encoding = row.encoding;
        settings.pretty = false;
        settings.declaration = false;
        CMV_Xerces holder = MakeHolder(settings);
        xc::DOMDocument* doc = holder.GetDocument();
        doc->getDocumentElement()->appendChild(
            doc->createTextNode(XStr(std::string("\xE9\x80")).unicodeForm()));
        EXPECT_EQ(Written(holder), row.expected);
        EXPECT_EQ(holder.GetEncoding(), row.encoding);
    }
}

TEST(Xerces, WritesTheSameBytesToAFile)
{
    const CTempFolder folder;
    const std::string file = folder.File("same.xml");
    CMV_Xerces holder = MakeHolder(Settings());
    Fill(holder);
    EXPECT_TRUE(holder.WriteToFile(file));
    // The second write comes from the same holder, so this also shows that writing to a file
    // leaves the document intact.
    EXPECT_EQ(CTempFolder::Read(file), Written(holder));
}

TEST(Xerces, NothingIsWrittenBeforeADocumentExists)
{
    const CTempFolder folder;
    const std::string file = folder.File("none.xml");
    CMV_Xerces holder = MakeHolder(Settings());
    // Nothing has asked for a document yet, and a write does not create one; it answers false
    // before a file comes into being.
    EXPECT_FALSE(holder.WriteToFile(file));
    EXPECT_FALSE(boost::filesystem::exists(file));
    std::ostringstream out;
    EXPECT_FALSE(holder.WriteToStream(out));
    EXPECT_EQ(out.str(), "");
}

TEST(Xerces, AnUnwritableFileIsAnErrorAndKeepsTheDocument)
{
    CMV_Xerces holder = MakeHolder(Settings());
    // Without a document the write would just answer false, so the tree has to exist for the error
    // to be reached.
    Fill(holder);
    const CTempFolder folder;
    try {
        // The parent folder does not exist, so the file cannot be opened. The next line is reached
        // if the call returns at all, whether with true or false.
        holder.WriteToFile(folder.File("no_such_folder/x.xml"));
        ADD_FAILURE() << "the write reported success";
    } catch (const CMV_SemError& e) {
        EXPECT_EQ(e.GetKind(), morva::EMessageKind::SemError);
        EXPECT_NE(std::string(e.GetText()).find("x.xml"), std::string::npos) << e.GetText();
    }
    EXPECT_NE(Written(holder).find("<item kind=\"a\">text</item>"), std::string::npos);
}

TEST(Xerces, RootNodeOfAFreshDocumentHoldsOneEmptyTextChild)
{
    CMV_Xerces holder = MakeHolder(Settings());
    xc::DOMElement* root = holder.GetRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(morva::XmlToNarrow(root->getTagName()), "root");
    ASSERT_EQ(root->getChildNodes()->getLength(), 1u);
    xc::DOMNode* text = root->getFirstChild();
    EXPECT_EQ(text->getNodeType(), xc::DOMNode::TEXT_NODE);
    EXPECT_EQ(morva::XmlToNarrow(text->getNodeValue()), "");

    // A second call must give the same element and must not add another text node, since the root
    // already has a child.
    EXPECT_EQ(holder.GetRootNode(), root);
    EXPECT_EQ(root->getChildNodes()->getLength(), 1u);
}

TEST(Xerces, AReleasedDocumentIsFollowedByAFreshOne)
{
    Settings settings;
    settings.pretty = false;
    settings.declaration = false;
    CMV_Xerces holder = MakeHolder(settings);
    Fill(holder);
    holder.ReleaseDocument();
    std::ostringstream out;
    EXPECT_FALSE(holder.WriteToStream(out));

    xc::DOMDocument* doc = holder.GetDocument();
    ASSERT_NE(doc, nullptr);
    // GetDocument leaves the new root without children, unlike GetRootNode, which adds the empty
    // text. The item and empty elements of the released document are gone.
    EXPECT_FALSE(doc->getDocumentElement()->hasChildNodes());
    EXPECT_EQ(Written(holder), "<root/>");

    EXPECT_TRUE(holder.CreateDocument());  // a second creation starts afresh, too
    EXPECT_EQ(Written(holder), "<root/>");
}

TEST(Xerces, AnInvalidRootNameIsAnError)
{
    // A document type takes a different path on failure, because it is created before the root
    // name is found invalid and has to be given back. The name fails since it starts with a digit
    // and contains a blank.
    for (bool withDocType : {false, true}) {
        SCOPED_TRACE(withDocType ? "with document type" : "without document type");
        CMV_Xerces holder("1 bad", "UTF-8", false, false, false, true);
        if (withDocType) holder.SetDocType("root", "", "root.dtd");
        try {
            holder.CreateDocument();
            ADD_FAILURE() << "an invalid name was accepted";
        } catch (const CMV_SemError& e) {
            EXPECT_EQ(e.GetKind(), morva::EMessageKind::SemError);
            EXPECT_STRNE(e.GetText(), "");
        }
        std::ostringstream out;
        EXPECT_FALSE(holder.WriteToStream(out));  // no document was kept
    }
}

}  // namespace
