// Productions at run time: the start of a run with its events, calls with
// their rule records, parameter scopes and return values, inclusions, the
// terminal's member function, and recursion that the input drives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/mverrordata.h"
#include "foundation/whaterror.h"
#include "grammar/exprprodimpl.h"
#include "grammar/tests/step_fixture.h"
#include "grammar/tokenfunction.h"
#include "interpreter/machinecallable.h"
#include "interpreter/memberfunctionimpl.h"
#include "runtime/message.h"

namespace steptest {
namespace {

constexpr int32_t kC = 13;      // the inclusion's word
constexpr int32_t kOpen = 14;   // "("
constexpr int32_t kClose = 15;  // ")"

// The plug-in whose messages the production callbacks count.
CMVParseStatePlugin* g_plugin = nullptr;

std::string AfterMessages()
{
    return " after " + std::to_string(g_plugin->MessagesEnd() - g_plugin->MessagesBegin());
}
void OnEnterProduction(const char* name, int32_t number)
{
    Events().push_back("enter " + std::string(name) + " " + std::to_string(number) +
                       AfterMessages());
}
void OnExitProduction() { Events().push_back("exit" + AfterMessages()); }

// A token function in script code, made of the interpreter's pieces: its
// body and declarations separated and parsed into a machine of its own.
// Options: interpretable and exportable.
class CScriptFunction : public CTokenFunction {
public:
    CScriptFunction(std::string body, std::string params, std::string returntype)
        : m_body(std::move(body)), m_params(std::move(params)), m_returntype(std::move(returntype))
    {}
    bool ParseMachine(CMVErrorData* errors, const std::string& name, int32_t offset,
                      CItp_PStatePlugin* oracle, bool pieces) override
    {
        m_code = std::make_unique<CMemberFunctionImpl>(0x1 | 0x40 | 0x80, 1, errors);
        bool parsed =
            m_code->SeparateTextCode(m_body.data(), m_body.data() + m_body.size(), name, 0);
        parsed = m_code->SeparateParamDeclCode(m_params, name, 0) && parsed;
        parsed = m_code->SeparateReturnTypeCode(m_returntype, name, 0) && parsed;
        parsed = m_code->ParseParamDecl(&m_machine, name, 0, oracle) && parsed;
        m_code->ParseReturntype(&m_machine, name, 0, oracle);
        parsed = m_code->ParseMachine(&m_machine, name, offset, oracle, pieces) && parsed;
        m_machine.SetParsed(parsed);
        return parsed;
    }
    bool ParseParamDecl(CMVMachineCallable* machine, const std::string& name, int32_t offset,
                        CItp_PStatePlugin* oracle) override
    {
        return m_code && m_code->ParseParamDecl(machine, name, offset, oracle);
    }
    // The run asks neither the types nor the return type.
    bool CheckTypes(itp::CScopeBase*) override { return false; }
    void CheckParamTypes(itp::CScopeBase*, CMVMachine*, const std::string&, int32_t) override {}
    itp::CVariable GetReturntype() override { return itp::CVariable(); }
    itp::CVariable Execute(itp::CScopeBase* scope) override { return m_machine.Execute(scope); }

private:
    std::string m_body, m_params, m_returntype;
    std::unique_ptr<CMemberFunctionImpl> m_code;
    CMVMachineCallable m_machine;
};

// A machine whose scope stack a test can count.
class CountingMachine : public CMVMachineCallable {
public:
    std::size_t Depth() const { return ScopeDepth(); }
};

// A node kind whose callable machine the test fills as the compilation would.
template <class Node>
class Callable : public Node {
public:
    using Node::Node;
    CountingMachine& Machine()
    {
        if (!this->m_pMachine) this->m_pMachine = new CountingMachine();
        return static_cast<CountingMachine&>(*this->m_pMachine);
    }
};
using CallNode = Callable<CProduction_NT>;
using Terminal = Callable<CProduction_T>;

// Hears the rule record each production begins under: "rule <name> <mode>",
// and the depth of one machine's scope stack when a production begins.
class RuleObserver : public RecordingObserver {
public:
    void OnNode(CProduction* node, int32_t phase) override
    {
        RecordingObserver::OnNode(node, phase);
        if (node->GetType() != ENodeKind::Link || phase != kBegin || !state) return;
        if (!state->RuleEndStack().empty())
            Events().push_back("rule " + node->GetName() + " " +
                               std::to_string(state->RuleEndStack().back().ruleEnd));
        if (counted) Events().push_back("scopes " + std::to_string(counted->Depth()));
    }
    CMVStepState* state = nullptr;
    const CountingMachine* counted = nullptr;
};

class CallTest : public StepTest {
protected:
    CallTest()
    {
        m_tokens.Add("c", kC);
        m_tokens.Add("(", kOpen);
        m_tokens.Add(")", kClose);
        m_scanner = m_tokens.Scanner();
        m_inclusionWords.Add("c", kC);
        g_plugin = &m_plugin;
    }
    CMVStepState& Begin(const std::string& input, bool useExcept = true)
    {
        CMVStepState& state = Start(input, useExcept);
        state.SetOnEnterProduction(&OnEnterProduction);
        state.SetOnExitProduction(&OnExitProduction);
        m_rules.state = &state;
        state.SetStepObserver(&m_rules);
        return state;
    }

