#include "grammar/nullablewalk.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/graphnesting.h"
#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/production_count.h"
#include "grammar/production_if.h"
#include "grammar/prodtypes.h"
#include "runtime/symbol.h"

// The walk's state lives in a class that is a friend of the nodes'.
class CNullableWalker {
public:
    explicit CNullableWalker(bool& changed);
    bool Run(CProduction* start, ENullableQuestion question);
    // Whether every result the walk met unrecorded was recorded by the time it ended.
    bool Settled() const { return m_settled; }
    bool WaitsOnCall() const { return m_waitsOnCall; }

private:
    // Where an entry goes on.
    enum class EStage : unsigned char {
        kStart,     // nothing done yet
        kRest,      // the rest of the node's chain, from its end
        kOwnFirst,  // what the node records before its nested chains
        kInner,     // the body, alternatives, branches or rule body
        kFinish,    // the node's own result
    };
    // The form of the questions a kind answers with.
    enum class EForm : unsigned char {
        kPlain,
        kTerminal,  // also skip and any-token nodes
        kAction,
        kJump,
        kCall,  // also the inclusion
        kAlternatives,
        kIf,
        kOptionalLoop,  // also the option, and a counted loop from zero
        kLoop,          // also WHILE, and a counted loop from one or more
        kHead,
    };

    // What an entry holds while its last nested walk lasts.
    enum class EHeld : unsigned char {
        kNone,
        kMark,     // the chain-walk mark of a node of the rest of its chain
        kNesting,  // one level of the graph's nesting
        kCalled,   // a rule body's count from none
    };

    // One node whose question is under way. The mark or the level of what
    // it waits for is held here, so that it lasts as long as the recursion
    // held it; each entry gives back what it holds when it ends.
    struct SFrame {
        CProduction* node;  // borrowed
        ENullableQuestion question;
        EForm form;
        EStage stage;
        EHeld held;
        bool waiting;   // a nested entry was begun and has ended since
        bool wasReady;  // the node's result was final before its nested chains
        bool all;       // what the nested chains yielded so far
        bool some;
        bool isReady;
        bool isNullable;
        bool loopZeroed;  // a loop's count is held at zero while its body answers
        // The mark's node's walk words before it, when `held` is a mark.
        CProduction::EChainWalk savedWalk;
        bool savedGoesOn;
        bool savedBackward;
        uint32_t begin;  // the nodes this entry listed in `m_nodes`
        uint32_t next;   // the next of them
        uint32_t end;
        uint32_t savedLoopCount;  // the count a loop gets back
        // The caller's nesting count under a rule body, or the marked
        // node's place in `m_nodes`.
        uint32_t saved;
    };

    static EForm FormOf(const CProduction* node);
    static CProduction::EChainWalk WalkOf(ENullableQuestion question);
    static const char* FormName(EForm form, ENullableQuestion question);
    void Push(CProduction* node, ENullableQuestion question) { Push(node, question, FormOf(node)); }
    void Push(CProduction* node, ENullableQuestion question, EForm form);
    // Drops the nodes an entry listed: they are plain pointers.
    void Truncate(uint32_t size) { m_nodes.erase(m_nodes.begin() + size, m_nodes.end()); }
    void Pop();
    void Answer(bool answer);
    void Step(SFrame& frame);
    // Whether the node's form walks the rest of its chain for the question.
    static bool WalksRest(const SFrame& frame);
    // Whether the node's form asks the question of chains nested in it.
    static bool HasInner(const SFrame& frame);
    void ListInner(SFrame& frame);
    // Takes in what the nested chain walked last answered.
    void TakeInner(SFrame& frame, CProduction* chain);
    void OwnFirst(SFrame& frame);
    static bool IsLeaf(EForm form);
    // What a node with nothing nested in it records for the question.
    void LeafOwn(CProduction* node, EForm form, ENullableQuestion question);
    void Finish(SFrame& frame);
    // The node's own result, asked before the chains nested in it had
    // their graph's (by the rest of a chain before it, or by the head
    // before its body): recorded once the graph's question of the node has
    // walked them, as asking the node's own question again would.
    void FinishOwnNode(const SFrame& frame);
    // Notes a node whose result for the question could still be recorded:
    // every record is made only while the node's flag is not yet final.
    void Settle(const CProduction* node, EForm form, ENullableQuestion question);
    // Whether every node noted since `from` has its result final now.
    bool PendingFinal(std::size_t from) const;
    // The own part of the next-graph question that every kind but the
    // terminal, the jump and the head shares.
    void NextGraphOwn(CProduction* node);
    // A call whose rule (`head`, or none) has no final result for the
    // question: unless it is the walk's own rule, the walk waits on it.
    void NoteWaitingCall(const CProduction* head)
    {
        if (head == nullptr || head != m_rule) m_waitsOnCall = true;
    }
    // Ends what the entry's last nested walk held.
    void EndInner(SFrame& frame)
    {
        if (frame.held != EHeld::kNone) GiveBack(frame);
    }
    void GiveBack(SFrame& frame);

