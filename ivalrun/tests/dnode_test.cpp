// dnode values over the run's XML document, driven through the machine
// binding: a document built by script code and written by xState, walks,
// DOM errors, and dnodes whose document is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "foundation/continuefunction.h"
#include "ivalrun/tests/script_run.h"
#include "runtime/domplugin.h"
#include "runtime/mv_xerces.h"
#include "runtime/pstate.h"

namespace {

using ivalrun_test::RunScript;
using DomPlugin = morva::CMV_ParseStateDomPlugin<char>;

class DNodeTest : public ::testing::Test {
protected:
    DNodeTest() : m_plugin(&m_output), m_state(&m_plugin, kInput, kInput + std::strlen(kInput)) {}
    static void SetUpTestSuite() { CMVMachine::LoadInterpreter("1.7.5"); }
    void SetUp() override
    {
        CMVMachine::InitInterpreter();
        m_plugin.SetXerces(&m_holder);
        CMVMachine::SetState(&m_state);
    }
    void TearDown() override
    {
        CMVMachine::SetState(static_cast<morva::CMV_ParseStateAbs<char>*>(nullptr));
    }

    static constexpr const char* kInput = "x";
    std::ostringstream m_output;
    // root "doc", UTF-8, no byte-order mark, no pretty print, no declaration
    morva::CMV_Xerces m_holder{"doc", "UTF-8", false, false, false, false};
    DomPlugin m_plugin;
    morva::CMV_ParseState<char, DomPlugin> m_state;
};

TEST_F(DNodeTest, ADocumentBuiltByScriptCodeIsWrittenByteForByte)
{
    EXPECT_EQ(
        RunScript(
            "dnode root = xState.GetRootNode();"
            " dnode item = root.AddChild(\"item\"); item.SetAttribute(\"kind\", \"a\");"
            " item.SetText(\"first & <last>\");"
            " dnode second = root.AddChild(\"item\"); second.SetAttribute(\"kind\", \"b\xE9\x80\");"
            " second.AddChild(\"leaf\");"
            " out << \"before|\"; xState.WriteDocument();"),
        "");
    EXPECT_EQ(m_output.str(),
              "before|<doc><item kind=\"a\">first &amp; &lt;last&gt;</item>"
              "<item kind=\"b\xC3\xA9\xE2\x82\xAC\"><leaf/></item></doc>");
}

TEST_F(DNodeTest, AWriteThatWritesNoDocumentIsAnErrorOfTheCall)
{
    // Without a document the holder writes nothing and says so; the script
    // call must not pass over it as if the document had been written.
    struct Row {
        const char* code;
        const char* result;
    };
    const Row rows[] = {
        {"xState.WriteDocument();", "error 96 at 0"},
        {"out << \"x\"; xState.WriteDocument(\"never.xml\");", "error 96 at 12"},
    };
    for (const Row& row : rows) {
        m_holder.ReleaseDocument();
        EXPECT_EQ(RunScript(row.code), row.result) << row.code;
    }
    EXPECT_EQ(m_output.str(), "x");
    // Once a document exists the same call writes it.
    EXPECT_EQ(RunScript("xState.GetRootNode(); xState.WriteDocument();"), "");
    EXPECT_EQ(m_output.str(), "x<doc></doc>");
}

TEST_F(DNodeTest, ScriptCodeWalksAndReadsTheDocument)
{
    const char* kBuild =
        "dnode root = xState.GetRootNode(); dnode a = root.AddChild(\"a\"); a.SetAttribute(\"k\", \"v\");"
        " a.SetText(\"t\xE9\"); dnode b = root.AddChild(\"b\"); ";
    struct Row {
        const char* code;
        const char* result;
    };
    const Row rows[] = {
        {"return root.GetName() + a.GetAttribute(\"k\") + a.GetText() + a.GetAttribute(\"none\");",
         "doc"
         "vt\xE9"},
        {"return a.NextSibling().GetName() + itos(b.NextSibling().IsNull()) + b.Parent().GetName();",
         "b1doc"},
        {"return itos(a.Parent() == root) + itos(a == b) + itos(root.Parent().Parent().IsNull());",
         "101"},
        {"dnode c = a.FirstChild(); return itos(c.IsNull()) + c.GetText();", "0t\xE9"},
        // a null dnode and DOM failures
        {"dnode none; return none.GetName();", "error 96 at 157"},
        {"return root.AddChild(\"1bad\").GetName();", "error 95 at 145"},
        {"a.FirstChild().SetAttribute(\"k\", \"v\");", "error 95 at 138"},
        {"out << a;", "error 35 at 145"},
    };
    for (const Row& row : rows) {
        m_holder.ReleaseDocument();
        EXPECT_EQ(RunScript(std::string(kBuild) + row.code), row.result) << row.code;
    }
}

TEST_F(DNodeTest, ADNodeWhoseDocumentIsGoneIsAnErrorNotADanglingPointer)
{
    CMVMachineCallable element;
    element.ParseReturntypeDecls("dnode", nullptr);
    element.ExecuteDeclaration("kept", CMVMachine::StaticGetClassScope());
    ASSERT_EQ(RunScript("kept = xState.GetRootNode().AddChild(\"k\"); return kept.GetName();"),
              "k");
    EXPECT_EQ(RunScript("return kept.Parent().GetName();"), "doc");
    m_holder.ReleaseDocument();  // the run ended
    EXPECT_EQ(RunScript("return kept.GetName();"), "error 96 at 7");
    EXPECT_EQ(RunScript("kept.AddChild(\"x\");"), "error 96 at 0");
    EXPECT_EQ(RunScript("return kept.IsNull();"), "0");

    ASSERT_EQ(RunScript("kept = xState.GetRootNode(); return kept.GetName();"), "doc");
    m_holder.CreateDocument();  // a new document replaces the old one
    EXPECT_EQ(RunScript("return kept.GetText();"), "error 96 at 7");
    EXPECT_EQ(RunScript("return xState.GetRootNode().GetName();"), "doc");
}

TEST_F(DNodeTest, WithoutADocumentTheRootIsNull)
{
    m_plugin.SetXerces(nullptr);
    EXPECT_EQ(RunScript("return xState.GetRootNode().IsNull();"), "1");
    EXPECT_EQ(RunScript("return xState.GetRootNode().GetName();"), "error 96 at 7");
}

TEST_F(DNodeTest, ChangingTheDocumentMarksTheCodeAsUnusableInALookAhead)
{
    struct Row {
        const char* code;
        bool marked;
    };
    const Row rows[] = {
        {"str s = xState.GetRootNode().GetName();", false},
        {"xState.GetRootNode().AddChild(\"a\");", true},
        {"xState.GetRootNode().SetText(\"a\");", true},
        {"xState.WriteDocument(\"x.xml\");", true},
    };
    for (const Row& row : rows) {
        CMVMachineCallable machine;
        machine.Parse(row.code, nullptr);
        itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
        scope.ClearDiagnostics();
        machine.CheckBodyTypes(&scope);
        EXPECT_EQ(scope.GetDiagnostics(1), row.marked) << row.code;
    }
}

}  // namespace
