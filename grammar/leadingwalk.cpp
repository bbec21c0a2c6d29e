#include "grammar/leadingwalk.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/bset.h"
#include "foundation/trace.h"
#include "grammar/chainanswers.h"
#include "grammar/graphnesting.h"
#include "grammar/production_alt.h"
#include "grammar/production_any.h"
#include "grammar/production_if.h"
#include "grammar/production_nt.h"
#include "grammar/production_skip.h"
#include "grammar/prodtypes.h"
#include "grammar/threadlists.h"
#include "grammar/visitedset.h"

// How a node's inner chains are entered: as the kinds' own forms enter them.
enum class CLeadingWalk::EEnter : unsigned char {
    kCall,        // a call's head: answers for the call
    kCalledRule,  // a head's body: a called rule counts its nesting anew
    kNested,      // a structure's body, alternative or branch: one level deeper
    kNestedLoop,  // a repetition's body: one level deeper, its loop count raised
};

// The inner chains of a node still to try, in the order its forms try
// them: a body, two branches, or the alternatives of an alternatives node.
struct CLeadingWalk::SInnerChains {
    CProduction* first = nullptr;
    CProduction* second = nullptr;
    bool alternatives = false;
    CProduction_ALT::ProdAlts::const_iterator alternative;
    CProduction_ALT::ProdAlts::const_iterator end;

    // The next chain to try; null when none is left.
    CProduction* Next()
    {
        if (alternatives) return alternative == end ? nullptr : (alternative++)->second;
        CProduction* chain = first;
        first = second;
        second = nullptr;
        return chain;
    }
};

// What a node does when the walk reaches it.
struct CLeadingWalk::SVisit {
    enum class EKind : unsigned char {
        kAnswer,  // the node answers `answer` for its chain
        kNext,    // the walk goes on to the next node when this one is nullable
        kInner,   // the node's inner chains are tried, in order
    } kind = EKind::kNext;
    bool answer = false;
    EEnter enter = EEnter::kNested;
    bool nextAfterInner = true;  // after inner chains that all answer false: the next node,
                                 // else false
};

// One chain the walk has entered and not yet left: the node it stands on,
// the inner chains of that node still to try, and the guards under which
// the kind's own form walks the chain.
struct CLeadingWalk::SFrame {
    CProduction* node;
    SInnerChains inner;  // the node's inner chains not tried yet
    bool nextAfterInner = true;
    EEnter enter = EEnter::kNested;
    std::optional<CCalledRuleGuard> calledRule;
    std::optional<CGraphNestingGuard> nesting;
    std::optional<CProduction::CRaisedLoopCount> raised;

    explicit SFrame(CProduction* start) : node(start) {}
};

namespace {
// The frames of one walk on the thread's list of frames: the list outlives
// the walk, so that a walk allocates nothing once the list is as long as
// the walks need. The walk's frames are left from the innermost out when it
// ends, also when an exception passes: the guards of one counter unwind in
// the reverse order of their making. A deque keeps a frame in place while
// inner ones come and go.
template <class Frame>
class CWalkFrames {
public:
    explicit CWalkFrames(std::deque<Frame>& frames) : m_frames(frames), m_base(frames.size()) {}
    ~CWalkFrames()
    {
        while (m_frames.size() > m_base) m_frames.pop_back();
    }
    CWalkFrames(const CWalkFrames&) = delete;
    CWalkFrames& operator=(const CWalkFrames&) = delete;

    bool Empty() const { return m_frames.size() == m_base; }
    Frame& Top() { return m_frames.back(); }
    // The walk's frames, the outermost first.
    std::size_t Size() const { return m_frames.size() - m_base; }
    Frame& At(std::size_t place) { return m_frames[m_base + place]; }
    template <class... Args>
    Frame& Push(Args... args)
    {
        return m_frames.emplace_back(args...);
    }
    void Pop() { m_frames.pop_back(); }

private:
    std::deque<Frame>& m_frames;
    std::size_t m_base;  // the frames of walks around this one
};
}  // namespace