    // Per thread: the entries and listed nodes of the walks under way, a
    // walk begun inside another's node work above the other's; kept only so
    // that a warm walk allocates nothing.
    struct SStore {
        std::vector<SFrame> frames;  // below `depth` live, above kept for reuse
        std::size_t depth = 0;
        std::vector<CProduction*> nodes;  // the siblings and nested chains the entries list
        // The results the walks met not yet final, with the flag each waits for.
        std::vector<std::pair<const CProduction*, uint16_t>> pending;
    };
    static SStore& Store();

    bool& m_changed;
    SStore& m_store;
    std::vector<SFrame>& m_frames;
    std::size_t& m_depth;
    std::vector<CProduction*>& m_nodes;
    std::size_t m_base;           // the entries of walks this one began inside
    CHeldGraphNesting m_nesting;  // the thread's nesting count, fetched once
    bool m_answer = false;        // what the entry that ended last answered
    bool m_settled = true;        // no node the walk met can record a result again
    // The head of the rule the walk began at, or none; its own calls are
    // answered by this walk's results, not by another rule's.
    const CProduction* m_rule = nullptr;
    bool m_waitsOnCall = false;  // a call of another rule had no final result yet
};

[[gnu::noinline]] CNullableWalker::SStore& CNullableWalker::Store()
{
    thread_local SStore t_nullableStore;
    return t_nullableStore;
}

CNullableWalker::CNullableWalker(bool& changed)
    : m_changed(changed),
      m_store(Store()),
      m_frames(m_store.frames),
      m_depth(m_store.depth),
      m_nodes(m_store.nodes),
      m_base(m_store.depth)
{}

bool CNullableWalk::Run(CProduction* start, ENullableQuestion question, bool& changed)
{
    CNullableWalker walker(changed);
    return walker.Run(start, question);
}

CNullableWalk::SSettledAnswer CNullableWalk::RunSettled(CProduction* start,
                                                        ENullableQuestion question, bool& changed)
{
    CNullableWalker walker(changed);
    const bool nullable = walker.Run(start, question);
    return {nullable, walker.Settled(), walker.WaitsOnCall()};
}

bool CNullableWalker::Run(CProduction* start, ENullableQuestion question)
{
    struct SUnwind {
        CNullableWalker& walker;
        // Entries left by an exception hold marks, levels and held counts.
        std::size_t nodes;
        std::size_t pending;
        ~SUnwind()
        {
            while (walker.m_depth > walker.m_base) walker.Pop();
            walker.m_nodes.resize(nodes);
            walker.m_store.pending.resize(pending);
        }
        SUnwind(const SUnwind&) = delete;
        SUnwind& operator=(const SUnwind&) = delete;
    } unwind{*this, m_nodes.size(), m_store.pending.size()};
    if (start->GetType() == ENodeKind::Link) m_rule = start;
    Push(start, question);
    while (m_depth > m_base) Step(m_frames[m_depth - 1]);
    // A result met before what it builds on may have been recorded later
    // in the walk: the walk is settled when none is still open.
    m_settled = PendingFinal(unwind.pending);
    return m_answer;
}

