// The script code of a sub-grammar compiled with the real interpreter
// plug-in: which node lists are parsed with actions on and off and in a
// look-ahead compile, where type errors land, what a production reached
// without parsed text does to the walk, and the look-ahead productions an IF
// condition collects. The compile store is filled directly: the productions
// parse their texts as the compile driver has them do.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "compiler/codata.h"
#include "compiler/cosubdata.h"
#include "engine/engine.h"
#include "engine/notationlease.h"
#include "persistence/optionsprojectglobal.h"
#include "project/mvappldata.h"
#include "engine/enginefo.h"
#include "engine/mvitp_pstateplugin.h"
#include "engine/tests/engine_fixture.h"
#include "foundation/ids_hlpctx_map.h"
#include "foundation/language.h"
#include "foundation/mverrordata.h"
#include "foundation/whaterror.h"
#include "grammar/prodtypes.h"
#include "grammar/production_if.h"
#include "grammar/production_link.h"
#include "grammar/production_sem.h"
#include "grammar/production_t.h"
#include "foundation/continuefunction.h"
#include "interpreter/mv_mverror.h"
#include "notation/productionparser.h"
#include "project/tokenregex.h"
#include "runtime/message.h"
#include "tests/support/language_guard.h"
#include "tests/support/projectsource.h"
#include "tests/support/thrown_root.h"

namespace {

using kiv_engine_test::Dump;
using kiv_engine_test::SEngineSetup;

constexpr uint8_t kTokenPage = 1;
constexpr uint8_t kGrammarPage = 5;
constexpr uint8_t kCompilePage = 25;
constexpr uint8_t kError = 1;
constexpr int32_t kCannotConvert = 18;  // an interpreter message with a help page

// An engine over a project written as a readable source, with its start
// scope made; `start` is the compilation's start production.
class ScriptCode : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentLanguage(ELanguage::English); }

    void Load(const std::string& source, bool actions = true, const std::string& start = "S")
    {
        SProjectSource read = ReadProjectSource(source, "code");
        ASSERT_TRUE(read.errors.empty()) << read.errors.front().text;
        m_setup = std::make_unique<SEngineSetup>(read.file, actions);
        CMVApplData& project = *m_setup->project;
        ASSERT_TRUE(ComputeAllRegexTexts(project.GetTokensBegin(), project.GetTokensEnd(),
                                         m_setup->errors, true))
            << Dump(m_setup->errors);
        Engine().InitParserData(Head(start));
        ASSERT_TRUE(Engine().NewStartScope(false, false, true, nullptr)) << Dump(Errors());
    }

    // The start production's text and those of every production it reaches,
    // round by round, each registered in the actual sub-grammar.
    void ParseTexts(const std::string& start = "S")
    {
        CCoData& store = Engine().GetCoData();
        std::vector<CProduction_LINK*> round{Head(start)};
        while (!round.empty()) {
            for (CProduction_LINK* production : round) {
                if (!store.IsLinkRegistered(production)) store.Register(production);
                // The text is parsed as the engine parses it: with the parsers lent.
                const CNotationLease lease(store, *Engine().GetProject()->GetProjectOptions());
                ASSERT_TRUE(
                    production->ParseText(morva::CProductionParser::Instance(), &Errors(), false))
                    << Dump(Errors());
                production->SetParseState(CProduction_LINK::kParsed);
            }
            round.clear();
            for (const auto& entry : store.TempLinks())
                if (!store.IsLinkRegistered(entry.second)) round.push_back(entry.second);
            store.ClearTempLinks();
        }
    }

    CEngine_Cl& Engine() { return *m_setup->engine; }
    CMVErrorData& Errors() { return m_setup->errors; }
    CProduction_LINK* Head(const std::string& name)
    {
        return m_setup->project->FindProduction(name);
    }
    // The rule names of the level-1 diagnostics.
    std::set<std::string> FaultyRules()
    {
        std::set<std::string> names;
        for (auto it = Errors().ErrorBegin(); it != Errors().ErrorEnd(); ++it)
            if (it->GetDgnLevel() == kError) names.insert(it->GetRulename());
        return names;
    }
    // The first node of the production's rule of type `type`.
    CProduction* FirstOfType(const std::string& production, ENodeKind type)
    {
        for (CProduction* node = Head(production)->GetFirstChild(); node != nullptr;
             node = node->GetNextSibling())
            if (node->GetType() == type) return node;
        return nullptr;
    }

    CLanguageGuard m_language;
    std::unique_ptr<SEngineSetup> m_setup;
};

