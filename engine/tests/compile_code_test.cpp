// Whole compilations of projects that carry script code, with the real
// interpreter plug-in: the productions that actions call as sub-parsers and
// that conditions use as look-aheads get sub-grammars of their own, and the
// faults of the code end the compilation as diagnostics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/tests/compiledriver_fixture.h"
#include "engine/tests/engine_fixture.h"
#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverrordata.h"
#include "grammar/production_link.h"
#include "foundation/continuefunction.h"

namespace {

constexpr int32_t kUnknownMember = 60;  // the interpreter's message

class CompileCode : public CompileDriverFixture {
protected:
    // The compilation as the application object runs it, from `start`.
    bool Compile(const std::string& source, bool actions = true, const std::string& start = "s")
    {
        Start(source, start, actions);
        if (HasFatalFailure()) return false;
        if (!Engine().NewStartScope(false, false, true, nullptr)) return false;
        return Engine().ParseContextProduction(Prod(start));
    }
    // Every diagnostic as "text | rule page level".
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (auto it = Errors().ErrorBegin(); it != Errors().ErrorEnd(); ++it)
            lines.push_back(it->GetErrorString() + " | " + it->GetRulename() + " p" +
                            std::to_string(it->GetPage()) + " l" +
                            std::to_string(it->GetDgnLevel()));
        return lines;
    }
};

TEST_F(CompileCode, ProductionsThatCodeCallsAndLooksAheadWithGetSystemsOfTheirOwn)
{
    const bool compiled = Compile(R"([options]
Interpretable = 1
SubParserOverlapWarning = 1
LookAheadOverlapWarning = 1
[token a]
a
[token b]
b
[production s]
{{ bool ok = p("b"); }} IF (la()) a END b
[production p]
b
[production la]
a
)");
    EXPECT_TRUE(compiled) << Diagnostics();
    EXPECT_TRUE(Engine().IsCompiled());
    EXPECT_EQ(Systems(), "la:3 p:2 s:0");
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "\"p\" is called in the interpreter, but uses the token set of \"p\"! "
                           "|  p25 l0",
                           "The look-ahead production \"la\" uses the token set of \"la\". This "
                           "is wanted in most cases. |  p25 l0"}));
}

TEST_F(CompileCode, ATypeErrorInAnActionFailsTheCompileForItsProduction)
{
    EXPECT_FALSE(Compile(R"([options]
Interpretable = 1
[token a]
a
[production s]
t a
[production t]
{{ int n = 1; n.nosuchmember(); }} a
)"));
    EXPECT_FALSE(Engine().IsCompiled());
    ASSERT_EQ(Errors().GetErrorCount(), 1) << Diagnostics();
    EXPECT_EQ(Errors().GetError(0).GetRulename(), "t");
    EXPECT_EQ(Errors().GetError(0).GetHlpCtx(), HlpCtxFromIDS(kUnknownMember, EHlpCtxKind::Itp));
    EXPECT_EQ(Errors().GetError(0).GetPage(), 5);
    EXPECT_EQ(Errors().GetError(0).GetDgnLevel(), 1);
}

TEST_F(CompileCode, ATypeErrorInATokensCodeIsReportedOnTheTokenPage)
{
    EXPECT_FALSE(Compile(R"([options]
Interpretable = 1
[token a]
a
---
int n = 1; n.nosuchmember();
[production s]
a
)"));
    ASSERT_EQ(Errors().GetErrorCount(), 1) << Diagnostics();
    EXPECT_EQ(Errors().GetError(0).GetPage(), 1);
    EXPECT_EQ(Errors().GetError(0).GetDgnLevel(), 1);
}

TEST_F(CompileCode, WithActionsOffOnlyTheConditionsAreCompiled)
{
    // The action's fault goes unnoticed; the condition's is recorded, and
    // that alone fails the compilation for the application object.
    Compile(R"([options]
Interpretable = 1
[token a]
a
[production s]
{{ int n = ; }} IF (1 +) a END a
)",
            /*actions=*/false);
    ASSERT_EQ(Errors().GetErrorCount(), 1) << Diagnostics();
    EXPECT_EQ(Errors().GetError(0).GetRulename(), "s");
    EXPECT_EQ(Errors().GetError(0).GetStartPos(), 19);
    EXPECT_TRUE(Errors().HasStrongErrors());
}

}  // namespace