    // A production `name` (rule number `number`) over the chain `body`.
    CProduction_LINK* Production(const std::string& name, CProduction* body, int32_t number = 0)
    {
        CProduction_LINK* head = m_graph.Head(name);
        head->SetSym(number);
        head->SetFirstChild(body);
        head->SetNextScanner(m_scanner);
        return head;
    }
    CallNode* Call(CProduction_LINK* callee)
    {
        auto* call = m_graph.Make<CallNode>(0, callee, callee->GetName());
        call->SetFirstChild(callee);
        call->SetNextScanner(m_scanner);
        return call;
    }
    CProduction_T* Word(const char* word)
    {
        CProduction_T* node = T(word);
        node->SetNextScanner(m_scanner);
        return node;
    }
    // An action whose code is parsed and checked in the fixture's scope.
    CProduction_SEM* Action(const std::string& code)
    {
        auto* action = m_graph.Make<WithCode<CProduction_SEM>>(0, nullptr, code);
        action->Code(code);
        itp::CScopeBlock check(m_scope.get());  // declares nothing in the running scope
        action->GetMachine()->CheckBodyTypes(&check);
        return action;
    }
    // Defines the script function `name` (no parameters, void) with `body`.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): name then body, as a definition reads
    void Function(const std::string& name, const std::string& body)
    {
        auto machine = std::make_unique<CMVMachineCallable>();
        machine->Parse(body, nullptr);
        machine->ParseReturntypeDecls("", nullptr);
        machine->CheckBodyTypes(m_scope.get());
        machine->ExecuteFuncdef(name, m_scope.get());
        m_functions.push_back(std::move(machine));
    }
    // An int variable `name` in the fixture's scope.
    void Variable(const std::string& name)
    {
        CMVMachine zero;
        zero.ParseExpression("0", nullptr);
        zero.CheckBodyTypes(m_scope.get());
        m_scope->AddMember(name, zero.Execute(m_scope.get()));
    }
    // The inclusion node of production C ::= "c" (action), found by the
    // main scanner wherever a "c" stands.
    Callable<CProduction_INCL>* Inclusion(const std::string& action)
    {
        CProduction* body = Word("c");
        if (!action.empty()) body = m_graph.Chain({body, Action(action)});
        CProduction_LINK* head = Production("C", body, 3);
        auto* inclusion = m_graph.Make<Callable<CProduction_INCL>>(0, head, "C");
        inclusion->SetNextScanner(m_inclusionWords.Scanner());
        m_scanner->SetInclusion(inclusion);
        return inclusion;
    }
    std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        for (const auto* m = m_plugin.MessagesBegin(); m != m_plugin.MessagesEnd(); ++m)
            texts.push_back(m->GetText());
        return texts;
    }
    static std::vector<std::string> Only(std::initializer_list<const char*> prefixes)
    {
        std::vector<std::string> found;
        for (const auto& event : Events())
            for (const char* prefix : prefixes)
                if (event.rfind(prefix, 0) == 0) found.push_back(event);
        return found;
    }

