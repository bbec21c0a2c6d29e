// The interpretation frame the kinds share: the token test, the dispatch
// form, standstill, the end-of-input check, the one-step forms driven node
// by node, and actions handing over.
#include <gtest/gtest.h>

#include <functional>

#include "grammar/engineabstr.h"
#include "grammar/tests/step_fixture.h"
#include "runtime/message.h"

namespace steptest {
namespace {

// Answers, for each kind's operation, its place in the operation order.
class OrderEngine : public CEngineAbstr {
public:
    // Every overload answers with the address it was given and a number of its own. A node that
    // reaches the wrong overload shows in the code, and one that passes on another object shows in
    // the pointer. The numbers must stay distinct, and the rows of the dispatch table repeat them
    // by hand, so change both together.
    SEngineStepResult Step(CProduction& node) override { return {&node, 0}; }
    SEngineStepResult Step(CProduction_LINK& node) override { return {&node, 1}; }
    SEngineStepResult Step(CProduction_COND& node) override { return {&node, 2}; }
    SEngineStepResult Step(CProduction_T& node) override { return {&node, 3}; }
    SEngineStepResult Step(CProduction_IF& node) override { return {&node, 4}; }
    SEngineStepResult Step(CProduction_BR& node) override { return {&node, 5}; }
    SEngineStepResult Step(CProduction_NT& node) override { return {&node, 6}; }
    SEngineStepResult Step(CProduction_ALT& node) override { return {&node, 7}; }
    SEngineStepResult Step(CProduction_OPT& node) override { return {&node, 8}; }
    SEngineStepResult Step(CProduction_OREP& node) override { return {&node, 9}; }
    SEngineStepResult Step(CProduction_REP& node) override { return {&node, 10}; }
    SEngineStepResult Step(CProduction_SEM& node) override { return {&node, 11}; }
    SEngineStepResult Step(CProduction_INCL& node) override { return {&node, 12}; }
    SEngineStepResult Step(CProduction_COUNT& node) override { return {&node, 13}; }
    SEngineStepResult Step(CProduction_SKIP& node) override { return {&node, 14}; }
    SEngineStepResult Step(CProduction_ANY& node) override { return {&node, 15}; }
};

// A row holds a factory instead of a finished node, because each test builds its node in a
// CGraphBuilder of its own. The operation must equal the number OrderEngine gives for that kind.
struct SDispatchRow {
    const char* kind;
    std::function<CProduction*(CGraphBuilder&)> make;
    int32_t operation;
};

// Gives a body to the kinds whose constructor wants one. The dispatch test parses no input, so the
// name and symbol of this terminal have no influence on the result.
CProduction* Body(CGraphBuilder& b) { return b.Terminal("t", 7); }

class DispatchTest : public ::testing::TestWithParam<SDispatchRow> {};

// The call goes through a CProduction pointer, so only the dynamic type can select the overload.
// REP shows why this matters: it derives from OREP, and if it merely inherited the dispatch of
// OREP the answer would be 9 instead of 10.
TEST_P(DispatchTest, EachKindCallsItsOwnOperation)
{
    CGraphBuilder graph;
    CProduction* node = GetParam().make(graph);
    OrderEngine engine;
    const SEngineStepResult result = node->Step(engine);
    EXPECT_EQ(result.node, node);
    EXPECT_EQ(result.code, GetParam().operation);
}

// The kind text becomes the end of the test name, so it has to be unique within the table and made
// of characters gtest accepts in a name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DispatchTest,
    ::testing::Values(
        SDispatchRow{"plain", [](CGraphBuilder& b) { return b.Make<CProduction>(); }, 0},
        SDispatchRow{
            "COND",
            [](CGraphBuilder& b) { return b.Make<CProduction_COND>(Body(b), 0, nullptr, ""); }, 2},
        SDispatchRow{"T", [](CGraphBuilder& b) { return Body(b); }, 3},
        SDispatchRow{"IF", [](CGraphBuilder& b) { return b.Make<CProduction_IF>(0, nullptr, ""); },
                     4},
        SDispatchRow{"BR",
                     [](CGraphBuilder& b) {
                         // The two flags tell the forms of this node apart: BREAK passes false and
                         // true, EXIT passes true and false.
                         return b.Make<CProduction_BR>(0, nullptr, "BREAK", false, true);
                     },
                     5},
        SDispatchRow{"ALT", [](CGraphBuilder& b) { return b.Make<CProduction_ALT>(0, nullptr); },
                     7},
        SDispatchRow{"OPT",
                     [](CGraphBuilder& b) { return b.Make<CProduction_OPT>(Body(b), 0, nullptr); },
                     8},
        SDispatchRow{"OREP",
                     [](CGraphBuilder& b) {
                         return b.Make<CProduction_OREP>(Body(b), 0, nullptr, ENodeKind::OREP);
                     },
                     9},
        SDispatchRow{"REP",
                     [](CGraphBuilder& b) {
                         return b.Make<CProduction_REP>(Body(b), 0, nullptr, ENodeKind::REP);
                     },
                     10},
        SDispatchRow{"SEM", [](CGraphBuilder& b) { return b.Action("x"); }, 11},
        SDispatchRow{"COUNT",
                     [](CGraphBuilder& b) {
                         // The unsigned arguments are the minimum and the maximum of the
                         // repetition, in that order, followed by the kind.
                         return b.Make<CProduction_COUNT>(Body(b), 0, nullptr, 1u, 2u,
                                                          ENodeKind::COUNT);
                     },
                     13},
        SDispatchRow{"SKIP",
                     [](CGraphBuilder& b) {
                         return b.Make<CProduction_SKIP>(0, nullptr, "", ENodeKind::SKIP);
                     },
                     14},
        SDispatchRow{"ANY",
                     [](CGraphBuilder& b) { return b.Make<CProduction_ANY>(0, nullptr, ""); }, 15}),
    [](const auto& info) { return std::string(info.param.kind); });

// In skipSym and breakSym a row writes -1 when the node has no such symbol. The answer is the
// expected return value, and outcome is what the in-out argument must hold after the call.
struct STokenTestRow {
    const char* name;
    int32_t symbol;
    int32_t skipSym;
    int32_t breakSym;
    int firstSetOnly;
    bool stopped;
    bool answer;
    int32_t outcome;
};

class TokenTestTest : public StepTest, public ::testing::WithParamInterface<STokenTestRow> {};

// A node with FIRST {7} and second FIRST {8}.
TEST_P(TokenTestTest, DecidesWhetherTheTokenMayBeConsumedHere)
{
    const STokenTestRow& row = GetParam();
    CProduction* node = m_graph.Make<CProduction_ALT>(0, nullptr);
    First(node, {kA}, {kB});
    CStepAccess::SetSkipSymbol(*node, row.skipSym);
    CStepAccess::SetBreakSym(*node, row.breakSym);
    Start("a");
    // Stopping the state must outweigh the sets: the StoppedState row uses kA, which is in FIRST,
    // and still expects false and the outcome -1.
    if (row.stopped) m_state->SetState(10);
    // Starts as the symbol itself, so rows that keep the token expect it back unchanged, while the
    // others prove that the call wrote 0, -1 or the break symbol.
    int32_t outcome = row.symbol;
    EXPECT_EQ(node->TestNotConsumedSym(*m_state, row.symbol, outcome, row.firstSetOnly),
              row.answer);
    EXPECT_EQ(outcome, row.outcome);
}

// With kX outside both sets, a break symbol of 6 turns the refusal (false, 0) into (true, 6). With
// kB, which is only in the second FIRST set, firstSetOnly 0 accepts and 1 refuses. Token 3 is
// accepted at a node whose skip symbol is 12 and refused at a node without one, and the skip
// symbol 12 is accepted as itself.
INSTANTIATE_TEST_SUITE_P(
    Tokens, TokenTestTest,
    ::testing::Values(STokenTestRow{"InFirst", kA, -1, -1, 1, false, true, kA},
                      STokenTestRow{"StoppedState", kA, -1, -1, 1, true, false, -1},
                      STokenTestRow{"OutsideWithoutBreak", kX, -1, -1, 1, false, false, 0},
                      STokenTestRow{"OutsideWithBreak", kX, -1, 6, 1, false, true, 6},
                      STokenTestRow{"SecondFirstOnlyWhenAsked", kB, -1, -1, 0, false, true, kB},
                      STokenTestRow{"SecondFirstNotForFirstOnly", kB, -1, -1, 1, false, false, 0},
                      STokenTestRow{"AnyAtASkipNode", 3, 12, -1, 1, false, true, 3},
                      STokenTestRow{"AnyWithoutSkip", 3, -1, -1, 1, false, false, 0},
                      STokenTestRow{"OwnSkipSymbol", 12, 12, -1, 1, false, true, 12}),
    [](const auto& info) { return std::string(info.param.name); });

// A state that makes no progress: every read ends in a standstill.
class StandstillState : public CMVStepState {
public:
    using CMVStepState::CMVStepState;
    // The real read happens first and its token is still returned, so the caller can notice the
    // standstill only from the state. Setting the state after the read keeps the read from
    // replacing it.
    int32_t GetNext(int32_t branch) override
    {
        const int32_t token = CMVStepState::GetNext(branch);
        SetState(5);
        return token;
    }
};

// Start comes first although its own state is not used in the first half: it fills m_input, which
// the second state reads, and turns exceptions off so that the error is recorded instead of
// thrown.
TEST_F(StepTest, AStandstillAfterAReadIsMessage50)
{
    CProduction* node = T("a");
    Start("a", false);
    StandstillState state(&m_plugin, m_input.data(), m_input.data() + m_input.size());
    // A state built by hand has not been through Start, so it needs its scanner before the first
    // read.
    state.SetScanner(m_scanner, 0, nullptr);
    node->GetNext(state, m_scope.get());
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"50 Standstill"}));
    // The end of the input is no error.
    m_plugin.ClearMessages();
    Start("", false);
    EXPECT_EQ(node->GetNext(*m_state, m_scope.get()), morva::kTokenEof);
    EXPECT_TRUE(Recorded().empty());
}

