// The skip scanner part: a skipped text up to the nearest of its stop tokens.
//
// Serves one SKIP element of a grammar. Its pattern is an unanchored
// alternation of the stop tokens, "(s1)|(s2)|...", the first alternative
// being group 1; a scan finds the nearest stop text after the position and
// reports it as one skip match: the skipped text runs from the match's token
// begin to the start of the whole match (the results' prefix), the match's
// length is that of the stop text, its symbol the stop token and its skip
// number the SKIP token's number. The token buffers split it in two.
// A stop text right at the position skips nothing: no match, unless `NoFail`
// is set, in which case the next stop text after it is searched.
// A search that Boost.Regex gives up on (stack, complexity) is raised as
// `CMV_RegexFailure` at the scan position (see regexsearch.h).
// Speed: where the pattern lies within the scan automaton's syntax (and the
// input is bytes), the automaton finds where the nearest stop text begins
// (a table test per byte, then the automaton from each byte a stop text
// may begin with) and how long the stop text is, and Boost reads that stop
// text only; its results are placed as the search from the scan position
// would have left them. Where Boost's own search would give up on the text
// in front of the stop text, or behind it, this answers. A fixed pattern of
// the readers beyond the automaton may come with a hand-written finder,
// which takes the automaton's place.
// Ownership: the part owns its pattern and table; records belong to the
// caller's tables. Not used by the composed scanner; the parse state calls it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "runtime/grouptable.h"
#include "runtime/localscanner.h"
#include "runtime/regexsearch.h"
#include "runtime/scanautomaton.h"

namespace morva {

template <class C>
class CMV_SkipScanner : public CMV_LocalScanner<C> {
public:
    using Results = typename CMV_Match<C>::Results;
    using Pattern = boost::basic_regex<C>;

    // An empty pattern text leaves the part without a pattern (a subclass
    // compiles its own later).
    CMV_SkipScanner(std::basic_string_view<C> pattern, int32_t skipNumber, bool ignoreCase,
                    bool separated, bool noFailAlt)
        : m_syntaxFlags(SyntaxFlags(ignoreCase)),
          m_separated(separated),
          m_noFailAlt(noFailAlt),
          m_skipNumber(skipNumber)
    {
        if (!pattern.empty()) SetRegex(pattern);
    }
    ~CMV_SkipScanner() override = default;

    // Compiles the pattern; Boost's error passes out and the previous pattern stays.
    void SetRegex(std::basic_string_view<C> text)
    {
        m_pattern = CompilePattern(text, m_syntaxFlags);
        m_patternText.clear();
        m_automatonPrepared = false;
        m_automaton.reset();
    }

    // Keeps the pattern text and compiles it at the first scan: for the
    // fixed, sound patterns of the readers, many of which a run never uses,
    // so that loading does not pay for them. An empty text leaves no pattern.
    void SetRegexWhenUsed(std::basic_string_view<C> text)
    {
        m_pattern.reset();
        m_patternText.assign(text);
        m_automatonPrepared = false;
        m_automaton.reset();
    }

    // The groups a finder knows the pattern to set for the stop text it
    // found, offsets from the stop text's begin; `count` 0 when it does
    // not know them, and Boost reads the stop text.
    struct SStopGroups {
        struct SGroup {
            int32_t number;
            int32_t begin;
            int32_t end;
        };
        int32_t count = 0;
        std::array<SGroup, 3> groups{};
    };

    // Finds the nearest stop text at or behind `from`: where it begins and,
    // in `length`, how long the longest stop text there is; null when there
    // is none. Asks the part for its fixed stop texts and for what the
    // pattern's "\s" takes. Where the stop text can be divided only one
    // way, it may tell its groups in `groups`: the results are then made
    // without Boost reading the stop text again.
    using Finder = const C* (*)(const C* from, const C* end, const CMV_SkipScanner& part,
                                int32_t& length, SStopGroups& groups);

