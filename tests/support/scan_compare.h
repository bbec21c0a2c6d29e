// Test-only: one composed scanner built twice over the same parts, once read
// by the scan automaton and once by the parts themselves through Boost, and a
// one-line observation of everything a scan hands on, so that the two can be
// compared position by position (the differential test and the fuzz target),
// and the groups a scanner hands on against those Boost.Regex gives for the
// token's text read the Perl way.
//
// An observation holds the scan's answer, the token begin after ignored
// text, kind, length, token number, group, skip number, the whole Boost
// sub-match results of a regex token (each group, prefix and suffix), and,
// through a one-token buffer, the token text and its relative and raw
// sub-expression texts; a thrown message or Boost error becomes its text.
// Ownership: the pair owns its parts, scanners and token records.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "runtime/bufferll1ex.h"
#include "runtime/ignorescanner.h"
#include "runtime/literalscanner.h"
#include "runtime/message.h"
#include "runtime/regexscanner.h"
#include "runtime/scanner.h"

namespace morva_test {

struct SScanConfig {
    SScanConfig() = default;
    SScanConfig(std::string regexPattern, std::vector<std::pair<int32_t, int32_t>> groupPairs)
        : pattern(std::move(regexPattern)), pairs(std::move(groupPairs))
    {}

    std::string pattern;                                    // regex part; empty: none
    std::vector<std::pair<int32_t, int32_t>> pairs;         // (group, token number)
    std::vector<std::pair<std::string, int32_t>> literals;  // (text, token number)
    std::vector<int32_t> admissible;                        // the composed scanner's token set
    bool testAllLiterals = false;
    bool separated = false;
    bool ignoreCase = false;    // literals and pattern alike
    std::string ignorePattern;  // ignore part by pattern, or
    std::string ignoreChars;    // by characters (both empty: none)
};

// Token numbers a configuration may use: 0 (the unrecognised token) up to this.
inline constexpr int32_t kCompareTokens = 40;
// Groups every compare token takes; both readings see the same records.
inline constexpr int32_t kCompareTokenGroups = 4;

class CScannerPair {
public:
    using Scanner = morva::CMV_Scanner<char>;
    using Match = morva::CMV_Match<char>;

    // Boost's error for a pattern that does not compile passes out.
    explicit CScannerPair(const SScanConfig& config)
    {
        m_names.reserve(kCompareTokens);
        for (int32_t id = 0; id < kCompareTokens; ++id) {
            m_names.push_back("T" + std::to_string(id));
            m_records.push_back({id, id % 2 == 0, m_names.back().c_str(), "", kCompareTokenGroups});
        }
        if (!config.ignorePattern.empty() || !config.ignoreChars.empty()) {
            m_ignore = std::make_unique<morva::CMV_IgnoreScanner<char>>();
            if (!config.ignorePattern.empty())
                m_ignore->SetRegex(config.ignorePattern);
            else
                m_ignore->SetChars(config.ignoreChars);
        }
        if (!config.literals.empty()) {
            m_literal = std::make_unique<morva::CMV_LiteralScanner<char>>(config.ignoreCase);
            for (const auto& [text, id] : config.literals) m_literal->AddLiteral(text, Record(id));
        }
        if (!config.pattern.empty()) {
            m_regex = std::make_unique<morva::CMV_RegexScanner<char>>(config.ignoreCase, false);
            m_regex->SetRegex(config.pattern);
            for (const auto& [group, id] : config.pairs) m_regex->AddGroupSymbol(group, Record(id));
        }
        for (auto* scanner : {&m_automaton, &m_boost}) {
            *scanner = std::make_unique<Scanner>(m_ignore.get(), m_literal.get(), m_regex.get(),
                                                 config.testAllLiterals, config.separated,
                                                 config.ignoreCase, -1);
            for (const int32_t id : config.admissible) (*scanner)->AddToken(id);
        }
        m_boost->UseEngine(morva::EScanEngine::Boost);
    }

    const Scanner& Automaton() const { return *m_automaton; }
    const Scanner& Boost() const { return *m_boost; }
    Scanner& Automaton() { return *m_automaton; }
    morva::CMV_LiteralScanner<char>* LiteralPart() { return m_literal.get(); }
    const morva::symbol<char>* Record(int32_t id) const
    {
        return &m_records.at(static_cast<std::size_t>(id));
    }
    int32_t PatternGroups() const
    {
        return m_regex && m_regex->GetPattern()
                   ? static_cast<int32_t>(m_regex->GetPattern()->mark_count())
                   : 0;
    }

