#include "grammar/secondloopwalk.h"

#include <cstddef>
#include <deque>
#include <optional>

#include "foundation/trace.h"
#include "grammar/graphnesting.h"
#include "grammar/production.h"
#include "grammar/production_nt.h"
#include "grammar/prodtypes.h"

// The walk's state lives in a class that is a friend of the nodes'.
class CSecondLoopWalker {
public:
    static bool Run(CProduction* start);

private:
    // Where an entry of the walk stands.
    enum class EWait : unsigned char {
        kNone,      // nothing asked yet
        kBody,      // a head waits for its body's answer
        kSiblings,  // a node waits for the answer of the next node of its chain
    };

    // One node whose question is under way, with the guards the question
    // holds while a node it asked answers. The mark comes before the raised
    // count so that, as in a frame of the recursion, the count is lowered
    // before the mark goes.
    struct SFrame {
        CProduction* node;
        CProduction* next = nullptr;  // the next node of the chain to ask
        EWait wait = EWait::kNone;
        std::optional<CProduction::CChainWalkMark> mark;
        std::optional<CProduction::CRaisedLoopCount> raised;
        std::optional<CCalledRuleGuard> called;

        explicit SFrame(CProduction* start) : node(start) {}
    };

    // Per thread: the frames of the walks under way, the innermost last,
    // emptied by every walk and kept only so that a warm walk allocates
    // nothing. A walk starts above the frames of any walk around it; a
    // deque keeps a frame in place while inner ones come and go.
    static std::deque<SFrame>& Frames()
    {
        thread_local std::deque<SFrame> t_secondLoopFrames;
        return t_secondLoopFrames;
    }

    // Begins the question of the top frame's node: true with `answer` set
    // when the node answers at once.
    static bool Begin(std::deque<SFrame>& frames, bool& answer);
    // Asks the next node of the top frame's chain while the chain so far is
    // nullable: true with `answer` set when the chain has answered.
    static bool AskNext(std::deque<SFrame>& frames, bool nullable, bool& answer);
};

bool CSecondLoopWalk::Run(CProduction* start) { return CSecondLoopWalker::Run(start); }

bool CSecondLoopWalker::Run(CProduction* start)
{
    std::deque<SFrame>& frames = Frames();
    struct SUnwind {
        std::deque<SFrame>& frames;
        std::size_t base;
        // Frames left by an exception hold marks, raised counts and guards:
        // they go from the innermost out.
        ~SUnwind()
        {
            while (frames.size() > base) frames.pop_back();
        }
        SUnwind(const SUnwind&) = delete;
        SUnwind& operator=(const SUnwind&) = delete;
    } unwind{frames, frames.size()};
    frames.emplace_back(start);
    bool answer = false;
    bool answered = false;  // the top frame's node has answered `answer`
    while (true) {
        if (!answered) {
            answered = Begin(frames, answer);
            continue;
        }
        frames.pop_back();
        if (frames.size() == unwind.base) return answer;
        SFrame& top = frames.back();
        if (top.wait == EWait::kBody) {
            top.called.reset();
            continue;  // the head answers as its body did
        }
        answered = AskNext(frames, answer, answer);
    }
}

bool CSecondLoopWalker::Begin(std::deque<SFrame>& frames, bool& answer)
{
    SFrame& top = frames.back();
    CProduction* node = top.node;
    switch (node->GetType()) {
    case ENodeKind::Link:
        Traced("CProduction_LINK::IsNullableSecondLoop", trace::kQuery, [] {});
        answer = true;
        if (node->IsNullableNode()) return true;
        answer = false;
        if (node->GetFirstChild() == nullptr) return true;
        // The body as a called rule: its structures count their nesting
        // from none.
        top.wait = EWait::kBody;
        top.called.emplace();
        frames.emplace_back(node->GetFirstChild());
        return false;
    case ENodeKind::NT: {
        Traced("CProduction_NT::IsNullableSecondLoop", trace::kQuery, [] {});
        // Down the leading calls in one loop; the node found there answers
        // by its own form in this frame, as the call's answer.
        CProduction* below = static_cast<CProduction_NT*>(node)->SecondLoopDescent(answer);
        if (below == nullptr) return true;
        top.node = below;
        node = below;
        break;
    }
    default:
        break;
    }
    Traced("CProduction::IsNullableSecondLoop", trace::kQuery, [] {});
    bool nullable = false;
    {
        CProduction::CRaisedLoopCount raised(node);
        nullable = node->IsNullableNode();
    }
    // A node reached by this walk along its chain answers for itself only:
    // the node that reached it asks the rest of the chain, once.
    if (node->ReachedByChainWalk(CProduction::EChainWalk::kSecondLoop)) {
        answer = nullable;
        return true;
    }
    top.wait = EWait::kSiblings;
    top.next = node->GetNextSibling();
    return AskNext(frames, nullable, answer);
}

bool CSecondLoopWalker::AskNext(std::deque<SFrame>& frames, bool nullable, bool& answer)
{
    SFrame& top = frames.back();
    top.raised.reset();
    top.mark.reset();
    CProduction* sibling = top.next;
    if (!nullable || sibling == nullptr) {
        answer = nullable;
        return true;
    }
    top.next = sibling->GetNextSibling();
    top.mark.emplace(*sibling, CProduction::EChainWalk::kSecondLoop);
    top.raised.emplace(sibling);
    frames.emplace_back(sibling);
    return false;
}
