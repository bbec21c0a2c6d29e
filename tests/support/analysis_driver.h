// Test-only: a stand-in for the grammar analysis passes, run over graphs
// built in code. The passes only walk and repeat; every result comes from
// the nodes' own analysis operations, which is what the tests look at.
//
// `Run` gives the nodes what the graph pass gives them (parents, successor
// flags, generated names, rule numbers for heads without one) and the follow
// nodes, then in the engine's order: reset, the two nullability fixpoints,
// the at-rule-end pass, rule FIRST (mask 8), FOLLOW with the closure over
// the heads' `m_AuxNtSet`, ANY sets, skip symbols, inner FIRST, graph
// completion through `AddAlternative`, `CompBreak` and the EPS clean-up.
// Every fixpoint stops after `kMaxPasses` passes with a `std::runtime_error`
// instead of looping (a test sees it as a failure; the benchmark uses the
// driver too, so it needs no test framework). The steps are public so that a test can stop after
// any one; `SetParentLinks` is a step of its own for suites that read the nodes' rule names. Not
// for engine code: the engine's passes are the analysis subsystem's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/mverrordata.h"
#include "grammar/production_alt.h"
#include "grammar/production_any.h"
#include "grammar/production_br.h"
#include "grammar/production_if.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_orep.h"
#include "grammar/prodtypes.h"
#include "runtime/symbol.h"

class CAnalysisDriver {
public:
    static constexpr int kMaxPasses = 1000;

    // `anyTokens`: the sub-grammar's tokens, every any-token node's first ANY set.
    explicit CAnalysisDriver(std::vector<CProduction_LINK*> heads, CBSet anyTokens = CBSet())
        : m_heads(std::move(heads)), m_anyTokens(std::move(anyTokens))
    {}

    void Run(CMVErrorData* diagnostics = nullptr)
    {
        PrepareGraph();
        Nullability();
        AtRuleEnd();
        RuleFirst();
        Follow();
        AnySets(true);
        SkipSyms(diagnostics);
        InnerFirst();
        CompleteGraph();
        Breaks();
        RemoveEps();
    }

    // ---- the steps, in their order ----

    // Parents, successor flags, names, rule numbers and follow nodes; then
    // every rule reset and the any-token nodes' first ANY sets.
    void PrepareGraph()
    {
        m_nodes.clear();
        m_nodeHeads.clear();
        for (size_t i = 0; i < m_heads.size(); ++i) {
            CProduction_LINK* head = m_heads[i];
            if (head->GetSym() == 0) head->SetSym(static_cast<int32_t>(100 + i));
            m_ruleHeads[head->GetSym()] = head;
            std::map<std::string, int> counts;
            if (head->GetFirstChild() != nullptr)
                GraphChain(head->GetFirstChild(), head, head, counts, nullptr);
        }
        for (CProduction_LINK* head : m_heads) head->ResetToDefault();
        for (CProduction* node : m_nodes) {
            if (node->GetType() == ENodeKind::ANY) node->FirstSetUnite(m_anyTokens);
        }
    }

    void Nullability()
    {
        Fixpoint([](CProduction_LINK* head, bool& changed) { head->CompNullableGraph(changed); });
        Fixpoint(
            [](CProduction_LINK* head, bool& changed) { head->CompNullableNextGraph(changed); });
    }

