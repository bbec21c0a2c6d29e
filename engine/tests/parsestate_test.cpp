// The engine's parse states: names instead of indexes, the break flag the
// loops take, and the sub-parse and look-ahead states made from a parent.
#include "grammar/parsestate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "project/token.h"
#include "runtime/mv_xerces.h"
#include "tests/support/word_scanner.h"

namespace {

using State = CMVParseState<char>;

// Keeps no record of the calls; the tests need an enabled observer whose address they can compare.
// The condition callbacks return the object itself, so the same observer stays in use inside and
// after a condition.
class RecordingObserver : public CStepObserver {
public:
    bool IsDisabled() override { return false; }
    void OnToken(CProduction*, const morva::symbol<char>*, int32_t, int32_t) override {}
    void OnNode(CProduction*, int32_t) override {}
    CStepObserver* EnterCondition(int32_t) override { return this; }
    CStepObserver* LeaveCondition() override { return this; }
    void OnLookAheadFailed() override {}
};

// Empty callbacks that give the setters a non-null address, so that a null in a nested state means
// "not taken over" and not "was not set".
void OnEnter(const char*, int32_t) {}
void OnExit() {}

class EngineParseState : public ::testing::Test {
protected:
    // The ids 7, 8 and 9 are what GetNext and CurrentId return for the three words. The scanner is
    // taken after all of them have been added.
    EngineParseState() : m_plugin(&m_out, nullptr, nullptr, false)
    {
        m_tokens.Add("a", 7);
        m_tokens.Add("b", 8);
        m_tokens.Add("c", 9);
        m_scanner = m_tokens.Scanner();
    }
    // The input ends before the terminating zero. The scanner is set here, so a caller can ask for
    // the first token at once.
    std::unique_ptr<State> MakeState(const char* text)
    {
        auto state = std::make_unique<State>(&m_plugin, text, text + std::strlen(text));
        state->SetScanner(m_scanner, 0, nullptr);
        return state;
    }

