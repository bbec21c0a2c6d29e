// The engine's scanner parts read JSON through a combined scanner, the way
// the scanner construction builds one: parts parsed from project tokens,
// joined in a `CMVScanner`. Argument: 0 the scan automaton, which reads the
// engine's parts as it reads the runtime's own, 1 the parts through Boost
// (what every engine scanner paid while its parts were not read by the
// automaton).
//
//   BM_ScannerConstruction/rules:N   the scanner construction of one
//       analysed sub-grammar of N rules (about 3 distinct positions per
//       rule): global scanners, then the walk from the start rule. The
//       graph is built and analysed outside the timed part; the rows show
//       how the construction grows with the grammar.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/compsymbolsets.h"
#include "analysis/visitormakescanner.h"
#include "compiler/codata.h"
#include "compiler/mvignorescanner.h"
#include "compiler/mvliteralscanner.h"
#include "compiler/mvregexscanner.h"
#include "compiler/mvscanner.h"
#include "foundation/bset.h"
#include "foundation/mverrordata.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_t.h"
#include "project/mvappldata.h"
#include "project/tokenregex.h"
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
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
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

// N rules over the project tokens ID and NUM and three literals of each rule:
//   Ri ::= ai ID bi R(i+1) ci NUM      (the last rule calls nothing)
// so every rule adds positions expecting {bi}, {a(i+1)} and {ci}, and all
// share the positions expecting {ID} and {NUM}.
class CConstructionGrammar {
public:
    explicit CConstructionGrammar(int rules) : m_project(""), m_store(&m_errors, &m_project)
    {
        m_project.InsertToken(new CToken(1, "ID", "[a-z]+"), false);
        m_project.InsertToken(new CToken(2, "NUM", "[0-9]+"), false);
        ComputeAllRegexTexts(m_project.GetTokensBegin(), m_project.GetTokensEnd(), m_errors, true);
        for (int i = 0; i < rules; ++i)
            m_heads.push_back(std::make_unique<CProduction_LINK>("R" + std::to_string(i), ""));
        m_store.Init(m_heads.front().get(), nullptr);
        for (const auto& head : m_heads) m_store.Register(head.get());
        for (int i = 0; i < rules; ++i) Body(i);
        CProduction_LINK* start = m_heads.front().get();
        start->SetParseState(CProduction_LINK::kStartParsed);
        start->AddEof();
        CCompSymbolSets analysis(&m_store, &m_errors);
        bool ok = false;
        m_bAnalysed = analysis.CompSymbolSets(true) &&
                      analysis.CompSymbolSets(false, false, true, true, false, &ok) && ok;
    }
    ~CConstructionGrammar()
    {
        m_store.Clear(false);
        for (const auto& head : m_heads) head->Reset(true);
    }

    bool Analysed() const { return m_bAnalysed; }
    size_t Build()
    {
        CVisitorMakeScanner visitor(&m_project, &m_store);
        visitor.MakeGlobalScanners(m_heads.front()->GetName());
        visitor(m_heads.front().get());
        size_t count = 0;
        for (CProduction* node = m_heads.back()->GetFirstChild(); node != nullptr;
             node = node->GetNextSibling())
            count += node->GetNextScanner() != nullptr;
        return count;
    }

private:
    void Body(int i)
    {
        CProduction_LINK* head = m_heads[static_cast<size_t>(i)].get();
        const std::string n = std::to_string(i);
        std::vector<CProduction*> chain = {Literal(head, "a" + n), Token(head, "ID"),
                                           Literal(head, "b" + n)};
        if (static_cast<size_t>(i) + 1 < m_heads.size()) {
            CProduction_LINK* callee = m_heads[static_cast<size_t>(i) + 1].get();
            chain.push_back(m_store.NewNTermVal(0, callee->GetName(), callee));
        }
        chain.push_back(Literal(head, "c" + n));
        chain.push_back(Token(head, "NUM"));
        for (size_t k = 1; k < chain.size(); ++k) chain.front()->SetNextLast(chain[k]);
        head->SetFirstChild(chain.front());
    }
    CProduction* Literal(CProduction_LINK* head, const std::string& text)
    {
        return m_store.NewTermVal(0, head, m_store.DeclareToken("\"" + text + "\"", 0, true));
    }
    CProduction* Token(CProduction_LINK* head, const std::string& name)
    {
        return m_store.NewTermVal(0, head, m_store.FindToken(name));
    }

    CMVErrorData m_errors;
    CMVApplData m_project;
    CCoData m_store;
    std::vector<std::unique_ptr<CProduction_LINK>> m_heads;
    bool m_bAnalysed = false;
};

void BM_ScannerConstruction(benchmark::State& state)
{
    const int rules = static_cast<int>(state.range(0));
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) {
        state.PauseTiming();
        auto grammar = std::make_unique<CConstructionGrammar>(rules);
        if (!grammar->Analysed()) {
            state.SkipWithError("the generated grammar did not pass the analysis");
            return;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(grammar->Build());
        state.PauseTiming();
        grammar.reset();
        state.ResumeTiming();
    }
    state.counters["rules"] = rules;
}
BENCHMARK(BM_ScannerConstruction)
    ->ArgName("rules")
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Unit(benchmark::kMillisecond);

}  // namespace