template <class Visit>
bool CLeadingWalk::Run(CProduction* start, Visit visit)
{
    thread_local std::deque<SFrame> t_frames;
    CWalkFrames<SFrame> frames(HeldThreadLists(t_frames));
    frames.Push(start);
    bool answer = false;
    bool answered = false;  // the innermost frame's chain has answered `answer`
    while (!frames.Empty()) {
        SFrame& top = frames.Top();
        if (answered) {
            // An inner chain answered: yes ends every walk that entered it.
            if (answer) return true;
            answered = false;
        } else {
            top.inner = SInnerChains{};
            const SVisit step = visit(*top.node, top.inner);
            if (step.kind == SVisit::EKind::kAnswer) {
                answer = step.answer;
                answered = true;
                frames.Pop();
                continue;
            }
            if (step.kind == SVisit::EKind::kNext) top.inner = SInnerChains{};
            top.nextAfterInner = step.kind == SVisit::EKind::kNext || step.nextAfterInner;
            top.enter = step.enter;
        }
        if (CProduction* chain = top.inner.Next()) {
            CProduction* owner = top.node;
            const EEnter enter = top.enter;
            SFrame& entered = frames.Push(chain);
            switch (enter) {
            case EEnter::kCall:
                break;
            case EEnter::kCalledRule:
                entered.calledRule.emplace();
                break;
            case EEnter::kNested:
                entered.nesting.emplace();
                break;
            case EEnter::kNestedLoop:
                entered.nesting.emplace();
                entered.raised.emplace(owner);
                break;
            }
            continue;
        }
        // Every inner chain answered no: the node's own answer, or the next
        // node's while this one is nullable.
        CProduction* next = top.node->GetNextSibling();
        if (top.nextAfterInner && top.node->IsNullableNode() && next != nullptr) {
            top.node = next;
            continue;
        }
        answer = false;
        answered = true;
        frames.Pop();
    }
    return answer;
}

void CLeadingWalk::StructureChains(CProduction& node, SInnerChains& inner)
{
    inner = SInnerChains{};
    switch (node.GetType()) {
    case ENodeKind::ALT: {
        const auto& alternatives = static_cast<CProduction_ALT&>(node);
        inner.alternatives = true;
        inner.alternative = alternatives.begin();
        inner.end = alternatives.end();
        return;
    }
    case ENodeKind::IF:
        inner.first = node.GetFirstChild();
        inner.second = static_cast<CProduction_IF&>(node).GetElseBranch();
        if (inner.first == nullptr) std::swap(inner.first, inner.second);
        return;
    default:
        inner.first = node.GetFirstChild();
        return;
    }
}

namespace {
bool IsRepetition(ENodeKind kind)
{
    return kind == ENodeKind::REP || kind == ENodeKind::COUNT || kind == ENodeKind::COND;
}

// The kinds whose leading nodes are found in chains inside them: calls and
// structures.
bool HasInnerChains(ENodeKind kind)
{
    switch (kind) {
    case ENodeKind::Link:
    case ENodeKind::NT:
    case ENodeKind::REP:
    case ENodeKind::COUNT:
    case ENodeKind::COND:
    case ENodeKind::OREP:
    case ENodeKind::OPT:
    case ENodeKind::ALT:
    case ENodeKind::IF:
        return true;
    default:
        return false;
    }
}
}  // namespace

CLeadingWalk::SVisit CLeadingWalk::Inner(CProduction& node, SInnerChains& inner)
{
    StructureChains(node, inner);
    SVisit step;
    step.kind = SVisit::EKind::kInner;
    const ENodeKind kind = node.GetType();
    if (kind == ENodeKind::Link || kind == ENodeKind::NT) {
        step.enter = kind == ENodeKind::Link ? EEnter::kCalledRule : EEnter::kCall;
        step.nextAfterInner = false;  // a call answers by its rule alone, never by the next node
    } else if (IsRepetition(kind)) {
        step.enter = EEnter::kNestedLoop;
    }
    return step;
}

