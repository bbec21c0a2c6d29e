// Start scopes with the real interpreter plug-in: the run-time plug-ins made
// from the project's options, and the project's element scripts defined in
// the interpreter's class scope, each fault one diagnostic that stops it.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "engine/engine.h"
#include "engine/tests/engine_fixture.h"
#include "foundation/language.h"
#include "foundation/continuefunction.h"
#include "interpreter/itp_pstateplugin.h"
#include "interpreter/machine.h"
#include "interpreter/scopes.h"
#include "interpreter/variable.h"
#include "project/elementscript.h"
#include "runtime/mv_xerces.h"
#include "runtime/mv_xstr.h"
#include "tests/support/language_guard.h"
#include "tests/support/temp_folder.h"

namespace {

using kiv_engine_test::Dump;
using kiv_engine_test::Head;
using kiv_engine_test::SEngineSetup;

// The option bit these tests give to elements whose text assigns to the element's own name, as in
// `b = 7;`, and which are then read by that name without a call. Elements made with 0 hold
// function bodies that return a value.
constexpr uint32_t kVariable = 0x2;

// The name goes in twice, as the project element's key and as the first field of its script. The
// initialiser is positional, so the two empty strings hold the places of script fields these tests
// leave unset.
SProjectElement Element(const std::string& name, const std::string& text, const std::string& params,
                        const std::string& returnType, uint32_t options)
{
    return {name, {name, "", text, "", params, returnType, options}};
}

// A project whose script code is interpreted.
SProjectFile Interpreted(std::vector<SProjectElement> elements)
{
    SProjectFile file;
    // Option values are strings, also for switches and numbers, so "1" turns this one on.
    file.options = {{"ProjectOptions", {{"Interpretable", "1", ""}}}};
    file.elements = std::move(elements);
    return file;
}

// The engine's callback is a plain function pointer with no context argument, so the texts have to
// be collected in a global. Each is copied into a string, and SetUp empties the list so that no
// test sees another's entries.
std::vector<std::string> g_exceptions;
void RecordException(const char* text) { g_exceptions.push_back(text); }

// Each test describes a project as an SProjectFile, lets SEngineSetup build an engine with its
// error list and output streams around it, and calls NewStartScope. What that call left behind is
// then read from the engine, the error list and the project's elements.
class StartScope : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The guard member is constructed before SetUp runs, so it already exists when the
        // language changes here.
        SetCurrentLanguage(ELanguage::English);
        g_exceptions.clear();
    }

    // `expression` run as a script snippet in `scope`.
    static itp::CVariable Evaluate(const std::string& expression, itp::CScopeBase* scope)
    {
        CMVMachine snippet;
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions work only in functions
        // returning void. After a failed parse Execute is therefore still called.
        EXPECT_TRUE(snippet.ParseExpression(expression, nullptr)) << expression;
        return snippet.Execute(scope);
    }

    CLanguageGuard m_language;
};

TEST_F(StartScope, AProjectWithoutElementsGetsAStartScopeOnTheRunTimePlugins)
{
    SProjectFile file;
    file.productions = {Head("S", "\"a\"")};
    SEngineSetup setup(file);
    CEngine_Cl& engine = *setup.engine;
    // Read before the first start scope, to show that NewStartScope itself loads the interpreter;
    // the same query is true afterwards.
    EXPECT_FALSE(engine.IsInterpreterLoaded());
    ASSERT_TRUE(engine.NewStartScope(false, false, true, nullptr)) << Dump(setup.errors);
    EXPECT_EQ(setup.errors.GetErrorCount(), 0) << Dump(setup.errors);
    EXPECT_TRUE(engine.IsInterpreterLoaded());
    ASSERT_NE(engine.GetStartScope(), nullptr);
    // The start scope hangs directly below the class scope, where element scripts are defined, so
    // a snippet run in it can reach their names.
    EXPECT_EQ(engine.GetStartScope()->GetHigherScope(), CMVMachine::StaticGetClassScope());
    ASSERT_NE(engine.GetOracle(), nullptr);
    // The flag is cleared only by a start scope that succeeds: after the faulty declaration below
    // it is still set.
    EXPECT_FALSE(engine.GetOracle()->m_initializing);
    // The value used when the project sets no MaxLAStackSize; the next test sets 3 and gets 3.
    EXPECT_EQ(engine.GetParseState().GetMaxLAStackSize(), 10);

    // The run-time plug-in writes to the engine's streams, in the host's mode.
    CMVParseStatePlugin* plugin = engine.GetParseState().GetPlugin();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->GetMode(), CMVParseStatePlugin::kModeHost);
    EXPECT_FALSE(plugin->IgnoreCase());
    engine.GetParseState().out() << "to the host";
    EXPECT_EQ(setup.out.str(), "to the host");
    EXPECT_EQ(plugin->GetXerces(), engine.GetXmlWriter());
}

