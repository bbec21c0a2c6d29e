#include "grammar/leadingwalk.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "foundation/bset.h"
#include "foundation/trace.h"
#include "grammar/chainanswers.h"
#include "grammar/graphnesting.h"
#include "grammar/production_alt.h"
#include "grammar/production_any.h"
#include "grammar/production_if.h"
#include "grammar/production_skip.h"
#include "grammar/prodtypes.h"

// How a node's inner chains are entered: as the kinds' own forms enter them.
enum class CLeadingWalk::EEnter : unsigned char {
    kCall,        // a call's head: answers for the call
    kCalledRule,  // a head's body: a called rule counts its nesting anew
    kNested,      // a structure's body, alternative or branch: one level deeper
    kNestedLoop,  // a repetition's body: one level deeper, its loop count raised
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
    std::vector<CProduction*> inner;  // the node's inner chains, in order
    std::size_t nextInner = 0;        // how many of them were tried
    bool nextAfterInner = true;
    EEnter enter = EEnter::kNested;
    std::optional<CCalledRuleGuard> calledRule;
    std::optional<CGraphNestingGuard> nesting;
    std::optional<CProduction::CRaisedLoopCount> raised;

    explicit SFrame(CProduction* start) : node(start) {}
};

namespace {
// The frames of a walk, left from the innermost out, also when an exception
// passes: the guards of one counter unwind in the reverse order of their
// making. A deque keeps a frame in place while inner ones come and go.
template <class Frame>
struct SInnermostLast {
    std::deque<Frame> frames;
    SInnermostLast() = default;
    SInnermostLast(const SInnermostLast&) = delete;
    SInnermostLast& operator=(const SInnermostLast&) = delete;
    ~SInnermostLast()
    {
        while (!frames.empty()) frames.pop_back();
    }
};
}  // namespace

template <class Visit>
bool CLeadingWalk::Run(CProduction* start, Visit visit)
{
    SInnermostLast<SFrame> list;
    std::deque<SFrame>& frames = list.frames;
    frames.emplace_back(start);
    bool answer = false;
    bool answered = false;  // the innermost frame's chain has answered `answer`
    while (!frames.empty()) {
        SFrame& top = frames.back();
        if (answered) {
            // An inner chain answered: yes ends every walk that entered it.
            if (answer) return true;
            answered = false;
        } else {
            const SVisit step = visit(*top.node, top.inner);
            top.nextInner = 0;
            if (step.kind == SVisit::EKind::kAnswer) {
                answer = step.answer;
                answered = true;
                frames.pop_back();
                continue;
            }
            if (step.kind == SVisit::EKind::kNext) top.inner.clear();
            top.nextAfterInner = step.kind == SVisit::EKind::kNext || step.nextAfterInner;
            top.enter = step.enter;
        }
        if (top.nextInner < top.inner.size()) {
            CProduction* owner = top.node;
            const EEnter enter = top.enter;
            CProduction* chain = top.inner[top.nextInner++];
            SFrame& entered = frames.emplace_back(chain);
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
            top.inner.clear();
            continue;
        }
        answer = false;
        answered = true;
        frames.pop_back();
    }
    return answer;
}

namespace {
// The inner chains of a structure, in the order its forms try them.
void StructureChains(CProduction& node, std::vector<CProduction*>& inner)
{
    inner.clear();
    switch (node.GetType()) {
    case ENodeKind::ALT:
        for (const auto& [position, alternative] : static_cast<CProduction_ALT&>(node))
            inner.push_back(alternative);
        return;
    case ENodeKind::IF:
        for (CProduction* branch :
             {node.GetFirstChild(), static_cast<CProduction_IF&>(node).GetElseBranch()})
            if (branch != nullptr) inner.push_back(branch);
        return;
    default:
        if (node.GetFirstChild() != nullptr) inner.push_back(node.GetFirstChild());
        return;
    }
}

bool IsRepetition(ENodeKind kind)
{
    return kind == ENodeKind::REP || kind == ENodeKind::COUNT || kind == ENodeKind::COND;
}
}  // namespace

bool CLeadingWalk::AnySetsErase(CProduction* start, const CBSet& set)
{
    return Traced("CLeadingWalk::AnySetsErase", trace::kStep, [&] {
        return Run(start, [&](CProduction& node, std::vector<CProduction*>& inner) {
            SVisit step;
            const ENodeKind kind = node.GetType();
            switch (kind) {
            case ENodeKind::Link:
            case ENodeKind::NT:
                node.FirstSetErase(set);
                node.m_DbgFirstSet.Unite(set);
                StructureChains(node, inner);
                step.kind = SVisit::EKind::kInner;
                step.enter = kind == ENodeKind::Link ? EEnter::kCalledRule : EEnter::kCall;
                step.nextAfterInner = false;
                return step;
            case ENodeKind::REP:
            case ENodeKind::COUNT:
            case ENodeKind::COND:
            case ENodeKind::OREP:
            case ENodeKind::OPT:
                node.FirstSetErase(set);
                if (IsRepetition(kind)) node.m_DbgFirstSet.Unite(set);
                StructureChains(node, inner);
                step.kind = SVisit::EKind::kInner;
                step.enter = IsRepetition(kind) ? EEnter::kNestedLoop : EEnter::kNested;
                return step;
            case ENodeKind::ALT:
            case ENodeKind::IF:
                StructureChains(node, inner);
                step.kind = SVisit::EKind::kInner;
                return step;
            case ENodeKind::ANY:
                node.FirstSetErase(set);
                step.kind = SVisit::EKind::kAnswer;
                step.answer = true;
                return step;
            default:
                return step;
            }
        });
    });
}

