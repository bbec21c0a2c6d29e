// The token-definition and code-section parsers on texts of growing length,
// the way a project's compilation feeds them every token and code text.
//
//   BM_TokenDefinition  a definition of n plain, macro and counter parts
//                       joined by conjunctions, split into pieces
//   BM_CodeSections     a code text of n plain stretches and sections of
//                       every kind, split into interpreted and exported text
// Each runs for 10, 100 and 1000 parts; the counter "per_part" is the time
// per part, which stays flat when a parse costs the same per part however
// long the text is.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "notation/edittextparser.h"
#include "notation/tokenparser.h"

namespace {

void ReportPerPart(benchmark::State& state)
{
    state.counters["per_part"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TokenDefinition(benchmark::State& state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i) text += "[a-z]+{Digits}{1,3} \\\n";
    text += "x";
    morva::CTokenParser& parser = morva::CTokenParser::Instance();
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) {
        TokenPieces pieces;
        parser.Parse(text.data(), text.data() + text.size(), pieces, nullptr);
        benchmark::DoNotOptimize(pieces.data());
    }
    ReportPerPart(state);
}
BENCHMARK(BM_TokenDefinition)->Arg(10)->Arg(100)->Arg(1000);

void BM_CodeSections(benchmark::State& state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "a = 1; {= b(\"=}\"); // c\n=}{_ e _}{- f -}{{ g }}\n";
    morva::CEditTextParser& parser = morva::CEditTextParser::Instance();
    parser.SetInterpretable(true);
    parser.SetExportable(true);
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) {
        morva::TextPositions positions;
        std::string interpreted;
        std::vector<std::string> pieces;
        parser.Parse(text.data(), text.data() + text.size(), positions, interpreted, pieces,
                     nullptr);
        benchmark::DoNotOptimize(interpreted.data());
    }
    ReportPerPart(state);
}
BENCHMARK(BM_CodeSections)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