    // Each chain from its end: a node's next sibling before the node.
    void AtRuleEnd()
    {
        for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) {
            CProduction* node = *it;
            const ENodeKind type = node->GetType();
            const bool reads = (type == ENodeKind::NT && !node->IsInclusion()) ||
                               type == ENodeKind::T || type == ENodeKind::SKIP ||
                               type == ENodeKind::ANY;
            if (reads) node->CompIsAtRuleEnd();
        }
    }

    void RuleFirst()
    {
        for (CProduction_LINK* head : m_heads) {
            CBSet set;
            CProdVisitedSet visited;
            head->CompNTFirstSet(set, visited, ready::kRuleFirst);
        }
    }

    // FOLLOW sets through the calls, one visited set for the pass; then the
    // closure of the united FOLLOW sets over the rules that end in a call.
    void Follow()
    {
        CProdVisitedSet visited;
        for (CProduction_LINK* head : m_heads) {
            if (head->GetFirstChild() != nullptr)
                head->GetFirstChild()->CompNTFollowSet(head, visited);
        }
        int passes = 0;
        for (bool changed = true; changed; ++passes) {
            if (passes >= kMaxPasses) throw std::runtime_error("FOLLOW closure does not settle");
            changed = false;
            for (CProduction_LINK* head : m_heads) {
                const CBSet before = head->GetUnitedFollowSet();
                const CBSet& aux = head->GetAuxNtSet();
                for (int32_t rule = aux.First(); rule >= 0; rule = aux.Next(rule)) {
                    auto found = m_ruleHeads.find(rule);
                    if (found == m_ruleHeads.end()) continue;
                    head->UnitedFollowSetUnite(found->second->GetFollowSet());
                    head->UnitedFollowSetUnite(found->second->GetUnitedFollowSet());
                }
                if (head->GetUnitedFollowSet() != before) changed = true;
            }
        }
        for (CProduction_LINK* head : m_heads) {
            if (head->HasEmptyAlternative()) head->FirstSetAddItem(morva::kTokenEps);
            head->SetIsReady(ready::kNextSet);
        }
    }

    void AnySets(bool flag)
    {
        for (CProduction_LINK* head : m_heads) head->CompAnySet(flag);
    }

    void SkipSyms(CMVErrorData* diagnostics)
    {
        Fixpoint([diagnostics](CProduction_LINK* head, bool& changed) {
            head->CompSkipSym(changed, diagnostics);
        });
    }

    void InnerFirst()
    {
        for (CProduction_LINK* head : m_heads) {
            CBSet set;
            head->CompInnerFirstSet(set);
        }
    }

    // The decision tables: alternatives 2 to n, then 1, then the empty one;
    // each takes what it can begin with that no alternative before has claimed.
    void CompleteGraph()
    {
        for (CProduction* node : m_nodes) {
            if (node->GetType() != ENodeKind::ALT) continue;
            auto* alt = static_cast<CProduction_ALT*>(node);
            std::vector<CProduction*> order;
            CProduction* empty = nullptr;
            for (const auto& entry : *alt) order.push_back(entry.second);
            if (order.size() > 1) std::rotate(order.begin(), order.begin() + 1, order.end());
            CBSet claimed;
            for (CProduction* alternative : order) {
                if (alternative->IsEmptyAlternative()) {
                    empty = alternative;
                    continue;
                }
                CBSet tokens = *alternative->GetFirstSet();
                tokens.Unite(alternative->GetDbgFirstSet());
                tokens.Remove(morva::kTokenEps);
                for (int32_t jump :
                     {morva::kTokenBreak, morva::kTokenExitOk, morva::kTokenExitErr}) {
                    if (alternative->HasDirectBreak(jump, 0)) {
                        tokens.Add(jump);
                        tokens.Add(morva::kTokenEps);
                        break;
                    }
                }
                tokens.Subtract(claimed);
                claimed.Unite(tokens);
                alt->AddAlternative(alternative, tokens);
            }
            if (empty != nullptr) alt->AddAlternative(empty, CBSet());
        }
    }

    void Breaks()
    {
        for (CProduction_LINK* head : m_heads) head->CompBreak();
        for (CProduction* node : m_nodes) {
            const ENodeKind type = node->GetType();
            if (type != ENodeKind::BR && type != ENodeKind::SEM) node->CompBreak();
        }
    }

    // EPS stays only where the construct has an empty alternative.
    void RemoveEps()
    {
        for (CProduction_LINK* head : m_heads) {
            if (!head->HasEmptyAlternative()) head->FirstSetDelItem(morva::kTokenEps);
        }
        for (CProduction* node : m_nodes) {
            if (!node->HasEmptyAlternative()) node->FirstSetDelItem(morva::kTokenEps);
        }
    }

    // Every node's owning head becomes its parent link, as the rule parser
    // sets it (a call made in code names the called head until then).
    void SetParentLinks()
    {
        for (size_t i = 0; i < m_nodes.size(); ++i) m_nodes[i]->SetParentLink(m_nodeHeads[i]);
    }

    // Every node below the heads, each chain in order and before its inner chains.
    const std::vector<CProduction*>& Nodes() const { return m_nodes; }
    int LastPasses() const { return m_lastPasses; }

