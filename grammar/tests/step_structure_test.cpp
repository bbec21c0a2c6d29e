// The structure nodes stepping through an input: alternatives, the loops,
// the counted and conditional repetitions and the IF branch.
#include <gtest/gtest.h>

#include "grammar/tests/step_fixture.h"
#include "runtime/message.h"

namespace steptest {
namespace {

using IfWithCode = WithCode<CProduction_IF>;
using CondWithCode = WithCode<CProduction_COND>;
using SemWithCode = WithCode<CProduction_SEM>;

// A state whose keep-accept consumes the token, as a buffer that holds an
// EPS token would: after the EPS step another token is current.
template <class State>
class ConsumingEps : public State {
public:
    using State::State;
    // Ignores the argument and always asks the base for a consuming accept. As a template it can
    // wrap the ordinary state and the look-ahead state alike, and the inherited constructors let
    // each be built as usual.
    bool Accept(bool) override { return State::Accept(false); }
};
using ConsumingEpsState = ConsumingEps<CMVStepState>;

// Alt0_of_Expr with the alternatives a and b, then a terminal y; the table
// and flags are the row's.
struct SAltRow {
    const char* name;
    const char* input;
    bool any;       // an ANY entry (an ANY node ANY20)
    bool eps;       // an EPS entry (an action writing "eps")
    bool genError;  // no alternative can be empty
    // Handed to Start: true makes a parse error throw, false makes it land in the recorded
    // messages.
    bool useExcept;
    const char* accepted;  // the accept events, joined by "|"
    const char* recorded;  // the recorded message, "" for none
};

// Plain TEST_F cases use this fixture too. They have no parameter, so they must build a row of
// their own and pass it to Build instead of calling GetParam.
class AltTest : public StepTest, public ::testing::WithParamInterface<SAltRow> {
protected:
    CProduction* Build(const SAltRow& row)
    {
        auto* alt = m_graph.Make<CProduction_ALT>(0, m_graph.Head("Expr"));
        alt->SetName("Alt0_of_Expr");
        CProduction* a = T("a");
        CProduction* b = T("b");
        alt->AddAlt(a);
        b->SetSourcePosition(1);
        alt->AddAlt(b);
        // Attaching a branch with AddAlt does not say when it is chosen. The table entry does
        // that, by tying the branch to its token set.
        alt->AddAlternative(a, Set({kA}));
        alt->AddAlternative(b, Set({kB}));
        // FIRST stays at a and b in every row. The optional ANY and EPS branches are added to the
        // table only.
        First(alt, {kA, kB});
        if (row.any) {
            auto* any = m_graph.Make<CProduction_ANY>(2, nullptr, "ANY20");
            // Sets the symbol the accept event reports: for the input "x y" the word x is accepted
            // as ANY20 with symbol 20.
            any->SetSym(20);
            // This node is not in the Scan list below, so it gets its scanner directly.
            any->SetNextScanner(m_scanner);
            alt->AddAlt(any);
            alt->AddAlternative(any, Set({morva::kTokenAny}));
        }
        if (row.eps) {
            auto* action = m_graph.Make<SemWithCode>(3, nullptr, "out << \"eps\";");
            action->Code("out << \"eps\";");
            alt->AddAlt(action);
            // An empty token set marks the entry that is taken when no token fits. For the input
            // "y" neither a nor b matches, the action writes "eps", and y is left for the terminal
            // behind the alternatives.
            alt->AddAlternative(action, CBSet());
        }
        CStepAccess::SetGenError(*alt, row.genError);
        CProduction* first = m_graph.Chain({alt, T("y")});
        Scan({alt, a, b, first->GetNextSibling()});
        return first;
    }
    // Puts the separator only between lines, so an empty list gives "", which is how a row says
    // that nothing is expected.
    static std::string Joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const auto& line : lines) text += (text.empty() ? "" : "|") + line;
        return text;
    }
};

