// One count of the changes made to any scanner part (ignore, literal, regex).
//
// Each part also counts its own changes (`Generation`), which is what tells
// a composed scanner that the automaton it made from the part is out of
// date. Asking every part on every scan costs a chain of loads; the composed
// scanner instead notes this count when it has checked its parts, and asks
// them again only once the count has moved. Parts change while a grammar is
// being built, hardly ever while it is read, so one comparison per scan
// serves.
// Invariants: the count only grows and is never 0, so 0 can stand for "never
// checked". The runtime has no threads: a plain counter suffices.
#pragma once

#include <cstdint>

namespace morva {

struct CMV_PartChanges {
    // Called by a part whenever its own generation moves.
    static void Note() { ++count; }

    static inline uint64_t count = 1;
};

}  // namespace morva
