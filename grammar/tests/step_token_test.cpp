// The token nodes stepping through an input: terminal, SKIP and ANY, the
// progress they report, and EXIT and BREAK.
#include <gtest/gtest.h>

#include "foundation/whaterror.h"
#include "grammar/tests/step_fixture.h"
#include "runtime/message.h"
#include "tests/support/fake_progress.h"

namespace steptest {
namespace {

using TWithCode = WithCode<CProduction_T>;

// The gap of two spaces keeps scan start and token start apart: scanning for b starts at 1, where
// a ended, while b itself begins at 3 and ends at 4.
TEST_F(StepTest, ATerminalAcceptsReportsAndHandsOver)
{
    CProduction* first = m_graph.Chain({T("a"), T("b")});
    Scan({first, first->GetNextSibling()});
    Start("a  b");
    const itp::CVariable result = Run(first);
    EXPECT_TRUE(result.AsBoolean());
    // name, number, scan start, token start, token end, skip flag
    EXPECT_EQ(EventsOf("accept"),
              (std::vector<std::string>{"accept a 7 0 0 1 0", "accept b 8 1 3 4 0"}));
    EXPECT_STREQ(m_state->LastTokenName(), "b");
    EXPECT_TRUE(m_state->IsLastAtEnd());
}

TEST_F(StepTest, NoHostOrScopeEventComesFromASubParse)
{
    CProduction* first = T("a");
    Scan({first});
    Start("a");
    CMVSubParseState<char> sub(*m_state, m_input.data(), m_input.data() + 1);
    // The callback is set on purpose: without it the empty event list below would prove nothing.
    sub.SetOnAcceptToken(&OnAccept);
    sub.SetScanner(m_scanner, 0, nullptr);
    sub.GetNext(0);
    first->Step(sub, m_scope.get(), true);
    // This shows that the token was consumed, so the silence is not that of a step that failed.
    EXPECT_TRUE(sub.IsLastAtEnd());
    EXPECT_TRUE(EventsOf("accept").empty());
}

// A terminal b with a transitional action that writes "act", then a terminal
// y, over "a y": b finds a.
class MismatchTest : public StepTest {
protected:
    CProduction* Build()
    {
        CProduction_LINK* head = m_graph.Head("P");
        auto* b = m_graph.Make<TWithCode>(0, head, "b", ENodeKind::T);
        b->SetSym(kB);
        b->SetActionText("out << \"act\";");
        b->Code("out << \"act\";");
        CProduction* first = m_graph.Chain({b, T("y")});
        Scan({b, first->GetNextSibling()});
        return first;
    }
};

TEST_F(MismatchTest, ThrowingModeRaisesMessage65)
{
    CProduction* first = Build();
    // The second argument picks the mode: true throws the error, false records it in the state.
    Start("a y", true);
    try {
        Run(first);
        FAIL() << "no parse error";
    } catch (const morva::CMV_ParseError& error) {
        EXPECT_EQ(error.m_code, 65);
        EXPECT_STREQ(error.GetText(), "\"b\" expected in \"P\"");
    }
}

// Recording mode lets Run return normally. The missing b costs one record and the state moves to
// 10, which ends the chain before y, yet b's action has still run.
TEST_F(MismatchTest, RecordingModeRecordsOnceRunsTheActionOnceAndStops)
{
    CProduction* first = Build();
    Start("a y", false);
    Run(first);
    EXPECT_EQ(m_state->GetState(), 10);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"65 \"b\" expected in \"P\""}));
    EXPECT_EQ(m_out.str(), "act");
    EXPECT_TRUE(EventsOf("accept").empty());  // y was never stepped
}

// A failed look-ahead leaves the parse as it was: the answer is false, a is still the current
// token, the action does not run and no error is recorded. Only the host's look-ahead event tells
// of it.
TEST_F(MismatchTest, ALookAheadFailsWithCode7AndKeepsTheToken)
{
    CProduction* first = Build();
    Start("a y");
    CMVLAParseState<char> look(*m_state);
    look.SetScanner(m_scanner, 0, nullptr);
    look.GetNext(0);
    const itp::CVariable result = first->Step(look, m_scope.get(), true);
    EXPECT_FALSE(result.AsBoolean());
    EXPECT_EQ(look.GetState(), 7);
    EXPECT_EQ(look.CurrentId(), kA);
    EXPECT_EQ(m_out.str(), "");
    EXPECT_TRUE(Recorded().empty());
    EXPECT_EQ(EventsOf("look-ahead"), (std::vector<std::string>{"look-ahead failed"}));
}