    CWordTokens m_inclusionWords;
    RuleObserver m_rules;
    std::vector<std::unique_ptr<CMVMachineCallable>> m_functions;
};

TEST_F(CallTest, AStartProductionRaisesTheDocumentAndProductionEventsInOrder)
{
    Function("OnBeginDocument", "xState.AddMessage(\"begin\");");
    Function("OnEndDocument", "xState.AddMessage(\"end\");");
    Inclusion("xState.AddMessage(\"inclusion\");");
    CProduction_LINK* start = Production("S", Word("a"), 4);
    start->SetIsStartRule(true);
    Begin("a c");
    start->Step(*m_state, m_scope.get(), true);
    // The inclusion after the last token runs after the exit event, before
    // "OnEndDocument".
    EXPECT_EQ(
        Only({"enter", "exit", "accept"}),
        (std::vector<std::string>{"enter S 4 after 1", "accept a 7 0 0 1 0", "exit after 1",
                                  "enter C 3 after 1", "accept c 13 1 2 3 0", "exit after 2"}));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"begin", "inclusion", "end"}));
    EXPECT_FALSE(start->GetIsStartRule());
    EXPECT_TRUE(m_state->RuleEndStack().empty());
}

TEST_F(CallTest, AStartProductionCalledFromItsOwnGraphIsAnOrdinaryCall)
{
    Function("OnBeginDocument", "xState.AddMessage(\"begin\");");
    auto* alt = m_graph.Make<CProduction_ALT>(0, nullptr);
    CProduction_LINK* start = Production("S", alt, 4);
    CProduction* again = m_graph.Chain({Word("a"), Call(start)});
    CProduction* last = Word("b");
    last->SetSourcePosition(1);
    alt->AddAlt(again);
    alt->AddAlt(last);
    alt->AddAlternative(again, Set({kA}));
    alt->AddAlternative(last, Set({kB}));
    First(alt, {kA, kB});
    start->SetIsStartRule(true);
    Begin("a a b");
    start->Step(*m_state, m_scope.get(), true);
    EXPECT_EQ(
        Only({"enter", "exit"}),
        (std::vector<std::string>{"enter S 4 after 1", "enter S 4 after 1", "enter S 4 after 1",
                                  "exit after 1", "exit after 1", "exit after 1"}));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"begin"}));
}

TEST_F(CallTest, AProductionInASubStateRaisesNoEvents)
{
    CProduction_LINK* q = Production("Q", Word("a"), 2);
    CProduction* call = Call(q);
    Begin("a");
    CMVLAParseState<char> ahead(*m_state);
    ahead.SetOnEnterProduction(&OnEnterProduction);
    ahead.SetOnExitProduction(&OnExitProduction);
    ahead.SetScanner(m_scanner, 0, nullptr);
    ahead.GetNext(0);
    call->Step(ahead, m_scope.get(), true);
    EXPECT_TRUE(Only({"enter", "exit"}).empty());
    EXPECT_TRUE(ahead.IsLastAtEnd());
}

TEST_F(CallTest, CallsEnterModeOneAtTheRuleEndAndZeroElsewhereInclusionsTwo)
{
    Inclusion("");
    CProduction_LINK* q = Production("Q", Word("b"));
    CProduction_LINK* r = Production("R", Word("x"));
    CProduction* inner = Call(q);
    CProduction* last = Call(r);
    CStepAccess::SetAtRuleEnd(*last, true);
    CProduction* first = m_graph.Chain({Word("a"), inner, last});
    Begin("a c b x");
    Run(first);
    EXPECT_EQ(Only({"rule"}), (std::vector<std::string>{"rule C 2", "rule Q 0", "rule R 1"}));
    EXPECT_TRUE(m_state->RuleEndStack().empty());
    EXPECT_TRUE(m_state->IsLastAtEnd());
}

