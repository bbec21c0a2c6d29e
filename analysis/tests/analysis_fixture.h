// Test-only: a compile store started on a grammar built in code, with the
// compiler progress replaced by a recording fake, for the analysis suites.
//
// Rules are made with `Rule`, registered in the store in the order given to
// `Start`, and get their bodies with `Body`; the node makers give every node
// a source position of its own, so alternatives keep their order. Nodes
// belong to the graph builder, heads too; `Owned` hands a node the store
// registers (and then deletes) over to it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "analysis/compsymbolsets.h"
#include "compiler/codata.h"
#include "compiler/cosubdata.h"
#include "project/token.h"
#include "foundation/mverrordata.h"
#include "runtime/symbol.h"
#include "tests/support/bset_dump.h"
#include "tests/support/fake_progress.h"
#include "tests/support/graph_builder.h"
#include "tests/support/graph_dump.h"
#include "tests/support/language_guard.h"

class AnalysisFixture : public ::testing::Test {
protected:
    ~AnalysisFixture() override { m_store.Clear(false); }

    CProduction_LINK* Rule(const std::string& name)
    {
        CProduction_LINK* head = m_graph.Head(name);
        head->SetSourcePosition(++m_nPosition * 100);
        return head;
    }
    // Starts the store on the first rule and registers all of them in order.
    void Start(std::initializer_list<CProduction_LINK*> rules)
    {
        m_store.Init(*rules.begin(), nullptr);
        DeclareTokens(m_store);
        for (CProduction_LINK* rule : rules) m_store.Register(rule);
    }
    // The terminals here use token numbers up to `kLastToken` without
    // declaring them; the LL(1) check names them, so the store declares each
    // as "tN" (the first project token is number 7).
    static constexpr int32_t kLastToken = 63;
    static void DeclareTokens(CCoData& store)
    {
        for (int32_t sym = 0; sym < kLastToken;) {
            const std::string name = "t" + std::to_string(sym + 1 < 7 ? 7 : sym + 1);
            sym = store.ProcessNewToken(new CToken(0, name, name), true)->GetSym();
        }
    }
    void Body(CProduction_LINK* head, std::initializer_list<CProduction*> nodes)
    {
        Hang(head, m_graph.Chain(nodes));
    }
    // Makes `body` the rule's body and `head` the rule of every node in it,
    // as the rule parser leaves them (a called rule is not entered).
    void Hang(CProduction_LINK* head, CProduction* body)
    {
        head->SetFirstChild(body);
        std::vector<CProduction*> chains{body};
        while (!chains.empty()) {
            CProduction* node = chains.back();
            chains.pop_back();
            for (; node != nullptr; node = node->GetNextSibling()) {
                node->SetParentLink(head);
                switch (node->GetType()) {
                case ENodeKind::NT:
                    break;
                case ENodeKind::ALT:
                    for (const auto& alternative : *static_cast<CProduction_ALT*>(node))
                        chains.push_back(alternative.second);
                    break;
                case ENodeKind::IF:
                    chains.push_back(static_cast<CProduction_IF*>(node)->GetElseBranch());
                    chains.push_back(node->GetFirstChild());
                    break;
                default:
                    chains.push_back(node->GetFirstChild());
                    break;
                }
            }
        }
    }
    CProduction* Seq(std::initializer_list<CProduction*> nodes) { return m_graph.Chain(nodes); }