// Exceptions are off, so ThrowIfNotDone records its message and the loop can go on to the next
// input. After the terminal a, blanks and a line end may remain without an error, whereas the b in
// the third input counts as left behind and gives exactly one message.
TEST_F(StepTest, InputLeftBehindTheStartProductionIsMessage38UnlessIgnorable)
{
    CProduction* node = T("a");
    Scan({node});
    for (const auto& [input, messages] :
         std::vector<std::pair<std::string, size_t>>{{"a", 0}, {"a  \n", 0}, {"a  b", 1}}) {
        Start(input, false);
        Run(node);
        node->ThrowIfNotDone(*m_state, m_scope.get());
        EXPECT_EQ(Recorded().size(), messages) << input;
        if (messages) {
            EXPECT_EQ(Recorded().front(), "38 Incomplete parse");
        }
    }
}

TEST_F(StepTest, NoPendingInclusionLeavesScannerAndTokenAlone)
{
    CProduction* node = T("a");
    Start("a");
    const auto* scanner = m_state->GetScanner();
    // Taking the scanner away makes a change visible: if CheckInclusion installed one without a
    // pending inclusion, the pointer would no longer be null. The saved pointer proves that Start
    // had set a scanner, so the null comes from here.
    m_state->SetScanner(nullptr, 0, nullptr);
    EXPECT_TRUE(node->CheckInclusion(*m_state, m_scope.get(), true).AsBoolean());
    EXPECT_EQ(m_state->GetScanner(), nullptr);
    EXPECT_NE(scanner, nullptr);
    // Both references start at the node so that any write to them would show. The answer false
    // tells the stepping caller that there is no inclusion to enter.
    CProduction* next = node;
    CProduction* continuation = node;
    EXPECT_FALSE(node->CheckInclusion(*m_state, next, continuation));
    EXPECT_EQ(next, node);
    EXPECT_EQ(continuation, node);
}

