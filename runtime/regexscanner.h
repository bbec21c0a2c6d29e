// The regular-expression scanner part: pattern tokens at a position.
//
// All pattern tokens of the part are joined into one alternation anchored at
// the scan position, "\A((p1)|(p2)|...)", compiled once with the part's
// syntax flags (POSIX leftmost-longest: of the alternatives that match, the
// longest wins, of equally long ones the first written). The group table
// names each alternative's raw group (group 1 encloses the alternation, the
// first alternative is group 2). A regex match replaces a held match only
// when it is longer, or equally long against a kind above Regex. The groups
// of the token are those a Perl-style regex gives for its text
// (regexsearch.h: `ReadGroups`), read only when asked for.
// A search that Boost.Regex gives up on (stack, complexity) is raised as
// `CMV_RegexFailure` at the scan position (see regexsearch.h).
// Ownership: the part owns its compiled pattern and table; records belong to
// the caller's tables. Scratch results are reused between scans, so a scan
// allocates nothing of its own once warm.
// Not for the stop tokens of a skipped text (see skipscanner.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/grouptable.h"
#include "runtime/localscanner.h"
#include "runtime/partchanges.h"
#include "runtime/regexsearch.h"

namespace morva {

template <class C>
class CMV_RegexScanner : public CMV_LocalScanner<C> {
public:
    using Results = typename CMV_Match<C>::Results;
    using Pattern = boost::basic_regex<C>;

    CMV_RegexScanner(bool ignoreCase, bool separated)
        : m_syntaxFlags(SyntaxFlags(ignoreCase)), m_separated(separated ? 1 : 0)
    {}
    ~CMV_RegexScanner() override = default;

    // Compiles the pattern with the part's syntax flags; Boost's error passes
    // out and the previous pattern stays.
    void SetRegex(std::basic_string_view<C> text)
    {
        m_pattern = CompilePattern(text, m_syntaxFlags);
        m_patternText.clear();
        ++m_generation;
        CMV_PartChanges::Note();
    }

    // As SetRegex, but the pattern is compiled when first asked for (the
    // scanner's first use or the part's first scan): for fixed patterns known
    // to be sound that a process may never use, such as the readers'.
    void SetRegexWhenUsed(std::basic_string_view<C> text)
    {
        m_pattern.reset();
        m_patternText.assign(text);
        ++m_generation;
        CMV_PartChanges::Note();
    }

    void AddGroupSymbol(int32_t group, const symbol<C>* record)
    {
        m_pairs.Add(group, record);
        ++m_generation;
        CMV_PartChanges::Note();
    }

    // The first (group, record) pair whose group took part in the match, or (0, null).
    typename CMV_GroupTable<C>::Entry FirstGroup(const Results& results) const
    {
        return m_pairs.First(results);
    }

    // What a reader finds at a position: no token of the pattern, a token
    // whose length and groups it knows, or a text it leaves to Boost.
    enum class ERead : uint8_t { None, Token, Unknown };
    // The token a reader found: its length and the groups the pattern's
    // Perl-style reading gives it (`ReadGroups`), as offsets from its begin;
    // every group not told did not take part.
    struct SReadToken {
        struct SGroup {
            int32_t number;
            int32_t begin;
            int32_t end;
        };
        int32_t length = 0;
        int32_t count = 0;
        std::array<SGroup, 4> groups{};
    };
    // Reads the pattern's token at `at` by hand, exactly as the search and
    // `ReadGroups` would (bytes only); asks the part what "\s" takes.
    using Reader = ERead (*)(const C* at, const C* end, const CMV_RegexScanner& part,
                             SReadToken& token);

    // From now on `reader` reads the tokens first, and Boost searches only
    // where it answers Unknown: for a fixed pattern of the readers with
    // `groups` groups, which then stays uncompiled while the reader knows
    // every token it meets. Null goes back to the search.
    void SetReader(Reader reader, int32_t groups)
    {
        if constexpr (sizeof(C) == 1) {
            m_reader = reader;
            m_readerGroups = groups;
        }
    }
    bool HasReader() const { return m_reader != nullptr; }
    Reader GetReader() const { return m_reader; }
    int32_t ReaderGroups() const { return m_readerGroups; }

    // Whether the pattern's "\s" takes `c`: from traits of the kind a
    // pattern compiled now would have (the same locale).
    bool IsSpace(C c) const
    {
        if constexpr (sizeof(C) == 1) {
            if (!m_spacesKnown) {
                const typename Pattern::traits_type traits;
                static const C kSpace[] = {static_cast<C>('s')};
                const auto space = traits.lookup_classname(kSpace, kSpace + 1);
                for (std::size_t i = 0; i < m_spaces.size(); ++i)
                    m_spaces[i] = traits.isctype(static_cast<C>(i), space);
                m_spacesKnown = true;
            }
            return m_spaces[static_cast<unsigned char>(c)];
        }
        return false;
    }