TEST_F(StepTest, SkipAcceptsAtTheInputEndAndAnyReportsItsOwnName)
{
    auto* skip = m_graph.Make<CProduction_SKIP>(0, nullptr, "SKIP13", ENodeKind::SKIP);
    skip->SetSym(13);
    CStepAccess::SetSkipSymbol(*skip, 13);
    CProduction* first = m_graph.Chain({T("a"), skip});
    Scan({first});
    Start("a");
    Run(first);
    // An empty skip at the end is no error; the host hears of it with the skip flag.
    const std::vector<std::string> accepted = EventsOf("accept");
    ASSERT_EQ(accepted.size(), 2u);
    EXPECT_EQ(accepted[1].rfind("accept SKIP13 13 ", 0), 0u);
    EXPECT_EQ(accepted[1].back(), '1');
    EXPECT_TRUE(Recorded().empty());

    Events().clear();
    // x is no terminal of this chain. ANY14 takes it and reports its own name and number, 14, with
    // the span 0 to 1; y then follows at 2.
    auto* any = m_graph.Make<CProduction_ANY>(0, nullptr, "ANY14");
    any->SetSym(14);
    CProduction* chain = m_graph.Chain({any, T("y")});
    Scan({any, chain->GetNextSibling()});
    Start("x y");
    Run(chain);
    EXPECT_EQ(EventsOf("accept"),
              (std::vector<std::string>{"accept ANY14 14 0 0 1 0", "accept y 10 1 2 3 0"}));
}

TEST_F(StepTest, TheUsersStopAtTheThirdProgressStepAbortsTheRun)
{
    CFakeRunProgress progress;
    // With a ending at 1 of 3 characters, its acceptance is worth 33 steps, so the third falls
    // within a and b is never reached.
    progress.m_nStopAtStep = 3;
    CProduction* first = m_graph.Chain({T("a"), T("b")});
    Scan({first, first->GetNextSibling()});
    Start("a b");
    CRunProgressInstall install(*m_state, progress);
    try {
        Run(first);
        FAIL() << "no abort";
    } catch (const CUserAbort& abort) {
        EXPECT_STREQ(abort.what(), "User abort");
    }
    EXPECT_EQ(progress.m_nSteps, 3);
    EXPECT_TRUE(EventsOf("accept b").empty());
}

TEST_F(StepTest, ProgressReportsEachPercentOnceThenOnlyAsksToGoOn)
{
    CFakeRunProgress progress;
    CProduction* first = m_graph.Chain({T("a"), T("b")});
    Scan({first, first->GetNextSibling()});
    Start("a b");  // a ends at 1 of 3: 33 percent; b at 3 of 3: 67 more
    CRunProgressInstall install(*m_state, progress);
    Run(first);
    // One step for each percent, 33 + 67, however few tokens the input has.
    EXPECT_EQ(progress.m_nSteps, 100);
    EXPECT_EQ(m_state->Run().percent, 100);
    progress.m_vCalls.clear();
    // Asked again at the same position there is no new percent to report, so just the question
    // whether to go on reaches the host.
    EXPECT_TRUE(static_cast<CProduction_T*>(first)->ProgressStep(*m_state));
    EXPECT_EQ(progress.m_vCalls, (std::vector<std::string>{"GetContinue"}));
}

