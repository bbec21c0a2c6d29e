// Script code reaching a parse state of the runtime through xState, out and
// indent, driven through the machine binding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <sstream>
#include <string>

#include "foundation/continuefunction.h"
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
    static void SetUpTestSuite() { CMVMachine::LoadInterpreter("1.7.5"); }
    void SetUp() override
    {
        CMVMachine::InitInterpreter();
        ASSERT_EQ(m_state.GetNext(0), 22);
        ASSERT_TRUE(m_state.Accept(false));
        CMVMachine::SetState(&m_state);
    }
    void TearDown() override
    {
        CMVMachine::SetState(static_cast<morva::CMV_ParseStateAbs<char>*>(nullptr));
    }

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
    EXPECT_EQ(
        Act("str s = xState.str(); out << \"<\" << s << \"> \" << 1 + 1 << ' ' << 2.5 << endl;",
            &marked),
        "");
    EXPECT_TRUE(marked) << "output makes code unusable in a look-ahead";
    EXPECT_EQ(m_output.str(), "<iff> 2 2.5\n");
}

TEST_F(StateTest, StateOperationsAreCalledByName)
{
    EXPECT_EQ(Act("xState.PushIndent(2); out << indent << xState.Col() << \":\" << xState.size();"),
              "");
    EXPECT_EQ(m_output.str(),
              "  " + std::to_string(m_state.Col()) + ":" + std::to_string(m_state.size()));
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
    EXPECT_EQ(
        Act("str ten = \"0123456789\"; str t; for (int i = 0; i < 10000; i++) { out << ten; t += ten; }"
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
    EXPECT_EQ(Act("out << \"1\"; xState.RedirectOutput(\"" + first +
                  "\", false, false); out << \"2\";"
                  " xState.RedirectOutput(\"" +
                  second +
                  "\", false, false); out << \"3\";"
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

// A stream buffer without a put area (every byte reaches it by a call) that
// takes at most `capacity` bytes and counts its syncs.
class CLimitedBuffer final : public std::streambuf {
public:
    explicit CLimitedBuffer(std::size_t capacity) : m_capacity(capacity) {}
    const std::string& Text() const { return m_text; }
    int Syncs() const { return m_syncs; }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (m_text.size() == m_capacity) return traits_type::eof();
        m_text += traits_type::to_char_type(c);
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize size) override
    {
        const std::size_t left = m_capacity - m_text.size();
        const auto taken = std::min<std::size_t>(static_cast<std::size_t>(size), left);
        m_text.append(text, taken);
        return static_cast<std::streamsize>(taken);
    }
    int sync() override
    {
        ++m_syncs;
        return 0;
    }

private:
    std::size_t m_capacity;
    std::string m_text;
    int m_syncs = 0;
};

// Bytes go straight into the buffer of a plain stream; a tied stream, one
// flushed after every write and one that failed take them as a write of the
// whole action. Either way the bytes keep their order, a tied stream is
// flushed before they arrive, and a stream that takes fewer is marked bad.
TEST_F(StateTest, OutputReachesPlainTiedUnbufferedAndFullStreamsAlike)
{
    enum class ESetUp : uint8_t { Plain, Tied, UnitBuffered, Full };
    struct Row {
        ESetUp setUp;
        bool bad;  // the stream is marked bad afterwards
        std::size_t capacity;
        const char* text;  // what the stream's buffer holds afterwards
        int syncs;         // of the stream's buffer
        int tiedSyncs;     // of the tied stream's buffer
    };
    const Row rows[] = {
        {ESetUp::Plain, false, 100, "<iff>\n<iff>\n", 0, 0},
        {ESetUp::Tied, false, 100, "<iff>\n<iff>\n", 0, 2},
        {ESetUp::UnitBuffered, false, 100, "<iff>\n<iff>\n", 2, 0},
        {ESetUp::Full, true, 3, "<if", 0, 0},
    };
    for (const Row& row : rows) {
        CLimitedBuffer buffer(row.capacity);
        CLimitedBuffer tiedBuffer(100);
        std::ostream stream(&buffer);
        std::ostream tied(&tiedBuffer);
        if (row.setUp == ESetUp::Tied) stream.tie(&tied);
        if (row.setUp == ESetUp::UnitBuffered) stream.setf(std::ios_base::unitbuf);
        morva::CMV_ParseStatePlugin<char> plugin(&stream);
        morva::CMV_ParseState<char> state(&plugin, kInput, kInput + std::strlen(kInput));
        state.SetScanner(&m_all, 0, nullptr);
        ASSERT_EQ(state.GetNext(0), 22);
        ASSERT_TRUE(state.Accept(false));
        CMVMachine::SetState(&state);
        for (int action = 0; action < 2; ++action)
            EXPECT_EQ(Act("out << '<' << xState.str() << \">\" << endl;"), "");
        CMVMachine::SetState(&m_state);
        const int setUp = static_cast<int>(row.setUp);
        EXPECT_EQ(buffer.Text(), row.text) << setUp;
        EXPECT_EQ(stream.bad(), row.bad) << setUp;
        EXPECT_EQ(buffer.Syncs(), row.syncs) << setUp;
        EXPECT_EQ(tiedBuffer.Syncs(), row.tiedSyncs) << setUp;
    }
}

// A stream buffer whose put area holds 7 bytes: what does not fit goes
// through overflow, which keeps the full area's bytes and starts it anew.
class CSmallPutArea final : public std::streambuf {
public:
    CSmallPutArea() { setp(m_area, m_area + sizeof m_area); }
    std::string Text() const { return m_text + std::string(pbase(), pptr()); }

protected:
    int_type overflow(int_type c) override
    {
        m_text.append(pbase(), pptr());
        setp(m_area, m_area + sizeof m_area);
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }

private:
    char m_area[7] = {};
    std::string m_text;
};

// Texts of every length from 1 to 17 bytes, written by `out <<` as
// constants, as a str local and as the token's text into a put area that
// has room for some of them only, reach the stream whole and in order.
TEST_F(StateTest, ShortTextsOfEveryLengthReachASmallPutAreaWhole)
{
    CSmallPutArea buffer;
    std::ostream stream(&buffer);
    morva::CMV_ParseStatePlugin<char> plugin(&stream);
    morva::CMV_ParseState<char> state(&plugin, kInput, kInput + std::strlen(kInput));
    state.SetScanner(&m_all, 0, nullptr);
    ASSERT_EQ(state.GetNext(0), 22);
    ASSERT_TRUE(state.Accept(false));
    CMVMachine::SetState(&state);
    std::string constants = "out << xState.str()";
    std::string locals = "str s; ";
    std::string expected = "iff";
    for (std::size_t length = 1; length <= 17; ++length) {
        std::string piece;
        for (std::size_t i = 0; i < length; ++i)
            piece += static_cast<char>('a' + (length * 3 + i) % 26);
        constants += " << \"" + piece + "\"";
        locals += "s = \"" + piece + "\"; out << s << xState.str(); ";
        expected += piece;
    }
    for (std::size_t length = 1; length <= 17; ++length) {
        std::string piece;
        for (std::size_t i = 0; i < length; ++i)
            piece += static_cast<char>('a' + (length * 3 + i) % 26);
        expected += piece + "iff";
    }
    EXPECT_EQ(Act(constants + ";"), "");
    EXPECT_EQ(Act(locals), "");
    CMVMachine::SetState(&m_state);
    EXPECT_EQ(buffer.Text(), expected);
    EXPECT_TRUE(stream.good());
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
    EXPECT_EQ(
        Act("str s = \"\xE9\x80\"; out << s << 'x' << '\xFC' << 7 << boost::format(\"<%1%>\") % \"\xE4\";"),
        "");
    EXPECT_EQ(m_output.str(),
              "\xC3\xA9\xE2\x82\xAC"
              "x"
              "\xC3\xBC"
              "7<\xC3\xA4>");
    CMVMachine::InitDynamicScanner(nullptr);
    EXPECT_EQ(Act("out << \"\xE9\";"), "");
    EXPECT_EQ(m_output.str().substr(m_output.str().size() - 1), "\xE9");
}

TEST_F(StateTest, NewValuesAreWrittenByOutOrRefused)
{
    EXPECT_EQ(Act("boost::format f(\"%1%+%2%\"); f % 1 % 2; out << f << endl;"), "");
    EXPECT_EQ(m_output.str(), "1+2\n");
    for (const char* code : {"vint v; out << v;", "mstrstr m; out << m;",
                             "vint v; out << v.begin();", "dnode d; out << d;"})
        EXPECT_EQ(Act(code).rfind("35: ", 0), 0u) << code;
}

}  // namespace
