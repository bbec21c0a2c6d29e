// The child chains of a structure node, in their order: every alternative of
// an alternatives node (by source position), the IF chain and then the ELSE
// chain of an IF node (a missing ELSE is no chain), the body of an option or
// a loop. Every other kind has none: a call's first child is the called
// head, not a chain of its own, and a head's body is walked as the rule.
//
// The analysis visitors reach a structure's chains through this one walk,
// so which kinds hold chains, and in which order, is written here only.
// Each chain is handed over by its first node, which is never null; the
// walk itself takes no stack and allocates nothing.
#pragma once

#include <cstddef>
#include <vector>

#include "foundation/limits.h"
#include "grammar/graphnesting.h"
#include "grammar/prodtypes.h"
#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/production_if.h"

// Whether a node of kind `kind` is a structure that holds child chains.
inline bool HasNestedChains(ENodeKind kind)
{
    switch (kind) {
    case ENodeKind::ALT:
    case ENodeKind::IF:
    case ENodeKind::OPT:
    case ENodeKind::OREP:
    case ENodeKind::REP:
    case ENodeKind::COUNT:
    case ENodeKind::COND:
        return true;
    default:
        return false;
    }
}

// Calls `visit(first)` for the first node of each child chain of `node`.
template <class Visit>
void ForEachChildChain(CProduction* node, Visit&& visit)
{
    switch (node->GetType()) {
    case ENodeKind::ALT:
        for (const auto& alternative : *static_cast<CProduction_ALT*>(node))
            if (alternative.second != nullptr) visit(alternative.second);
        return;
    case ENodeKind::IF: {
        auto* branch = static_cast<CProduction_IF*>(node);
        if (branch->GetIfBranch() != nullptr) visit(branch->GetIfBranch());
        if (branch->GetElseBranch() != nullptr) visit(branch->GetElseBranch());
        return;
    }
    case ENodeKind::OPT:
    case ENodeKind::OREP:
    case ENodeKind::REP:
    case ENodeKind::COUNT:
    case ENodeKind::COND:
        if (node->GetFirstChild() != nullptr) visit(node->GetFirstChild());
        return;
    default:
        return;
    }
}

// Whether a BREAK or EXIT node lies in the chain from `first` or in a chain
// nested in it; called rules are not entered. Walks with a list of its own.
inline bool ChainsHoldBreak(CProduction* first)
{
    std::vector<CProduction*> chains{first};
    while (!chains.empty()) {
        CProduction* node = chains.back();
        chains.pop_back();
        for (; node != nullptr; node = node->GetNextSibling()) {
            if (node->GetType() == ENodeKind::BR) return true;
            ForEachChildChain(node, [&](CProduction* chain) { chains.push_back(chain); });
        }
    }
    return false;
}

// Leaves the frame and chain lists of a walk as the walk found them when it
// ends, also when an exception passes: a walk may begin inside another's.
template <class Frame>
struct SChainListsLeft {
    std::vector<Frame>& frames;
    std::vector<CProduction*>& chains;
    std::size_t frameBase;
    std::size_t chainBase;
    SChainListsLeft(std::vector<Frame>& frameList, std::vector<CProduction*>& chainList)
        : frames(frameList),
          chains(chainList),
          frameBase(frameList.size()),
          chainBase(chainList.size())
    {}
    ~SChainListsLeft()
    {
        frames.resize(frameBase);
        chains.resize(chainBase);
    }
    SChainListsLeft(const SChainListsLeft&) = delete;
    SChainListsLeft& operator=(const SChainListsLeft&) = delete;
};

// Runs the frames of a walk over nested chains that lie above `frameBase` in
// `frames` (a `Frame` has `rest`, `level`, `beginInner`, `nextInner` and
// `endInner`; its nested chains lie in `chains` from `beginInner` on). Each
// nested chain begins one level deeper, bounded as the graph's nesting is
// from `nestingBase` on; the rest of a chain follows at its first node's
// level. `enter(node, beginsChain, level)` pushes the frame of a node it
// walks (or none); `leave(frame)` runs as a frame ends.
template <class Frame, class Enter, class Leave>
void RunChainFrames(std::vector<Frame>& frames, std::size_t frameBase,
                    std::vector<CProduction*>& chains, std::size_t nestingBase, Enter&& enter,
                    Leave&& leave)
{
    while (frames.size() > frameBase) {
        Frame& top = frames.back();
        if (top.nextInner < top.endInner) {
            CProduction* chain = chains[top.nextInner++];
            const int level = top.level + 1;
            if (nestingBase + static_cast<std::size_t>(level) > limits::kMaxGraphNesting)
                RefuseGraphNesting();
            enter(chain, true, level);
            continue;
        }
        if (top.rest != nullptr) {
            CProduction* node = top.rest;
            top.rest = node->GetNextSibling();
            enter(node, false, top.level);
            continue;
        }
        chains.resize(top.beginInner);
        leave(top);
        frames.pop_back();
    }
}
