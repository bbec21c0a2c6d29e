// The engine's run operations driven one by one, as a file run drives them:
// input, start, output reset, execution into a stream, the end-of-input test.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/engine.h"
#include "engine/tests/run_fixture.h"

namespace {

using kiv_run_test::CRunLog;
using kiv_run_test::RunTest;

// What a file run's target holds after a run that did not finish.
constexpr char kBanner[] =
    "\n\n"
    "  XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\n"
    "  XX                                                          XX\n"
    "  XX   An error occurred. The transformation is incomplete!   XX\n"
    "  XX                                                          XX\n"
    "  XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\n";
static_assert(sizeof kBanner - 1 == 327, "two line feeds and five lines of 64 characters");

// p reads one A and stops; q may end through a successful exit.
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
        EXPECT_TRUE(engine.PrepareStart(m_appl.GetSelected(), &m_success, "in.txt", true,
                                        "out.txt", "", "", "", ""));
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
        const char* file;
        bool success;
    };
    const std::string bannered = std::string("<a>") + kBanner;
    const Row rows[] = {
        {"a", "<a>", true},                     // read to the end
        {"a   ", "<a>", true},                  // only ignorable characters left
        {"a a", bannered.c_str(), false},       // input left
        {"a b a a", "<a>", true},               // a successful exit, input left
    };
    Compile(kProject);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        std::ostringstream file;
        EXPECT_EQ(RunToFile(row.input, file), row.success);
        EXPECT_EQ(m_success, row.success);
        EXPECT_EQ(file.str(), row.file);
    }
    // Each run names its source; no run reports a message.
    std::string log;
    for (int i = 0; i < 4; ++i) log += "begin in.txt\nend\n";
    EXPECT_EQ(CRunLog::Joined(), log);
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
