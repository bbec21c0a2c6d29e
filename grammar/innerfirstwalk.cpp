#include "grammar/innerfirstwalk.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/bset.h"
#include "foundation/trace.h"
#include "grammar/graphnesting.h"
#include "grammar/production_alt.h"
#include "grammar/production_any.h"
#include "grammar/production_if.h"
#include "grammar/production_link.h"
#include "grammar/prodtypes.h"
#include "runtime/symbol.h"

// The walk's state lives in a class that is a friend of the nodes'.
class CInnerFirstWalker {
public:
    bool Run(CProduction* start, CBSet& set);

private:
    // Where an entry goes on.
    enum class EStage : unsigned char {
        kStart,     // nothing done yet
        kSiblings,  // the rest of the node's chain, from its end
        kInner,     // the body, alternatives, branches or listed rules
        kFinish,    // the node's own set
    };
    // The form of the question a kind answers with.
    enum class EForm : unsigned char { kPlain, kOptionalLoop, kLoop, kAlternatives, kIf, kHead };

    // One node whose question is under way. The guards of the chain it
    // waits for are held here, so that they live as long as the recursion
    // held them: across the inner walk and the work on what it yielded.
    struct SFrame {
        CProduction* node = nullptr;  // borrowed
        CBSet* set = nullptr;         // borrowed; receives what the node's form yields
        EForm form = EForm::kPlain;
        EStage stage = EStage::kStart;
        bool waiting = false;   // an inner walk was begun and has ended since
        bool ownsList = false;  // this head walks the listed called rules
        std::size_t begin = 0;  // the nodes this entry listed in `m_nodes`
        std::size_t next = 0;   // the next of them
        std::size_t end = 0;
        CBSet scratch;  // what an inner walk yields that the node does not keep
        std::optional<CProduction::CChainWalkMark> mark;
        std::optional<CGraphNestingGuard> nesting;
        std::optional<CCalledRuleGuard> called;
    };

    SFrame& Push(CProduction* node, CBSet* set);
    void Pop();
    void Answer(bool answer);
    void Step(SFrame& frame);
    // Lists the rest of the node's chain, unless a chain walk reached it.
    void ListSiblings(SFrame& frame);
    // Takes the next listed sibling, from the chain's end; false when none is left.
    bool NextSibling(SFrame& frame);
    void Inner(SFrame& frame);
    void InnerOfHead(SFrame& frame);
    void Finish(SFrame& frame);
    // Ends what the entry's last inner walk held.
    static void EndInner(SFrame& frame);

    std::vector<std::unique_ptr<SFrame>> m_frames;  // below `m_depth` live, above kept for reuse
    std::size_t m_depth = 0;
    std::vector<CProduction*> m_nodes;         // the siblings and inner chains the entries list
    std::vector<CProduction_LINK*> m_waiting;  // called rules to walk, the next last
    bool m_listRunning = false;                // a head of this walk takes the listed rules
    bool m_answer = false;                     // what the entry that ended last answered
};

bool CInnerFirstWalk::Run(CProduction* start, CBSet& set)
{
    CInnerFirstWalker walker;
    return walker.Run(start, set);
}

bool CInnerFirstWalker::Run(CProduction* start, CBSet& set)
{
    struct SUnwind {
        CInnerFirstWalker& walker;
        // Entries left by an exception hold marks, raised counts and levels.
        ~SUnwind()
        {
            while (walker.m_depth > 0) walker.Pop();
        }
        SUnwind(const SUnwind&) = delete;
        SUnwind& operator=(const SUnwind&) = delete;
    } unwind{*this};
    Push(start, &set);
    while (m_depth > 0) Step(*m_frames[m_depth - 1]);
    return m_answer;
}

CInnerFirstWalker::SFrame& CInnerFirstWalker::Push(CProduction* node, CBSet* set)
{
    if (m_depth == m_frames.size()) m_frames.push_back(std::make_unique<SFrame>());
    SFrame& frame = *m_frames[m_depth];
    frame.node = node;
    frame.set = set;
    frame.stage = EStage::kStart;
    frame.waiting = false;
    frame.ownsList = false;
    switch (node->GetType()) {
    case ENodeKind::Link:
        frame.form = EForm::kHead;
        break;
    case ENodeKind::OPT:
    case ENodeKind::OREP:
        frame.form = EForm::kOptionalLoop;
        break;
    case ENodeKind::REP:
    case ENodeKind::COUNT:
    case ENodeKind::COND:
        frame.form = EForm::kLoop;
        break;
    case ENodeKind::ALT:
        frame.form = EForm::kAlternatives;
        break;
    case ENodeKind::IF:
        frame.form = EForm::kIf;
        break;
    default:
        frame.form = EForm::kPlain;
        break;
    }
    ++m_depth;
    return frame;
}

