// Throughput of the parser runtime on generated inputs of realistic size.
//
//   BM_ComposedScanner  the toy parser's composed scanner (ignorable blanks and
//                       C comments, literals, one regex alternation) called
//                       directly, token after token: bytes/s and tokens/s
//   BM_StateTokens      the same tokens fetched and accepted through a parse
//                       state, one per buffer kind: the cost the state and its
//                       token buffer add to the scan
//   BM_ToyParse         a full parse of the toy grammar by the hand-written
//                       parser over the parse state, one per buffer kind
//   BM_LiteralTree      the literal scanner's ternary search tree on a
//                       keyword-heavy input, whole-word test on, alone and
//                       through a composed scanner's admissible token set
//   BM_JsonScanner      a JSON composed scanner (blanks ignored by set,
//                       punctuation and keywords as literals, numbers and
//                       strings as one regex alternation) over a generated
//                       JSON document, read by the scan automaton and by the
//                       parts through Boost
//   BM_JsonHandWritten  a hand-written C++ JSON scanner over the same text:
//                       the ceiling the composed scanner is measured against
//   BM_JsonStateTokens  the JSON tokens fetched and accepted through a parse
//                       state, by either reading
//   BM_JsonTransform    a hand-driven JSON recogniser on a parse state (scan
//                       automaton, one-token buffer) that runs an action on
//                       every accepted token: the script `out << xState.str();`
//                       through the interpreter plug-in, or the same echo
//                       written in C++
// Inputs are made once per process by a fixed-seed generator, so every run
// measures the same text. A benchmark that does not reach the end of its
// input, or reads a different token count than expected, reports an error
// instead of a number.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/continuefunction.h"
#include "interpreter/machinecallable.h"
#include "interpreter/scopes.h"
#include "runtime/literalscanner.h"
#include "runtime/parser.h"
#include "runtime/pstate.h"
#include "runtime/scanner.h"
#include "tests/support/toy_parser.h"

using namespace morva;
using namespace morva_test;

