#include "analysis/visitorcompnextset.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysisnesting.h"
#include "analysis/raisedloop.h"
#include "foundation/bset.h"
#include "foundation/limits.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/childchains.h"
#include "grammar/production_alt.h"
#include "grammar/production_any.h"
#include "grammar/production_br.h"
#include "grammar/production_cond.h"
#include "grammar/production_count.h"
#include "grammar/production_if.h"
#include "grammar/production_incl.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_opt.h"
#include "grammar/production_orep.h"
#include "grammar/production_rep.h"
#include "grammar/production_sem.h"
#include "grammar/production_skip.h"
#include "grammar/production_t.h"
#include "runtime/symbol.h"

namespace {
constexpr int32_t kMsgSkipNodesFollowing = 67;  // " different SKIP-nodes are following"
constexpr int32_t kNoSkip = -1;

// A set and skip slot that start empty.
struct SFresh {
    CBSet set;
    int32_t slot = kNoSkip;
};
}  // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): two out-flags, named at the one caller
CVisitorCompNextSet::CVisitorCompNextSet(CMVErrorData* diagnostics, bool* changed, bool* allReady)
    : m_pChanged(changed), m_pAllReady(allReady), m_pErrorData(diagnostics)
{}

CVisitorCompNextSet::~CVisitorCompNextSet() = default;

bool CVisitorCompNextSet::operator()(CProduction_LINK* head)
{
    return Traced("CVisitorCompNextSet::operator()", trace::kMethod, [&] {
        if (!TestContinue()) return false;
        m_sVisited.Clear();
        m_entries.clear();
        if (head == nullptr) throw CWhatErrorInternal("link is null");
        // The walk goes one level deeper per node of a sequence: the body's
        // own chain, as far as the walk can go along it (up to a BREAK or
        // EXIT), is visited from its end first, so that each node finds the
        // rest visited and the stack holds a few levels, however long the
        // rule. The first node, visited last, starts the walk.
        std::vector<CProduction*> reached;
        for (CProduction* node : CProductionChain(head->GetFirstChild())) {
            reached.push_back(node);
            if (node->GetType() == ENodeKind::BR) break;
        }
        for (auto it = reached.rbegin(); it != reached.rend(); ++it) {
            SFresh start;
            Run(EStep::Visit, *it, start.set, start.slot);
        }
        // A BREAK goes on after its loop: it is complete once the loop is.
        for (CProduction* node : m_sBreaks) {
            CProduction* loop = static_cast<CProduction_BR*>(node)->GetLoop();
            if (loop != nullptr && loop->GetIsReady(ready::kNextSet)) ChangeReady(node);
        }
        m_sBreaks.clear();
        return true;
    });
}

void CVisitorCompNextSet::TakeFirst(CProduction* node, CBSet& set, int32_t& slot, SOwnStart)
{
    Traced("CVisitorCompNextSet::TakeFirst", trace::kMethod, [&] {
        set.Unite(*node->GetFirstSet());
        const int32_t skip = node->GetSkipSym();
        if (skip != kNoSkip) slot = skip;
    });
}

void CVisitorCompNextSet::TakeFirst(CProduction* node, CBSet& set, int32_t& slot, SFollowing)
{
    Traced("CVisitorCompNextSet::TakeFirst", trace::kMethod, [&] {
        if (!node->GetIsReady(ready::kNextSet)) throw CWhatErrorInternal("follow set not ready");
        set.Unite(node->GetFollowSet());
        const int32_t skip = node->GetFollowSkipSym();
        if (skip != kNoSkip) slot = skip;
    });
}

void CVisitorCompNextSet::TakeEntry(CProduction* node, CBSet& set, int32_t& slot)
{
    // Most nodes are met here once per walk: their sets are united directly,
    // since sharing the union costs more than one union does. A node met
    // again from inside its own body (each branch of a loop ends by coming
    // back to it) has the union built once and shared.
    const bool own = m_sVisited.Contains(node);
    auto found = own ? m_entries.try_emplace(node).first : m_entries.end();
    if (!own || !found->second.met) {
        if (own) found->second.met = true;
        TakeFirst(node, set, slot, SOwnStart{});
        TakeFirst(node, set, slot, SFollowing{});
        return;
    }
    SEntry& entry = found->second;
    if (!entry.built) {
        SFresh united;
        TakeFirst(node, united.set, united.slot, SOwnStart{});
        TakeFirst(node, united.set, united.slot, SFollowing{});
        // The copy shares a wide union, so that every set it goes into holds
        // the one block instead of uniting its words again.
        entry.set = CBSet(united.set);
        entry.slot = united.slot;
        entry.built = true;
    }
    set.Unite(entry.set);
    if (entry.slot != kNoSkip) slot = entry.slot;
}