bool CLeadingWalk::AnySetsErase(CProduction* start, const CBSet& set)
{
    return Traced("CLeadingWalk::AnySetsErase", trace::kStep, [&] {
        return Run(start, [&](CProduction& node, SInnerChains& inner) {
            const ENodeKind kind = node.GetType();
            switch (kind) {
            case ENodeKind::Link:
            case ENodeKind::NT:
                node.FirstSetErase(set);
                node.UniteDbgFirstSet(set);
                return Inner(node, inner);
            case ENodeKind::REP:
            case ENodeKind::COUNT:
            case ENodeKind::COND:
            case ENodeKind::OREP:
            case ENodeKind::OPT:
                node.FirstSetErase(set);
                if (IsRepetition(kind)) node.UniteDbgFirstSet(set);
                return Inner(node, inner);
            case ENodeKind::ALT:
            case ENodeKind::IF:
                return Inner(node, inner);
            case ENodeKind::ANY: {
                node.FirstSetErase(set);
                SVisit step;
                step.kind = SVisit::EKind::kAnswer;
                step.answer = true;
                return step;
            }
            default:
                return SVisit{};
            }
        });
    });
}

namespace {
// A rule's kept skip nodes at most: past that, asking from a call walks
// again, so that shapes where every rule reaches many skip nodes keep no
// lists of the square of their length.
constexpr std::size_t kMaxKeptSkipReach = 64;
}  // namespace

const std::vector<CProduction_SKIP*>* CLeadingWalk::KeptSkipReach(CProduction* head)
{
    using EState = SHeadSkipReach::EState;
    SHeadSkipReach* kept = HeadSkipReach(head);
    if (kept == nullptr) return nullptr;
    // Heads whose body is walked, the called rules of each answered first
    // (callees first, on a list of their own rather than the C++ stack).
    std::vector<std::pair<CProduction*, SHeadSkipReach*>> way;
    if (kept->state == EState::kNew) way.emplace_back(head, kept);
    while (!way.empty()) {
        CProduction* rule = way.back().first;
        SHeadSkipReach* reach = way.back().second;
        if (reach->state == EState::kNew) {
            // The rule's own leading nodes; each call met ends its chain, as
            // the walk's own visit of a call does after its rule's answer.
            reach->state = EState::kOnWay;
            Run(rule, [&](CProduction& node, SInnerChains& inner) {
                switch (node.GetType()) {
                case ENodeKind::NT:
                    if (CProduction* called = node.GetFirstChild()) {
                        reach->callees.push_back(called);
                        SVisit step;
                        step.kind = SVisit::EKind::kAnswer;
                        return step;
                    }
                    return Inner(node, inner);
                case ENodeKind::SKIP:
                case ENodeKind::ANY: {
                    reach->skips.push_back(static_cast<CProduction_SKIP*>(&node));
                    SVisit step;
                    step.kind = SVisit::EKind::kAnswer;
                    return step;
                }
                default:
                    return HasInnerChains(node.GetType()) ? Inner(node, inner) : SVisit{};
                }
            });
        }
        if (reach->nextCallee < reach->callees.size()) {
            CProduction* called = reach->callees[reach->nextCallee++];
            SHeadSkipReach* below = HeadSkipReach(called);
            if (below->state == EState::kNew) {
                way.emplace_back(called, below);
            } else if (below->state == EState::kOnWay) {
                reach->state = EState::kUnknown;  // a circle of calls
            }
            continue;
        }
        // Every called rule is answered: this rule's nodes are its own and theirs.
        bool known = reach->state == EState::kOnWay;
        for (CProduction* called : reach->callees) {
            const SHeadSkipReach* below = HeadSkipReach(called);
            if (below->state != EState::kKnown) {
                known = false;
                break;
            }
            reach->skips.insert(reach->skips.end(), below->skips.begin(), below->skips.end());
        }
        std::sort(reach->skips.begin(), reach->skips.end());
        reach->skips.erase(std::unique(reach->skips.begin(), reach->skips.end()),
                           reach->skips.end());
        if (reach->skips.size() > kMaxKeptSkipReach) known = false;
        reach->state = known ? EState::kKnown : EState::kUnknown;
        if (!known) reach->skips.clear();
        reach->callees.clear();
        reach->callees.shrink_to_fit();
        way.pop_back();
    }
    return kept->state == EState::kKnown ? &kept->skips : nullptr;
}