namespace {

// Size the generated inputs aim at, in bytes.
constexpr std::size_t kInputSize = 1 << 20;
// Deepest list nesting the toy input uses (far below kMaxRuleDepth).
constexpr int kMaxNesting = 4;

// A toy-grammar list of about kInputSize bytes: identifiers, numbers, quoted
// texts, nested lists, blanks, line ends and C comments.
const std::string& ToyInput()
{
    static const std::string input = [] {
        std::mt19937 random(20240517);
        const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
        const auto word = [&](char first, char last, int maxLength) {
            std::string text;
            const int length = 1 + pick(maxLength);
            for (int i = 0; i < length; ++i)
                text += static_cast<char>(first + pick(last - first + 1));
            return text;
        };
        std::string text = "(";
        int depth = 1;
        bool first = true;
        while (text.size() < kInputSize) {
            const int choice = pick(16);
            if (choice == 3 && depth > 1 && !first) {
                text += ")";
                --depth;
                continue;
            }
            if (!first) text += pick(8) == 0 ? ",\n  " : ", ";
            first = false;
            switch (choice) {
            case 0:
                text += "/* " + word('a', 'z', 12) + " " + word('a', 'z', 8) + " */ ";
                text += word('a', 'z', 10);
                break;
            case 1:
                text += "\"" + word('a', 'z', 8) + " (" + word('0', '9', 4) + "), " +
                        word('a', 'z', 8) + "\"";
                break;
            case 2:
                if (depth < kMaxNesting) {
                    text += "(";
                    ++depth;
                    first = true;
                    break;
                }
                text += word('0', '9', 6);
                break;
            case 3:
            case 4:
            case 5:
                text += word('0', '9', 6);
                break;
            default:
                text += word('a', 'z', 10);
            }
        }
        while (depth-- > 0) text += ")";
        text += "\n";
        return text;
    }();
    return input;
}

// Keywords of a Pascal-like language; several are prefixes of others.
const char* const kKeywords[] = {
    "and",    "array", "begin",   "case",      "const",    "div",    "do",     "downto",
    "else",   "end",   "file",    "for",       "function", "goto",   "if",     "in",
    "inline", "int",   "integer", "interface", "label",    "mod",    "nil",    "not",
    "of",     "or",    "packed",  "procedure", "program",  "record", "repeat", "set",
    "then",   "to",    "type",    "until",     "var",      "while",  "with",   "implementation",
    "unit",   "uses",  ":=",      ":",         ";",        "(",      ")",      "[",
    "]",      "..",    ".",       "<=",        "<",        "<>",     ">=",     ">",
};
constexpr int kKeywordCount = static_cast<int>(sizeof kKeywords / sizeof kKeywords[0]);
// One word in this many is an identifier that merely starts like a keyword.
constexpr int kNonKeywordRate = 8;

const std::vector<symbol<char>>& KeywordSymbols()
{
    static const std::vector<symbol<char>> records = [] {
        std::vector<symbol<char>> list;
        list.reserve(kKeywordCount);
        for (int i = 0; i < kKeywordCount; ++i)
            list.push_back({kFixedTokenCount + i, true, kKeywords[i], kKeywords[i], 1});
        return list;
    }();
    return records;
}

// Keywords separated by blanks and line ends, with a share of identifiers
// such as "interval" or "ends" that the whole-word test must refuse.
const std::string& KeywordInput()
{
    static const std::string input = [] {
        std::mt19937 random(7);
        std::string text;
        while (text.size() < kInputSize) {
            text += kKeywords[random() % kKeywordCount];
            if (random() % kNonKeywordRate == 0) text += "al";
            text += random() % 10 == 0 ? '\n' : ' ';
        }
        return text;
    }();
    return input;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): bytes then tokens, as the counters read
void SetThroughput(benchmark::State& state, std::size_t bytes, int64_t tokens)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["tokens/s"] =
        benchmark::Counter(static_cast<double>(tokens) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// The toy input's tokens as the composed scanner reads them; the words of a
// quoted text are scanned like any other.
void BM_ComposedScanner(benchmark::State& state)
{
    const std::string& text = ToyInput();
    const char* const end = text.data() + text.size();
    const ToyParser parser;
    const CMV_Scanner<char>& scanner = *parser.GetScanner(kAll);
    CMV_Match<char> match;
    CMV_Scanner<char>::TriedSet tried;
    int64_t tokens = 0;
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) {
        tokens = 0;
        const char* position = text.data();
        for (;;) {
            match.Reset(position);
            int32_t inclusion = -1;
            CMV_LocalScanner<char>* ignoreCursor = nullptr;
            if (!scanner.Scan(match, position, end, inclusion, EMatchKind::None, ignoreCursor,
                              nullptr, tried)) {
                state.SkipWithError("the toy input holds a character no token starts with");
                return;
            }
            if (match.m_kind == EMatchKind::Eof) break;
            ++tokens;
            position = match.m_begin + match.m_length;
        }
        benchmark::DoNotOptimize(tokens);
    }
    SetThroughput(state, text.size(), tokens);
}
BENCHMARK(BM_ComposedScanner)->Unit(benchmark::kMillisecond);

// Fetches and accepts every token of the state's input; -1 (and the run
// marked as failed) when a character starts no token.
int64_t CountStateTokens(CMV_ParseState<char>& parse, benchmark::State& state, const char* input)
{
    int64_t tokens = 0;
    for (;;) {
        const int32_t number = parse.GetNext(0);
        if (number == kTokenEof) return tokens;
        if (number == kTokenUnrecognized) {
            state.SkipWithError(
                (std::string("the ") + input + " input holds a character no token starts with")
                    .c_str());
            return -1;
        }
        parse.Accept(false);
        ++tokens;
    }
}

// Every token fetched and accepted through a parse state; the quoted texts
// are read as tokens here too, so the skip scanner never runs.
void BM_StateTokens(benchmark::State& state)
{
    const auto kind = static_cast<EBufferKind>(state.range(0));
    const std::string& text = ToyInput();
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const ToyParser parser;
    int64_t tokens = 0;
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) {
        CMV_ParseState<char> parse(nullptr, begin, end, kind);
        parse.SetScanner(parser.GetScanner(kAll), 0, nullptr);
        tokens = CountStateTokens(parse, state, "toy");
        if (tokens < 0) return;
        benchmark::DoNotOptimize(tokens);
    }
    SetThroughput(state, text.size(), tokens);
}
BENCHMARK(BM_StateTokens)
    ->ArgName("lookahead")
    ->Arg(static_cast<int>(EBufferKind::OneToken))
    ->Arg(static_cast<int>(EBufferKind::LookAhead))
    ->Unit(benchmark::kMillisecond);