// One fault of each kind, each in a production of its own: C's condition
// does not parse, P's action does not parse, T's action parses but does not
// type-check.
constexpr char kOneFaultEach[] = R"([options]
Interpretable = 1
[token a]
a
[production S]
C P T
[production C]
IF (1 +) a END
[production P]
{{ int n = ; }} a
[production T]
{{ int n = 1; n.nosuchmember(); }} a
)";

struct SWalkCase {
    const char* name;
    bool actionsFlag;     // the engine's
    bool actionsOff;      // the argument
    const char* ignored;  // a production set to parse state 4 first, or ""
    std::set<std::string> faultyRules;
    bool answer;
    bool actionOfTParsed;  // T's action has a machine afterwards
};
void PrintTo(const SWalkCase& c, std::ostream* os) { *os << c.name; }

class ScriptCodeWalks : public ScriptCode, public ::testing::WithParamInterface<SWalkCase> {};

TEST_P(ScriptCodeWalks, ParseMachinesCompilesWhatTheActionsAllow)
{
    const SWalkCase& c = GetParam();
    Load(kOneFaultEach, c.actionsFlag);
    ParseTexts();
    if (*c.ignored != '\0') Head(c.ignored)->SetParseState(CProduction_LINK::kParseIgnored);
    EXPECT_EQ(Engine().ParseMachines(c.actionsOff), c.answer) << Dump(Errors());
    EXPECT_EQ(FaultyRules(), c.faultyRules) << Dump(Errors());
    CProduction* action = FirstOfType("T", ENodeKind::SEM);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetMachine() != nullptr, c.actionOfTParsed) << Dump(Errors());
}