// P(int n) ::= "a" P(n + 1) | "b" {= out << n; =}, entered as P(0).
class RecursionTest : public CallTest {
protected:
    CProduction* Build()
    {
        auto* alt = m_graph.Make<CProduction_ALT>(0, nullptr);
        m_p = Production("P", alt, 1);
        // P's declaration gives the check scope its parameter.
        m_decls.ParseParamDecls("int n", nullptr);
        itp::CScopeLocal check(CMVMachine::StaticGetClassScope());
        m_decls.DefaultParamsToScope(&check);
        m_inner = Call(m_p);
        m_inner->Machine().ParseParamDecls("int n", nullptr);
        m_inner->Machine().ParseParamExprs("n + 1", "P", true, nullptr);
        m_inner->Machine().CheckParamTypes(&check, "P");
        auto* show = m_graph.Make<WithCode<CProduction_SEM>>(0, nullptr, "out << n;");
        show->Code("out << n;");
        show->GetMachine()->CheckBodyTypes(&check);
        CProduction* again = m_graph.Chain({Word("a"), m_inner});
        CProduction* last = m_graph.Chain({Word("b"), show});
        last->SetSourcePosition(1);
        alt->AddAlt(again);
        alt->AddAlt(last);
        alt->AddAlternative(again, Set({kA}));
        alt->AddAlternative(last, Set({kB}));
        First(alt, {kA, kB});
        CStepAccess::SetGenError(*alt, true);
        CallNode* outer = Call(m_p);
        outer->Machine().ParseParamDecls("int n", nullptr);
        outer->Machine().ParseParamExprs("0", "P", true, nullptr);
        outer->Machine().CheckParamTypes(m_scope.get(), "P");
        m_outer = outer;
        m_rules.counted = &m_inner->Machine();
        return outer;
    }
    CountingMachine m_decls;
    CProduction_LINK* m_p = nullptr;
    CallNode* m_inner = nullptr;
    CallNode* m_outer = nullptr;
};

TEST_F(RecursionTest, ThreeDeepLeaveTheCallsScopeStackAsBefore)
{
    CProduction* first = Build();
    Begin("a a a b");
    const itp::CVariable result = Run(first);
    EXPECT_EQ(m_out.str(), "3");
    // The inner call's stack holds one scope per activation while it runs.
    EXPECT_EQ(Only({"scopes"}),
              (std::vector<std::string>{"scopes 0", "scopes 1", "scopes 2", "scopes 3"}));
    EXPECT_EQ(m_inner->Machine().Depth(), 0u);
    EXPECT_EQ(m_outer->Machine().Depth(), 0u);
    EXPECT_TRUE(m_state->RuleEndStack().empty());
    // A call without return machine has no value of its own.
    EXPECT_EQ(result.GetValType(), 0);
}

TEST_F(RecursionTest, AParseErrorInsideLeavesNoScopeAndNoRuleRecordBehind)
{
    for (bool useExcept : {true, false}) {
        SCOPED_TRACE(useExcept ? "thrown" : "recorded");
        CProduction* first = Build();
        Begin("a a a x", useExcept);
        if (useExcept) {
            EXPECT_THROW(Run(first), morva::CMV_ParseError);
        } else {
            Run(first);
            EXPECT_TRUE(m_state->IsStopped());
        }
        EXPECT_EQ(m_inner->Machine().Depth(), 0u);
        EXPECT_EQ(m_outer->Machine().Depth(), 0u);
        EXPECT_TRUE(m_state->RuleEndStack().empty());
    }
}