// The answer is compared by value type with a default-constructed variable, which is how an empty
// result is recognised here.
TEST_F(StepTest, WithoutReturnMachineExecuteReturnAnswersAnEmptyVariable)
{
    CProduction* node = T("a");
    const itp::CVariable value = node->ExecuteReturn(m_scope.get(), steprun::StartValue());
    EXPECT_EQ(value.GetValType(), itp::CVariable().GetValType());
}

// Steps a graph node by node with the one-step forms, as a stepping caller
// outside would: a node names the next one and where to come back to.
void DriveOneStep(CMVStepState& state, CProduction* first)
{
    // Works as a stack: the continuation named last is resumed first, so an inner structure
    // finishes before the one around it.
    std::vector<CProduction*> continuations;
    CProduction* node = first;
    // Bounds the walk at 100 steps, so a node that keeps naming itself fails the test instead of
    // hanging it.
    int guard = 0;
    while (node && ++guard < 100) {
        CProduction* next = nullptr;
        CProduction* continuation = nullptr;
        node->Step(state, next, continuation, true);
        // Pushed before next is looked at, because one step may name both: the body to enter now
        // and the node to come back to afterwards.
        if (continuation) continuations.push_back(continuation);
        if (next) {
            // A named successor has priority. Only when a step names none is the latest
            // continuation taken, and when the stack is empty too the walk is over.
            node = next;
        } else if (!continuations.empty()) {
            node = continuations.back();
            continuations.pop_back();
        } else {
            node = nullptr;
        }
        // A stopped state ends the walk at once, even if continuations are still waiting.
        if (!state.CanContinue()) break;
    }
    // An ASSERT in a helper leaves only the helper, so the calling test still runs its own checks
    // after this failure.
    ASSERT_LT(guard, 100) << "the one-step forms did not end";
}