void CVisitorCompNextSet::SetFollow(CProduction* node, const CBSet& set, int32_t slot)
{
    Traced("CVisitorCompNextSet::SetFollow", trace::kMethod, [&] {
        if (node == nullptr) return;
        m_entries.erase(node);
        node->FollowSetUnite(set);
        if (slot != kNoSkip && !node->SetFollowSkipSym(slot) && m_pErrorData != nullptr) {
            m_pErrorData->AddError(GetErrorTextWithParam(kMsgSkipNodesFollowing, nullptr),
                                   node->GetName(), 0, 0, kDefaultDgnField, kDgnPageGrammar,
                                   kDgnLevelError, kMsgSkipNodesFollowing, EHlpCtxKind::None);
        }
    });
}

void CVisitorCompNextSet::ChangeReady(CProduction* node)
{
    Traced("CVisitorCompNextSet::ChangeReady", trace::kMethod, [&] {
        if (node == nullptr || node->GetIsReady(ready::kNextSet)) return;
        node->SetIsReady(ready::kNextSet);
        *m_pChanged = true;
    });
}

// One entry of the walk's stack: a node's visit or one of its forward
// walks, with the point where it goes on once the entry it waits for has
// answered. What it yields goes into `set` and `slot`, which belong to the
// entry below or to the walk's caller; `ownSet` and `ownSlot` are what the
// entry's own inner walks write into. Entries are kept for the next walks,
// so that a walk allocates nothing once the stack has been as deep before.
struct CVisitorCompNextSet::SFrame {
    CProduction* node = nullptr;  // borrowed
    CBSet* set = nullptr;         // borrowed; receives the tokens the entry meets
    int32_t* slot = nullptr;      // borrowed; receives the skip symbol that wins
    CBSet ownSet;
    int32_t ownSlot = kNoSkip;
    std::size_t branchBegin = 0;  // the node's branches in `m_branches`, listed by this entry
    std::size_t branch = 0;       // the next of them to walk
    std::size_t branchEnd = 0;
    EStep step = EStep::Visit;
    EResume resume = EResume::Start;
    bool ok = true;
    bool nextOk = false;
    bool wasReady = false;
    std::optional<CRaisedLoop> raised;  // the loop a forward walk left, raised while it goes on
    std::optional<CAnalysisWalkGuard> level;  // one level of the walk, as a recursion counted it
};

bool CVisitorCompNextSet::Run(EStep step, CProduction* node, CBSet& set, int32_t& slot)
{
    // The walk goes one entry deeper where a visit used to call the next, but
    // the entries live on the heap, so neither the length of a rule nor the
    // nesting of its structures and called rules costs the thread's stack.
    // The nodes are met in the same order as by a recursion.
    struct SUnwind {
        CVisitorCompNextSet& walk;
        std::size_t base;
        std::size_t branchBase;
        // Entries left by an exception hold raised loop counts and levels.
        ~SUnwind()
        {
            while (walk.m_depth > base) walk.Pop();
            walk.m_branches.resize(branchBase);
        }
        SUnwind(const SUnwind&) = delete;
        SUnwind& operator=(const SUnwind&) = delete;
    } unwind{*this, m_depth, m_branches.size()};
    Push(step, node, &set, &slot);
    while (m_depth > unwind.base) Step(*m_frames[m_depth - 1]);
    return m_answer;
}

