#include "grammar/breakgraphwalk.h"

#include <cstddef>
#include <vector>

#include "foundation/limits.h"
#include "foundation/trace.h"
#include "grammar/childchains.h"
#include "grammar/graphnesting.h"
#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/production_if.h"
#include "grammar/threadlists.h"
#include "runtime/symbol.h"

namespace {
// One chain of the question: the node it stands on, where that node's nested
// chains lie in the list of chains, and the chain's nesting level.
struct SFrame {
    CProduction* node;
    bool alongChain;         // the nodes after `node` are asked too
    bool entered;            // the node's own part has begun
    int level;               // nested chains around this one
    std::size_t innerBegin;  // the node's nested chains in the list of chains
    std::size_t nextInner;   // the next of them to ask
};

// Per thread: the frames and the nested chains of the walks under way,
// emptied by every walk and kept only so that a warm walk allocates nothing.
struct SLists {
    std::vector<SFrame> frames;
    std::vector<CProduction*> chains;
};
thread_local SLists t_breakWalk;

// Lists the nested chains of `node` at the end of `chains`.
void ListNestedChains(CProduction* node, std::vector<CProduction*>& chains)
{
    switch (node->GetType()) {
    case ENodeKind::ALT:
        for (const auto& alternative : *static_cast<CProduction_ALT*>(node))
            chains.push_back(alternative.second);
        break;
    case ENodeKind::IF: {
        auto* branching = static_cast<CProduction_IF*>(node);
        for (CProduction* branch : {branching->GetIfBranch(), branching->GetElseBranch()})
            if (branch != nullptr) chains.push_back(branch);
        break;
    }
    case ENodeKind::OPT:
    case ENodeKind::OREP:
    case ENodeKind::REP:
    case ENodeKind::COUNT:
    case ENodeKind::COND:
        if (CProduction* body = node->GetFirstChild()) chains.push_back(body);
        break;
    default:
        break;
    }
}
}  // namespace

bool CBreakGraphWalk::Ask(CProduction& start)
{
    return Traced("CBreakGraphWalk::Ask", trace::kMethod, [&] {
        // Asked as a step of a chain walk, the node answers for itself only.
        const bool stepOfChain = start.ReachedByChainWalk(CProduction::EChainWalk::kBreakGraph);
        if (stepOfChain && !HasNestedChains(start.GetType())) {
            // A node without nested chains answers at once, most of all
            // when the analysis asks a chain's nodes one by one.
            if (start.GetType() == ENodeKind::BR && start.GetSym() == morva::kTokenBreak) {
                CProduction* follow = start.GetFollow();
                return follow == nullptr || follow->IsNullableNextGraph();
            }
            start.m_bChainWalkGoesOn = true;
            return false;
        }
        SLists& lists = HeldThreadLists(t_breakWalk);  // one thread-local lookup
        std::vector<SFrame>& frames = lists.frames;
        std::vector<CProduction*>& chains = lists.chains;
        const std::size_t nestingBase = static_cast<std::size_t>(GraphNestingDepth());
        const SChainListsLeft<SFrame> left(frames, chains);
        frames.push_back(SFrame{&start, !stepOfChain, false, 0, chains.size(), chains.size()});
        while (frames.size() > left.frameBase) {
            SFrame& top = frames.back();
            CProduction* node = top.node;
            if (!top.entered) {
                top.entered = true;
                if (node->GetType() == ENodeKind::BR && node->GetSym() == morva::kTokenBreak) {
                    // A BREAK answers for itself and ends its chain.
                    CProduction* follow = node->GetFollow();
                    if (follow == nullptr || follow->IsNullableNextGraph()) return true;
                    chains.resize(frames.back().innerBegin);
                    frames.pop_back();
                    continue;
                }
                chains.resize(top.innerBegin);
                ListNestedChains(node, chains);
                top.nextInner = top.innerBegin;
            }
            if (top.nextInner < chains.size()) {
                CProduction* chain = chains[top.nextInner++];
                const int level = top.level + 1;
                // A nested chain is one level of the graph's nesting, bounded
                // as a walk into it would be.
                if (nestingBase + static_cast<std::size_t>(level) > limits::kMaxGraphNesting)
                    RefuseGraphNesting();
                frames.push_back(SFrame{chain, true, false, level, chains.size(), chains.size()});
                continue;
            }
            CProduction* next = node->GetNextSibling();
            if (top.alongChain && next != nullptr) {
                top.node = next;
                top.entered = false;
                continue;
            }
            // The node asked as a step lets the chain walk go on after it.
            if (frames.size() == left.frameBase + 1 && stepOfChain) start.m_bChainWalkGoesOn = true;
            chains.resize(top.innerBegin);
            frames.pop_back();
        }
        return false;
    });
}