    // From now on `finder` finds the stop texts instead of the automaton or
    // a search, and Boost reads the stop text found only: for a fixed
    // pattern of the readers whose stop texts are `fixedTexts` (each two
    // characters long, one after the other) and the patterns the finder
    // knows, which it must find exactly as the search would (bytes only).
    // `groups`, when not 0, is the number of groups the pattern has: a stop
    // text whose groups the finder tells then needs no compiled pattern, so
    // a run whose code the finder reads alone never compiles it.
    void SetFinder(Finder finder, std::basic_string_view<C> fixedTexts, int32_t groups = 0)
    {
        if constexpr (sizeof(C) == 1) {
            m_finder = finder;
            m_fixedTexts.assign(fixedTexts);
            m_finderGroups = finder ? groups : 0;
            m_spacesKnown = false;
        }
    }
    bool HasFinder() const { return m_finder != nullptr; }
    Finder GetFinder() const { return m_finder; }
    int32_t FinderGroups() const { return m_finderGroups; }
    std::basic_string_view<C> FixedTexts() const { return m_fixedTexts; }
    // Whether the pattern's "\s" takes `c`; for a finder.
    bool IsSpace(C c) const
    {
        if constexpr (sizeof(C) == 1) return m_spaces[static_cast<unsigned char>(c)];
        return false;
    }
    // Whether `c` is white space or the first character of a fixed stop
    // text: a finder passes every other byte without a closer look at it.
    bool MayStartFixedOrSpace(C c) const
    {
        if constexpr (sizeof(C) == 1) return m_spaceOrFixedStart[static_cast<unsigned char>(c)];
        return false;
    }

    // Chooses what finds the stop texts; the automaton is made on the next scan.
    void UseEngine(EScanEngine engine)
    {
        m_engine = engine;
        m_automatonPrepared = false;
        m_automaton.reset();
    }
    EScanEngine GetEngine() const { return m_engine; }
    // Whether the automaton finds the stop texts; for tests and measurements.
    bool AutomatonSearches() const { return Automaton() != nullptr; }

    void AddGroupSymbol(int32_t group, const symbol<C>* record) { m_pairs.Add(group, record); }

    typename CMV_GroupTable<C>::Entry FirstGroup(const Results& results) const
    {
        return m_pairs.First(results);
    }

    uint32_t GetSyntaxFlags() const { return m_syntaxFlags; }
    bool GetNoFailAlt() const { return m_noFailAlt; }
    bool IsAlternative(int32_t tokenNumber) const { return m_alternatives.count(tokenNumber) != 0; }
    int32_t GetSkipNumber() const { return m_skipNumber; }
    bool HasPattern() const { return m_pattern != nullptr || !m_patternText.empty(); }
    // Whether the pattern has been compiled; for the tests of when that happens.
    bool PatternCompiled() const { return m_pattern != nullptr; }

    bool Scan(CMV_Match<C>& match, const C* end, bool /*flag*/) override
    {
        if (!HasPattern()) return false;
        if (!match.m_matched) {
            if (!Search(match.m_begin, end, match.m_subMatches)) return false;
            auto entry = FirstGroup(match.m_subMatches);
            if (!entry.second) ThrowTokenNotFound();
            if (match.m_subMatches[0].first == match.m_begin) {
                if (!m_noFail) return false;
                if (!SearchAfter(match.m_begin, end, match.m_subMatches)) return false;
                entry = FirstGroup(match.m_subMatches);
                if (!entry.second) ThrowTokenNotFound();
            }
            match.m_matched = true;
            Take(match, entry);
            return true;
        }
        if (match.m_kind < EMatchKind::Skip) return false;
        if (!Search(match.m_begin, end, m_results)) return false;
        const auto length = static_cast<int32_t>(m_results.length(0));
        if (length <= match.m_length && match.m_kind == EMatchKind::Skip) return true;
        auto entry = FirstGroup(m_results);
        if (!entry.second) return true;
        if (m_results[0].first == match.m_begin) {
            if (!m_noFail) return true;
            if (!SearchAfter(match.m_begin, end, m_results)) return false;
            entry = FirstGroup(m_results);
            if (!entry.second) ThrowTokenNotFound();
        }
        match.m_subMatches.swap(m_results);
        Take(match, entry);
        return true;
    }

