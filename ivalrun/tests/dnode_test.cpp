// dnode values over the run's XML document, driven through the machine
// binding: a document built by script code and written by xState, walks,
// DOM errors, and dnodes whose document is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/continuefunction.h"
#include "tests/support/script_forms.h"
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

// The document's calls and the declarations of values of other kinds run as
// operations of compiled code: each row runs as compiled code and as the tree
// on a fresh document, and the two must give the same value or error, write
// the same output and leave the same document; the compiled form leaves none
// of these to the tree.
TEST_F(DNodeTest, CompiledDocumentCallsAndDeclarationsMatchTheTree)
{
    if (!ivalrun_test::SlotCodeInUse()) GTEST_SKIP() << "every body runs as its tree";
    struct Row {
        const char* code;
        const char* result;  // the value or error, the output, then the document
    };
    const Row rows[] = {
        // The form of a table converter: rows and fields of the document.
        {"dnode row = xState.GetRootNode().AddChild(\"row\"); str cells = \"a,b\";"
         " for (int i = 0; i < cells.size(); i += 2) { dnode field = row.AddChild(\"field\");"
         " field.SetText(cells.substr(i, 1)); } return row.GetName();",
         "row||<doc><row><field>a</field><field>b</field></row></doc>"},
        // Texts and numbers from the document's calls, nested calls.
        {"dnode r = xState.GetRootNode(); dnode a = r.AddChild(\"a\");"
         " a.SetAttribute(\"k\", \"v\" + a.GetName()); str s = a.GetAttribute(\"k\") + r.GetName();"
         " bool last = a.NextSibling().IsNull(); int n = r.FirstChild().IsNull() + 2;"
         " return s + itos(last) + itos(n);",
         "vadoc12||<doc><a k=\"va\"/></doc>"},
        // The arguments run before the object is read: the root's second
        // child (after the empty text the document starts with) exists only
        // once the argument added it.
        {"dnode r = xState.GetRootNode();"
         " r.FirstChild().NextSibling().SetText(r.AddChild(\"x\").GetName());"
         " return r.FirstChild().NextSibling().GetText();",
         "x||<doc><x>x</x></doc>"},
        {"dnode r = xState.GetRootNode(); dnode a = r.AddChild(\"a\");"
         " a.SetAttribute(a.AddChild(\"b\").GetName(), a.FirstChild().GetName());"
         " return a.GetAttribute(\"b\");",
         "b||<doc><a b=\"b\"><b/></a></doc>"},
        // A copy of a dnode is a second handle on the same node.
        {"dnode a = xState.GetRootNode().AddChild(\"a\"); dnode b = a; const dnode c = b;"
         " b.SetText(\"shared\"); return a.GetText() + c.GetName();",
         "shareda||<doc><a>shared</a></doc>"},
        // A dnode variable of the project, called and copied as the tree reads it.
        {"held = xState.GetRootNode(); held.AddChild(\"a\"); dnode c = held; c.AddChild(\"b\");"
         " return held.FirstChild().NextSibling().GetName() + c.GetName();",
         "adoc||<doc><a/><b/></doc>"},
        // Errors of the calls, at the call's place, after what ran before.
        {"dnode none; out << \"w\"; none.SetText(\"a\");", "error 96 at 24|w|error 96 at 0"},
        {"xState.GetRootNode().AddChild(\"ok\"); xState.GetRootNode().AddChild(\"1bad\");",
         "error 95 at 37||<doc><ok/></doc>"},
        {"out << \"x\"; xState.WriteDocument();", "error 96 at 12|x|error 96 at 0"},
        {"xState.GetRootNode(); out << \"<\"; xState.WriteDocument(); out << \">\";",
         "|<<doc></doc>>|<doc></doc>"},
        // Declarations of other kinds without the tree: defaults, copies, formats.
        {"vint v; v.push_back(2); vint w = v; w.push_back(3); vstr t; node n; boost::format f(\"%d\");"
         " boost::format g = f; f % 3; g % 4; mstrint m; m[\"k\"] = 1; return f.str() + g.str() +"
         " itos(v.size()) + itos(w.size()) + itos(t.size()) + itos(m.size());",
         "341201||error 96 at 0"},
        {"boost::format f(\"%d\"); f % 3; boost::format g = f; g % 4;", "error 17 at 51"},
        {"str s; for (int i = 0; i < 3; ++i) { vint v; v.push_back(i); boost::format f(\"<%d>\");"
         " f % v.size(); s += f.str(); } return s;",
         "<1><1><1>||error 96 at 0"},
        {"boost::format f(\"%d %d\"); f % 1; return f.str();", "error"},
    };
    CMVMachineCallable element;
    element.ParseReturntypeDecls("dnode", nullptr);
    element.ExecuteDeclaration("held", CMVMachine::StaticGetClassScope());
    std::vector<std::string> pieces;
    std::vector<std::string> trees;
    auto run = [&](const std::string& code, bool listed) {
        m_holder.ReleaseDocument();
        m_output.str("");
        std::string result;
        if (listed) {
            const ivalrun_test::CTreePieceList listPieces(pieces);
            const ivalrun_test::CTreeBodyList listTrees(trees);
            result = RunScript(code);
        } else {
            result = RunScript(code);
        }
        result += "|" + m_output.str() + "|";
        m_output.str("");
        {
            const ivalrun_test::CTreeForm tree;
            const std::string written = RunScript("xState.WriteDocument();");
            result += written.empty() ? m_output.str() : written;
        }
        return result;
    };
    for (const Row& row : rows) {
        const std::string compiled = run(row.code, true);
        std::string tree;
        {
            const ivalrun_test::CTreeForm form;
            tree = run(row.code, false);
        }
        EXPECT_EQ(compiled, tree) << row.code;
        EXPECT_EQ(compiled.substr(0, std::strlen(row.result)), row.result) << row.code;
    }
    // A dnode assigned to a variable as a whole is left to the tree.
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].substr(0, pieces[0].find(':')), "held = xState.GetRootNode()");
    EXPECT_EQ(trees, std::vector<std::string>());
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