bool CLeadingWalk::SkipAltsSetAdd(CProduction* start, const CBSet& set)
{
    return Traced("CLeadingWalk::SkipAltsSetAdd", trace::kStep, [&] {
        return Run(start, [&](CProduction& node, SInnerChains& inner) {
            SVisit ends;
            ends.kind = SVisit::EKind::kAnswer;
            switch (node.GetType()) {
            case ENodeKind::NT:
                // A called rule reaches the same nodes from every call: the
                // set goes to those found once.
                if (CProduction* called = node.GetFirstChild()) {
                    if (const std::vector<CProduction_SKIP*>* skips = KeptSkipReach(called)) {
                        for (CProduction_SKIP* skip : *skips) skip->GetAltsSet().Unite(set);
                        return ends;
                    }
                }
                return Inner(node, inner);
            case ENodeKind::SKIP:
            case ENodeKind::ANY:
                static_cast<CProduction_SKIP&>(node).GetAltsSet().Unite(set);
                return ends;
            default:
                return HasInnerChains(node.GetType()) ? Inner(node, inner) : SVisit{};
            }
        });
    });
}

// One chain of the walk of `LeadingAny`: the node it stands on, whether the
// chain's walk reached that node from the node before it, where the nodes
// it went on from begin in the walk's list of them, and the node's inner
// chains not tried yet.
struct CLeadingWalk::SAnyFrame {
    CProduction* node;
    bool fromBefore = false;  // reached from the node before, not entered
    std::size_t passedFrom;   // the chain's first node passed, in the list of passed nodes
    SInnerChains inner;       // the node's inner chains not tried yet
    std::optional<CCalledRuleGuard> calledRule;
    std::optional<CGraphNestingGuard> nesting;
    std::optional<CProduction::CRaisedLoopCount> raised;

    SAnyFrame(CProduction* start, std::size_t passed) : node(start), passedFrom(passed) {}
};

namespace {
// Whether the walk, about to enter the body of the rule `head` again, would
// go round for ever: the body is already being walked further down the
// frames, and no repetition has counted as entered since then. The nodes
// then are as nullable as they were at that entry, so the walk would take
// the same path back to this head again and again: a called rule counts its
// nesting anew, so no nesting limit would end it. A repetition that counts
// as entered since can make a node nullable and the path a new one; the
// repetitions are few, so such entries end.
template <class Frames>
bool EntersCircle(Frames& frames, const CProduction& head)
{
    const std::size_t now = frames.Size() - 1;  // the frame on `head` now
    std::size_t entry = now;
    while (entry > 0 && frames.At(entry - 1).node != &head) --entry;
    if (entry == 0) return false;  // entered before, but left since
    --entry;
    // The frames above that entry: a repetition raised by them alone did
    // not count as entered at the entry.
    for (std::size_t place = entry + 1; place < now; ++place) {
        if (!frames.At(place).raised) continue;
        const CProduction* loop = frames.At(place - 1).node;
        std::size_t raisedAbove = 0;
        for (std::size_t other = entry + 1; other < now; ++other)
            if (frames.At(other).raised && frames.At(other - 1).node == loop) ++raisedAbove;
        if (loop->GetLoopCount() == raisedAbove) return false;
    }
    return true;
}
}  // namespace

