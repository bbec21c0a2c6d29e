// The ignore scanner part: ignorable text (white space, comments) in front
// of a token.
//
// Works either by an anchored pattern (the whole match is skipped) or, with
// no pattern, by a set of characters (every leading character of the set is
// skipped). A fixed pattern of the readers may come with a hand-written
// reader of exactly the texts it matches, which the scan runs instead of
// the search (bytes only). A scan only moves the match's token begin; the skip begin stays
// where the scan started, so the text between them is the ignored text.
// A search that Boost.Regex gives up on (stack, complexity) is raised as
// `CMV_RegexFailure` at the scan position (see regexsearch.h).
// Ownership: the part owns its compiled pattern. Scratch results are reused
// between scans.
// Not a token scanner: it never sets a match's kind or symbol.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "runtime/localscanner.h"
#include "runtime/partchanges.h"
#include "runtime/regexsearch.h"

namespace morva {

template <class C>
class CMV_IgnoreScanner : public CMV_LocalScanner<C> {
public:
    using Results = typename CMV_Match<C>::Results;
    using Pattern = boost::basic_regex<C>;

    CMV_IgnoreScanner() = default;
    ~CMV_IgnoreScanner() override = default;

    // Compiles the ignore pattern; Boost's error passes out and the previous
    // pattern stays.
    void SetRegex(std::basic_string_view<C> text)
    {
        m_pattern = std::make_unique<Pattern>(
            text.data(), text.data() + text.size(),
            static_cast<boost::regex_constants::syntax_option_type>(m_syntaxFlags));
        m_patternText.clear();
        m_reader = nullptr;
        ++m_generation;
        CMV_PartChanges::Note();
    }

    // As SetRegex, but the pattern is compiled when first asked for: for a
    // fixed pattern known to be sound whose reader (SetReader) scans instead,
    // so that a process may never need it compiled.
    void SetRegexWhenUsed(std::basic_string_view<C> text)
    {
        m_pattern.reset();
        m_patternText.assign(text);
        m_reader = nullptr;
        ++m_generation;
        CMV_PartChanges::Note();
    }

    // The ignorable characters become exactly those of `text`.
    void SetChars(std::basic_string_view<C> text)
    {
        m_chars.clear();
        m_chars.insert(text.begin(), text.end());
        if constexpr (kByteTable) {
            m_charTable.fill(false);
            for (const C c : text) m_charTable[static_cast<unsigned char>(c)] = true;
        }
        ++m_generation;
        CMV_PartChanges::Note();
    }

    // Returns the end of the pattern's longest match at `from`, `from` itself
    // when it has none.
    using Reader = const C* (*)(const C* from, const C* end, const CMV_IgnoreScanner& part);

    // From now on the scan runs `reader` instead of searching with the
    // pattern, which must be set and must match exactly what the reader
    // reads. The reader asks `IsSpace` for what the pattern's "\s" takes,
    // which the pattern's own character classes decide (its locale).
    void SetReader(Reader reader)
    {
        if constexpr (kByteTable) {
            if (!HasPattern()) return;
            // A pattern not compiled yet would take the traits of the global
            // locale as it is now, which a fresh traits object has too.
            const typename Pattern::traits_type fresh;
            const auto& traits = m_pattern ? m_pattern->get_traits() : fresh;
            static const C kSpace[] = {static_cast<C>('s')};
            const auto space = traits.lookup_classname(kSpace, kSpace + 1);
            for (std::size_t i = 0; i < m_spaceTable.size(); ++i)
                m_spaceTable[i] = traits.isctype(static_cast<C>(i), space);
            m_reader = reader;
            ++m_generation;
            CMV_PartChanges::Note();
        }
    }
    bool HasReader() const { return m_reader != nullptr; }

    // Whether the pattern's "\s" takes `c`; for a reader (bytes only).
    bool IsSpace(C c) const
    {
        if constexpr (kByteTable) return m_spaceTable[static_cast<unsigned char>(c)];
        return false;
    }

    bool Scan(CMV_Match<C>& match, const C* end, bool /*flag*/) override
    {
        const C* const start = match.m_begin;
        if (m_reader) {
            match.m_begin = m_reader(start, end, *this);
        } else if (const Pattern* const pattern = GetPattern()) {
            // Only the whole match is read: the search need not record the
            // groups (leftmost-longest picks the whole match first either way).
            if (SearchInput(start, end, m_results, *pattern, kFailureText, boost::match_nosubs))
                match.m_begin = m_results[0].second;
        } else if constexpr (kByteTable) {
            while (match.m_begin != end && m_charTable[static_cast<unsigned char>(*match.m_begin)])
                ++match.m_begin;
        } else {
            while (match.m_begin != end && m_chars.count(*match.m_begin) != 0) ++match.m_begin;
        }
        return match.m_begin != start;
    }

    bool HasPattern() const { return m_pattern != nullptr || !m_patternText.empty(); }
    // The compiled pattern, null when the part works by characters; a
    // pattern set by SetRegexWhenUsed is compiled here.
    const Pattern* GetPattern() const
    {
        if (!m_pattern && !m_patternText.empty()) {
            m_pattern = std::make_unique<Pattern>(
                m_patternText.data(), m_patternText.data() + m_patternText.size(),
                static_cast<boost::regex_constants::syntax_option_type>(m_syntaxFlags));
            m_patternText.clear();
        }
        return m_pattern.get();
    }
    // The pattern's text, without compiling it; empty when there is none.
    std::basic_string<C> PatternText() const
    {
        return m_pattern ? m_pattern->str() : m_patternText;
    }
    uint32_t GetSyntaxFlags() const { return m_syntaxFlags; }
    // Changes with every SetRegex and SetChars (see CMV_RegexScanner).
    uint32_t Generation() const { return m_generation; }
    const std::set<C>& GetChars() const { return m_chars; }

    // Begins the text of a search that Boost.Regex gave up on.
    static constexpr const char* kFailureText = "error in ignore scanner: ";

protected:
    // When present, or its text pending, the part works by pattern.
    mutable std::unique_ptr<Pattern> m_pattern;
    mutable std::basic_string<C> m_patternText;  // kept by SetRegexWhenUsed, not yet compiled
    std::set<C> m_chars;                         // used when there is no pattern
    uint32_t m_syntaxFlags = kDefaultSyntaxFlags;
    Results m_results;          // scratch
    uint32_t m_generation = 0;  // counts changes of pattern and characters

private:
    // Byte characters are looked up in a table instead of the ordered set.
    static constexpr bool kByteTable = sizeof(C) == 1;
    std::array<bool, 256> m_charTable{};   // byte -> ignorable; mirrors m_chars for bytes
    Reader m_reader = nullptr;             // runs instead of the search when set
    std::array<bool, 256> m_spaceTable{};  // byte -> taken by the pattern's "\s"; for the reader
};

}  // namespace morva
