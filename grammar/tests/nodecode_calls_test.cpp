// The script code of terminals, production calls and production heads, and
// the type check through the structure nodes, with the real interpreter
// plug-in: where each fault lands in the user's rule text, what is parsed
// once, and which scopes the check runs in.
#include <gtest/gtest.h>

#include <string>

#include "foundation/mverrordata.h"
#include "grammar/production_alt.h"
#include "grammar/production_br.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_rep.h"
#include "grammar/production_sem.h"
#include "grammar/production_skip.h"
#include "grammar/production_t.h"
#include "grammar/tests/step_fixture.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/machine.h"
#include "interpreter/machinecallable.h"
#include "interpreter/mv_mverror.h"

namespace {

using steptest::StepTest;

// Builds small production graphs by hand and takes them through the two steps of script code:
// ParseMachine turns a node's text into interpreter code, then CheckTypes or StartCheckTypes walks
// the chain with the fixture's scope. A called head's declarations are parsed before the calls
// that use them, and a node's code before its check, since code that did not parse is not checked.
// Faults are collected in CMVErrorData, except a value that does not suit a waiting action, which
// arrives as a CICppError. Expected positions are a node's own position, or that plus an offset
// into its text.
constexpr int32_t kCodeField = 2;
constexpr int32_t kGrammarPage = 5;
constexpr int32_t kError = 1;
// Local options with Interpretable and Exportable: plain declaration text is
// both interpreted and exported, whatever the project's defaults.
constexpr uint32_t kInterpretedAndExported = 0x1 | 0x40 | 0x80;

// Graph and scope come from StepTest. The diagnostics pile up over all helpers of a test, so a
// test that counts faults in several rounds clears them in between.
class NodeCallCodeTest : public StepTest {
protected:
    // A head with declarations whose code is parsed as the compilation does
    // before any rule text is parsed.
    // Name, parameters, return type, as declared.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    CProduction_LINK* Declared(const std::string& name, const std::string& params,
                               const std::string& returntype)
    {
        auto* head = m_graph.Head(name);
        // The options decide how plain declaration text is split, so they are set before
        // ParseMachine does the splitting.
        head->SetOptions(kInterpretedAndExported);
        head->SetParams(params);
        head->SetReturntype(returntype);
        EXPECT_TRUE(head->ParseMachine(&m_diagnostics, nullptr, false)) << Diagnostics();
        return head;
    }
    // A call of `callee` at `position` in the rule of `caller`.
    CProduction_NT* CallIn(CProduction_LINK* caller, CProduction_LINK* callee, int32_t position,
                           const std::string& arguments)
    {
        auto* call = m_graph.Call(callee, position);
        // The parent link gives the rule name that faults are reported under. ParseMachine also
        // treats a call differently when caller and callee are the same head.
        call->SetParentLink(caller);
        // With no arguments nothing is set, and the call stays one written without brackets, for
        // which HasParameterExpr answers false.
        if (!arguments.empty()) call->SetParameterExpr(arguments, true, false, &m_diagnostics);
        return call;
    }
    // Parses the code at once so that a later check has something to walk. Code with a syntax
    // error fails the test here; faults meant for the type check must therefore parse.
    CProduction_SEM* Action(CProduction_LINK* head, int32_t position, const std::string& code)
    {
        auto* action = m_graph.Make<CProduction_SEM>(position, head, code);
        action->SetInterpretable(true);
        EXPECT_TRUE(action->ParseMachine(&m_diagnostics, nullptr, false)) << Diagnostics();
        return action;
    }
    // Only stores the action text; unlike Action(), it leaves the parsing to the test.
    CProduction_T* Token(CProduction_LINK* head, int32_t position, const std::string& action = "")
    {
        auto* node = m_graph.Terminal("a", steptest::kA, position, head);
        node->SetActionText(action);
        return node;
    }
    // The type check of a chain as its production starts it.
    itp::CVariable Check(CProduction* first, bool& ok, uint8_t returnType = 0)
    {
        // A failed check leaves ok false, and tests pass the same variable to several checks, so
        // each one starts from true.
        ok = true;
        return first->CheckTypes(m_scope.get(), returnType, ok);
    }
    // Gives one "text@position" line for each fault, to be printed when an assertion fails.
    std::string Diagnostics() const
    {
        std::string all;
        for (int32_t i = 0; i < m_diagnostics.GetErrorCount(); ++i)
            all += m_diagnostics.GetError(i).GetErrorString() + "@" +
                   std::to_string(m_diagnostics.GetError(i).GetStartPos()) + "\n";
        return all;
    }