CProduction_ANY* CLeadingWalk::LeadingAny(CProduction* start, bool withinRule)
{
    return Traced("CLeadingWalk::LeadingAny", trace::kMethod, [&]() -> CProduction_ANY* {
        thread_local std::deque<SAnyFrame> t_frames;
        // The nodes the chains went on from, the outer chains' first: a
        // chain's nodes end the list while it is walked.
        thread_local std::vector<CProduction*> t_passed;
        std::vector<CProduction*>& passedNodes = HeldThreadLists(t_passed);  // one lookup
        SChainAnswers* const answers = ChainAnswersNow();  // the same pass for the whole walk
        CWalkFrames<SAnyFrame> frames(HeldThreadLists(t_frames));
        struct SPassed {
            std::vector<CProduction*>& nodes;
            std::size_t base;
            explicit SPassed(std::vector<CProduction*>& list) : nodes(list), base(list.size()) {}
            SPassed(const SPassed&) = delete;
            SPassed& operator=(const SPassed&) = delete;
            ~SPassed() { nodes.resize(base); }
        } passedScope(passedNodes);
        frames.Push(start, passedNodes.size());
        // What the node the innermost frame stands on does next.
        enum class EStep : unsigned char {
            kEnter,     // the node is met: its own part begins
            kInner,     // its next inner chain, if any, else the rest of the chain
            kAnswered,  // an inner chain answered `found`
            kFound,     // the node's own part answered `found`, and the chain ends there
            kRest,      // its own part found nothing: the rest of the chain answers
        };
        EStep step = EStep::kEnter;
        CProduction_ANY* found = nullptr;
        CProdVisitedSet enteredHeads;  // the called rules whose bodies this walk entered
        // The innermost chain answers `found`: every node it went on from
        // has that answer. Answers whether that was the walk's own answer.
        const auto chainEnds = [&] {
            const std::size_t from = frames.Top().passedFrom;
            for (std::size_t place = from; place < passedNodes.size(); ++place) {
                CProduction* passed = passedNodes[place];
                if (found != nullptr) passed->m_bExpectingAny = true;
                KeepLeadingAny(answers, passed, withinRule, found);
            }
            passedNodes.resize(from);
            frames.Pop();
            step = EStep::kAnswered;
            return frames.Empty();
        };
        for (;;) {
            SAnyFrame& top = frames.Top();
            CProduction& node = *top.node;
            const ENodeKind kind = node.GetType();
            switch (step) {
            case EStep::kEnter:
                // A node the chain's walk goes on to may have its answer kept.
                if (top.fromBefore && FindLeadingAny(answers, &node, withinRule, found)) {
                    if (chainEnds()) return found;
                    break;
                }
                top.inner = SInnerChains{};
                step = EStep::kInner;
                switch (kind) {
                case ENodeKind::ANY:
                    found = static_cast<CProduction_ANY*>(&node);
                    step = EStep::kFound;
                    break;
                case ENodeKind::T:
                case ENodeKind::SKIP:
                    found = nullptr;
                    step = EStep::kFound;
                    break;
                case ENodeKind::NT:
                    // Within a rule a call stands for itself only.
                    if (!withinRule) StructureChains(node, top.inner);
                    break;
                case ENodeKind::Link:
                    // A called rule that led to no any-token node once
                    // leads to none from any call.
                    if (!withinRule && FindNoLeadingAnyOfHead(&node)) {
                        found = nullptr;
                        step = EStep::kFound;
                        break;
                    }
                    if (!enteredHeads.Insert(&node) && EntersCircle(frames, node))
                        RefuseGraphNesting();
                    StructureChains(node, top.inner);
                    break;
                case ENodeKind::REP:
                case ENodeKind::COUNT:
                case ENodeKind::COND:
                case ENodeKind::OREP:
                case ENodeKind::OPT:
                case ENodeKind::IF:
                    StructureChains(node, top.inner);
                    break;
                case ENodeKind::ALT: {
                    // Asked from every node that this node follows: the
                    // alternatives are walked once per pass.
                    CProduction_ANY* own = nullptr;
                    if (FindOwnLeadingAny(answers, &node, withinRule, own)) {
                        found = own;
                        step = own != nullptr ? EStep::kFound : EStep::kRest;
                        break;
                    }
                    StructureChains(node, top.inner);
                    break;
                }
                default:
                    step = EStep::kRest;
                    break;
                }
                break;
            case EStep::kInner: {
                if (CProduction* chain = top.inner.Next()) {
                    SAnyFrame& entered = frames.Push(chain, passedNodes.size());
                    if (kind == ENodeKind::Link) {
                        entered.calledRule.emplace();
                    } else if (kind != ENodeKind::NT) {
                        entered.nesting.emplace();
                        if (IsRepetition(kind)) entered.raised.emplace(&node);
                    }
                    step = EStep::kEnter;
                    break;
                }
                if (kind == ENodeKind::ALT) KeepOwnLeadingAny(answers, &node, withinRule, nullptr);
                if (kind == ENodeKind::Link && !withinRule) KeepNoLeadingAnyOfHead(&node);
                found = nullptr;
                // A head answers for its body only.
                step = kind == ENodeKind::Link ? EStep::kFound : EStep::kRest;
                break;
            }
            case EStep::kAnswered:
                if (found == nullptr) {
                    step = EStep::kInner;
                    break;
                }
                if (kind == ENodeKind::Link) node.m_bExpectingAny = true;
                if (kind == ENodeKind::ALT) KeepOwnLeadingAny(answers, &node, withinRule, found);
                step = EStep::kFound;
                break;
            case EStep::kFound:
                if (top.fromBefore) KeepLeadingAny(answers, &node, withinRule, found);
                if (chainEnds()) return found;
                break;
            case EStep::kRest: {
                CProduction* next = node.GetNextSibling();
                if (!node.IsNullableNode() || next == nullptr) {
                    found = nullptr;
                    step = EStep::kFound;
                    break;
                }
                // The first node of the chain may have its answer kept.
                if (!top.fromBefore && FindLeadingAny(answers, &node, withinRule, found)) {
                    if (chainEnds()) return found;
                    break;
                }
                passedNodes.push_back(&node);
                top.node = next;
                top.fromBefore = true;
                step = EStep::kEnter;
                break;
            }
            }
        }
    });
}

