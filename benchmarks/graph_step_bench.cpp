// Throughput of the production graph stepping through an input (recognise
// only: no actions, no host callbacks, no observer).
//
//   BM_GraphStepJson  a JSON-like graph (a list of flat records whose values
//                     are texts, numbers, keywords or lists of numbers)
//                     interpreted by the nodes' run forms against the
//                     engine's parse state over a generated 16 MiB input:
//                     bytes/s, tokens/s, and the heap allocations of one
//                     whole run divided by its tokens
//
//   BM_StateTokensJson the same tokens fetched and accepted through the
//                     engine's parse state without a graph: the ceiling the
//                     graph is measured against
//
// The graph has no production calls: records and values are written inline,
// as alternatives, options and optional repetitions. The nodes' sets and the
// alternatives' decision table are set by hand, and one composed scanner
// reads every position, standing in for the analysis and the scanner
// construction. A run that does not reach the end of its input, or stops,
// reports an error instead of a number.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "compiler/mvscanner.h"
#include "grammar/parsestate.h"
#include "grammar/production_alt.h"
#include "grammar/production_opt.h"
#include "grammar/production_orep.h"
#include "grammar/production_t.h"
#include "grammar/steprun.h"
#include "interpreter/scopes.h"
#include "runtime/literalscanner.h"
#include "runtime/regexscanner.h"

// Every heap allocation of the process is counted, so that a run's share can
// be read off before and after it.
namespace {
std::atomic<int64_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

constexpr std::size_t kInputSize = 16u << 20;

// Token numbers.
enum : int32_t {
    kNumber = 7,
    kString,
    kOpenBrace,
    kCloseBrace,
    kOpenBracket,
    kCloseBracket,
    kColon,
    kComma,
    kTrue,
    kFalse,
    kNull,
};

// A list of records of about kInputSize bytes: [ {"k": v, ...}, ... ].
const std::string& Input()
{
    static const std::string input = [] {
        std::mt19937 random(20241214);
        const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
        const auto word = [&] {
            std::string text = "\"";
            const int length = 1 + pick(10);
            for (int i = 0; i < length; ++i) text += static_cast<char>('a' + pick(26));
            return text + "\"";
        };
        const auto number = [&] { return std::to_string(pick(100000) - 500); };
        std::string text = "[\n";
        bool firstRecord = true;
        while (text.size() < kInputSize) {
            text += firstRecord ? "  {" : ",\n  {";
            firstRecord = false;
            const int pairs = 1 + pick(6);
            for (int p = 0; p < pairs; ++p) {
                text += (p == 0 ? "" : ", ") + word() + ": ";
                switch (pick(6)) {
                case 0:
                    text += word();
                    break;
                case 1:
                    text += number();
                    break;
                case 2:
                    text += "true";
                    break;
                case 3:
                    text += "false";
                    break;
                case 4:
                    text += "null";
                    break;
                default: {
                    text += "[";
                    const int items = pick(5);
                    for (int i = 0; i < items; ++i) text += (i == 0 ? "" : ", ") + number();
                    text += "]";
                }
                }
            }
            text += "}";
        }
        return text + "\n]";
    }();
    return input;
}

const std::vector<morva::symbol<char>>& Symbols()
{
    static const std::vector<morva::symbol<char>> records = [] {
        static const char* const literals[] = {"{", "}",    "[",     "]",   ":",
                                               ",", "true", "false", "null"};
        std::vector<morva::symbol<char>> list;
        list.push_back({kNumber, false, "NUMBER", "", 4});
        list.push_back({kString, false, "STRING", "", 3});
        int32_t id = kOpenBrace;
        for (const char* text : literals) list.push_back({id++, true, text, text, 1});
        return list;
    }();
    return records;
}

// The engine scanner of every position: blanks ignored, punctuation and
// keywords as literals, numbers and texts as one pattern alternation.
class JsonScanner : public CMVScanner {
public:
    JsonScanner() : CMVScanner("json", nullptr)
    {
        m_blanks.SetChars(" \t\r\n");
        m_pattern.SetRegex(
            "\\A((-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?)|"
            "(\"([^\"\\\\\\x00-\\x1f]|\\\\([\"\\\\/bfnrt]|u[0-9a-fA-F]{4}))*\"))");
        const auto& records = Symbols();
        m_pattern.AddGroupSymbol(2, &records[0]);
        m_pattern.AddGroupSymbol(6, &records[1]);
        for (std::size_t i = 2; i < records.size(); ++i) {
            m_literals.AddSymbol(&records[i]);
            AddToken(records[i].id);
        }
        m_ignore = &m_blanks;
        m_literal = &m_literals;
        m_regex = &m_pattern;
    }

private:
    morva::CMV_IgnoreScanner<char> m_blanks;
    morva::CMV_LiteralScanner<char> m_literals{false};
    morva::CMV_RegexScanner<char> m_pattern{false, false};
};

// The graph, its nodes owned here in place of the compile store.
class JsonGraph {
public:
    JsonGraph()
    {
        // [ Record ( , Record )* ]
        m_first = Chain({T(kOpenBracket), Record(),
                         Loop<CProduction_OREP>(Chain({T(kComma), Record()}), {kComma}),
                         T(kCloseBracket)});
    }
    CProduction* First() const { return m_first; }
    JsonScanner& Scanner() { return m_scanner; }

private:
    template <class Node, class... Args>
    Node* Make(Args&&... args)
    {
        auto node = std::make_unique<Node>(std::forward<Args>(args)...);
        Node* raw = node.get();
        raw->SetNextScanner(&m_scanner);
        m_nodes.push_back(std::move(node));
        return raw;
    }
    CProduction* T(int32_t token)
    {
        auto* node = Make<CProduction_T>(0, nullptr, Symbols()[token - kNumber].name, ENodeKind::T);
        node->SetSym(token);
        return node;
    }
    static CProduction* Chain(std::initializer_list<CProduction*> nodes)
    {
        CProduction* first = *nodes.begin();
        for (auto it = nodes.begin() + 1; it != nodes.end(); ++it) first->SetNextLast(*it);
        return first;
    }
    template <class Kind>
    CProduction* Loop(CProduction* body, std::initializer_list<int32_t> first)
    {
        CProduction* node = nullptr;
        if constexpr (std::is_same_v<Kind, CProduction_OPT>)
            node = Make<CProduction_OPT>(body, 0, nullptr);
        else
            node = Make<Kind>(body, 0, nullptr, ENodeKind::OREP);
        node->SetName("Loop");
        CBSet set;
        for (int32_t token : first) set.Add(token);
        CStepAccess::SetFirstSets(*node, set, CBSet());
        return node;
    }
    // { Pair ( , Pair )* }
    CProduction* Record()
    {
        return Chain({T(kOpenBrace), Pair(),
                      Loop<CProduction_OREP>(Chain({T(kComma), Pair()}), {kComma}),
                      T(kCloseBrace)});
    }
    // STRING : Value
    CProduction* Pair() { return Chain({T(kString), T(kColon), Value()}); }
    // STRING | NUMBER | true | false | null | [ ( NUMBER ( , NUMBER )* )? ]
    CProduction* Value()
    {
        auto* alt = Make<CProduction_ALT>(0, nullptr);
        alt->SetName("Value");
        CProduction* list =
            Chain({T(kOpenBracket),
                   Loop<CProduction_OPT>(
                       Chain({T(kNumber),
                              Loop<CProduction_OREP>(Chain({T(kComma), T(kNumber)}), {kComma})}),
                       {kNumber}),
                   T(kCloseBracket)});
        int32_t position = 0;
        CBSet first;
        for (CProduction* alternative :
             {T(kString), T(kNumber), T(kTrue), T(kFalse), T(kNull), list}) {
            alternative->SetSourcePosition(position++);
            alt->AddAlt(alternative);
            CBSet tokens;
            tokens.Add(alternative->GetSym());
            alt->AddAlternative(alternative, tokens);
            first.Add(alternative->GetSym());
        }
        CStepAccess::SetFirstSets(*alt, first, CBSet());
        CStepAccess::SetGenError(*alt, true);
        return alt;
    }