CNullableWalker::EForm CNullableWalker::FormOf(const CProduction* node)
{
    switch (node->GetType()) {
    case ENodeKind::T:
    case ENodeKind::SKIP:
    case ENodeKind::ANY:
        return EForm::kTerminal;
    case ENodeKind::SEM:
        return EForm::kAction;
    case ENodeKind::BR:
        return EForm::kJump;
    case ENodeKind::NT:
        return EForm::kCall;
    case ENodeKind::ALT:
        return EForm::kAlternatives;
    case ENodeKind::IF:
        return EForm::kIf;
    case ENodeKind::OPT:
    case ENodeKind::OREP:
        return EForm::kOptionalLoop;
    case ENodeKind::REP:
    case ENodeKind::COND:
        return EForm::kLoop;
    case ENodeKind::COUNT:
        return static_cast<const CProduction_COUNT*>(node)->GetMinLoopCount() == 0
                   ? EForm::kOptionalLoop
                   : EForm::kLoop;
    case ENodeKind::Link:
        return EForm::kHead;
    default:
        return EForm::kPlain;
    }
}

CProduction::EChainWalk CNullableWalker::WalkOf(ENullableQuestion question)
{
    switch (question) {
    case ENullableQuestion::kNode:
        return CProduction::EChainWalk::kNullableNode;
    case ENullableQuestion::kGraph:
        return CProduction::EChainWalk::kNullableGraph;
    case ENullableQuestion::kNextGraph:
        break;
    }
    return CProduction::EChainWalk::kNullableNextGraph;
}

const char* CNullableWalker::FormName(EForm form, ENullableQuestion question)
{
    static constexpr const char* kNames[][3] = {
        {"CProduction::CompNullableNode", "CProduction::CompNullableGraph",
         "CProduction::CompNullableNextGraph"},
        {"CProduction_T::CompNullableNode", "CProduction_T::CompNullableGraph",
         "CProduction_T::CompNullableNextGraph"},
        {"CProduction_SEM::CompNullableNode", "CProduction_SEM::CompNullableGraph",
         "CProduction::CompNullableNextGraph"},
        {"CProduction_BR::CompNullableNode", "CProduction_BR::CompNullableGraph",
         "CProduction_BR::CompNullableNextGraph"},
        {"CProduction_NT::CompNullableNode", "CProduction_NT::CompNullableGraph",
         "CProduction::CompNullableNextGraph"},
        {"CProduction_ALT::CompNullableNode", "CProduction_ALT::CompNullableGraph",
         "CProduction_ALT::CompNullableNextGraph"},
        {"CProduction_IF::CompNullableNode", "CProduction_IF::CompNullableGraph",
         "CProduction_IF::CompNullableNextGraph"},
        {"CProduction_OREP::CompNullableNode", "CProduction_OREP::CompNullableGraph",
         "CProduction_OREP::CompNullableNextGraph"},
        {"CProduction_REP::CompNullableNode", "CProduction_REP::CompNullableGraph",
         "CProduction_OREP::CompNullableNextGraph"},
        {"CProduction_LINK::CompNullableNode", "CProduction_LINK::CompNullableGraph",
         "CProduction_LINK::CompNullableNextGraph"},
    };
    return kNames[static_cast<std::size_t>(form)][static_cast<std::size_t>(question)];
}

inline void CNullableWalker::Push(CProduction* node, ENullableQuestion question, EForm form)
{
    // The entries' storage may move here: an entry that pushes touches its
    // own frame no more until the pushed one has ended.
    if (m_depth == m_frames.size()) m_frames.emplace_back();
    SFrame& frame = m_frames[m_depth];
    frame.node = node;
    frame.question = question;
    frame.form = form;
    frame.stage = EStage::kStart;
    frame.held = EHeld::kNone;
    frame.waiting = false;
    frame.wasReady = false;
    frame.all = true;
    frame.some = false;
    frame.isReady = true;
    frame.isNullable = false;
    frame.loopZeroed = false;
    ++m_depth;
}