void CVisitorCompNextSet::Push(EStep step, CProduction* node, CBSet* set, int32_t* slot)
{
    if (m_depth == m_frames.size()) m_frames.push_back(std::make_unique<SFrame>());
    SFrame& frame = *m_frames[m_depth];
    frame.node = node;
    frame.set = set;
    frame.slot = slot;
    // A fresh set, as a cleared one keeps its width and would widen what it goes into.
    frame.ownSet = CBSet();
    frame.ownSlot = kNoSkip;
    frame.step = step;
    frame.resume = EResume::Start;
    frame.ok = true;
    frame.nextOk = false;
    frame.wasReady = false;
    if (step == EStep::Visit) frame.level.emplace();
    ++m_depth;
}

void CVisitorCompNextSet::Pop()
{
    SFrame& frame = *m_frames[m_depth - 1];
    frame.raised.reset();
    frame.level.reset();
    --m_depth;
}

void CVisitorCompNextSet::Answer(bool answer)
{
    m_answer = answer;
    Pop();
}

void CVisitorCompNextSet::Step(SFrame& frame)
{
    switch (frame.step) {
    case EStep::Next:
        StepNext(frame);
        return;
    case EStep::NextWithBody:
        StepNextWithBody(frame);
        return;
    case EStep::Visit:
        break;
    }
    CProduction* node = frame.node;
    switch (node->GetType()) {
    case ENodeKind::Link:
        Traced("CVisitorCompNextSet::Visit(CProduction_LINK*", trace::kMethod, [&] {
            TakeFirst(node, *frame.set, *frame.slot, SOwnStart{});
            if (node->IsNullableGraph()) TakeFirst(node, *frame.set, *frame.slot, SFollowing{});
        });
        Answer(node->GetIsReady(ready::kNextSet));
        return;
    case ENodeKind::T:
        StepTerminal(frame);
        return;
    case ENodeKind::ANY:
        StepAny(frame);
        return;
    case ENodeKind::SKIP:
        StepSkip(frame);
        return;
    case ENodeKind::SEM:
        StepAction(frame);
        return;
    case ENodeKind::BR:
        Traced("CVisitorCompNextSet::Visit(CProduction_BR*", trace::kMethod, [&] {
            TakeFirst(node, *frame.set, *frame.slot, SOwnStart{});
            if (node->GetIsReady(ready::kNextSet)) {
                if (node->IsNullableNode()) TakeFirst(node, *frame.set, *frame.slot, SFollowing{});
            } else {
                m_sBreaks.insert(node);
            }
        });
        Answer(true);
        return;
    case ENodeKind::NT:
        StepCall(frame);
        return;
    case ENodeKind::OPT:
    case ENodeKind::OREP:
    case ENodeKind::COND:
        StepLikeOption(frame);
        return;
    case ENodeKind::REP:
        if (node->IsNullableNode())
            StepLikeOption(frame);
        else
            StepLikeRepetition(frame);
        return;
    case ENodeKind::COUNT:
        if (static_cast<CProduction_COUNT*>(node)->GetMinLoopCount() != 0 &&
            !node->IsNullableNode())
            StepLikeRepetition(frame);
        else
            StepLikeOption(frame);
        return;
    case ENodeKind::ALT:
    case ENodeKind::IF:
        StepBranches(frame);
        return;
    default:
        Traced("CVisitorCompNextSet::Visit(CProduction*", trace::kMethod, [] {});
        Answer(true);
        return;
    }
}

void CVisitorCompNextSet::StepNext(SFrame& frame)
{
    CProduction* node = frame.node;
    if (frame.resume == EResume::Start) {
        Traced("CVisitorCompNextSet::Next", trace::kMethod, [&] {
            if (node == nullptr) return Answer(false);
            // A node met again closes a cycle through a loop or a call.
            if (!m_sVisited.Insert(node)) return Answer(node->GetIsReady(ready::kNextSet));
            CProduction* successor = node->GetNextSibling();
            const bool leavesSequence = successor == nullptr;
            if (leavesSequence) successor = node->GetFollow();
            if (successor == nullptr) return Answer(true);
            // Reached from the end of its own body, a loop may end.
            frame.raised.emplace(leavesSequence ? successor : nullptr);
            frame.resume = EResume::AfterNext;
            Push(EStep::Visit, successor, frame.set, frame.slot);
        });
        return;
    }
    frame.raised.reset();
    const bool ok = m_answer;
    SetFollow(node, *frame.set, *frame.slot);
    if (!ok) *m_pAllReady = false;
    Answer(ok);
}

