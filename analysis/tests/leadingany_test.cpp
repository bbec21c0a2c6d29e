// The any-token node that can come first after a node, asked while the
// analysis counts a repetition as entered: a rule that calls itself after
// such a repetition meets itself again as if the repetition could be left
// out. Each compilation ends, with the answer or with the diagnostic the
// same shape gets without an any-token node.
#include <gtest/gtest.h>

#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/tests/compile_fixture.h"

namespace {

struct SLeadingCase {
    const char* rule;
    const char* refusal;     // what the compilation throws; null: it compiles
    const char* diagnostic;  // the one diagnostic left; null: none

    friend std::ostream& operator<<(std::ostream& out, const SLeadingCase& c)
    {
        return out << c.rule;
    }
};

const char* const kTooDeep = "production graph nested too deeply (limit is 1000)";

class LeadingAnyTest : public CompileFixture, public ::testing::WithParamInterface<SLeadingCase> {};

}  // namespace

TEST_P(LeadingAnyTest, ARuleCalledAfterARepetitionOfItsOwnEndsWithTheAnswerOfItsShape)
{
    const SLeadingCase& c = GetParam();
    Load({{"NUM", "[0-9]+"}}, {{"S", c.rule}});
    std::string refusal;
    try {
        EXPECT_TRUE(Compile("S"));
    } catch (const std::exception& e) {
        refusal = e.what();
    }
    EXPECT_EQ(refusal, c.refusal != nullptr ? c.refusal : "");
    std::vector<std::string> expected;
    if (c.diagnostic != nullptr) expected.emplace_back(c.diagnostic);
    EXPECT_EQ(Diagnostics(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LeadingAnyTest,
    ::testing::Values(
        // The repetition leads its rule: the call comes round to the rule's
        // start, with or without an any-token node in the repetition.
        SLeadingCase{R"(( "e" ANY )+ ( "c" | S )*)", kTooDeep, nullptr},
        SLeadingCase{R"(( "e" "a" )+ ( "c" | S )*)", kTooDeep, nullptr},
        SLeadingCase{R"(( "e" ANY ){1,} ( "c" | S ){0,3} "d")", kTooDeep, nullptr},
        // A token before the repetition: the call starts with that token.
        SLeadingCase{R"("x" ( "e" ANY )+ ( "c" | S )*)", nullptr,
                     R"(S: LL(1) Warning: "x", "c" is the start and successor of a nullable )"
                     "structure"}));