// The toy parser counting the tokens it accepts.
class CountingParser : public ToyParser {
public:
    void OnAccept(State&) override { ++accepted; }
    int64_t accepted = 0;
};

void BM_ToyParse(benchmark::State& state)
{
    const auto kind = static_cast<EBufferKind>(state.range(0));
    const std::string& text = ToyInput();
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    CMV_ParseStatePlugin<char> plugin(nullptr);
    CountingParser parser;
    parser.SetPlugin(&plugin);
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) {
        parser.accepted = 0;
        CMV_ParseState<char> parse(&plugin, begin, end, kind);
        try {
            parser.Parse(parse);
        } catch (const CMV_Message& error) {
            state.SkipWithError(error.GetText());
            return;
        }
        if (parse.GetState() != Code(EStateCode::EndOfInput)) {
            state.SkipWithError("the toy input did not parse to its end");
            return;
        }
    }
    SetThroughput(state, text.size(), parser.accepted);
}
BENCHMARK(BM_ToyParse)
    ->ArgName("lookahead")
    ->Arg(static_cast<int>(EBufferKind::OneToken))
    ->Arg(static_cast<int>(EBufferKind::LookAhead))
    ->Unit(benchmark::kMillisecond);

// The longest keyword at every word start, with the whole-word test; a
// refused word is stepped over to its end. Argument 0: the literal part
// alone (every literal counts); 1: through a composed scanner, which admits
// only the literals of its own token set (here all but one in eight).
void BM_LiteralTree(benchmark::State& state)
{
    const bool admissibleOnly = state.range(0) != 0;
    const std::string& text = KeywordInput();
    const char* const end = text.data() + text.size();
    CMV_LiteralScanner<char> literals(/*ignoreCase=*/false);
    for (const symbol<char>& record : KeywordSymbols()) literals.AddSymbol(&record);
    CMV_Scanner<char> scanner(nullptr, &literals, nullptr, /*testAllLiterals=*/false,
                              /*separated=*/true, /*ignoreCase=*/false, -1);
    for (const symbol<char>& record : KeywordSymbols())
        if (record.id % kNonKeywordRate != 0) scanner.AddToken(record.id);
    CMV_Match<char> match;
    int64_t found = 0;
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) {
        found = 0;
        const char* position = text.data();
        while (position != end) {
            if (*position == ' ' || *position == '\n') {
                ++position;
                continue;
            }
            match.Reset(position);
            const bool matched = admissibleOnly ? scanner.ScanLiterals(match, end)
                                                : literals.Scan(match, end, /*wholeWord=*/true);
            if (matched) {
                ++found;
                position += match.m_length;
            } else {
                while (position != end && *position != ' ' && *position != '\n') ++position;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    SetThroughput(state, text.size(), found);
}
BENCHMARK(BM_LiteralTree)->ArgName("admissible")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Size of the generated JSON document, in bytes.
constexpr std::size_t kJsonSize = 4 << 20;
// Deepest nesting of objects and arrays in it.
constexpr int kJsonNesting = 6;

// A JSON document of about kJsonSize bytes: objects and arrays of numbers
// (integers, fractions, exponents), strings with escapes, keywords, pretty-
// printed with blanks and line ends.
const std::string& JsonInput()
{
    static const std::string input = [] {
        std::mt19937 random(20261214);
        const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
        std::string text;
        const auto indent = [&](int depth) {
            text += '\n';
            text.append(2 * static_cast<std::size_t>(depth), ' ');
        };
        const auto number = [&] {
            if (pick(4) == 0) text += '-';
            text += std::to_string(pick(100000));
            if (pick(3) == 0) text += "." + std::to_string(pick(1000));
            if (pick(8) == 0) text += "e+" + std::to_string(pick(30));
        };
        const auto string = [&] {
            text += '"';
            const int length = 1 + pick(12);
            for (int i = 0; i < length; ++i) text += static_cast<char>('a' + pick(26));
            if (pick(6) == 0) text += pick(2) ? "\\n" : "\\u00e9";
            text += '"';
        };
        // An explicit stack of open containers: true for an object.
        std::vector<bool> open{true};
        text += '{';
        std::vector<int> counts{0};
        while (!open.empty()) {
            const int depth = static_cast<int>(open.size());
            const bool close =
                text.size() >= kJsonSize || (depth > 1 && counts.back() > 2 + pick(10));
            if (close) {
                indent(depth - 1);
                text += open.back() ? '}' : ']';
                open.pop_back();
                counts.pop_back();
                continue;
            }
            if (counts.back()++ > 0) text += ',';
            indent(depth);
            if (open.back()) {
                string();
                text += ": ";
            }
            const int choice = pick(10);
            if (choice < 2 && depth < kJsonNesting) {
                const bool object = choice == 0;
                text += object ? '{' : '[';
                open.push_back(object);
                counts.push_back(0);
            } else if (choice < 5) {
                number();
            } else if (choice < 8) {
                string();
            } else {
                const char* const words[] = {"true", "false", "null"};
                text += words[pick(3)];
            }
        }
        text += '\n';
        return text;
    }();
    return input;
}

// Token numbers of the JSON scanner.
enum class EJsonToken : int32_t {
    First = kFixedTokenCount,
    Number = First,  // regex alternative 1
    String,          // regex alternative 2
    Keyword,         // { } [ ] : , true false null follow from here
};

const std::vector<symbol<char>>& JsonSymbols()
{
    static const std::vector<symbol<char>> records = [] {
        static const char* const literals[] = {"{", "}",    "[",     "]",   ":",
                                               ",", "true", "false", "null"};
        std::vector<symbol<char>> list;
        list.push_back({static_cast<int32_t>(EJsonToken::Number), false, "NUMBER", "", 4});
        list.push_back({static_cast<int32_t>(EJsonToken::String), false, "STRING", "", 3});
        int32_t id = static_cast<int32_t>(EJsonToken::Keyword);
        for (const char* text : literals) list.push_back({id++, true, text, text, 1});
        return list;
    }();
    return records;
}

// The JSON composed scanner and its parts.
struct JsonScanner {
    explicit JsonScanner(EScanEngine engine)
    {
        ignore.SetChars(" \t\r\n");
        regex.SetRegex(
            "\\A((-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?)|"
            "(\"([^\"\\\\\\x00-\\x1f]|\\\\([\"\\\\/bfnrt]|u[0-9a-fA-F]{4}))*\"))");
        const auto& records = JsonSymbols();
        regex.AddGroupSymbol(2, &records[0]);
        regex.AddGroupSymbol(6, &records[1]);
        for (std::size_t i = 2; i < records.size(); ++i) {
            literals.AddSymbol(&records[i]);
            scanner.AddToken(records[i].id);
        }
        scanner.UseEngine(engine);
    }
    CMV_IgnoreScanner<char> ignore;
    CMV_LiteralScanner<char> literals{/*ignoreCase=*/false};
    CMV_RegexScanner<char> regex{/*ignoreCase=*/false, /*separated=*/false};
    CMV_Scanner<char> scanner{&ignore,
                              &literals,
                              &regex,
                              /*testAllLiterals=*/false,
                              /*separated=*/true,
                              /*ignoreCase=*/false,
                              -1};
};

// The JSON tokens as the composed scanner reads them. Argument: 0 the scan
// automaton, 1 the parts through Boost.
void BM_JsonScanner(benchmark::State& state)
{
    const std::string& text = JsonInput();
    const char* const end = text.data() + text.size();
    const JsonScanner json(state.range(0) == 0 ? EScanEngine::Automaton : EScanEngine::Boost);
    if (state.range(0) == 0 && !json.scanner.AutomatonReadsPattern()) {
        state.SkipWithError("the scan automaton does not read the JSON scanner");
        return;
    }
    CMV_Match<char> match;
    CMV_Scanner<char>::TriedSet tried;
    int64_t tokens = 0;
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) {
        tokens = 0;
        const char* position = text.data();
        for (;;) {
            match.Reset(position);
            int32_t inclusion = -1;
            CMV_LocalScanner<char>* ignoreCursor = nullptr;
            if (!json.scanner.Scan(match, position, end, inclusion, EMatchKind::None, ignoreCursor,
                                   nullptr, tried)) {
                state.SkipWithError("the JSON input holds a character no token starts with");
                return;
            }
            if (match.m_kind == EMatchKind::Eof) break;
            ++tokens;
            position = match.m_begin + match.m_length;
        }
        benchmark::DoNotOptimize(tokens);
    }
    SetThroughput(state, text.size(), tokens);
}
BENCHMARK(BM_JsonScanner)->ArgName("boost")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A hand-written JSON scanner: the length of the token at `p` (after
// blanks, which `p` is moved past), 0 at the end, -1 for no token.
int32_t HandWrittenJsonToken(const char*& p, const char* end)
{
    while (p != end && (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')) ++p;
    if (p == end) return 0;
    const auto digits = [end](const char* q) {
        while (q != end && *q >= '0' && *q <= '9') ++q;
        return q;
    };
    const auto keyword = [&](const char* word, int32_t length) {
        return end - p >= length && std::memcmp(p, word, static_cast<std::size_t>(length)) == 0
                   ? length
                   : -1;
    };
    switch (*p) {
    case '{':
    case '}':
    case '[':
    case ']':
    case ':':
    case ',':
        return 1;
    case 't':
        return keyword("true", 4);
    case 'f':
        return keyword("false", 5);
    case 'n':
        return keyword("null", 4);
    case '"': {
        const char* q = p + 1;
        while (q != end && *q != '"') {
            if (static_cast<unsigned char>(*q) < 0x20) return -1;
            q += *q == '\\' ? 2 : 1;
        }
        return q == end ? -1 : static_cast<int32_t>(q + 1 - p);
    }
    default: {
        const char* q = p;
        if (*q == '-') ++q;
        if (q == end || *q < '0' || *q > '9') return -1;
        q = *q == '0' ? q + 1 : digits(q);
        if (q != end && *q == '.' && q + 1 != end && q[1] >= '0' && q[1] <= '9') q = digits(q + 1);
        if (q != end && (*q == 'e' || *q == 'E')) {
            const char* e = q + 1;
            if (e != end && (*e == '+' || *e == '-')) ++e;
            if (e != end && *e >= '0' && *e <= '9') q = digits(e);
        }
        return static_cast<int32_t>(q - p);
    }
    }
}

void BM_JsonHandWritten(benchmark::State& state)
{
    const std::string& text = JsonInput();
    const char* const end = text.data() + text.size();
    int64_t tokens = 0;
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) {
        tokens = 0;
        const char* position = text.data();
        for (;;) {
            const int32_t length = HandWrittenJsonToken(position, end);
            if (length == 0) break;
            if (length < 0) {
                state.SkipWithError("the JSON input holds a character no token starts with");
                return;
            }
            ++tokens;
            position += length;
        }
        benchmark::DoNotOptimize(tokens);
    }
    SetThroughput(state, text.size(), tokens);
}
BENCHMARK(BM_JsonHandWritten)->Unit(benchmark::kMillisecond);

// The JSON tokens fetched and accepted through a parse state with the
// one-token buffer. Argument: 0 the scan automaton, 1 the parts through Boost.
void BM_JsonStateTokens(benchmark::State& state)
{
    const std::string& text = JsonInput();
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    JsonScanner json(state.range(0) == 0 ? EScanEngine::Automaton : EScanEngine::Boost);
    int64_t tokens = 0;
    // The benchmark loop counts rounds; its variable is unused.
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
    for (auto _ : state) {
        CMV_ParseState<char> parse(nullptr, begin, end, EBufferKind::OneToken);
        parse.SetScanner(&json.scanner, 0, nullptr);
        tokens = CountStateTokens(parse, state, "JSON");
        if (tokens < 0) return;
        benchmark::DoNotOptimize(tokens);
    }
    SetThroughput(state, text.size(), tokens);
}
BENCHMARK(BM_JsonStateTokens)->ArgName("boost")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A recursive-descent JSON recogniser driven by hand over a parse state,
// as a generated parser would drive it: one GetNext and one Accept per
// token, `act` run after every accepted token. Answers whether the input is
// one JSON value followed by the end.
template <class Action>
class JsonRecogniser {
public:
    JsonRecogniser(CMV_ParseState<char>& parse, Action& act) : m_parse(parse), m_act(act) {}

    bool Document() { return Value() && m_parse.GetNext(0) == kTokenEof; }

private:
    static constexpr int32_t Literal(int index)
    {
        return static_cast<int32_t>(EJsonToken::Keyword) + index;
    }
    static constexpr int32_t kOpenObject = Literal(0);
    static constexpr int32_t kCloseObject = Literal(1);
    static constexpr int32_t kOpenArray = Literal(2);
    static constexpr int32_t kCloseArray = Literal(3);
    static constexpr int32_t kColon = Literal(4);
    static constexpr int32_t kComma = Literal(5);

    bool Take(int32_t expected)
    {
        if (m_parse.GetNext(0) != expected) return false;
        m_parse.Accept(false);
        m_act();
        return true;
    }

    bool Value()
    {
        const int32_t token = m_parse.GetNext(0);
        if (token == kOpenObject) return Take(token) && Members();
        if (token == kOpenArray) return Take(token) && Elements();
        if (token == static_cast<int32_t>(EJsonToken::Number) ||
            token == static_cast<int32_t>(EJsonToken::String) || token >= Literal(6))
            return Take(token);
        return false;
    }

    bool Members()
    {
        if (m_parse.GetNext(0) == kCloseObject) return Take(kCloseObject);
        do {
            if (!Take(static_cast<int32_t>(EJsonToken::String)) || !Take(kColon) || !Value())
                return false;
        } while (Take(kComma));
        return Take(kCloseObject);
    }

    bool Elements()
    {
        if (m_parse.GetNext(0) == kCloseArray) return Take(kCloseArray);
        do {
            if (!Value()) return false;
        } while (Take(kComma));
        return Take(kCloseArray);
    }

    CMV_ParseState<char>& m_parse;
    Action& m_act;
};

// The JSON document recognised with an echo of every token into a string
// stream. Argument: 0 the echo as the script action `out << xState.str();`
// run by the interpreter plug-in, 1 the same echo written in C++ against the
// parse-state interface. The output must equal the input's tokens.
void BM_JsonTransform(benchmark::State& state)
{
    const bool interpreted = state.range(0) == 0;
    const std::string& text = JsonInput();
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    JsonScanner json(EScanEngine::Automaton);
    std::ostringstream output;
    CMV_ParseStatePlugin<char> plugin(&output);
    CMV_ParseState<char> parse(&plugin, begin, end, EBufferKind::OneToken);
    CMV_ParseStateAbs<char>* const abstract = &parse;

    CMVMachine::LoadInterpreter("1.7.5");
    CMVMachine::InitInterpreter();
    CMVMachine::SetState(abstract);
    CMVMachineCallable script;
    script.Parse("out << xState.str();", nullptr);
    itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
    script.CheckBodyTypes(&scope);

    int64_t tokens = 0;
    const auto run = [&](auto& act) {
        for (auto _ : state) {
            output.str(std::string());
            parse.Reset(begin, begin, end);
            parse.SetScanner(&json.scanner, 0, nullptr);
            tokens = 0;
            JsonRecogniser<std::remove_reference_t<decltype(act)>> recogniser(parse, act);
            if (!recogniser.Document()) {
                state.SkipWithError("the JSON input did not parse to its end");
                return false;
            }
            benchmark::DoNotOptimize(tokens);
        }
        return true;
    };
    bool done = false;
    if (interpreted) {
        auto act = [&] {
            ++tokens;
            benchmark::DoNotOptimize(script.Execute(&scope));
        };
        done = run(act);
    } else {
        auto act = [&] {
            ++tokens;
            abstract->out() << abstract->str();
        };
        done = run(act);
    }
    CMVMachine::SetState(static_cast<CMV_ParseStateAbs<char>*>(nullptr));
    if (!done) return;
    // Every token's text, in order and without the blanks between them (the
    // generated strings hold none).
    std::string expected;
    for (const char c : text)
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') expected += c;
    if (output.str() != expected) {
        state.SkipWithError("the echo differs from the input's tokens");
        return;
    }
    SetThroughput(state, text.size(), tokens);
}
BENCHMARK(BM_JsonTransform)->ArgName("cpp")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