void CVisitorCompNextSet::StepNextWithBody(SFrame& frame)
{
    CProduction* node = frame.node;
    switch (frame.resume) {
    case EResume::Start:
        Traced("CVisitorCompNextSet::Next", trace::kMethod, [&] {
            if (node == nullptr) return Answer(false);
            frame.wasReady = node->GetIsReady(ready::kNextSet);
            if (m_sVisited.Contains(node)) return Answer(frame.wasReady);
            frame.resume = EResume::AfterNext;
            Push(EStep::Next, node, frame.set, frame.slot);
        });
        return;
    case EResume::AfterNext:
        frame.nextOk = m_answer;
        // Walks that come back to the node through its body find it ready.
        if (frame.nextOk) node->SetIsReady(ready::kNextSet);
        SetFollow(node, *frame.set, *frame.slot);
        if (node->GetFirstChild() != nullptr) {
            frame.resume = EResume::AfterBody;
            Push(EStep::Visit, node->GetFirstChild(), frame.set, frame.slot);
            return;
        }
        m_answer = true;
        [[fallthrough]];
    case EResume::AfterBody:
    default: {
        const bool bodyOk = m_answer;
        if (!bodyOk)
            node->ResetIsReady(ready::kNextSet);
        else if (!frame.wasReady)
            *m_pChanged = true;
        if (frame.nextOk && bodyOk) return Answer(true);
        *m_pAllReady = false;
        return Answer(false);
    }
    }
}

void CVisitorCompNextSet::StepTerminal(SFrame& frame)
{
    auto* node = static_cast<CProduction_T*>(frame.node);
    if (frame.resume == EResume::Start) {
        Traced("CVisitorCompNextSet::Visit(CProduction_T*", trace::kMethod, [] {});
        frame.resume = EResume::AfterNext;
        Push(EStep::Next, node, &frame.ownSet, &frame.ownSlot);
        return;
    }
    const bool ok = m_answer;
    if (ok) {
        node->NextSetUnite(frame.ownSet);
        if (frame.ownSlot != kNoSkip) node->SetNextSkipSym(frame.ownSlot);
        ChangeReady(node);
    }
    frame.set->Add(node->GetSym());
    Answer(ok);
}

void CVisitorCompNextSet::StepAny(SFrame& frame)
{
    auto* node = static_cast<CProduction_ANY*>(frame.node);
    if (frame.resume == EResume::Start) {
        Traced("CVisitorCompNextSet::Visit(CProduction_ANY*", trace::kMethod, [] {});
        frame.resume = EResume::AfterNext;
        Push(EStep::Next, node, &frame.ownSet, &frame.ownSlot);
        return;
    }
    const bool ok = m_answer;
    frame.set->Add(morva::kTokenAny);
    if (ok) {
        node->NextSetUnite(frame.ownSet);
        if (frame.ownSlot != kNoSkip) node->SetNextSkipSym(frame.ownSlot);
        node->SkipSetUnite(frame.ownSet);
        ChangeReady(node);
    }
    frame.set->Unite(*node->GetFirstSet());
    Answer(ok);
}

void CVisitorCompNextSet::StepSkip(SFrame& frame)
{
    auto* node = static_cast<CProduction_SKIP*>(frame.node);
    if (frame.resume == EResume::Start) {
        Traced("CVisitorCompNextSet::Visit(CProduction_SKIP*", trace::kMethod,
               [&] { node->AddSkipFollowSet(); });
        frame.resume = EResume::AfterNext;
        Push(EStep::Next, node, &frame.ownSet, &frame.ownSlot);
        return;
    }
    const bool ok = m_answer;
    *frame.slot = node->GetSym();
    if (ok) {
        node->SkipSetUnite(frame.ownSet);
        ChangeReady(node);
    }
    Answer(ok);
}