inline void CNullableWalker::Pop()
{
    SFrame& frame = m_frames[m_depth - 1];
    EndInner(frame);
    if (frame.loopZeroed) {
        frame.node->SetLoopCount(frame.savedLoopCount);
        frame.loopZeroed = false;
    }
    --m_depth;
}

inline void CNullableWalker::Answer(bool answer)
{
    const SFrame& frame = m_frames[m_depth - 1];
    Settle(frame.node, frame.form, frame.question);
    m_answer = answer;
    Pop();
}

void CNullableWalker::Settle(const CProduction* node, EForm form, ENullableQuestion question)
{
    // Terminals and jumps record nothing; for its own nullability neither
    // does an action, an optional loop or a plain node.
    uint16_t mask = ready::kNextGraphNullable;
    switch (form) {
    case EForm::kTerminal:
    case EForm::kJump:
        return;
    default:
        break;
    }
    switch (question) {
    case ENullableQuestion::kNode:
        if (form == EForm::kAction || form == EForm::kOptionalLoop || form == EForm::kPlain) return;
        mask = ready::kNodeNullable;
        break;
    case ENullableQuestion::kGraph:
        mask = ready::kGraphNullable;
        break;
    case ENullableQuestion::kNextGraph:
        break;
    }
    // Asked as the record is guarded: a loop seen from inside itself reads
    // as final, as it does at the guard.
    if (!node->GetIsReady(mask)) m_store.pending.emplace_back(node, mask);
}

bool CNullableWalker::PendingFinal(std::size_t from) const
{
    const auto& pending = m_store.pending;
    for (std::size_t i = from; i < pending.size(); ++i)
        if (!pending[i].first->GetIsReady(pending[i].second)) return false;
    return true;
}

void CNullableWalker::GiveBack(SFrame& frame)
{
    switch (frame.held) {
    case EHeld::kNone:
        return;
    case EHeld::kMark: {
        CProduction* marked = m_nodes[frame.saved];
        marked->m_eChainWalk = frame.savedWalk;
        marked->m_bChainWalkGoesOn = frame.savedGoesOn;
        marked->m_bChainWalkBackward = frame.savedBackward;
        break;
    }
    case EHeld::kNesting:
        m_nesting.Leave();
        break;
    case EHeld::kCalled:
        m_nesting.LeaveCalledRule(static_cast<int>(frame.saved));
        break;
    }
    frame.held = EHeld::kNone;
}

bool CNullableWalker::WalksRest(const SFrame& frame)
{
    if (frame.form == EForm::kHead) return false;
    if (frame.form == EForm::kPlain && frame.question == ENullableQuestion::kNode) return false;
    return !frame.node->ReachedByChainWalk(WalkOf(frame.question));
}

bool CNullableWalker::HasInner(const SFrame& frame)
{
    switch (frame.form) {
    case EForm::kAlternatives:
    case EForm::kIf:
    case EForm::kOptionalLoop:
    case EForm::kLoop:
    case EForm::kHead:
        return true;
    default:
        return false;
    }
}

