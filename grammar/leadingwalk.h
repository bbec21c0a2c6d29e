// Internal to grammar/: the walks from a node to the any-token or skip node
// that can come first there (`LeadingAny`, `LeadingSkip`) and those that set what a node's leading
// any-token or skip nodes take from the tokens after a call (`AnySetsErase`,
// `SkipAltsSetAdd`), over a stack of their own.
//
// Such a walk goes from a node into what can come first there: a called
// rule's body, a loop's body, each alternative, each branch, and on to the
// next node while the nodes passed are nullable. Every kind's form of the
// walk answers through `CLeadingWalk`, which keeps the chains it has entered
// and not yet left in a list on the heap rather than in C++ frames, so a
// chain of calls however long costs no stack; only the nesting count of one
// rule's structures (`CGraphNestingGuard`) bounds it, as before. The nodes
// are met in the order the kinds' forms always met them: a node before what
// it contains, the inner chains in their order, then the next node.
#pragma once

#include <vector>

class CBSet;
class CProduction;
class CProduction_ANY;
class CProduction_SKIP;

class CLeadingWalk {
public:
    // The any-token node that can come first from `start`, or null; within
    // a rule (`withinRule`) calls are not followed. Each node passed on the
    // way that leads to the node found expects it (`m_bExpectingAny`), and
    // while a chain-answers pass lives the answers are kept per node.
    static CProduction_ANY* LeadingAny(CProduction* start, bool withinRule);
    // Takes `set` out of the FIRST sets of the nodes from `start` up to and
    // including the first any-token node (the calls, heads and repetitions
    // on the way also add it to their debug sets); true when an any-token
    // node was reached.
    static bool AnySetsErase(CProduction* start, const CBSet& set);
    // Adds `set` to the competing tokens of the skip nodes (any-token nodes
    // included) that can come first from `start`. Answers as the kinds'
    // forms always did: a skip node ends its chain with false.
    static bool SkipAltsSetAdd(CProduction* start, const CBSet& set);
    // The skip node that can come first from `start`, or null, as each
    // kind's form answers it: a skip node itself; a head its body's; a call
    // the skip node its called rule leads to, else its own as a plain node
    // (the answers of the calls on the way kept while a leading-calls pass
    // lives); a repetition, alternatives or IF the first of their inner
    // chains'; then, for a nullable node, the first of the nodes after it.
    static CProduction_SKIP* LeadingSkip(CProduction* start);

private:
    enum class EEnter : unsigned char;
    struct SInnerChains;
    struct SVisit;
    struct SFrame;
    struct SAnyFrame;
    struct SSkipFrame;
    // The walk from `start`: `visit(node, inner)` does the node's own part
    // and lists its inner chains into `inner`.
    template <class Visit>
    static bool Run(CProduction* start, Visit visit);
    // Lists the inner chains of `node` into `inner`.
    static void StructureChains(CProduction& node, SInnerChains& inner);
    // Lists the inner chains of `node` and says how the walk enters them.
    static SVisit Inner(CProduction& node, SInnerChains& inner);
    // The skip and any-token nodes that `SkipAltsSetAdd` reaches from the
    // call of the rule `head`, each once, while a rule-answers pass lives;
    // null when the walk must be taken (no pass, too many, a circle of calls).
    static const std::vector<CProduction_SKIP*>* KeptSkipReach(CProduction* head);
};
