// Internal to grammar/: the walks that let each any-token node give up the
// tokens other paths take (`CompAnySet`) and each skip node stop at them
// (`CompSkipSet`), over a node, the nodes after it in its chain and
// everything nested in them, over a stack of their own.
//
// Each kind's form hands the question to this walk, which keeps the nodes
// it has entered and not yet finished in a list on the heap rather than in
// C++ frames, so the nesting of a rule's structures costs no stack; the
// nesting count of one rule's structures bounds it, as before. The nodes are
// met in the order the kinds' forms always met them: a node's own part, its
// body, alternatives or branches in their order (each alternative's leading
// node giving up the other alternatives' tokens right after its own walk),
// the loop's part after its body (a repetition counting as entered from
// there on), then, for the node that began its chain's walk, the rest of the
// chain; a head walks its rule body.
#pragma once

class CProduction;

enum class ESetsAfter : unsigned char { kAny, kSkip };

class CSetsAfterWalk {
public:
    static void Run(CProduction* start, ESetsAfter sets, bool flag);
};
