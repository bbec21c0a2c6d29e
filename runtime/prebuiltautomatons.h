// The scan automatons made while the engine was built.
//
// The engine's own readers (the notation parsers) scan with a fixed set of
// automatons, whose construction and atom probing would cost every process
// more than a small run; a project's own patterns share most of their atoms
// (single characters, the usual escapes and brackets), which the build
// probes once as well. A generator run by the build
// (notation/generator/) makes them once and writes their images into a
// source file of the engine, which defines `PrebuiltAutomatons`;
// `CMV_ScanAutomaton::Obtain` restores an automaton from its image when
// the source's key and the global locale's name (which the atoms' bytes
// follow) agree with the entry, and builds it otherwise; the atom probe
// (scanpattern.h) takes an atom's bytes from here under the same terms.
// Invariants: entries are sorted by key, without two of one key; an entry
// without words is a source the automaton refuses (Boost keeps its part).
// Ownership: static constant data of the engine, initialised without code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/scanautomaton.h"

namespace morva {

struct SPrebuiltAutomaton {
    std::string_view key;             // SAutomatonSource::Key() of its source
    const uint32_t* words = nullptr;  // CMV_ScanAutomaton::Image(); null: refused
    std::size_t wordCount = 0;
};

// A one-character atom's bytes as Boost compiled with `flags` saw them.
struct SPrebuiltAtom {
    uint32_t flags = 0;
    std::string_view atom;
    uint32_t bits[8] = {};  // byte b is in the set when bit b % 32 of bits[b / 32] is
};

struct SPrebuiltAutomatons {
    std::string_view locale;  // the global locale's name when they were made
    const SPrebuiltAutomaton* entries = nullptr;
    std::size_t count = 0;
    const SPrebuiltAtom* atoms = nullptr;  // sorted by flags, then atom text
    std::size_t atomCount = 0;
};

// Defined by the generated file in the engine; the generator itself, which
// makes that file, links an empty set.
SPrebuiltAutomatons PrebuiltAutomatons();

// The source whose key is `key` (the inverse of SAutomatonSource::Key);
// false when `key` is no key.
bool SourceFromKey(std::string_view key, SAutomatonSource& source);

}  // namespace morva