void CNullableWalker::Step(SFrame& frame)
{
    CProduction* node = frame.node;
    switch (frame.stage) {
    case EStage::kStart:
        Traced(FormName(frame.form, frame.question),
               frame.question == ENullableQuestion::kNode ? trace::kQuery : trace::kMethod, [] {});
        if (frame.question == ENullableQuestion::kGraph) {
            if (frame.form == EForm::kPlain)
                throw CWhatErrorInternal("CompNullableGraph for CProduction called");
            // The node that began the walk of its chain answers its own
            // nullability first, and with it the chain's.
            if (frame.form == EForm::kHead ||
                !node->ReachedByChainWalk(CProduction::EChainWalk::kNullableGraph)) {
                frame.stage = EStage::kRest;
                Push(node, ENullableQuestion::kNode);
                return;
            }
        }
        frame.stage = EStage::kRest;
        [[fallthrough]];
    case EStage::kRest:
        // From the chain's end: each node's result builds on the one of the
        // node after it.
        // A node with nothing after it, or whose rest is walked by whoever
        // reached it, lists nothing.
        if (!frame.waiting && node->m_pNextSibling != nullptr && WalksRest(frame)) {
            frame.begin = static_cast<uint32_t>(m_nodes.size());
            for (CProduction* sibling = node->m_pNextSibling; sibling != nullptr;
                 sibling = sibling->m_pNextSibling)
                m_nodes.push_back(sibling);
            frame.end = static_cast<uint32_t>(m_nodes.size());
            frame.next = frame.end;
            frame.waiting = true;
        }
        if (frame.waiting) EndInner(frame);
        while (frame.waiting && frame.next != frame.begin) {
            CProduction* sibling = m_nodes[--frame.next];
            const EForm form = FormOf(sibling);
            if (IsLeaf(form)) {
                // Reached along the chain, a node with nothing nested in it
                // answers here: it asks no node of its own chain and walks
                // no rest.
                Traced(FormName(form, frame.question), trace::kMethod, [] {});
                if (form == EForm::kPlain && frame.question == ENullableQuestion::kGraph)
                    throw CWhatErrorInternal("CompNullableGraph for CProduction called");
                LeafOwn(sibling, form, frame.question);
                Settle(sibling, form, frame.question);
                continue;
            }
            // Marked as reached while its question lasts, as the chain
            // walks mark a node they visit.
            frame.held = EHeld::kMark;
            frame.saved = frame.next;
            frame.savedWalk = sibling->m_eChainWalk;
            frame.savedGoesOn = sibling->m_bChainWalkGoesOn;
            frame.savedBackward = sibling->m_bChainWalkBackward;
            sibling->m_eChainWalk = WalkOf(frame.question);
            sibling->m_bChainWalkGoesOn = false;
            sibling->m_bChainWalkBackward = false;
            Push(sibling, frame.question, form);
            return;
        }
        if (frame.waiting) {
            Truncate(frame.begin);
            frame.waiting = false;
        }
        frame.stage = EStage::kOwnFirst;
        [[fallthrough]];
    case EStage::kOwnFirst:
        OwnFirst(frame);
        frame.stage = EStage::kInner;
        [[fallthrough]];
    case EStage::kInner:
        if (!HasInner(frame)) {
            frame.stage = EStage::kFinish;
            Finish(frame);
            return;
        }
        if (!frame.waiting) {
            ListInner(frame);
            frame.waiting = true;
        } else {
            EndInner(frame);
            TakeInner(frame, m_nodes[frame.next - 1]);
        }
        if (frame.next == frame.end) {
            Truncate(frame.begin);
            frame.waiting = false;
            frame.stage = EStage::kFinish;
            Finish(frame);
            return;
        }
        {
            CProduction* chain = m_nodes[frame.next++];
            // A rule body counts its nesting from none, as a called rule's;
            // any other nested chain is one level of the graph's nesting.
            if (frame.form == EForm::kHead) {
                frame.saved = static_cast<uint32_t>(m_nesting.EnterCalledRule());
                frame.held = EHeld::kCalled;
            } else {
                m_nesting.Enter();
                frame.held = EHeld::kNesting;
            }
            Push(chain, frame.question);
        }
        return;
    case EStage::kFinish:
        Finish(frame);
        return;
    }
}

void CNullableWalker::ListInner(SFrame& frame)
{
    CProduction* node = frame.node;
    frame.begin = static_cast<uint32_t>(m_nodes.size());
    switch (frame.form) {
    case EForm::kAlternatives:
        for (const auto& alternative : *static_cast<CProduction_ALT*>(node))
            m_nodes.push_back(alternative.second);
        break;
    case EForm::kIf: {
        auto* branches = static_cast<CProduction_IF*>(node);
        for (CProduction* branch : {branches->GetIfBranch(), branches->GetElseBranch()})
            if (branch != nullptr) m_nodes.push_back(branch);
        break;
    }
    default:
        if (node->m_pFirstChild != nullptr) m_nodes.push_back(node->m_pFirstChild);
        break;
    }
    frame.end = static_cast<uint32_t>(m_nodes.size());
    frame.next = frame.begin;
}

