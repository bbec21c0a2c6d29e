// The parse states of productions called from script code: one current
// state, the states nested calls suspend, and the two reports that stop a
// call before it starts (a look-ahead without progress, a sub-parse too deep).
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "grammar/parsestate.h"
#include "grammar/parsestateplugin.h"
#include "grammar/exprprodimpl.h"
#include "runtime/message.h"

namespace {

// Drives CExprProdImpl over a real plug-in and a base parse state and checks which state is
// current as states are opened, deleted or lost with their object. NewParseState(nullptr) opens a
// look-ahead on the current input, the form with two text pointers a sub-parse on text of its own;
// both suspend the state before them until DelParseState brings it back. Reports become messages
// in the shared plug-in, or exceptions after UseExcept(true). The members are declared in the
// order they need each other: the plug-in, the base state and the production each take the address
// of something declared earlier.
class ExprProdImplTest : public ::testing::Test {
protected:
    ExprProdImplTest()
        : m_plugin(&m_out, nullptr, nullptr, false),
          m_base(&m_plugin, m_input.data(), m_input.data() + m_input.size()),
          m_production(std::make_unique<CExprProdImpl>(nullptr, &m_base))
    {}
    // The production goes first, while the plug-in and the base state it was given still exist:
    // its end deletes states left open and gives the plug-in its exception setting back.
    ~ExprProdImplTest() override { m_production.reset(); }

    CMVParseState<char>* Current()
    {
        return static_cast<CMVParseState<char>*>(m_production->GetParseState());
    }
    // Joins code and text, as in "43 Standstill in look ahead", so that comparing the vector
    // checks number, wording and count of the reports at once.
    std::vector<std::string> Recorded()
    {
        std::vector<std::string> texts;
        for (const auto* m = m_plugin.MessagesBegin(); m != m_plugin.MessagesEnd(); ++m)
            texts.push_back(std::to_string(m->m_code) + " " + m->GetText());
        return texts;
    }
    const char* Text() const { return m_text.data(); }
    const char* TextEnd() const { return m_text.data() + m_text.size(); }