void CVisitorCompNextSet::StepAction(SFrame& frame)
{
    CProduction* node = frame.node;
    if (frame.resume == EResume::Start) {
        Traced("CVisitorCompNextSet::Visit(CProduction_SEM*", trace::kMethod, [&] {
            TakeFirst(node, *frame.set, *frame.slot, SOwnStart{});
            if (node->GetIsReady(ready::kNextSet)) {
                TakeFirst(node, *frame.set, *frame.slot, SFollowing{});
                return Answer(true);
            }
            frame.resume = EResume::AfterNext;
            Push(EStep::Next, node, frame.set, frame.slot);
        });
        return;
    }
    if (!m_answer) return Answer(false);
    node->SetIsReady(ready::kNextSet);
    Answer(true);
}

void CVisitorCompNextSet::StepCall(SFrame& frame)
{
    CProduction* node = frame.node;
    CBSet& set = *frame.set;
    int32_t& slot = *frame.slot;
    if (frame.resume == EResume::Start) {
        Traced(node->IsInclusion() ? "CVisitorCompNextSet::Visit(CProduction_INCL*"
                                   : "CVisitorCompNextSet::Visit(CProduction_NT*",
               trace::kMethod, [&] {
                   TakeFirst(node, set, slot, SOwnStart{});
                   if (node->GetIsReady(ready::kNextSet)) {
                       if (node->IsNullableNode()) TakeFirst(node, set, slot, SFollowing{});
                       return Answer(true);
                   }
                   frame.resume = EResume::AfterNext;
                   Push(EStep::NextWithBody, node, &frame.ownSet, &frame.ownSlot);
               });
        return;
    }
    if (m_answer) {
        if (node->IsNullableNode()) {
            set.Unite(node->GetFollowSet());
            if (frame.ownSlot != kNoSkip) {
                slot = frame.ownSlot;
                SetFollow(node, CBSet(), frame.ownSlot);
            }
        }
        auto* call = static_cast<CProduction_NT*>(node);
        call->NextSetUnite(node->GetFollowSet());
        call->SetNextSkipSym(node->GetFollowSkipSym());
        ChangeReady(node);
    }
    Answer(node->GetIsReady(ready::kNextSet));
}

void CVisitorCompNextSet::StepLikeOption(SFrame& frame)
{
    CProduction* node = frame.node;
    CBSet& set = *frame.set;
    int32_t& slot = *frame.slot;
    if (frame.resume == EResume::Start) {
        Traced(VisitName(node), trace::kMethod, [&] {
            if (node->GetIsReady(ready::kNextSet)) {
                TakeEntry(node, set, slot);
                return Answer(true);
            }
            TakeFirst(node, set, slot, SOwnStart{});
            frame.resume = EResume::AfterNext;
            Push(EStep::NextWithBody, node, &frame.ownSet, &frame.ownSlot);
        });
        return;
    }
    if (!m_answer) return Answer(false);
    TakeFirst(node, set, slot, SFollowing{});
    node->SetIsReady(ready::kNextSet);
    *m_pChanged = true;
    Answer(true);
}

void CVisitorCompNextSet::StepLikeRepetition(SFrame& frame)
{
    CProduction* node = frame.node;
    if (frame.resume == EResume::Start) {
        Traced(VisitName(node), trace::kMethod, [&] {
            TakeFirst(node, *frame.set, *frame.slot, SOwnStart{});
            frame.wasReady = node->GetIsReady(ready::kNextSet);
            // Walked every time: what its body reaches may change while the loop is ready.
            frame.resume = EResume::AfterNext;
            Push(EStep::NextWithBody, node, &frame.ownSet, &frame.ownSlot);
        });
        return;
    }
    if (!m_answer) return Answer(false);
    node->SetIsReady(ready::kNextSet);
    if (!frame.wasReady) *m_pChanged = true;
    Answer(true);
}