// For "a a b" the loop is entered twice: each pass goes to the terminal a and then back to the
// loop, and the third visit finds b, which is not in FIRST, and moves on to the sibling. That
// gives two begin events, two tokens a and one token b.
TEST_F(StepTest, TheOneStepFormsOfALoopNameBodyAndContinuation)
{
    for (bool repetition : {false, true}) {
        // Both kinds share the event log of one fixture, so the second round would otherwise count
        // the events of the first.
        Events().clear();
        CProduction_T* a = T("a");
        CProduction_OREP* loop =
            repetition ? m_graph.Make<CProduction_REP>(a, 0, nullptr, ENodeKind::REP)
                       : m_graph.Make<CProduction_OREP>(a, 0, nullptr, ENodeKind::OREP);
        loop->SetName("Loop");
        loop->ResetToDefault();
        First(loop, {kA});
        CProduction* first = m_graph.Chain({loop, T("b")});
        Scan({loop, a, first->GetNextSibling()});
        Start("a a b");
        // The one-step form has no scope parameter, unlike the Step that takes a scope, so the
        // node must be given it beforehand.
        loop->SetScope(m_scope.get());
        DriveOneStep(*m_state, first);
        // The one-step forms tell the observer, not the host, of tokens.
        EXPECT_EQ(EventsOf("token a").size(), 2u);
        EXPECT_EQ(EventsOf("token b").size(), 1u);
        EXPECT_TRUE(EventsOf("accept").empty());
        EXPECT_EQ(EventsOf("begin").size(), 2u);
        // The pass counter has to be back at zero once the loop is left, or a later use of the
        // same node would start from an old count.
        EXPECT_EQ(loop->GetLoopCount(), 0u);
        EXPECT_TRUE(m_state->IsLastAtEnd());
    }
}

// EXIT is reported as a message and also stops the parse: the state becomes 10, the value the
// StoppedState row uses. With exceptions off the message can be read from the recorded list.
TEST_F(StepTest, TheOneStepExitRecordsMessage34)
{
    auto* exit = m_graph.Make<CProduction_BR>(0, nullptr, "EXIT", true, false);
    exit->SetScope(m_scope.get());
    Start("a", false);
    CProduction* next = nullptr;
    CProduction* continuation = nullptr;
    exit->Step(*m_state, next, continuation, true);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"34 Exit by user"}));
    EXPECT_EQ(m_state->GetState(), 10);
}

// The last argument of Step decides whether action code runs. With false the output stays empty,
// yet the step still reaches the terminal a and passes on the machine of the action as its return
// machine. The second half runs the same graph with execution and gets the "x".
TEST_F(StepTest, AnActionWithoutExecuteRunsNoCodeButHandsOver)
{
    auto* action = m_graph.Make<WithCode<CProduction_SEM>>(0, nullptr, "out << \"x\";");
    action->Code("out << \"x\";");
    CProduction_T* a = T("a");
    CProduction* first = m_graph.Chain({action, a});
    Scan({a});
    Start("a");
    first->Step(*m_state, m_scope.get(), false);
    EXPECT_EQ(m_out.str(), "");
    EXPECT_EQ(EventsOf("accept a").size(), 1u);
    EXPECT_EQ(a->GetRtnMachine(), action->GetMachine());
    Events().clear();
    Start("a");
    Run(first);
    EXPECT_EQ(m_out.str(), "x");
}

}  // namespace
}  // namespace steptest
