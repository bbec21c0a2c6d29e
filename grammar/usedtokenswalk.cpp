#include "grammar/threadlists.h"
#include "grammar/usedtokenswalk.h"

#include <cstddef>
#include <vector>

#include "foundation/limits.h"
#include "foundation/trace.h"
#include "grammar/childchains.h"
#include "grammar/graphnesting.h"

namespace {
const char* UsedTokensFormName(ENodeKind kind)
{
    switch (kind) {
    case ENodeKind::T:
    case ENodeKind::SKIP:
    case ENodeKind::ANY:
        return "CProduction_T::CompUsedTokensSet";
    case ENodeKind::NT:
        return "CProduction_NT::CompUsedTokensSet";
    case ENodeKind::ALT:
        return "CProduction_ALT::CompUsedTokensSet";
    case ENodeKind::IF:
        return "CProduction_IF::CompUsedTokensSet";
    case ENodeKind::OPT:
    case ENodeKind::OREP:
    case ENodeKind::REP:
    case ENodeKind::COUNT:
    case ENodeKind::COND:
        return "CProduction_OREP::CompUsedTokensSet";
    default:
        return "CProduction::CompUsedTokensSet";
    }
}

// One node of the walk: its nested chains still to walk (in the list of
// chains), and, for the node that began its chain's walk, the rest of the
// chain still to walk.
struct SUsedTokensFrame {
    CProduction* rest;  // the next node of the rest of the chain; null: none
    int level;          // nested chains around the node
    std::size_t beginInner;
    std::size_t nextInner;
    std::size_t endInner;
};

// Per thread: the frames and nested chains of the walks under way, a walk
// begun inside another's (by a call that takes the waiting rules in turn)
// above the other's; kept only so that a warm walk allocates nothing.
struct SUsedTokensLists {
    std::vector<SUsedTokensFrame> frames;
    std::vector<CProduction*> chains;
};
thread_local SUsedTokensLists t_usedTokensWalk;
}  // namespace

void CUsedTokensWalk::Run(CProduction* start, CBSet& set, SUsedTokensWalk& walk)
{
    SUsedTokensLists& lists = HeldThreadLists(t_usedTokensWalk);  // one lookup
    std::vector<SUsedTokensFrame>& frames = lists.frames;
    std::vector<CProduction*>& chains = lists.chains;
    const SChainListsLeft<SUsedTokensFrame> left(frames, chains);
    const std::size_t nestingBase = static_cast<std::size_t>(GraphNestingDepth());
    const auto enter = [&](CProduction* node, bool beginsChain, int level) {
        const ENodeKind kind = node->GetType();
        Traced(UsedTokensFormName(kind), trace::kMethod, [] {});
        switch (kind) {
        case ENodeKind::T:
        case ENodeKind::SKIP:
        case ENodeKind::ANY:
            set.Add(node->GetSym());
            break;
        case ENodeKind::NT:
            // The called rule waits in the walk's list, or is walked now by
            // the call that began to take the waiting rules in turn.
            if (CProduction* called = node->GetFirstChild()) called->CompUsedTokensSet(set, walk);
            break;
        default:
            break;
        }
        const std::size_t from = chains.size();
        ForEachChildChain(node, [&](CProduction* chain) { chains.push_back(chain); });
        frames.push_back(SUsedTokensFrame{beginsChain ? node->GetNextSibling() : nullptr, level,
                                          from, from, chains.size()});
    };
    enter(start, true, 0);
    RunChainFrames(frames, left.frameBase, chains, nestingBase, enter, [](SUsedTokensFrame&) {});
}
