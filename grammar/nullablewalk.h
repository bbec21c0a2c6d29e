// Internal to grammar/: the nullability passes of a node, of the nodes after
// it in its chain and of everything nested in them (`CompNullableNode`,
// `CompNullableGraph`, `CompNullableNextGraph`), over a stack of their own.
//
// Each kind's form of the three questions answers through this walk, which
// keeps the nodes it has entered and not yet finished in a list on the heap
// rather than in C++ frames, so the nesting of a rule's structures costs no
// stack; the nesting count of one rule's structures bounds it, as before.
// The nodes are met in the order the kinds' forms always met them: the
// question of the node's own nullability first where the graph's is asked
// and the node began the walk, the rest of the node's chain from its end,
// then the body, alternatives or branches in their order, with the node's
// own result before them for what can follow it and after them otherwise.
#pragma once

#include <cstdint>

class CProduction;

enum class ENullableQuestion : std::uint8_t { kNode, kGraph, kNextGraph };

class CNullableWalk {
public:
    // Answers `question` for `start` as its kind's form does, recording the
    // results of every node the form reaches and setting `changed` where
    // one of them records a new one.
    static bool Run(CProduction* start, ENullableQuestion question, bool& changed);
    // The answer, and whether every result the walk can record was final
    // when it ended (`settled`): asked again, it would record nothing.
    // `waitsOnCall`: a call of another rule had no final result for what
    // the walk asked of it, so a result that builds on it waits until that
    // rule is asked; asking this one again before cannot record it.
    struct SSettledAnswer {
        bool nullable;
        bool settled;
        bool waitsOnCall;
    };
    // As above, and tells whether the walk is settled.
    static SSettledAnswer RunSettled(CProduction* start, ENullableQuestion question, bool& changed);
};
