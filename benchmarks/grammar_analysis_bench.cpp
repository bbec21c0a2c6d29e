// The grammar analysis of a whole project's productions, through the nodes'
// own analysis operations driven in the engine's pass order (the test
// driver of tests/support/analysis_driver.h stands in for the passes).
//
//   BM_AnalyseGrammar   one analysis of a generated grammar of 200
//                       productions, about 2 000 nodes: the two nullability
//                       fixpoints, at-rule-end, rule FIRST, FOLLOW with its
//                       closure, ANY sets, skip symbols, inner FIRST, graph
//                       completion, break symbols and the EPS clean-up.
// A compilation as a whole has 50 ms; the row is the time per analysis.
// The graph is built once; every iteration starts with the reset the
// analysis itself does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/analysis_driver.h"
#include "tests/support/graph_builder.h"

namespace {
constexpr int kRules = 200;

// Rule i (tokens from 10 on, each rule with tokens of its own), 11 nodes:
//   Ri ::= a ( b R(i/2) | c | {act} ) d+ R(i+1)? e
// Calls after a leading token only, so no rule is left-recursive; the calls
// back to R(i/2) make the productions mutually recursive.
struct SGrammar {
    CGraphBuilder b;
    std::vector<CProduction_LINK*> heads;
    size_t nodes = 0;

    SGrammar()
    {
        for (int i = 0; i < kRules; ++i) {
            heads.push_back(b.Head("R" + std::to_string(i)));
            heads.back()->SetSym(1000 + i);
        }
        for (int i = 0; i < kRules; ++i) Body(i);
    }

    CProduction* T(int rule, int k, CProduction_LINK* head)
    {
        ++nodes;
        return b.Terminal("t", 10 + rule * 8 + k, ++position, head);
    }
    CProduction* Call(int callee, CProduction_LINK* head)
    {
        ++nodes;
        CProduction_NT* call = b.Call(heads[static_cast<size_t>(callee)], ++position);
        call->SetParentLink(head);
        return call;
    }
    template <class Node, class... Args>
    Node* Make(Args&&... args)
    {
        ++nodes;
        return b.Make<Node>(std::forward<Args>(args)...);
    }

    void Body(int i)
    {
        CProduction_LINK* head = heads[static_cast<size_t>(i)];
        CProduction* chain = T(i, 0, head);
        auto* alt = Make<CProduction_ALT>(++position, head);
        alt->AddAlt(b.Chain({T(i, 1, head), Call(i / 2, head)}));
        alt->AddAlt(T(i, 2, head));
        alt->AddAlt(Make<CProduction_SEM>(++position, head, "x"));
        auto* plus = Make<CProduction_REP>(T(i, 3, head), ++position, head, ENodeKind::REP);
        auto* tail = Make<CProduction_OPT>(Call((i + 1) % kRules, head), ++position, head);
        chain->SetNextLast(b.Chain({alt, plus, tail, T(i, 4, head)}));
        head->SetFirstChild(chain);
    }

    int32_t position = 0;
};

void BM_AnalyseGrammar(benchmark::State& state)
{
    SGrammar grammar;
    CAnalysisDriver driver(grammar.heads);
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) driver.Run();
    state.counters["nodes"] = static_cast<double>(grammar.nodes);
    state.counters["rules"] = kRules;
}
BENCHMARK(BM_AnalyseGrammar)->Unit(benchmark::kMillisecond);
}  // namespace