void CNullableWalker::TakeInner(SFrame& frame, CProduction* chain)
{
    const bool answer = m_answer;
    switch (frame.form) {
    case EForm::kAlternatives:
        if (frame.question == ENullableQuestion::kNode) {
            if (!chain->GetIsReady(ready::kGraphNullable))
                frame.all = false;
            else if (chain->IsNullableGraph())
                frame.some = true;
        } else if (frame.question == ENullableQuestion::kGraph) {
            if (answer) frame.isNullable = true;
            if (!chain->GetIsReady(ready::kGraphNullable)) {
                frame.isReady = false;
                frame.isNullable = false;
            }
        }
        return;
    case EForm::kIf:
        if (frame.question == ENullableQuestion::kNode) {
            if (!chain->GetIsReady(ready::kGraphNullable))
                frame.all = false;
            else if (chain->IsNullableGraph())
                frame.some = true;
        } else if (frame.question == ENullableQuestion::kGraph) {
            if (chain == static_cast<CProduction_IF*>(frame.node)->GetIfBranch()) {
                frame.isReady = chain->GetIsReady(ready::kGraphNullable);
                frame.isNullable = frame.isReady && answer;
            } else {
                if (answer) frame.isNullable = true;
                if (!chain->GetIsReady(ready::kGraphNullable)) {
                    frame.isReady = false;
                    frame.isNullable = false;
                }
            }
        }
        return;
    case EForm::kHead:
        // The rule body's answer, which the head's own result starts from.
        frame.isNullable = answer;
        return;
    default:
        return;
    }
}

void CNullableWalker::OwnFirst(SFrame& frame)
{
    CProduction* node = frame.node;
    switch (frame.question) {
    case ENullableQuestion::kNode:
        if (frame.form == EForm::kAlternatives || frame.form == EForm::kIf)
            frame.wasReady = node->GetIsReady(ready::kNodeNullable);
        return;
    case ENullableQuestion::kGraph:
        switch (frame.form) {
        case EForm::kAlternatives:
        case EForm::kIf:
        case EForm::kOptionalLoop:
        case EForm::kHead:
            frame.wasReady = node->GetIsReady(ready::kGraphNullable);
            return;
        case EForm::kLoop:
            // Seen from inside its body while the graph is asked, the loop
            // is not entered.
            frame.savedLoopCount = node->GetLoopCount();
            frame.loopZeroed = true;
            node->SetLoopCount(0);
            return;
        default:
            return;
        }
    case ENullableQuestion::kNextGraph:
        switch (frame.form) {
        case EForm::kTerminal:
        case EForm::kJump:
        case EForm::kHead:
            return;
        default:
            NextGraphOwn(node);
            return;
        }
    }
}

void CNullableWalker::NextGraphOwn(CProduction* node)
{
    bool isReady = true;
    bool result = false;
    CProduction* next = node->m_pNextSibling;
    if (next != nullptr) {
        if (next->GetIsReady(ready::kNextGraphNullable))
            result = node->IsNullableNode() && next->IsNullableNextGraph();
        else
            isReady = false;
    } else if (node->IsNullableNode() && node->GetIsReady(ready::kGraphNullable)) {
        if (CProduction* follow = node->m_pFollow) {
            {
                const CProduction::CRaisedLoopCount raised(follow);
                result = follow->IsNullableNextGraph();
            }
            isReady = follow->GetIsReady(ready::kGraphNullable);
        } else {
            result = true;  // the last node of the rule body
        }
    }
    if (!node->GetIsReady(ready::kNextGraphNullable) &&
        node->SetNullable(isReady, result, ready::kNextGraphNullable))
        m_changed = true;
}

