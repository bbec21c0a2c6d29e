// Fuzz target: the runtime's scanners with the parse state, driven through
// the parser base as a generated parser drives them, with patterns, literal
// tokens and input all taken from the fuzz input.
//
// Input: six fields separated by zero bytes (the last one, the text to
// parse, runs to the end and may hold zero bytes itself):
//   options  first byte: bit 0 ignore by pattern (else by characters),
//            bit 1 ignore case, bit 2 separated, bit 3 test all literals,
//            bit 4 UseExcept, bit 5 look-ahead buffer, bit 6 skip may take
//            over, bit 7 after the first literal the text up to a stop
//            text is skipped
//   ignore   the ignore pattern or its characters
//   regex    the regex part's pattern; its groups 2 and 3 are the tokens
//            REGEX_A and REGEX_B (tables write "\A((a)|(b))")
//   literals up to eight literal tokens, one per line
//   skip     the skip part's pattern; its group 1 is the first literal
//   input    the text
// The driver accepts every token the scanner finds until the end, an error
// or a step limit. Expected: the runtime's messages (thrown while UseExcept
// is on, or recorded) and the engine's `CWhatError`s. Anything else
// escaping, a crash, a hang, a leak or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/whaterror.h"
#include "runtime/message.h"
#include "runtime/parser.h"
#include "runtime/pstate.h"
#include "runtime/pstateplugin.h"

