/*
 * Checks the parse-state plug-in through its public calls: output and redirection, indentation,
 * file names and parameters, recorded messages and scopes. Every test builds its own plug-in, over
 * a string stream, a null stream pointer or the default output, so no plug-in state passes between
 * tests. Within a test the calls build on one another, and their order is part of what is checked.
 * The redirection tests read the files back from a temporary folder, because a file's content
 * shows whether the plug-in finished with it in time.
 */
#include "runtime/pstateplugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

using namespace morva;

namespace {

using Plugin = CMV_ParseStatePlugin<char>;

}  // namespace

TEST(ParseStatePlugin, NewPluginAnswersItsDefaults)
{
    std::ostringstream stream;
    Plugin plugin(&stream);
    EXPECT_TRUE(plugin.GetUseExcept());
    EXPECT_TRUE(plugin.IsLastFile());
    EXPECT_FALSE(plugin.HasMessages());
    EXPECT_EQ(plugin.IndentStr(), "");
    // Joining the six strings checks them at once: the sum is empty only if each part is.
    EXPECT_EQ(plugin.SourceName() + plugin.TargetName() + plugin.SourceRoot() +
                  plugin.TargetRoot() + plugin.ConfigParam() + plugin.ExtraParam(),
              "");
    // Addresses are compared because the plug-in must write to the caller's stream itself, not to
    // another stream with the same content.
    EXPECT_EQ(&plugin.out(), &stream);
    EXPECT_NE(plugin.GetDynamicScanner(), nullptr);
    Plugin standard;
    EXPECT_EQ(&standard.out(), &std::cout);
}

TEST(ParseStatePlugin, IndentationIsAStackOfWidths)
{
    // All steps run on this one plug-in, so each expected text depends on the steps before it.
    // Push sets an absolute width (4), increment adds to the top (4 + 2 = 6), and pop returns to
    // 4. Adding -10 then gives -6, which prints as nothing. Setting the indent character changes
    // the expected text in neither step that does it.
    Plugin plugin(nullptr);
    struct Step {
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*apply)(Plugin&);
        const char* indent;
    };
    const Step steps[] = {
        {[](Plugin& p) { p.PushIndent(4); }, "    "},
        {[](Plugin& p) { p.IncrIndent(2); }, "      "},
        {[](Plugin& p) { p.PopIndent(); }, "    "},
        {[](Plugin& p) { p.IncrIndent(-10); }, ""},
        {[](Plugin& p) { p.SetIndentChar('\t'); }, ""},
        {[](Plugin& p) { p.ClearIndents(); }, ""},
        {[](Plugin& p) { p.IncrIndent(3); }, "   "},
        {[](Plugin& p) { p.SetIndentChar('\t'); }, "   "},
        {[](Plugin& p) {
             // Only one width was pushed since the clear, so the second pop checks that popping
             // more than was pushed does no harm.
             p.PopIndent();
             p.PopIndent();
         },
         ""},
    };
    for (const Step& step : steps) {
        step.apply(plugin);
        EXPECT_EQ(plugin.IndentStr(), step.indent);
    }
    EXPECT_EQ(plugin.GetIndenter()->GetChar(), '\t');
}

// Narrowing is never refused; the sum saturates at the 32-bit limit.
TEST(ParseStatePlugin, IndentationSumsSaturate)
{
    Plugin plugin(nullptr);
    // The exact sum, -4294966000, does not fit in 32 bits; without saturation it would wrap round
    // or overflow.
    plugin.PushIndent(-2147483000);
    plugin.IncrIndent(-2147483000);
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the minimum has no
    // direct literal.
    EXPECT_EQ(plugin.GetIndenter()->Width(), -2147483647 - 1);
    EXPECT_EQ(plugin.IndentStr(), "");
}

