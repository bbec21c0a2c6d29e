// The progress objects of the engine library and the compiler progress guard.
#include "engine/compilerprogressguard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/appl.h"
#include "foundation/compilerprogress.h"
#include "foundation/progress.h"
#include "tests/support/fake_progress.h"
#include "tests/support/log_capture.h"

TEST(CompilerProgressGuardTest, ARunningProgressOnlyGetsTheSubTitleAndIsClosed)
{
    CFakeCompilerProgress progress;
    progress.m_bRunning = true;
    {
        // The inner block ends the guard's life, so the calls of its constructor can be checked
        // before its destructor adds Close.
        CCompilerProgressGuard guard(progress, "Start", "Main", "Sub");
        EXPECT_EQ(progress.m_vCalls,
                  (std::vector<std::string>{"IsRunning", "SetSubProcTitle Sub"}));
    }
    // The guard closes the progress even though it did not show it. The count of three rules out
    // further calls, such as a Show, between the sub title and Close.
    EXPECT_EQ(progress.m_vCalls.back(), "Close");
    EXPECT_EQ(progress.m_vCalls.size(), 3u);
}

TEST(CompilerProgressGuardTest, AnIdleProgressIsShownAndTitledThenClosed)
{
    CFakeCompilerProgress progress;
    {
        CCompilerProgressGuard guard(progress, "Start", "Main", "Sub");
    }
    // The order is part of the check: the guard asks IsRunning first, shows the idle progress, and
    // only then sets the three titles.
    EXPECT_EQ(progress.m_vCalls,
              (std::vector<std::string>{"IsRunning", "Show", "SetStartrule Start",
                                        "SetMainProcTitle Main", "SetSubProcTitle Sub", "Close"}));
}

TEST(CompilerProgressGuardTest, InstallingNullBringsBackTheCommandLineObject)
{
    CMVAppl_Cl appl("", true);
    CFakeCompilerProgress progress;
    CFakeRunProgress run;
    // Each setter returns the object it replaces, which is how the test gets hold of the initial
    // ones.
    CCompilerProgressAbstr* before = appl.SetCompilerProgress(&progress);
    CProgressAbstr* runBefore = appl.SetRunProgress(&run);
    EXPECT_EQ(&appl.GetCompilerProgress(), &progress);
    EXPECT_EQ(&appl.GetRunProgress(), &run);
    // The fakes are local objects declared after appl and so destroyed before it. Taking them out
    // here leaves appl with no pointer to a dead object.
    EXPECT_EQ(appl.SetCompilerProgress(nullptr), &progress);
    EXPECT_EQ(appl.SetRunProgress(nullptr), &run);
    EXPECT_EQ(&appl.GetCompilerProgress(), before);
    EXPECT_EQ(&appl.GetRunProgress(), runBefore);
    EXPECT_NE(dynamic_cast<CCompilerProgress_CL*>(&appl.GetCompilerProgress()), nullptr);
    EXPECT_NE(dynamic_cast<CProgress_CL*>(&appl.GetRunProgress()), nullptr);
}

TEST(ProgressObjectsTest, CommandLineObjectsAlwaysLetTheWorkGoOn)
{
    CCompilerProgress_CL compiler;
    EXPECT_TRUE(compiler.GetContinue());
    EXPECT_TRUE(compiler.TestContinue());
    EXPECT_TRUE(compiler.Step());
    // Since this object reports that it is running, a CCompilerProgressGuard on it would set only
    // the sub title and not call Show.
    EXPECT_TRUE(compiler.IsRunning());
    CProgressAbstr& run = CommandLineRunProgress();
    EXPECT_TRUE(run.GetContinue());
    EXPECT_TRUE(run.TestContinue());
    EXPECT_TRUE(run.Step(1));
    EXPECT_TRUE(run.IsRunning());
    EXPECT_EQ(run.GetTotalMax(), 0);
}

TEST(ProgressObjectsTest, EveryCallIsTracedBelowLevel50Only)
{
    CCompilerProgress_CL compiler;
    struct SCase {
        const char* name;
        std::function<void()> call;
    };
    // Each name is a piece of text that the trace line has to contain, not the whole line, so some
    // entries give the full signature and others just the method.
    const SCase cases[] = {
        {"CProgress_CL::SetCaption", [] { CommandLineRunProgress().SetCaption("c"); }},
        {"CProgress_CL::SetFeed(CProgressFeed* xpFeed, long xlRatio)",
         [] { CommandLineRunProgress().SetFeed(nullptr, 2); }},
        {"CProgress_CL::GetContinue() const", [] { CommandLineRunProgress().GetContinue(); }},
        {"CProgress_CL::Close()", [] { CommandLineRunProgress().Close(); }},
        {"CCompilerProgress_CL::SetCurProduction", [&] { compiler.SetCurProduction("P", 5); }},
        {"CCompilerProgress_CL::TestContinue()", [&] { compiler.TestContinue(); }},
        {"CCompilerProgress_CL::SetContinuePtr()", [&] { compiler.SetContinuePtr(nullptr); }},
    };
    for (const SCase& c : cases) {
        {
            // The same call is made under two levels, 100 and 40, one on either side of the 50 in
            // the test's name. This capture ends with its block, before the second one starts.
            CLogCapture quiet(false, 100);
            c.call();
            EXPECT_TRUE(quiet.Lines().empty()) << c.name;
        }
        CLogCapture traced(false, 40);
        c.call();
        // Exactly one line per call; the ASSERT also protects the access to the first line below.
        ASSERT_EQ(traced.Lines().size(), 1u) << c.name;
        EXPECT_NE(traced.Lines()[0].find(c.name), std::string::npos) << traced.Lines()[0];
    }
}