namespace {

constexpr int32_t kFirstLiteral = 7;
constexpr int32_t kMaxLiterals = 8;
constexpr int32_t kRegexA = kFirstLiteral + kMaxLiterals;  // 15
constexpr int32_t kRegexB = kRegexA + 1;
constexpr int32_t kSkipToken = kRegexB + 1;  // 17
constexpr int kMaxSteps = 4096;

// The token table of the current input; symbol records are read through a
// plain function, as a generated parser's are.
std::vector<morva::symbol<char>> g_symbols;
std::deque<std::string> g_texts;  // the texts the records point to

const morva::symbol<char>* SymbolOfToken(int32_t id)
{
    return id >= 0 && static_cast<std::size_t>(id) < g_symbols.size() ? &g_symbols[id] : nullptr;
}

const char* Keep(std::string text)
{
    g_texts.push_back(std::move(text));
    return g_texts.back().c_str();
}

const char* RuleName(int32_t) { return "start"; }

void MakeSymbols(const std::vector<std::string>& literals)
{
    g_symbols.clear();
    g_texts.clear();
    for (const auto& fixed : morva::kFixedSymbols<char>) g_symbols.push_back(fixed);
    for (int32_t i = 0; i < kMaxLiterals; ++i) {
        const int32_t id = kFirstLiteral + i;
        if (static_cast<std::size_t>(i) < literals.size())
            g_symbols.push_back({id, true, Keep("LIT" + std::to_string(i)), Keep(literals[i]), 1});
        else
            g_symbols.push_back({id, true, Keep("UNUSED" + std::to_string(i)), "", 1});
    }
    g_symbols.push_back({kRegexA, false, "REGEX_A", "", 1});
    g_symbols.push_back({kRegexB, false, "REGEX_B", "", 1});
    g_symbols.push_back({kSkipToken, false, "SKIP17", "", -1});
}

struct SGrammar {
    uint8_t options = 0;
    std::string ignore, regex, skip, input;
    std::vector<std::string> literals;
    bool Has(int bit) const { return (options >> bit & 1) != 0; }
};

SGrammar Split(std::string_view bytes)
{
    std::string fields[5];
    for (std::string& field : fields) {
        const std::size_t end = bytes.find('\0');
        field = std::string(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    SGrammar grammar;
    grammar.options = fields[0].empty() ? 0 : static_cast<uint8_t>(fields[0][0]);
    grammar.ignore = fields[1];
    grammar.regex = fields[2];
    grammar.skip = fields[4];
    grammar.input = std::string(bytes);
    std::size_t position = 0;
    while (position < fields[3].size() && grammar.literals.size() < kMaxLiterals) {
        const std::size_t end = std::min(fields[3].find('\n', position), fields[3].size());
        if (end > position) grammar.literals.push_back(fields[3].substr(position, end - position));
        position = end + 1;
    }
    return grammar;
}

std::string TokenList(std::size_t literalCount)
{
    std::string list;
    for (std::size_t i = 0; i < literalCount; ++i)
        list += (list.empty() ? "" : ", ") + std::to_string(kFirstLiteral + i);
    return list;
}

class CFuzzParser : public morva::CMV_Parser<char> {
public:
    explicit CFuzzParser(const SGrammar& g) : m_skipAfterLiteral(g.Has(7) && !g.literals.empty())
    {
        BuildTables([&] {
            SetTokenLookup(SymbolOfToken);
            AddIgnoreScanner(g.ignore.c_str(), g.Has(0));
            AddLiteralScanner(g.Has(1), true);
            if (!g.literals.empty()) AddLiteralTokens(0, TokenList(g.literals.size()).c_str());
            const bool hasRegex = !g.regex.empty();
            if (hasRegex) {
                AddRegexScanner(g.regex.c_str(), g.Has(1), g.Has(2));
                AddRegexTokens(
                    0,
                    ("2, " + std::to_string(kRegexA) + ", 3, " + std::to_string(kRegexB)).c_str());
            }
            if (m_skipAfterLiteral) {
                AddSkipScanner(g.skip.c_str(), kSkipToken, g.Has(1), g.Has(2), g.Has(6));
                AddSkipTokens(0, ("1, " + std::to_string(kFirstLiteral)).c_str());
            }
            InitScanners(1);
            AddScanner(0, g.Has(1), g.Has(2), g.Has(3), 0, 0, hasRegex ? 0 : -1, -1);
            std::string tokens = TokenList(g.literals.size());
            if (hasRegex)
                tokens += (tokens.empty() ? "" : ", ") + std::to_string(kRegexA) + "-" +
                          std::to_string(kRegexB);
            if (!tokens.empty()) AddScannerTokens(0, tokens.c_str());
        });
    }

    void Parse(State& state)
    {
        state.SetSymbolCallback(SymbolOfToken);
        state.SetRuleNameCallback(RuleName);
        auto guard = EnterRule(state, 0, -1, 1, 0, "start");
        for (int step = 0; step < kMaxSteps; ++step) {
            const int32_t token = GetNext(state, 0, 0, -1, 1, "start", "token");
            if (token < 0 || state.IsStopped() || token == morva::kTokenEof) return;
            if (token == morva::kTokenUnrecognized) return ErrorUnexpected(state, "start", "token");
            if (!Match(state, token, "start", "token")) return;
            if (m_skipAfterLiteral && token == kFirstLiteral) {
                GetNext(state, 0, -1, 0, 0, "start", "SKIP17");
                MatchSkip(state, kSkipToken, "start", "SKIP17");
            }
        }
    }

private:
    bool m_skipAfterLiteral;  // the grammar has the quoted-text rule
};

void ParseText(const SGrammar& grammar)
{
    MakeSymbols(grammar.literals);
    std::ostringstream output;
    morva::CMV_ParseStatePlugin<char> plugin(&output);
    plugin.UseExcept(grammar.Has(4));
    CFuzzParser parser(grammar);
    parser.SetPlugin(&plugin);
    const char* const begin = grammar.input.data();
    morva::CMV_ParseState<char> state(
        &plugin, begin, begin + grammar.input.size(),
        grammar.Has(5) ? morva::EBufferKind::LookAhead : morva::EBufferKind::OneToken);
    parser.Parse(state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const SGrammar grammar = Split(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        ParseText(grammar);
    } catch (const morva::CMV_Message&) {
    } catch (const CWhatError&) {
    }
    return 0;
}
