// Fuzz target: a composed scanner read by the scan automaton and by its parts
// through Boost must hand on the same token at every position.
//
// The input is read as: one settings byte; pattern pieces, one byte each,
// up to a zero byte; literal texts separated by blanks, up to a zero byte;
// then the text to scan. The pieces form an anchored alternation
// "\A((a1)|(a2)|...)" whose alternatives map to tokens, so most inputs give a
// pattern Boost compiles (the others are dropped). Any difference aborts;
// positions where Boost gives up on the search are skipped, since there the
// automaton answers and Boost does not. The groups of every pattern token,
// read either way, must be those Boost.Regex gives for the token's text read
// the Perl way (the pattern held to that text). The same alternation unanchored
// ("(a1)|(a2)|...") is a skip part's stop texts: found by the automaton and
// read by Boost where they begin, against Boost's own search.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "tests/support/scan_compare.h"
#include "tests/support/skip_compare.h"

namespace {

// Pieces of a pattern; only "(" opens a group, so counting '(' numbers them.
const char* const kPieces[] = {
    "a",   "b",     "ab", "[ab]", "[^a]", ".",     "\\d",   "\\w", "\\s", "[[:alpha:]]",
    "(",   ")",     "|",  "*",    "+",    "?",     "{1,2}", "{2}", "*?",  "x",
    "\\.", "[0-9]", "-",  "\\\\", "\"",   "[a-c]", " ",     "\\b", "^",   "$",
};
constexpr std::size_t kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);
// Longest text scanned, so that one input stays quick.
constexpr std::size_t kMaxText = 96;
// Most alternatives and literals made from one input (token numbers stay in range).
constexpr int32_t kMaxTokens = 12;

std::string ReadUntilZero(const uint8_t*& at, const uint8_t* end)
{
    std::string text;
    while (at != end && *at != 0) text.push_back(static_cast<char>(*at++));
    if (at != end) ++at;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint8_t* at = data;
    const uint8_t* const end = data + size;
    const uint8_t settings = *at++;
    const std::string pieces = ReadUntilZero(at, end);
    const std::string literalText = ReadUntilZero(at, end);
    std::string text(reinterpret_cast<const char*>(at), static_cast<std::size_t>(end - at));
    if (text.size() > kMaxText) text.resize(kMaxText);

    morva_test::SScanConfig config;
    config.ignoreCase = (settings & 1) != 0;
    config.separated = (settings & 2) != 0;
    config.testAllLiterals = (settings & 4) != 0;
    if (settings & 8) config.ignoreChars = " \n";
    if (settings & 16) config.ignorePattern = "\\A(( +)|(#[^\\n]*))+";
    if (!pieces.empty()) {
        std::string pattern = "\\A((";
        int32_t groups = 2;  // the enclosing group and the first alternative's
        int32_t alternative = 0;
        config.pairs.emplace_back(2, 10);
        for (const char byte : pieces) {
            const std::string piece = kPieces[static_cast<uint8_t>(byte) % kPieceCount];
            if (piece == "|" && alternative + 1 < kMaxTokens) {
                pattern += ")|(";
                ++groups;
                ++alternative;
                // Now and then an alternative without a token, or one named
                // by an inner group.
                if ((settings & 32) == 0 || alternative % 3 != 0)
                    config.pairs.emplace_back(groups, 10 + alternative);
                continue;
            }
            if (piece == "(") ++groups;
            pattern += piece;
        }
        pattern += "))";
        if (settings & 64) config.pairs.emplace(config.pairs.begin(), 3, 9);
        config.pattern = pattern;
        try {
            boost::regex(pattern, static_cast<boost::regex_constants::syntax_option_type>(
                                      morva::SyntaxFlags(config.ignoreCase)));
        } catch (const std::exception&) {
            return 0;
        }
    }
    std::string literal;
    for (std::size_t i = 0; i <= literalText.size(); ++i) {
        if (i < literalText.size() && literalText[i] != ' ') {
            literal.push_back(literalText[i]);
            continue;
        }
        const auto number = static_cast<int32_t>(config.literals.size());
        if (!literal.empty() && number < kMaxTokens) {
            config.literals.emplace_back(literal, 24 + number);
            if ((settings & 128) == 0 || number % 2 == 0) config.admissible.push_back(24 + number);
        }
        literal.clear();
    }

    const morva_test::CScannerPair pair(config);
    for (std::size_t position = 0; position <= text.size(); ++position) {
        const std::string byBoost = pair.Observe(pair.Boost(), text, position);
        if (byBoost.find("message: error in") != std::string::npos) continue;
        const std::string byAutomaton = pair.Observe(pair.Automaton(), text, position);
        if (byAutomaton != byBoost) {
            std::fprintf(stderr, "pattern %s at %zu\n automaton: %s\n boost:     %s\n",
                         config.pattern.c_str(), position, byAutomaton.c_str(), byBoost.c_str());
            std::abort();
        }
        for (const auto* scanner : {&pair.Automaton(), &pair.Boost()}) {
            const std::string groups = pair.GroupsAgainstLibrary(*scanner, text, position);
            if (!groups.empty()) {
                std::fprintf(stderr, "pattern %s at %zu, %s: %s\n", config.pattern.c_str(),
                             position, scanner == &pair.Boost() ? "boost" : "automaton",
                             groups.c_str());
                std::abort();
            }
        }
    }
    if (config.pattern.empty()) return 0;
    // "\A((...))" without "\A(" and ")".
    const std::string stops = config.pattern.substr(3, config.pattern.size() - 4);
    // Pieces that close the outer group early compile only with it.
    std::unique_ptr<morva_test::CSkipPair> skipPair;
    try {
        skipPair =
            std::make_unique<morva_test::CSkipPair>(stops, config.ignoreCase, (settings & 4) != 0);
    } catch (const std::exception&) {
        return 0;
    }
    morva_test::CSkipPair& skips = *skipPair;
    for (std::size_t position = 0; position <= text.size(); ++position) {
        const bool held = position % 3 == 0;
        const auto heldLength = static_cast<int32_t>(position % 4);
        const std::string byBoost = skips.Observe(skips.Boost(), text, position, held, heldLength);
        if (byBoost.rfind("failure", 0) == 0) continue;
        const std::string byAutomaton =
            skips.Observe(skips.Automaton(), text, position, held, heldLength);
        if (byAutomaton != byBoost) {
            std::fprintf(stderr, "skip pattern %s at %zu\n automaton: %s\n boost:     %s\n",
                         stops.c_str(), position, byAutomaton.c_str(), byBoost.c_str());
            std::abort();
        }
    }
    return 0;
}
