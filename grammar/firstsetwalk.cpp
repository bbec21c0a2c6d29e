#include "grammar/firstsetwalk.h"

#include <cstddef>
#include <deque>
#include <vector>

#include "foundation/bset.h"
#include "foundation/limits.h"
#include "grammar/graphnesting.h"
#include "grammar/production_alt.h"
#include "grammar/production_if.h"
#include "grammar/threadlists.h"

namespace {
// Where a frame stands.
enum class EFirstStage : unsigned char {
    kEnter,  // the node is still to be entered
    kInner,  // the node's own chains are walked, one after the other
    kList,   // a list frame: the waiting called bodies are walked
};

// One chain of the walk, or the list of the called bodies waiting. A frame
// is the node walked now with the set its chain adds to; its nested chains
// are walked in frames above it.
struct SFirstFrame {
    CProduction* node = nullptr;
    CBSet* target = nullptr;  // the set the chain adds to
    int level = 0;            // graph nesting of the chain; a called body counts from none
    EFirstStage stage = EFirstStage::kEnter;
    std::size_t innerBegin = 0;     // the node's nested chains in the list of chains
    std::size_t nextInner = 0;      // the next of them to walk
    bool joinsTokens = false;       // the chain walked now adds to `tokens`
    CProduction* raised = nullptr;  // the loop counted as entered while a nested chain is walked
    CBSet tokens;  // what the nested chain walked now adds, joined to `target` after
    std::vector<CProduction*> waiting;  // a list frame: the called bodies, the next last
};

// Per thread: the frames and nested chains of the walks under way, emptied
// by every walk and kept only so that a warm walk allocates little. A deque,
// so that a frame's sets stay where they are while frames are added.
struct SFirstLists {
    std::deque<SFirstFrame> frames;
    std::vector<CProduction*> chains;
};
thread_local SFirstLists t_firstWalk;

// Leaves the lists as the walk found them and gives back the loop counts
// still raised, the innermost first, also when an exception passes.
class CFirstFramesLeft {
public:
    explicit CFirstFramesLeft(SFirstLists& lists)
        : m_lists(lists), m_frameBase(lists.frames.size()), m_chainBase(lists.chains.size())
    {}
    ~CFirstFramesLeft()
    {
        while (m_lists.frames.size() > m_frameBase) {
            if (m_lists.frames.back().raised != nullptr)
                m_lists.frames.back().raised->DecrLoopCount();
            m_lists.frames.pop_back();
        }
        m_lists.chains.resize(m_chainBase);
    }
    CFirstFramesLeft(const CFirstFramesLeft&) = delete;
    CFirstFramesLeft& operator=(const CFirstFramesLeft&) = delete;

    std::size_t FrameBase() const { return m_frameBase; }

private:
    SFirstLists& m_lists;
    std::size_t m_frameBase;
    std::size_t m_chainBase;
};

bool IsLoop(ENodeKind kind)
{
    return kind == ENodeKind::REP || kind == ENodeKind::COUNT || kind == ENodeKind::COND;
}
}  // namespace

