// Appending children to one parse-tree node, the way an action that collects
// a long list builds its tree.
//
//   BM_AppendNewChildren   `addChildLast` (label, value): a new body per child
//   BM_AppendNodes         `addChildLast` (node): a fresh one-node tree joined
//                          per child
//   BM_AppendAndReadLast   a new child, then `lastChild` read back
// Each runs for 10 000, 100 000 and 1 000 000 children; the counter
// "per_child" is the time per appended child, which stays flat when appending
// costs the same however many children the node already has. Releasing the
// tree is not measured.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "runtime/mv_node.h"

using morva::CMV_Node;
using Node = CMV_Node<char>;

namespace {

void ReportPerChild(benchmark::State& state)
{
    state.counters["per_child"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AppendNewChildren(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const std::string label = "item";
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) {
        Node parent;
        for (int64_t i = 0; i < count; ++i)
            benchmark::DoNotOptimize(parent.addChildLast(label, label));
        state.PauseTiming();
        parent = Node();
        state.ResumeTiming();
    }
    ReportPerChild(state);
}

void BM_AppendNodes(benchmark::State& state)
{
    const int64_t count = state.range(0);
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) {
        Node parent;
        for (int64_t i = 0; i < count; ++i) benchmark::DoNotOptimize(parent.addChildLast(Node()));
        state.PauseTiming();
        parent = Node();
        state.ResumeTiming();
    }
    ReportPerChild(state);
}

void BM_AppendAndReadLast(benchmark::State& state)
{
    const int64_t count = state.range(0);
    const std::string label = "item";
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) {
        Node parent;
        for (int64_t i = 0; i < count; ++i) {
            parent.addChildLast(label, label);
            benchmark::DoNotOptimize(parent.lastChild());
        }
        state.PauseTiming();
        parent = Node();
        state.ResumeTiming();
    }
    ReportPerChild(state);
}

}  // namespace

BENCHMARK(BM_AppendNewChildren)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendNodes)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendAndReadLast)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);