INSTANTIATE_TEST_SUITE_P(
    Flags, ScriptCodeWalks,
    ::testing::Values(SWalkCase{"Everything", true, false, "", {"C", "P", "T"}, false, true},
                      // Without the engine's actions flag the code is parsed, not checked.
                      SWalkCase{"NoTypeChecks", false, false, "", {"C", "P"}, false, true},
                      // Only the conditions: the answer stays true in spite of C's fault.
                      SWalkCase{"ConditionsOnly", false, true, "", {"C"}, true, false},
                      SWalkCase{"ConditionsOnlyWithTheFlagOn", true, true, "", {"C"}, true, false},
                      // A production left out of code work is neither parsed nor checked.
                      SWalkCase{"ParseFaultIgnored", true, false, "P", {"C", "T"}, false, true},
                      SWalkCase{"TypeFaultIgnored", true, false, "T", {"C", "P"}, false, false},
                      SWalkCase{
                          "ConditionFaultIgnored", true, false, "C", {"P", "T"}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptCode, ATypeErrorInAnActionGoesToItsProductionOnTheGrammarPage)
{
    // The action waits for a value that the token cannot give: the check
    // of S's chain raises, and the walk records it for S.
    Load(R"([options]
Interpretable = 1
[token a]
a
[variable counter returns="int"]
[production S]
A {{ counter = }} a
[production A]
a
)");
    ParseTexts();
    EXPECT_FALSE(Engine().ParseMachines(false));
    ASSERT_EQ(Errors().GetErrorCount(), 1) << Dump(Errors());
    const CMVError& error = Errors().GetError(0);
    EXPECT_EQ(error.GetRulename(), "S");
    EXPECT_EQ(error.GetPage(), kGrammarPage);
    EXPECT_EQ(error.GetDgnLevel(), kError);
    EXPECT_NE(error.GetHlpCtx(), 0);
    EXPECT_EQ(error.GetStartPos(), 18) << "at the token that gives no value";
}

TEST_F(ScriptCode, OneTypeErrorDoesNotStopTheChecksOfTheOtherProductions)
{
    Load(R"([options]
Interpretable = 1
[token a]
a
[production S]
A B
[production A]
{{ int n = 1; n.nosuchmember(); }} a
[production B]
{{ str s = "x"; s.nosuchmember(); }} a
)");
    ParseTexts();
    EXPECT_FALSE(Engine().ParseMachines(false));
    EXPECT_EQ(FaultyRules(), (std::set<std::string>{"A", "B"})) << Dump(Errors());
}

TEST_F(ScriptCode, ATypeErrorInATokensCodeGoesToTheTokenPage)
{
    Load(R"([options]
Interpretable = 1
[token a]
a
---
int n = 1; n.nosuchmember();
[production S]
a
)");
    ParseTexts();
    EXPECT_FALSE(Engine().ParseMachines(false));
    ASSERT_EQ(Errors().GetErrorCount(), 1) << Dump(Errors());
    EXPECT_EQ(Errors().GetError(0).GetPage(), kTokenPage);
    EXPECT_EQ(Errors().GetError(0).GetDgnLevel(), kError);
}

TEST_F(ScriptCode, AProductionReachedWithoutParsedTextIsLeftOutFromThenOn)
{
    Load(R"([options]
Interpretable = 1
[token a]
a
[production S]
a
[production U]
a
)");
    ParseTexts();
    // Registered, but its text never parsed.
    Engine().GetCoData().Register(Head("U"));
    EXPECT_FALSE(Engine().ParseMachines(false));
    ASSERT_EQ(Errors().GetErrorCount(), 1) << Dump(Errors());
    const CMVError& error = Errors().GetError(0);
    EXPECT_EQ(error.GetErrorString(), "Rule is not parsed");
    EXPECT_EQ(error.GetRulename(), "");
    EXPECT_EQ(error.GetPage(), kCompilePage);
    EXPECT_EQ(error.GetDgnLevel(), kError);
    EXPECT_EQ(error.GetHlpCtx(),
              HlpCtxFromIDS(CEngine_Cl::CFO_CheckTypes::kRuleNotParsed, EHlpCtxKind::Engine));
    EXPECT_EQ(Head("U")->GetParseState(), CProduction_LINK::kParseIgnored);

    // The next walk passes it over.
    Errors().Clear();
    EXPECT_TRUE(Engine().ParseMachines(false)) << Dump(Errors());
    EXPECT_EQ(Errors().GetErrorCount(), 0) << Dump(Errors());
}

TEST_F(ScriptCode, TheLookAheadProductionsOfConditionsWaitInTheStoreAfterTheWalk)
{
    Load(R"([options]
Interpretable = 1
[token a]
a
[token b]
b
[production S]
IF (L()) a END WHILE (M()) b END
[production L]
a
[production M]
b
)");
    ParseTexts();
    EXPECT_TRUE(Engine().ParseMachines(false)) << Dump(Errors());
    std::vector<std::string> pending;
    for (const auto& entry : Engine().GetCoData().TempNewStartProdForLA())
        pending.push_back(entry.first);
    EXPECT_EQ(pending, (std::vector<std::string>{"L", "M"}));
}

// A node whose code parsing does what the test says: report to the oracle,
// raise, answer.
template <class Node>
class CScriptedNode : public Node {
public:
    using Parse = std::function<bool(CItp_PStatePlugin* oracle)>;
    template <class... Args>
    explicit CScriptedNode(Parse parse, Args&&... args)
        : Node(std::forward<Args>(args)...), m_parse(std::move(parse))
    {}
    bool ParseMachine(CMVErrorData*, CItp_PStatePlugin* oracle, bool) override
    {
        return m_parse(oracle);
    }

private:
    Parse m_parse;
};

// Reports `name` as a used look-ahead production, then raises when asked to.
CScriptedNode<CProduction_IF>::Parse Reporting(const std::string& name, bool raise = false)
{
    return [name, raise](CItp_PStatePlugin* oracle) {
        oracle->AddUsedLookAheadStartProd(name);
        if (raise) throw CWhatError("raised while parsing");
        return true;
    };
}

TEST_F(ScriptCode, OnlyAnIfNodeCollectsTheLookAheadsReportedWhileItsCodeIsParsed)
{
    Load(R"([options]
Interpretable = 1
[token a]
a
[production S]
a
)");
    auto* oracle = static_cast<CMVItp_PStatePlugin*>(Engine().GetOracle());
    const CEngine_Cl::CFO_ParseMachine parse(&Errors(), oracle, false);
    CScriptedNode<CProduction_IF> condition(Reporting("L"), 0, nullptr, "L()");
    CScriptedNode<CProduction_IF> raising(Reporting("R", true), 0, nullptr, "R()");
    CScriptedNode<CProduction_SEM> action(Reporting("M"), 0, nullptr, "M(\"x\");");

    EXPECT_TRUE(parse(&condition));
    EXPECT_TRUE(parse(&action));
    EXPECT_THROW(parse(&raising), CWhatError);
    // Reported outside any node's parse: collected nowhere.
    oracle->AddUsedLookAheadStartProd("N");
    EXPECT_EQ(condition.GetUsedLookAheadStartProds(), std::vector<std::string>{"L"});
    EXPECT_EQ(raising.GetUsedLookAheadStartProds(), std::vector<std::string>{"R"});
}

constexpr char kFaultless[] = R"([options]
Interpretable = 1
[token a]
a
[production S]
{{ int n = 1; }} IF (1 > 0) a END U
[production U]
a
)";

// What ends a walk, and how the walk passes it on.
struct SRaiseCase {
    const char* name;
    std::function<void()> raise;
    const char* diagnostics;  // `Dump` of the list afterwards; the answer is then false
    const char* thrown;       // "internal: ", "engine: " or "other: " and the text; or ""
};
void PrintTo(const SRaiseCase& c, std::ostream* os) { *os << c.name; }

class ScriptCodeRaises : public ScriptCode, public ::testing::WithParamInterface<SRaiseCase> {};

TEST_P(ScriptCodeRaises, WhatEndsTheWalkIsADiagnosticOrTheEnginesOwnException)
{
    const SRaiseCase& c = GetParam();
    Load(kFaultless);
    ParseTexts();
    // The store owns it from now on.
    Engine().GetCoData().Register(new CScriptedNode<CProduction_SEM>(
        [&](CItp_PStatePlugin*) -> bool {
            c.raise();
            return true;
        },
        0, Head("S"), "raising"));
    const std::string thrown =
        test_support::ThrownRoot([&] { EXPECT_FALSE(Engine().ParseMachines(false)); });
    EXPECT_EQ(thrown, c.thrown);
    EXPECT_EQ(Dump(Errors()), c.diagnostics);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ScriptCodeRaises,
    ::testing::Values(
        SRaiseCase{"InterpreterError", [] { throw itp::CICppError("bad code", 41, 7); },
                   "[bad code |  @7-7 f2 p5 l1]\n", ""},
        SRaiseCase{"RuleNotParsed", [] { throw CWhatErrorSystem("U", 6); },
                   "[Rule is not parsed |  @0-0 f2 p25 l1]\n", ""},
        SRaiseCase{"ParserMessage",
                   [] { throw morva::CMV_Message("no progress", morva::EMessageKind::Error); }, "",
                   "internal: Internal error : no progress"},
        SRaiseCase{"SemanticError", [] { throw morva::CMV_SemError("no such name", 0); }, "",
                   "internal: Internal error : no such name"},
        SRaiseCase{"EngineError", [] { throw CUserAbort(); }, "", "engine: User abort"},
        // Passed on as a plain engine error, no longer an internal one.
        SRaiseCase{"InternalError", [] { throw CWhatErrorInternal("broken walk"); }, "",
                   "engine: Internal error : broken walk"},
        SRaiseCase{"AnythingElse", [] { throw std::logic_error("broken"); }, "", "other: broken"}),
    [](const auto& info) { return std::string(info.param.name); });

// A node whose type check raises what the test says.
class CRaisingCheck : public CProduction_SEM {
public:
    CRaisingCheck(std::function<void()> raise, CProduction_LINK* head)
        : CProduction_SEM(0, head, "raising"), m_raise(std::move(raise))
    {}
    bool ParseMachine(CMVErrorData*, CItp_PStatePlugin*, bool) override { return true; }
    itp::CVariable CheckNodeTypes(itp::CScopeBase*, uint8_t, bool&, ETypeChain& chain) override
    {
        m_raise();
        chain = ETypeChain::kEnd;
        return itp::CVariable();
    }

private:
    std::function<void()> m_raise;
};

class ScriptCodeCheckRaises : public ScriptCode,
                              public ::testing::WithParamInterface<SRaiseCase> {};

TEST_P(ScriptCodeCheckRaises, WhatEndsATypeCheckIsADiagnosticOfItsRuleOrPassesOn)
{
    const SRaiseCase& c = GetParam();
    Load(kFaultless);
    ParseTexts();
    // The store owns it from now on; the rule's chain ends with it.
    auto* node = new CRaisingCheck(c.raise, Head("S"));
    Engine().GetCoData().Register(node);
    Head("S")->AddChildLast(node);
    const std::string thrown =
        test_support::ThrownRoot([&] { EXPECT_FALSE(Engine().ParseMachines(false)); });
    EXPECT_EQ(thrown, c.thrown);
    EXPECT_EQ(Dump(Errors()), c.diagnostics);
}

// The interpreter's error keeps its span on the grammar page; an engine
// error of any kind is a compile-wide diagnostic of the rule; a runtime
// message is not the check's to report, and ends the walk as an internal
// error.
INSTANTIATE_TEST_SUITE_P(
    Faults, ScriptCodeCheckRaises,
    ::testing::Values(
        SRaiseCase{"InterpreterError", [] { throw itp::CICppError("bad type", 41, 7); },
                   "[bad type | S @7-7 f2 p5 l1]\n", ""},
        SRaiseCase{"EngineError", [] { throw CUserAbort(); }, "[User abort | S @0-0 f2 p25 l1]\n",
                   ""},
        SRaiseCase{"InternalError", [] { throw CWhatErrorInternal("broken check"); },
                   "[Internal error : broken check | S @0-0 f2 p25 l1]\n", ""},
        SRaiseCase{"ParserMessage",
                   [] { throw morva::CMV_Message("no progress", morva::EMessageKind::Error); }, "",
                   "internal: Internal error : no progress"},
        SRaiseCase{"AnythingElse", [] { throw std::logic_error("broken"); }, "", "other: broken"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptCode, AnInterpreterErrorEndingTheWalkCarriesItsHelpContext)
{
    Load(kFaultless);
    ParseTexts();
    Engine().GetCoData().Register(new CScriptedNode<CProduction_SEM>(
        [](CItp_PStatePlugin*) -> bool { throw itp::CICppError("bad code", kCannotConvert, 7); }, 0,
        Head("S"), "raising"));
    EXPECT_FALSE(Engine().ParseMachines(false));
    ASSERT_EQ(Errors().GetErrorCount(), 1);
    EXPECT_EQ(Errors().GetError(0).GetHlpCtx(), HlpCtxFromIDS(kCannotConvert, EHlpCtxKind::Itp));
    EXPECT_NE(Errors().GetError(0).GetHlpCtx(), 0);
}

TEST_F(ScriptCode, AProductionNamedUnparsedByTheWalksFaultIsLeftOut)
{
    Load(kFaultless);
    ParseTexts();
    Engine().GetCoData().Register(new CScriptedNode<CProduction_SEM>(
        [](CItp_PStatePlugin*) -> bool { throw CWhatErrorSystem("U", 6); }, 0, Head("S"),
        "raising"));
    EXPECT_FALSE(Engine().ParseMachines(false));
    EXPECT_EQ(Head("U")->GetParseState(), CProduction_LINK::kParseIgnored);
    EXPECT_EQ(Head("S")->GetParseState(), CProduction_LINK::kParsed);
}

// Stops the compilation at its `stopAt`-th cancellation point (from 0).
class CStoppingEngine : public CEngine_Cl {
public:
    CStoppingEngine(SEngineSetup& setup, int stopAt)
        : CEngine_Cl(setup.project.get(), &setup.out, &setup.wout, &setup.errors, true),
          m_stopAt(stopAt)
    {}
    bool ProgressStep(int32_t) override { return m_asked++ != m_stopAt; }
    int Asked() const { return m_asked; }

private:
    int m_stopAt;
    int m_asked = 0;
};

struct SStopCase {
    bool lookAhead;  // `ParseLAActionsOnly`, else `ParseMachines`
    int stopAt;      // -1: never
    int asked;       // cancellation points met
    bool actionParsed;
};
void PrintTo(const SStopCase& c, std::ostream* os)
{
    *os << (c.lookAhead ? "look-ahead" : "machines") << " stop at " << c.stopAt;
}

class ScriptCodeStops : public ScriptCode, public ::testing::WithParamInterface<SStopCase> {};

TEST_P(ScriptCodeStops, AStopAtACancellationPointEndsTheWalkAtOnce)
{
    const SStopCase& c = GetParam();
    Load(kFaultless);
    auto stopping = std::make_unique<CStoppingEngine>(*m_setup, c.stopAt);
    CStoppingEngine& engine = *stopping;
    m_setup->engine = std::move(stopping);
    engine.InitParserData(Head("S"));
    ASSERT_TRUE(engine.NewStartScope(false, false, true, nullptr)) << Dump(Errors());
    ParseTexts();
    const bool answer = c.lookAhead ? engine.ParseLAActionsOnly() : engine.ParseMachines(false);
    EXPECT_EQ(answer, c.stopAt < 0) << Dump(Errors());
    EXPECT_EQ(engine.Asked(), c.asked);
    EXPECT_EQ(FirstOfType("S", ENodeKind::SEM)->GetMachine() != nullptr, c.actionParsed);
}

INSTANTIATE_TEST_SUITE_P(
    Points, ScriptCodeStops,
    ::testing::Values(SStopCase{false, -1, 6, true}, SStopCase{false, 0, 1, false},
                      SStopCase{false, 1, 2, true}, SStopCase{false, 2, 3, true},
                      SStopCase{false, 3, 4, true}, SStopCase{false, 4, 5, true},
                      SStopCase{false, 5, 6, true}, SStopCase{true, -1, 4, false},
                      SStopCase{true, 0, 1, false}, SStopCase{true, 1, 2, false},
                      SStopCase{true, 2, 3, false}, SStopCase{true, 3, 4, false}),
    [](const auto& info) {
        const SStopCase& c = info.param;
        return std::string(c.lookAhead ? "LookAhead" : "Machines") +
               (c.stopAt < 0 ? "Never" : "At" + std::to_string(c.stopAt));
    });

TEST_F(ScriptCode, AWalkOutOfOrderIsAnEngineErrorNotACrash)
{
    SProjectFile file;
    file.productions = {kiv_engine_test::Head("S", "\"a\"")};
    {
        // No compilation prepared: no sub-grammar to walk.
        SEngineSetup setup(file);
        EXPECT_THROW(
            {
                try {
                    setup.engine->ParseMachines(false);
                } catch (const CWhatError& error) {
                    EXPECT_STREQ(error.what(), "Internal error : m_pActualSubData == NULL");
                    throw;
                }
            },
            CWhatError);
    }
    {
        // Prepared, but no start scope to check the types under.
        SEngineSetup setup(file);
        setup.engine->InitParserData(setup.project->FindProduction("S"));
        EXPECT_THROW(
            {
                try {
                    setup.engine->ParseMachines(false);
                } catch (const CWhatError& error) {
                    EXPECT_STREQ(error.what(),
                                 "Internal error : no start scope for the type checks");
                    throw;
                }
            },
            CWhatError);
    }
}

TEST_F(ScriptCode, ALookAheadCompileParsesConditionsAndTokenActionsOnly)
{
    // The action (before the IF) does not parse, nor does the condition,
    // nor the token action.
    const std::string rule = "{{ int n = ; }} IF (1 +) a.str(1 +) END a";
    Load("[options]\nInterpretable = 1\n[token a]\na\n[production S]\n" + rule + "\n");
    ParseTexts();
    EXPECT_FALSE(Engine().ParseLAActionsOnly());
    // Two faults, none of them the action's.
    EXPECT_EQ(Errors().GetErrorCount(), 2) << Dump(Errors());
    const int32_t condition = static_cast<int32_t>(rule.find("IF"));
    for (auto it = Errors().ErrorBegin(); it != Errors().ErrorEnd(); ++it)
        EXPECT_GE(it->GetStartPos(), condition) << Dump(Errors());
    EXPECT_EQ(FirstOfType("S", ENodeKind::SEM)->GetMachine(), nullptr);
}

}  // namespace