// A push may widen the indentation by one step of at most 4096 blanks, up to
// 65536 in all; a push beyond is a semantic error naming the limit and
// leaves the stack as it was.
TEST(ParseStatePlugin, IndentationIsBoundedByItsLimits)
{
    const std::string step = "indentation step too wide (limit is 4096)";
    const std::string total = "indentation too wide (limit is 65536)";
    struct Op {
        bool incr;  // IncrIndent, else PushIndent
        int32_t n;
    };
    struct Row {
        const char* name;
        std::vector<Op> before;  // all accepted
        Op last;
        std::string error;  // empty: accepted
        int32_t width;      // the top width afterwards
    };
    // Sixteen steps of 4096 make exactly 65536, the widest indentation accepted; one step fewer
    // leaves room for a last full step.
    std::vector<Op> sixteenSteps(16, Op{true, 4096});
    // The step is the distance from the current top, not the width asked for: over a top of 100, a
    // push to 4196 is a step of 4096 and passes, while 4197 is a step of 4097 and fails. The total
    // limit shows only when the step is small enough, as with a push to 65537 over 65536.
    const Row rows[] = {
        {"widest step", {}, {false, 4096}, "", 4096},
        {"pushed step too wide", {}, {false, 4097}, step, 0},
        {"huge push", {{false, 8}}, {false, 2147483000}, step, 8},
        {"added step too wide", {{false, 8}}, {true, 4097}, step, 8},
        {"push measured from the top", {{false, 100}}, {false, 4196}, "", 4196},
        {"push wider than the top by too much", {{false, 100}}, {false, 4197}, step, 100},
        {"from a negative width", {{false, -5}}, {true, 4096}, "", 4091},
        {"widest in all",
         std::vector<Op>(sixteenSteps.begin(), sixteenSteps.end() - 1),
         {true, 4096},
         "",
         65536},
        {"too wide in all", sixteenSteps, {true, 1}, total, 65536},
        {"push too wide in all", sixteenSteps, {false, 65537}, total, 65536},
    };
    for (const Row& row : rows) {
        Plugin plugin(nullptr);
        // These run outside the try block, so a setup step that is refused ends the test instead
        // of passing for the expected error.
        for (const Op& op : row.before) op.incr ? plugin.IncrIndent(op.n) : plugin.PushIndent(op.n);
        std::string error;
        try {
            row.last.incr ? plugin.IncrIndent(row.last.n) : plugin.PushIndent(row.last.n);
        } catch (const CMV_SemError& e) {
            error = e.GetText();
        }
        EXPECT_EQ(error, row.error) << row.name;
        EXPECT_EQ(plugin.GetIndenter()->Width(), row.width) << row.name;
        // A negative width prints nothing, so it is raised to 0 before the cast, which would
        // otherwise turn it into a huge size.
        EXPECT_EQ(plugin.IndentStr().size(), static_cast<std::size_t>(std::max(row.width, 0)))
            << row.name;
    }
}

// One redirection at a time: the second ends the first, whose file is then
// complete; after ResetOutput the stream's own buffer gets the output again.
TEST(ParseStatePlugin, RedirectionsInTurnLeaveEachFileComplete)
{
    CTempFolder folder;
    std::ostringstream stream;
    {
        Plugin plugin(&stream);
        plugin.out() << "before ";
        plugin.RedirectOutput(folder.File("first.txt"), /*append=*/false, false, false);
        EXPECT_TRUE(plugin.IsRedirected());
        // This reference is kept across the next redirection, and "two" written through it must
        // reach second.txt. Callers may therefore hold on to the stream while its destination
        // changes.
        std::ostream& out = plugin.out();
        out << "one " << 1;
        plugin.RedirectOutputBinary(folder.File("second.txt"), /*append=*/false, false, false);
        // Read while the second redirection is still in force: the first file must already be
        // flushed, not merely be so once the plug-in ends.
        EXPECT_EQ(CTempFolder::Read(folder.File("first.txt")), "one 1");
        out << "two";
        plugin.ResetOutput();
        EXPECT_FALSE(plugin.IsRedirected());
        EXPECT_EQ(CTempFolder::Read(folder.File("second.txt")), "two");
        plugin.out() << "after ";
        plugin.RedirectOutput(folder.File("second.txt"), /*append=*/true, false, false);
        plugin.out() << "+three";
    }  // the plug-in's end ends the redirection
    EXPECT_EQ(CTempFolder::Read(folder.File("second.txt")), "two+three");
    EXPECT_EQ(stream.str(), "before after ");
}

TEST(ParseStatePlugin, RedirectionTruncatesUnlessAppending)
{
    CTempFolder folder;
    // The old text is longer than the new one, so overwriting without truncating would leave a
    // visible tail.
    folder.Write("old.txt", "old content");
    Plugin plugin(nullptr);
    plugin.RedirectOutput(folder.File("old.txt"), /*append=*/false, false, false);
    plugin.out() << "new";
    plugin.ResetOutput();
    EXPECT_EQ(CTempFolder::Read(folder.File("old.txt")), "new");
}