TEST_F(RecursionTest, ALookAheadEvaluatesNoArgument)
{
    CProduction* first = Build();
    m_rules.counted = &m_outer->Machine();
    Begin("a a b");
    CMVLAParseState<char> ahead(*m_state);
    ahead.SetScanner(m_scanner, 0, nullptr);
    ahead.GetNext(0);
    m_rules.state = &ahead;
    first->Step(ahead, m_scope.get(), false);
    EXPECT_FALSE(ahead.IsStopped());
    EXPECT_TRUE(ahead.IsLastAtEnd());
    for (const std::string& depth : Only({"scopes"})) EXPECT_EQ(depth, "scopes 0");
    EXPECT_EQ(Only({"scopes"}).size(), 3u);
}

TEST_F(CallTest, AReturnInTheCalledProductionReachesTheActionWaitingBeforeTheCall)
{
    Variable("r");
    CProduction_LINK* q = Production("Q", m_graph.Chain({Word("b"), Action("return 5;")}));
    CProduction* first = m_graph.Chain({Action("r ="), Call(q), Word("y"), Action("out << r;")});
    Begin("b y");
    Run(first);
    // Q's value went to the waiting action; the caller went on with "y".
    EXPECT_EQ(m_out.str(), "5");
    EXPECT_TRUE(m_state->IsLastAtEnd());
}

// A `return` inside a structure of the called production ends the pass, the
// structure and the production's chain; its value still reaches the action
// waiting before the call, and the caller goes on after the call.
TEST_F(CallTest, AReturnInsideAStructureOfTheCalleeReachesTheWaitingAction)
{
    struct SRow {
        const char* name;
        ENodeKind kind;
    };
    for (const SRow& row : {SRow{"option", ENodeKind::OPT}, SRow{"loop", ENodeKind::OREP}}) {
        SCOPED_TRACE(row.name);
        Events().clear();
        m_out.str("");
        m_scope = std::make_unique<itp::CScopeLocal>(CMVMachine::StaticGetClassScope());
        Variable("r");
        CProduction* body = m_graph.Chain({Word("b"), Action("return 7;")});
        CProduction* structure =
            row.kind == ENodeKind::OPT
                ? static_cast<CProduction*>(m_graph.Make<CProduction_OPT>(body, 0, nullptr))
                : m_graph.Make<CProduction_OREP>(body, 0, nullptr, ENodeKind::OREP);
        structure->SetName("Structure_of_Q");
        structure->ResetToDefault();
        First(structure, {kB});
        Scan({structure});
        // "x" after the structure is never reached: the return ended the chain.
        CProduction_LINK* q = Production("Q", m_graph.Chain({structure, Word("x")}));
        CProduction* first =
            m_graph.Chain({Action("r ="), Call(q), Word("y"), Action("out << r;")});
        Begin("b y");
        Run(first);
        EXPECT_EQ(m_out.str(), "7");
        EXPECT_TRUE(Only({"accept x"}).empty());
        EXPECT_TRUE(m_state->IsLastAtEnd());
        EXPECT_TRUE(m_state->RuleEndStack().empty());
    }
}

TEST_F(CallTest, TwoInclusionsInARowRunAndTheInterruptedNodeGoesOn)
{
    CProduction_INCL* inclusion = Inclusion("xState.AddMessage(\"inclusion\");");
    // Even aimed at a node, the inclusion steps no next sibling of its own.
    inclusion->SetNextSibling(Word("x"));
    CProduction* first = m_graph.Chain({Word("a"), Word("b")});
    Begin("a c c b");
    Run(first);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"inclusion", "inclusion"}));
    EXPECT_EQ(Only({"accept"}),
              (std::vector<std::string>{"accept a 7 0 0 1 0", "accept c 13 1 2 3 0",
                                        "accept c 13 3 4 5 0", "accept b 8 5 6 7 0"}));
    EXPECT_TRUE(Only({"node x"}).empty());
    EXPECT_TRUE(m_state->RuleEndStack().empty());
    EXPECT_TRUE(m_state->IsLastAtEnd());
}