bool CLeadingWalk::SkipAltsSetAdd(CProduction* start, const CBSet& set)
{
    return Traced("CLeadingWalk::SkipAltsSetAdd", trace::kStep, [&] {
        return Run(start, [&](CProduction& node, std::vector<CProduction*>& inner) {
            SVisit step;
            const ENodeKind kind = node.GetType();
            switch (kind) {
            case ENodeKind::Link:
            case ENodeKind::NT:
                StructureChains(node, inner);
                step.kind = SVisit::EKind::kInner;
                step.enter = kind == ENodeKind::Link ? EEnter::kCalledRule : EEnter::kCall;
                step.nextAfterInner = false;
                return step;
            case ENodeKind::REP:
            case ENodeKind::COUNT:
            case ENodeKind::COND:
            case ENodeKind::OREP:
            case ENodeKind::OPT:
            case ENodeKind::ALT:
            case ENodeKind::IF:
                StructureChains(node, inner);
                step.kind = SVisit::EKind::kInner;
                step.enter = IsRepetition(kind) ? EEnter::kNestedLoop : EEnter::kNested;
                return step;
            case ENodeKind::SKIP:
            case ENodeKind::ANY:
                static_cast<CProduction_SKIP&>(node).GetAltsSet().Unite(set);
                step.kind = SVisit::EKind::kAnswer;
                return step;
            default:
                return step;
            }
        });
    });
}

// One chain of the walk of `LeadingAny`: the node it stands on, whether the
// chain's walk reached that node from the node before it, the nodes it went
// on from, and the node's inner chains still to try.
struct CLeadingWalk::SAnyFrame {
    CProduction* node;
    bool fromBefore = false;           // reached from the node before, not entered
    std::vector<CProduction*> passed;  // went on to the next node, the first first
    std::vector<CProduction*> inner;   // the node's inner chains, in order
    std::size_t nextInner = 0;         // how many of them were tried
    std::optional<CCalledRuleGuard> calledRule;
    std::optional<CGraphNestingGuard> nesting;
    std::optional<CProduction::CRaisedLoopCount> raised;

    explicit SAnyFrame(CProduction* start) : node(start) {}
};

CProduction_ANY* CLeadingWalk::LeadingAny(CProduction* start, bool withinRule)
{
    return Traced("CLeadingWalk::LeadingAny", trace::kMethod, [&]() -> CProduction_ANY* {
        SInnermostLast<SAnyFrame> list;
        std::deque<SAnyFrame>& frames = list.frames;
        frames.emplace_back(start);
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
        // The innermost chain answers `found`: every node it went on from
        // has that answer. Answers whether that was the walk's own answer.
        const auto chainEnds = [&] {
            for (CProduction* passed : frames.back().passed) {
                if (found != nullptr) passed->m_bExpectingAny = true;
                KeepLeadingAny(passed, withinRule, found);
            }
            frames.pop_back();
            step = EStep::kAnswered;
            return frames.empty();
        };
        for (;;) {
            SAnyFrame& top = frames.back();
            CProduction& node = *top.node;
            const ENodeKind kind = node.GetType();
            switch (step) {
            case EStep::kEnter:
                // A node the chain's walk goes on to may have its answer kept.
                if (top.fromBefore && FindLeadingAny(&node, withinRule, found)) {
                    if (chainEnds()) return found;
                    break;
                }
                top.inner.clear();
                top.nextInner = 0;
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
                    if (FindOwnLeadingAny(&node, withinRule, own)) {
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
                if (top.nextInner < top.inner.size()) {
                    CProduction* chain = top.inner[top.nextInner++];
                    SAnyFrame& entered = frames.emplace_back(chain);
                    if (kind == ENodeKind::Link) {
                        entered.calledRule.emplace();
                    } else if (kind != ENodeKind::NT) {
                        entered.nesting.emplace();
                        if (IsRepetition(kind)) entered.raised.emplace(&node);
                    }
                    step = EStep::kEnter;
                    break;
                }
                if (kind == ENodeKind::ALT) KeepOwnLeadingAny(&node, withinRule, nullptr);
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
                if (kind == ENodeKind::ALT) KeepOwnLeadingAny(&node, withinRule, found);
                step = EStep::kFound;
                break;
            case EStep::kFound:
                if (top.fromBefore) KeepLeadingAny(&node, withinRule, found);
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
                if (!top.fromBefore && FindLeadingAny(&node, withinRule, found)) {
                    if (chainEnds()) return found;
                    break;
                }
                top.passed.push_back(&node);
                top.node = next;
                top.fromBefore = true;
                step = EStep::kEnter;
                break;
            }
            }
        }
    });
}
