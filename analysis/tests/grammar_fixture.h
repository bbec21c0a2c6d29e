// Test-only: small grammars built in code over a compile store that knows the
// project tokens t, u, a and b, prepared by the first-half stand-in of
// tests/support/analysis_driver.h and then run through the passes of the
// second half: graph completion, next sets, BREAK successors, skip sets, the
// EPS clean-up; the LL(1) check on demand.
//
// Every node gets the next source position (from 1), so a test names a
// diagnostic's position by the node it expects it at.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/visitorcheckll1.h"
#include "analysis/visitorcompletegraph.h"
#include "analysis/visitorcompnextset.h"
#include "analysis/visitorcompskipset.h"
#include "analysis/visitorsetbreaknexts.h"
#include "compiler/codata.h"
#include "foundation/mverrordata.h"
#include "project/token.h"
#include "tests/support/analysis_driver.h"
#include "tests/support/graph_builder.h"

class GrammarFixture : public ::testing::Test {
protected:
    GrammarFixture() : m_store(&m_errors, nullptr) {}

    void SetUp() override { StartStore(nullptr); }

    // (Re)starts the store on `start` (null: its dummy start rule) and
    // declares the project tokens t, u, a, b as 7 to 10.
    void StartStore(CProduction_LINK* start)
    {
        m_store.Init(start, nullptr);
        if (start != nullptr) m_store.AddTestLink(start);
        m_tokens.clear();
        for (const char* name : {"t", "u", "a", "b"})
            m_tokens[name] = m_store.ProcessNewToken(new CToken(0, name, name), true)->GetSym();
    }

    int32_t Sym(const std::string& name) const { return m_tokens.at(name); }

    // ---- nodes ----
    CProduction_LINK* Rule(const std::string& name)
    {
        CProduction_LINK* head = m_b.Head(name);
        m_heads.push_back(head);
        return head;
    }
    CProduction_T* T(const std::string& name, CProduction_LINK* head)
    {
        return m_b.Terminal(name, Sym(name), ++m_position, head);
    }
    // A call through the store, which numbers it among the callee's instances.
    CProduction_NT* Call(CProduction_LINK* callee)
    {
        return m_store.NewNTermVal(++m_position, callee->GetName(), callee);
    }
    CProduction_SEM* Sem(CProduction_LINK* head)
    {
        return m_b.Make<CProduction_SEM>(++m_position, head, "x;");
    }
    // The empty alternative of "( ... | )".
    CProduction_SEM* Empty(CProduction_LINK* head)
    {
        CProduction_SEM* node = Sem(head);
        node->SetIsEmptyAlternative(true);
        return node;
    }
    CProduction_SKIP* Skip(CProduction_LINK* head)
    {
        auto* node = m_b.Make<CProduction_SKIP>(++m_position, head, "SKIP", ENodeKind::SKIP);
        m_store.Declare(node);
        return node;
    }
    CProduction_ANY* Any(CProduction_LINK* head)
    {
        auto* node = m_b.Make<CProduction_ANY>(++m_position, head, "ANY");
        m_store.Declare(node);
        return node;
    }
    CProduction_BR* Break(CProduction_LINK* head)
    {
        auto* node = m_b.Make<CProduction_BR>(++m_position, head, "BREAK", false, true);
        node->SetSym(6);
        return node;
    }
    CProduction_BR* Exit(CProduction_LINK* head)
    {
        auto* node = m_b.Make<CProduction_BR>(++m_position, head, "EXIT", true, true);
        node->SetSym(4);
        return node;
    }
    CProduction_ALT* Alt(CProduction_LINK* head, std::initializer_list<CProduction*> chains)
    {
        auto* node = m_b.Make<CProduction_ALT>(++m_position, head);
        for (CProduction* chain : chains) node->AddAlt(chain);
        return node;
    }
    CProduction_OPT* Opt(CProduction_LINK* head, CProduction* body)
    {
        return m_b.Make<CProduction_OPT>(body, ++m_position, head);
    }
    CProduction_OREP* Star(CProduction_LINK* head, CProduction* body)
    {
        return m_b.Make<CProduction_OREP>(body, ++m_position, head, ENodeKind::OREP);
    }
    CProduction_REP* Plus(CProduction_LINK* head, CProduction* body)
    {
        return m_b.Make<CProduction_REP>(body, ++m_position, head, ENodeKind::REP);
    }
    CProduction_COUNT* Count(CProduction_LINK* head, uint32_t least, CProduction* body)
    {
        return m_b.Make<CProduction_COUNT>(body, ++m_position, head, least,
                                           CProduction_COUNT::kNoMaximum, ENodeKind::COUNT);
    }
    // The branches in the order the grammar writes them.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    CProduction_IF* If(CProduction_LINK* head, CProduction* branch, CProduction* other = nullptr)
    {
        auto* node = m_b.Make<CProduction_IF>(++m_position, head, "c");
        node->SetIfBranch(branch);
        if (other != nullptr) node->SetElseBranch(other);
        return node;
    }
    CProduction* Seq(std::initializer_list<CProduction*> nodes) { return m_b.Chain(nodes); }
    void Body(CProduction_LINK* head, CProduction* chain) { head->SetFirstChild(chain); }