TEST_F(CallTest, ATerminalsMemberFunctionRunsAndItsValueIsHandedOn)
{
    Variable("r");
    CMVErrorData errors;
    CScriptFunction function("return k * 2;", "int k", "int");
    ASSERT_TRUE(function.ParseMachine(&errors, "b", 0, nullptr, false)) << errors.GetErrorCount();
    auto* b = m_graph.Make<Terminal>(0, nullptr, "b", ENodeKind::T);
    b->SetSym(kB);
    b->SetNextScanner(m_scanner);
    b->SetMemberFunction(&function);
    ASSERT_TRUE(function.ParseParamDecl(&b->Machine(), "b", 0, nullptr));
    b->Machine().ParseParamExprs("21", "b", true, nullptr);
    b->Machine().CheckParamTypes(m_scope.get(), "b");
    CProduction* first = m_graph.Chain({Action("r ="), b, Action("out << r;")});
    Begin("b");
    Run(first);
    EXPECT_EQ(m_out.str(), "42");
    EXPECT_EQ(b->Machine().Depth(), 0u);
}

// P ::= "(" P ")" | "x": the input decides how deep the calls nest.
class DeepTest : public CallTest {
protected:
    CProduction_LINK* Build()
    {
        auto* alt = m_graph.Make<CProduction_ALT>(0, nullptr);
        CProduction_LINK* p = Production("P", alt, 1);
        // Every call has its machine, as the compilation gives it one: in a
        // main parse each called production runs in a scope of its own.
        CallNode* inner = Call(p);
        inner->Machine();
        CProduction* nested = m_graph.Chain({Word("("), inner, Word(")")});
        CProduction* last = Word("x");
        last->SetSourcePosition(1);
        alt->AddAlt(nested);
        alt->AddAlt(last);
        alt->AddAlternative(nested, Set({kOpen}));
        alt->AddAlternative(last, Set({kX}));
        First(alt, {kOpen, kX});
        return p;
    }
};

// A nesting error of the run: the count's text, or the stack's where the
// stack runs low first (as under a sanitizer).
bool IsRuleNestingText(const std::string& text)
{
    return text.find("too many nested") != std::string::npos &&
           (text.find("(limit is ") != std::string::npos ||
            text.find("(the thread's stack is exhausted)") != std::string::npos);
}

TEST_F(DeepTest, AMillionOpeningBracketsAreAParseErrorNotACrash)
{
    CProduction_LINK* p = Build();
    const std::string input(1000000, '(');
    CallNode* call = Call(p);
    call->Machine();
    Begin(input, true);
    m_state->SetStepObserver(nullptr);
    try {
        Run(call);
        ADD_FAILURE() << "no parse error";
    } catch (const morva::CMV_ParseError& error) {
        EXPECT_TRUE(IsRuleNestingText(error.GetText())) << error.GetText();
    }
    EXPECT_TRUE(m_state->RuleEndStack().empty());

    Begin(input, false);
    m_state->SetStepObserver(nullptr);
    Run(call);
    EXPECT_TRUE(m_state->IsStopped());
    ASSERT_EQ(Recorded().size(), 1u);
    EXPECT_TRUE(IsRuleNestingText(Recorded().front())) << Recorded().front();
}

TEST_F(DeepTest, InALookAheadTheyAnswerFalse)
{
    CProduction_LINK* p = Build();
    const std::string input(1000000, '(');
    Begin(input, true);
    m_state->SetStepObserver(nullptr);
    CMVLAParseState<char> ahead(*m_state);
    const itp::CVariable result = p->Start(ahead, m_scope.get(), false, true);
    EXPECT_FALSE(result.AsBoolean());
    EXPECT_TRUE(ahead.IsStopped());
}

// Q ::= "a" "b", called from script code as the interpreter plug-in calls
// it: a state made by the production object, the production run on it, the
// state deleted.
struct SScriptCallRow {
    const char* name;
    const char* input;
    bool matches;
};

class ScriptCallTest : public CallTest, public ::testing::WithParamInterface<SScriptCallRow> {
protected:
    CProduction_LINK* Q() { return Production("Q", m_graph.Chain({Word("a"), Word("b")}), 2); }
};