// One question of the walk of `LeadingSkip`, or the loop of one node's
// rest of chain: the node it stands on, where its form goes on, and what
// that form keeps meanwhile.
struct CLeadingWalk::SSkipFrame {
    enum class EPhase : unsigned char {
        kEnter,      // the node is asked: its own form begins
        kInner,      // the next inner chain, if any, else the rest of the chain
        kInnerDone,  // an inner chain answered
        kBottom,     // a call's node below its leading calls answered
        kCalls,      // a call's answers are made back up the calls, innermost first
        kCallDone,   // the rest of chain of the call `calls[pending]` answered
        kTailDone,   // the rest of this node's chain answered: the node's answer
        kRest,       // a rest-of-chain loop: the node after answered
    } phase = EPhase::kEnter;
    CProduction* node;
    SInnerChains inner;     // the node's inner chains not tried yet
    bool bodyOnly = false;  // a head: answers by its body alone
    // A call's leading calls still to answer, `pending` of them, and the
    // answer so far.
    std::vector<CProduction*> calls;
    std::size_t pending = 0;
    CProduction_SKIP* skip = nullptr;
    // A rest-of-chain loop: the node asked around it and whether that
    // node's own rest of chain was reached, given back when the loop ends.
    const CProduction* outerAsked = nullptr;
    bool outerGoesOn = false;
    std::optional<CCalledRuleGuard> calledRule;
    std::optional<CGraphNestingGuard> nesting;
    std::optional<CProduction::CRaisedLoopCount> raised;

    explicit SSkipFrame(CProduction* start) : node(start) {}
};

