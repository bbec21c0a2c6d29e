// The codes of the production graph: node kinds, nullability bits and ready
// bits, named once for every node kind and for the analysis.
//
// A node's type code is one of `prodtype`; no kind has the code 14. The
// inclusion kind answers the call's code and is told apart by `IsInclusion`.
// The nullability word holds `nullable` bits; the ready word `ready` bits,
// each saying that one analysis result of the node is final. `ready::kAll`
// is no bit: as a reset mask it means every bit, as a query it is never
// ready. Special token numbers (EOF, EPS, ANY, the exits, BREAK) are the
// runtime's (runtime/symbol.h).
// Constants only; nothing here is owned or changes.
#pragma once

#include <cstdint>

namespace prodtype {
inline constexpr uint8_t kPlain = 0;  // plain node, made only by its class factory
inline constexpr uint8_t kLink = 1;   // production head
inline constexpr uint8_t kNT = 2;     // production call, also the inclusion
inline constexpr uint8_t kT = 3;      // terminal
inline constexpr uint8_t kALT = 4;    // alternatives
inline constexpr uint8_t kOPT = 5;    // option
inline constexpr uint8_t kOREP = 6;   // optional repetition
inline constexpr uint8_t kREP = 7;    // repetition
inline constexpr uint8_t kCOUNT = 8;  // counted repetition
inline constexpr uint8_t kCOND = 9;   // conditional loop
inline constexpr uint8_t kSKIP = 10;  // skip
inline constexpr uint8_t kBR = 11;    // break and exit
inline constexpr uint8_t kSEM = 12;   // semantic action
inline constexpr uint8_t kIF = 13;    // IF branch
inline constexpr uint8_t kANY = 15;   // any token
}  // namespace prodtype

namespace nullable {
inline constexpr uint32_t kNode = 1;       // the node alone can be empty
inline constexpr uint32_t kGraph = 2;      // the node with the rest of its chain
inline constexpr uint32_t kNextGraph = 4;  // the node with everything to its rule's end
}  // namespace nullable

namespace ready {
inline constexpr uint16_t kNodeNullable = 1;       // node nullability is final
inline constexpr uint16_t kGraphNullable = 2;      // graph nullability is final
inline constexpr uint16_t kNextGraphNullable = 4;  // next-graph nullability is final
inline constexpr uint16_t kRuleFirst = 8;          // a rule's FIRST set is final
inline constexpr uint16_t kInnerFirst = 16;        // the inner FIRST set is final
inline constexpr uint16_t kSkipFirst = 32;         // a skip node's own FIRST set is final
inline constexpr uint16_t kSkipFollow = 64;        // a skip node added its rule's FOLLOW set
inline constexpr uint16_t kNextSet = 128;          // next set, or closed FOLLOW set of a head
inline constexpr uint16_t kAll = 256;              // no bit: every bit as a reset mask
// Every ready bit nullability can have.
inline constexpr uint16_t kAllNullable = kNodeNullable | kGraphNullable | kNextGraphNullable;
}  // namespace ready