TEST(ParseStatePlugin, AFileThatCannotBeOpenedLeavesOutputOnTheStream)
{
    CTempFolder folder;
    std::ostringstream stream;
    Plugin plugin(&stream);
    plugin.RedirectOutput(folder.File("first.txt"), false, false, false);
    plugin.out() << "first";
    try {
        // The folder "missing" was never created, so opening a file inside it fails.
        plugin.RedirectOutput(folder.File("missing/deeper.txt"), false, false, false);
        FAIL() << "no message";
    } catch (const CMV_Message& message) {
        EXPECT_STREQ(message.GetText(), "cannot open file");
        EXPECT_EQ(message.GetKind(), EMessageKind::SemError);
    }
    EXPECT_FALSE(plugin.IsRedirected());
    // The redirection in force was ended first: its file is complete.
    EXPECT_EQ(CTempFolder::Read(folder.File("first.txt")), "first");
    plugin.out() << "kept";
    EXPECT_EQ(stream.str(), "kept");
    // The file stream is usable again.
    plugin.RedirectOutput(folder.File("second.txt"), false, false, false);
    plugin.out() << "x";
    plugin.ResetOutput();
    EXPECT_EQ(CTempFolder::Read(folder.File("second.txt")), "x");
}

TEST(ParseStatePlugin, ClearEmptiesNamesButKeepsMessages)
{
    Plugin plugin(nullptr);
    // The second argument is the last-file flag; false here differs from the default, so the reset
    // by Clear can be seen.
    plugin.SetSourceName("in.txt", false);
    plugin.SetTargetName("out.txt");
    plugin.SetSourceRoot("/src");
    plugin.SetTargetRoot("/dst");
    plugin.SetConfigParam("config");
    plugin.SetExtraParam("extra");
    plugin.UseExcept(false);
    plugin.PushIndent(2);
    plugin.AddMessage(CMV_Message("kept", EMessageKind::Message));
    EXPECT_FALSE(plugin.IsLastFile());
    plugin.Clear();
    EXPECT_EQ(plugin.SourceName() + plugin.TargetName() + plugin.SourceRoot() +
                  plugin.TargetRoot() + plugin.ConfigParam() + plugin.ExtraParam(),
              "");
    EXPECT_TRUE(plugin.IsLastFile());
    // The exception setting, the indentation and the messages outlive Clear, so a caller that
    // reuses the plug-in must reset them itself.
    EXPECT_FALSE(plugin.GetUseExcept());
    EXPECT_EQ(plugin.IndentStr(), "  ");
    EXPECT_TRUE(plugin.HasMessages());
}

// A recorded message is a plain copy that keeps what the original said.
TEST(ParseStatePlugin, MessagesAreRecordedAsPlainCopiesInOrder)
{
    Plugin plugin(nullptr);
    plugin.AddMessage(CMV_ErrorExpected("X found; Y expected", 3, 4, "rule", "sym", 5));
    plugin.AddMessage(CMV_Warning("careful", 1, 2, nullptr, nullptr, 0));
    // An assertion that stops the test, because the lines below dereference the first two
    // messages.
    ASSERT_EQ(plugin.MessagesEnd() - plugin.MessagesBegin(), 2);
    const CMV_Message& first = *plugin.MessagesBegin();
    // The derived type is lost in the copy, so what sets an error apart from a warning afterwards
    // is the stored kind.
    EXPECT_EQ(typeid(first), typeid(CMV_Message));
    EXPECT_STREQ(first.GetText(), "X found; Y expected");
    EXPECT_EQ(first.GetKind(), EMessageKind::ParseError);
    EXPECT_EQ(first.m_code, 5);
    EXPECT_EQ(first.GetStartPos(), 3);
    EXPECT_STREQ(first.GetProductionName(), "rule");
    EXPECT_EQ(plugin.MessagesBegin()[1].GetKind(), EMessageKind::Warning);
    std::vector<CMV_Message> taken;
    // Swapping with an empty vector hands over both messages and leaves the plug-in with none.
    plugin.SwapMessages(taken);
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_FALSE(plugin.HasMessages());
}

TEST(ParseStatePlugin, ClearScopesAlwaysClearsTheOutermostLevel)
{
    Plugin plugin(nullptr);
    plugin.PushScope("outer", 0);
    plugin.PushScope("inner", 1);
    EXPECT_EQ(plugin.ScopeStr(), "inner");
    plugin.ClearScopes(1);
    EXPECT_EQ(plugin.ScopeStr(), "inner");
    // With level 1 deleted, an empty scope shows that the earlier call had emptied level 0,
    // although it was given 1; otherwise "outer" would come back here.
    plugin.GetDynamicScanner()->DeleteLevels(1);
    EXPECT_EQ(plugin.ScopeStr(), "");
}
