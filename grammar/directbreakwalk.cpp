#include "grammar/directbreakwalk.h"

#include <cstddef>
#include <vector>

#include "foundation/limits.h"
#include "grammar/chainanswers.h"
#include "grammar/childchains.h"
#include "grammar/graphnesting.h"
#include "grammar/production.h"
#include "grammar/threadlists.h"

namespace {
// One chain of the question: the node it began at and the node asked now,
// the loops around it, its nesting level, and where the nested chains of
// the node asked now lie in the list of chains.
struct SDirectBreakFrame {
    CProduction* first;
    CProduction* node;
    int32_t depth;
    int level;
    std::size_t innerBegin;
    std::size_t nextInner;
    bool entered;  // the node's own part has begun
};

// Per thread: the frames and nested chains of the walks under way, emptied
// by every walk and kept only so that a warm walk allocates nothing.
struct SDirectBreakLists {
    std::vector<SDirectBreakFrame> frames;
    std::vector<CProduction*> chains;
};
thread_local SDirectBreakLists t_directBreak;

bool IsLoopOrOption(ENodeKind kind)
{
    switch (kind) {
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

// Keeps `answer` for every node of `frame`'s chain from its first node to
// the node asked now: each of them would answer the same.
void KeepPassed(SChainAnswers* answers, const SDirectBreakFrame& frame, int32_t breakSym,
                bool answer)
{
    for (CProduction* node = frame.first; node != nullptr; node = node->GetNextSibling()) {
        KeepDirectBreak(answers, node, breakSym, frame.depth, answer);
        if (node == frame.node) break;
    }
}
}  // namespace

// The parameters are those of `HasDirectBreak`, whose answer this is.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
bool CDirectBreakWalk::Ask(CProduction* start, int32_t breakSym, int32_t depth)
{
    SDirectBreakLists& lists = HeldThreadLists(t_directBreak);  // one thread-local lookup
    std::vector<SDirectBreakFrame>& frames = lists.frames;
    std::vector<CProduction*>& chains = lists.chains;
    const SChainListsLeft<SDirectBreakFrame> left(frames, chains);
    SChainAnswers* const answers = ChainAnswersNow();  // the same pass for the whole walk
    int nestingBase = -1;  // the thread's graph nesting, read at the first nested chain
    frames.push_back(
        SDirectBreakFrame{start, start, depth, 0, chains.size(), chains.size(), false});
    while (frames.size() > left.frameBase) {
        SDirectBreakFrame& top = frames.back();
        CProduction* node = top.node;
        const ENodeKind kind = node->GetType();
        bool ends = false;
        bool answer = false;
        if (!top.entered) {
            top.entered = true;
            chains.resize(top.innerBegin);
            top.nextInner = top.innerBegin;
            // A kept answer ends the chain, and so does a node that reads a token.
            if (FindDirectBreak(answers, node, breakSym, top.depth, answer) ||
                kind == ENodeKind::T || kind == ENodeKind::SKIP || kind == ENodeKind::ANY) {
                ends = true;
            } else if (kind == ENodeKind::BR) {
                ends = true;
                answer = node->GetSym() == breakSym;
            } else if (kind == ENodeKind::ALT || kind == ENodeKind::IF) {
                ForEachChildChain(node, [&](CProduction* chain) { chains.push_back(chain); });
            } else if (IsLoopOrOption(kind)) {
                // A break inside a nested loop, or after it, is not direct
                // for an enclosing loop.
                if (top.depth < 1 && node->GetFirstChild() != nullptr)
                    chains.push_back(node->GetFirstChild());
            }
        }
        if (!ends && top.nextInner < chains.size()) {
            CProduction* chain = chains[top.nextInner++];
            const int level = top.level + 1;
            if (nestingBase < 0) nestingBase = GraphNestingDepth();
            if (static_cast<std::size_t>(nestingBase) + static_cast<std::size_t>(level) >
                limits::kMaxGraphNesting)
                RefuseGraphNesting();
            const int32_t inner = IsLoopOrOption(kind) ? top.depth + 1 : top.depth;
            frames.push_back(
                SDirectBreakFrame{chain, chain, inner, level, chains.size(), chains.size(), false});
            continue;
        }
        if (!ends) {
            // Every nested chain answered no: a loop or option ends the
            // chain, an alternatives or IF node unless it is nullable.
            CProduction* next = node->GetNextSibling();
            ends = IsLoopOrOption(kind) ||
                   ((kind == ENodeKind::ALT || kind == ENodeKind::IF) && !node->IsNullableNode()) ||
                   next == nullptr;
            if (!ends) {
                top.node = next;
                top.entered = false;
                continue;
            }
        }
        KeepPassed(answers, top, breakSym, answer);
        chains.resize(top.innerBegin);
        frames.pop_back();
        if (answer) {
            // A chain that answers yes answers for the node around it, and
            // so on out to the node asked.
            while (frames.size() > left.frameBase) {
                KeepPassed(answers, frames.back(), breakSym, true);
                frames.pop_back();
            }
            return true;
        }
    }
    return false;
}