CProduction_SKIP* CLeadingWalk::LeadingSkip(CProduction* start)
{
    return Traced("CLeadingWalk::LeadingSkip", trace::kMethod, [&]() -> CProduction_SKIP* {
        // Most questions are answered by the node asked alone: they need no frames.
        switch (start->GetType()) {
        case ENodeKind::SKIP:
            return static_cast<CProduction_SKIP*>(start);
        case ENodeKind::T:
            return nullptr;
        default:
            if (!HasInnerChains(start->GetType()) &&
                (!start->IsNullableNode() || start->GetNextSibling() == nullptr))
                return nullptr;
            break;
        }
        using EPhase = SSkipFrame::EPhase;
        thread_local std::deque<SSkipFrame> t_frames;
        CWalkFrames<SSkipFrame> frames(HeldThreadLists(t_frames));
        frames.Push(start);
        // The node a rest-of-chain loop asks now: where its own rest of
        // chain is reached, it answers null and tells the loop to go on
        // (`goesOn`) rather than walk that rest a second time.
        const CProduction* asked = nullptr;
        bool goesOn = false;
        CProduction_SKIP* answer = nullptr;
        // The innermost frame answers `found`: answers whether that was the
        // walk's own answer.
        const auto ends = [&](CProduction_SKIP* found) {
            answer = found;
            frames.Pop();
            return frames.Empty();
        };
        // The rest of the chain after `node`, for the frame on top, which
        // goes on at `then` with the answer: null at once, or that of a loop
        // over the nodes after it, pushed on top.
        const auto rest = [&](CProduction* node, EPhase then) {
            frames.Top().phase = then;
            answer = nullptr;
            if (!node->IsNullableNode() || node->GetNextSibling() == nullptr) return;
            if (asked == node) {
                goesOn = true;
                return;
            }
            SSkipFrame& loop = frames.Push(node->GetNextSibling());
            loop.phase = EPhase::kRest;
            loop.outerAsked = asked;
            loop.outerGoesOn = goesOn;
            asked = loop.node;
            goesOn = false;
            frames.Push(loop.node);
        };
        for (;;) {
            SSkipFrame& top = frames.Top();
            CProduction& node = *top.node;
            const ENodeKind kind = node.GetType();
            switch (top.phase) {
            case EPhase::kEnter:
                switch (kind) {
                case ENodeKind::SKIP:
                    if (ends(static_cast<CProduction_SKIP*>(&node))) return answer;
                    continue;
                case ENodeKind::T:
                    if (ends(nullptr)) return answer;
                    continue;
                case ENodeKind::Link:
                    top.inner = SInnerChains{};
                    top.inner.first = node.GetFirstChild();
                    top.bodyOnly = true;
                    top.phase = EPhase::kInner;
                    continue;
                case ENodeKind::NT: {
                    CProduction* bottom = nullptr;
                    const bool known = static_cast<CProduction_NT&>(node).LeadingSkipDescent(
                        top.calls, bottom, top.skip);
                    top.pending = top.calls.size();
                    // A kept answer stands for the node below; else that node
                    // answers. Its structures count on the nesting of the
                    // caller's: the count ends a descent that leads round
                    // through structures (left recursion) with its error.
                    top.phase = known ? EPhase::kCalls : EPhase::kBottom;
                    answer = nullptr;
                    if (!known && bottom != nullptr) frames.Push(bottom);
                    continue;
                }
                case ENodeKind::REP:
                case ENodeKind::COUNT:
                case ENodeKind::COND:
                case ENodeKind::OREP:
                case ENodeKind::OPT:
                case ENodeKind::ALT:
                case ENodeKind::IF:
                    StructureChains(node, top.inner);
                    top.phase = EPhase::kInner;
                    continue;
                default:
                    rest(&node, EPhase::kTailDone);
                    continue;
                }
            case EPhase::kInner: {
                CProduction* chain = top.inner.Next();
                if (chain == nullptr) {
                    if (top.bodyOnly) {
                        if (ends(nullptr)) return answer;
                        continue;
                    }
                    rest(&node, EPhase::kTailDone);
                    continue;
                }
                top.phase = EPhase::kInnerDone;
                SSkipFrame& entered = frames.Push(chain);
                if (kind == ENodeKind::Link) {
                    entered.calledRule.emplace();
                } else {
                    entered.nesting.emplace();
                    if (IsRepetition(kind)) entered.raised.emplace(&node);
                }
                continue;
            }
            case EPhase::kInnerDone:
                if (answer != nullptr || top.bodyOnly) {
                    if (ends(answer)) return answer;
                    continue;
                }
                top.phase = EPhase::kInner;
                continue;
            case EPhase::kBottom:
                top.skip = answer;
                top.phase = EPhase::kCalls;
                continue;
            case EPhase::kCalls:
                if (top.pending == 0) {
                    if (ends(top.skip)) return answer;
                    continue;
                }
                if (top.skip != nullptr) {
                    KeepLeadingSkip(top.calls[--top.pending], top.skip);
                    continue;
                }
                rest(top.calls[top.pending - 1], EPhase::kCallDone);
                continue;
            case EPhase::kCallDone:
                top.skip = answer;
                KeepLeadingSkip(top.calls[--top.pending], top.skip);
                top.phase = EPhase::kCalls;
                continue;
            case EPhase::kTailDone:
                if (ends(answer)) return answer;
                continue;
            case EPhase::kRest: {
                // The node after answered: that answer, unless it reached its
                // own rest of chain without one; then the next node answers.
                const bool on = goesOn;
                asked = top.outerAsked;
                CProduction* next = top.node->GetNextSibling();
                if (answer != nullptr || !on || next == nullptr) {
                    goesOn = top.outerGoesOn;
                    if (ends(answer)) return answer;
                    continue;
                }
                top.node = next;
                asked = next;
                goesOn = false;
                frames.Push(next);
                continue;
            }
            }
        }
    });
}