    // Begins the text of a search that Boost.Regex gave up on.
    static constexpr const char* kFailureText = "error in SKIP scanner: ";

protected:
    bool Search(const C* from, const C* end, Results& results) const
    {
        if constexpr (sizeof(C) == 1) {
            if (m_finder) {
                KnowSpaces();
                int32_t length = 0;
                SStopGroups groups;
                const C* const at = m_finder(from, end, *this, length, groups);
                if (!at) return false;
                if (groups.count > 0) {
                    TakeGroups(from, at, at + length, end, groups, results);
                    return true;
                }
                return ReadSpan(from, at, at + length, end, results);
            }
            if (const CMV_ScanAutomaton* automaton = Automaton()) {
                const C* const at = automaton->FindFirst(from, end);
                if (!at) return false;
                return ReadAt(*automaton, from, at, end, results);
            }
        }
        return SearchInput(from, end, results, *Compiled(), kFailureText);
    }

    // The results of the search from `from` whose match is [at, spanEnd),
    // with the groups the finder told: as `ReadSpan` would leave them, the
    // groups not told unmatched.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): positions in one text, in order
    void TakeGroups(const C* from, const C* at, const C* spanEnd, const C* end,
                    const SStopGroups& groups, Results& results) const
    {
        const auto marks = m_finderGroups > 0 ? static_cast<std::size_t>(m_finderGroups)
                                              : Compiled()->mark_count();
        results.set_size(marks + 1, from, end);
        results.set_base(from);
        results.set_first(at);
        for (int32_t i = 0; i < groups.count; ++i) {
            const auto& group = groups.groups[static_cast<std::size_t>(i)];
            const auto number = static_cast<std::size_t>(group.number);
            results.set_first(at + group.begin, number);
            results.set_second(at + group.end, number, true);
        }
        results.set_second(spanEnd, 0, true);
    }

    // The table of what the pattern's "\s" takes: from traits of the kind a
    // pattern compiled now would have (the same locale), so that the
    // pattern itself need not be compiled for it.
    void KnowSpaces() const
    {
        if constexpr (sizeof(C) == 1) {
            if (m_spacesKnown) return;
            const typename Pattern::traits_type traits;
            static const C kSpace[] = {static_cast<C>('s')};
            const auto space = traits.lookup_classname(kSpace, kSpace + 1);
            for (std::size_t i = 0; i < m_spaces.size(); ++i)
                m_spaces[i] = traits.isctype(static_cast<C>(i), space);
            m_spaceOrFixedStart = m_spaces;
            for (std::size_t i = 0; i < m_fixedTexts.size(); i += 2)
                m_spaceOrFixedStart[static_cast<unsigned char>(m_fixedTexts[i])] = true;
            m_spacesKnown = true;
        }
    }

    // The results of the search from `from` whose match begins at `at`,
    // which the automaton has found together with the match's length:
    // Boost reads that stop text only (the text before it in view, as in
    // the search), and its results are moved into results whose prefix and
    // base start at `from`.
    bool ReadAt(const CMV_ScanAutomaton& automaton, const C* from, const C* at, const C* end,
                Results& results) const
    {
        return ReadSpan(from, at, at + automaton.Longest(at, end), end, results);
    }

