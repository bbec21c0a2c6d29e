// Test fixture of the graph's steps: a graph built in code, one word scanner
// set as every node's next scanner (in place of the scanner construction),
// the engine's parse state over an input, a scope below the interpreter's
// class scope, and a record of the host callbacks and observer calls.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "grammar/parsestate.h"
#include "foundation/progress.h"
#include "grammar/steprun.h"
#include "foundation/continuefunction.h"
#include "interpreter/machine.h"
#include "interpreter/scopes.h"
#include "tests/support/graph_builder.h"
#include "tests/support/word_scanner.h"

namespace steptest {

// Token numbers of the words the fixture's scanner reads.
// A token set of the given tokens.
inline CBSet Set(std::initializer_list<int32_t> tokens)
{
    CBSet set;
    for (int32_t t : tokens) set.Add(t);
    return set;
}

inline constexpr int32_t kA = 7;
inline constexpr int32_t kB = 8;
inline constexpr int32_t kX = 9;
inline constexpr int32_t kY = 10;
inline constexpr int32_t kIdent = 11;
inline constexpr int32_t kElse = 12;

// One line per host callback or observer call, in order.
inline std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

inline void OnAccept(const char* node, int32_t symbol, int32_t scanStart, int32_t start,
                     int32_t end, int32_t skip)
{
    Events().push_back("accept " + std::string(node) + " " + std::to_string(symbol) + " " +
                       std::to_string(scanStart) + " " + std::to_string(start) + " " +
                       std::to_string(end) + " " + std::to_string(skip));
}
inline void OnBegin(const char* branch, int32_t kind)
{
    Events().push_back("begin " + std::string(branch) + " " + std::to_string(kind));
}
inline void OnEnd() { Events().push_back("end"); }

class RecordingObserver : public CStepObserver {
public:
    bool IsDisabled() override { return false; }
    void OnToken(CProduction* node, const morva::symbol<char>*, int32_t, int32_t) override
    {
        Events().push_back("token " + node->GetName());
    }
    void OnNode(CProduction* node, int32_t phase) override
    {
        Events().push_back("node " + node->GetName() + " " + std::to_string(phase));
    }
    CStepObserver* EnterCondition(int32_t) override
    {
        Events().push_back("enter condition");
        return this;
    }
    CStepObserver* LeaveCondition() override
    {
        Events().push_back("leave condition");
        return this;
    }
    void OnLookAheadFailed() override { Events().push_back("look-ahead failed"); }
};

// A node kind with script code parsed straight into its machine, standing in
// for the compilation of the node's code.
template <class Node>
class WithCode : public Node {
public:
    using Node::Node;
    // A condition, parsed as one expression.
    WithCode* Condition(const std::string& text)
    {
        Give()->ParseExpression(text, nullptr);
        return this;
    }
    // Statements.
    WithCode* Code(const std::string& text)
    {
        Give()->Parse(text, nullptr);
        return this;
    }

private:
    CMVMachine* Give()
    {
        delete this->m_pMachine;
        this->m_pMachine = new CMVMachine();
        return this->m_pMachine;
    }
};

class StepTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CMVMachine::LoadInterpreter("1.7.5"); }

    StepTest() : m_plugin(&m_out, nullptr, nullptr, false)
    {
        for (auto [word, id] : {std::pair<const char*, int32_t>{"a", kA},
                                {"b", kB},
                                {"x", kX},
                                {"y", kY},
                                {"IDENT", kIdent},
                                {"else", kElse}})
            m_tokens.Add(word, id);
        m_scanner = m_tokens.Scanner();
        Events().clear();
    }
    void SetUp() override
    {
        CMVMachine::InitInterpreter();
        m_scope = std::make_unique<itp::CScopeLocal>(CMVMachine::StaticGetClassScope());
    }
    void TearDown() override
    {
        m_scope.reset();
        CMVMachine::SetState(static_cast<morva::CMV_ParseStateAbs<char>*>(nullptr));
    }

    // A terminal of one of the words, named by it.
    CProduction_T* T(const char* word, CProduction_LINK* head = nullptr)
    {
        auto* node = m_graph.Terminal(word, m_tokens.Record(word)->id, 0, head);
        return node;
    }
    // Gives every node of `nodes` the word scanner as next scanner.
    void Scan(std::initializer_list<CProduction*> nodes)
    {
        for (CProduction* node : nodes) node->SetNextScanner(m_scanner);
    }
    static void First(CProduction* node, std::initializer_list<int32_t> first,
                      std::initializer_list<int32_t> second = {})
    {
        CBSet one;
        CBSet two;
        for (int32_t t : first) one.Add(t);
        for (int32_t t : second) two.Add(t);
        CStepAccess::SetFirstSets(*node, one, two);
    }

    // A fresh state over `input` with its first token read, host callbacks
    // and the observer installed, ready for a first node's `Step`.
    CMVStepState& Start(const std::string& input, bool useExcept = true)
    {
        m_input = input;
        m_state = std::make_unique<CMVStepState>(&m_plugin, m_input.data(),
                                                 m_input.data() + m_input.size());
        m_plugin.UseExcept(useExcept);
        m_plugin.ClearMessages();
        m_state->SetScanner(m_scanner, 0, nullptr);
        // The graph's inclusion nodes, as an engine's state has its project's.
        m_state->Run().inclusions = &m_graph.Inclusions();
        m_state->SetOnAcceptToken(&OnAccept);
        m_state->SetOnBeginBranch(&OnBegin);
        m_state->SetOnEndBranch(&OnEnd);
        m_state->SetStepObserver(&m_observer);
        m_state->SetProductionName("P");
        m_state->GetNext(0);
        CMVMachine::SetState(m_state.get());
        return *m_state;
    }
    itp::CVariable Run(CProduction* first) { return first->Step(*m_state, m_scope.get(), true); }

    // The texts of the recorded messages, one per message.
    std::vector<std::string> Recorded()
    {
        std::vector<std::string> texts;
        for (const auto* m = m_plugin.MessagesBegin(); m != m_plugin.MessagesEnd(); ++m)
            texts.push_back(std::to_string(m->m_code) + " " + m->GetText());
        return texts;
    }
    // Only the events that begin with `prefix`.
    static std::vector<std::string> EventsOf(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const auto& event : Events())
            if (event.rfind(prefix, 0) == 0) found.push_back(event);
        return found;
    }

    std::ostringstream m_out;
    CMVParseStatePlugin m_plugin;
    CWordTokens m_tokens;
    CWordScanner* m_scanner = nullptr;
    CGraphBuilder m_graph;
    RecordingObserver m_observer;
    std::string m_input;
    std::unique_ptr<CMVStepState> m_state;
    std::unique_ptr<itp::CScopeLocal> m_scope;
};

}  // namespace steptest
