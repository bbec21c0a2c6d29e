// Match and token records: what one scan found at a parse position.
//
// `CMV_Token` holds the positions (pointers into the caller's input, which
// outlives every token), the kind of scanner that found the token, its symbol
// record and, for regular-expression tokens, the raw capture-group number of
// its alternative. `CMV_Match` adds the sub-match results of the regular-
// expression search that produced it; the token buffers keep plain tokens.
// Invariants: skip begin <= token begin; the text between them is the ignored
// text in front of the token; an unmatched record says nothing about its
// kind, length or symbol. Nothing here owns the input or the symbol records.
// A regex token carries no sub-matches of its own once its scanner has
// chosen it: it names the regex part whose pattern found it, the end of its
// match and the input's end, and the first request for its sub-matches
// (`SubMatches`) has Boost divide that text into the groups, the Perl way
// (regexsearch.h: `ReadGroups`), and keeps the results, so they are Boost's
// own, paid only when asked. The part is named rather than its compiled
// pattern: a part whose pattern waits for its first use (a reader's) is
// compiled only when some token's groups are read.
// Not a scanner: the scanner parts write into a match, the parse state picks
// the better of two with `IsBetterMatch`.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include <boost/regex.hpp>

#include "runtime/regexsearch.h"
#include "runtime/symbol.h"

namespace morva {

template <class C>
class CMV_RegexScanner;

// Which scanner produced a match; at equal length the lower code wins.
enum class EMatchKind : int8_t {
    Literal = 1,  // literal token, static or runtime; length, symbol valid
    Regex = 2,    // regular-expression token; length, symbol, group, sub-matches valid
    Skip = 3,     // stop text after a skipped text; skip number, sub-matches valid
    Skipped = 4,  // the skipped text itself (made by the token buffers)
    Eof = 7,      // end of input; length 0, symbol EofSymbol
    None = 8,     // nothing matched yet
};

template <class C>
class CMV_Token {
public:
    using Position = const C*;

    CMV_Token() = default;
    CMV_Token(const CMV_Token&) = default;
    CMV_Token& operator=(const CMV_Token&) = default;
    virtual ~CMV_Token() = default;

    // An empty record at `position`: unmatched, kind None, no symbol.
    void Reset(Position position)
    {
        m_skipBegin = m_begin = m_end = position;
        m_matched = false;
        m_length = 0;
        m_kind = EMatchKind::None;
        m_symbol = nullptr;
        m_skipNo = -1;
        m_group = 0;
    }

    // Exchanges fields 1 to 9 with `other`.
    void SwapFields(CMV_Token& other)
    {
        std::swap(m_skipBegin, other.m_skipBegin);
        std::swap(m_begin, other.m_begin);
        std::swap(m_end, other.m_end);
        std::swap(m_matched, other.m_matched);
        std::swap(m_length, other.m_length);
        std::swap(m_kind, other.m_kind);
        std::swap(m_symbol, other.m_symbol);
        std::swap(m_skipNo, other.m_skipNo);
        std::swap(m_group, other.m_group);
    }

    Position m_skipBegin = nullptr;  // where the scan started
    Position m_begin = nullptr;      // first character of the token, after ignored text
    Position m_end = nullptr;        // end of the token; set by the token buffers, not by scanners
    bool m_matched = false;          // a token was found
    int32_t m_length = 0;            // characters matched; of a skip match: the stop text's length
    EMatchKind m_kind = EMatchKind::None;
    const symbol<C>* m_symbol = nullptr;  // the token's record, may be null
    int32_t m_skipNo = -1;  // -1, or for a skip match the number of the SKIP token ending here
    int32_t m_group = 0;    // raw capture-group number of the alternative; 0 when not a regex match
};

template <class C>
class CMV_Match : public CMV_Token<C> {
public:
    using Position = typename CMV_Token<C>::Position;
    using Results = boost::match_results<Position>;
    using Part = CMV_RegexScanner<C>;

    CMV_Match() = default;
    CMV_Match(const CMV_Match&) = default;
    CMV_Match& operator=(const CMV_Match&) = default;
    ~CMV_Match() override = default;