    JsonScanner m_scanner;
    std::vector<std::unique_ptr<CProduction>> m_nodes;
    CProduction* m_first = nullptr;
};

// Tokens of the input, counted once through a plain parse state.
int64_t CountTokens(JsonScanner& scanner)
{
    const std::string& text = Input();
    morva::CMV_ParseState<char> state(nullptr, text.data(), text.data() + text.size());
    state.SetScanner(&scanner, 0, nullptr);
    int64_t tokens = 0;
    while (state.GetNext(0) > 1) {
        state.Accept(false);
        ++tokens;
    }
    return tokens;
}

void BM_GraphStepJson(benchmark::State& state)
{
    const std::string& text = Input();
    JsonGraph graph;
    const int64_t tokens = CountTokens(graph.Scanner());
    itp::CScopeLocal scope(&scope);
    steprun::StartValue();  // made once per process, not per run
    int64_t allocations = 0;
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) {
        CMVStepState parse(nullptr, text.data(), text.data() + text.size());
        parse.SetScanner(&graph.Scanner(), 0, nullptr);
        parse.GetNext(0);
        const int64_t before = g_allocations.load(std::memory_order_relaxed);
        const itp::CVariable result = graph.First()->Step(parse, &scope, true);
        allocations = g_allocations.load(std::memory_order_relaxed) - before;
        if (!parse.CanContinue() || !parse.IsLastAtEnd() || !result.AsBoolean()) {
            const std::string where = "the graph stopped at offset " +
                                      std::to_string(parse.Position()) + " with code " +
                                      std::to_string(parse.GetState());
            state.SkipWithError(where.c_str());
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * tokens);
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["allocs_per_token"] =
        static_cast<double>(allocations) / static_cast<double>(tokens);
}
BENCHMARK(BM_GraphStepJson)->Unit(benchmark::kMillisecond);

void BM_StateTokensJson(benchmark::State& state)
{
    const std::string& text = Input();
    JsonScanner scanner;
    int64_t tokens = 0;
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) {
        CMVStepState parse(nullptr, text.data(), text.data() + text.size());
        parse.SetScanner(&scanner, 0, nullptr);
        tokens = 0;
        while (parse.GetNext(-1) > 1) {
            parse.Accept(false);
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * tokens);
}
BENCHMARK(BM_StateTokensJson)->Unit(benchmark::kMillisecond);

}  // namespace
