/*
 * Checks CMVErrorData, a list of diagnostics that drops an entry equal to one it already holds and
 * keeps the rest in order of arrival. Entries come in as finished CMVError objects or through
 * longer forms of AddError, which take a message id and a kind and turn them into a help context.
 * The results are read back by index, by iterator and through HasStrongErrors.
 */
#include "foundation/mverrordata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Rule name, page, level and help context are fixed, so two of these are equal exactly when their
// texts are.
CMVError Warning(const std::string& text) { return CMVError(text, "A", 5, kDgnLevelWarning, 0); }

// The messages of the list in iteration order.
std::vector<std::string> Messages(const CMVErrorData& list)
{
    // Reads through the iterators, while the order test also reads by index. Both ways must show
    // the same sequence.
    std::vector<std::string> texts;
    for (auto it = list.ErrorBegin(); it != list.ErrorEnd(); ++it)
        texts.push_back(it->GetErrorString());
    return texts;
}

}  // namespace

TEST(MVErrorDataTest, EqualDiagnosticsAreKeptOnce)
{
    CMVErrorData list;
    list.AddError(Warning("a"));
    list.AddError(Warning("a"));
    EXPECT_EQ(list.GetErrorCount(), 1);

    // One field apart is a different diagnostic.
    CMVError otherHlpCtx = Warning("a");
    // Each of the three copies equals the stored "a" until its one change. Together with the text
    // "A" they raise the count from 1 to 5.
    otherHlpCtx.SetHlpCtx(1500004);
    CMVError otherPage = Warning("a");
    otherPage.SetPage(24);
    CMVError otherLevel = Warning("a");
    otherLevel.SetDgnLevel(kDgnLevelItpMessage);
    list.AddError(otherHlpCtx);
    list.AddError(otherPage);
    list.AddError(otherLevel);
    list.AddError(Warning("A"));
    EXPECT_EQ(list.GetErrorCount(), 5);

    // The long forms drop duplicates too.
    list.AddError("b", "R", 1, 2, 2, 5, kDgnLevelError, 31, EHlpCtxKind::Parse);
    list.AddError("b", "R", 1, 2, 2, 5, kDgnLevelError, 31, EHlpCtxKind::Parse);
    list.AddError("c", "R", 5, kDgnLevelError, 0, EHlpCtxKind::None);
    list.AddError("c", "R", 5, kDgnLevelError, 0, EHlpCtxKind::None);
    // Four calls add two entries, "b" and "c", to the five from before.
    EXPECT_EQ(list.GetErrorCount(), 7);
}

TEST(MVErrorDataTest, EntriesKeepTheOrderOfFirstArrival)
{
    CMVErrorData list;
    for (const char* text : {"c", "a", "b", "a", "c", "d"}) list.AddError(Warning(text));
    const std::vector<std::string> expected = {"c", "a", "b", "d"};
    EXPECT_EQ(Messages(list), expected);
    // Ends the test on a wrong count, because the loop uses the same index for the expected texts.
    ASSERT_EQ(list.GetErrorCount(), 4);
    for (int32_t i = 0; i < list.GetErrorCount(); ++i)
        EXPECT_EQ(list.GetError(i).GetErrorString(), expected[i]);
}

TEST(MVErrorDataTest, StrongErrorsAreEntriesOfLevelOne)
{
    struct Row {
        std::vector<uint8_t> levels;
        bool strong;
    };
    // One entry of kDgnLevelError is enough, even behind weaker ones as in the fifth row. The
    // level is not a threshold: 3 does not count as strong.
    const Row rows[] = {
        {{}, false},
        {{kDgnLevelWarning}, false},
        {{kDgnLevelWarning, kDgnLevelItpMessage, kDgnLevelItpOther}, false},
        {{kDgnLevelError}, true},
        {{kDgnLevelWarning, kDgnLevelItpOther, kDgnLevelError}, true},
        {{3}, false},
    };
    for (const Row& row : rows) {
        CMVErrorData list;
        // The running number makes the messages differ ("m0", "m1"), so no entry can be lost as a
        // duplicate.
        int32_t n = 0;
        for (uint8_t level : row.levels)
            list.AddError(CMVError("m" + std::to_string(n++), 1, level, 0));
        EXPECT_EQ(list.HasStrongErrors(), row.strong) << row.levels.size() << " entries";
    }
}