TEST_F(StartScope, TheOracleThePluginsAndTheDocumentFollowTheProjectOptions)
{
    SProjectFile file;
    file.options = {{"ProjectOptions",
                     {{"StateParamRequired", "1", ""},
                      {"CreateConstProductions", "1", ""},
                      {"LATokenBuffer", "0", ""},
                      {"MaxLAStackSize", "3", ""},
                      {"CaseSensitive", "0", ""},
                      {"TargetEncoding", "1", ""},
                      {"DOMRootLabel", "catalogue", ""},
                      {"DOMEncoding", "ISO-8859-1", ""},
                      {"DOMDocTypeName", "catalogue", ""},
                      {"DOMSystemID", "catalogue.dtd", ""}}}};
    SEngineSetup setup(file);
    CEngine_Cl& engine = *setup.engine;
    // The flags true, false, false lead to kModeFiles below, while false, false, true gave
    // kModeHost in the test above.
    ASSERT_TRUE(engine.NewStartScope(true, false, false, nullptr)) << Dump(setup.errors);

    const CItp_PStatePlugin& oracle = *engine.GetOracle();
    EXPECT_TRUE(oracle.m_stateParamRequired);
    EXPECT_TRUE(oracle.m_constParser);
    EXPECT_FALSE(oracle.m_useLABuffer);
    EXPECT_TRUE(oracle.m_targetUtf8);
    // Addresses are compared: the oracle points at the caller's own streams and holds no copies of
    // them.
    EXPECT_EQ(oracle.m_output, &setup.out);
    EXPECT_EQ(oracle.m_wideOutput, &setup.wout);
    EXPECT_NE(oracle.m_further, nullptr);
    EXPECT_EQ(engine.GetParseState().GetMaxLAStackSize(), 3);
    // CreateConstProductions has to reach two places, the oracle's m_constParser and the start
    // scope.
    EXPECT_TRUE(engine.GetStartScope()->GetConstProductions());

    CMVParseStatePlugin& plugin = *engine.GetParseState().GetPlugin();
    EXPECT_TRUE(plugin.IgnoreCase());
    EXPECT_EQ(plugin.GetMode(), CMVParseStatePlugin::kModeFiles);
    // TargetEncoding sets this and the oracle's m_targetUtf8. The XML holder's encoding comes
    // separately from DOMEncoding, so UTF-8 text output and an ISO-8859-1 document can stand side
    // by side.
    EXPECT_EQ(plugin.GetUtf8(), 1);

    morva::CMV_Xerces& holder = *engine.GetXmlWriter();
    EXPECT_EQ(holder.GetEncoding(), "ISO-8859-1");
    xercesc::DOMDocument* document = engine.GetParseState().GetDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(morva::XmlToNarrow(document->getDocumentElement()->getTagName()), "catalogue");
    // A DOM document without a document type returns null here, so this must hold before the name
    // and system identifier are read.
    ASSERT_NE(document->getDoctype(), nullptr);
    EXPECT_EQ(morva::XmlToNarrow(document->getDoctype()->getName()), "catalogue");
    EXPECT_EQ(morva::XmlToNarrow(document->getDoctype()->getSystemId()), "catalogue.dtd");
}

