// The engine's run-time plug-in: its two outputs and their redirection into
// files, the output mode, and the XML document it writes.
#include "grammar/parsestateplugin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLString.hpp>

#include "runtime/message.h"
#include "runtime/mv_xerces.h"
#include "tests/support/language_guard.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(ParseStatePlugin, WritesActionsOutputToTheGivenStreams)
{
    std::ostringstream out;
    std::wostringstream wout;
    std::vector<CToken*> tokens;
    CMVParseStatePlugin plugin(&out, &wout, &tokens, true);
    plugin.out() << "abc";
    plugin.WideOutput() << L"w";
    EXPECT_EQ(out.str(), "abc");
    EXPECT_EQ(wout.str(), L"w");
    // The plug-in gives back the address of the caller's vector, not that of a copy.
    EXPECT_EQ(plugin.DynamicTokens(), &tokens);
    EXPECT_TRUE(plugin.IgnoreCase());
    EXPECT_NO_THROW(plugin.Parse());
}

TEST(ParseStatePlugin, WithoutStreamsWritesToTheProcessOutputs)
{
    CMVParseStatePlugin plugin(nullptr, nullptr, nullptr, false);
    // Addresses are compared, so the test itself writes nothing to the process outputs.
    EXPECT_EQ(&plugin.out(), &std::cout);
    EXPECT_EQ(&plugin.WideOutput(), &std::wcout);
}

class EnginePlugin : public ::testing::Test {
protected:
    // The plug-in gets the addresses of the two streams and the token list, which are declared
    // before it and so outlive it.
    EnginePlugin() : m_plugin(&m_out, &m_wout, &m_tokens, false) {}

    std::ostringstream m_out;
    std::wostringstream m_wout;
    std::vector<CToken*> m_tokens;
    CMVParseStatePlugin m_plugin;
    CTempFolder m_folder;
};

TEST_F(EnginePlugin, ANarrowRedirectionEndsTheOneBeforeAndResetGoesBackToTheStream)
{
    const std::string first = m_folder.File("first.txt");
    const std::string second = m_folder.File("second.txt");
    // Redirections open files in this mode; the same calls in kModeHost leave the output on the
    // streams.
    m_plugin.SetMode(CMVParseStatePlugin::kModeFiles, 0);
    m_plugin.RedirectOutput(first, false, false, false);
    m_plugin.out() << "one";
    // Redirects again without a reset in between. The first file must be finished by this call
    // alone, since it is read before ResetOutput is reached.
    m_plugin.RedirectOutputBinary(second, false, false, false);
    // The first file is complete before the second one is written.
    EXPECT_EQ(CTempFolder::Read(first), "one");
    m_plugin.out() << "two";
    // Ends the second redirection before that file is read, and sends what follows to the stream.
    // Each of the three words must turn up in exactly one place.
    m_plugin.ResetOutput();
    m_plugin.out() << "three";
    EXPECT_EQ(CTempFolder::Read(second), "two");
    EXPECT_EQ(m_out.str(), "three");
}

TEST_F(EnginePlugin, InTheHostsModeNoFileIsOpened)
{
    const std::string path = m_folder.File("never.txt");
    m_plugin.SetMode(CMVParseStatePlugin::kModeHost, 0);
    // Both values of utf8 are tried with both functions, so neither the narrow nor the wide output
    // may be redirected by these four calls.
    for (bool utf8 : {false, true}) {
        m_plugin.RedirectOutput(path, false, utf8, true);
        m_plugin.RedirectOutputBinary(path, false, utf8, true);
    }
    m_plugin.out() << "here";
    m_plugin.WideOutput() << L"here";
    EXPECT_FALSE(boost::filesystem::exists(path));
    EXPECT_EQ(m_out.str(), "here");
    EXPECT_EQ(m_wout.str(), L"here");
}

