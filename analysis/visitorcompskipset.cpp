/*
 * Walks one grammar rule at a time over an explicit stack of steps and copies into skip and
 * any-token nodes what the node before them could meet. The call operator makes the head the first
 * predecessor and hands the body to Walk, which takes the top step and lets Accept choose the
 * Visit. Visits answer through shared members: the two predecessor pointers, the step stack and
 * the go-on flag. The last step pushed runs first, so visits push in reverse of running order.
 * Next sets, follow sets and nullable flags are read here but not computed, so they must be set
 * beforehand.
 */
#include "analysis/visitorcompskipset.h"

#include <iterator>

#include "foundation/bset.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/trace.h"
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
constexpr int32_t kMsgCompetingSkip = 58;  // " contains competing SKIP nodes"
constexpr int32_t kNoSkipSymbol = -1;

// Whether the kind keeps a next set and a next skip symbol.
bool HasNextSet(const CProduction* node)
{
    // TakePredecessors asks this before it calls GetNextSkipSym() or GetNextSet(), so add a kind
    // here only if it keeps both.
    switch (node->GetType()) {
    case ENodeKind::Link:
    case ENodeKind::NT:
    case ENodeKind::T:
    case ENodeKind::SKIP:
    case ENodeKind::ANY:
        return true;
    default:
        return false;
    }
}
}  // namespace

// With null diagnostics the pass still writes the sets; a competing skip node is then passed over
// without a message.
CVisitorCompSkipSet::CVisitorCompSkipSet(CMVErrorData* diagnostics) : m_pErrorData(diagnostics) {}

CVisitorCompSkipSet::~CVisitorCompSkipSet() = default;

bool CVisitorCompSkipSet::operator()(CProduction_LINK* head)
{
    return Traced("CVisitorCompSkipSet::operator()", trace::kMethod, [&] {
        if (!TestContinue() || head == nullptr) return false;
        ++m_nRule;
        // Walk runs until the list is empty, so steps left by a walk that ended in an exception
        // would otherwise run in this rule.
        m_steps.clear();
        MarkWalked(head);
        head->SetNextSkipSym(head->GetSkipSym());
        if (CProduction_SKIP* leading = head->LeadingSkip())
            head->SetNextSkipSym(leading->GetSym());
        // Has to come after the next skip symbol is set, since it reads that symbol to decide
        // whether the head counts as a skip predecessor.
        TakePredecessors(head);
        if (head->GetFirstChild() != nullptr) Walk(head->GetFirstChild());
        return true;
    });
}

bool CVisitorCompSkipSet::HeadOnly(CProduction_LINK* head)
{
    return Traced("CVisitorCompSkipSet::operator()", trace::kMethod, [&] {
        if (!TestContinue() || head == nullptr) return false;
        // No skip node leads the rule: its own symbol is the one that counts.
        head->SetNextSkipSym(head->GetSkipSym());
        return true;
    });
}

void CVisitorCompSkipSet::Walk(CProduction* first)
{
    Traced("CVisitorCompSkipSet::Walk", trace::kMethod, [&] {
        // The steps still to take, the next on top: a visit puts the steps
        // of a structure's branches or a called rule's body on top of the
        // rest of its sequence, so neither nesting nor calls deepen the
        // stack.
        PushSequence(first);
        while (!m_steps.empty()) {
            // A copy, because the visit below may push steps and so move the vector's storage; for
            // the same reason the step is addressed again by index.
            const SStep step = m_steps.back();
            if (step.kind == EStep::kRestore) {
                m_steps.pop_back();
                m_pSkipPred = step.skipPred;
                m_pAnyPred = step.anyPred;
                continue;
            }
            if (step.kind == EStep::kAfterCall) {
                m_steps.pop_back();
                // A call that cannot be empty hides its body from what follows and becomes the
                // predecessor itself. A nullable call leaves the predecessors as they stood when
                // its body ended.
                if (!step.node->IsNullableNode()) TakePredecessors(step.node);
                continue;
            }
            if (step.node == nullptr) {
                m_steps.pop_back();
                continue;
            }
            // The sequence goes on after this node unless its visit says not.
            const std::size_t at = m_steps.size() - 1;
            // The sibling is stored before the visit, so the step already points past this node
            // when the steps pushed above it have run.
            m_steps[at].node = step.node->GetNextSibling();
            m_bGoOn = false;
            step.node->Accept(*this);
            // Clearing the node ends this sequence without touching steps the visit pushed: those
            // still run, and the emptied step is popped when it comes to the top again.
            if (!m_bGoOn) m_steps[at].node = nullptr;
        }
    });
}

