// One count of the changes made to any scanner part (ignore, literal, regex).
//
// Each part also counts its own changes (`Generation`), which is what tells
// a composed scanner that the automaton it made from the part is out of
// date. Asking every part on every scan costs a chain of loads; the composed
// scanner instead notes this count when it has checked its parts, and asks
// them again only once the count has moved. Parts change while a grammar is
// being built, hardly ever while it is read, so one comparison per scan
// serves.
// The count is one for the whole process: a part does not know the project
// it belongs to, and a change in another project's part only makes a
// composed scanner ask its own parts once more, never answer wrongly.
// Invariants: the count only grows and is never 0, so 0 can stand for "never
// checked". Engines may run on threads of their own, so the count is
// atomic; its order says nothing about the parts, so relaxed loads suffice
// (a plain load where the machine has one).
#pragma once

#include <atomic>
#include <cstdint>

namespace morva {

struct CMV_PartChanges {
    // Called by a part whenever its own generation moves.
    static void Note() { count.fetch_add(1, std::memory_order_relaxed); }
    // The count now.
    static uint64_t Now() { return count.load(std::memory_order_relaxed); }

    static inline std::atomic<uint64_t> count{1};
};

}  // namespace morva
