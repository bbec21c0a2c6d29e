// A token that defines a member function cannot also carry a transitional
// action: both would run when the token is accepted, so the terminal refuses
// the pair with a diagnostic at its place in the rule.
#include <gtest/gtest.h>

#include "foundation/mverrordata.h"
#include "grammar/prodtypes.h"
#include "grammar/production_link.h"
#include "grammar/production_t.h"
#include "project/memberfunction.h"

namespace {

TEST(TerminalMemberFunctionTest, TokenWithMemberFunctionAndTransitionalActionIsRefused)
{
    CMVErrorData diagnostics;
    CProduction_LINK head("P", "");
    CMemberFunction function("a", "return 1;", "", "int");
    CProduction_T node(14, &head, "a", ENodeKind::T);
    node.SetActionText("int n = 1;");
    node.SetMemberFunction(&function);
    EXPECT_FALSE(node.ParseMachine(&diagnostics, nullptr, false));
    ASSERT_EQ(diagnostics.GetErrorCount(), 1);
    const CMVError& error = diagnostics.GetError(0);
    EXPECT_EQ(error.GetErrorString(),
              "You may nor define a normal action and a transitional action for a token at once");
    EXPECT_EQ(error.GetRulename(), "P");
    EXPECT_EQ(error.GetStartPos(), 14);
    EXPECT_EQ(error.GetEndPos(), 14);
    EXPECT_EQ(error.GetField(), 2);
    EXPECT_EQ(error.GetPage(), 5);
    EXPECT_EQ(error.GetDgnLevel(), 1);
    // Nothing is made for code that is refused.
    EXPECT_EQ(node.GetMachine(), nullptr);
}

}  // namespace
