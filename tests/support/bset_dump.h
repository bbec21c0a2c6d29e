// Test-only: a one-line text of a token set, "{1 2 16}" ("{}" when empty),
// so that expected sets read as text in table rows and failures show the
// elements instead of words. `MakeBSet` builds a set from a list.
//
// Both read and build sets only through the public interface of `CBSet`, so
// a dump never hides a fault of the set itself (words above the top, inline
// or heap storage). Not for engine code: the engine prints no sets.
#pragma once

#include <initializer_list>
#include <string>

#include "foundation/bset.h"

inline std::string DumpBSet(const CBSet& set)
{
    std::string text = "{";
    for (int32_t n = set.First(); n >= 0; n = set.Next(n)) {
        if (text.size() > 1) text += ' ';
        text += std::to_string(n);
    }
    return text + "}";
}

// Builds a set from its elements, in the order given.
inline CBSet MakeBSet(std::initializer_list<int32_t> elements)
{
    CBSet set;
    for (int32_t n : elements) set.Add(n);
    return set;
}