void CVisitorCompNextSet::StepBranches(SFrame& frame)
{
    CProduction* node = frame.node;
    switch (frame.resume) {
    case EResume::Start:
        Traced(VisitName(node), trace::kMethod, [&] {
            TakeFirst(node, *frame.set, *frame.slot, SOwnStart{});
            if (node->GetIsReady(ready::kNextSet)) {
                if (node->IsNullableNode()) TakeFirst(node, *frame.set, *frame.slot, SFollowing{});
                return Answer(true);
            }
            frame.branchBegin = m_branches.size();
            frame.branch = frame.branchBegin;
            ForEachChildChain(node, [&](CProduction* chain) { m_branches.push_back(chain); });
            frame.branchEnd = m_branches.size();
            frame.resume = EResume::AfterNext;
            Push(EStep::Next, node, &frame.ownSet, &frame.ownSlot);
        });
        return;
    case EResume::AfterNext:
        if (m_answer)
            node->SetIsReady(ready::kNextSet);
        else
            frame.ok = false;
        break;
    case EResume::AfterBody:
    default:
        if (!m_answer)
            frame.ok = false;
        else if (node->IsNullableNode())
            SetFollow(node, frame.ownSet, frame.ownSlot);
        ++frame.branch;
        break;
    }
    if (frame.branch != frame.branchEnd) {
        // Each branch starts from nothing.
        frame.ownSet = CBSet();
        frame.ownSlot = kNoSkip;
        frame.resume = EResume::AfterBody;
        Push(EStep::Visit, m_branches[frame.branch], &frame.ownSet, &frame.ownSlot);
        return;
    }
    // The branches listed last are this entry's: every entry above has ended.
    m_branches.resize(frame.branchBegin);
    if (node->IsNullableNode()) TakeFirst(node, *frame.set, *frame.slot, SFollowing{});
    if (!frame.ok) {
        node->ResetIsReady(ready::kNextSet);
        *m_pAllReady = false;
        return Answer(false);
    }
    *m_pChanged = true;  // not ready before: it became ready in this visit
    Answer(true);
}

const char* CVisitorCompNextSet::VisitName(const CProduction* node)
{
    switch (node->GetType()) {
    case ENodeKind::OPT:
        return "CVisitorCompNextSet::Visit(CProduction_OPT*";
    case ENodeKind::OREP:
        return "CVisitorCompNextSet::Visit(CProduction_OREP*";
    case ENodeKind::COND:
        return "CVisitorCompNextSet::Visit(CProduction_COND*";
    case ENodeKind::REP:
        return "CVisitorCompNextSet::Visit(CProduction_REP*";
    case ENodeKind::COUNT:
        return "CVisitorCompNextSet::Visit(CProduction_COUNT*";
    case ENodeKind::ALT:
        return "CVisitorCompNextSet::Visit(CProduction_ALT*";
    default:
        return "CVisitorCompNextSet::Visit(CProduction_IF*";
    }
}

bool CVisitorCompNextSet::Next(CProduction* node, CBSet& set, int32_t& slot, CProduction_LINK*)
{
    return Run(EStep::Next, node, set, slot);
}

bool CVisitorCompNextSet::Next(CProduction* node, CBSet& set, int32_t& slot, CProduction_LINK*,
                               SWithBody)
{
    return Run(EStep::NextWithBody, node, set, slot);
}

// A visit asked from outside the walk starts a walk of its own from the node.
bool CVisitorCompNextSet::Visit(CProduction* node, CBSet& set, int32_t& slot, CProduction_LINK*)
{
    return Run(EStep::Visit, node, set, slot);
}

bool CVisitorCompNextSet::Visit(CProduction_LINK* node, CBSet& set, int32_t& slot,
                                CProduction_LINK*)
{
    return Run(EStep::Visit, node, set, slot);
}

bool CVisitorCompNextSet::Visit(CProduction_T* node, CBSet& set, int32_t& slot, CProduction_LINK*)
{
    return Run(EStep::Visit, node, set, slot);
}

bool CVisitorCompNextSet::Visit(CProduction_ANY* node, CBSet& set, int32_t& slot, CProduction_LINK*)
{
    return Run(EStep::Visit, node, set, slot);
}

bool CVisitorCompNextSet::Visit(CProduction_SKIP* node, CBSet& set, int32_t& slot,
                                CProduction_LINK*)
{
    return Run(EStep::Visit, node, set, slot);
}

bool CVisitorCompNextSet::Visit(CProduction_SEM* node, CBSet& set, int32_t& slot, CProduction_LINK*)
{
    return Run(EStep::Visit, node, set, slot);
}

bool CVisitorCompNextSet::Visit(CProduction_BR* node, CBSet& set, int32_t& slot, CProduction_LINK*)
{
    return Run(EStep::Visit, node, set, slot);
}