TEST_F(EnginePlugin, Utf8OutputStartsWithTheMarkOnlyWhenNotAppending)
{
    struct Row {
        bool bom;
        bool append;
        std::string before;  // the file's content before the redirection
        std::string after;
    };
    // U+00E4 encoded in UTF-8: one wide character becomes two bytes in the file.
    const std::string ae = "\xC3\xA4";
    const std::vector<Row> rows = {
        {true, false, "old", "\xEF\xBB\xBF" + ae},
        {false, false, "old", ae},
        {true, true, "old", "old" + ae},
    };
    for (const Row& row : rows) {
        // The file is written anew for each row, so "old" is there before every redirection.
        // Without append it is replaced; with append it stays in front, and the mark is left out
        // although bom is true, as it would otherwise land in the middle of the text.
        const std::string path = m_folder.Write("utf8.txt", row.before);
        m_plugin.SetMode(CMVParseStatePlugin::kModeFiles, 1);
        m_plugin.RedirectOutput(path, row.append, true, row.bom);
        EXPECT_EQ(m_plugin.GetUtf8(), 1);
        m_plugin.WideOutput() << L"\u00e4";
        m_plugin.ResetOutput();
        EXPECT_EQ(CTempFolder::Read(path), row.after) << row.bom << row.append;
    }
    // Nothing written during the three redirections has leaked to the wide stream, and after the
    // last reset that stream is in use again.
    EXPECT_EQ(m_wout.str(), L"");
    m_plugin.WideOutput() << L"x";
    EXPECT_EQ(m_wout.str(), L"x");
}

TEST_F(EnginePlugin, AFileThatCannotBeOpenedIsAMessageAndOutputStaysOnTheStreams)
{
    struct Row {
        bool utf8;
        morva::EMessageKind kind;
    };
    // The folders of this path do not exist, so opening the file fails.
    const std::string path = m_folder.File("no/such/folder/out.txt");
    // The text of the message is the same for both outputs, but its kind depends on utf8: SemError
    // for the narrow output, Message for the wide one.
    for (const Row& row :
         {Row{false, morva::EMessageKind::SemError}, Row{true, morva::EMessageKind::Message}}) {
        m_plugin.SetMode(CMVParseStatePlugin::kModeFiles, 0);
        try {
            m_plugin.RedirectOutput(path, false, row.utf8, true);
            // Reached if nothing was thrown; without it a redirection that wrongly succeeded would
            // pass unnoticed.
            FAIL() << "opened " << path;
        } catch (const morva::CMV_Message& message) {
            EXPECT_STREQ(message.GetText(), "cannot open file");
            EXPECT_EQ(message.GetKind(), row.kind) << row.utf8;
        }
        // Written after each of the two failures, so every stream must hold its letter twice at
        // the end.
        m_plugin.out() << "n";
        m_plugin.WideOutput() << L"w";
    }
    EXPECT_EQ(m_out.str(), "nn");
    EXPECT_EQ(m_wout.str(), L"ww");
}

