// Script elements in real runs: element functions and variables as the
// project's actions use them.
#include <gtest/gtest.h>

#include <string>

#include "engine/tests/run_fixture.h"

namespace {

using kiv_run_test::CRunLog;
using kiv_run_test::RunTest;

using ElementRun = RunTest;

// A function without a result, declared with an empty return type or with
// `void`, counts the words until a bare `return` stops it at two.
TEST_F(ElementRun, AFunctionWithoutAResultIsDeclaredAndRuns)
{
    for (const char* returns : {"", " returns=\"void\""}) {
        SCOPED_TRACE(returns);
        Compile(std::string(R"([token WORD]
[a-z]+
[variable n returns="int"]
n = 0;
[production p]
( WORD {{ Bump(); }} )* EOF {{ out << n; }}
[function Bump)") +
                returns + R"(]
if (n > 1) return;
n += 1;
)");
        EXPECT_EQ(Run("a b c"), "2");
        EXPECT_EQ(CRunLog::Joined(), "begin \nend\n");
    }
}

}  // namespace