bool CVisitorCompNextSet::Visit(CProduction_NT* node, CBSet& set, int32_t& slot, CProduction_LINK*)
{
    return Run(EStep::Visit, node, set, slot);
}

bool CVisitorCompNextSet::Visit(CProduction_INCL* node, CBSet& set, int32_t& slot,
                                CProduction_LINK*)
{
    return Run(EStep::Visit, node, set, slot);
}

bool CVisitorCompNextSet::Visit(CProduction_OPT* node, CBSet& set, int32_t& slot, CProduction_LINK*)
{
    return Run(EStep::Visit, node, set, slot);
}

bool CVisitorCompNextSet::Visit(CProduction_OREP* node, CBSet& set, int32_t& slot,
                                CProduction_LINK*)
{
    return Run(EStep::Visit, node, set, slot);
}

bool CVisitorCompNextSet::Visit(CProduction_COND* node, CBSet& set, int32_t& slot,
                                CProduction_LINK*)
{
    return Run(EStep::Visit, node, set, slot);
}

bool CVisitorCompNextSet::Visit(CProduction_REP* node, CBSet& set, int32_t& slot, CProduction_LINK*)
{
    return Run(EStep::Visit, node, set, slot);
}

bool CVisitorCompNextSet::Visit(CProduction_COUNT* node, CBSet& set, int32_t& slot,
                                CProduction_LINK*)
{
    return Run(EStep::Visit, node, set, slot);
}

bool CVisitorCompNextSet::Visit(CProduction_ALT* node, CBSet& set, int32_t& slot, CProduction_LINK*)
{
    return Run(EStep::Visit, node, set, slot);
}

bool CVisitorCompNextSet::Visit(CProduction_IF* node, CBSet& set, int32_t& slot, CProduction_LINK*)
{
    return Run(EStep::Visit, node, set, slot);
}

namespace {
// The nodes below `head`, each once: sequences, bodies, alternatives and
// branches, never the rules that calls lead to. An explicit stack, so that
// any nesting costs no recursion.
std::size_t CountNodes(CProduction_LINK* head)
{
    std::size_t count = 0;
    std::vector<CProduction*> pending;
    if (head->GetFirstChild() != nullptr) pending.push_back(head->GetFirstChild());
    while (!pending.empty()) {
        CProduction* node = pending.back();
        pending.pop_back();
        ++count;
        if (node->GetNextSibling() != nullptr) pending.push_back(node->GetNextSibling());
        ForEachChildChain(node, [&](CProduction* chain) { pending.push_back(chain); });
    }
    return count;
}
}  // namespace

std::size_t NextSetSweepBound(const std::vector<CProduction_LINK*>& rules, std::size_t tokenCount)
{
    return Traced("visitorcompnextset.cpp: NextSetSweepBound", trace::kMethod, [&] {
        std::size_t nodes = 0;
        for (CProduction_LINK* head : rules)
            if (head != nullptr) nodes += 1 + CountNodes(head);
        return nodes * (tokenCount + 1) + limits::kNextSetSweepMargin;
    });
}

bool CompAllNextSets(const std::vector<CProduction_LINK*>& rules, CMVErrorData* diagnostics,
                     const std::function<bool()>& progressStep, std::size_t maxSweeps,
                     CCompilerProgressAbstr* progress)
{
    return Traced("visitorcompnextset.cpp: CompAllNextSets", trace::kMethod, [&] {
        bool changed = true;
        bool allReady = false;
        CVisitorCompNextSet visitor(diagnostics, &changed, &allReady);
        visitor.SetProgress(progress);
        std::size_t sweeps = 0;
        while (changed && !allReady) {
            if (sweeps == maxSweeps) {
                // A grammar whose sets never settle fails its compilation
                // instead of keeping the compiler busy for good.
                if (diagnostics != nullptr) {
                    diagnostics->AddError(utl::LimitText("too many next-set sweeps", maxSweeps), "",
                                          0, 0, kDefaultDgnField, kDgnPageCompile, kDgnLevelError,
                                          0, EHlpCtxKind::None);
                }
                return false;
            }
            ++sweeps;
            changed = false;
            allReady = true;
            for (CProduction_LINK* head : rules) visitor(head);
            if (progressStep && !progressStep()) return false;
        }
        return true;
    });
}