TEST_P(AltTest, ChoosesByTheCurrentToken)
{
    const SAltRow& row = GetParam();
    CProduction* first = Build(row);
    Start(row.input, row.useExcept);
    Run(first);
    EXPECT_EQ(Joined(EventsOf("accept")), row.accepted);
    EXPECT_EQ(Joined(Recorded()), row.recorded);
    if (row.eps) {
        EXPECT_EQ(m_out.str(), "eps");
    }
}

// After the name and the symbol, an accept event gives the end of the previous token, then the
// start and the end of its own: in "b y" the y reads 1 2 3. PassOver and Unexpected differ in
// genError: without it an unmatched token simply moves on to y, with it message 70 is recorded and
// nothing is accepted.
INSTANTIATE_TEST_SUITE_P(
    Alternatives, AltTest,
    ::testing::Values(SAltRow{"Own", "b y", false, false, true, true,
                              "accept b 8 0 0 1 0|accept y 10 1 2 3 0", ""},
                      SAltRow{"Any", "x y", true, false, true, true,
                              "accept ANY20 20 0 0 1 0|accept y 10 1 2 3 0", ""},
                      SAltRow{"EpsEntry", "y", false, true, false, true, "accept y 10 0 0 1 0", ""},
                      SAltRow{"PassOver", "y", false, false, false, true, "accept y 10 0 0 1 0",
                              ""},
                      SAltRow{"Unexpected", "x y", false, false, true, false, "",
                              "70 Unexpected symbol in Alt0_of_Expr"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AltTest, UnexpectedThrowsOrFailsTheLookAhead)
{
    // Only any, eps and genError matter to Build. The other fields are fillers, as the test names
    // its input and expectations itself.
    const SAltRow row{"", "x", false, false, true, true, "", ""};
    CProduction* first = Build(row);
    Start("x");
    try {
        Run(first);
        FAIL() << "no parse error";
    } catch (const morva::CMV_ParseError& error) {
        EXPECT_STREQ(error.GetText(), "Unexpected symbol in Alt0_of_Expr");
        EXPECT_EQ(error.m_code, 70);
    }
    // The look-ahead is built from the state that has just failed and needs a scanner of its own.
    // The same unexpected token must not throw here, even with exceptions on: the step answers
    // false and leaves state 8, so the caller can try something else.
    CMVLAParseState<char> look(*m_state);
    look.SetScanner(m_scanner, 0, nullptr);
    EXPECT_FALSE(first->Step(look, m_scope.get(), true).AsBoolean());
    EXPECT_EQ(look.GetState(), 8);
}

TEST_F(AltTest, ATokenWithoutEntryAfterTheEpsStepIsTheParsesFault)
{
    const SAltRow row{"", "", false, false, true, false, "", ""};
    CProduction* first = Build(row);
    // Makes the word "eps" scan as the EPS token, so the input text can place it exactly. The
    // scanner is fetched after this addition and then given to the alternatives and to y.
    m_tokens.Add("eps", morva::kTokenEps);
    CWordScanner* scanner = m_tokens.Scanner();
    for (CProduction* node = first; node; node = node->GetNextSibling())
        node->SetNextScanner(scanner);
    auto* alt = static_cast<CProduction_ALT*>(first);
    // Gives the first branch a second entry under EPS, so that the current EPS token selects a
    // branch. Once the overridden accept has consumed it, x is current, and x has no entry.
    alt->AddAlternative(alt->begin()->second, Set({morva::kTokenEps}));
    First(alt, {kA, kB, morva::kTokenEps});
    for (bool lookAhead : {false, true}) {
        m_input = "eps x";
        // No Start is called in this test, so switching exceptions off and clearing old messages
        // is done by hand for each round.
        m_plugin.UseExcept(false);
        m_plugin.ClearMessages();
        // The state is given raw pointers into m_input, so the text is assigned first and must not
        // change while the state lives. Declaring the state inside the loop ends it before the
        // next assignment.
        ConsumingEpsState state(&m_plugin, m_input.data(), m_input.data() + m_input.size());
        state.SetScanner(scanner, 0, nullptr);
        // Reads "eps" as the current token. This has to come before the look-ahead is built, since
        // it starts from this state.
        state.GetNext(0);
        if (lookAhead) {
            ConsumingEps<CMVLAParseState<char>> look(state);
            look.SetScanner(scanner, 0, nullptr);
            EXPECT_FALSE(first->Step(look, m_scope.get(), true).AsBoolean());
            EXPECT_EQ(look.GetState(), 8);
        } else {
            first->Step(state, m_scope.get(), true);
            EXPECT_EQ(Recorded(),
                      (std::vector<std::string>{"70 Unexpected symbol in Alt0_of_Expr"}));
        }
    }
}

// A loop of kind `Loop` over a terminal a, then a terminal b.
template <class Loop, class... Args>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a then b, as the rule reads
CProduction* LoopThenB(StepTest& test, CGraphBuilder& graph, CProduction_T* a, CProduction_T* b,
                       const char* name, Args... args)
{
    // The extra arguments follow the body, the position and the parent: none for OPT, the kind for
    // OREP, and minimum, maximum and kind for COUNT.
    auto* loop = graph.Make<Loop>(a, 0, graph.Head("P"), args...);
    loop->SetName(name);
    loop->ResetToDefault();
    (void)test;
    // The result is the loop itself, with b as its next sibling. Callers still have to give it a
    // FIRST set and pass the nodes to Scan before running it.
    return graph.Chain({loop, b});
}

// Each a is in FIRST and opens a pass, and the b is not, so the loop ends after three passes and b
// goes to the sibling. Every pass must have its own begin and its own end event.
TEST_F(StepTest, AnOptionalRepetitionRunsThreePassesWithTheirBranchEvents)
{
    CProduction_T* a = T("a");
    CProduction* first =
        LoopThenB<CProduction_OREP>(*this, m_graph, a, T("b"), "OptRep0_of_P", ENodeKind::OREP);
    First(first, {kA});
    Scan({first, a, first->GetNextSibling()});
    Start("a a a b");
    Run(first);
    EXPECT_EQ(EventsOf("begin"), std::vector<std::string>(3, "begin OptRep0_of_P 4"));
    EXPECT_EQ(EventsOf("end"), std::vector<std::string>(3, "end"));
    EXPECT_EQ(EventsOf("accept b").size(), 1u);
    EXPECT_TRUE(m_state->IsLastAtEnd());
}

// The passes are those begun, counted by begin events, also when the repetition fails afterwards.
struct SCountRow {
    const char* name;
    uint32_t min;
    uint32_t max;
    const char* input;
    const char* message;  // "" when the count is met
    size_t passes;
};

class CountTest : public StepTest, public ::testing::WithParamInterface<SCountRow> {};

TEST_P(CountTest, TooFewPassesAreMessage45)
{
    const SCountRow& row = GetParam();
    CProduction_T* a = T("a");
    CProduction* first = LoopThenB<CProduction_COUNT>(*this, m_graph, a, T("b"), "Count0_of_P",
                                                      row.min, row.max, ENodeKind::COUNT);
    First(first, {kA}, {kB});
    Scan({first, a, first->GetNextSibling()});
    Start(row.input);
    // Stays empty when nothing is thrown, which matches the empty message of the rows whose count
    // is met.
    std::string message;
    try {
        Run(first);
    } catch (const morva::CMV_ParseError& error) {
        message = error.GetText();
        EXPECT_EQ(error.m_code, 45);
    }
    EXPECT_EQ(message, row.message);
    EXPECT_EQ(EventsOf("begin").size(), row.passes);
}

// The message names the pass that could not start, one more than those begun: "a b" with a minimum
// of 2 begins one pass and fails in the 2. loop. In ThreeToTwo the maximum of 2 stops the loop
// although a third a is waiting, so the minimum of 3 is missed in the 3. loop. With a minimum of
// 0, a b at the start is fine and no pass begins.
INSTANTIATE_TEST_SUITE_P(
    Counts, CountTest,
    ::testing::Values(
        SCountRow{"Exactly3", 3, 3, "a a a b", "", 3},
        SCountRow{"TwoOrMoreOverAB", 2, CProduction_COUNT::kNoMaximum, "a b",
                  "In the 2. loop no token was found, that matches the repetition \"Count0_of_P\"",
                  1},
        SCountRow{"ThreeToTwo", 3, 2, "a a a b",
                  "In the 3. loop no token was found, that matches the repetition \"Count0_of_P\"",
                  2},
        SCountRow{"ZeroToThreeBeforeB", 0, 3, "b", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The graph and the input are those of the TwoOrMoreOverAB row, which throws in a normal parse. In
// a look-ahead the missing second pass only makes the step answer false with state 8.
TEST_F(StepTest, ACountedRepetitionInALookAheadFailsWithCode8)
{
    CProduction_T* a = T("a");
    CProduction* first =
        LoopThenB<CProduction_COUNT>(*this, m_graph, a, T("b"), "Count0_of_P", 2u,
                                     CProduction_COUNT::kNoMaximum, ENodeKind::COUNT);
    First(first, {kA}, {kB});
    Scan({first, a, first->GetNextSibling()});
    Start("a b");
    CMVLAParseState<char> look(*m_state);
    look.SetScanner(m_scanner, 0, nullptr);
    EXPECT_FALSE(first->Step(look, m_scope.get(), true).AsBoolean());
    EXPECT_EQ(look.GetState(), 8);
    EXPECT_TRUE(EventsOf("accept b").empty());
}

TEST_F(StepTest, ATrueConditionBeforeATokenThatCannotBeginTheBodyIsMessage119)
{
    CProduction_T* a = T("a");
    // The condition says yes, but x is not in the FIRST set of the loop. Such a contradiction is
    // an error, not a quiet end of the loop, and the message quotes the loop name and the text
    // found.
    auto* loop = m_graph.Make<CondWithCode>(a, 0, m_graph.Head("P"), "true");
    loop->SetName("Cond0_of_P");
    loop->Condition("true");
    loop->ResetToDefault();
    First(loop, {kA});
    Scan({loop, a});
    Start("x");
    try {
        Run(loop);
        FAIL() << "no parse error";
    } catch (const morva::CMV_ParseError& error) {
        EXPECT_STREQ(error.GetText(),
                     "Matching look-ahead \"Cond0_of_P\" cannot start with \"x \"");
    }
    // The condition decides before every pass, the first one too.
    Events().clear();
    // The reverse case on the same node: a could begin the body, but the condition refuses. No
    // pass begins and a stays current for whatever follows the loop.
    loop->Condition("false");
    Start("a");
    Run(loop);
    EXPECT_TRUE(EventsOf("begin").empty());
    EXPECT_EQ(m_state->CurrentId(), kA);
}

// IF (condition) IDENT ELSE else END in a production Stmt, then y.
class IfTest : public StepTest {
protected:
    // Returns the IF node, which is also the first of the chain, so running it goes on to y. The
    // same condition text serves every test, and the input decides which branch is tried.
    IfWithCode* Build(const char* condition)
    {
        CProduction_LINK* head = m_graph.Head("Stmt");
        auto* node = m_graph.Make<IfWithCode>(0, head, condition);
        node->SetName("If0_of_Stmt");
        node->Condition(condition);
        CProduction_T* ifBranch = T("IDENT");
        CProduction_T* elseBranch = T("else");
        node->SetIfBranch(ifBranch);
        node->SetElseBranch(elseBranch);
        node->ResetToDefault();
        m_graph.Chain({node, T("y")});
        Scan({node, ifBranch, elseBranch, node->GetNextSibling()});
        return node;
    }
};

// IDENT fits only the IF branch while the condition denies it, so no branch can be taken. The
// message is recorded and Run returns normally although exceptions are on, and the setting must
// still be on afterwards. State 10 stops the parse, so not even y is accepted.
TEST_F(IfTest, AFalseConditionBeforeAnIfTokenIsRecordedEvenWithExceptionsOn)
{
    IfWithCode* node = Build("false");
    Start("IDENT y", true);
    Run(node);
    EXPECT_EQ(Recorded(),
              (std::vector<std::string>{
                  "37 Error in IF-structure of \"Stmt\":\nThe Condition is false.\nThe expected "
                  "token IDENT matches the IF-branch and doesn't match the ELSE-branch"}));
    EXPECT_TRUE(m_state->GetUseExcept());
    EXPECT_EQ(m_state->GetState(), 10);
    EXPECT_TRUE(EventsOf("accept").empty());
}

// The condition is "true" on purpose: were it consulted, it would speak for the IF branch. The
// token else fits the ELSE branch alone, which settles the choice, and no condition event appears.
TEST_F(IfTest, BeforeAnElseTokenTheConditionNeverRuns)
{
    IfWithCode* node = Build("true");
    Start("else y");
    Run(node);
    EXPECT_TRUE(EventsOf("enter condition").empty());
    EXPECT_EQ(EventsOf("accept"),
              (std::vector<std::string>{"accept else 12 0 0 4 0", "accept y 10 4 5 6 0"}));
}

// A token of the IF branch does need the condition, and it must be evaluated exactly once, as a
// second run would repeat any effect its code has.
TEST_F(IfTest, ATrueConditionTakesTheIfBranch)
{
    IfWithCode* node = Build("true");
    Start("IDENT y");
    Run(node);
    EXPECT_EQ(EventsOf("enter condition").size(), 1u);
    EXPECT_EQ(EventsOf("accept IDENT").size(), 1u);
    EXPECT_EQ(EventsOf("accept y").size(), 1u);
}

// The current a lets the loop begin a pass, but the false condition takes nothing and there is no
// ELSE branch. As the token is still the same, the loop must end after this one pass and leave a
// to the terminal behind it. Judging by FIRST alone, it would begin again without end.
TEST_F(StepTest, ALoopOverAnIfThatTakesNothingEnds)
{
    // ( IF (false) a END )* a
    auto* node = m_graph.Make<IfWithCode>(0, m_graph.Head("P"), "false");
    node->Condition("false");
    CProduction_T* inner = T("a");
    node->SetIfBranch(inner);
    auto* loop = m_graph.Make<CProduction_OREP>(node, 0, nullptr, ENodeKind::OREP);
    loop->SetName("OptRep0_of_P");
    loop->ResetToDefault();
    First(loop, {kA});
    CProduction* first = m_graph.Chain({loop, T("a")});
    Scan({loop, node, inner, first->GetNextSibling()});
    Start("a");
    Run(first);
    EXPECT_EQ(EventsOf("begin").size(), 1u);
    EXPECT_EQ(EventsOf("accept a").size(), 1u);
    EXPECT_TRUE(m_state->IsLastAtEnd());
}

// Loops whose pass consumes nothing end instead of repeating it for ever.
struct SSpinRow {
    // The factory receives the body ready-made, so each row only chooses the loop around it. The
    // anyBody flag also selects the input: empty for ANY, "a" for the action.
    const char* name;
    std::function<CProduction*(CGraphBuilder&, CProduction* body)> make;
    bool anyBody;  // the body is ANY at the input end, else an action
};

class SpinTest : public StepTest, public ::testing::WithParamInterface<SSpinRow> {};

TEST_P(SpinTest, APassThatConsumesNothingEndsTheLoop)
{
    const SSpinRow& row = GetParam();
    CProduction* body = nullptr;
    if (row.anyBody) {
        auto* any = m_graph.Make<CProduction_ANY>(0, nullptr, "ANY20");
        any->SetSym(20);
        // Lets the ANY node begin at the end of the input, where there is nothing left to consume.
        First(any, {morva::kTokenEof});
        body = any;
    } else {
        body = m_graph.Make<CProduction_SEM>(0, nullptr, "");
    }
    body->SetNextScanner(m_scanner);
    CProduction* loop = row.make(m_graph, body);
    loop->ResetToDefault();
    // Both possible current tokens are in FIRST, a for the action body and the end of input for
    // ANY. The token test therefore keeps saying yes, and only the missing progress can end the
    // loop.
    First(loop, {kA, morva::kTokenEof});
    loop->SetNextScanner(m_scanner);
    Start(row.anyBody ? "" : "a");
    Run(loop);
    // The loop has to end by itself and not through an error that stops the state. The limit of
    // two begin events leaves room for a loop that notices the standstill only on its second pass.
    EXPECT_TRUE(m_state->CanContinue());
    EXPECT_LE(EventsOf("begin").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Spins, SpinTest,
    ::testing::Values(SSpinRow{"OREP",
                               [](CGraphBuilder& g, CProduction* body) -> CProduction* {
                                   return g.Make<CProduction_OREP>(body, 0, nullptr,
                                                                   ENodeKind::OREP);
                               },
                               false},
                      SSpinRow{"REP",
                               [](CGraphBuilder& g, CProduction* body) -> CProduction* {
                                   return g.Make<CProduction_REP>(body, 0, nullptr, ENodeKind::REP);
                               },
                               false},
                      SSpinRow{"OpenCOUNT",
                               [](CGraphBuilder& g, CProduction* body) -> CProduction* {
                                   // A minimum of 0 and no maximum keep the counter from ending or
                                   // failing the repetition, so it depends on the progress check
                                   // like the others.
                                   return g.Make<CProduction_COUNT>(body, 0, nullptr, 0u,
                                                                    CProduction_COUNT::kNoMaximum,
                                                                    ENodeKind::COUNT);
                               },
                               false},
                      SSpinRow{"AnyStarAtTheEnd",
                               [](CGraphBuilder& g, CProduction* body) -> CProduction* {
                                   return g.Make<CProduction_OREP>(body, 0, nullptr,
                                                                   ENodeKind::OREP);
                               },
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

// The OPT node is reported twice, with phase 0 when it is entered and phase 2 when its body is
// done, while the terminals appear once with phase 1, each before its token.
TEST_F(StepTest, TheObserverFollowsTheGraphPhaseByPhase)
{
    CProduction_T* a = T("a");
    CProduction* first = LoopThenB<CProduction_OPT>(*this, m_graph, a, T("b"), "Opt0_of_P");
    First(first, {kA});
    Scan({first, a, first->GetNextSibling()});
    Start("a b");
    Run(first);
    std::vector<std::string> observed;
    // Searching backwards from position 0 is a starts-with test. It keeps node and token events in
    // their order and drops accept, begin and end.
    for (const auto& event : Events())
        if (event.rfind("node", 0) == 0 || event.rfind("token", 0) == 0) observed.push_back(event);
    EXPECT_EQ(observed, (std::vector<std::string>{"node Opt0_of_P 0", "node a 1", "token a",
                                                  "node Opt0_of_P 2", "node b 1", "token b"}));
}

// In "a a" the second a is in FIRST as well, so without BREAK the loop would take it and leave
// nothing for the terminal behind. With it there is one pass, and the two accepted tokens come
// from the body and from that terminal.
TEST_F(StepTest, ABreakInTheBodyEndsTheLoopAfterThatPass)
{
    auto* brk = m_graph.Make<CProduction_BR>(0, nullptr, "BREAK", false, true);
    CProduction_T* a = T("a");
    CProduction* body = m_graph.Chain({a, brk});
    auto* loop = m_graph.Make<CProduction_OREP>(body, 0, nullptr, ENodeKind::OREP);
    loop->SetName("OptRep0_of_P");
    loop->ResetToDefault();
    First(loop, {kA});
    CProduction* first = m_graph.Chain({loop, T("a")});
    Scan({loop, a, first->GetNextSibling()});
    Start("a a");
    Run(first);
    EXPECT_EQ(EventsOf("begin").size(), 1u);
    EXPECT_EQ(EventsOf("accept a").size(), 2u);
    // The loop must clear the break mark it has obeyed, or a loop around it would end as well.
    EXPECT_FALSE(m_state->GetBreak());
}

}  // namespace
}  // namespace steptest
