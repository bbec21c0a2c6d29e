/*
 * Checks the diagnostic object CMVError: what its constructors fill in, what its setters change,
 * and that comparison and copying take in its fields. Base() supplies one fully set diagnostic
 * that the tests alter or copy. The comparison is also the tool by which the setter and copy tests
 * judge their results. A separate test covers PluginErrorLevel, which turns a message kind into a
 * level.
 */
#include "foundation/mverror.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The numbers are start 3, end 7, field 1 and page 25. They differ from one another, so exchanged
// arguments would show, and field 1 differs from the 2 that the shorter constructors fill in.
CMVError Base()
{
    return CMVError("LL(1) Warning : A is nullable", "A", 3, 7, 1, 25, kDgnLevelWarning, 1500004);
}

}  // namespace

TEST(MVErrorTest, ShortConstructorsFillTheDefaults)
{
    // Without a rule name the name is empty, yet GetUseRulename still answers true.
    const CMVError noRule("boom", 8, kDgnLevelError, 0);
    EXPECT_EQ(noRule.GetErrorString(), "boom");
    EXPECT_TRUE(noRule.GetUseRulename());
    EXPECT_EQ(noRule.GetRulename(), "");
    EXPECT_EQ(noRule.GetField(), 2);
    EXPECT_EQ(noRule.GetStartPos(), 0);
    EXPECT_EQ(noRule.GetEndPos(), 0);
    EXPECT_EQ(noRule.GetPage(), 8);
    EXPECT_EQ(noRule.GetDgnLevel(), kDgnLevelError);
    EXPECT_EQ(noRule.GetHlpCtx(), 0);

    const CMVError withRule("boom", "Expr", 5, kDgnLevelWarning, 1500007);
    EXPECT_EQ(withRule.GetRulename(), "Expr");
    EXPECT_TRUE(withRule.GetUseRulename());
    EXPECT_EQ(withRule.GetField(), 2);
    EXPECT_EQ(withRule.GetStartPos(), 0);
    EXPECT_EQ(withRule.GetEndPos(), 0);
    EXPECT_EQ(withRule.GetPage(), 5);
    EXPECT_EQ(withRule.GetDgnLevel(), kDgnLevelWarning);
    EXPECT_EQ(withRule.GetHlpCtx(), 1500007);

    const CMVError full = Base();
    EXPECT_EQ(full.GetStartPos(), 3);
    EXPECT_EQ(full.GetEndPos(), 7);
    EXPECT_EQ(full.GetField(), 1);
    EXPECT_TRUE(full.GetUseRulename());
}

TEST(MVErrorTest, SettersCompleteADiagnostic)
{
    // As the engine completes a diagnostic thrown from inside a parse.
    CMVError error("token error", 1, kDgnLevelError, 0);
    error.SetRulename("Number");
    error.SetField(2);
    error.SetPage(24);
    error.SetDgnLevel(kDgnLevelWarning);
    error.SetHlpCtx(1500025);
    // The span was not set, so the expected object carries the default 0 and 0.
    EXPECT_TRUE(error == CMVError("token error", "Number", 0, 0, 2, 24, kDgnLevelWarning, 1500025));
}

TEST(MVErrorTest, EqualOnlyWhenAllFieldsAreEqual)
{
    struct Row {
        const char* change;
        CMVError other;
    };
    // Each variant starts as a copy of Base() and changes one field. A failure therefore points to
    // the one field that the comparison passed over.
    CMVError rule = Base();
    rule.SetRulename("B");
    CMVError field = Base();
    field.SetField(2);
    CMVError page = Base();
    page.SetPage(24);
    CMVError level = Base();
    level.SetDgnLevel(kDgnLevelError);
    CMVError hlpCtx = Base();
    hlpCtx.SetHlpCtx(0);
    const Row rows[] = {
        {"message letter case",
         CMVError("LL(1) warning : A is nullable", "A", 3, 7, 1, 25, kDgnLevelWarning, 1500004)},
        {"message trailing blank",
         CMVError("LL(1) Warning : A is nullable ", "A", 3, 7, 1, 25, kDgnLevelWarning, 1500004)},
        {"rule name", rule},
        {"start position",
         CMVError("LL(1) Warning : A is nullable", "A", 4, 7, 1, 25, kDgnLevelWarning, 1500004)},
        {"end position",
         CMVError("LL(1) Warning : A is nullable", "A", 3, 8, 1, 25, kDgnLevelWarning, 1500004)},
        {"field", field},
        {"page", page},
        {"level", level},
        {"help context", hlpCtx},
    };
    const CMVError base = Base();
    EXPECT_TRUE(base == Base());
    for (const Row& row : rows) {
        // Both directions are compared, so an operator that treats its two sides differently is
        // noticed.
        EXPECT_FALSE(base == row.other) << row.change;
        EXPECT_FALSE(row.other == base) << row.change;
    }
}

TEST(MVErrorTest, CopyAndAssignmentKeepAllFields)
{
    const CMVError base = Base();
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is what the test checks
    CMVError copy(base);
    EXPECT_TRUE(copy == base);
    // Starts with another message, rule name, span, field, page, level and help context, so a
    // field left out by the assignment would keep its old value and show.
    CMVError assigned("other", 1, kDgnLevelError, 9);
    assigned = base;
    EXPECT_TRUE(assigned == base);
    // The reference names the same object, which makes the next line a self-assignment.
    const CMVError& alias = assigned;
    assigned = alias;
    EXPECT_TRUE(assigned == base);
}

TEST(MVErrorTest, PluginErrorLevelByMessageKind)
{
    struct Row {
        int32_t kind;
        uint8_t level;
    };
    // Kinds 0 and 1 give level 2, kind 3 gives 0, and kinds 4 to 6 give 1. Kind 2 and the values
    // outside 0 to 6, negative ones included, give 4.
    const Row rows[] = {
        {0, 2}, {1, 2}, {2, 4},   {3, 0},         {4, 1},  {5, 1},
        {6, 1}, {7, 4}, {100, 4}, {INT32_MAX, 4}, {-1, 4}, {INT32_MIN, 4},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PluginErrorLevel(row.kind), row.level) << "kind " << row.kind;
}