void CNullableWalker::FinishOwnNode(const SFrame& frame)
{
    CProduction* node = frame.node;
    if (node->GetIsReady(ready::kNodeNullable)) return;
    // As the node's own question records it, from its chains' graphs.
    bool all = true;
    bool some = false;
    const auto take = [&all, &some](const CProduction* chain) {
        if (!chain->GetIsReady(ready::kGraphNullable))
            all = false;
        else if (chain->IsNullableGraph())
            some = true;
    };
    switch (frame.form) {
    case EForm::kAlternatives:
        for (const auto& alternative : *static_cast<CProduction_ALT*>(node))
            take(alternative.second);
        if (node->SetNullable(all, some, ready::kNodeNullable)) {
            static_cast<CProduction_ALT*>(node)->m_bGenError = !some;
            m_changed = true;
        }
        return;
    case EForm::kIf: {
        auto* branches = static_cast<CProduction_IF*>(node);
        if (branches->GetElseBranch() == nullptr) return;  // its own question records it at once
        for (const CProduction* branch : {branches->GetIfBranch(), branches->GetElseBranch()})
            if (branch != nullptr) take(branch);
        if (node->SetNullable(all, some, ready::kNodeNullable)) m_changed = true;
        return;
    }
    case EForm::kHead: {
        const CProduction* first = node->m_pFirstChild;
        if (first != nullptr && first->GetIsReady(ready::kGraphNullable) &&
            node->SetNullable(first->GetIsReady(ready::kNodeNullable), first->IsNullableGraph(),
                              ready::kNodeNullable))
            m_changed = true;
        return;
    }
    default:
        return;
    }
}

bool CNullableWalker::IsLeaf(EForm form)
{
    switch (form) {
    case EForm::kPlain:
    case EForm::kTerminal:
    case EForm::kAction:
    case EForm::kJump:
    case EForm::kCall:
        return true;
    default:
        return false;
    }
}

void CNullableWalker::LeafOwn(CProduction* node, EForm form, ENullableQuestion question)
{
    CProduction* first = node->m_pFirstChild;
    switch (question) {
    case ENullableQuestion::kNode:
        if (form != EForm::kCall || node->GetIsReady(ready::kNodeNullable)) return;
        if (first == nullptr || !first->GetIsReady(ready::kGraphNullable)) {
            NoteWaitingCall(first);
            return;
        }
        if (first->IsNullableGraph()) node->m_nNullable |= nullable::kNode;
        node->SetIsReady(ready::kNodeNullable);
        m_changed = true;
        return;
    case ENullableQuestion::kGraph:
        if (form == EForm::kAction) {
            if (!node->GetIsReady(ready::kGraphNullable))
                node->SetNullableGraph(true, true, m_changed);
        } else if (form == EForm::kCall) {
            if (!node->GetIsReady(ready::kGraphNullable)) {
                const bool isReady = first != nullptr && first->GetIsReady(ready::kNodeNullable);
                if (!isReady) NoteWaitingCall(first);
                node->SetNullableGraph(isReady, isReady && first->IsNullableNode(), m_changed);
            }
        }
        return;
    case ENullableQuestion::kNextGraph:
        if (form == EForm::kPlain || form == EForm::kAction || form == EForm::kCall)
            NextGraphOwn(node);
        return;
    }
}