    // An empty record at `position`; results already held stay, but no
    // search is owed any more.
    void Reset(Position position)
    {
        CMV_Token<C>::Reset(position);
        m_owedPart = nullptr;
    }

    // Exchanges every field and the sub-match results. Results that neither
    // match reads (no regex or skip match holding its own) stay where they
    // are: the token buffers shift tokens by exchanges, and most tokens
    // carry none.
    void swap(CMV_Match& other)
    {
        const bool results = CarriesResults() || other.CarriesResults();
        this->SwapFields(other);
        if (results) m_subMatches.swap(other.m_subMatches);
        std::swap(m_owedPart, other.m_owedPart);
        std::swap(m_owedSpanEnd, other.m_owedSpanEnd);
        std::swap(m_owedEnd, other.m_owedEnd);
        std::swap(m_owedFailureText, other.m_owedFailureText);
    }

    // The sub-match results are owed: the pattern of `part`, held to the
    // match [token begin, `spanEnd`) that the scanner decided, gives them
    // when they are first asked for (`ReadGroups`), read as a search up to
    // the input's `end`; a search Boost gives up on then raises
    // `CMV_RegexFailure` at the token, its text beginning with `failureText`
    // (a constant of the part).
    void OweSubMatches(const Part* part, Position spanEnd, Position end, const char* failureText)
    {
        m_owedPart = part;
        m_owedSpanEnd = spanEnd;
        m_owedEnd = end;
        m_owedFailureText = failureText;
    }

    // The results are the match's own (a scanner just wrote them).
    void OwnSubMatches() { m_owedPart = nullptr; }

    bool SubMatchesOwed() const { return m_owedPart != nullptr; }

    // A regex or skip match whose results are its own, searched already.
    bool CarriesResults() const
    {
        return (this->m_kind == EMatchKind::Regex || this->m_kind == EMatchKind::Skip) &&
               !m_owedPart;
    }

    // End of the whole match of a regex or skip match: where its search
    // ended, or after its length while the search is owed.
    Position WholeMatchEnd() const
    {
        if (m_owedPart || m_subMatches.empty()) return this->m_begin + this->m_length;
        return m_subMatches[0].second;
    }

    // The capture results, searched now when they are owed.
    const Results& SubMatches() const
    {
        if (m_owedPart) SearchOwed();
        return m_subMatches;
    }

    // Whether `trial` should replace `current` in one parse-state scan: the
    // longer match wins, at equal length the lower kind; two equally long
    // regex matches are told apart by their first differing sub-match.
    static bool IsBetterMatch(const CMV_Match& current, const CMV_Match& trial)
    {
        if (!trial.m_matched) return false;
        if (trial.m_kind != current.m_kind) {
            if (trial.m_length == current.m_length) return trial.m_kind < current.m_kind;
            return trial.m_length > current.m_length;
        }
        if (trial.m_length != current.m_length) return trial.m_length > current.m_length;
        if (trial.m_kind != EMatchKind::Regex) return false;
        if (!current.m_symbol || !trial.m_symbol) return false;
        // One token over the same text, both found by the scan automaton in
        // patterns of the same syntax flags: its groups are the same
        // sub-pattern in both alternations and divide that text alike, so
        // Boost is not asked (over a long text it may give up).
        if (current.m_owedPart && trial.m_owedPart && current.m_symbol == trial.m_symbol &&
            current.m_begin == trial.m_begin && SameFlags(*current.m_owedPart, *trial.m_owedPart))
            return false;
        const int32_t groups = std::min(current.m_symbol->groups, trial.m_symbol->groups);
        for (int32_t i = 1; i < groups; ++i) {
            const auto currentLength = current.SubMatchLength(current.m_group + i);
            const auto trialLength = trial.SubMatchLength(trial.m_group + i);
            if (currentLength != trialLength) return trialLength > currentLength;
        }
        return false;
    }