void CInnerFirstWalker::Pop()
{
    SFrame& frame = *m_frames[m_depth - 1];
    EndInner(frame);
    if (frame.ownsList) m_listRunning = false;
    frame.ownsList = false;
    --m_depth;
}

void CInnerFirstWalker::Answer(bool answer)
{
    m_answer = answer;
    Pop();
}

void CInnerFirstWalker::EndInner(SFrame& frame)
{
    frame.called.reset();
    frame.nesting.reset();
    frame.mark.reset();
}

namespace {
const char* FormName(ENodeKind kind)
{
    switch (kind) {
    case ENodeKind::Link:
        return "CProduction_LINK::CompInnerFirstSet";
    case ENodeKind::OPT:
    case ENodeKind::OREP:
        return "CProduction_OREP::CompInnerFirstSet";
    case ENodeKind::REP:
    case ENodeKind::COUNT:
    case ENodeKind::COND:
        return "CProduction_REP::CompInnerFirstSet";
    case ENodeKind::ALT:
        return "CProduction_ALT::CompInnerFirstSet";
    case ENodeKind::IF:
        return "CProduction_IF::CompInnerFirstSet";
    default:
        return "CProduction::CompInnerFirstSet";
    }
}
}  // namespace

void CInnerFirstWalker::Step(SFrame& frame)
{
    CProduction* node = frame.node;
    switch (frame.stage) {
    case EStage::kStart:
        Traced(FormName(node->GetType()), trace::kMethod, [] {});
        if (node->TakeReadyInnerFirst(*frame.set)) return Answer(true);
        if (frame.form == EForm::kHead) {
            InnerOfHead(frame);
            return;
        }
        ListSiblings(frame);
        frame.stage = EStage::kSiblings;
        [[fallthrough]];
    case EStage::kSiblings:
        // From the chain's end: each node's set takes in the stored set of
        // the node after it.
        if (NextSibling(frame)) return;
        frame.stage = EStage::kInner;
        frame.waiting = false;
        [[fallthrough]];
    case EStage::kInner:
        Inner(frame);
        return;
    case EStage::kFinish:
        Finish(frame);
        return;
    }
}

void CInnerFirstWalker::ListSiblings(SFrame& frame)
{
    CProduction* node = frame.node;
    frame.begin = m_nodes.size();
    if (!node->ReachedByChainWalk(CProduction::EChainWalk::kInnerFirst))
        for (CProduction* sibling = node->GetNextSibling(); sibling != nullptr;
             sibling = sibling->GetNextSibling())
            m_nodes.push_back(sibling);
    frame.end = m_nodes.size();
    frame.next = frame.end;
}

bool CInnerFirstWalker::NextSibling(SFrame& frame)
{
    EndInner(frame);
    if (frame.next == frame.begin) {
        m_nodes.resize(frame.begin);
        return false;
    }
    CProduction* sibling = m_nodes[--frame.next];
    frame.mark.emplace(*sibling, CProduction::EChainWalk::kInnerFirst);
    frame.scratch = CBSet();
    Push(sibling, &frame.scratch);
    return true;
}

