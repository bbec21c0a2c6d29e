// Regular-expression helpers for token texts.
//
// Token patterns are Boost.Regex expressions, Perl syntax by default; the
// syntax-option bits of a token (case-insensitivity is 0x100000) pass through
// unchanged. These functions turn a literal text into the pattern that matches
// exactly it and back, count the capture groups a pattern occupies in a
// scanner's alternation, and try one pattern on a piece of text.
// Each call compiles its pattern anew and keeps no state; callers store what
// they need (a token computes its match count once).
// An invalid pattern raises Boost's own `boost::regex_error`.
// Only code that works with token patterns includes this header: it pulls in
// Boost.Regex.
#pragma once

#include <cstdint>
#include <string>

#include <boost/regex.hpp>

#include "foundation/utltext.h"

namespace utl {

// The capture groups a pattern occupies: one for the whole match plus one per
// capturing group. Throws `CWhatError` "regex matches empty string" for a
// pattern that matches the empty text (so also for the empty pattern).
uint32_t CountMatches(const std::string& pattern, uint32_t flags);

// The same for the wide pattern "\A(" pattern ")", bytes widened through the
// Windows-1252 table: one more than `CountMatches`.
uint32_t WCountMatches(const std::string& pattern, uint32_t flags);

// Searches [start, end) for the leftmost match of the pattern; `match` holds
// the whole match and its groups when the answer is true.
bool TestRegex(const std::string& pattern, uint32_t flags, std::string::const_iterator start,
               std::string::const_iterator end, boost::smatch& match);

// Appends to `pieces` the texts between the matches of `expression` in `text`
// and the matches themselves, alternately: n matches append 2n + 1 texts,
// the even ones (counted from 0) between matches, the odd ones matches.
void StringToVector(const std::string& text, const boost::regex& expression, vstr& pieces);

// The pattern that matches exactly `text`.
std::string MakeRegexConform(const std::string& text);

// Whether a pattern is a plain literal: plain characters, escaped meta
// characters and backslashes, \b \f \n \r \t \v, and escaped quotes.
bool IsLiteralRegex(const std::string& pattern);

// The literal text a literal pattern stands for.
std::string MakePureLiteral(const std::string& pattern);

}  // namespace utl