TEST_P(ScriptCallTest, ALookAheadKeepsTheStatesNamesAndScanPosition)
{
    const SScriptCallRow& row = GetParam();
    CProduction_LINK* q = Q();
    Begin(row.input);
    m_state->SetBranchName("Branch");
    CExprProdImpl production(q, m_state.get());
    auto* ahead = static_cast<CMVStepState*>(production.NewParseState(m_scope.get()));
    const auto scanned = ahead->LastEnd() - ahead->Begin();
    const itp::CVariable result = production.Eval(m_scope.get(), true);
    EXPECT_EQ(result.AsBoolean(), row.matches);
    EXPECT_STREQ(ahead->CurrentProductionName(), "P");
    EXPECT_STREQ(ahead->CurrentBranchName(), "Branch");
    EXPECT_EQ(ahead->LastEnd() - ahead->Begin(), scanned);
    production.DelParseState();
    EXPECT_TRUE(m_plugin.GetUseExcept());
    EXPECT_FALSE(m_plugin.HasMessages());
}

TEST_P(ScriptCallTest, ASubParseAnswersFalseWhenStoppedAndKeepsOnlyEarlierMessages)
{
    const SScriptCallRow& row = GetParam();
    CProduction_LINK* q = Q();
    Begin("y");
    m_plugin.AddMessage(morva::CMV_Warning("earlier", 0, 0, "", "", 0));
    CExprProdImpl production(q, m_state.get());
    const std::string text = row.input;
    production.NewParseState(text.data(), text.data() + text.size(), m_scope.get());
    const itp::CVariable result = production.Eval(m_scope.get(), false);
    EXPECT_EQ(result.AsBoolean(), row.matches);
    production.DelParseState();
    EXPECT_EQ(Messages(), std::vector<std::string>{"earlier"});
    EXPECT_TRUE(m_plugin.GetUseExcept());
    EXPECT_STREQ(m_state->CurrentProductionName(), "P");
}

