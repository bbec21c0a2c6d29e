// The codes of the production graph: node kinds with their names, nullability
// bits and ready bits, named once for every node kind and for the analysis.
//
// A node's kind is one of `ENodeKind`; its number is the node's type code
// (no kind has the code 14). The inclusion kind answers the call's kind and
// is told apart by `IsInclusion`. `NodeKindNames` is the one place that
// names a kind: its short name, the word of the sub-node names the analysis
// generates (which messages and traces show as structure names), and the
// words the folder guide uses.
// The nullability word holds `nullable` bits; the ready word `ready` bits,
// each saying that one analysis result of the node is final. `ready::kAll`
// is no bit: as a reset mask it means every bit, as a query it is never
// ready. Special token numbers (EOF, EPS, ANY, the exits, BREAK) are the
// runtime's (runtime/symbol.h).
// Constants only; nothing here is owned or changes.
#pragma once

#include <cstdint>

enum class ENodeKind : uint8_t {
    Plain = 0,  // plain node, made only by its class factory
    Link = 1,   // production head: the rule body is its first child
    NT = 2,     // production call (the called head is its first child), also the inclusion
    T = 3,      // terminal
    ALT = 4,    // alternatives: one chain per alternative
    OPT = 5,    // option: the body is its first child
    OREP = 6,   // optional repetition: the body is its first child
    REP = 7,    // repetition: the body is its first child
    COUNT = 8,  // counted repetition: the body is its first child, with bounds
    COND = 9,   // WHILE loop: the body is its first child, with a condition
    SKIP = 10,  // skip: reads up to a following token
    BR = 11,    // BREAK and EXIT
    SEM = 12,   // action: script code
    IF = 13,    // IF branch: the IF chain is its first child, then the ELSE chain
    ANY = 15,   // any token
    Last = ANY,
};

// The type code of a kind, as tree records and stored graphs carry it.
constexpr uint8_t Code(ENodeKind kind) { return static_cast<uint8_t>(kind); }

// How one kind is named.
struct SNodeKindNames {
    const char* name;     // short name, as in the node's class name: "ALT"
    const char* subNode;  // word of a generated sub-node name ("Alt0_of_S"); null: none
    const char* guide;    // what the folder guide calls it
};

// Indexed by type code; the row of code 14 names no kind.
inline constexpr SNodeKindNames kNodeKindNames[] = {
    {"Plain", nullptr, "plain node"},
    {"LINK", nullptr, "production head"},
    {"NT", "_NT", "call"},
    {"T", "_T", "terminal"},
    {"ALT", "Alt", "alternatives"},
    {"OPT", "Opt", "option"},
    {"OREP", "OptRep", "optional repetition"},
    {"REP", "Rep", "repetition"},
    {"COUNT", "Count", "counted repetition"},
    {"COND", "Cond", "WHILE loop"},
    {"SKIP", nullptr, "SKIP"},
    {"BR", nullptr, "BREAK / EXIT"},
    {"SEM", "Sem", "action"},
    {"IF", "If", "IF branch"},
    {"", nullptr, ""},
    {"ANY", nullptr, "ANY"},
};
static_assert(sizeof kNodeKindNames / sizeof kNodeKindNames[0] == Code(ENodeKind::Last) + 1,
              "one row per type code");

constexpr const SNodeKindNames& NodeKindNames(ENodeKind kind) { return kNodeKindNames[Code(kind)]; }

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
