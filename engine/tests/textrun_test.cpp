#include <gtest/gtest.h>

#include <string>

#include "engine/tests/run_fixture.h"

namespace {

using kiv_run_test::CRunLog;
using kiv_run_test::RunTest;

// Each token echoes itself in brackets of its kind; the input must end.
constexpr char kEcho[] = R"([options]
IgnoreChars = " "
[token A]
a
[token B]
b
[production p]
( A {{ out << "<" << xState.str() << ">"; }} | B {{ out << "[" << xState.str() << "]"; }} )+ EOF
)";

using TextRun = RunTest;

TEST_F(TextRun, TheActionsOutputIsTheResultBetweenTheDocumentEvents)
{
    Compile(kEcho);
    EXPECT_EQ(Run("a b a"), "<a>[b]<a>");
    EXPECT_EQ(CRunLog::Joined(), "begin \nend\n");
}

TEST_F(TextRun, AParseErrorKeepsTheOutputBeforeItAndReportsKind5)
{
    Compile(kEcho);
    EXPECT_EQ(Run("a c"), "<a>");
    ASSERT_EQ(CRunLog::Lines().size(), 3u) << CRunLog::Joined();
    EXPECT_EQ(CRunLog::Lines()[0], "begin ");
    EXPECT_EQ(CRunLog::Lines()[1].rfind("message \"EOF\" expected in \"p\"", 0), 0u);
    EXPECT_NE(CRunLog::Lines()[1].find(" 5 65"), std::string::npos);
    EXPECT_EQ(CRunLog::Lines()[2], "end");
}

}  // namespace