    // A scan of `scanner` at offset `at` of `input`. With `heldLength` >= 0
    // the match already holds a token of `heldKind` and that length, as when
    // an earlier part of the same scan found one.
    std::string Observe(const Scanner& scanner, const std::string& input, std::size_t at,
                        morva::EMatchKind heldKind = morva::EMatchKind::None,
                        int32_t heldLength = -1) const
    {
        const char* const begin = input.data();
        const char* const end = begin + input.size();
        Match match;
        match.Reset(begin + at);
        morva::EMatchKind previous = morva::EMatchKind::None;
        if (heldLength >= 0) {
            match.m_matched = true;
            match.m_kind = heldKind;
            match.m_length = heldLength;
            match.m_symbol = Record(1);
            previous = heldKind;
        }
        std::string seen;
        try {
            int32_t inclusion = -1;
            morva::CMV_LocalScanner<char>* ignoreCursor = nullptr;
            Scanner::TriedSet tried;
            const bool found = scanner.Scan(match, begin + at, end, inclusion, previous,
                                            ignoreCursor, nullptr, tried);
            seen = found ? "found" : "none";
            seen += " @" + std::to_string(match.m_begin - begin);
            if (!match.m_matched) return seen;
            seen += " kind" + std::to_string(static_cast<int>(match.m_kind)) + " len" +
                    std::to_string(match.m_length) + " T" +
                    std::to_string(match.m_symbol ? match.m_symbol->id : -1) + " g" +
                    std::to_string(match.m_group) + " s" + std::to_string(match.m_skipNo);
            // The buffer gets the match as the scan left it, so that results
            // the automaton still owes are searched through the buffer's cache.
            Match untouched = match;
            // A held match stands for one found earlier: it has no results.
            const bool replaced = heldLength < 0 || match.m_symbol != Record(1);
            if (match.m_kind == morva::EMatchKind::Regex && replaced)
                seen += " " + Results(match, begin);
            if (heldLength < 0) seen += " " + ThroughBuffer(untouched, begin, end);
        } catch (const morva::CMV_Message& message) {
            seen += " message: " + std::string(message.GetText());
        } catch (const std::runtime_error& error) {
            seen += " boost: " + std::string(error.what());
        }
        return seen;
    }

    // Whether the groups that `scanner` hands on for the pattern token it
    // reads at `at` are those Boost.Regex gives when it divides that token's
    // text the Perl way (the pattern held to exactly that text): "" when
    // they are, or when there is no pattern token, the text is no match of
    // the pattern or Boost gives up; else both results, to be shown.
    std::string GroupsAgainstLibrary(const Scanner& scanner, const std::string& input,
                                     std::size_t at) const
    {
        const char* const begin = input.data();
        const char* const end = begin + input.size();
        Match match;
        match.Reset(begin + at);
        try {
            int32_t inclusion = -1;
            morva::CMV_LocalScanner<char>* ignoreCursor = nullptr;
            Scanner::TriedSet tried;
            if (!scanner.Scan(match, begin + at, end, inclusion, morva::EMatchKind::None,
                              ignoreCursor, nullptr, tried) ||
                match.m_kind != morva::EMatchKind::Regex)
                return "";
            const char* const tokenEnd = match.m_begin + match.m_length;
            Match::Results library;
            const auto& pattern = *m_regex->GetPattern();
            const auto flags =
                morva::SpanFlags(match.m_begin, tokenEnd, end, pattern, boost::match_default);
            // A pattern not anchored at the token begin (no pattern the
            // engine makes) may match further on: then the token's text is
            // no match of it, and its groups are the search's.
            if (!boost::regex_match(match.m_begin, tokenEnd, library, pattern,
                                    flags | boost::match_perl))
                return "";
            const Match::Results& handed = match.SubMatches();
            std::string seen;
            std::string expected;
            for (int i = 0; i < static_cast<int>(handed.size()); ++i)
                seen += " " + Span(begin, handed[i]);
            for (int i = 0; i < static_cast<int>(library.size()); ++i)
                expected += " " + Span(begin, library[i]);
            if (seen == expected) return "";
            return "handed on" + seen + "; library" + expected;
        } catch (const std::runtime_error&) {
            return "";  // Boost gave up: the groups cannot be read
        } catch (const morva::CMV_Message&) {
            return "";
        }
    }

private:
    static std::string Span(const char* begin,
                            const morva::CMV_Match<char>::Results::value_type& sub)
    {
        if (!sub.matched) return "-";
        return std::to_string(sub.first - begin) + ":" + std::to_string(sub.second - begin);
    }

    static std::string Results(const Match& match, const char* begin)
    {
        const auto& results = match.SubMatches();
        std::string text = "subs";
        for (int i = 0; i < static_cast<int>(results.size()); ++i)
            text += " " + Span(begin, results[i]);
        text +=
            " prefix " + Span(begin, results.prefix()) + " suffix " + Span(begin, results.suffix());
        return text;
    }

    // The token as a one-token buffer hands it on: text and sub-expressions.
    std::string ThroughBuffer(Match& match, const char* begin, const char* end) const
    {
        morva::CMV_BufferLL1ex<char> buffer(begin, match.m_skipBegin, end, 0, 0);
        buffer.StoreMatch(match);
        std::string text = "text[" + buffer.NextTokenText() + "]";
        for (int32_t i = -2; i <= kCompareTokenGroups; ++i)
            text += " r" + std::to_string(i) + (buffer.NextIsMatched(i, true) ? "+" : "-") +
                    std::to_string(buffer.NextSubLength(i, true)) + "[" +
                    buffer.NextSubText(i, true) + "]";
        for (int32_t i = -2; i <= PatternGroups() + 1; ++i)
            text += " a" + std::to_string(i) + (buffer.NextIsMatched(i, false) ? "+" : "-") + "[" +
                    buffer.NextSubText(i, false) + "]";
        return text;
    }

    std::vector<std::string> m_names;            // record names; reserved, so never moved
    std::vector<morva::symbol<char>> m_records;  // token number -> record
    std::unique_ptr<morva::CMV_IgnoreScanner<char>> m_ignore;
    std::unique_ptr<morva::CMV_LiteralScanner<char>> m_literal;
    std::unique_ptr<morva::CMV_RegexScanner<char>> m_regex;
    std::unique_ptr<Scanner> m_automaton;  // reads by the scan automaton where it can
    std::unique_ptr<Scanner> m_boost;      // always reads by the parts
};

}  // namespace morva_test
