// The engine's run operations driven one by one, as a file run drives them:
// input, start, output reset, execution into a stream, the end-of-input test.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/engine.h"
#include "engine/tests/run_fixture.h"
#include "tests/support/expected_banner.h"

namespace {

using kiv_run_test::CRunLog;
using kiv_run_test::RunTest;

using test_support::kExpectedBanner;

// p reads one A and stops, or ends through a successful exit after a B.
constexpr char kProject[] = R"([options]
IgnoreChars = " "
[token A]
a
[token B]
b
[production p]
A {{ out << "<" << xState.str() << ">"; }} ( B EXIT OK )?
)";

class EngineRun : public RunTest {
protected:
    // The operations of a file run on the engine, the target being `file`.
    // The answer of `ExecuteToFile`; `m_success` its flag.
    bool RunToFile(const std::string& input, std::ostream& file)
    {
        m_input = input;
        CEngine_Cl& engine = *m_appl.GetEngine();
        EXPECT_TRUE(m_appl.NewTransformationStartScope());
        engine.SetInput(m_input.data(), m_input.data() + m_input.size());
        m_success = false;
        EXPECT_TRUE(engine.PrepareStart(m_appl.GetSelected(), &m_success, "in.txt", true, "out.txt",
                                        "", "", "", ""));
        engine.ResetOutput();
        return engine.ExecuteToFile(&m_success, file);
    }

    std::string m_input;  // the run reads it in place
    bool m_success = false;
};

TEST_F(EngineRun, AFileRunLeftBeforeTheEndOfItsInputEndsWithTheBanner)
{
    struct Row {
        const char* input;
        std::string file;
        bool success;
    };
    const std::string bannered = std::string("<a>") + kExpectedBanner;
    const Row rows[] = {
        {"a", "<a>", true},        // read to the end
        {"a   ", "<a>", true},     // only ignorable characters left
        {"a\t", bannered, false},  // a character that is not ignored left
        {"a a", bannered, false},  // a token left
        {"a b a a", "<a>", true},  // a successful exit, input left
    };
    Compile(kProject);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        std::ostringstream file;
        EXPECT_EQ(RunToFile(row.input, file), row.success);
        EXPECT_EQ(m_success, row.success);
        EXPECT_EQ(file.str(), row.file);
        // The run names its source; no run reports a message.
        EXPECT_EQ(CRunLog::Joined(), "begin in.txt\nend\n");
        CRunLog::Clear();
    }
}

// Output goes to the file from the redirection on, and the end of the run
// gives it back to the application's stream and the host.
TEST_F(EngineRun, ARedirectionLastsUntilTheRunIsFinished)
{
    using Redirect = bool (CEngine_Cl::*)(const std::string&, bool, bool, bool);
    for (const Redirect redirect :
         {&CEngine_Cl::RedirectOutput, &CEngine_Cl::RedirectOutputBinary}) {
        Compile(kProject);
        CEngine_Cl& engine = *m_appl.GetEngine();
        EXPECT_TRUE(m_appl.NewTransformationStartScope());
        m_input = "a";
        engine.SetInput(m_input.data(), m_input.data() + m_input.size());
        bool success = false;
        ASSERT_TRUE(engine.PrepareStart("p", &success, "", true, "", "", "", "", ""));
        engine.ResetOutput();
        const std::string path = m_folder.File("out.txt");
        EXPECT_TRUE((engine.*redirect)(path, false, false, false));
        CMVParseStatePlugin& plugin = *engine.GetParseState().GetPlugin();
        EXPECT_EQ(plugin.GetMode(), CMVParseStatePlugin::kModeFiles);
        bool exitSuccess = false;
        EXPECT_TRUE(engine.Execute(&success, &exitSuccess));
        EXPECT_TRUE(engine.ClFinish(&success, exitSuccess));
        EXPECT_EQ(plugin.GetMode(), CMVParseStatePlugin::kModeHost);
        EXPECT_EQ(CTempFolder::Read(path), "<a>");
        plugin.out() << "after";
        EXPECT_EQ(CTempFolder::Read(path), "<a>");
    }
}

TEST_F(EngineRun, AnUnknownStartProductionStartsNoRunAndLeavesTheFlag)
{
    Compile(kProject);
    CEngine_Cl& engine = *m_appl.GetEngine();
    m_input = "a";
    engine.SetInput(m_input.data(), m_input.data() + m_input.size());
    bool success = true;
    EXPECT_FALSE(engine.PrepareStart("nothing", &success, "", true, "", "", "", "", ""));
    EXPECT_TRUE(success);
    EXPECT_EQ(CRunLog::Joined(), "");
}

}  // namespace