TEST(MVErrorDataTest, ClearEmptiesTheList)
{
    CMVErrorData list;
    // Clearing a list that was never filled must work too.
    list.Clear();
    EXPECT_EQ(list.GetErrorCount(), 0);
    list.AddError(CMVError("e", 1, kDgnLevelError, 0));
    list.AddError(Warning("w"));
    list.Clear();
    EXPECT_EQ(list.GetErrorCount(), 0);
    EXPECT_FALSE(list.HasStrongErrors());
    EXPECT_TRUE(list.ErrorBegin() == list.ErrorEnd());
    // A cleared diagnostic is no longer a duplicate.
    list.AddError(Warning("w"));
    // Whatever the list uses to recognise duplicates has to be emptied along with its entries.
    // Otherwise this "w" would be dropped and the count would stay 0.
    EXPECT_EQ(list.GetErrorCount(), 1);
}

TEST(MVErrorDataTest, ShortFormFillsDefaultsAndLooksUpTheHelpContext)
{
    struct Row {
        int32_t messageId;
        EHlpCtxKind kind;
        int32_t hlpCtx;
    };
    // The last row uses an id that has a page under Engine, 2002880 for 40. With kind 6 the answer
    // is 0, so the kind is what opens the map.
    const Row rows[] = {
        {31, EHlpCtxKind::Parse, 1500002}, {29, EHlpCtxKind::Token, 1500039},
        {5, EHlpCtxKind::Token, 1500025},  {84, EHlpCtxKind::Unmapped, 0},
        {0, EHlpCtxKind::None, 0},         {40, static_cast<EHlpCtxKind>(6), 0},
    };
    for (const Row& row : rows) {
        CMVErrorData list;
        list.AddError("text", "Rule", 25, kDgnLevelError, row.messageId, row.kind);
        ASSERT_EQ(list.GetErrorCount(), 1);
        // The expected diagnostic is built with the full constructor, which spells out the
        // defaults of the short form: span 0 to 0 and field 2.
        EXPECT_TRUE(list.GetError(0) ==
                    CMVError("text", "Rule", 0, 0, 2, 25, kDgnLevelError, row.hlpCtx))
            << "id " << row.messageId << " kind " << static_cast<int32_t>(row.kind);
    }
}

TEST(MVErrorDataTest, LongFormKeepsSpanAndFieldAndLooksUpTheHelpContext)
{
    CMVErrorData list;
    // The start 12 lies behind the end 0. The list keeps both as given and does not put them in
    // order.
    list.AddError("Circular derivation: B . B", "A", 12, 0, 2, 5, kDgnLevelError, 32,
                  EHlpCtxKind::Parse);
    // PluginErrorLevel(0) gives kDgnLevelItpMessage, which is no strong error. The strong one
    // found at the end is the first entry.
    list.AddError("an interpreter message", "A", 3, 9, 1, 5, PluginErrorLevel(0), 59,
                  EHlpCtxKind::Itp);
    ASSERT_EQ(list.GetErrorCount(), 2);
    EXPECT_TRUE(list.GetError(0) ==
                CMVError("Circular derivation: B . B", "A", 12, 0, 2, 5, kDgnLevelError, 1500003));
    EXPECT_TRUE(list.GetError(1) ==
                CMVError("an interpreter message", "A", 3, 9, 1, 5, kDgnLevelItpMessage, 1500020));
    EXPECT_TRUE(list.HasStrongErrors());
}

// A grammar may report a warning per node: tens of thousands of distinct
// entries, each kept once and in order, with their repeats dropped.
TEST(MVErrorDataTest, ManyDiagnosticsAreEachKeptOnceInOrder)
{
    CMVErrorData list;
    constexpr int kCount = 20000;
    // The second pass repeats the first exactly, so 40000 calls must leave 20000 entries. Rule
    // names recur every 100 rounds, and it is the positions that keep the entries apart.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < kCount; ++i)
            list.AddError("w", "R" + std::to_string(i % 100), i, i + 1, 2, 5, kDgnLevelWarning, 31,
                          EHlpCtxKind::Parse);
    ASSERT_EQ(list.GetErrorCount(), kCount);
    // Takes 21 samples, from 0 to 19940. The second one, 997, must have the rule name "R97".
    for (int i = 0; i < kCount; i += 997) {
        EXPECT_EQ(list.GetError(i).GetStartPos(), i);
        EXPECT_EQ(list.GetError(i).GetRulename(), "R" + std::to_string(i % 100));
    }
}
