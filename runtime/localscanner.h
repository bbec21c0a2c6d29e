// The local scanner: the one interface of every scanner part.
//
// A part looks at the input from a match record's token begin up to `end`
// and writes what it finds into the record; its answer says whether it found
// (or, for an ignore part, skipped) something. The flag is the part's own
// business: the whole-word test for literal and runtime-literal parts,
// unread by the others. Parts hold no state of a scan beyond scratch space,
// so one part serves any number of parse states of the one engine thread.
// Also here: the regular-expression syntax flags every part starts with.
// Not a composed scanner (see scanner.h), which joins parts at a position.
#pragma once

#include <cstdint>

#include "runtime/match.h"

namespace morva {

// No back-references, no Perl extensions: searches follow POSIX
// leftmost-longest rules.
inline constexpr uint32_t kDefaultSyntaxFlags = 0x300;
// Case is ignored.
inline constexpr uint32_t kIcaseSyntaxFlag = 0x100000;

// NOLINTNEXTLINE(bugprone-suspicious-enum-usage): Boost spreads the flags over two enums
static_assert(kDefaultSyntaxFlags == (boost::regex_constants::perl | boost::regbase::no_bk_refs |
                                      boost::regbase::no_perl_ex),
              "default syntax flags must be Perl syntax without back-references and extensions");
static_assert(kIcaseSyntaxFlag == boost::regex_constants::icase, "icase bit");

// The syntax flags of a part made with or without ignore case.
inline constexpr uint32_t SyntaxFlags(bool ignoreCase)
{
    return ignoreCase ? (kDefaultSyntaxFlags | kIcaseSyntaxFlag) : kDefaultSyntaxFlags;
}

template <class C>
class CMV_LocalScanner {
public:
    CMV_LocalScanner() = default;
    CMV_LocalScanner(const CMV_LocalScanner&) = delete;
    CMV_LocalScanner& operator=(const CMV_LocalScanner&) = delete;
    virtual ~CMV_LocalScanner() = default;

    virtual bool Scan(CMV_Match<C>& match, const C* end, bool flag) = 0;
};

// A part of a class derived from one of the runtime's parts that only fills
// its base's data and scans as the base does says so by deriving from this
// too: the composed scanner then reads it as it reads the base part (through
// the scan automaton where it can), instead of calling its own scan.
class CMV_ScansAsBase {
public:
    virtual ~CMV_ScansAsBase() = default;
};

}  // namespace morva