TEST_F(EnginePlugin, AByteOrderMarkThatCannotBeWrittenIsReportedNotLost)
{
    // The device opens for writing and refuses every byte.
    if (!boost::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    m_plugin.SetMode(CMVParseStatePlugin::kModeFiles, 0);
    try {
        // Opening succeeds here and writing the mark is what fails, so the error has to be noticed
        // at that write. It is reported with the same text and kind as a file that cannot be
        // opened.
        m_plugin.RedirectOutput("/dev/full", false, true, true);
        FAIL() << "a failed mark passed as an open file";
    } catch (const morva::CMV_Message& message) {
        EXPECT_STREQ(message.GetText(), "cannot open file");
        EXPECT_EQ(message.GetKind(), morva::EMessageKind::Message);
    }
    // The failed redirection must be undone completely, or the text that follows would go to the
    // device and be lost.
    EXPECT_FALSE(m_plugin.IsWideRedirected());
    m_plugin.WideOutput() << L"kept";
    EXPECT_EQ(m_wout.str(), L"kept");
    // The plug-in is usable for the next redirection.
    const std::string path = m_folder.File("next.txt");
    m_plugin.RedirectOutput(path, false, true, false);
    m_plugin.WideOutput() << L"n";
    m_plugin.ResetOutput();
    EXPECT_EQ(CTempFolder::Read(path), "n");
}

class EnginePluginDocument : public EnginePlugin {
protected:
    // The caller owns the holder, and the plug-in is handed a plain pointer to it. The document is
    // created here, so the root node exists as soon as a test gets the holder.
    std::unique_ptr<morva::CMV_Xerces> Holder(const std::string& encoding)
    {
        auto holder =
            std::make_unique<morva::CMV_Xerces>("root", encoding, false, true, true, true);
        holder->CreateDocument();
        return holder;
    }
    CLanguageGuard m_language;
};

TEST_F(EnginePluginDocument, ClearGivesModeTwoAndReleasesTheDocument)
{
    auto holder = Holder("UTF-8");
    m_plugin.SetXerces(holder.get());
    // Belongs to the document as it is now. Clear releases that document, so the root is fetched
    // again from the holder afterwards and this pointer is not used any more.
    xercesc::DOMElement* root = holder->GetRootNode();
    // transcode allocates the string, and the caller has to release it once the element has been
    // created.
    XMLCh* name = xercesc::XMLString::transcode("child");
    root->appendChild(holder->GetDocument()->createElement(name));
    xercesc::XMLString::release(&name);
    // Two nodes: the empty text the root starts with and the child just added. After Clear the
    // count of 1 shows that the child is gone.
    ASSERT_EQ(root->getChildNodes()->getLength(), 2u);
    // Sets both values to something other than what Clear leaves behind, so that the reset can be
    // seen.
    m_plugin.SetMode(CMVParseStatePlugin::kModeHost, 1);
    m_plugin.Clear();
    EXPECT_EQ(m_plugin.GetMode(), CMVParseStatePlugin::kModeInitial);
    EXPECT_EQ(m_plugin.GetUtf8(), 0);
    // A fresh document: the root holds only the empty text it is given.
    EXPECT_EQ(holder->GetRootNode()->getChildNodes()->getLength(), 1u);
}

TEST_F(EnginePluginDocument, TheHostsWindowGetsOnlyEncodingsItCanShow)
{
    // The refusal is compared word for word and depends on the current language.
    SetCurrentLanguage(ELanguage::English);
    struct Row {
        std::string encoding;
        bool written;
    };
    for (const Row& row : {Row{"UTF-16", false}, Row{"UTF-8", true}}) {
        // Empties the stream for this row, so that the refusal of UTF-16 is not found in front of
        // the UTF-8 document.
        m_out.str("");
        auto holder = Holder(row.encoding);
        m_plugin.SetXerces(holder.get());
        m_plugin.SetMode(CMVParseStatePlugin::kModeHost, 0);
        // The refused encoding is reported in two ways: the result is false, and a line of text
        // goes to the output instead of the document.
        EXPECT_EQ(m_plugin.WriteDocument(), row.written) << row.encoding;
        const std::string text = m_out.str();
        if (row.written) {
            EXPECT_NE(text.find("<root"), std::string::npos) << text;
        } else {
            EXPECT_EQ(text, "\"UTF-16\" cannot be written into the output window of the IDE\n");
        }
        // The holder lives for one pass of the loop, so the plug-in has to let go of it before the
        // pass ends.
        m_plugin.SetXerces(nullptr);
    }
}

TEST_F(EnginePluginDocument, InFileModeAnyEncodingIsWritten)
{
    auto holder = Holder("UTF-16");
    m_plugin.SetXerces(holder.get());
    m_plugin.SetMode(CMVParseStatePlugin::kModeFiles, 0);
    const std::string path = m_folder.File("doc.xml");
    // The same encoding that the host mode refuses is accepted here. The document goes to the
    // file, and the output stream must stay empty.
    EXPECT_TRUE(m_plugin.WriteDocument(path));
    EXPECT_FALSE(CTempFolder::Read(path).empty());
    EXPECT_EQ(m_out.str(), "");
    m_plugin.SetXerces(nullptr);
}

TEST_F(EnginePluginDocument, WithoutAHolderNoDocumentIsWrittenInAnyMode)
{
    // Two modes with two overloads make four attempts, and each must fail with the same message.
    // Leaving out the holder is thus an error, not a false result like the refused encoding.
    for (int32_t mode : {CMVParseStatePlugin::kModeHost, CMVParseStatePlugin::kModeFiles}) {
        m_plugin.SetMode(mode, 0);
        for (int overload = 0; overload < 2; ++overload) {
            try {
                if (overload == 0)
                    m_plugin.WriteDocument();
                else
                    m_plugin.WriteDocument(m_folder.File("doc.xml"));
                FAIL() << "written without a holder";
            } catch (const morva::CMV_Message& message) {
                EXPECT_STREQ(message.GetText(), "dnode is npos or xerces DOM is not accessible");
                EXPECT_EQ(message.GetKind(), morva::EMessageKind::SemError);
            }
        }
    }
}

}  // namespace
