/*
 * Decides which text may be skipped, either by an anchored pattern or by a set of characters. A
 * pattern takes two steps, storing the text and then compiling it in `Parse`, while characters
 * work at once. In `IsIgnorableRest` a compiled pattern takes precedence over characters.
 */
#include "compiler/mvignorescanner.h"

#include <utility>

#include <boost/regex.hpp>

#include "compiler/scannerpart.h"
#include "foundation/trace.h"
#include "foundation/utltext.h"

CMVIgnoreScanner::CMVIgnoreScanner()
{
    Traced("CMVIgnoreScanner::CMVIgnoreScanner", trace::kStep, [] {});
}

CMVIgnoreScanner::~CMVIgnoreScanner()
{
    Traced("CMVIgnoreScanner::~CMVIgnoreScanner", trace::kStep, [] {});
}

void CMVIgnoreScanner::SetName(std::string name)
{
    Traced("CMVIgnoreScanner::SetName", trace::kAccessor, [&] { m_sName = std::move(name); });
}

bool CMVIgnoreScanner::IsEmpty() const
{
    return Traced("CMVIgnoreScanner::IsEmpty", trace::kQuery,
                  [&] { return m_sIgnoreRegex.empty() && m_chars.empty(); });
}

void CMVIgnoreScanner::SetIgnoreChars(const std::string& text)
{
    Traced("CMVIgnoreScanner::SetIgnoreChars", trace::kMethod, [&] { SetChars(text); });
}

void CMVIgnoreScanner::SetIgnoreRegex(const std::string& text)
{
    // The group keeps an alternation under the anchor: " a|b " becomes "\A(a|b)", where "\Aa|b"
    // would leave b unanchored. Blank text gives "\A()", so `IsEmpty` is false afterwards.
    Traced("CMVIgnoreScanner::SetIgnoreRegex", trace::kMethod,
           [&] { m_sIgnoreRegex = "\\A(" + utl::TrimCopy(text) + ")"; });
}

void CMVIgnoreScanner::Parse()
{
    Traced("CMVIgnoreScanner::Parse", trace::kMethod, [&] {
        if (m_sIgnoreRegex.empty()) return;
        // Dropped before compiling, so that a failure cannot leave the pattern of an earlier text
        // in use.
        m_pattern.reset();
        ++m_generation;
        scannerpart::CompilePattern([&] { SetRegex(m_sIgnoreRegex); }, scannerpart::kIgnorePrefix,
                                    m_sName);
    });
}

bool CMVIgnoreScanner::IsIgnorableRest(const char*& position, const char* end) const
{
    return Traced("CMVIgnoreScanner::IsIgnorableRest", trace::kMethod, [&] {
        if (position == end) return true;
        if (m_pattern) return boost::regex_match(position, end, *m_pattern);
        while (position != end && m_chars.count(*position) != 0) ++position;
        return position == end;
    });
}