void CInnerFirstWalker::Inner(SFrame& frame)
{
    CProduction* node = frame.node;
    switch (frame.form) {
    case EForm::kPlain:
        frame.stage = EStage::kFinish;
        if (node->m_pFirstChild != nullptr) {
            frame.scratch = CBSet();
            Push(node->m_pFirstChild, &frame.scratch);
            return;
        }
        return Finish(frame);
    case EForm::kOptionalLoop:
    case EForm::kLoop:
        frame.stage = EStage::kFinish;
        if (node->m_pFirstChild != nullptr) {
            frame.nesting.emplace();
            Push(node->m_pFirstChild, &node->m_FirstSet);
            return;
        }
        return Finish(frame);
    case EForm::kAlternatives:
    case EForm::kIf:
        break;
    case EForm::kHead:
        InnerOfHead(frame);
        return;
    }
    if (!frame.waiting) {
        // The alternatives or branches in their order.
        frame.begin = m_nodes.size();
        if (frame.form == EForm::kAlternatives) {
            for (const auto& alternative : *static_cast<CProduction_ALT*>(node))
                m_nodes.push_back(alternative.second);
        } else {
            auto* branches = static_cast<CProduction_IF*>(node);
            for (CProduction* branch : {branches->GetIfBranch(), branches->GetElseBranch()})
                if (branch != nullptr) m_nodes.push_back(branch);
        }
        frame.end = m_nodes.size();
        frame.next = frame.begin;
    } else {
        CProduction* chain = m_nodes[frame.next++];
        const CBSet& inner = frame.scratch;
        if (frame.form == EForm::kIf) {
            if (!inner.IsEmpty()) node->m_FirstSet.Unite(inner);
        } else if (!chain->IsNullableGraph()) {
            node->m_FirstSet.Unite(inner);
        } else {
            // A nullable alternative that leads into no skip node and no
            // break or exit is the one taken when no token fits: it gets EPS.
            CProdVisitedSet visited;
            if (!chain->SkipFollows(visited) && !chain->HasDirectBreak(morva::kTokenBreak, 0) &&
                !chain->HasDirectBreak(morva::kTokenExitOk, 0) &&
                !chain->HasDirectBreak(morva::kTokenExitErr, 0)) {
                chain->FirstSetAddItem(morva::kTokenEps);
                chain->SetIsEmptyAlternative(true);
                node->SetHasEmptyAlternative(true);
            }
        }
        EndInner(frame);
    }
    if (frame.next == frame.end) {
        m_nodes.resize(frame.begin);
        return Finish(frame);
    }
    frame.waiting = true;
    frame.nesting.emplace();
    frame.scratch = CBSet();
    Push(m_nodes[frame.next], &frame.scratch);
}

void CInnerFirstWalker::InnerOfHead(SFrame& frame)
{
    auto* head = static_cast<CProduction_LINK*>(frame.node);
    if (frame.stage == EStage::kStart) {
        head->SetIsReady(ready::kInnerFirst);
        if (head->m_pFirstChild == nullptr) return Answer(false);
        // A call asks the sets of its rule's nodes to be made, not for them:
        // a call's own set is the rule's FIRST set, ready once the rule has
        // one. Such a rule waits in the list of the head whose walk began
        // first, so the sets of a chain of calls are made one rule after
        // the other. A rule without its FIRST set yet is walked here.
        if (m_listRunning && head->GetIsReady(ready::kRuleFirst)) {
            m_waiting.push_back(head);
            return Answer(false);
        }
        frame.stage = EStage::kInner;
        if (m_listRunning) {
            frame.called.emplace();
            Push(head->m_pFirstChild, frame.set);
            return;
        }
        frame.ownsList = true;
        m_listRunning = true;
        m_waiting.assign(1, head);
    }
    EndInner(frame);
    if (!frame.ownsList || m_waiting.empty()) return Answer(false);
    CProduction_LINK* rule = m_waiting.back();
    m_waiting.pop_back();
    frame.called.emplace();
    frame.scratch = CBSet();
    Push(rule->m_pFirstChild, rule == head ? frame.set : &frame.scratch);
}

void CInnerFirstWalker::Finish(SFrame& frame)
{
    EndInner(frame);
    CProduction* node = frame.node;
    switch (frame.form) {
    case EForm::kPlain: {
        CProdVisitedSet visited;
        node->CompNTFirstSet(node->m_FirstSet, visited, ready::kInnerFirst);
        frame.set->Unite(node->m_FirstSet);
        break;
    }
    case EForm::kLoop: {
        CProduction::CRaisedLoopCount raised(node);
        node->CollectInnerFollowFirst(*frame.set);
        // An ANY that begins the body must not take what ends the loop.
        if (node->m_pFirstChild != nullptr) {
            if (CProduction_ANY* any = node->m_pFirstChild->LeadingAny(true))
                any->SetDbgFirstSet(node->GetDbgFirstSet());
        }
        node->SetIsReady(ready::kInnerFirst);  // no effect while raised: computed anew each time
        return Answer(true);
    }
    default:
        // The loop is nullable, or alternatives and branches: the walk
        // collects their FIRST and what follows.
        node->CollectInnerFollowFirst(*frame.set);
        break;
    }
    node->SetIsReady(ready::kInnerFirst);
    Answer(true);
}