    // ---- the passes ----
    // The first half, as the stand-in runs it, up to the node FIRST sets.
    CAnalysisDriver& Prepare()
    {
        PrepareUpToNodeFirst();
        m_driver->InnerFirst();
        m_driver->Breaks();
        return *m_driver;
    }
    // The first half before the node FIRST sets.
    CAnalysisDriver& PrepareUpToNodeFirst()
    {
        CBSet any;
        for (const auto& token : m_tokens) any.Add(token.second);
        m_driver = std::make_unique<CAnalysisDriver>(m_heads, any);
        m_driver->PrepareGraph();
        m_driver->SetParentLinks();
        m_driver->Nullability();
        m_driver->AtRuleEnd();
        m_driver->RuleFirst();
        m_driver->Follow();
        m_driver->AnySets(true);
        m_driver->SkipSyms(&m_errors);
        return *m_driver;
    }
    void CompleteGraph()
    {
        CVisitorCompleteGraph pass(&m_errors, true);
        for (CProduction_LINK* head : m_heads) pass(head);
    }
    bool NextSets(std::size_t maxSweeps = 1000)
    {
        m_sweeps = 0;
        return CompAllNextSets(
            m_heads, &m_errors, [this] { return ++m_sweeps, true; }, maxSweeps);
    }
    void BreakNexts()
    {
        CVisitorSetBreakNexts pass;
        for (CProduction_LINK* head : m_heads) pass(head);
    }
    void SkipSets()
    {
        CVisitorCompSkipSet pass(&m_errors);
        for (CProduction_LINK* head : m_heads) pass(head);
    }
    // Everything up to the LL(1) check, in the driver's order.
    void Analyse()
    {
        Prepare();
        CompleteGraph();
        ASSERT_TRUE(NextSets());
        BreakNexts();
        SkipSets();
        m_driver->RemoveEps();
    }
    // The LL(1) check over every rule; answers the ok flag it leaves.
    bool CheckLL1(bool startSuccDefault = true)
    {
        bool ok = true;
        CVisitorCheckLL1 check(&m_errors, &m_store, startSuccDefault, true, &ok);
        for (CProduction_LINK* head : m_heads) check(head);
        return ok;
    }

    // One line per diagnostic: the fields as the user sees them.
    std::vector<std::string> Diagnostics() const
    {
        std::vector<std::string> lines;
        for (auto it = m_errors.ErrorBegin(); it != m_errors.ErrorEnd(); ++it)
            lines.push_back(Line(*it));
        return lines;
    }
    // "text | rule | start-end | level L | page P | help H"
    static std::string Line(const CMVError& e)
    {
        return e.GetErrorString() + " | " + e.GetRulename() + " | " +
               std::to_string(e.GetStartPos()) + "-" + std::to_string(e.GetEndPos()) + " | level " +
               std::to_string(e.GetDgnLevel()) + " | page " + std::to_string(e.GetPage()) +
               " | help " + std::to_string(e.GetHlpCtx()) + " | field " +
               std::to_string(e.GetField());
    }

    CMVErrorData m_errors;
    CGraphBuilder m_b;
    CCoData m_store;
    std::map<std::string, int32_t> m_tokens;
    std::vector<CProduction_LINK*> m_heads;
    std::unique_ptr<CAnalysisDriver> m_driver;
    int32_t m_position = 0;
    int m_sweeps = 0;
};