    std::ostringstream m_out;
    CMVParseStatePlugin m_plugin;
    CWordTokens m_tokens;
    CWordScanner* m_scanner = nullptr;
};

TEST_F(EngineParseState, NamesAreTheFieldsTheNodesWrite)
{
    auto state = MakeState("a");
    // Before a name is set the pointer accessor gives null, while the text accessors give an empty
    // string.
    EXPECT_EQ(state->CurrentProductionName(), nullptr);
    EXPECT_EQ(state->ProductionName(), "");
    EXPECT_STREQ(state->TokenNameText(), "");
    // Static arrays, because the checks of CurrentBranchName and LastTokenName below compare
    // addresses: the state must give back the very pointer it was given, not equal text.
    static const char kProduction[] = "Expr";
    static const char kBranch[] = "Alt0_of_Expr";
    static const char kToken[] = "a";
    state->SetProductionName(kProduction);
    state->SetBranchName(kBranch);
    state->SetLastTokenName(kToken);
    EXPECT_EQ(state->ProductionName(), "Expr");
    EXPECT_EQ(state->BranchName(), "Alt0_of_Expr");
    EXPECT_EQ(state->TokenName(), "a");
    EXPECT_EQ(state->CurrentBranchName(), kBranch);
    EXPECT_EQ(state->LastTokenName(), kToken);
    // A recorded error carries the names.
    m_plugin.UseExcept(false);
    // With exceptions off the call returns and the message is the last one in the plug-in's list.
    // The branch name arrives there as the symbol name.
    state->ParseError("bad", 0);
    ASSERT_TRUE(state->HasMessages());
    const morva::CMV_Message& last = *(m_plugin.MessagesEnd() - 1);
    EXPECT_STREQ(last.GetProductionName(), "Expr");
    EXPECT_STREQ(last.GetSymbolName(), "Alt0_of_Expr");
}

TEST_F(EngineParseState, IndexesAndCallbacksOfTheBaseAreOff)
{
    auto state = MakeState("a");
    // The setters can be called but have no effect: both getters still give 0 after 5 was set.
    state->SetRuleIndex(5);
    state->SetBranchIndex(5);
    EXPECT_EQ(state->GetRuleIndex(), 0);
    EXPECT_EQ(state->GetBranchIndex(), 0);
    // This callback would return a symbol for any id, so the null from SymbolOf(1) shows that it
    // is not asked.
    state->SetSymbolCallback(
        [](int32_t) -> const morva::symbol<char>* { return &morva::symbol<char>::EofSymbol; });
    EXPECT_EQ(state->SymbolOf(1), nullptr);
    state->out() << "x";
    EXPECT_EQ(m_out.str(), "x");
    // The output belongs to the plug-in; a state made without one has no stream to return and
    // throws instead.
    State bare(nullptr, "", "");
    EXPECT_THROW(bare.out(), morva::CMV_Message);
}

TEST_F(EngineParseState, SetBreakAlwaysSetsOnlyTheLoopsClear)
{
    auto state = MakeState("a");
    // The argument is not the new value of the flag: false raises it just as true does. TakeBreak
    // reads and lowers the flag in one step, so its second call gives false, while ClearBreak
    // lowers it without reporting.
    state->SetBreak(false);
    EXPECT_TRUE(state->GetBreak());
    EXPECT_TRUE(state->TakeBreak());
    EXPECT_FALSE(state->GetBreak());
    EXPECT_FALSE(state->TakeBreak());
    state->SetBreak(true);
    state->ClearBreak();
    EXPECT_FALSE(state->GetBreak());
}

// After a full check that found nothing due, each way a stop, an exit, a
// break, a pending inclusion or an observer comes about raises the flag the
// steps ask, and the steps' questions then answer from the state; the next
// full check leaves the flag up while the event is still due.
TEST_F(EngineParseState, EveryRareEventRaisesTheFlagTheStepsAsk)
{
    RecordingObserver observer;
    // One of the cases switches exceptions off through its state, which changes the shared
    // plug-in; the value is put back after the loop.
    const bool useExcept = m_plugin.GetUseExcept();
    // The cause is applied to a fresh state; the other fields are the answers expected afterwards
    // from CanContinue, GetBreak and GetPendingInclusion.
    struct SCase {
        const char* what;
        std::function<void(State&)> cause;
        bool continues;
        bool breaks;
        int32_t pending;
    };
    // The first four cases end the parse, the last four let it go on. An inclusion is pending for
    // any value but 0, so -1 has to come back unchanged as well.
    const SCase cases[] = {
        {"stop code", [](State& s) { s.SetState(7); }, false, false, 0},
        {"standstill", [](State& s) { s.SetState(5); }, false, false, 0},
        {"exit", [](State& s) { s.SetExit(); }, false, false, 0},
        {"recorded parse error",
         [](State& s) {
             // Without this ParseError would throw out of the cause and the checks after it would
             // not run.
             s.UseExcept(false);
             s.ParseError("bad", 0);
         },
         false, false, 0},
        {"break", [](State& s) { s.SetBreak(false); }, true, true, 0},
        {"pending inclusion", [](State& s) { s.SetPendingInclusion(1); }, true, false, 1},
        {"inclusion found again", [](State& s) { s.SetPendingInclusion(-1); }, true, false, -1},
        {"observer", [&](State& s) { s.SetStepObserver(&observer); }, true, false, 0},
    };
    for (const SCase& c : cases) {
        auto state = MakeState("a b");
        // A new state has a progress question due. Answering it first brings the flag down, so
        // that the flag seen after the cause can be put down to the cause.
        state->ProgressAsked(0, false);
        ASSERT_FALSE(state->RareEventsDue()) << c.what;
        EXPECT_TRUE(state->CanContinue()) << c.what;
        EXPECT_FALSE(state->GetBreak()) << c.what;
        EXPECT_EQ(state->GetPendingInclusion(), 0) << c.what;
        c.cause(*state);
        EXPECT_TRUE(state->RareEventsDue()) << c.what;
        EXPECT_EQ(state->CanContinue(), c.continues) << c.what;
        // Not continuing and being stopped differ for state code 6. With code 7 the expected value
        // is true; with code 6 it is false, although CanContinue is false in both cases.
        EXPECT_EQ(state->IsStopped(), !c.continues && state->GetState() != 6) << c.what;
        EXPECT_EQ(state->GetBreak(), c.breaks) << c.what;
        EXPECT_EQ(state->GetPendingInclusion(), c.pending) << c.what;
        // Asking again must not lose an event that nobody has handled: the flag stays up and the
        // answer of CanContinue stays the same.
        state->ProgressAsked(0, false);
        EXPECT_TRUE(state->RareEventsDue()) << c.what << ": still due after a full check";
        EXPECT_EQ(state->CanContinue(), c.continues) << c.what;
    }
    m_plugin.UseExcept(useExcept);
}

// A stop that is cleared, a break that the loop took and an inclusion that
// ran leave nothing due: the next full check lowers the flag.
TEST_F(EngineParseState, AFullCheckLowersTheFlagOnceNothingIsDue)
{
    auto state = MakeState("a b");
    // Three events are raised together and then settled in three ways: the stop is cleared, the
    // break is taken by the loop, the inclusion is set back to 0. One left over would keep the
    // flag up after the check.
    state->SetState(8);
    state->SetBreak(true);
    state->SetPendingInclusion(1);
    state->ClearStop();
    EXPECT_TRUE(state->TakeBreak());
    state->SetPendingInclusion(0);
    state->ProgressAsked(0, false);
    EXPECT_FALSE(state->RareEventsDue());
    EXPECT_TRUE(state->CanContinue());
    // With true as second argument the flag is up although no event is left, and the progress
    // question is due again at once.
    state->ProgressAsked(0, true);
    EXPECT_TRUE(state->RareEventsDue()) << "a progress object that hears every question";
    EXPECT_TRUE(state->ProgressDue());
}

// The progress question is due exactly where the whole percent of the input
// read passes the one reported last, in both token buffers and for inputs
// whose length does not divide by a hundred.
TEST_F(EngineParseState, TheProgressQuestionIsDueWhereANewPercentIsRead)
{
    for (const auto kind : {morva::EBufferKind::OneToken, morva::EBufferKind::LookAhead}) {
        // n words joined by blanks make 2n - 1 bytes, so 50 and 51 words give 99 and 101 bytes,
        // just below and just above one byte per percent. One word makes a single step from 0 to
        // 100, and 199 words give 397 bytes, where several tokens can share a percent.
        for (const int words : {1, 2, 3, 7, 50, 51, 199}) {
            std::string text = "a";
            for (int i = 1; i < words; ++i) text += " a";
            State state(&m_plugin, text.data(), text.data() + text.size(), kind);
            state.SetScanner(m_scanner, 0, nullptr);
            const auto total = static_cast<int64_t>(text.size());
            EXPECT_TRUE(state.ProgressDue()) << "a new state asks at its first token";
            int32_t percent = 0;
            // Answers the question that every new state starts with; from here a question is due
            // only through progress in the input.
            state.ProgressAsked(percent, false);
            state.GetNext(-1);
            for (int i = 0; i < words; ++i) {
                state.Accept(false);
                state.GetNext(-1);
                const int64_t read = state.LastEnd() - state.Begin();
                // Integer division drops the fraction. With 397 bytes, 3 bytes read give 300 / 397
                // = 0, so nothing is due yet, and 5 bytes give 500 / 397 = 1, so the question is
                // due.
                const auto share = static_cast<int32_t>(read * 100 / total);
                ASSERT_EQ(state.ProgressDue(), share > percent)
                    << words << " words, " << read << " bytes read, " << percent << " % told";
                // The state is told only when the share has risen, so percent stays equal to the
                // value the state compares with.
                if (share > percent) {
                    percent = share;
                    state.ProgressAsked(percent, false);
                }
            }
            // Once the last word is read, the bytes read equal the total and the division is
            // exact, so 100 is reached for every length.
            EXPECT_EQ(percent, 100) << words << " words";
        }
    }
}

TEST_F(EngineParseState, KindsAndLevelsOfNestedStates)
{
    const char* text = "a b c";
    auto main = MakeState(text);
    EXPECT_FALSE(main->IsSubCall());
    EXPECT_FALSE(main->IsLookAhead());
    EXPECT_EQ(main->LookAheadLevel(), 0);
    {
        CMVSubParseState<char> sub(*main, text, text + 1);
        EXPECT_TRUE(sub.IsSubCall());
        EXPECT_FALSE(sub.IsLookAhead());
        EXPECT_EQ(sub.LookAheadLevel(), 0);
        // Depth and level count different things: a sub-parse is one deeper than its parent, but
        // its look-ahead level stays 0.
        EXPECT_EQ(sub.GetLookAheadDepth(), main->GetLookAheadDepth() + 1);
    }
    CMVLAParseState<char> first(*main);
    // The cast is needed: given a CMVLAParseState directly, the compiler would pick the copy
    // constructor and not the one that makes a nested state from a parent.
    CMVLAParseState<char> second(static_cast<State&>(first));
    EXPECT_TRUE(first.IsSubCall());
    EXPECT_TRUE(first.IsLookAhead());
    EXPECT_EQ(first.LookAheadLevel(), 1);
    EXPECT_EQ(second.LookAheadLevel(), 2);
}

TEST_F(EngineParseState, NestedStatesTakeNamesAndObserverNotCallbacks)
{
    const char* text = "a";
    auto main = MakeState(text);
    static const char kProduction[] = "P";
    RecordingObserver observer;
    main->SetProductionName(kProduction);
    // Set on the parent so that the null expected in the nested states means something: the
    // production name is taken over, the name of the last token is not.
    main->SetLastTokenName(kProduction);
    main->SetStepObserver(&observer);
    main->SetOnEnterProduction(&OnEnter);
    main->SetOnExitProduction(&OnExit);
    CMVSubParseState<char> sub(*main, text, text + 1);
    CMVLAParseState<char> look(*main);
    // The casts to the common base let a sub-parse and a look-ahead go through the same checks.
    for (State* nested : {static_cast<State*>(&sub), static_cast<State*>(&look)}) {
        EXPECT_EQ(nested->CurrentProductionName(), kProduction);
        EXPECT_EQ(nested->LastTokenName(), nullptr);
        EXPECT_EQ(nested->GetStepObserver(), &observer);
        EXPECT_EQ(nested->GetOnEnterProduction(), nullptr);
        EXPECT_EQ(nested->GetOnExitProduction(), nullptr);
    }
}

TEST_F(EngineParseState, UseExceptComesBackAfterANestedStateAlsoAfterAnError)
{
    const char* text = "a";
    auto main = MakeState(text);
    // Set to true explicitly, so that the change made by a nested state and its return can both be
    // seen.
    m_plugin.UseExcept(true);
    {
        // The nested state switches exceptions off while it lives and the old value returns when
        // it is destroyed, hence the inner block: the parent is asked after its end.
        CMVLAParseState<char> look(*main);
        EXPECT_FALSE(look.GetUseExcept());
        look.ParseError("failed", 0);  // recorded, not thrown
        // The recorded error stops the look-ahead itself; the next check shows that the parent
        // gets its setting back after a failure too.
        EXPECT_TRUE(look.IsStopped());
    }
    EXPECT_TRUE(main->GetUseExcept());
    {
        CMVSubParseState<char> sub(*main, text, text + 1);
        EXPECT_FALSE(sub.GetUseExcept());
    }
    EXPECT_TRUE(main->GetUseExcept());
}

TEST_F(EngineParseState, ALookAheadReadsFromTheParentsPositionAndReportsItsEnd)
{
    const char* text = "a b c";
    auto main = MakeState(text);
    ASSERT_EQ(main->GetNext(0), 7);
    ASSERT_TRUE(main->Accept(false));
    ASSERT_EQ(main->GetNext(0), 8);  // b is current, not accepted
    {
        CMVLAParseState<char> look(*main);
        look.SetScanner(m_scanner, 0, nullptr);
        EXPECT_EQ(look.Begin(), main->Begin());
        EXPECT_EQ(look.End(), main->End());
        // The look-ahead begins with the parent's current token b (8) once more, because the
        // parent has not accepted it, and then reaches c (9).
        EXPECT_EQ(look.GetNext(0), 8);
        look.Accept(false);
        EXPECT_EQ(look.GetNext(0), 9);
        look.Accept(false);
    }
    // The parent goes on where it was; its look-ahead text ends where the look-ahead did.
    EXPECT_EQ(main->CurrentId(), 8);
    // The text starts where the last accepted token ended, not at the current one. In "a b c" the
    // token a ends at offset 1 and the look-ahead's last token c at offset 5, so the blank before
    // b is included.
    EXPECT_EQ(main->la_copy(), " b c");
}

// The active scopes of the run-time tokens' innermost level, newest first.
std::vector<std::string> Scopes(State& state)
{
    return std::vector<std::string>(state.ScopesBegin(), state.ScopesEnd());
}

TEST(EngineParseStateTokens, ALookAheadTakesItsRunTimeTokenLevelsWithIt)
{
    std::ostringstream out;
    // The one placeholder the plug-in knows. Literals can be added under NAME; the one for
    // UNDECLARED below is refused with false.
    CToken placeholder(20, "NAME");
    std::vector<CToken*> dynamicTokens = {&placeholder};
    CMVParseStatePlugin plugin(&out, nullptr, &dynamicTokens, false);
    plugin.Parse();
    const char* text = "x";
    State main(&plugin, text, text + 1);
    plugin.PushScope("outer", 0);
    ASSERT_TRUE(plugin.AddToken("kept", "NAME", 0));
    EXPECT_FALSE(plugin.AddToken("never", "UNDECLARED", 0));
    {
        CMVLAParseState<char> look(main);
        ASSERT_EQ(look.LookAheadLevel(), 1);
        // The level passed matches the look-ahead level of the state just made. The scopes of
        // level 1 are seen in front of those it found, so "inner" comes before "outer".
        plugin.PushScope("inner", 1);
        ASSERT_TRUE(plugin.AddToken("gone", "NAME", 1));
        EXPECT_EQ(Scopes(look), (std::vector<std::string>{"inner", "outer"}));
        {
            CMVLAParseState<char> deeper(static_cast<State&>(look));
            plugin.PushScope("deepest", 2);
            EXPECT_EQ(Scopes(deeper).front(), "deepest");
        }
        // Destroying the deeper state removed level 2 with "deepest" and left level 1 as it was.
        EXPECT_EQ(Scopes(look), (std::vector<std::string>{"inner", "outer"}));
    }
    // Only the top level is left: its scopes and its literals.
    EXPECT_EQ(Scopes(main), std::vector<std::string>{"outer"});
    morva::CMV_DynamicScanner<char>& scanner = *plugin.GetDynamicScanner();
    // Scans both literals after the look-ahead has gone. "kept" was added at level 0 and still
    // matches; "gone" was added at level 1 and must not, although its AddToken succeeded.
    for (const char* word : {"kept", "gone"}) {
        morva::CMV_Match<char> match;
        match.Reset(word);
        EXPECT_EQ(scanner.Scan(match, word + std::strlen(word), false), std::string(word) == "kept")
            << word;
    }
}

TEST(EngineParseStateDocument, TheDocumentOperationsReachThePluginsHolder)
{
    std::ostringstream out;
    CMVParseStatePlugin plugin(&out, nullptr, nullptr, false);
    morva::CMV_Xerces holder("top", "UTF-8", false, true, true, true);
    const char* text = "";
    State state(&plugin, text, text);
    // Without a holder the questions about the document give null or an empty element and do not
    // throw.
    EXPECT_EQ(state.GetDocument(), nullptr);
    EXPECT_TRUE(state.GetRootElement().IsNone());
    // The state passes the holder on to the plug-in, so it can be read back from there and the
    // state's answers come from it.
    state.SetXmlWriter(&holder);
    EXPECT_EQ(plugin.GetXerces(), &holder);
    EXPECT_EQ(state.GetDocument(), holder.GetDocument());
    EXPECT_EQ(state.GetRootElement().m_node, holder.GetRootNode());
    // Detaches the holder, which is declared after the plug-in and therefore destroyed before it.
    state.SetXmlWriter(nullptr);
    EXPECT_EQ(plugin.GetXerces(), nullptr);

    // Without a plug-in there is nothing to reach, and nothing breaks.
    State bare(nullptr, text, text);
    bare.SetXmlWriter(&holder);
    EXPECT_EQ(bare.GetDocument(), nullptr);
    EXPECT_TRUE(bare.GetRootElement().IsNone());
    // Unlike the document questions, asking for scopes without a plug-in is an error.
    EXPECT_THROW(bare.ScopesBegin(), morva::CMV_Message);
}

TEST(EngineParseStateLimits, NestedStatesKeepTheLookAheadStackLimit)
{
    const char* text = "x";
    State main(nullptr, text, text + 1);
    EXPECT_EQ(main.GetMaxLAStackSize(), 10);
    // A value other than the default 10, set before the nested states are made. The sub-parse is
    // made from the look-ahead, so the limit has to pass through two levels.
    main.SetMaxLAStackSize(3);
    CMVLAParseState<char> look(main);
    CMVSubParseState<char> sub(look, text, text + 1);
    EXPECT_EQ(look.GetMaxLAStackSize(), 3);
    EXPECT_EQ(sub.GetMaxLAStackSize(), 3);
}

}  // namespace
