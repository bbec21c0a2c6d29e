// Productions called from script code, end to end: a project compiled by
// the engine's driver with the real interpreter plug-in, whose action calls
// other productions as sub-parsers on texts of its own. The compilation
// gives the called productions sub-grammars of their own; running the start
// production (itself called from script code, on a text) runs the action,
// which runs the called productions' compiled graphs.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "compiler/codata.h"
#include "engine/engine.h"
#include "grammar/parsestate.h"
#include "engine/tests/engine_fixture.h"
#include "foundation/language.h"
#include "grammar/production_link.h"
#include "foundation/continuefunction.h"
#include "interpreter/machinecallable.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/scopes.h"
#include "interpreter/valuebase.h"
#include "interpreter/variable.h"
#include "project/mvappldata.h"
#include "project/tokenregex.h"
#include "runtime/message.h"
#include "tests/support/language_guard.h"
#include "tests/support/projectsource.h"

namespace {

using kiv_engine_test::Dump;
using kiv_engine_test::SEngineSetup;

// S's action sub-parses "a" with Num (a value, from its parameter), and "a"
// and "b" with Check (no value: whether it matched).
constexpr char kProject[] = R"([options]
Interpretable = 1
[token a]
a
[token b]
b
[production S]
a {{ out << Num("a", 21) << " " << Check("a") << Check("b"); }}
[production Num params="int factor" returns="int"]
a {{ return factor * 2; }}
[production Check]
a
)";

class ProdCallTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentLanguage(ELanguage::English); }

    // Compiles `source` from its production S; the driver's answer.
    bool Compile(const char* source)
    {
        SProjectSource read = ReadProjectSource(source, "calls");
        if (!read.errors.empty()) {
            ADD_FAILURE() << read.errors.front().text;
            return false;
        }
        m_setup = std::make_unique<SEngineSetup>(read.file, true);
        CMVApplData& project = *m_setup->project;
        if (!ComputeAllRegexTexts(project.GetTokensBegin(), project.GetTokensEnd(), m_setup->errors,
                                  true))
            return false;
        CEngine_Cl& engine = *m_setup->engine;
        engine.InitParserData(project.FindProduction("S"));
        if (!engine.NewStartScope(false, false, true, nullptr)) return false;
        return engine.ParseContextProduction(project.FindProduction("S")) &&
               !m_setup->errors.HasStrongErrors();
    }

    // Runs `code` as an action of the compiled project; its value's text, or
    // the text of what it raised.
    std::string Run(const std::string& code)
    {
        try {
            CMVMachineCallable machine;
            machine.Parse(code, m_setup->engine->GetOracle());
            itp::CScopeLocal scope(m_setup->engine->GetStartScope());
            machine.CheckBodyTypes(&scope);
            const itp::CVariable value = machine.Execute(&scope);
            std::ostringstream text;
            value.GetValue()->operator<<(text);
            return text.str();
        } catch (const itp::CICppError& error) {
            return "interpreter error " + std::to_string(error.m_code);
        } catch (const morva::CMV_Message& message) {
            return std::string("parse error: ") + message.GetText();
        }
    }

    CLanguageGuard m_language;
    std::unique_ptr<SEngineSetup> m_setup;
};

TEST_F(ProdCallTest, TheCompilationQueuesTheProductionsTheActionCalls)
{
    ASSERT_TRUE(Compile(kProject)) << Dump(m_setup->errors);
    std::string used;
    for (const auto& entry : m_setup->engine->GetCoData().StartProdsUsedByItp())
        used += (used.empty() ? "" : " ") + entry.first;
    EXPECT_EQ(used, "Check Num");
}

TEST_F(ProdCallTest, AnActionsSubParsesRunTheCalledProductionsCompiledGraphs)
{
    ASSERT_TRUE(Compile(kProject)) << Dump(m_setup->errors);
    // The run's own state reads the input; S's action calls the others.
    const std::string input = "a";
    CMVParseState<char>& state = m_setup->engine->GetParseState();
    state.SetInput(0, input.data(), input.data(), input.data() + input.size(), 0, 0);
    m_setup->engine->GetProject()->FindProduction("S")->Start(
        state, m_setup->engine->GetStartScope(),
        /*execute=*/true, /*fromScript=*/true);
    EXPECT_FALSE(state.IsStopped());
    EXPECT_EQ(m_setup->out.str(), "42 10");

    // An action of the run calls them directly, too.
    EXPECT_EQ(Run("return Num(\"a\", 5);"), "10");
    EXPECT_EQ(Run("return Check(\"a\") && !Check(\"b\");"), "1");
    // Text the production does not take whole is no match.
    EXPECT_EQ(Run("return Check(\"a a\");"), "0");
}

// The look-ahead that L's condition makes is collected in the IF node while
// the condition is parsed; the compilation then finds that L needs itself.
TEST_F(ProdCallTest, ALookAheadInAConditionThatNeedsItselfFailsTheCompilation)
{
    EXPECT_FALSE(Compile(R"([options]
Interpretable = 1
[token a]
a
[production S]
L
[production L]
IF (L()) a END a
)"));
    EXPECT_NE(Dump(m_setup->errors).find("\"L\" is used circulary in a look-ahead | L"),
              std::string::npos)
        << Dump(m_setup->errors);
}

}  // namespace
