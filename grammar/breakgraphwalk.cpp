#include "grammar/breakgraphwalk.h"

#include <cstddef>
#include <vector>

#include "foundation/trace.h"
#include "grammar/graphnesting.h"
#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/production_if.h"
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
thread_local std::vector<SFrame> t_breakFrames;
thread_local std::vector<CProduction*> t_breakChains;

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
        std::vector<SFrame>& frames = t_breakFrames;  // one thread-local lookup each
        std::vector<CProduction*>& chains = t_breakChains;
        // The lists are left as this walk found them, also when an exception
        // passes: a walk may be asked inside another's step.
        struct SLeft {
            std::vector<SFrame>& frames;
            std::vector<CProduction*>& chains;
            std::size_t frameBase;
            std::size_t chainBase;
            ~SLeft()
            {
                frames.resize(frameBase);
                chains.resize(chainBase);
            }
        } left{frames, chains, frames.size(), chains.size()};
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
                {
                    CGraphNestingLevels entered(level);
                }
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