    CMVErrorData m_diagnostics;
};

// ---- terminals ----

TEST_F(NodeCallCodeTest, TransitionalActionNamingAnOutputOrTokenFunctionIsRefused)
{
    // A plain substring search: a longer word or a comment counts as well.
    for (const char* action : {"Indent(2);", "Redirect(\"out.txt\");", "ClearTokens();",
                               "int myIndentLevel = 1;", "int n = 1; // Redirect later"}) {
        SCOPED_TRACE(action);
        // A collector for each action keeps the expected count at one; the fixture's own would add
        // up over the loop.
        CMVErrorData diagnostics;
        CProduction_T* node = Token(m_graph.Head("P"), 17, action);
        EXPECT_FALSE(node->ParseScannerAction(&diagnostics, nullptr, false));
        ASSERT_EQ(diagnostics.GetErrorCount(), 1);
        const CMVError& error = diagnostics.GetError(0);
        EXPECT_EQ(error.GetErrorString(), "A function cannot be used as transitional action");
        EXPECT_EQ(error.GetRulename(), "P");
        // Start and end are both the token's position: the fault is placed at the node and not at
        // the word found inside the action text.
        EXPECT_EQ(error.GetStartPos(), 17);
        EXPECT_EQ(error.GetEndPos(), 17);
        EXPECT_EQ(error.GetField(), kCodeField);
        EXPECT_EQ(error.GetPage(), kGrammarPage);
        EXPECT_EQ(error.GetDgnLevel(), kError);
        // Refused before anything is made for it; the virtual form says the same.
        EXPECT_EQ(node->GetMachine(), nullptr);
        EXPECT_FALSE(node->ParseMachine(&diagnostics, nullptr, false));
    }
}

TEST_F(NodeCallCodeTest, TerminalActionParsesOnceIntoItsMachine)
{
    CProduction_T* node = Token(m_graph.Head("P"), 3, "int n = 1;");
    ASSERT_TRUE(node->ParseMachine(&m_diagnostics, nullptr, false)) << Diagnostics();
    CMVMachine* machine = node->GetMachine();
    ASSERT_NE(machine, nullptr);
    EXPECT_TRUE(node->ParseMachine(&m_diagnostics, nullptr, false));
    // The same pointer after the second call shows that the machine was kept and not built anew.
    EXPECT_EQ(node->GetMachine(), machine);
    // A terminal without any code needs nothing and answers true.
    CProduction_T* plain = Token(m_graph.Head("P"), 5);
    EXPECT_TRUE(plain->ParseMachine(&m_diagnostics, nullptr, false));
    EXPECT_EQ(plain->GetMachine(), nullptr);
    EXPECT_EQ(m_diagnostics.GetErrorCount(), 0);
}

TEST_F(NodeCallCodeTest, TerminalActionTypeErrorIsCheckedOnceAndOnlyWhenParsed)
{
    CProduction_LINK* head = m_graph.Head("P");
    CProduction_T* broken = Token(head, 3, "int n = ;");
    EXPECT_FALSE(broken->ParseMachine(&m_diagnostics, nullptr, false));
    ASSERT_GT(m_diagnostics.GetErrorCount(), 0);
    // Emptied so that the next count can come from the type check alone.
    m_diagnostics.Clear();
    // Code that did not parse is not checked.
    broken->StartCheckTypes(m_scope.get());
    EXPECT_EQ(m_diagnostics.GetErrorCount(), 0);

    // Member names are looked up by the type check and not by the parser, so this text parses and
    // then gives exactly one fault. Other tests below use the same pattern to plant a fault for
    // the check.
    const std::string code = "int n = 1; n.nosuchmember();";
    CProduction_T* node = Token(head, 30, code);
    ASSERT_TRUE(node->ParseMachine(&m_diagnostics, nullptr, false)) << Diagnostics();
    node->StartCheckTypes(m_scope.get());
    ASSERT_EQ(m_diagnostics.GetErrorCount(), 1) << Diagnostics();
    const CMVError& error = m_diagnostics.GetError(0);
    EXPECT_EQ(error.GetRulename(), "P");
    // The fault lies somewhere inside the action text. That text has 28 characters and begins at
    // 30, so 30 to 58 is the allowed range.
    EXPECT_GE(error.GetStartPos(), 30);
    EXPECT_LE(error.GetStartPos(), 30 + static_cast<int32_t>(code.size()));
    m_diagnostics.Clear();
    // The node remembers that it was checked; a second start must not report the same fault twice.
    node->StartCheckTypes(m_scope.get());
    EXPECT_EQ(m_diagnostics.GetErrorCount(), 0);
}