void CFirstSetWalk::Run(CProduction* start, CBSet& set, CProdVisitedSet& visited, uint16_t mask)
{
    SFirstLists& lists = HeldThreadLists(t_firstWalk);  // one thread-local lookup
    std::deque<SFirstFrame>& frames = lists.frames;
    std::vector<CProduction*>& chains = lists.chains;
    const CFirstFramesLeft left(lists);
    const std::size_t base = left.FrameBase();
    // The frame of the list of waiting called bodies, one per walk at a time.
    constexpr std::size_t kNoList = static_cast<std::size_t>(-1);
    std::size_t listFrame = kNoList;
    const auto push = [&](CProduction* node, CBSet* target, int level) {
        SFirstFrame& frame = frames.emplace_back();
        frame.node = node;
        frame.target = target;
        frame.level = level;
        frame.innerBegin = frame.nextInner = chains.size();
    };
    push(start, &set, GraphNestingDepth());
    while (frames.size() > base) {
        SFirstFrame& top = frames.back();
        if (top.stage == EFirstStage::kList) {
            if (!top.waiting.empty()) {
                CProduction* body = top.waiting.back();
                top.waiting.pop_back();
                push(body, &top.tokens, 0);
                continue;
            }
            top.target->Unite(top.tokens);
            frames.pop_back();
            listFrame = kNoList;
            continue;
        }
        CProduction* node = top.node;
        const ENodeKind kind = node->GetType();
        if (top.stage == EFirstStage::kEnter) {
            // A skip node adds nothing and ends its chain unvisited.
            if (kind == ENodeKind::SKIP || !node->ContinueCompFirst(*top.target, visited, mask)) {
                chains.resize(top.innerBegin);
                frames.pop_back();
                continue;
            }
            if (kind == ENodeKind::T || kind == ENodeKind::ANY) {
                if (kind == ENodeKind::T)
                    top.target->Add(node->GetSym());
                else if (mask != ready::kSkipFollow)
                    top.target->Unite(*node->GetFirstSet());
                chains.resize(top.innerBegin);
                frames.pop_back();
                continue;
            }
            top.stage = EFirstStage::kInner;
            chains.resize(top.innerBegin);
            top.nextInner = top.innerBegin;
            switch (kind) {
            case ENodeKind::ALT:
                for (const auto& alternative : *static_cast<CProduction_ALT*>(node))
                    chains.push_back(alternative.second);
                break;
            case ENodeKind::IF: {
                // The ELSE chain adds straight to the chain's set: it stands
                // second, after an IF chain that may be missing.
                auto* branching = static_cast<CProduction_IF*>(node);
                chains.push_back(branching->GetIfBranch());
                chains.push_back(branching->GetElseBranch());
                break;
            }
            case ENodeKind::OPT:
            case ENodeKind::OREP:
            case ENodeKind::REP:
            case ENodeKind::COUNT:
            case ENodeKind::COND:
            case ENodeKind::Link:
                chains.push_back(node->GetFirstChild());
                break;
            case ENodeKind::NT: {
                CProduction* head = node->GetFirstChild();
                if (head == nullptr) break;
                if (head->GetIsReady(ready::kRuleFirst)) {
                    node->SetFirstSet(*head->GetFirstSet());
                    top.target->Unite(*node->GetFirstSet());
                } else if (CProduction* body = head->GetFirstChild()) {
                    // Not final yet: the called body waits in the walk's
                    // list, which a frame of its own begins if there is none.
                    if (listFrame != kNoList) {
                        frames[listFrame].waiting.push_back(body);
                    } else {
                        CBSet* target = top.target;
                        SFirstFrame& list = frames.emplace_back();
                        list.stage = EFirstStage::kList;
                        list.target = target;
                        list.innerBegin = list.nextInner = chains.size();
                        list.waiting.push_back(body);
                        listFrame = frames.size() - 1;
                    }
                }
                continue;  // the frame goes on at the rest of its node, below or after the list
            }
            default:
                break;
            }
        }
        // The node's nested chains, one after the other.
        if (top.joinsTokens) {
            top.joinsTokens = false;
            top.target->Unite(top.tokens);
        }
        if (top.raised != nullptr) {
            CProduction* raised = top.raised;
            top.raised = nullptr;
            raised->DecrLoopCount();
        }
        while (top.nextInner < chains.size() && chains[top.nextInner] == nullptr) ++top.nextInner;
        if (top.nextInner < chains.size()) {
            const std::size_t index = top.nextInner++;
            CProduction* chain = chains[index];
            if (kind == ENodeKind::Link) {
                // A rule's body counts its nesting from none.
                push(chain, top.target, 0);
                continue;
            }
            const int level = top.level + 1;
            if (level > limits::kMaxGraphNesting) RefuseGraphNesting();
            CBSet* target = top.target;
            if (kind != ENodeKind::IF || index == top.innerBegin) {
                top.tokens = CBSet();
                top.joinsTokens = true;
                target = &top.tokens;
            }
            if (IsLoop(kind)) {
                // Seen from inside its body, the loop counts as entered.
                node->IncrLoopCount();
                top.raised = node;
            }
            push(chain, target, level);
            continue;
        }
        chains.resize(top.innerBegin);
        if (kind == ENodeKind::Link) {
            node->SetFirstSet(*top.target);
            node->SetIsReady(ready::kRuleFirst);
            frames.pop_back();
            continue;
        }
        // The chain goes on after a nullable node: at the next node, or at
        // the chain's follow node where it ends.
        CProduction* next = nullptr;
        if (node->IsNullableNode()) {
            next = node->GetNextSibling();
            if (next == nullptr && mask != ready::kSkipFirst) next = node->GetFollow();
        }
        if (next == nullptr) {
            frames.pop_back();
            continue;
        }
        top.node = next;
        top.stage = EFirstStage::kEnter;
    }
}
