#include "grammar/skipsymwalk.h"

#include <cstddef>
#include <vector>

#include "foundation/limits.h"
#include "foundation/trace.h"
#include "grammar/graphnesting.h"
#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/production_if.h"
#include "grammar/production_skip.h"
#include "grammar/threadlists.h"

namespace {
bool IsRepetition(ENodeKind kind)
{
    return kind == ENodeKind::REP || kind == ENodeKind::COUNT || kind == ENodeKind::COND;
}

// The kinds whose part takes the symbol of the node after them, on the way
// back along the chain: every kind without a form of its own.
bool TakesFromNext(ENodeKind kind)
{
    switch (kind) {
    case ENodeKind::T:
    case ENodeKind::SKIP:
    case ENodeKind::NT:
    case ENodeKind::ALT:
    case ENodeKind::OPT:
    case ENodeKind::OREP:
    case ENodeKind::REP:
    case ENodeKind::COUNT:
    case ENodeKind::COND:
    case ENodeKind::IF:
    case ENodeKind::Link:
        return false;
    default:
        return true;
    }
}

// One chain of the walk: its first node, the node whose own part is under
// way, where that node's nested chains lie in the list of chains, the
// repetitions raised for the chain and for the node, and the chain's level.
struct SFrame {
    CProduction* first;
    CProduction* node;         // the node whose own part is under way; null: the chain is done
    bool entered;              // the node's own part has begun
    int level;                 // nested chains around this one
    std::size_t innerBegin;    // the node's nested chains in the list of chains
    std::size_t nextInner;     // the next of them to walk
    CProduction* firstRaised;  // the chain's first node, a repetition raised for the chain
    CProduction* nodeRaised;   // a later repetition, raised for its own part
};

// Per thread: the frames, the nested chains and the chain met on the way
// back of the walks under way, emptied by every walk and kept only so that
// a warm walk allocates nothing.
struct SLists {
    std::vector<SFrame> frames;
    std::vector<CProduction*> chains;
};
thread_local SLists t_skipWalk;
}  // namespace

void CSkipSymWalk::Run(CProduction* first, bool& changed, CMVErrorData* diagnostics)
{
    Traced("CSkipSymWalk::Run", trace::kMethod, [&] {
        SLists& lists = HeldThreadLists(t_skipWalk);  // one thread-local lookup
        std::vector<SFrame>& frames = lists.frames;
        std::vector<CProduction*>& chains = lists.chains;
        const std::size_t nestingBase = static_cast<std::size_t>(GraphNestingDepth());
        // The lists are left as this walk found them and every repetition
        // still raised is lowered, also when an exception passes.
        struct SLeft {
            std::vector<SFrame>& frames;
            std::vector<CProduction*>& chains;
            std::size_t frameBase;
            std::size_t chainBase;
            ~SLeft()
            {
                for (std::size_t place = frames.size(); place-- > frameBase;) {
                    if (frames[place].nodeRaised != nullptr)
                        frames[place].nodeRaised->DecrLoopCount();
                    if (frames[place].firstRaised != nullptr)
                        frames[place].firstRaised->DecrLoopCount();
                }
                frames.resize(frameBase);
                chains.resize(chainBase);
            }
        } left{frames, chains, frames.size(), chains.size()};
        const auto push = [&](CProduction* chain, int level) {
            frames.push_back(
                SFrame{chain, chain, false, level, chains.size(), chains.size(), nullptr, nullptr});
        };
        push(first, 0);
        while (frames.size() > left.frameBase) {
            SFrame& top = frames.back();
            CProduction* node = top.node;
            if (node == nullptr) {
                // Back from the chain's end: each node that takes the symbol
                // of the node after it, the first node last.
                const std::size_t from = chains.size();
                for (CProduction* at = top.first; at != nullptr; at = at->GetNextSibling())
                    if (at->GetNextSibling() != nullptr && TakesFromNext(at->GetType()))
                        chains.push_back(at);
                for (std::size_t place = chains.size(); place-- > from;) {
                    CProduction* at = chains[place];
                    at->AcceptSkipSym(diagnostics, at->m_nSkipSym,
                                      at->GetNextSibling()->GetSkipSym(), changed);
                }
                SFrame& done = frames.back();
                if (done.firstRaised != nullptr) done.firstRaised->DecrLoopCount();
                chains.resize(done.innerBegin);
                frames.pop_back();
                continue;
            }
            const ENodeKind kind = node->GetType();
            if (!top.entered) {
                top.entered = true;
                chains.resize(top.innerBegin);
                top.nextInner = top.innerBegin;
                if (IsRepetition(kind)) {
                    // A repetition is raised while it is looked at from
                    // inside; the chain's first one for the whole chain.
                    node->IncrLoopCount();
                    (node == top.first ? top.firstRaised : top.nodeRaised) = node;
                }
                switch (kind) {
                case ENodeKind::NT:
                    if (CProduction* called = node->GetFirstChild())
                        node->AcceptSkipSym(diagnostics, node->m_nSkipSym, called->GetSkipSym(),
                                            changed);
                    break;
                case ENodeKind::OPT:
                case ENodeKind::OREP:
                case ENodeKind::REP:
                case ENodeKind::COUNT:
                case ENodeKind::COND:
                    if (CProduction* body = node->GetFirstChild()) chains.push_back(body);
                    break;
                case ENodeKind::ALT:
                    for (const auto& alternative : *static_cast<CProduction_ALT*>(node))
                        chains.push_back(alternative.second);
                    break;
                case ENodeKind::IF: {
                    auto* branching = static_cast<CProduction_IF*>(node);
                    for (CProduction* branch :
                         {branching->GetIfBranch(), branching->GetElseBranch()})
                        if (branch != nullptr) chains.push_back(branch);
                    break;
                }
                default:
                    break;
                }
            } else if (kind != ENodeKind::IF) {
                // A nested chain was walked: alternatives, options and
                // repetitions take its leading skip node's symbol, in the
                // nesting level of that chain.
                CProduction* chain = chains[top.nextInner - 1];
                const CGraphNestingLevels nesting(top.level + 1);
                if (CProduction_SKIP* skip = chain->LeadingSkip())
                    node->AcceptSkipSym(diagnostics, node->m_nSkipSym, skip->GetSym(), changed);
            }
            SFrame& at = frames.back();
            if (at.nextInner < chains.size()) {
                CProduction* chain = chains[at.nextInner++];
                const int level = at.level + 1;
                // A nested chain is one level of the graph's nesting, bounded
                // as a walk into it would be.
                if (nestingBase + static_cast<std::size_t>(level) > limits::kMaxGraphNesting)
                    RefuseGraphNesting();
                push(chain, level);
                continue;
            }
            if (kind == ENodeKind::IF) {
                // The first branch that leads to a skip node gives its symbol.
                const CGraphNestingLevels nesting(at.level + 1);
                for (std::size_t place = at.innerBegin; place < chains.size(); ++place) {
                    CProduction* branch = chains[place];
                    if (CProduction_SKIP* skip = branch->LeadingSkip()) {
                        branch->SetSkipSym(skip->GetSym());
                        node->AcceptSkipSym(diagnostics, node->m_nSkipSym, skip->GetSym(), changed);
                        break;
                    }
                }
            }
            SFrame& own = frames.back();
            if (own.nodeRaised != nullptr) {
                own.nodeRaised->DecrLoopCount();
                own.nodeRaised = nullptr;
            }
            own.node = node->GetNextSibling();
            own.entered = false;
        }
    });
}
