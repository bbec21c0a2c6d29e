// Internal to runtime/: the one way a scanner part runs a regular expression
// over input.
//
// Boost.Regex gives up on some patterns over some inputs: a nested repetition
// such as "(\s|/\*([^*]|\*[^/])*\*/)*" over a long run of blanks runs out of
// its matching stack, and a pathological one exceeds its complexity bound.
// It reports that with std::runtime_error (boost::regex_error is one), an
// exception the parse states and their callers would not expect from a valid
// input. Every search over input goes through `SearchInput`, which turns such
// a failure into `CMV_RegexFailure`: a parse error that also knows where the
// failed search began, so that the parse state can report it at its scan
// position by its usual rule (thrown, or recorded with the parse stopped).
// Not for compiling patterns: a pattern that does not compile is the
// caller's error, raised by Boost as it is.
#pragma once

#include <stdexcept>
#include <string>

#include <boost/regex.hpp>

#include "runtime/message.h"

namespace morva {

// A search over input that Boost.Regex gave up on. It is a parse error, so
// that a caller that does not know it still meets a message of the family;
// the parse state and the parser base catch it and report it at `Where()`.
template <class C>
class CMV_RegexFailure : public CMV_ParseError {
public:
    CMV_RegexFailure(const std::string& text, const C* where)
        : CMV_ParseError(text, 0, 0, nullptr, nullptr, 0), m_where(where)
    {}

    // Where the failed search began, in the caller's input.
    const C* Where() const { return m_where; }

private:
    const C* m_where;
};

// Searches [from, end) like boost::regex_search; a run-time failure of the
// search becomes `CMV_RegexFailure` at `where` (null: at `from`), its text
// `part` followed by Boost's own reason.
template <class C, class Results, class Pattern>
bool SearchInput(const C* from, const C* end, Results& results, const Pattern& pattern,
                 const char* part,
                 boost::regex_constants::match_flag_type flags = boost::match_default,
                 const C* where = nullptr)
{
    try {
        return boost::regex_search(from, end, results, pattern, flags);
    } catch (const std::runtime_error& error) {
        throw CMV_RegexFailure<C>(std::string(part) + error.what(), where ? where : from);
    }
}

// Leaves in `results` what `found`, the results of a search over part of
// [base, end), would read as if the search had run over [base, end): the
// same sub-matches, the prefix from `base`, the suffix up to `end`.
template <class C, class Results>
void RebaseResults(const Results& found, const C* base, const C* end, Results& results)
{
    const std::size_t size = found.size();
    results.set_size(size, base, end);
    results.set_base(base);
    results.set_first(found[0].first);
    for (std::size_t i = 1; i < size; ++i) {
        if (!found[i].matched) continue;
        results.set_first(found[i].first, i);
        results.set_second(found[i].second, i, true);
    }
    results.set_second(found[0].second, 0, found[0].matched);
}

// The sub-matches of a match whose extent [at, spanEnd) the scan automaton
// has decided, as results that read like those of a search over [base, end)
// (`RebaseResults`). Boost searches that span first, so that the text
// behind it can neither make it give up nor change what it finds; the match
// flags tell it what the byte behind the span is for the assertions the
// automaton reads at a match's end ("\z", "\>", a "\b" after a word byte,
// "$"), so that none of them holds there unless it would in the whole input.
// Boost's bound on its work grows with the length of the text it is given:
// where it gives up on the span alone (or finds no match there), the search
// runs over the whole input as before. `flags`, `part` and `where` as for
// `SearchInput`.
// The match flags that tell Boost, searching the span [at, spanEnd) of a
// text that goes on to `end`, what the byte behind the span is for the
// assertions read at a match's end ("\z", "\>", a "\b" after a word byte,
// "$"), so that none of them holds there unless it would in the whole
// input; `flags` as given when the span reaches the end.
template <class C, class Pattern>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): positions in one text, in their order in it
boost::regex_constants::match_flag_type SpanFlags(const C* at, const C* spanEnd, const C* end,
                                                  const Pattern& pattern,
                                                  boost::regex_constants::match_flag_type flags)
{
    if (spanEnd == end) return flags;
    auto spanFlags = flags | boost::match_not_eob;
    const auto& traits = pattern.get_traits();
    static const C kWord[] = {static_cast<C>('w')};
    const C next = *spanEnd;
    if (traits.isctype(next, traits.lookup_classname(kWord, kWord + 1)))
        spanFlags |= boost::match_not_eow;
    // Boost's line ends; "$" does not hold between a carriage return and a line feed.
    const bool lineEnd = next == static_cast<C>('\n') || next == static_cast<C>('\r') ||
                         next == static_cast<C>('\f');
    const bool before = spanEnd != at || (flags & boost::match_prev_avail) != 0;
    if (!lineEnd || (next == static_cast<C>('\n') && before && spanEnd[-1] == static_cast<C>('\r')))
        spanFlags |= boost::match_not_eol;
    return spanFlags;
}

template <class C, class Results, class Pattern>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): positions in one text, in their order in it
bool SearchSpan(const C* base, const C* at, const C* spanEnd, const C* end, Results& results,
                const Pattern& pattern, const char* part,
                boost::regex_constants::match_flag_type flags = boost::match_default,
                const C* where = nullptr)
{
    // Scratch kept between calls, so that a warm search allocates nothing.
    static thread_local Results found;
    if (spanEnd != end) {
        bool read = false;
        try {
            read = boost::regex_search(at, spanEnd, found, pattern,
                                       SpanFlags(at, spanEnd, end, pattern, flags));
        } catch (const std::runtime_error&) {
            read = false;
        }
        if (read) {
            RebaseResults(found, base, end, results);
            return true;
        }
    }
    if (!SearchInput(at, end, found, pattern, part, flags, where)) return false;
    RebaseResults(found, base, end, results);
    return true;
}

// The groups of a token whose text [at, spanEnd) a scan has decided, as a
// Perl-style regex divides that text: the pattern held to exactly that text
// (the assertions at its end read as in `SearchSpan`), every repetition and
// option taking as much as it can and the first alternative that fits
// winning, whatever the syntax flags' own rules for choosing among matches
// (without the Perl extensions Boost picks the leftmost-longest groups).
// The length stays the scan's: the longest match, which a Perl search might
// not take. Should Boost give up on that (stack, complexity) or find no such
// match, the groups are `SearchSpan`'s. Arguments as for `SearchSpan`.
template <class C, class Results, class Pattern>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): positions in one text, in their order in it
bool ReadGroups(const C* base, const C* at, const C* spanEnd, const C* end, Results& results,
                const Pattern& pattern, const char* part,
                boost::regex_constants::match_flag_type flags = boost::match_default,
                const C* where = nullptr)
{
    static thread_local Results found;
    bool read = false;
    try {
        read = boost::regex_match(at, spanEnd, found, pattern,
                                  SpanFlags(at, spanEnd, end, pattern, flags) | boost::match_perl);
    } catch (const std::runtime_error&) {
        read = false;
    }
    if (!read) return SearchSpan(base, at, spanEnd, end, results, pattern, part, flags, where);
    RebaseResults(found, base, end, results);
    return true;
}

}  // namespace morva
