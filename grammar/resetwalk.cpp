#include "grammar/resetwalk.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "foundation/limits.h"
#include "foundation/trace.h"
#include "grammar/childchains.h"
#include "grammar/graphnesting.h"
#include "grammar/production.h"
#include "grammar/threadlists.h"

namespace {
// One chain of the walk: the next node of it to reset and its nesting level.
struct SChain {
    CProduction* node;
    int level;
};

// Per thread: the chains of the walks under way, emptied by every walk and
// kept only so that a warm walk allocates nothing.
thread_local std::vector<SChain> t_resetChains;
}  // namespace

// The walk's steps live in a class that is a friend of the nodes'.
class CResetWalker {
public:
    static void Run(CProduction* start);

private:
    // Lists the chains nested in `node` above the chains waiting, the first
    // of them on top, so that it is walked next; a head's is its rule body.
    static void PushInner(std::vector<SChain>& chains, CProduction* node, int level,
                          std::size_t nestingBase);
};

void CResetWalk::Run(CProduction* start) { CResetWalker::Run(start); }

void CResetWalker::PushInner(std::vector<SChain>& chains, CProduction* node, int level,
                             std::size_t nestingBase)
{
    const std::size_t from = chains.size();
    const auto push = [&](CProduction* first) {
        // A nested chain is one level of the graph's nesting, bounded as a
        // walk into it would be.
        if (nestingBase + static_cast<std::size_t>(level) + 1 > limits::kMaxGraphNesting)
            RefuseGraphNesting();
        chains.push_back(SChain{first, level + 1});
    };
    if (node->GetType() == ENodeKind::Link) {
        if (node->m_pFirstChild != nullptr) push(node->m_pFirstChild);
    } else {
        ForEachChildChain(node, push);
    }
    // The first chain on top.
    for (std::size_t low = from, high = chains.size(); high > low + 1; ++low, --high)
        std::swap(chains[low], chains[high - 1]);
}

void CResetWalker::Run(CProduction* start)
{
    Traced("CResetWalk::Run", trace::kStep, [&] {
        std::vector<SChain>& chains = HeldThreadLists(t_resetChains);  // one lookup
        const std::size_t nestingBase = static_cast<std::size_t>(GraphNestingDepth());
        // The list is left as this walk found it, also when an exception passes.
        struct SLeft {
            std::vector<SChain>& chains;
            std::size_t base;
            ~SLeft() { chains.resize(base); }
            SLeft(const SLeft&) = delete;
            SLeft& operator=(const SLeft&) = delete;
        } left{chains, chains.size()};
        // The rest of the start's chain waits below its nested chains; a
        // head stands in no chain.
        if (start->m_pNextSibling != nullptr && start->GetType() != ENodeKind::Link)
            chains.push_back(SChain{start->m_pNextSibling, 0});
        PushInner(chains, start, 0, nestingBase);
        while (chains.size() > left.base) {
            SChain& top = chains.back();
            CProduction* node = top.node;
            const int level = top.level;
            if (node->m_pNextSibling != nullptr)
                top.node = node->m_pNextSibling;
            else
                chains.pop_back();
            {
                // Marked, the node's form resets its own words only.
                const CProduction::CChainWalkMark mark(*node, CProduction::EChainWalk::kReset);
                node->ResetToDefault();
            }
            PushInner(chains, node, level, nestingBase);
        }
    });
}
