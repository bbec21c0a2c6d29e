// Script code reaching a parse state of the runtime through xState, out and
// indent, driven through the machine binding.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "interpreter/continuefunction.h"
#include "interpreter/itp_pstateplugin.h"
#include "interpreter/machinecallable.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/scopes.h"
#include "runtime/ignorescanner.h"
#include "runtime/literalscanner.h"
#include "runtime/pstate.h"
#include "runtime/pstateplugin.h"
#include "runtime/tests/runtime_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// A state over " iff i" whose first token "iff" has been accepted, writing to `output`.
class StateTest : public ::testing::Test {
protected:
    StateTest() : m_plugin(&m_output), m_state(&m_plugin, kInput, kInput + std::strlen(kInput))
    {
        m_blanks.SetChars(" ");
        for (int32_t id : {7, 9, 22}) m_literals.AddSymbol(morva_test::LookupTestSymbol(id));
        for (int32_t id : {7, 9, 22}) m_all.AddToken(id);
        m_state.SetScanner(&m_all, 0, nullptr);
    }
    static void SetUpTestSuite()
    {
        SetContinueFunction(nullptr);
        CMVMachine::LoadInterpreter("1.7.5");
    }
    void SetUp() override
    {
        CMVMachine::InitInterpreter();
        ASSERT_EQ(m_state.GetNext(0), 22);
        ASSERT_TRUE(m_state.Accept(false));
        CMVMachine::SetState(&m_state);
    }
    void TearDown() override { CMVMachine::SetState(static_cast<morva::CMV_ParseStateAbs<char>*>(nullptr)); }

    // Runs `code` as an action; the text of an interpreter error, else "".
    std::string Act(const std::string& code, bool* marked = nullptr)
    {
        try {
            CMVMachineCallable machine;
            machine.Parse(code, nullptr);
            itp::CScopeLocal checkScope(CMVMachine::StaticGetClassScope());
            checkScope.ClearDiagnostics();
            machine.CheckBodyTypes(&checkScope);
            if (marked != nullptr) *marked = checkScope.GetDiagnostics(1);
            itp::CScopeLocal runScope(CMVMachine::StaticGetClassScope());
            machine.Execute(&runScope);
        } catch (const itp::CICppError& error) {
            return std::to_string(error.m_code) + ": " + error.GetText();
        } catch (const morva::CMV_Message& message) {
            return std::string("state: ") + message.GetText();
        }
        return "";
    }

    static constexpr const char* kInput = " iff i";
    std::ostringstream m_output;
    morva::CMV_ParseStatePlugin<char> m_plugin;
    morva::CMV_IgnoreScanner<char> m_blanks;
    morva::CMV_LiteralScanner<char> m_literals{false};
    morva::CMV_Scanner<char> m_all{&m_blanks, &m_literals, nullptr, false, false, false, -1};
    morva::CMV_ParseState<char> m_state;
};

TEST_F(StateTest, AnActionWritesTheTokenAndLiteralsToOut)
{
    bool marked = false;
    EXPECT_EQ(Act("str s = xState.str(); out << \"<\" << s << \"> \" << 1 + 1 << ' ' << 2.5 << endl;",
                  &marked),
              "");
    EXPECT_TRUE(marked) << "output makes code unusable in a look-ahead";
    EXPECT_EQ(m_output.str(), "<iff> 2 2.5\n");
}

TEST_F(StateTest, StateOperationsAreCalledByName)
{
    EXPECT_EQ(Act("xState.PushIndent(2); out << indent << xState.Col() << \":\" << xState.size();"), "");
    EXPECT_EQ(m_output.str(), "  " + std::to_string(m_state.Col()) + ":" + std::to_string(m_state.size()));
    bool marked = true;
    EXPECT_EQ(Act("int n = xState.Line(); str t = xState.str(0);", &marked), "");
    EXPECT_FALSE(marked) << "reading the state changes nothing";
    EXPECT_EQ(Act("xState.nothing();").substr(0, 3), "60:");
    EXPECT_EQ(Act("xState.PushIndent(\"x\");").substr(0, 3), "18:");
}

// One line of script must not make gigabytes of blanks: a push beyond the
// indentation limits is an error naming the limit, and the indentation
// stays as it was.
TEST_F(StateTest, IndentationBeyondItsLimitsIsRefused)
{
    struct Row {
        const char* code;
        const char* error;  // "" when the code runs
    };
    const Row rows[] = {
        {"xState.PushIndent(2147483647);", "state: indentation step too wide (limit is 4096)"},
        {"xState.IncrIndent(5000);", "state: indentation step too wide (limit is 4096)"},
        {"int i = 0; while (i < 16) { xState.IncrIndent(4096); i = i + 1; }", ""},
        {"xState.IncrIndent(1);", "state: indentation too wide (limit is 65536)"},
    };
    for (const Row& row : rows) EXPECT_EQ(Act(row.code), row.error) << row.code;
    m_output.str("");
    EXPECT_EQ(Act("out << indent;"), "");
    EXPECT_EQ(m_output.str().size(), 65536u);
}