    std::ostringstream m_out;
    std::string m_input = "a b";
    std::string m_text = "x";
    CMVParseStatePlugin m_plugin;
    CMVParseState<char> m_base;
    std::unique_ptr<CExprProdImpl> m_production;
};

TEST_F(ExprProdImplTest, WithoutACurrentStateNothingIsCurrentExhaustedOrRun)
{
    EXPECT_EQ(m_production->GetParseState(), nullptr);
    EXPECT_FALSE(m_production->IsStackExhausted());
    EXPECT_EQ(m_production->Eval(nullptr, true).GetValType(), 0);
    m_production->ThrowNoAheadProgress(nullptr, true);
    m_production->DelParseState();
    EXPECT_EQ(m_production->GetParseState(), nullptr);
    EXPECT_FALSE(m_plugin.HasMessages());
}

TEST_F(ExprProdImplTest, TwoNestedStatesAndOneDeletedLeaveTheFirstCurrentAndNothingSuspended)
{
    auto* first = m_production->NewParseState(nullptr);
    EXPECT_TRUE(first->IsLookAhead());
    EXPECT_EQ(first->GetPlugin(), &m_plugin);
    // While a state made by NewParseState is open, the plug-in records reports instead of throwing
    // them.
    EXPECT_FALSE(m_plugin.GetUseExcept());
    Current()->SetLookAheadMark(5);  // may nest: no report
    auto* second = m_production->NewParseState(Text(), TextEnd(), nullptr);
    EXPECT_TRUE(second->IsSubCall());
    EXPECT_FALSE(second->IsLookAhead());
    EXPECT_EQ(std::string(second->Begin(), second->End()), "x");
    // Only the newest state goes; the look-ahead it had suspended becomes current again.
    m_production->DelParseState();
    EXPECT_EQ(m_production->GetParseState(), first);
    m_production->DelParseState();
    EXPECT_EQ(m_production->GetParseState(), nullptr);
    EXPECT_TRUE(m_plugin.GetUseExcept()) << "the exception setting is given back";
    EXPECT_FALSE(m_plugin.HasMessages());
}

// A new look-ahead has depth 1, which is above the mark it starts with, so the stack counts as
// exhausted. With the mark at 1 the depth is no longer above it: equal values are still within the
// limit.
TEST_F(ExprProdImplTest, TheMarkBelowTheDepthExhaustsTheStack)
{
    m_production->NewParseState(nullptr);
    EXPECT_EQ(Current()->GetLookAheadDepth(), 1);
    EXPECT_TRUE(m_production->IsStackExhausted());
    Current()->SetLookAheadMark(1);
    EXPECT_FALSE(m_production->IsStackExhausted());
    m_production->DelParseState();
}

// A parent: a look-ahead at its input begin (the standstill case) or a
// sub-parse; with or without a mark that lets calls nest.
struct SReportRow {
    const char* name;
    bool lookAheadParent;
    bool lookAheadChild;
    // Set on the parent before the child is opened: 0 brings the report, 1 leaves room for one
    // nested call.
    int32_t mark;
    const char* recorded;  // "" for no report
};

class ReportTest : public ExprProdImplTest, public ::testing::WithParamInterface<SReportRow> {};

// The child's kind picks the report, whatever the parent is: a look-ahead child gives 43, a
// sub-parse child 121. The report stops the parent, and the child is opened all the same because
// it was recorded and not thrown.
TEST_P(ReportTest, ReportsOnTheParentBeforeTheNewStateIsMade)
{
    const SReportRow& row = GetParam();
    if (row.lookAheadParent)
        m_production->NewParseState(nullptr);
    else
        m_production->NewParseState(Text(), TextEnd(), nullptr);
    CMVParseState<char>* parent = Current();
    parent->SetLookAheadMark(row.mark);
    if (row.lookAheadChild)
        m_production->NewParseState(nullptr);
    else
        m_production->NewParseState(Text(), TextEnd(), nullptr);
    EXPECT_NE(Current(), parent) << "a recorded report still makes the state";
    // An empty literal begins with its terminating zero, so this is false for the rows that expect
    // no report.
    if (*row.recorded) {
        EXPECT_EQ(Recorded(), std::vector<std::string>{row.recorded});
        EXPECT_TRUE(parent->IsStopped());
    } else {
        EXPECT_FALSE(m_plugin.HasMessages());
    }
    m_production->DelParseState();
    EXPECT_EQ(Current(), parent);
    m_production->DelParseState();
}

// The last argument turns each row's name into a part of the test name, so the names must differ
// from each other and hold only characters that gtest accepts there.
INSTANTIATE_TEST_SUITE_P(
    Reports, ReportTest,
    ::testing::Values(
        SReportRow{"StandstillInLookAhead", true, true, 0, "43 Standstill in look ahead"},
        SReportRow{"LookAheadMayNest", true, true, 1, ""},
        SReportRow{"SubParserTooDeep", false, false, 0,
                   "121 Probably infinite regress in sub-parser (stack site exceeded)"},
        SReportRow{"SubParserMayNest", false, false, 1, ""},
        // A sub-parse that has read nothing stands at its begin as well.
        SReportRow{"LookAheadInSubParseAtItsBegin", false, true, 0, "43 Standstill in look ahead"},
        SReportRow{"SubParseInLookAhead", true, false, 0,
                   "121 Probably infinite regress in sub-parser (stack site exceeded)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExprProdImplTest, AThrownReportLeavesTheStackAndTheCurrentStateAsTheyWere)
{
    m_production->NewParseState(Text(), TextEnd(), nullptr);
    CMVParseState<char>* first = Current();
    // Exceptions wanted again (as an action may ask): the report throws.
    m_plugin.UseExcept(true);
    // The first state still has its starting mark, so a nested sub-parse is reported. The throw
    // leaves NewParseState before the new state takes over, which is why a single DelParseState
    // empties the stack afterwards.
    try {
        m_production->NewParseState(Text(), TextEnd(), nullptr);
        ADD_FAILURE() << "no report";
    } catch (const morva::CMV_ParseError& error) {
        EXPECT_EQ(error.m_code, 121);
    }
    EXPECT_EQ(Current(), first);
    m_production->DelParseState();
    EXPECT_EQ(m_production->GetParseState(), nullptr);
}

// The flag alone picks the message: both rounds open a sub-parse, yet true gives 43 and false
// gives 121.
TEST_F(ExprProdImplTest, NoProgressIsReportedOnTheCurrentState)
{
    for (bool lookAhead : {true, false}) {
        // Messages stay in the plug-in after their state is deleted; without this the second round
        // would find two.
        m_plugin.ClearMessages();
        m_production->NewParseState(Text(), TextEnd(), nullptr);
        m_production->ThrowNoAheadProgress(nullptr, lookAhead);
        EXPECT_EQ(Recorded(), std::vector<std::string>{
                                  lookAhead ? "43 Standstill in look ahead"
                                            : "121 Probably infinite regress in sub-parser (stack "
                                              "site exceeded)"});
        EXPECT_TRUE(Current()->IsStopped());
        m_production->DelParseState();
    }
}

// Two engines' runs on one thread: each run's calls are its own, so
// another run neither sees this run's current state nor deletes it when its
// production objects go (the next definition of its productions does that).
TEST_F(ExprProdImplTest, AnotherRunsObjectsNeitherSeeNorDeleteThisRunsStates)
{
    std::ostringstream otherOut;
    CMVParseStatePlugin otherPlugin(&otherOut, nullptr, nullptr, false);
    const std::string otherInput = "c";
    CMVParseState<char> otherBase(&otherPlugin, otherInput.data(),
                                  otherInput.data() + otherInput.size());
    auto other = std::make_unique<CExprProdImpl>(nullptr, &otherBase);
    auto* mine = m_production->NewParseState(nullptr);
    EXPECT_EQ(other->GetParseState(), nullptr);
    auto* theirs = other->NewParseState(nullptr);
    EXPECT_EQ(theirs->Begin(), otherInput.data());
    EXPECT_EQ(m_production->GetParseState(), mine);
    // No DelParseState was called on this object, so its look-ahead is still open here and has to
    // go with it, while the state of the run on m_base stays current.
    other.reset();
    EXPECT_EQ(m_production->GetParseState(), mine);
    EXPECT_EQ(Current()->Begin(), m_input.data());
    EXPECT_TRUE(otherPlugin.GetUseExcept()) << "the other run's state went with its object";
}

// States belong to the run of a base state and not to the object that opened them. Both objects
// share m_base, so the end of one empties what the other sees, suspended states included.
TEST_F(ExprProdImplTest, DestroyingAnyObjectDeletesEveryState)
{
    CExprProdImpl other(nullptr, &m_base);
    m_production->NewParseState(nullptr);
    Current()->SetLookAheadMark(5);
    m_production->NewParseState(Text(), TextEnd(), nullptr);
    m_production.reset();
    EXPECT_EQ(other.GetParseState(), nullptr);
    EXPECT_TRUE(m_plugin.GetUseExcept());
}

}  // namespace