void CVisitorCompSkipSet::PushSequence(CProduction* first)
{
    if (first != nullptr) m_steps.push_back({EStep::kSequence, first, nullptr, nullptr});
}

void CVisitorCompSkipSet::PushRestore()
{
    m_steps.push_back({EStep::kRestore, nullptr, m_pSkipPred, m_pAnyPred});
}

bool CVisitorCompSkipSet::MarkWalked(CProduction* call)
{
    std::size_t& walked = m_visitedCalls[call];
    // A node met for the first time gets the entry 0, which matches no rule because numbering
    // starts at 1. Raising the number for the next rule thus unmarks the old calls without
    // clearing the map.
    if (walked == m_nRule) return false;
    walked = m_nRule;
    return true;
}

bool CVisitorCompSkipSet::GoOn()
{
    // Walk reads this flag and ignores the value Visit returns, so a visit that returns true
    // without coming through here still ends its sequence.
    m_bGoOn = true;
    return true;
}

void CVisitorCompSkipSet::TakePredecessors(CProduction* node)
{
    const bool keepsNext = HasNextSet(node);
    // Both pointers are replaced together: a node followed by neither a skip node nor ANY clears
    // them, and one followed by both is stored in both.
    m_pSkipPred = keepsNext && node->GetNextSkipSym() != kNoSkipSymbol ? node : nullptr;
    m_pAnyPred = keepsNext && node->GetNextSet()->Contains(morva::kTokenAny) ? node : nullptr;
}

void CVisitorCompSkipSet::WalkBody(CProduction* node, bool restore)
{
    // The restore goes below the body and so runs after it. It is wanted where the body may be
    // passed over: the next sibling then sees the predecessors from before the structure.
    if (restore) PushRestore();
    PushSequence(node->GetFirstChild());
}

bool CVisitorCompSkipSet::Visit(CProduction*)
{
    return Traced("CVisitorCompSkipSet::Visit(CProduction*", trace::kMethod, [] { return false; });
}

bool CVisitorCompSkipSet::Visit(CProduction_LINK* node)
{
    return Traced("CVisitorCompSkipSet::Visit(CProduction_LINK*", trace::kMethod, [&] {
        // With no predecessor pending, the body has nothing to receive from this call and is not
        // entered.
        const bool pending = m_pSkipPred != nullptr || m_pAnyPred != nullptr;
        if (pending) PushSequence(node->GetFirstChild());
        return true;
    });
}

bool CVisitorCompSkipSet::Visit(CProduction_T* node)
{
    return Traced("CVisitorCompSkipSet::Visit(CProduction_T*", trace::kMethod, [&] {
        TakePredecessors(node);
        return GoOn();
    });
}

bool CVisitorCompSkipSet::Visit(CProduction_SKIP* node)
{
    return Traced("CVisitorCompSkipSet::Visit(CProduction_SKIP*", trace::kMethod, [&] {
        if (CProduction* pred = m_pSkipPred) {
            // Only the pointer's next skip symbol is compared. If it is 7 and two alternatives
            // begin with skip nodes for 7 and 9, the first passes and the second is reported at
            // the predecessor's position.
            if (pred->GetNextSkipSym() != node->GetSkipSym() && m_pErrorData != nullptr) {
                CProduction_LINK* rule = pred->GetParentLink();
                const int32_t position = pred->GetSourcePosition();
                m_pErrorData->AddError(GetErrorTextWithParam(kMsgCompetingSkip, nullptr),
                                       rule != nullptr ? rule->GetName() : pred->GetName(),
                                       position, position, kDefaultDgnField, kDgnPageGrammar,
                                       kDgnLevelError, kMsgCompetingSkip, EHlpCtxKind::Parse);
            }
            // The sets are joined even after a mismatch was reported.
            node->AltsSetUnite(*pred->GetNextSet());
            if (pred->IsNullableNode()) node->SkipSetUnite(pred->GetFollowSet());
        }
        TakePredecessors(node);
        return GoOn();
    });
}

bool CVisitorCompSkipSet::Visit(CProduction_ANY* node)
{
    return Traced("CVisitorCompSkipSet::Visit(CProduction_ANY*", trace::kMethod, [&] {
        if (CProduction* pred = m_pAnyPred) {
            node->AltsSetUnite(*pred->GetNextSet());
            // The predecessor was chosen because its next set holds ANY, so the union brings ANY
            // in and it must be removed afterwards. From {3, 5, ANY} the node gains 3 and 5.
            node->AltSetDelItem(morva::kTokenAny);
            if (pred->IsNullableNode()) node->SkipSetUnite(pred->GetFollowSet());
        }
        TakePredecessors(node);
        return GoOn();
    });
}