TEST_F(StateTest, OutputReachesTheHostInOrderWhenEachActionEnds)
{
    // Texts, characters, line feeds and numbers in one statement keep their order.
    EXPECT_EQ(Act("out << \"n=\" << 5 << ',' << 2.5 << endl << xState.str();"), "");
    EXPECT_EQ(m_output.str(), "n=5,2.5\niff");
    // Numbers keep the host stream's own formatting.
    m_output.str(std::string());
    m_output.setf(std::ios_base::hex, std::ios_base::basefield);
    EXPECT_EQ(Act("out << \"x\" << 255 << \"y\";"), "");
    m_output.setf(std::ios_base::dec, std::ios_base::basefield);
    EXPECT_EQ(m_output.str(), "xffy");
    // A script function writing between the caller's writes.
    m_output.str(std::string());
    CMVMachineCallable inner;
    inner.Parse("out << \"in\";", nullptr);
    inner.ExecuteFuncdef("inner", CMVMachine::StaticGetClassScope());
    EXPECT_EQ(Act("out << '<'; inner(); out << '>';"), "");
    EXPECT_EQ(m_output.str(), "<in>");
    // More than the buffer holds, in small writes and in one long text.
    m_output.str(std::string());
    EXPECT_EQ(Act("str ten = \"0123456789\"; str t; for (int i = 0; i < 10000; i++) { out << ten; t += ten; }"
                  " out << '<' << t << '>';"),
              "");
    std::string ten;
    for (int i = 0; i < 10000; ++i) ten += "0123456789";
    EXPECT_EQ(m_output.str(), ten + "<" + ten + ">");
    // What was written before an error is not lost.
    m_output.str(std::string());
    EXPECT_EQ(Act("out << \"before\"; int zero = 0; int n = 1 / zero;").substr(0, 3), "9: ");
    EXPECT_EQ(m_output.str(), "before");
}

TEST_F(StateTest, RedirectionsByScriptAndByTheEngineKeepTheOrderOfTheOutput)
{
    const CTempFolder folder;
    const std::string first = folder.File("first.txt");
    const std::string second = folder.File("second.txt");
    EXPECT_EQ(Act("out << \"1\"; xState.RedirectOutput(\"" + first + "\", false, false); out << \"2\";"
                  " xState.RedirectOutput(\"" + second + "\", false, false); out << \"3\";"
                  " xState.ResetOutput(); out << \"4\";"),
              "");
    EXPECT_EQ(m_output.str(), "14");
    EXPECT_EQ(CTempFolder::Read(first), "2");
    EXPECT_EQ(CTempFolder::Read(second), "3");
    // The engine redirects between two actions.
    EXPECT_EQ(Act("out << \"a\";"), "");
    m_state.RedirectOutput(first, true, false);
    EXPECT_EQ(Act("out << \"b\";"), "");
    m_state.ResetOutput();
    EXPECT_EQ(Act("out << \"c\";"), "");
    EXPECT_EQ(m_output.str(), "14ac");
    EXPECT_EQ(CTempFolder::Read(first), "2b");
}

TEST_F(StateTest, OutputGoesToTheStateTheInterpreterWasHandedLast)
{
    EXPECT_EQ(Act("out << \"first\";"), "");
    std::ostringstream otherOutput;
    morva::CMV_ParseStatePlugin<char> otherPlugin(&otherOutput);
    morva::CMV_ParseState<char> other(&otherPlugin, kInput, kInput + std::strlen(kInput));
    CMVMachine::SetState(&other);
    EXPECT_EQ(Act("out << \"second\";"), "");
    CMVMachine::SetState(&m_state);
    EXPECT_EQ(Act("out << \"third\";"), "");
    EXPECT_EQ(m_output.str(), "firstthird");
    EXPECT_EQ(otherOutput.str(), "second");
}

TEST_F(StateTest, WithoutAParseStateOutIsRefused)
{
    CMVMachine::SetState(static_cast<morva::CMV_ParseStateAbs<char>*>(nullptr));
    EXPECT_EQ(Act("out << 1;").substr(0, 3), "73:");
}

}  // namespace

namespace {

// The oracle of a start scope whose target encoding is UTF-8.
class CUtf8Oracle final : public CItp_PStatePlugin {
public:
    CUtf8Oracle() : CItp_PStatePlugin(/*targetUtf8=*/true, nullptr, nullptr, nullptr) {}
};

TEST_F(StateTest, ForAUtf8TargetOutWritesTextsConvertedFromWindows1252)
{
    CUtf8Oracle oracle;
    CMVMachine::InitDynamicScanner(&oracle);
    EXPECT_EQ(Act("str s = \"\xE9\x80\"; out << s << 'x' << '\xFC' << 7 << boost::format(\"<%1%>\") % \"\xE4\";"), "");
    EXPECT_EQ(m_output.str(), "\xC3\xA9\xE2\x82\xAC" "x" "\xC3\xBC" "7<\xC3\xA4>");
    CMVMachine::InitDynamicScanner(nullptr);
    EXPECT_EQ(Act("out << \"\xE9\";"), "");
    EXPECT_EQ(m_output.str().substr(m_output.str().size() - 1), "\xE9");
}

TEST_F(StateTest, NewValuesAreWrittenByOutOrRefused)
{
    EXPECT_EQ(Act("boost::format f(\"%1%+%2%\"); f % 1 % 2; out << f << endl;"), "");
    EXPECT_EQ(m_output.str(), "1+2\n");
    for (const char* code : {"vint v; out << v;", "mstrstr m; out << m;", "vint v; out << v.begin();",
                             "dnode d; out << d;"})
        EXPECT_EQ(Act(code).rfind("35: ", 0), 0u) << code;
}

}  // namespace
