// The engine's scanner parts read JSON through a combined scanner, the way
// the scanner construction builds one: parts parsed from project tokens,
// joined in a `CMVScanner`. Argument: 0 the scan automaton, which reads the
// engine's parts as it reads the runtime's own, 1 the parts through Boost
// (what every engine scanner paid while its parts were not read by the
// automaton).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/mvignorescanner.h"
#include "analysis/mvliteralscanner.h"
#include "analysis/mvregexscanner.h"
#include "analysis/mvscanner.h"
#include "foundation/bset.h"
#include "project/token.h"
#include "project/tokenliteral.h"

namespace {

// About 4 MiB of pretty-printed JSON: one object of numbers, strings and
// keywords, repeated inside an array.
const std::string& JsonInput()
{
    static const std::string input = [] {
        const std::string record =
            "  {\n    \"id\": 12345, \"ratio\": -0.75e+3, \"name\": \"morvane\\n\",\n"
            "    \"tags\": [\"a\", \"bc\", \"\\u00e9t\\u00e9\"], \"ok\": true, \"none\": null,\n"
            "    \"list\": [1, 22, 333, 4444, false]\n  },\n";
        std::string text = "[\n";
        while (text.size() < (std::size_t{4} << 20)) text += record;
        text += "  {}\n]\n";
        return text;
    }();
    return input;
}

// The JSON tokens as a project defines them, the parts and the combined scanner.
struct SEngineJson {
    SEngineJson()
    {
        int32_t number = 7;
        const auto pattern = [&](const std::string& name, const std::string& text) {
            auto token = std::make_unique<CToken>(number, name, text);
            token->SetRegexText(text, false);
            token->SetSym(number++);
            token->ParseToken(false);
            patterns.push_back(token.get());
            owned.push_back(std::move(token));
        };
        pattern("NUMBER", "-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?");
        pattern("STRING", "\"([^\"\\\\\\x00-\\x1f]|\\\\([\"\\\\/bfnrt]|u[0-9a-fA-F]{4}))*\"");
        for (const char* text : {"{", "}", "[", "]", ":", ",", "true", "false", "null"}) {
            auto token = std::make_unique<CTokenLiteral>(number, text, text);
            token->SetSym(number++);
            literals.push_back(token.get());
            owned.push_back(std::move(token));
        }
        for (int32_t n = 7; n < number; ++n) tokens.Add(n);
        literalPart = std::make_unique<CMVLiteralScanner>(&literals, false);
        regexPart = std::make_unique<CMVRegexScanner>(&patterns, false, false);
        literalPart->Parse();
        regexPart->Parse();
        ignore.SetIgnoreChars(" \t\r\n");
        scanner = std::make_unique<CMVScanner>("json", &tokens);
        scanner->SetIgnoreScanner(&ignore);
        scanner->SetLiteralScanner(literalPart.get());
        scanner->SetRegexScanner(regexPart.get());
    }

    std::vector<std::unique_ptr<CToken>> owned;
    CTokenList literals, patterns;
    CBSet tokens;
    CMVIgnoreScanner ignore;
    std::unique_ptr<CMVLiteralScanner> literalPart;
    std::unique_ptr<CMVRegexScanner> regexPart;
    std::unique_ptr<CMVScanner> scanner;
};

void BM_EngineJsonScanner(benchmark::State& state)
{
    const std::string& text = JsonInput();
    const char* const end = text.data() + text.size();
    SEngineJson json;
    json.scanner->UseEngine(state.range(0) == 0 ? morva::EScanEngine::Automaton
                                                : morva::EScanEngine::Boost);
    if (state.range(0) == 0 && !json.scanner->AutomatonReadsPattern()) {
        state.SkipWithError("the scan automaton does not read the engine's parts");
        return;
    }
    morva::CMV_Match<char> match;
    morva::CMV_Scanner<char>::TriedSet tried;
    int64_t tokens = 0;
    for (auto _ : state) {
        tokens = 0;
        const char* position = text.data();
        for (;;) {
            match.Reset(position);
            int32_t inclusion = -1;
            morva::CMV_LocalScanner<char>* ignoreCursor = nullptr;
            if (!json.scanner->Scan(match, position, end, inclusion, morva::EMatchKind::None,
                                    ignoreCursor, nullptr, tried)) {
                state.SkipWithError("the JSON input holds a character no token starts with");
                return;
            }
            if (match.m_kind == morva::EMatchKind::Eof) break;
            ++tokens;
            position = match.m_begin + match.m_length;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_EngineJsonScanner)->ArgName("boost")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