bool CVisitorCompSkipSet::Visit(CProduction_NT* node)
{
    return Traced("CVisitorCompSkipSet::Visit(CProduction_NT*", trace::kMethod, [&] {
        // A call met again in this rule's walk would walk the same rule again.
        if (!MarkWalked(node)) return false;
        const bool pending = m_pSkipPred != nullptr || m_pAnyPred != nullptr;
        // The called rule's body first, then the call takes the predecessors.
        m_steps.push_back({EStep::kAfterCall, node, nullptr, nullptr});
        if (pending && node->GetFirstChild() != nullptr) node->GetFirstChild()->Accept(*this);
        return GoOn();
    });
}

bool CVisitorCompSkipSet::Visit(CProduction_INCL* node)
{
    return Traced("CVisitorCompSkipSet::Visit(CProduction_INCL*", trace::kMethod, [&] {
        const bool pending = m_pSkipPred != nullptr || m_pAnyPred != nullptr;
        // An inclusion does not become a predecessor: whatever its body leaves pending is what the
        // next sibling sees.
        if (pending && node->GetFirstChild() != nullptr) node->GetFirstChild()->Accept(*this);
        return GoOn();
    });
}

bool CVisitorCompSkipSet::Visit(CProduction_SEM*)
{
    // The predecessors stay untouched, so a skip node behind a semantic action is still matched
    // with the node before the action.
    return Traced("CVisitorCompSkipSet::Visit(CProduction_SEM*", trace::kMethod,
                  [&] { return GoOn(); });
}

bool CVisitorCompSkipSet::Visit(CProduction_BR*)
{
    // What stands behind a jump is never reached.
    return Traced("CVisitorCompSkipSet::Visit(CProduction_BR*", trace::kMethod,
                  [] { return true; });
}

bool CVisitorCompSkipSet::Visit(CProduction_ALT* node)
{
    return Traced("CVisitorCompSkipSet::Visit(CProduction_ALT*", trace::kMethod, [&] {
        // Each alternative from the predecessors before the structure, the
        // first on top.
        for (auto it = std::make_reverse_iterator(node->end());
             it != std::make_reverse_iterator(node->begin()); ++it) {
            // The restore is pushed after its sequence and so runs before it. For alternatives A
            // and B the running order is restore, A, restore, B; the next sibling then sees what B
            // left.
            PushSequence(it->second);
            PushRestore();
        }
        return GoOn();
    });
}

bool CVisitorCompSkipSet::Visit(CProduction_OPT* node)
{
    return Traced("CVisitorCompSkipSet::Visit(CProduction_OPT*", trace::kMethod, [&] {
        WalkBody(node, true);
        return GoOn();
    });
}

bool CVisitorCompSkipSet::Visit(CProduction_OREP* node)
{
    return Traced("CVisitorCompSkipSet::Visit(CProduction_OREP*", trace::kMethod, [&] {
        WalkBody(node, true);
        return GoOn();
    });
}

bool CVisitorCompSkipSet::Visit(CProduction_COND* node)
{
    return Traced("CVisitorCompSkipSet::Visit(CProduction_COND*", trace::kMethod, [&] {
        WalkBody(node, true);
        return GoOn();
    });
}

bool CVisitorCompSkipSet::Visit(CProduction_REP* node)
{
    return Traced("CVisitorCompSkipSet::Visit(CProduction_REP*", trace::kMethod, [&] {
        // A body that cannot be empty runs at least once, so its last node rightly stays the
        // predecessor of what follows.
        WalkBody(node, node->IsNullableNode());
        return GoOn();
    });
}

bool CVisitorCompSkipSet::Visit(CProduction_COUNT* node)
{
    return Traced("CVisitorCompSkipSet::Visit(CProduction_COUNT*", trace::kMethod, [&] {
        // With a minimum of 2 and a body that cannot be empty, the body's predecessors carry on;
        // with a minimum of 0 the earlier ones come back.
        WalkBody(node, node->GetMinLoopCount() == 0 || node->IsNullableNode());
        return GoOn();
    });
}

bool CVisitorCompSkipSet::Visit(CProduction_IF* node)
{
    return Traced("CVisitorCompSkipSet::Visit(CProduction_IF*", trace::kMethod, [&] {
        // The else branch from the predecessors before the structure.
        if (node->GetElseBranch() != nullptr) {
            // Pushed first to run last: the IF branch starts from the predecessors as they are,
            // then the restore puts them back for the ELSE branch.
            PushSequence(node->GetElseBranch());
            PushRestore();
        }
        PushSequence(node->GetIfBranch());
        return GoOn();
    });
}