    // A terminal of token `symbol` whose generated identifier is `name`.
    CProduction_T* T(const std::string& name, int32_t symbol)
    {
        CProduction_T* node = m_graph.Terminal(name, symbol, ++m_nPosition);
        node->SetGenName(name);
        return node;
    }
    CProduction_NT* Call(CProduction_LINK* callee) { return m_graph.Call(callee, ++m_nPosition); }
    CProduction_INCL* Incl(CProduction_LINK* included)
    {
        return m_graph.Make<CProduction_INCL>(++m_nPosition, included, included->GetName());
    }
    CProduction_SEM* Sem() { return m_graph.Action("x;", ++m_nPosition); }
    CProduction_OPT* Opt(CProduction* body)
    {
        return m_graph.Make<CProduction_OPT>(body, ++m_nPosition, nullptr);
    }
    CProduction_OREP* ORep(CProduction* body)
    {
        return m_graph.Make<CProduction_OREP>(body, ++m_nPosition, nullptr, ENodeKind::OREP);
    }
    CProduction_REP* Rep(CProduction* body)
    {
        return m_graph.Make<CProduction_REP>(body, ++m_nPosition, nullptr, ENodeKind::REP);
    }
    CProduction_COUNT* Count(CProduction* body, uint32_t least)
    {
        return m_graph.Make<CProduction_COUNT>(body, ++m_nPosition, nullptr, least,
                                               CProduction_COUNT::kNoMaximum, ENodeKind::COUNT);
    }
    CProduction_COND* Cond(CProduction* body)
    {
        return m_graph.Make<CProduction_COND>(body, ++m_nPosition, nullptr, "true");
    }
    CProduction_ALT* Alt(std::initializer_list<CProduction*> alternatives)
    {
        auto* node = m_graph.Make<CProduction_ALT>(++m_nPosition, nullptr);
        for (CProduction* first : alternatives) {
            first->SetSourcePosition(++m_nPosition);
            node->AddAlt(first);
        }
        return node;
    }
    // The branches in the order the grammar writes them.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    CProduction_IF* If(CProduction* branch, CProduction* otherwise = nullptr)
    {
        auto* node = m_graph.Make<CProduction_IF>(++m_nPosition, nullptr, "true");
        node->SetIfBranch(branch);
        if (otherwise != nullptr) node->SetElseBranch(otherwise);
        return node;
    }
    CProduction_BR* Break()
    {
        auto* node = m_graph.Make<CProduction_BR>(++m_nPosition, nullptr, "BREAK", false, true);
        node->SetSym(morva::kTokenBreak);
        return node;
    }
    CProduction_BR* Exit()
    {
        auto* node = m_graph.Make<CProduction_BR>(++m_nPosition, nullptr, "EXIT", true, true);
        node->SetSym(morva::kTokenExitOk);
        return node;
    }
    CProduction_ANY* Any(int32_t symbol)
    {
        auto* node =
            m_graph.Make<CProduction_ANY>(++m_nPosition, nullptr, "ANY" + std::to_string(symbol));
        node->SetSym(symbol);
        return node;
    }
    CProduction_SKIP* Skip(int32_t symbol)
    {
        auto* node = m_graph.Make<CProduction_SKIP>(
            ++m_nPosition, nullptr, "SKIP" + std::to_string(symbol), ENodeKind::SKIP);
        node->SetSym(symbol);
        node->SetSkipSym(symbol);
        return node;
    }
    // Hands a node that the store has taken over to the store.
    template <class Node>
    Node* Owned(Node* node)
    {
        m_graph.Disown(node);
        return node;
    }

    // The sub titles the analysis showed, in order.
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        const std::string prefix = "SetSubProcTitle ";
        for (const std::string& call : m_progress.m_vCalls) {
            if (call.compare(0, prefix.size(), prefix) == 0)
                titles.push_back(call.substr(prefix.size()));
        }
        return titles;
    }

    // One line per diagnostic: every field.
    std::vector<std::string> Diagnostics() const
    {
        std::vector<std::string> lines;
        for (auto it = m_errors.ErrorBegin(); it != m_errors.ErrorEnd(); ++it) {
            lines.push_back(it->GetErrorString() + " | rule=" + it->GetRulename() +
                            " pos=" + std::to_string(it->GetStartPos()) + "-" +
                            std::to_string(it->GetEndPos()) +
                            " field=" + std::to_string(it->GetField()) +
                            " page=" + std::to_string(it->GetPage()) +
                            " level=" + std::to_string(it->GetDgnLevel()) +
                            " help=" + std::to_string(it->GetHlpCtx()));
        }
        return lines;
    }

    CLanguageGuard m_language;
    CFakeCompilerProgress m_progress;  // the analysis' compiler progress
    CGraphBuilder m_graph;
    CMVErrorData m_errors;
    CCoData m_store{&m_errors, nullptr};
    CCompSymbolSets m_analysis{&m_store, &m_errors, &m_progress};
    int32_t m_nPosition = 0;  // the last source position given to a node
};