TEST_F(StartScope, AnElementWithAFaultyDeclarationStopsEverythingWithOneDiagnostic)
{
    // Only the parameter text `int )` of the first element is wrong. The second is sound and comes
    // later, so whether it has a machine shows if the pass went on after the fault.
    const SProjectFile file = Interpreted({Element("a", "return 1;", "int )", "int", 0),
                                           Element("b", "b = 7;", "", "int", kVariable)});
    SEngineSetup setup(file);
    CEngine_Cl& engine = *setup.engine;
    SHostCallbacks callbacks;
    callbacks.onException = &RecordException;
    engine.SetCallbacks(&callbacks);
    EXPECT_FALSE(engine.NewStartScope(false, false, true, nullptr));
    ASSERT_EQ(setup.errors.GetErrorCount(), 1) << Dump(setup.errors);
    const CMVError& error = setup.errors.GetError(0);
    EXPECT_EQ(error.GetRulename(), "a");
    EXPECT_EQ(error.GetPage(), 8);
    EXPECT_EQ(error.GetDgnLevel(), kDgnLevelError);
    // Comparing the whole vector checks the count too: the callback ran exactly once, with the
    // same text as the listed diagnostic.
    EXPECT_EQ(g_exceptions, std::vector<std::string>{error.GetErrorString()});
    // No later step ran, not even this pass for the next element.
    EXPECT_EQ(setup.project->FindElement("b")->GetMachine(), nullptr);
    EXPECT_EQ(engine.GetStartScope(), nullptr);
    // The plug-ins stay as made; the oracle is still initialising.
    EXPECT_NE(engine.GetParseState().GetPlugin(), nullptr);
    EXPECT_TRUE(engine.GetOracle()->m_initializing);

    // The same fault at the next start scope is no news to the list, and
    // still stops it.
    g_exceptions.clear();
    EXPECT_FALSE(engine.NewStartScope(false, false, true, nullptr));
    EXPECT_EQ(setup.errors.GetErrorCount(), 1) << Dump(setup.errors);
    // The list was emptied just before, so this one entry comes from the second attempt: the
    // callback fires again although the error list does not grow.
    EXPECT_EQ(g_exceptions.size(), 1u);
    EXPECT_EQ(setup.project->FindElement("b")->GetMachine(), nullptr);
    EXPECT_EQ(engine.GetStartScope(), nullptr);
}

TEST_F(StartScope, AFaultRaisedByAnElementsCodeIsPlacedInTheElementsText)
{
    // The interpreter places a run-time fault in the interpreted code; the
    // diagnostic places it in the element's whole text.
    const std::string text = "    {- v = 1 / 0; -}";
    const SProjectFile file = Interpreted({Element("v", text, "", "int", kVariable)});
    SEngineSetup setup(file);
    EXPECT_FALSE(setup.engine->NewStartScope(false, false, true, nullptr));
    ASSERT_EQ(setup.errors.GetErrorCount(), 1) << Dump(setup.errors);
    const CMVError& error = setup.errors.GetError(0);
    EXPECT_EQ(error.GetRulename(), "v");
    EXPECT_EQ(error.GetPage(), 8);
    EXPECT_EQ(error.GetField(), 2);
    const int32_t codeStart = setup.project->FindElement("v")->GetInterpreterCodeStart();
    EXPECT_GT(codeStart, 0);
    // A position still counted from the start of the interpreted code would be too small by
    // codeStart. This and the next check also keep the index into `text` below within bounds.
    ASSERT_GE(error.GetStartPos(), codeStart) << Dump(setup.errors);
    ASSERT_LT(error.GetStartPos(), static_cast<int32_t>(text.size())) << Dump(setup.errors);
    // Accepts any character of the division, so the fault may be placed at 11 (`1`), 13 (`/`) or
    // 15 (`0`) in the 20-character text; the blanks between them do not count.
    EXPECT_NE(std::string("1/0").find(text[error.GetStartPos()]), std::string::npos)
        << Dump(setup.errors);
}

TEST_F(StartScope, TypesAreCheckedUnlessSkipped)
{
    // Each pass builds its own project and engine, so a checked mark from the first cannot show up
    // in the second.
    for (bool skip : {false, true}) {
        const SProjectFile file =
            Interpreted({Element("twice", "return a * 2;", "int a", "int", 0),
                         Element("total", "total = twice(4);", "", "int", kVariable)});
        SEngineSetup setup(file);
        ASSERT_TRUE(setup.engine->NewStartScope(false, skip, true, nullptr))
            << skip << Dump(setup.errors);
        for (const char* name : {"twice", "total"})
            EXPECT_EQ(setup.project->FindElement(name)->IsChecked(), !skip) << name << skip;
        if (!skip) {
            // Defining `total` calls the other element: twice(4) returns 4 * 2 = 8.
            EXPECT_EQ(Evaluate("total", setup.engine->GetStartScope()).AsInteger(), 8);
        }
    }
}

