// The rule-notation parser on a project of typical productions, the way a
// compilation feeds it every production it reaches.
//
//   BM_ParseProductions  n productions (calls of each other, tokens, quoted
//                        literals, groups with repetitions, alternatives,
//                        IF and WHILE, parameters, symbol actions and code
//                        blocks) parsed into a fresh compile store per pass
// Runs for 100 and 400 productions; the counter "per_production" is the time
// per production, which stays flat when a parse costs the same however many
// productions the store already holds.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/codata.h"
#include "foundation/mverrordata.h"
#include "grammar/production_link.h"
#include "notation/productionparser.h"
#include "project/mvappldata.h"
#include "project/token.h"
#include "project/tokenregex.h"
#include "runtime/message.h"
#include "runtime/pstateplugin.h"

namespace {

// A rule text of a few lines, as a user writes one; rule i calls the next two.
std::string RuleText(int64_t i, int64_t count)
{
    const std::string next = "R" + std::to_string((i + 1) % count);
    const std::string other = "R" + std::to_string((i + 2) % count);
    return "{{ int n = 0; }}\n"
           "( name \"=\" value.Push(n) \",\"? | \"(\" " +
           next +
           " \")\" )*\n"
           "// a comment between the parts\n"
           "IF (n > 0 && (n % 2) == 0) " +
           other +
           " ELSE {- n++; -} END\n"
           "( keyword{1,3} number? | WHILE (n < 3) value {= n++; =} BREAK END )\n"
           "number[{- n -}] \";\"";
}

void BM_ParseProductions(benchmark::State& state)
{
    const int64_t count = state.range(0);
    CMVApplData project("");
    for (const char* name : {"name", "value", "keyword", "number"})
        project.InsertToken(new CToken(0, name, name), false);
    CMVErrorData regexErrors;
    ComputeAllRegexTexts(project.GetTokensBegin(), project.GetTokensEnd(), regexErrors, true);
    std::vector<std::unique_ptr<CProduction_LINK>> heads;
    std::vector<std::string> texts;
    for (int64_t i = 0; i < count; ++i) {
        texts.push_back(RuleText(i, count));
        heads.push_back(std::make_unique<CProduction_LINK>("R" + std::to_string(i), texts.back()));
    }
    morva::CProductionParser& parser = morva::CProductionParser::Instance();
    std::string refused;  // the text of a parse error; the typical rules have none
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) {
        CMVErrorData errors;
        CCoData store(&errors, &project);
        store.Init(nullptr, nullptr);
        for (auto& head : heads) store.AddTestLink(head.get());
        parser.SetCoData(&store);
        parser.SetIsLookAhead(false);
        for (std::size_t i = 0; i < heads.size(); ++i) {
            morva::CMV_ParseStatePlugin<char> plugin;
            parser.SetProduction(heads[i].get());
            try {
                parser.Parse(texts[i].data(), texts[i].data() + texts[i].size(), &plugin);
            } catch (const morva::CMV_Message& error) {
                refused = std::string("rule text refused: ") + error.GetText() + " at " +
                          std::to_string(error.GetStartPos());
                break;
            }
        }
        benchmark::DoNotOptimize(store.GetNextTokenNo());
        store.Clear(false);
        for (auto& head : heads) head->Reset(true);
        parser.SetCoData(nullptr);
        if (!refused.empty()) {
            state.SkipWithError(refused.c_str());
            break;
        }
    }
    state.counters["per_production"] = benchmark::Counter(
        static_cast<double>(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseProductions)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