void CNullableWalker::Finish(SFrame& frame)
{
    CProduction* node = frame.node;
    CProduction* first = node->m_pFirstChild;
    bool& changed = m_changed;
    const auto bit = [node](uint32_t mask) { return (node->m_nNullable & mask) != 0; };
    switch (frame.question) {
    case ENullableQuestion::kNode:
        switch (frame.form) {
        case EForm::kTerminal:
        case EForm::kJump:
            return Answer(false);
        case EForm::kAction:
        case EForm::kOptionalLoop:
            return Answer(true);
        case EForm::kCall:
            LeafOwn(node, frame.form, frame.question);
            break;
        case EForm::kAlternatives:
            if (!frame.wasReady && node->SetNullable(frame.all, frame.some, ready::kNodeNullable)) {
                static_cast<CProduction_ALT*>(node)->m_bGenError = !frame.some;
                changed = true;
            }
            break;
        case EForm::kIf:
            if (static_cast<CProduction_IF*>(node)->GetElseBranch() == nullptr) {
                // Without ELSE the node can be passed over.
                frame.all = true;
                frame.some = true;
            }
            if (!frame.wasReady && node->SetNullable(frame.all, frame.some, ready::kNodeNullable))
                changed = true;
            break;
        case EForm::kLoop:
            if (node->GetLoopCount() > 0) return Answer(true);
            if (!node->GetIsReady(ready::kNodeNullable) && first != nullptr &&
                first->GetIsReady(ready::kGraphNullable)) {
                // A BREAK that can end the first pass before any token makes the loop nullable.
                if (first->IsNullableGraph() || first->HasDirectBreak(morva::kTokenBreak, 0))
                    node->m_nNullable |= nullable::kNode;
                node->SetIsReady(ready::kNodeNullable);
                changed = true;
            }
            break;
        case EForm::kHead:
            if (first != nullptr && first->GetIsReady(ready::kGraphNullable) &&
                !node->GetIsReady(ready::kNodeNullable) &&
                node->SetNullable(first->GetIsReady(ready::kNodeNullable), first->IsNullableGraph(),
                                  ready::kNodeNullable))
                changed = true;
            break;
        case EForm::kPlain:
            break;
        }
        return Answer(bit(nullable::kNode));
    case ENullableQuestion::kGraph:
        switch (frame.form) {
        case EForm::kTerminal:
        case EForm::kJump:
            return Answer(false);
        case EForm::kAction:
        case EForm::kCall:
            LeafOwn(node, frame.form, frame.question);
            break;
        case EForm::kAlternatives:
            if (!frame.wasReady) node->SetNullableGraph(frame.isReady, frame.isNullable, changed);
            FinishOwnNode(frame);
            break;
        case EForm::kIf:
            if (static_cast<CProduction_IF*>(node)->GetElseBranch() == nullptr) {
                // Without ELSE the node itself can be empty whatever its
                // branch is, so its graph is nullable exactly when the rest is.
                frame.isReady = true;
                frame.isNullable = true;
            }
            if (!frame.wasReady) node->SetNullableGraph(frame.isReady, frame.isNullable, changed);
            FinishOwnNode(frame);
            break;
        case EForm::kOptionalLoop:
            if (!frame.wasReady) node->SetNullableGraph(true, true, changed);
            break;
        case EForm::kLoop:
            if (first != nullptr && !node->GetIsReady(ready::kGraphNullable)) {
                const bool isReady = first->GetIsReady(ready::kGraphNullable);
                node->SetNullableGraph(isReady, isReady && first->IsNullableGraph(), changed);
            }
            break;
        case EForm::kHead:
            if (first != nullptr) {
                FinishOwnNode(frame);
                bool isNullable = frame.isNullable;
                bool isReady = first->GetIsReady(ready::kGraphNullable);
                if (!frame.wasReady) {
                    if (node->GetIsReady(ready::kNodeNullable)) {
                        if (node->IsNullableNode() && isReady) isNullable = true;
                    } else {
                        isReady = false;
                    }
                    if (node->SetNullable(isReady, isNullable, ready::kGraphNullable))
                        changed = true;
                }
            }
            break;
        case EForm::kPlain:
            break;
        }
        return Answer(bit(nullable::kGraph));
    case ENullableQuestion::kNextGraph:
        switch (frame.form) {
        case EForm::kTerminal:
        case EForm::kJump:
            return Answer(false);
        case EForm::kHead:
            if (first != nullptr) {
                const bool isReady = first->GetIsReady(ready::kNextGraphNullable);
                const bool isNullable = isReady ? first->IsNullableNextGraph() : frame.isNullable;
                if (!node->GetIsReady(ready::kNextGraphNullable) &&
                    node->SetNullable(isReady, isNullable, ready::kNextGraphNullable))
                    changed = true;
            }
            break;
        default:
            break;
        }
        return Answer(bit(nullable::kNextGraph));
    }
}