    // Length of sub-match `index`; 0 when it lies outside the results or did
    // not take part in the match.
    typename Results::difference_type SubMatchLength(int32_t index) const
    {
        const Results& results = SubMatches();
        if (index < 0 || static_cast<std::size_t>(index) >= results.size()) return 0;
        return results.length(index);
    }

    // Hands the sub-match results over to a token buffer's cache: the
    // results themselves by one exchange when the match holds its own, else
    // the search still owed. Only for a regex or skip match; the match keeps
    // its token fields, and its results are not to be read again before the
    // next `Reset`.
    template <class Cache>
    void HandSubMatchesTo(Cache& cache)
    {
        if (m_owedPart) {
            cache.Owe(m_owedPart, this->m_begin, m_owedSpanEnd, m_owedEnd, m_owedFailureText);
            return;
        }
        cache.Hold(m_subMatches);
    }

    // Capture results of the search that made a regex or skip match; read
    // them through `SubMatches` unless a scanner has just written them.
    mutable Results m_subMatches;

private:
    // Whether the patterns of two parts were compiled with the same syntax
    // flags: one part's pattern has its own flags, so it is compiled only
    // when two parts are compared.
    static bool SameFlags(const Part& one, const Part& other)
    {
        return &one == &other || one.GetPattern()->flags() == other.GetPattern()->flags();
    }

    void SearchOwed() const
    {
        const Part* const part = m_owedPart;
        m_owedPart = nullptr;
        ReadGroups(this->m_begin, this->m_begin, m_owedSpanEnd, m_owedEnd, m_subMatches,
                   *part->GetPattern(), m_owedFailureText);
    }

    mutable const Part* m_owedPart = nullptr;  // not owned; null when nothing is owed
    Position m_owedSpanEnd = nullptr;          // end of the match the owed search reads
    Position m_owedEnd = nullptr;              // end of the input
    const char* m_owedFailureText = nullptr;   // static text; set with m_owedPart
};

// The sub-match results of one token held by a token buffer, kept apart from
// its slot so that storing and shifting tokens moves no results: either held
// (exchanged in from the scanner's match) or owed, that is, searched with
// Boost at the token begin on the first request and held from then on.
// Meaningful only while the slot it belongs to holds a regex or skip token.
template <class C>
class CMV_SubMatchCache {
public:
    using Position = const C*;
    using Results = boost::match_results<Position>;
    using Part = CMV_RegexScanner<C>;

    void Owe(const Part* part, Position begin, Position spanEnd, Position end,
             const char* failureText)
    {
        m_owedPart = part;
        m_owedBegin = begin;
        m_owedSpanEnd = spanEnd;
        m_owedEnd = end;
        m_owedFailureText = failureText;
    }

    void Hold(Results& results)
    {
        m_results.swap(results);
        m_owedPart = nullptr;
    }

    bool Owed() const { return m_owedPart != nullptr; }
    // Whether there is anything to read: results held or a search owed.
    bool Any() const { return m_owedPart || !m_results.empty(); }

    // End of the whole match: after `length` while the search is owed.
    Position WholeMatchEnd(Position begin, int32_t length) const
    {
        if (m_owedPart || m_results.empty()) return begin + length;
        return m_results[0].second;
    }

    // The results, searched now when they are owed; a search Boost gives up
    // on raises `CMV_RegexFailure` at the token begin.
    const Results& Get() const
    {
        if (m_owedPart) {
            const Part* const part = m_owedPart;
            m_owedPart = nullptr;
            ReadGroups(m_owedBegin, m_owedBegin, m_owedSpanEnd, m_owedEnd, m_results,
                       *part->GetPattern(), m_owedFailureText);
        }
        return m_results;
    }

private:
    mutable Results m_results;
    mutable const Part* m_owedPart = nullptr;  // not owned; null when nothing is owed
    Position m_owedBegin = nullptr;
    Position m_owedSpanEnd = nullptr;         // end of the match the owed search reads
    Position m_owedEnd = nullptr;             // end of the input
    const char* m_owedFailureText = nullptr;  // static text; set with m_owedPart
};

}  // namespace morva