    bool Scan(CMV_Match<C>& match, const C* end, bool /*flag*/) override
    {
        if constexpr (sizeof(C) == 1) {
            if (m_reader && HasPattern()) {
                SReadToken token;
                const ERead read = m_reader(match.m_begin, end, *this, token);
                if (read == ERead::None) return false;
                if (read == ERead::Token) return TakeRead(match, end, token);
            }
        }
        if (!GetPattern()) return false;
        if (!match.m_matched) {
            if (!SearchInput(match.m_begin, end, m_results, *m_pattern, kFailureText)) return false;
            match.m_matched = true;
            Take(match, end);
            return true;
        }
        if (!SearchInput(match.m_begin, end, m_results, *m_pattern, kFailureText)) return false;
        const auto length = static_cast<int32_t>(m_results.length(0));
        if (length < match.m_length) return true;
        if (length == match.m_length && match.m_kind <= EMatchKind::Regex) return true;
        Take(match, end);
        return true;
    }

    uint32_t GetSyntaxFlags() const { return m_syntaxFlags; }
    int32_t GetSeparated() const { return m_separated; }
    // The compiled alternation, null until SetRegex; it stays while the part
    // lives. A pattern set by SetRegexWhenUsed is compiled here.
    const Pattern* GetPattern() const
    {
        if (!m_pattern && !m_patternText.empty()) {
            m_pattern = CompilePattern(std::basic_string_view<C>(m_patternText), m_syntaxFlags);
            m_patternText.clear();
        }
        return m_pattern.get();
    }
    // Changes with every SetRegex and AddGroupSymbol, so that a scan
    // automaton made from the part can tell it is out of date.
    uint32_t Generation() const { return m_generation; }
    const CMV_GroupTable<C>& GetPairs() const { return m_pairs; }
    bool HasPattern() const { return m_pattern != nullptr || !m_patternText.empty(); }
    // The alternation's text, without compiling a pattern kept for its first use.
    std::basic_string<C> PatternText() const
    {
        return m_pattern ? m_pattern->str() : m_patternText;
    }
    // Whether the pattern has been compiled; for the tests of when that happens.
    bool PatternCompiled() const { return m_pattern != nullptr; }

    // Begins the text of a search that Boost.Regex gave up on.
    static constexpr const char* kFailureText = "error in regex scanner: ";

protected:
    // `Scan` for a token the reader found: the same choice against a held
    // match, and the groups placed as `ReadGroups` leaves them.
    bool TakeRead(CMV_Match<C>& match, const C* end, const SReadToken& token)
    {
        if (match.m_matched &&
            (token.length < match.m_length ||
             (token.length == match.m_length && match.m_kind <= EMatchKind::Regex)))
            return true;
        const C* const at = match.m_begin;
        Results& results = match.m_subMatches;
        results.set_size(static_cast<std::size_t>(m_readerGroups) + 1, at, end);
        results.set_base(at);
        results.set_first(at);
        for (int32_t i = 0; i < token.count; ++i) {
            const auto& group = token.groups[static_cast<std::size_t>(i)];
            const auto number = static_cast<std::size_t>(group.number);
            results.set_first(at + group.begin, number);
            results.set_second(at + group.end, number, true);
        }
        results.set_second(at + token.length, 0, true);
        const auto [group, record] = Token(results);
        match.OwnSubMatches();
        match.m_matched = true;
        match.m_length = token.length;
        match.m_kind = EMatchKind::Regex;
        match.m_symbol = record;
        match.m_group = group;
        return true;
    }

    // Makes the match the regex token of the search now in `m_results`.
    // The search chose the token and its length; the groups are read from
    // that text when asked for, the Perl way (`ReadGroups`).
    void Take(CMV_Match<C>& match, const C* end) const
    {
        const auto [group, record] = Token(m_results);
        match.m_length = static_cast<int32_t>(m_results.length(0));
        match.m_kind = EMatchKind::Regex;
        match.m_symbol = record;
        match.m_group = group;
        match.OweSubMatches(this, match.m_begin + match.m_length, end, kFailureText);
    }

    // The token of the results; a match that maps to no token, or to the
    // unrecognised token, is a fault of the tables.
    typename CMV_GroupTable<C>::Entry Token(const Results& results) const
    {
        const auto entry = FirstGroup(results);
        if (!entry.second || entry.second->id == kTokenUnrecognized) ThrowTokenNotFound();
        return entry;
    }

    uint32_t m_syntaxFlags;     // kDefaultSyntaxFlags, plus kIcaseSyntaxFlag when ignoring case
    int32_t m_separated;        // read only by subclasses that build their pattern
    CMV_GroupTable<C> m_pairs;  // (group, record) per alternative
    // Null until SetRegex, or until first asked for after SetRegexWhenUsed.
    mutable std::unique_ptr<Pattern> m_pattern;
    mutable std::basic_string<C> m_patternText;  // kept by SetRegexWhenUsed, not yet compiled
    Results m_results;                           // scratch for scans into a held match
    uint32_t m_generation = 0;                   // counts changes of pattern and table
    Reader m_reader = nullptr;                   // reads the tokens first when set
    int32_t m_readerGroups = 0;                  // the pattern's groups, for the reader
    mutable bool m_spacesKnown = false;          // whether m_spaces is made
    mutable std::array<bool, 256> m_spaces{};    // byte -> taken by the pattern's "\s"
};

}  // namespace morva
