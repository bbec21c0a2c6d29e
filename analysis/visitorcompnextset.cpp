#include "analysis/visitorcompnextset.h"

#include <string>
#include <vector>

#include "analysis/analysisnesting.h"
#include "analysis/raisedloop.h"
#include "foundation/bset.h"
#include "foundation/limits.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/stackguard.h"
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
        m_sVisited.clear();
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
            VisitNode(*it, start.set, start.slot, head);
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

bool CVisitorCompNextSet::VisitNode(CProduction* node, CBSet& set, int32_t& slot,
                                    CProduction_LINK* head)
{
    return AnalysisWalkLevel([&] { return node->Accept(*this, set, slot, head); });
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
    const bool own = m_sVisited.count(node) != 0;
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

bool CVisitorCompNextSet::Next(CProduction* node, CBSet& set, int32_t& slot, CProduction_LINK* head)
{
    return Traced("CVisitorCompNextSet::Next", trace::kMethod, [&] {
        if (node == nullptr) return false;
        // A node met again closes a cycle through a loop or a call.
        if (!m_sVisited.insert(node).second) return node->GetIsReady(ready::kNextSet);
        CProduction* successor = node->GetNextSibling();
        const bool leavesSequence = successor == nullptr;
        if (leavesSequence) successor = node->GetFollow();
        bool ok = true;
        if (successor != nullptr) {
            {
                // Reached from the end of its own body, a loop may end.
                CRaisedLoop raised(leavesSequence ? successor : nullptr);
                ok = VisitNode(successor, set, slot, head);
            }
            SetFollow(node, set, slot);
        }
        if (!ok) *m_pAllReady = false;
        return ok;
    });
}

bool CVisitorCompNextSet::Next(CProduction* node, CBSet& set, int32_t& slot, CProduction_LINK* head,
                               SWithBody)
{
    return Traced("CVisitorCompNextSet::Next", trace::kMethod, [&] {
        if (node == nullptr) return false;
        const bool wasReady = node->GetIsReady(ready::kNextSet);
        if (m_sVisited.count(node) != 0) return wasReady;
        const bool nextOk = Next(node, set, slot, head);
        // Walks that come back to the node through its body find it ready.
        if (nextOk) node->SetIsReady(ready::kNextSet);
        SetFollow(node, set, slot);
        bool bodyOk = true;
        if (node->GetFirstChild() != nullptr)
            bodyOk = VisitNode(node->GetFirstChild(), set, slot, head);
        if (!bodyOk)
            node->ResetIsReady(ready::kNextSet);
        else if (!wasReady)
            *m_pChanged = true;
        if (nextOk && bodyOk) return true;
        *m_pAllReady = false;
        return false;
    });
}

bool CVisitorCompNextSet::Visit(CProduction*, CBSet&, int32_t&, CProduction_LINK*)
{
    return Traced("CVisitorCompNextSet::Visit(CProduction*", trace::kMethod, [] { return true; });
}

bool CVisitorCompNextSet::Visit(CProduction_LINK* node, CBSet& set, int32_t& slot,
                                CProduction_LINK*)
{
    return Traced("CVisitorCompNextSet::Visit(CProduction_LINK*", trace::kMethod, [&] {
        TakeFirst(node, set, slot, SOwnStart{});
        if (node->IsNullableGraph()) TakeFirst(node, set, slot, SFollowing{});
        return node->GetIsReady(ready::kNextSet);
    });
}

bool CVisitorCompNextSet::Visit(CProduction_T* node, CBSet& set, int32_t&, CProduction_LINK* head)
{
    return Traced("CVisitorCompNextSet::Visit(CProduction_T*", trace::kMethod, [&] {
        SFresh after;
        const bool ok = Next(node, after.set, after.slot, head);
        if (ok) {
            node->NextSetUnite(after.set);
            if (after.slot != kNoSkip) node->SetNextSkipSym(after.slot);
            ChangeReady(node);
        }
        set.Add(node->GetSym());
        return ok;
    });
}

bool CVisitorCompNextSet::Visit(CProduction_ANY* node, CBSet& set, int32_t&, CProduction_LINK* head)
{
    return Traced("CVisitorCompNextSet::Visit(CProduction_ANY*", trace::kMethod, [&] {
        SFresh after;
        const bool ok = Next(node, after.set, after.slot, head);
        set.Add(morva::kTokenAny);
        if (ok) {
            node->NextSetUnite(after.set);
            if (after.slot != kNoSkip) node->SetNextSkipSym(after.slot);
            node->SkipSetUnite(after.set);
            ChangeReady(node);
        }
        set.Unite(*node->GetFirstSet());
        return ok;
    });
}

bool CVisitorCompNextSet::Visit(CProduction_SKIP* node, CBSet&, int32_t& slot,
                                CProduction_LINK* head)
{
    return Traced("CVisitorCompNextSet::Visit(CProduction_SKIP*", trace::kMethod, [&] {
        node->AddSkipFollowSet();
        SFresh after;
        const bool ok = Next(node, after.set, after.slot, head);
        slot = node->GetSym();
        if (ok) {
            node->SkipSetUnite(after.set);
            ChangeReady(node);
        }
        return ok;
    });
}

bool CVisitorCompNextSet::Visit(CProduction_SEM* node, CBSet& set, int32_t& slot,
                                CProduction_LINK* head)
{
    return Traced("CVisitorCompNextSet::Visit(CProduction_SEM*", trace::kMethod, [&] {
        TakeFirst(node, set, slot, SOwnStart{});
        if (node->GetIsReady(ready::kNextSet)) {
            TakeFirst(node, set, slot, SFollowing{});
            return true;
        }
        if (!Next(node, set, slot, head)) return false;
        node->SetIsReady(ready::kNextSet);
        return true;
    });
}

bool CVisitorCompNextSet::Visit(CProduction_BR* node, CBSet& set, int32_t& slot, CProduction_LINK*)
{
    return Traced("CVisitorCompNextSet::Visit(CProduction_BR*", trace::kMethod, [&] {
        TakeFirst(node, set, slot, SOwnStart{});
        if (node->GetIsReady(ready::kNextSet)) {
            if (node->IsNullableNode()) TakeFirst(node, set, slot, SFollowing{});
        } else {
            m_sBreaks.insert(node);
        }
        return true;
    });
}

bool CVisitorCompNextSet::VisitCall(CProduction_NT* node, CBSet& set, int32_t& slot,
                                    CProduction_LINK* head)
{
    TakeFirst(node, set, slot, SOwnStart{});
    if (node->GetIsReady(ready::kNextSet)) {
        if (node->IsNullableNode()) TakeFirst(node, set, slot, SFollowing{});
        return true;
    }
    SFresh after;
    if (Next(node, after.set, after.slot, head, SWithBody{})) {
        if (node->IsNullableNode()) {
            set.Unite(node->GetFollowSet());
            if (after.slot != kNoSkip) {
                slot = after.slot;
                SetFollow(node, CBSet(), after.slot);
            }
        }
        node->NextSetUnite(node->GetFollowSet());
        node->SetNextSkipSym(node->GetFollowSkipSym());
        ChangeReady(node);
    }
    return node->GetIsReady(ready::kNextSet);
}

bool CVisitorCompNextSet::Visit(CProduction_NT* node, CBSet& set, int32_t& slot,
                                CProduction_LINK* head)
{
    return Traced("CVisitorCompNextSet::Visit(CProduction_NT*", trace::kMethod,
                  [&] { return VisitCall(node, set, slot, head); });
}

bool CVisitorCompNextSet::Visit(CProduction_INCL* node, CBSet& set, int32_t& slot,
                                CProduction_LINK* head)
{
    return Traced("CVisitorCompNextSet::Visit(CProduction_INCL*", trace::kMethod,
                  [&] { return VisitCall(node, set, slot, head); });
}

bool CVisitorCompNextSet::VisitLikeOption(CProduction* node, CBSet& set, int32_t& slot,
                                          CProduction_LINK* head)
{
    if (node->GetIsReady(ready::kNextSet)) {
        TakeEntry(node, set, slot);
        return true;
    }
    TakeFirst(node, set, slot, SOwnStart{});
    SFresh after;
    if (!Next(node, after.set, after.slot, head, SWithBody{})) return false;
    TakeFirst(node, set, slot, SFollowing{});
    node->SetIsReady(ready::kNextSet);
    *m_pChanged = true;
    return true;
}

bool CVisitorCompNextSet::VisitLikeRepetition(CProduction* node, CBSet& set, int32_t& slot,
                                              CProduction_LINK* head)
{
    if (node->IsNullableNode()) return VisitLikeOption(node, set, slot, head);
    TakeFirst(node, set, slot, SOwnStart{});
    const bool wasReady = node->GetIsReady(ready::kNextSet);
    // Walked every time: what its body reaches may change while the loop is ready.
    SFresh after;
    if (!Next(node, after.set, after.slot, head, SWithBody{})) return false;
    node->SetIsReady(ready::kNextSet);
    if (!wasReady) *m_pChanged = true;
    return true;
}

bool CVisitorCompNextSet::Visit(CProduction_OPT* node, CBSet& set, int32_t& slot,
                                CProduction_LINK* head)
{
    return Traced("CVisitorCompNextSet::Visit(CProduction_OPT*", trace::kMethod,
                  [&] { return VisitLikeOption(node, set, slot, head); });
}

bool CVisitorCompNextSet::Visit(CProduction_OREP* node, CBSet& set, int32_t& slot,
                                CProduction_LINK* head)
{
    return Traced("CVisitorCompNextSet::Visit(CProduction_OREP*", trace::kMethod,
                  [&] { return VisitLikeOption(node, set, slot, head); });
}

bool CVisitorCompNextSet::Visit(CProduction_COND* node, CBSet& set, int32_t& slot,
                                CProduction_LINK* head)
{
    return Traced("CVisitorCompNextSet::Visit(CProduction_COND*", trace::kMethod,
                  [&] { return VisitLikeOption(node, set, slot, head); });
}

bool CVisitorCompNextSet::Visit(CProduction_REP* node, CBSet& set, int32_t& slot,
                                CProduction_LINK* head)
{
    return Traced("CVisitorCompNextSet::Visit(CProduction_REP*", trace::kMethod,
                  [&] { return VisitLikeRepetition(node, set, slot, head); });
}

bool CVisitorCompNextSet::Visit(CProduction_COUNT* node, CBSet& set, int32_t& slot,
                                CProduction_LINK* head)
{
    return Traced("CVisitorCompNextSet::Visit(CProduction_COUNT*", trace::kMethod, [&] {
        return node->GetMinLoopCount() != 0 ? VisitLikeRepetition(node, set, slot, head)
                                            : VisitLikeOption(node, set, slot, head);
    });
}

bool CVisitorCompNextSet::VisitBranches(CProduction* node,
                                        const std::vector<CProduction*>& branches, CBSet& set,
                                        int32_t& slot, CProduction_LINK* head)
{
    TakeFirst(node, set, slot, SOwnStart{});
    const bool wasReady = node->GetIsReady(ready::kNextSet);
    if (wasReady) {
        if (node->IsNullableNode()) TakeFirst(node, set, slot, SFollowing{});
        return true;
    }
    bool ok = true;
    SFresh after;
    if (Next(node, after.set, after.slot, head))
        node->SetIsReady(ready::kNextSet);
    else
        ok = false;
    for (CProduction* branch : branches) {
        SFresh start;
        if (!VisitNode(branch, start.set, start.slot, head))
            ok = false;
        else if (node->IsNullableNode())
            SetFollow(node, start.set, start.slot);
    }
    if (node->IsNullableNode()) TakeFirst(node, set, slot, SFollowing{});
    if (!ok) {
        node->ResetIsReady(ready::kNextSet);
        *m_pAllReady = false;
        return false;
    }
    *m_pChanged = true;  // not ready before: it became ready in this visit
    return true;
}

bool CVisitorCompNextSet::Visit(CProduction_ALT* node, CBSet& set, int32_t& slot,
                                CProduction_LINK* head)
{
    return Traced("CVisitorCompNextSet::Visit(CProduction_ALT*", trace::kMethod, [&] {
        std::vector<CProduction*> branches;
        ForEachChildChain(node, [&](CProduction* chain) { branches.push_back(chain); });
        return VisitBranches(node, branches, set, slot, head);
    });
}

bool CVisitorCompNextSet::Visit(CProduction_IF* node, CBSet& set, int32_t& slot,
                                CProduction_LINK* head)
{
    return Traced("CVisitorCompNextSet::Visit(CProduction_IF*", trace::kMethod, [&] {
        std::vector<CProduction*> branches;
        ForEachChildChain(node, [&](CProduction* chain) { branches.push_back(chain); });
        return VisitBranches(node, branches, set, slot, head);
    });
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