// An input of length 0 gives no percentage to work out, so no step is reported and the host's
// refusal comes back as the answer.
TEST_F(StepTest, ProgressOnAnEmptyInputOnlyAsksToGoOn)
{
    CFakeRunProgress progress;
    progress.m_bContinue = false;
    auto* a = T("a");
    Start("");
    CRunProgressInstall install(*m_state, progress);
    EXPECT_FALSE(a->ProgressStep(*m_state));
    EXPECT_EQ(progress.m_vCalls, (std::vector<std::string>{"GetContinue"}));
    // When the host's progress is not running it is not asked at all, and the answer is true
    // although m_bContinue is still false.
    progress.m_bRunning = false;
    progress.m_vCalls.clear();
    EXPECT_TRUE(a->ProgressStep(*m_state));
    EXPECT_TRUE(progress.m_vCalls.empty());
}

// One case of an EXIT step: kind 1 is thrown for an exit marked ok and 2 for a failure, while rows
// with -1 check the returned answer instead.
struct SExitRow {
    const char* name;
    bool ok;
    bool useExcept;
    bool lookAhead;
    int thrownKind;  // -1: nothing thrown
    bool answer;     // when nothing is thrown
};

class ExitTest : public StepTest, public ::testing::WithParamInterface<SExitRow> {};

TEST_P(ExitTest, EndsTheParseThrownOrRecorded)
{
    const SExitRow& row = GetParam();
    auto* exit = m_graph.Make<CProduction_BR>(0, nullptr, "EXIT", true, false);
    if (row.ok) exit->SetOk();
    CProduction* first = m_graph.Chain({exit, T("a")});
    Start("a", row.useExcept);
    // Held outside the if because state points to it until the step is done.
    std::unique_ptr<CMVLAParseState<char>> look;
    CMVStepState* state = m_state.get();
    if (row.lookAhead) {
        look = std::make_unique<CMVLAParseState<char>>(*m_state);
        state = look.get();
    }
    try {
        const itp::CVariable result = first->Step(*state, m_scope.get(), true);
        ASSERT_EQ(row.thrownKind, -1);
        EXPECT_EQ(result.AsBoolean(), row.answer);
        EXPECT_EQ(state->GetState(), 6);
        EXPECT_FALSE(state->CanContinue());
    } catch (const morva::CMV_Exit& exitMessage) {
        ASSERT_NE(row.thrownKind, -1);
        EXPECT_EQ(static_cast<int>(exitMessage.GetKind()), row.thrownKind);
        EXPECT_STREQ(exitMessage.GetSymbolName(), "EXIT");
        EXPECT_STREQ(exitMessage.GetText(), "exit");
    }
    EXPECT_TRUE(EventsOf("accept").empty());
}

// The look-ahead rows have useExcept set and still expect nothing thrown: a look-ahead tells ok
// from failure by its result, even in throwing mode.
INSTANTIATE_TEST_SUITE_P(Exits, ExitTest,
                         ::testing::Values(SExitRow{"OkThrown", true, true, false, 1, false},
                                           SExitRow{"FailureThrown", false, true, false, 2, false},
                                           SExitRow{"OkRecorded", true, false, false, -1, true},
                                           SExitRow{"OkInLookAhead", true, true, true, -1, true},
                                           SExitRow{"FailureInLookAhead", false, true, true, -1,
                                                    false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The step answers true and leaves the break in the state's flag, where the caller finds it; the a
// behind it is not accepted.
TEST_F(StepTest, ABreakSetsTheFlagAndStepsNothingBehindIt)
{
    auto* brk = m_graph.Make<CProduction_BR>(0, nullptr, "BREAK", false, true);
    CProduction* first = m_graph.Chain({brk, T("a")});
    Start("a");
    EXPECT_TRUE(Run(first).AsBoolean());
    EXPECT_TRUE(m_state->GetBreak());
    EXPECT_TRUE(EventsOf("accept").empty());
}

TEST_F(StepTest, AParseErrorWithoutScopeIsStillRecorded)
{
    Start("a", false);
    // The second argument, null here, is the scope; the record is still made from the code and the
    // name alone.
    CProduction::GenError(*m_state, nullptr, 70, "X", "");
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"70 Unexpected symbol in X"}));
    // A stopped state reports nothing more.
    CProduction::GenError(*m_state, nullptr, 70, "Y", "");
    EXPECT_EQ(Recorded().size(), 1u);
}

}  // namespace
}  // namespace steptest