    // As `ReadAt`, the stop text found being [at, spanEnd).
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): positions in one text, in their order
    // in it
    bool ReadSpan(const C* from, const C* at, const C* spanEnd, const C* end,
                  Results& results) const
    {
        const auto flags =
            boost::match_continuous | (at != from ? boost::match_prev_avail : boost::match_default);
        const Pattern& pattern = *Compiled();
        if (!SearchSpan(from, at, spanEnd, end, results, pattern, kFailureText, flags, from))
            return SearchInput(from, end, results, pattern, kFailureText);  // not expected
        return true;
    }

    // The automaton that finds the stop texts, made when due; null for
    // Boost (chosen, wide input, or a pattern beyond the automaton).
    const CMV_ScanAutomaton* Automaton() const
    {
        if (m_engine != EScanEngine::Automaton || !Compiled()) return nullptr;
        if (!m_automatonPrepared) {
            m_automatonPrepared = true;
            if constexpr (sizeof(C) == 1) {
                SAutomatonSource source;
                source.pattern = m_pattern->str();
                source.flags = m_syntaxFlags;
                source.searched = true;
                m_automaton = CMV_ScanAutomaton::Obtain(source);
                if (m_automaton &&
                    m_automaton->Groups() != static_cast<int32_t>(m_pattern->mark_count()))
                    m_automaton = nullptr;
            }
        }
        return m_automaton.get();
    }

    // The pattern, compiled now if its text was kept for the first scan;
    // null when there is none.
    const Pattern* Compiled() const
    {
        if (!m_pattern && !m_patternText.empty()) {
            m_pattern = CompilePattern(std::basic_string_view<C>(m_patternText), m_syntaxFlags);
            m_patternText.clear();
        }
        return m_pattern.get();
    }

    // Searches again behind the stop text that stands right at `from`.
    bool SearchAfter(const C* from, const C* end, Results& results) const
    {
        return Search(from + results.length(0), end, results);
    }

    // Makes the match a skip match of the results now in its sub-matches.
    void Take(CMV_Match<C>& match, const typename CMV_GroupTable<C>::Entry& entry) const
    {
        match.OwnSubMatches();
        match.m_length = static_cast<int32_t>(match.m_subMatches.length(0));
        match.m_kind = EMatchKind::Skip;
        match.m_symbol = entry.second;
        match.m_group = entry.first;
        match.m_skipNo = m_skipNumber;
    }

    uint32_t m_syntaxFlags;  // kDefaultSyntaxFlags, plus kIcaseSyntaxFlag when ignoring case
    bool m_separated;        // read only by subclasses that build their pattern
    bool m_noFailAlt;        // the parse state may let this skip take over a non-alternative token
    bool m_noFail = false;   // a stop text right at the position is skipped over
    CMV_GroupTable<C> m_pairs;  // (group, record) per stop token
    // Null until SetRegex, or until the first scan after SetRegexWhenUsed.
    mutable std::unique_ptr<Pattern> m_pattern;
    mutable std::basic_string<C> m_patternText;  // kept by SetRegexWhenUsed, not yet compiled
    std::set<int32_t> m_alternatives;            // tokens that are alternatives to the skipped text
    int32_t m_skipNumber;                        // number of the SKIP token served
    Results m_results;                           // scratch for scans into a held match
    EScanEngine m_engine = EScanEngine::Automaton;
    // Made on first use from the pattern; the runtime has no threads.
    mutable bool m_automatonPrepared = false;
    mutable std::shared_ptr<const CMV_ScanAutomaton> m_automaton;
    Finder m_finder = nullptr;                 // finds the stop texts when set
    int32_t m_finderGroups = 0;                // the pattern's groups, for the finder; 0: unknown
    std::basic_string<C> m_fixedTexts;         // the finder's two-character stop texts
    mutable bool m_spacesKnown = false;        // whether m_spaces and m_spaceOrFixedStart are made
    mutable std::array<bool, 256> m_spaces{};  // byte -> taken by the pattern's "\s"
    // byte -> white space, or the first character of a fixed stop text
    mutable std::array<bool, 256> m_spaceOrFixedStart{};
};

}  // namespace morva