private:
    using Pass = std::function<void(CProduction_LINK*, bool&)>;

    void Fixpoint(const Pass& pass)
    {
        m_lastPasses = 0;
        for (bool changed = true; changed; ++m_lastPasses) {
            if (m_lastPasses >= kMaxPasses)
                throw std::runtime_error("an analysis fixpoint does not settle");
            changed = false;
            for (CProduction_LINK* head : m_heads) pass(head, changed);
        }
    }

    // The word of the structure's generated name; null for terminals and calls.
    static const char* KindWord(ENodeKind type)
    {
        return type == ENodeKind::T || type == ENodeKind::NT ? nullptr
                                                             : NodeKindNames(type).subNode;
    }

    // One chain under `parent`; `follow` is where the chain goes on after its
    // last node (null at the end of the rule body).
    void GraphChain(CProduction* first, CProduction* parent, CProduction_LINK* head,
                    std::map<std::string, int>& counts, CProduction* follow)
    {
        for (CProduction* node = first; node != nullptr; node = node->GetNextSibling()) {
            m_nodes.push_back(node);
            m_nodeHeads.push_back(head);
            node->SetParent(parent);
            if (node != first) node->SetIsSuccessor(true);
            const ENodeKind type = node->GetType();
            if (const char* word = KindWord(type)) {
                const int n = counts[word]++;
                node->SetName(word + std::to_string(n) + "_of_" + parent->GetName());
            } else if (type == ENodeKind::T || type == ENodeKind::NT) {
                const char* part = type == ENodeKind::T ? "T" : "NT";
                const int n = counts[part]++;
                // The symbol or callee name as it was before the first run, so
                // that running the driver again gives the same names.
                auto known = m_baseNames.emplace(node, node->GetGenName()).first;
                node->SetGenName(known->second + "_" + part + std::to_string(n) + "_of_" +
                                 head->GetName());
            }
            CProduction* after = node->GetNextSibling() ? node->GetNextSibling() : follow;
            if (node->GetNextSibling() == nullptr) node->SetFollow(follow);
            if (type == ENodeKind::BR) {
                // A BREAK goes on after the loop it leaves.
                auto* jump = static_cast<CProduction_BR*>(node);
                if (CProduction_OREP* loop = jump->GetLoop())
                    node->SetFollow(loop->GetNextSibling() ? loop->GetNextSibling()
                                                           : loop->GetFollow());
            }
            switch (type) {
            case ENodeKind::ALT:
                for (const auto& entry : *static_cast<CProduction_ALT*>(node))
                    GraphChain(entry.second, node, head, counts, after);
                break;
            case ENodeKind::IF: {
                auto* branch = static_cast<CProduction_IF*>(node);
                if (branch->GetIfBranch())
                    GraphChain(branch->GetIfBranch(), node, head, counts, after);
                if (branch->GetElseBranch())
                    GraphChain(branch->GetElseBranch(), node, head, counts, after);
                break;
            }
            case ENodeKind::OPT:
                GraphChain(node->GetFirstChild(), node, head, counts, after);
                break;
            case ENodeKind::OREP:
            case ENodeKind::REP:
            case ENodeKind::COUNT:
            case ENodeKind::COND:
                GraphChain(node->GetFirstChild(), node, head, counts, node);
                break;
            default:
                break;  // a call's first child is the called production, not ours
            }
        }
    }

    std::vector<CProduction_LINK*> m_heads;
    CBSet m_anyTokens;
    std::map<int32_t, CProduction_LINK*> m_ruleHeads;  // rule number -> head
    std::vector<CProduction*> m_nodes;
    std::vector<CProduction_LINK*> m_nodeHeads;             // the head owning m_nodes[i]
    std::map<const CProduction*, std::string> m_baseNames;  // generated names before the first run
    int m_lastPasses = 0;
};