// The token has no code of its own and still has to hand the check on: the only fault sits in the
// action behind it, and it must come back through ok.
TEST_F(NodeCallCodeTest, TerminalTypeCheckGoesOnAlongTheChain)
{
    CProduction_LINK* head = m_graph.Head("P");
    CProduction_T* node = Token(head, 0);
    node->SetNextLast(Action(head, 9, "int n = 1; n.nosuchmember();"));
    bool ok = true;
    Check(node, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(m_diagnostics.GetErrorCount(), 1) << Diagnostics();
}

TEST_F(NodeCallCodeTest, ValueATokenCannotGiveIsReportedAtTheToken)
{
    // A plain token hands no value to an action waiting for one.
    CMVMachineCallable element;
    // Puts an int named counter into the class scope, where the code of the action below finds it.
    element.ParseReturntypeDecls("int", nullptr);
    element.ExecuteDeclaration("counter", CMVMachine::StaticGetClassScope());
    CProduction_LINK* head = m_graph.Head("P");
    // The assignment has no right-hand side. The check carries it on as a waiting value, which the
    // next node in the chain is expected to supply.
    CProduction_SEM* waiting = Action(head, 2, "counter =");
    waiting->SetNextLast(Token(head, 25));
    bool ok = true;
    // This mismatch is thrown and not collected. It carries the position of the token that should
    // have given the value, 25, and not that of the action at 2.
    try {
        Check(waiting, ok);
        ADD_FAILURE() << "nothing handed to a waiting int was accepted";
    } catch (const itp::CICppError& error) {
        EXPECT_EQ(error.GetStartPos(), 25);
        EXPECT_EQ(error.GetEndPos(), 25);
    }
}

TEST_F(NodeCallCodeTest, ParameterTextsKeepTheirInterpretedAndExportedParts)
{
    CProduction_T* token = Token(m_graph.Head("P"), 0);
    CProduction_NT* call = m_graph.Call(m_graph.Head("Q"));
    for (CProduction* node : {static_cast<CProduction*>(token), static_cast<CProduction*>(call)}) {
        SCOPED_TRACE(node->GetName());
        // Written without brackets: nothing in either part.
        EXPECT_FALSE(node->HasParameterExpr(true));
        EXPECT_EQ(node->GetParameterExpr(false), "");
    }
    // The two flags name the part that is written: first the interpreted one, then the exported
    // one. The second call must leave the text of the first in place.
    token->SetParameterExpr("1, x", true, false, &m_diagnostics);
    token->SetParameterExpr("out", false, true, &m_diagnostics);
    call->SetParameterExpr("2", true, false, &m_diagnostics);
    EXPECT_TRUE(token->HasParameterExpr(true));
    EXPECT_EQ(token->GetParameterExpr(true), "1, x");
    EXPECT_EQ(token->GetParameterExpr(false), "out");
    EXPECT_EQ(call->GetParameterExpr(true), "2");
    // Only the interpreted part of the call was set, so the exported one still counts as missing.
    EXPECT_FALSE(call->HasParameterExpr(false));
    // Neither kind declares parameters of its own.
    EXPECT_FALSE(token->HasParameterDecl(true));
    EXPECT_FALSE(call->HasParameterDecl(true));
}

// ---- production calls ----

TEST_F(NodeCallCodeTest, CallOfAnotherProductionChecksTheArgumentCountAfterTheCalledName)
{
    // One parameter is declared and the call passes two arguments, so the parse itself must refuse
    // the call.
    CProduction_LINK* callee = Declared("Quux", "int a", "");
    CProduction_NT* call = CallIn(m_graph.Head("P"), callee, 10, "1, 2");
    EXPECT_FALSE(call->ParseMachine(&m_diagnostics, nullptr, false));
    ASSERT_EQ(m_diagnostics.GetErrorCount(), 1);
    const CMVError& error = m_diagnostics.GetError(0);
    EXPECT_EQ(error.GetRulename(), "P");
    // Just after "Quux": the argument list.
    EXPECT_EQ(error.GetStartPos(), 10 + 4 + 1);
    EXPECT_EQ(error.GetPage(), kGrammarPage);
    EXPECT_EQ(error.GetDgnLevel(), kError);
    // A failed parse is tried again by the next compilation step.
    m_diagnostics.Clear();
    EXPECT_FALSE(call->ParseMachine(&m_diagnostics, nullptr, false));
    EXPECT_EQ(m_diagnostics.GetErrorCount(), 1);
}

TEST_F(NodeCallCodeTest, CallOfItsOwnProductionParsesAtItsPositionWithoutCountCheck)
{
    CProduction_LINK* self = Declared("Quux", "int a", "");
    CProduction_NT* call = CallIn(self, self, 10, "1, 2");
    // The same two arguments for one parameter that are refused in a call from another production
    // get through here, because caller and callee are one head.
    EXPECT_TRUE(call->ParseMachine(&m_diagnostics, nullptr, false)) << Diagnostics();
    // Once parsed, it is not parsed again.
    EXPECT_TRUE(call->ParseMachine(&m_diagnostics, nullptr, false));
    EXPECT_EQ(m_diagnostics.GetErrorCount(), 0);

    // The same syntax error lands the called name's length and one apart.
    CProduction_LINK* other = m_graph.Head("P");
    int32_t places[2] = {};
    int i = 0;
    // The callee itself comes first as the caller, so places[0] belongs to the own call and
    // places[1] to the call from another production.
    for (CProduction_LINK* caller : {self, other}) {
        CMVErrorData diagnostics;
        auto* bad = m_graph.Call(self, 20);
        bad->SetParentLink(caller);
        bad->SetParameterExpr("1 +", true, false, &diagnostics);
        EXPECT_FALSE(bad->ParseMachine(&diagnostics, nullptr, false));
        ASSERT_EQ(diagnostics.GetErrorCount(), 1);
        places[i++] = diagnostics.GetError(0).GetStartPos();
    }
    EXPECT_GE(places[0], 20);
    // The own call counts from position 20, the other one from 20 + 5. The difference is therefore
    // 5 wherever in "1 +" the parser gives up, and the test need not know that place.
    EXPECT_EQ(places[1] - places[0], 4 + 1);
}

// Nothing declared and nothing passed is a match: neither the count check nor the type check may
// find a missing argument.
TEST_F(NodeCallCodeTest, CallWithoutArgumentsOfProductionWithoutParametersParses)
{
    CProduction_LINK* callee = Declared("Q", "", "");
    CProduction_NT* call = CallIn(m_graph.Head("P"), callee, 4, "");
    EXPECT_TRUE(call->ParseMachine(&m_diagnostics, nullptr, false)) << Diagnostics();
    bool ok = true;
    Check(call, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(m_diagnostics.GetErrorCount(), 0) << Diagnostics();
}

TEST_F(NodeCallCodeTest, TypeCheckOfACallWithoutArgumentsStillFindsAMissingOne)
{
    // A call of its own production passes no count check when parsed: only
    // the type check finds that a declared parameter gets no argument.
    struct Row {
        const char* params;
        bool self;
        const char* arguments;
        int32_t faults;
        // True where there is neither a parameter nor an argument. A declared parameter makes it
        // false even when its argument is missing, as the third row shows.
        bool bindsNothing;
    };
    for (const Row& row :
         {Row{"", false, "", 0, true}, Row{"", true, "", 0, true}, Row{"int a", true, "", 1, false},
          Row{"int a", false, "3", 0, false}, Row{"int a", true, "3", 0, false}}) {
        SCOPED_TRACE(std::string(row.params) + (row.self ? " self (" : " other (") + row.arguments +
                     ")");
        m_diagnostics.Clear();
        CProduction_LINK* callee = Declared("Quux", row.params, "");
        // The row with the missing argument is a call of the own production, since that one
        // reaches the type check without having its arguments counted.
        CProduction_NT* call =
            CallIn(row.self ? callee : m_graph.Head("P"), callee, 10, row.arguments);
        ASSERT_TRUE(call->ParseMachine(&m_diagnostics, nullptr, false)) << Diagnostics();
        ASSERT_EQ(m_diagnostics.GetErrorCount(), 0) << Diagnostics();
        bool ok = true;
        Check(call, ok);
        ASSERT_EQ(m_diagnostics.GetErrorCount(), row.faults) << Diagnostics();
        EXPECT_EQ(call->BindsNothing(), row.bindsNothing);
        if (row.faults == 0) continue;
        const CMVError& error = m_diagnostics.GetError(0);
        // The fault goes under the caller's name, and in the one row with a fault the caller is
        // "Quux" itself.
        EXPECT_EQ(error.GetRulename(), "Quux");
        EXPECT_EQ(error.GetStartPos(), 10 + 4 + 1);
        EXPECT_EQ(error.GetPage(), kGrammarPage);
        EXPECT_EQ(error.GetDgnLevel(), kError);
    }
}

TEST_F(NodeCallCodeTest, ArgumentTypesAreCheckedAgainstTheDeclarationAfterTheCalledName)
{
    struct Row {
        const char* arguments;
        bool fits;
    };
    for (const Row& row : {Row{"3", true}, Row{"\"text\"", false}}) {
        SCOPED_TRACE(row.arguments);
        m_diagnostics.Clear();
        CProduction_LINK* callee = Declared("Q", "int a", "");
        CProduction_NT* call = CallIn(m_graph.Head("P"), callee, 8, row.arguments);
        // Both rows pass one argument for one parameter, so the count is right and the parse
        // succeeds; "text" for an int is found only by the check.
        ASSERT_TRUE(call->ParseMachine(&m_diagnostics, nullptr, false)) << Diagnostics();
        bool ok = true;
        Check(call, ok);
        ASSERT_EQ(m_diagnostics.GetErrorCount(), row.fits ? 0 : 1) << Diagnostics();
        if (!row.fits) {
            EXPECT_EQ(m_diagnostics.GetError(0).GetRulename(), "P");
            // The called name "Q" has one character, so the arguments are placed at 8 + 1 + 1 =
            // 10.
            EXPECT_EQ(m_diagnostics.GetError(0).GetStartPos(), 8 + 1 + 1);
            EXPECT_EQ(m_diagnostics.GetError(0).GetPage(), kGrammarPage);
        }
    }
}

TEST_F(NodeCallCodeTest, ValueHandedToAWaitingActionIsCheckedAtTheCall)
{
    struct Row {
        const char* returntype;
        bool fits;
    };
    // An element variable in the class scope waits for the call's value.
    CMVMachineCallable element;
    element.ParseReturntypeDecls("int", nullptr);
    element.ExecuteDeclaration("counter", CMVMachine::StaticGetClassScope());
    for (const Row& row : {Row{"int", true}, Row{"str", false}}) {
        SCOPED_TRACE(row.returntype);
        CProduction_LINK* caller = m_graph.Head("P");
        CProduction_LINK* callee = Declared("Q", "", row.returntype);
        CProduction_SEM* waiting = Action(caller, 2, "counter =");
        CProduction_NT* call = CallIn(caller, callee, 31, "");
        ASSERT_TRUE(call->ParseMachine(&m_diagnostics, nullptr, false)) << Diagnostics();
        // The call follows the action directly, so its return value is what the open assignment
        // receives: an int suits counter, a str does not.
        waiting->SetNextLast(call);
        bool ok = true;
        if (row.fits) {
            // A mismatch would be thrown, so a value that suits must pass without an exception;
            // the rest of the loop body is for the other row.
            EXPECT_NO_THROW(Check(waiting, ok));
            continue;
        }
        try {
            Check(waiting, ok);
            ADD_FAILURE() << "a str handed to an int was accepted";
        } catch (const itp::CICppError& error) {
            // The blame goes to the call at 31, which gives the wrong value, and not to the action
            // at 2, which waits for it.
            EXPECT_EQ(error.GetStartPos(), 31);
            EXPECT_EQ(error.GetEndPos(), 31);
        }
    }
}

// ---- production heads ----

TEST_F(NodeCallCodeTest, HeadDeclarationsAreSplitAndParsed)
{
    // "{_ _}" is exported only: the interpreter sees one parameter.
    CProduction_LINK* head = Declared("P", "int a = 3{_, int b_}", "int/ the count");
    EXPECT_TRUE(head->HasParameterDecl(true));
    // The marked part is cut out together with its leading comma, so what is left is a complete
    // declaration with its default value.
    EXPECT_EQ(head->GetParameterDecl(true), "int a = 3");
    EXPECT_TRUE(head->HasReturntypeDecl(true));
    // Only the part before the "/" declares the type.
    EXPECT_EQ(head->GetReturntypeDecl(true), "int");
    EXPECT_EQ(head->GetReturnType(), itp::Code(itp::ETypeCode::Int));
    EXPECT_EQ(head->GetReturntype().GetValType(), itp::Code(itp::ETypeCode::Int));
    EXPECT_EQ(m_diagnostics.GetErrorCount(), 0);
}

TEST_F(NodeCallCodeTest, HeadWithInterpretedOnlyParametersExportsNone)
{
    // The opposite marking to "{_ _}": the text is for the interpreter alone, and the exported
    // part is missing altogether rather than present and empty.
    CProduction_LINK* head = Declared("P", "{-int a-}", "");
    EXPECT_TRUE(head->HasParameterDecl(true));
    EXPECT_EQ(head->GetParameterDecl(true), "int a");
    EXPECT_FALSE(head->HasParameterDecl(false));
    EXPECT_EQ(head->GetParameterDecl(false), "");
    EXPECT_EQ(head->GetReturnType(), itp::Code(itp::ETypeCode::Void));
    // Two methods whose names differ in one letter's case give different answers for a head
    // without a return type: GetReturnType gives Void, while the variable from GetReturntype is
    // Undefined. With "int" declared both give Int.
    EXPECT_EQ(head->GetReturntype().GetValType(), itp::Code(itp::ETypeCode::Undefined));
}

TEST_F(NodeCallCodeTest, HeadWithoutCodeDeclaresNothing)
{
    CProduction_LINK* head = m_graph.Head("P");
    EXPECT_FALSE(head->HasParameterDecl(true));
    EXPECT_FALSE(head->HasReturntypeDecl(true));
    EXPECT_EQ(head->GetReturnType(), itp::Code(itp::ETypeCode::Void));
    // Nothing was parsed for this head, and both methods answer false for it instead of requiring
    // ParseMachine to have run first.
    EXPECT_FALSE(head->DefaultParamsToScope(m_scope.get(), "P"));
    EXPECT_FALSE(head->ParseParamDecl(nullptr, "P", 0, nullptr));
}

TEST_F(NodeCallCodeTest, HeadDeclarationFaultsAreDiagnosticsAndParsedAgainAfterReset)
{
    CProduction_LINK* head = m_graph.Head("P");
    head->SetOptions(kInterpretedAndExported);
    // The default value is missing while the return type is valid, so the fault has to come from
    // the parameters.
    head->SetParams("int a = ");
    head->SetReturntype("int");
    EXPECT_FALSE(head->ParseMachine(&m_diagnostics, nullptr, false));
    ASSERT_GT(m_diagnostics.GetErrorCount(), 0);
    EXPECT_EQ(m_diagnostics.GetError(0).GetRulename(), "P");
    // A fault in the parameter text carries field 5, unlike one in a token's action, which carries
    // kCodeField.
    EXPECT_EQ(m_diagnostics.GetError(0).GetField(), 5);
    // The next compilation begins with a reset and splits the fixed text anew.
    head->SetParams("int a = 1");
    head->Reset(true);
    m_diagnostics.Clear();
    EXPECT_TRUE(head->ParseMachine(&m_diagnostics, nullptr, false)) << Diagnostics();
    EXPECT_EQ(head->GetParameterDecl(true), "int a = 1");
}

TEST_F(NodeCallCodeTest, HeadTypeCheckSeesTheParametersAndRunsOnce)
{
    CProduction_LINK* head = Declared("P", "int a = 3", "");
    // The code uses the parameter a, which the head's check has to bring into scope before it
    // walks the body.
    head->SetFirstChild(Action(head, 12, "int n = a + 1; n.nosuchmember();"));
    head->StartCheckTypes(m_scope.get());
    // Only the unknown member is a fault: the parameter is known.
    ASSERT_EQ(m_diagnostics.GetErrorCount(), 1) << Diagnostics();
    m_diagnostics.Clear();
    head->StartCheckTypes(m_scope.get());
    EXPECT_EQ(m_diagnostics.GetErrorCount(), 0);
}

TEST_F(NodeCallCodeTest, HeadTypeCheckOfAnIgnoredProductionDoesNothingAndMarksItselfDone)
{
    CProduction_LINK* head = Declared("P", "", "");
    head->SetFirstChild(Action(head, 12, "int n = 1; n.nosuchmember();"));
    // The body holds a planted fault, so a count of zero proves that it was not walked. The state
    // is set after Declared(), as the declarations are parsed in any case.
    head->SetParseState(CProduction_LINK::kParseIgnored);
    head->StartCheckTypes(m_scope.get());
    EXPECT_EQ(m_diagnostics.GetErrorCount(), 0);
    // Done for this compilation, even when it would be checked now.
    head->SetParseState(CProduction_LINK::kParsed);
    head->StartCheckTypes(m_scope.get());
    EXPECT_EQ(m_diagnostics.GetErrorCount(), 0);
}

TEST_F(NodeCallCodeTest, HeadTypeCheckComparesWhatTheRuleReturnsWithTheDeclaration)
{
    struct Row {
        const char* returntype;
        const char* code;
        const char* message;  // null: no diagnostic
    };
    // The rows cover a fitting return, a rule that ends without returning, a value of the wrong
    // type, and a value returned where no type is declared.
    for (const Row& row :
         {Row{"int", "return 5;", nullptr},
          Row{"int", "int n = 1;", "There is at least one path on which no int value is returned"},
          Row{"int", "return \"x\";", "Incompatible return types: \"int\" and \"str\""},
          Row{"", "return 5;", "No return type declared"}}) {
        SCOPED_TRACE(std::string(row.returntype) + " / " + row.code);
        m_diagnostics.Clear();
        // Each row needs a new head, because a head runs its check only once.
        CProduction_LINK* head = Declared("P", "", row.returntype);
        head->SetFirstChild(Action(head, 6, row.code));
        head->StartCheckTypes(m_scope.get());
        if (row.message == nullptr) {
            EXPECT_EQ(m_diagnostics.GetErrorCount(), 0) << Diagnostics();
            continue;
        }
        // The action and the production may both see the same fault.
        ASSERT_GT(m_diagnostics.GetErrorCount(), 0);
        // The number of reports is left open, but each of them has to be the expected one; a
        // different extra message would fail here.
        for (int32_t i = 0; i < m_diagnostics.GetErrorCount(); ++i) {
            EXPECT_EQ(m_diagnostics.GetError(i).GetErrorString(), row.message);
            EXPECT_EQ(m_diagnostics.GetError(i).GetRulename(), "P");
        }
    }
}

// ---- the structure nodes ----

TEST_F(NodeCallCodeTest, EachAlternativeIsCheckedInABlockOfItsOwn)
{
    CProduction_LINK* head = m_graph.Head("P");
    auto* alt = m_graph.Make<CProduction_ALT>(0, head);
    // Both alternatives declare n, which passes because the first one's block has ended before the
    // second is checked.
    alt->AddAlt(Action(head, 2, "int n = 1;"));
    alt->AddAlt(Action(head, 20, "int n = 2;"));
    bool ok = true;
    Check(alt, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(m_diagnostics.GetErrorCount(), 0) << Diagnostics();

    // What an alternative declares is gone after the construct.
    auto* after = m_graph.Make<CProduction_ALT>(0, head);
    after->AddAlt(Action(head, 2, "int k = 1;"));
    // The action behind the construct uses k, which was declared inside it at 2. The name is
    // unknown by then, so the fault lies at 40 or later.
    after->SetNextLast(Action(head, 40, "k = 2;"));
    Check(after, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(m_diagnostics.GetErrorCount(), 1) << Diagnostics();
    EXPECT_GE(m_diagnostics.GetError(0).GetStartPos(), 40);
}

// The actions at 20, 40 and 60 are all faulty. One single report, placed from 20 up to but not
// including 40, shows that neither the next alternative nor the chain behind the construct was
// checked.
TEST_F(NodeCallCodeTest, FailedAlternativeStopsTheCheck)
{
    CProduction_LINK* head = m_graph.Head("P");
    auto* alt = m_graph.Make<CProduction_ALT>(0, head);
    alt->AddAlt(Action(head, 2, "return 1;"));
    alt->AddAlt(Action(head, 20, "int a = 1; a.nosuchmember();"));
    alt->AddAlt(Action(head, 40, "int b = 1; b.othermember();"));
    alt->SetNextLast(Action(head, 60, "int c = 1; c.thirdmember();"));
    bool ok = true;
    itp::CVariable value = Check(alt, ok, itp::Code(itp::ETypeCode::Int));
    EXPECT_FALSE(ok);
    ASSERT_EQ(m_diagnostics.GetErrorCount(), 1) << Diagnostics();
    EXPECT_GE(m_diagnostics.GetError(0).GetStartPos(), 20);
    EXPECT_LT(m_diagnostics.GetError(0).GetStartPos(), 40);
    // The first alternative does return an int, but after a failed check the construct gives no
    // return at all.
    EXPECT_EQ(value.GetRet(), 0);
}

TEST_F(NodeCallCodeTest, ReturningAlternativesGiveTheConstructsReturn)
{
    CProduction_LINK* head = m_graph.Head("P");
    auto* alt = m_graph.Make<CProduction_ALT>(0, head);
    alt->AddAlt(Action(head, 2, "return 1;"));
    alt->AddAlt(Action(head, 20, "return 2;"));
    bool ok = true;
    // Int is passed as the type the production must return, so that both return statements are
    // accepted.
    itp::CVariable value = Check(alt, ok, itp::Code(itp::ETypeCode::Int));
    EXPECT_TRUE(ok);
    EXPECT_EQ(m_diagnostics.GetErrorCount(), 0) << Diagnostics();
    // With a return in both alternatives the construct itself counts as returning, and its value
    // carries the returned type.
    EXPECT_NE(value.GetRet(), 0);
    EXPECT_EQ(value.GetValType(), itp::Code(itp::ETypeCode::Int));
}

TEST_F(NodeCallCodeTest, RepetitionBodyIsCheckedInABlockOfItsOwn)
{
    CProduction_LINK* head = m_graph.Head("P");
    auto* loop =
        m_graph.Make<CProduction_REP>(Action(head, 2, "int k = 1;"), 0, head, ENodeKind::REP);
    // The loop body declares k at 2, and this action uses it at 30, outside the body's block.
    loop->SetNextLast(Action(head, 30, "k = 2;"));
    bool ok = true;
    Check(loop, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(m_diagnostics.GetErrorCount(), 1) << Diagnostics();
    EXPECT_GE(m_diagnostics.GetError(0).GetStartPos(), 30);

    // A fault in the body stops the check before the rest of the chain.
    m_diagnostics.Clear();
    // An option stands in for the repetition here. Both its body and the action behind it are
    // faulty, so a single report before 30 can only come from the body.
    auto* failing =
        m_graph.Make<CProduction_OPT>(Action(head, 2, "int a = 1; a.nosuchmember();"), 0, head);
    failing->SetNextLast(Action(head, 30, "int b = 1; b.othermember();"));
    Check(failing, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(m_diagnostics.GetErrorCount(), 1) << Diagnostics();
    EXPECT_LT(m_diagnostics.GetError(0).GetStartPos(), 30);
}

TEST_F(NodeCallCodeTest, BreakEndsTheCheckAndSkipPassesItOn)
{
    CProduction_LINK* head = m_graph.Head("P");
    auto* brk = m_graph.Make<CProduction_BR>(0, head, "BREAK", false, true);
    // The fault behind BREAK must stay unseen: the check ends at the BREAK with ok still true and
    // no return recorded.
    brk->SetNextLast(Action(head, 10, "int a = 1; a.nosuchmember();"));
    bool ok = true;
    EXPECT_EQ(Check(brk, ok).GetRet(), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(m_diagnostics.GetErrorCount(), 0);

    auto* skip = m_graph.Make<CProduction_SKIP>(0, head, "SKIP", ENodeKind::SKIP);
    // The same kind of fault behind a SKIP has to be found, since SKIP hands the check on to the
    // next node.
    skip->SetNextLast(Action(head, 10, "int b = 1; b.nosuchmember();"));
    Check(skip, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(m_diagnostics.GetErrorCount(), 1) << Diagnostics();
}

}  // namespace
