#include "grammar/skipfollowswalk.h"

#include <cstddef>
#include <vector>

#include "foundation/limits.h"
#include "grammar/childchains.h"
#include "grammar/graphnesting.h"
#include "grammar/threadlists.h"
#include "runtime/symbol.h"

namespace {
// One chain of the question: the node asked now, the nesting level of the
// chain (a called rule's body counts from none), and where the chains the
// node asked now leads into lie in the list of chains.
struct SSkipFollowsFrame {
    CProduction* node;
    int level;
    std::size_t innerBegin;
    std::size_t nextInner;
    bool entered;  // the node's own part has begun
};

// Per thread: the frames and chains of the walks under way, emptied by every
// walk and kept only so that a warm walk allocates nothing.
struct SSkipFollowsLists {
    std::vector<SSkipFollowsFrame> frames;
    std::vector<CProduction*> chains;
};
thread_local SSkipFollowsLists t_skipFollows;

// How a node's own chains are entered.
enum class EInner : unsigned char {
    kNested,  // one level of the graph's nesting deeper
    kSame,    // at the node's own level (where a BREAK goes on)
    kCalled,  // a called rule's body: its nesting counts from none
};

EInner InnerOf(ENodeKind kind)
{
    switch (kind) {
    case ENodeKind::BR:
    case ENodeKind::NT:
        return EInner::kSame;
    case ENodeKind::Link:
        return EInner::kCalled;
    default:
        return EInner::kNested;
    }
}
}  // namespace

bool CSkipFollowsWalk::Ask(CProduction* start, CProdVisitedSet& visited)
{
    SSkipFollowsLists& lists = HeldThreadLists(t_skipFollows);  // one lookup
    std::vector<SSkipFollowsFrame>& frames = lists.frames;
    std::vector<CProduction*>& chains = lists.chains;
    const SChainListsLeft<SSkipFollowsFrame> left(frames, chains);
    frames.push_back(
        SSkipFollowsFrame{start, GraphNestingDepth(), chains.size(), chains.size(), false});
    while (frames.size() > left.frameBase) {
        SSkipFollowsFrame& top = frames.back();
        CProduction* node = top.node;
        const ENodeKind kind = node->GetType();
        bool ends = false;
        if (!top.entered) {
            top.entered = true;
            chains.resize(top.innerBegin);
            top.nextInner = top.innerBegin;
            switch (kind) {
            case ENodeKind::SKIP:
            case ENodeKind::ANY:  // a kind of skip node
                return true;
            case ENodeKind::T:
                ends = true;
                break;
            case ENodeKind::BR:
                // A BREAK goes on where its loop is left; an EXIT lets the
                // chain go on.
                if (node->GetSym() == morva::kTokenBreak) {
                    if (node->GetFollow() != nullptr) chains.push_back(node->GetFollow());
                }
                break;
            case ENodeKind::NT:
                // The called rule's head.
                if (node->GetFirstChild() != nullptr) chains.push_back(node->GetFirstChild());
                break;
            case ENodeKind::Link:
                // A rule is entered once per question.
                if (!visited.Insert(node) || node->GetFirstChild() == nullptr)
                    ends = true;
                else
                    chains.push_back(node->GetFirstChild());
                break;
            default:
                ForEachChildChain(node, [&](CProduction* chain) { chains.push_back(chain); });
                break;
            }
        }
        if (!ends && top.nextInner < chains.size()) {
            CProduction* chain = chains[top.nextInner++];
            int level = top.level;
            switch (InnerOf(kind)) {
            case EInner::kNested:
                ++level;
                if (level > limits::kMaxGraphNesting) RefuseGraphNesting();
                break;
            case EInner::kSame:
                break;
            case EInner::kCalled:
                level = 0;
                break;
            }
            frames.push_back(SSkipFollowsFrame{chain, level, chains.size(), chains.size(), false});
            continue;
        }
        if (!ends) {
            // Every chain the node leads into answered no: whether the chain
            // goes on after the node.
            switch (kind) {
            case ENodeKind::Link:
                ends = true;
                break;
            case ENodeKind::BR:
                ends = node->GetSym() == morva::kTokenBreak;
                break;
            case ENodeKind::NT:
            case ENodeKind::OREP:
            case ENodeKind::REP:
            case ENodeKind::COUNT:
            case ENodeKind::COND:
                ends = !node->IsNullableNode();
                break;
            default:
                break;
            }
            CProduction* next = node->GetNextSibling();
            if (!ends && next != nullptr) {
                top.node = next;
                top.entered = false;
                continue;
            }
        }
        chains.resize(top.innerBegin);
        frames.pop_back();
    }
    return false;
}