INSTANTIATE_TEST_SUITE_P(Calls, ScriptCallTest,
                         ::testing::Values(SScriptCallRow{"Matches", "a b", true},
                                           SScriptCallRow{"TrailingBlanks", "a b  ", true},
                                           SScriptCallRow{"Mismatch", "a x", false},
                                           SScriptCallRow{"StopsEarly", "a", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallTest, LeftoverInputAfterAScriptCalledProductionIsIncompleteIgnorableBlanksAreNot)
{
    CProduction_LINK* q = Production("Q", Word("a"), 2);
    Begin("a  \n ");
    EXPECT_TRUE(q->Start(*m_state, m_scope.get(), true, true).AsBoolean());
    Begin("a b");
    try {
        q->Start(*m_state, m_scope.get(), true, true);
        ADD_FAILURE() << "no parse error";
    } catch (const morva::CMV_ParseError& error) {
        EXPECT_EQ(error.m_code, 38);
        EXPECT_STREQ(error.GetText(), "Incomplete parse");
    }
}

// Wants exceptions again once the production's rule has run, as an action
// may ask for: the errors recorded by then are thrown together.
class ExceptionsAtTheEnd : public RuleObserver {
public:
    void OnNode(CProduction* node, int32_t phase) override
    {
        RuleObserver::OnNode(node, phase);
        if (node->GetType() == ENodeKind::Link && phase == kEnd) plugin->UseExcept(true);
    }
    CMVParseStatePlugin* plugin = nullptr;
};

TEST_F(CallTest, TheErrorsRecordedSinceTheStartAreThrownInOneText)
{
    CProduction_LINK* q = Production(
        "Q",
        m_graph.Chain(
            {Action("xState.AddError(\"first\"); xState.AddWarning(\"warn\");"), Word("b")}),
        2);
    Begin("a", false);
    m_plugin.AddMessage(morva::CMV_Error("old", 0, 0, "", "", 0));
    ExceptionsAtTheEnd observer;
    observer.plugin = &m_plugin;
    m_state->SetStepObserver(&observer);
    try {
        q->Start(*m_state, m_scope.get(), true, true);
        ADD_FAILURE() << "no error";
    } catch (const CWhatError& error) {
        EXPECT_STREQ(error.what(), "first\n\"b\" expected in \"\"");
    }
}

// Script code calls Q ::= "a" "b" by name once the production is defined in
// its scope: as a look-ahead in a condition, as a sub-parser in a statement.
TEST_F(CallTest, ScriptCodeCallsADefinedProductionByName)
{
    auto* q = m_graph.Make<Callable<CProduction_LINK>>("Q", "");
    q->SetFirstChild(m_graph.Chain({Word("a"), Word("b")}));
    q->SetNextScanner(m_scanner);
    q->Machine().ParseReturntypeDecls("", nullptr);
    for (int definition = 1; definition <= 2; ++definition) {
        SCOPED_TRACE(definition);
        // Defined again (a new start scope): the old object goes, calls still work.
        Begin("a b");
        q->ExecuteProddef(m_scope.get(), m_state.get());
        m_out.str("");
        // In statements a sub-parser of the given text.
        CProduction* first = Action(
            "bool whole = Q(\"a b\"); bool part = Q(\"a x\");"
            "if (whole) out << \"parsed \"; if (!part) out << \"failed\";");
        itp::CScopeBlock block(m_scope.get());
        first->Step(*m_state, &block, true);
        EXPECT_EQ(m_out.str(), "parsed failed");
        // In a condition a look-ahead on the input.
        CMVMachine condition;
        condition.ParseExpression("Q()", nullptr);
        condition.CheckBodyTypes(m_scope.get());
        EXPECT_TRUE(condition.Execute(m_scope.get()).AsBoolean());
        EXPECT_FALSE(m_plugin.HasMessages());
        EXPECT_TRUE(m_plugin.GetUseExcept());
        EXPECT_EQ(m_state->LastEnd(), m_state->Begin()) << "the look-ahead consumed nothing";
    }
}

// What a call holds is given back when an exception leaves it: a failing
// argument, a failing member function, a parse error thrown in an inclusion.
TEST_F(CallTest, AnExceptionLeavingACallLeavesNoScopeAndNoRuleRecord)
{
    CProduction_LINK* q = Production("Q", Word("b"));
    CallNode* call = Call(q);
    call->Machine().ParseParamDecls("int n", nullptr);
    call->Machine().ParseParamExprs("1 / 0", "Q", true, nullptr);
    call->Machine().CheckParamTypes(m_scope.get(), "Q");
    Begin("b");
    EXPECT_ANY_THROW(Run(call));
    EXPECT_EQ(call->Machine().Depth(), 0u);
    EXPECT_TRUE(m_state->RuleEndStack().empty());

    CMVErrorData errors;
    CScriptFunction function("return k / 0;", "int k", "int");
    ASSERT_TRUE(function.ParseMachine(&errors, "b", 0, nullptr, false));
    auto* b = m_graph.Make<Terminal>(0, nullptr, "b", ENodeKind::T);
    b->SetSym(kB);
    b->SetNextScanner(m_scanner);
    b->SetMemberFunction(&function);
    ASSERT_TRUE(function.ParseParamDecl(&b->Machine(), "b", 0, nullptr));
    b->Machine().ParseParamExprs("1", "b", true, nullptr);
    b->Machine().CheckParamTypes(m_scope.get(), "b");
    Begin("b");
    EXPECT_ANY_THROW(Run(b));
    EXPECT_EQ(b->Machine().Depth(), 0u);

    auto* inclusion = Inclusion("");
    // The inclusion C ::= "c" "x" meets "b" after its "c".
    inclusion->GetLink()->GetFirstChild()->SetNextLast(Word("x"));
    CountingMachine& parameters = inclusion->Machine();
    CProduction* first = m_graph.Chain({Word("a"), Word("b")});
    Begin("a c b");
    EXPECT_THROW(Run(first), morva::CMV_ParseError);
    EXPECT_EQ(parameters.Depth(), 0u);
    EXPECT_TRUE(m_state->RuleEndStack().empty());
}

}  // namespace
}  // namespace steptest
