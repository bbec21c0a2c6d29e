// The script code of the action, WHILE and IF nodes: parsed once by the real
// interpreter plug-in, type-checked with the rest of the chain, and refused
// with a diagnostic at the node's place when it cannot be used.
#include <gtest/gtest.h>

#include <string>

#include "foundation/mverrordata.h"
#include "grammar/production_cond.h"
#include "grammar/production_if.h"
#include "grammar/production_link.h"
#include "grammar/production_sem.h"
#include "grammar/tests/step_fixture.h"
#include "interpreter/machinecallable.h"

namespace {

using steptest::StepTest;

class NodeCodeTest : public StepTest {
protected:
    template <class Node>
    Node* Interpreted(Node* node)
    {
        node->SetInterpretable(true);
        return node;
    }
    CMVErrorData m_diagnostics;
};

TEST_F(NodeCodeTest, ActionParsesOnceAndAgainAfterReset)
{
    auto* head = m_graph.Head("P");
    auto* action = Interpreted(m_graph.Make<CProduction_SEM>(12, head, "int n = 1;"));
    ASSERT_TRUE(action->ParseMachine(&m_diagnostics, nullptr, false));
    CMVMachine* machine = action->GetMachine();
    ASSERT_NE(machine, nullptr);
    // A second call keeps the parsed machine as it is.
    EXPECT_TRUE(action->ParseMachine(&m_diagnostics, nullptr, false));
    EXPECT_EQ(action->GetMachine(), machine);
    // After a reset the next compilation parses the code again into the same machine.
    action->Reset(false);
    EXPECT_TRUE(action->ParseMachine(&m_diagnostics, nullptr, false));
    EXPECT_EQ(action->GetMachine(), machine);
    EXPECT_EQ(m_diagnostics.GetErrorCount(), 0);
}

TEST_F(NodeCodeTest, ActionWithSyntaxErrorAnswersFalseWithDiagnostic)
{
    auto* action = Interpreted(m_graph.Make<CProduction_SEM>(12, m_graph.Head("P"), "int n = ;"));
    EXPECT_FALSE(action->ParseMachine(&m_diagnostics, nullptr, false));
    EXPECT_GT(m_diagnostics.GetErrorCount(), 0);
}

TEST_F(NodeCodeTest, TypeErrorInActionIsReportedAtItsPlace)
{
    const std::string code = "int n = 1; n.nosuchmember();";
    auto* action = Interpreted(m_graph.Make<CProduction_SEM>(40, m_graph.Head("P"), code));
    ASSERT_TRUE(action->ParseMachine(&m_diagnostics, nullptr, false));
    ASSERT_EQ(m_diagnostics.GetErrorCount(), 0);
    bool ok = true;
    action->CheckTypes(m_scope.get(), 0, ok);
    EXPECT_FALSE(ok);
    ASSERT_GT(m_diagnostics.GetErrorCount(), 0);
    const CMVError& error = m_diagnostics.GetError(0);
    EXPECT_EQ(error.GetRulename(), "P");
    // The place lies within the action's text, not at the start of the rule.
    EXPECT_GE(error.GetStartPos(), 40);
    EXPECT_LE(error.GetStartPos(), 40 + static_cast<int32_t>(code.size()));
}

TEST_F(NodeCodeTest, IfWithoutConditionIsRefusedAtItsPlace)
{
    auto* node = Interpreted(m_graph.Make<CProduction_IF>(23, m_graph.Head("P"), ""));
    EXPECT_FALSE(node->ParseMachine(&m_diagnostics, nullptr, false));
    ASSERT_EQ(m_diagnostics.GetErrorCount(), 1);
    const CMVError& error = m_diagnostics.GetError(0);
    EXPECT_EQ(error.GetErrorString(), "condition expected");
    EXPECT_EQ(error.GetRulename(), "P");
    EXPECT_EQ(error.GetStartPos(), 23);
    EXPECT_EQ(error.GetEndPos(), 23);
    EXPECT_EQ(error.GetField(), 2);
    EXPECT_EQ(error.GetPage(), 5);
    EXPECT_EQ(error.GetDgnLevel(), 1);
    // It stays refused on the next try as well.
    EXPECT_FALSE(node->ParseMachine(&m_diagnostics, nullptr, false));
    EXPECT_EQ(node->GetMachine(), nullptr);
}

TEST_F(NodeCodeTest, WhileWithoutConditionStaysALoopThatNeverEnters)
{
    auto* body = T("a");
    auto* loop = Interpreted(m_graph.Make<CProduction_COND>(body, 5, m_graph.Head("P"), ""));
    EXPECT_TRUE(loop->ParseMachine(&m_diagnostics, nullptr, false));
    EXPECT_EQ(loop->GetMachine(), nullptr);
    EXPECT_EQ(m_diagnostics.GetErrorCount(), 0);
}

TEST_F(NodeCodeTest, ConditionsParseAsOneExpression)
{
    struct Case {
        const char* condition;
        bool parses;
    };
    for (const Case& c : {Case{"1 < 2", true}, Case{"1 <", false}}) {
        SCOPED_TRACE(c.condition);
        CMVErrorData ifDiagnostics;
        auto* node = Interpreted(m_graph.Make<CProduction_IF>(3, m_graph.Head("P"), c.condition));
        EXPECT_EQ(node->ParseMachine(&ifDiagnostics, nullptr, false), c.parses);
        EXPECT_EQ(ifDiagnostics.GetErrorCount() == 0, c.parses);
        CMVErrorData loopDiagnostics;
        auto* loop =
            Interpreted(m_graph.Make<CProduction_COND>(T("a"), 3, m_graph.Head("P"), c.condition));
        EXPECT_EQ(loop->ParseMachine(&loopDiagnostics, nullptr, false), c.parses);
        EXPECT_EQ(loopDiagnostics.GetErrorCount() == 0, c.parses);
    }
}

TEST_F(NodeCodeTest, ConditionUnusableInLookAheadMarksNodeAndProduction)
{
    // An element variable lives in the class scope; a condition that changes
    // it has a side effect that a look-ahead must not cause.
    CMVMachineCallable element;
    element.ParseReturntypeDecls("int", nullptr);
    element.ExecuteDeclaration("counter", CMVMachine::StaticGetClassScope());
    struct Row {
        const char* condition;
        bool usable;
    };
    for (const Row& row : {Row{"counter > 0", true}, Row{"counter++ > 0", false}}) {
        SCOPED_TRACE(row.condition);
        auto* head = m_graph.Head("P");
        auto* loop = Interpreted(m_graph.Make<CProduction_COND>(T("a"), 3, head, row.condition));
        ASSERT_TRUE(loop->ParseMachine(&m_diagnostics, nullptr, false));
        EXPECT_TRUE(loop->CanBeUsedInLA());
        bool ok = true;
        loop->CheckTypes(m_scope.get(), 0, ok);
        EXPECT_EQ(m_diagnostics.GetErrorCount(), 0);
        EXPECT_TRUE(ok);
        EXPECT_EQ(loop->CanBeUsedInLA(), row.usable);
        EXPECT_EQ(head->GetNotLAProd(), row.usable ? nullptr : loop);
        // The next analysis starts afresh.
        loop->ResetToDefault();
        EXPECT_TRUE(loop->CanBeUsedInLA());
    }
}

}  // namespace
