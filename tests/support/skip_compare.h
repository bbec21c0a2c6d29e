// Test-only: one skip part built twice over the same pattern, once finding
// its stop texts with the scan automaton and once with Boost alone, and a
// one-line observation of everything a scan leaves, so that the two can be
// compared position by position (the differential test and the fuzz target).
//
// An observation holds the scan's answer, the match's flag, kind, length,
// group, skip number and token number, and every sub-match of a skip match
// with its prefix and suffix (as offsets into the input); a search Boost
// gives up on becomes "failure at <offset>".
// Ownership: the pair owns its parts and token records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/skipscanner.h"
#include "runtime/symbol.h"

namespace morva_test {

// Groups 1 to this many name a stop token each.
inline constexpr int32_t kSkipStopTokens = 12;

class CSkipPair {
public:
    // A skip part whose stop text right at the position may be stepped over.
    class CSkip : public morva::CMV_SkipScanner<char> {
    public:
        CSkip(const std::string& pattern, bool ignoreCase, bool noFail, morva::EScanEngine engine)
            : morva::CMV_SkipScanner<char>(pattern, 17, ignoreCase, false, false)
        {
            m_noFail = noFail;
            UseEngine(engine);
        }
    };

    // Boost's error for a pattern that does not compile passes out.
    CSkipPair(const std::string& pattern, bool ignoreCase, bool noFail)
        : m_automaton(pattern, ignoreCase, noFail, morva::EScanEngine::Automaton),
          m_boost(pattern, ignoreCase, noFail, morva::EScanEngine::Boost)
    {
        for (int32_t group = 0; group <= kSkipStopTokens; ++group)
            m_records.push_back({40 + group, false, "STOP", "", 1});
        for (int32_t group = 1; group <= kSkipStopTokens; ++group) {
            m_automaton.AddGroupSymbol(group, &m_records[static_cast<std::size_t>(group)]);
            m_boost.AddGroupSymbol(group, &m_records[static_cast<std::size_t>(group)]);
        }
    }

    CSkip& Automaton() { return m_automaton; }
    CSkip& Boost() { return m_boost; }

    // A scan from `at`; with `held`, into a skip match of `heldLength` already held.
    std::string Observe(CSkip& skip, const std::string& input, std::size_t at, bool held,
                        int32_t heldLength) const
    {
        const char* const base = input.data();
        morva::CMV_Match<char> m;
        m.Reset(base + at);
        if (held) {
            m.m_matched = true;
            m.m_kind = morva::EMatchKind::Skip;
            m.m_length = heldLength;
            m.m_symbol = &m_records[0];
        }
        std::string seen;
        try {
            seen = skip.Scan(m, base + input.size(), false) ? "yes" : "no";
        } catch (const morva::CMV_RegexFailure<char>& failure) {
            return "failure at " + std::to_string(failure.Where() - base);
        }
        seen += " m" + std::to_string(m.m_matched) + " k" +
                std::to_string(static_cast<int>(m.m_kind)) + " l" + std::to_string(m.m_length) +
                " g" + std::to_string(m.m_group) + " s" + std::to_string(m.m_skipNo) + " T" +
                std::to_string(m.m_symbol ? m.m_symbol->id : -1);
        if (m.m_kind != morva::EMatchKind::Skip || m.SubMatches().empty()) return seen;
        const auto& results = m.SubMatches();
        const auto span = [base](const auto& sub) {
            return std::to_string(sub.first - base) + "-" + std::to_string(sub.second - base) +
                   (sub.matched ? "" : "u");
        };
        for (int i = 0; i < static_cast<int>(results.size()); ++i)
            seen += " " + (results[i].matched ? span(results[i]) : std::string("n"));
        seen += " p" + span(results.prefix()) + " s" + span(results.suffix());
        return seen;
    }

private:
    CSkip m_automaton;
    CSkip m_boost;
    std::vector<morva::symbol<char>> m_records;  // [0] for a held match, [g] for group g
};

}  // namespace morva_test
