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
    {
    }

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

}  // namespace morva