TEST_F(StartScope, EveryStartScopeStartsTheVariablesAfresh)
{
    const SProjectFile file =
        Interpreted({Element("counter", "counter = 7;", "", "int", kVariable)});
    SEngineSetup setup(file);
    CEngine_Cl& engine = *setup.engine;
    ASSERT_TRUE(engine.NewStartScope(true, false, true, nullptr)) << Dump(setup.errors);
    // The first oracle is marked with a stream that lives through the test:
    // the next oracle may well get the freed one's address, never this mark.
    std::ostringstream mark;
    ASSERT_NE(engine.GetOracle(), nullptr);
    engine.GetOracle()->m_further = &mark;
    EXPECT_EQ(Evaluate("counter = 9", engine.GetStartScope()).AsInteger(), 9);
    // A second snippet with its own machine reads the 9, so the assignment was stored in the scope
    // and not in the snippet that made it.
    EXPECT_EQ(Evaluate("counter", engine.GetStartScope()).AsInteger(), 9);
    ASSERT_TRUE(engine.NewStartScope(true, false, true, nullptr)) << Dump(setup.errors);
    // The initialiser `counter = 7;` ran again, and the 9 assigned in the earlier scope is gone.
    EXPECT_EQ(Evaluate("counter", engine.GetStartScope()).AsInteger(), 7);
    ASSERT_NE(engine.GetOracle(), nullptr);
    EXPECT_NE(engine.GetOracle()->m_further, &mark);
    EXPECT_TRUE(engine.IsInterpreterLoaded());
    EXPECT_EQ(setup.errors.GetErrorCount(), 0) << Dump(setup.errors);
}

TEST_F(StartScope, ResetKeepsTheStartScopeAndDocumentClearRemovesThem)
{
    SProjectFile file;
    file.productions = {Head("S", "\"a\"")};
    SEngineSetup setup(file);
    CEngine_Cl& engine = *setup.engine;
    ASSERT_TRUE(engine.NewStartScope(false, false, true, nullptr)) << Dump(setup.errors);
    // Set by hand, as nothing is compiled here, so that Reset has a mark to take away.
    engine.SetCompiled(true);
    engine.Reset();
    EXPECT_FALSE(engine.IsCompiled());
    EXPECT_NE(engine.GetStartScope(), nullptr);
    EXPECT_NE(engine.GetXmlWriter(), nullptr);
    EXPECT_EQ(engine.GetOracle(), nullptr);
    // The plug-in went with the store's contents; the state no longer holds it.
    EXPECT_FALSE(engine.GetParseState().HasPlugin());

    // Reset took the oracle and the plug-in, so they are made again; otherwise Clear would find
    // them already gone and the checks on them would prove nothing.
    ASSERT_TRUE(engine.NewStartScope(false, false, true, nullptr)) << Dump(setup.errors);
    engine.Clear(true);
    EXPECT_EQ(engine.GetStartScope(), nullptr);
    EXPECT_EQ(engine.GetXmlWriter(), nullptr);
    EXPECT_EQ(engine.GetOracle(), nullptr);
    EXPECT_EQ(engine.GetAnalysis(), nullptr);
    EXPECT_FALSE(engine.GetParseState().HasPlugin());
}

TEST_F(StartScope, AnOpenRedirectionEndsWithTheEngine)
{
    // Declared before the setup and so destroyed after it: the folder outlasts the engine that has
    // a file open in it.
    CTempFolder folder;
    const std::string path = folder.File("out.txt");
    SProjectFile file;
    SEngineSetup setup(file);
    ASSERT_TRUE(setup.engine->NewStartScope(true, false, true, nullptr)) << Dump(setup.errors);
    setup.engine->GetParseState().RedirectOutput(path, false, false);
    setup.engine->GetParseState().out() << "kept";
    // Only the engine goes; the setup's streams live on. The file is read straight after, so
    // destroying the engine must have written out the redirected text.
    setup.engine.reset();
    EXPECT_EQ(CTempFolder::Read(path), "kept");
    setup.out << "!";
    // Just "!" shows two things: "kept" went to the file alone, and the host's stream still works
    // once the engine is gone.
    EXPECT_EQ(setup.out.str(), "!");
}

}  // namespace
