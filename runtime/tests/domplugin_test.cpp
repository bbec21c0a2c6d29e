/*
 * Runs the document plug-in against a holder that supplies the XML document, and checks what
 * reaches the output stream. A test makes the holder first, attaches it with SetXerces, fills the
 * tree through GetDocument and then calls WriteDocument, which writes the XML to the same stream
 * that out() gives. Without a holder the getters return null or a none node, while writing throws
 * a message. The last test reaches the plug-in through a parse state instead of directly.
 */
#include "runtime/domplugin.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "runtime/mv_xstr.h"
#include "runtime/pstate.h"
#include "tests/support/temp_folder.h"

using namespace morva;

namespace {

namespace xc = xercesc;
using DomPlugin = CMV_ParseStateDomPlugin<char>;

// The result is a bare pointer obtained from `text`, so callers keep the XStr in a named local for
// as long as they use it.
const XMLCh* X(const XStr& text) { return text.unicodeForm(); }

// Appends <item kind="..."> with a text below the root through the plug-in.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): kind then text, as the item reads
void AddItem(DomPlugin& plugin, const std::string& kind, const std::string& text)
{
    xc::DOMDocument* document = plugin.GetDocument();
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_NE(document, nullptr);
    XStr tag("item"), name("kind"), value(kind), content(text);
    // Nodes made by createElement and createTextNode belong to the document, so nothing here
    // releases them.
    xc::DOMElement* item = document->createElement(X(tag));
    item->setAttribute(X(name), X(value));
    item->appendChild(document->createTextNode(X(content)));
    document->getDocumentElement()->appendChild(item);
}

const char* kNotAccessible = "dnode is npos or xerces DOM is not accessible";

}  // namespace

TEST(DomPlugin, DocumentFilledThroughThePluginIsWrittenToItsStream)
{
    std::ostringstream stream;
    CMV_Xerces holder("root", "UTF-8", false, false, true, false);
    DomPlugin plugin(&stream);
    plugin.SetXerces(&holder);
    const dnode root = plugin.GetRootNode();
    ASSERT_FALSE(root.IsNone());
    EXPECT_EQ(XmlToNarrow(root.m_node->getNodeName()), "root");
    AddItem(plugin, "a", "first");
    AddItem(plugin, "b", "second");
    // Shares the stream with the document, so the XML declaration must follow straight after the
    // bar.
    plugin.out() << "text before|";
    EXPECT_TRUE(plugin.WriteDocument());
    const std::string written = stream.str();
    // With a start position of 0, rfind can match only at offset 0, which makes this a "starts
    // with" check.
    EXPECT_EQ(written.rfind("text before|<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u)
        << written;
    EXPECT_NE(
        written.find("<root><item kind=\"a\">first</item><item kind=\"b\">second</item></root>"),
        std::string::npos)
        << written;
}

// Writing to the plug-in's stream first ends a file redirection.
TEST(DomPlugin, WritingEndsARedirectionFirst)
{
    const CTempFolder folder;
    const std::string file = folder.File("out.txt");
    std::ostringstream stream;
    // The fifth argument is false here and true in the test above; the output there has an XML
    // declaration, here it is just "<doc/>".
    CMV_Xerces holder("doc", "UTF-8", false, false, false, false);
    DomPlugin plugin(&stream);
    plugin.SetXerces(&holder);
    ASSERT_NE(plugin.GetDocument(), nullptr);
    plugin.RedirectOutput(file, false, false, false);
    plugin.out() << "to the file";
    EXPECT_TRUE(plugin.WriteDocument());
    EXPECT_FALSE(plugin.IsRedirected());
    EXPECT_EQ(stream.str(), "<doc/>");
    EXPECT_EQ(CTempFolder::Read(file), "to the file");
}

TEST(DomPlugin, WithoutHolderThereIsNoDocument)
{
    DomPlugin plugin(nullptr);
    EXPECT_EQ(plugin.GetDocument(), nullptr);
    EXPECT_TRUE(plugin.GetRootNode().IsNone());
    for (int variant = 0; variant < 2; ++variant) {
        try {
            if (variant == 0)
                plugin.WriteDocument();
            else
                plugin.WriteDocument(std::string("/tmp/never-written.xml"));
            // Reached only when the call returned without throwing.
            FAIL() << "no message";
        } catch (const CMV_Message& message) {
            EXPECT_STREQ(message.GetText(), kNotAccessible);
            EXPECT_EQ(message.GetKind(), EMessageKind::SemError);
        }
    }
}

TEST(DomPlugin, ClearReleasesTheDocumentAndClearScopesUsesItsLevel)
{
    CMV_Xerces holder("root", "UTF-8", false, false, true, false);
    DomPlugin plugin(nullptr);
    plugin.SetXerces(&holder);
    AddItem(plugin, "a", "x");
    // Gives the source name and the last-file flag values that Clear must visibly reset.
    plugin.SetSourceName("in", false);
    plugin.Clear();
    EXPECT_EQ(plugin.SourceName(), "");
    EXPECT_TRUE(plugin.IsLastFile());
    // Asking again after Clear yields a document with its root element but without the item added
    // above.
    xc::DOMDocument* fresh = plugin.GetDocument();
    EXPECT_FALSE(fresh->getDocumentElement()->hasChildNodes());

    plugin.PushScope("outer", 0);
    plugin.PushScope("inner", 1);
    plugin.ClearScopes(1);
    // Empty, not "outer": once level 1 is cleared, ScopeStr does not fall back to the scope pushed
    // on level 0.
    EXPECT_EQ(plugin.ScopeStr(), "");
}

// A parse state over the document plug-in passes WriteDocument on; a state
// over the plain plug-in does nothing.
TEST(DomPlugin, ParseStateWritesTheDocumentOfItsPlugin)
{
    std::ostringstream stream;
    CMV_Xerces holder("r", "UTF-8", false, false, false, false);
    DomPlugin plugin(&stream);
    plugin.SetXerces(&holder);
    // The same pointer serves as begin and end, so the state has empty input.
    const char* input = "";
    CMV_ParseState<char, DomPlugin> state(&plugin, input, input);
    holder.GetDocument();
    state.WriteDocument();
    EXPECT_EQ(stream.str(), "<r/>");

    DomPlugin withoutHolder(nullptr);
    CMV_ParseState<char, DomPlugin> other(&withoutHolder, input, input);
    // The plug-in's message passes through the parse state uncaught.
    EXPECT_THROW(other.WriteDocument(), CMV_Message);
}
