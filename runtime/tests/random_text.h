// Test-only: random texts for the suites that read the same text two ways
// (the scan automaton against Boost, the skip automaton against a search).
//
// The texts have runs of one character, so that long tokens and long
// stretches to skip come up; a seeded generator makes them the same every
// run, so a failure can be replayed.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace morva_test {

// Random text of at least `size` characters over `alphabet`.
inline std::string RandomText(std::mt19937& random, const std::string& alphabet, std::size_t size)
{
    std::string text;
    while (text.size() < size) {
        const char c = alphabet[random() % alphabet.size()];
        text.append(random() % 4 == 0 ? 1 + random() % 6 : 1, c);
    }
    return text;
}

}  // namespace morva_test
