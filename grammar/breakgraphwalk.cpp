#include "grammar/breakgraphwalk.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "foundation/trace.h"
#include "grammar/graphnesting.h"
#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/production_if.h"
#include "runtime/symbol.h"

// One chain of the question: the node it stands on, that node's nested
// chains and the next of them to ask, and the nesting level the chain holds.
struct CBreakGraphWalk::SFrame {
    CProduction* node;
    bool alongChain;                  // the nodes after `node` are asked too
    bool entered = false;             // the node's own part has begun
    std::vector<CProduction*> inner;  // the node's nested chains
    std::size_t nextInner = 0;        // the next of them to ask
    std::optional<CGraphNestingGuard> nesting;  // for a nested chain

    SFrame(CProduction* start, bool along) : node(start), alongChain(along) {}
};

bool CBreakGraphWalk::Ask(CProduction& start)
{
    return Traced("CBreakGraphWalk::Ask", trace::kMethod, [&] {
        // Asked as a step of a chain walk, the node answers for itself only.
        const bool stepOfChain = start.ReachedByChainWalk(CProduction::EChainWalk::kBreakGraph);
        // The frames are left from the innermost out, also when an exception
        // passes: the guards of one counter unwind in the reverse order of
        // their making. A deque keeps a frame in place while inner ones come and go.
        struct SFrames {
            std::deque<SFrame> list;
            ~SFrames()
            {
                while (!list.empty()) list.pop_back();
            }
        } frames;
        frames.list.emplace_back(&start, !stepOfChain);
        while (!frames.list.empty()) {
            SFrame& top = frames.list.back();
            CProduction* node = top.node;
            if (!top.entered) {
                top.entered = true;
                top.inner.clear();
                top.nextInner = 0;
                if (node->GetType() == ENodeKind::BR && node->GetSym() == morva::kTokenBreak) {
                    // A BREAK answers for itself and ends its chain.
                    CProduction* follow = node->GetFollow();
                    if (follow == nullptr || follow->IsNullableNextGraph()) return true;
                    frames.list.pop_back();
                    continue;
                }
                switch (node->GetType()) {
                case ENodeKind::ALT:
                    for (const auto& alternative : *static_cast<CProduction_ALT*>(node))
                        top.inner.push_back(alternative.second);
                    break;
                case ENodeKind::IF: {
                    auto* branching = static_cast<CProduction_IF*>(node);
                    for (CProduction* branch : {branching->GetIfBranch(), branching->GetElseBranch()})
                        if (branch != nullptr) top.inner.push_back(branch);
                    break;
                }
                case ENodeKind::OPT:
                case ENodeKind::OREP:
                case ENodeKind::REP:
                case ENodeKind::COUNT:
                case ENodeKind::COND:
                    if (CProduction* body = node->GetFirstChild()) top.inner.push_back(body);
                    break;
                default:
                    break;
                }
            }
            if (top.nextInner < top.inner.size()) {
                CProduction* chain = top.inner[top.nextInner++];
                SFrame& entered = frames.list.emplace_back(chain, true);
                entered.nesting.emplace();
                continue;
            }
            CProduction* next = node->GetNextSibling();
            if (top.alongChain && next != nullptr) {
                top.node = next;
                top.entered = false;
                continue;
            }
            // The node asked as a step lets the chain walk go on after it.
            if (frames.list.size() == 1 && stepOfChain) start.m_bChainWalkGoesOn = true;
            frames.list.pop_back();
        }
        return false;
    });
}
