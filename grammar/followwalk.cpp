#include "grammar/followwalk.h"

#include <cstddef>
#include <vector>

#include "foundation/limits.h"
#include "foundation/trace.h"
#include "grammar/childchains.h"
#include "grammar/graphnesting.h"
#include "grammar/production_nt.h"
#include "grammar/threadlists.h"

namespace {
// The kinds that take part in the walk once per visited set.
bool FollowVisitedOnce(ENodeKind kind) { return kind == ENodeKind::NT || HasNestedChains(kind); }

bool RaisedForFollow(ENodeKind kind)
{
    return kind == ENodeKind::REP || kind == ENodeKind::COUNT || kind == ENodeKind::COND;
}

const char* FollowFormName(ENodeKind kind)
{
    switch (kind) {
    case ENodeKind::NT:
        return "CProduction_NT::CompNTFollowSet";
    case ENodeKind::ALT:
        return "CProduction_ALT::CompNTFollowSet";
    case ENodeKind::IF:
        return "CProduction_IF::CompNTFollowSet";
    case ENodeKind::OPT:
    case ENodeKind::OREP:
        return "CProduction_OREP::CompNTFollowSet";
    case ENodeKind::REP:
    case ENodeKind::COUNT:
    case ENodeKind::COND:
        return "CProduction_REP::CompNTFollowSet";
    default:
        return "CProduction::CompNTFollowSet";
    }
}

// One node of the walk: its nested chains still to walk (in the list of
// chains), and, for the node that began its chain's walk, the rest of the
// chain still to walk.
struct SFollowFrame {
    CProduction* node;
    CProduction* rest;       // the next node of the rest of the chain; null: none
    int level;               // nested chains around the node
    bool raised;             // a repetition counts as entered
    std::size_t beginInner;  // the node's nested chains in the list of chains
    std::size_t nextInner;   // the next of them to walk
    std::size_t endInner;
};

// Per thread: the frames and nested chains of the walks under way, a walk
// begun inside another's call work above the other's; kept only so that a
// warm walk allocates nothing.
struct SFollowLists {
    std::vector<SFollowFrame> frames;
    std::vector<CProduction*> chains;
};
thread_local SFollowLists t_followWalk;
}  // namespace

void CFollowWalk::Run(CProduction* start, CProduction_LINK* head, CProdVisitedSet& visited)
{
    SFollowLists& lists = HeldThreadLists(t_followWalk);  // one thread-local lookup
    std::vector<SFollowFrame>& frames = lists.frames;
    std::vector<CProduction*>& chains = lists.chains;
    const std::size_t nestingBase = static_cast<std::size_t>(GraphNestingDepth());
    // The lists are left as this walk found them and every repetition still
    // raised is lowered, also when an exception passes.
    struct SLeft {
        std::vector<SFollowFrame>& frames;
        std::vector<CProduction*>& chains;
        std::size_t frameBase;
        std::size_t chainBase;
        ~SLeft()
        {
            for (std::size_t place = frames.size(); place-- > frameBase;)
                if (frames[place].raised) frames[place].node->DecrLoopCount();
            frames.resize(frameBase);
            chains.resize(chainBase);
        }
        SLeft(const SLeft&) = delete;
        SLeft& operator=(const SLeft&) = delete;
    } left{frames, chains, frames.size(), chains.size()};
    // Enters `node`: false when it has nothing to walk.
    const auto enter = [&](CProduction* node, bool beginsChain, int level) {
        const ENodeKind kind = node->GetType();
        Traced(FollowFormName(kind), trace::kMethod, [] {});
        if (FollowVisitedOnce(kind) && !visited.Insert(node)) return;
        if (kind == ENodeKind::NT) {
            // What the call reaches is walked in the nesting of the call.
            const CGraphNestingLevels nesting(level);
            static_cast<CProduction_NT*>(node)->TakeFollowingTokens(head);
        }
        const bool isRepetition = RaisedForFollow(kind);
        if (isRepetition) node->IncrLoopCount();
        const std::size_t from = chains.size();
        ForEachChildChain(node, [&](CProduction* chain) { chains.push_back(chain); });
        frames.push_back(SFollowFrame{node, beginsChain ? node->GetNextSibling() : nullptr, level,
                                      isRepetition, from, from, chains.size()});
    };
    enter(start, true, 0);
    RunChainFrames(frames, left.frameBase, chains, nestingBase, enter, [](SFollowFrame& top) {
        if (top.raised) {
            top.raised = false;
            top.node->DecrLoopCount();
        }
    });
}
