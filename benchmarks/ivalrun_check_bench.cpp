// Cost of type-checking one block of many declarations, each using the one
// before it, through the interpreter plug-in. The time per declaration
// should not grow with the block: names resolve in constant time.
// Not a test: run the binary and compare the per-item times of the sizes.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/continuefunction.h"
#include "interpreter/machinecallable.h"
#include "interpreter/scopes.h"

namespace {

// "{ int v0 = 0; int v1 = v0; int v2 = v1; ... }"
std::string Declarations(int64_t count)
{
    std::string code = "{ int v0 = 0;";
    for (int64_t i = 1; i < count; ++i)
        code += " int v" + std::to_string(i) + " = v" + std::to_string(i - 1) + ";";
    code += " }";
    return code;
}

void CheckDeclarations(benchmark::State& bench)
{
    CMVMachine::LoadInterpreter("1.7.5");
    CMVMachine::InitInterpreter();
    CMVMachineCallable code;
    code.Parse(Declarations(bench.range(0)), nullptr);
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : bench) {
        itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
        benchmark::DoNotOptimize(code.CheckBodyTypes(&scope));
    }
    bench.SetItemsProcessed(bench.iterations() * bench.range(0));
}
BENCHMARK(CheckDeclarations)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
