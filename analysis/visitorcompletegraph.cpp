#include "analysis/visitorcompletegraph.h"

#include <iterator>
#include <utility>
#include <vector>

#include "foundation/bset.h"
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

CVisitorCompleteGraph::CVisitorCompleteGraph(CMVErrorData* diagnostics, bool complete)
    : m_pErrorData(diagnostics), m_bComplete(complete)
{}

CVisitorCompleteGraph::~CVisitorCompleteGraph() = default;

bool CVisitorCompleteGraph::operator()(CProduction_LINK* head)
{
    return Traced("CVisitorCompleteGraph::operator()", trace::kMethod, [&] {
        m_pParent = head;
        GenGraph(head->GetFirstChild(), head);
        return true;
    });
}

CProduction* CVisitorCompleteGraph::GenGraph(CProduction* first, CProduction_LINK* head)
{
    return Traced("CVisitorCompleteGraph::GenGraph", trace::kMethod, [&] {
        // The sequences under way, innermost last: a structure's visit notes
        // its branches, and they are walked on this stack of the heap before
        // the sequence around them goes on, in the order a walk into each
        // branch would take, so a rule's nesting costs no C++ stack.
        struct SWalk {
            SBranch branch;
            CProduction* next = nullptr;    // the node to visit next
            CProduction* actual = nullptr;  // node visited last
            CProduction* noted = nullptr;   // first node noted by the walk
            CProduction* raised = nullptr;  // the loop this walk raised; null: none
        };
        std::vector<SWalk> walks;
        // Every loop still raised is lowered, also when an exception passes.
        struct SLowered {
            std::vector<SWalk>& walks;
            ~SLowered()
            {
                for (SWalk& walk : walks)
                    if (walk.raised != nullptr) walk.raised->DecrLoopCount();
            }
        } lowered{walks};
        SWalk outer;
        outer.branch.owner = m_pParent;
        outer.next = first;
        outer.actual = m_pActual;
        walks.push_back(std::move(outer));
        m_branches.clear();
        for (;;) {
            SWalk& walk = walks.back();
            if (walk.branch.loop != nullptr && walk.raised == nullptr) {
                // Inside its own body a repetition counts as a loop that may
                // end, so the expected sets there include what follows the loop.
                walk.raised = walk.branch.loop;
                walk.raised->IncrLoopCount();
            }
            if (walk.next == nullptr) {
                if (walk.raised != nullptr) walk.raised->DecrLoopCount();
                walk.raised = nullptr;
                SWalk done = std::move(walk);
                walks.pop_back();
                if (walks.empty()) {
                    m_pParent = done.branch.owner;
                    m_pActual = done.actual;
                    return done.noted;
                }
                if (done.branch.table != nullptr &&
                    (done.branch.always || !done.branch.expected.IsEmpty()))
                    done.branch.table->AddAlternative(done.noted, done.branch.expected);
                continue;
            }
            CProduction* node = walk.next;
            walk.next = node->GetNextSibling();
            m_pParent = walk.branch.owner;
            m_pActual = walk.actual;
            node->Accept(*this, head);
            SWalk& visited = walks.back();
            visited.actual = m_pActual;
            if (visited.noted == nullptr) visited.noted = m_pActual;
            // The branches go on the stack last first, so the first is walked first.
            for (auto it = m_branches.rbegin(); it != m_branches.rend(); ++it) {
                SWalk branch;
                branch.branch = std::move(*it);
                branch.next = branch.branch.first;
                walks.push_back(std::move(branch));
            }
            m_branches.clear();
        }
    });
}

void CVisitorCompleteGraph::AddBranch(SBranch branch) { m_branches.push_back(std::move(branch)); }

bool CVisitorCompleteGraph::CompExpected(CBSet& result, CProduction* node, CProduction_LINK* head)
{
    return Traced("CVisitorCompleteGraph::CompExpected", trace::kMethod, [&] {
        result.Clear();
        const bool followDone = head != nullptr && head->GetIsReady(ready::kNextSet);
        if (node == nullptr) {
            if (!followDone) return false;
            result.Unite(head->GetFollowSet());
            const int32_t skip = head->GetSkipSym();
            if (skip != -1) result.Add(skip);
            return true;
        }
        result.Unite(*node->GetFirstSet());
        CProduction* passed = node;
        while (passed != nullptr && passed->IsNullableNode()) {
            result.Unite(passed->GetDbgFirstSet());
            passed = passed->GetNextSibling();
        }
        // An any-token node reads whatever else comes: what it took out of its
        // FIRST set for the other alternatives is still expected here.
        if (passed != nullptr && passed->GetType() == ENodeKind::ANY)
            result.Unite(passed->GetDbgFirstSet());
        const int32_t skip = node->GetSkipSym();
        if (skip != -1) result.Add(skip);
        if (node->IsNullableNextGraph() && followDone) {
            result.Unite(head->GetFollowSet());
            return true;
        }
        return false;
    });
}

void CVisitorCompleteGraph::CompleteBody(CProduction* node, bool asLoop)
{
    m_pActual = node;
    SBranch body;
    body.owner = node;
    body.first = node->GetFirstChild();
    body.loop = asLoop ? node : nullptr;
    AddBranch(std::move(body));
}

bool CVisitorCompleteGraph::Visit(CProduction* node, CProduction_LINK*)
{
    return Traced("CVisitorCompleteGraph::Visit(CProduction*", trace::kMethod, [&] {
        node->SetParent(m_pParent);
        return true;
    });
}

bool CVisitorCompleteGraph::Visit(CProduction_LINK* node, CProduction_LINK*)
{
    return Traced("CVisitorCompleteGraph::Visit(CProduction_LINK*", trace::kMethod, [&] {
        // A head never stands inside a sequence: this raises "parent is null".
        node->SetParent(nullptr);
        return true;
    });
}

bool CVisitorCompleteGraph::Visit(CProduction_ALT* node, CProduction_LINK* head)
{
    return Traced("CVisitorCompleteGraph::Visit(CProduction_ALT*", trace::kMethod, [&] {
        m_pActual = node;
        if (node->begin() == node->end()) return true;
        CProduction* first = node->begin()->second;
        if (first != nullptr) {
            if (CProduction_ANY* any = first->LeadingAny(true))
                node->FirstSetUnite(any->GetDbgFirstSet());
        }
        // Each alternative is walked after the visit and goes into the
        // table then; what it expects is known before, as no walk of one
        // alternative changes what another begins with.
        const auto walkAfter = [&](CProduction* chain, const CBSet& tokens, bool always) {
            SBranch branch;
            branch.owner = node;
            branch.first = chain;
            branch.table = node;
            branch.expected = tokens;
            branch.always = always;
            AddBranch(std::move(branch));
        };
        CBSet taken;
        CBSet expected;
        CProduction* empty = nullptr;
        for (auto it = std::next(node->begin()); it != node->end(); ++it) {
            CProduction* alternative = it->second;
            if (alternative->IsEmptyAlternative()) {
                empty = alternative;
                continue;
            }
            CompExpected(expected, alternative, head);
            // An alternative that jumps before it reads is taken on the jump
            // symbol, and at the end of the input.
            for (int32_t jump : {morva::kTokenBreak, morva::kTokenExitOk, morva::kTokenExitErr}) {
                if (alternative->HasDirectBreak(jump, 0)) {
                    expected.Add(jump);
                    expected.Add(morva::kTokenEps);
                    break;
                }
            }
            expected.Subtract(taken);
            taken.Unite(expected);
            // An alternative whose tokens the earlier ones took stays out of
            // the table: registering it with no token would make it the EPS
            // entry and catch every token no alternative expects.
            walkAfter(alternative, expected, false);
        }
        CompExpected(expected, first, head);
        expected.Subtract(taken);
        taken.Unite(expected);
        walkAfter(first, expected, false);
        if (empty != nullptr) walkAfter(empty, CBSet(), true);
        return true;
    });
}

bool CVisitorCompleteGraph::Visit(CProduction_OPT* node, CProduction_LINK*)
{
    return Traced("CVisitorCompleteGraph::Visit(CProduction_OPT*", trace::kMethod, [&] {
        CompleteBody(node, false);
        return true;
    });
}

bool CVisitorCompleteGraph::Visit(CProduction_OREP* node, CProduction_LINK*)
{
    return Traced("CVisitorCompleteGraph::Visit(CProduction_OREP*", trace::kMethod, [&] {
        CompleteBody(node, false);
        return true;
    });
}

bool CVisitorCompleteGraph::Visit(CProduction_COND* node, CProduction_LINK*)
{
    return Traced("CVisitorCompleteGraph::Visit(CProduction_COND*", trace::kMethod, [&] {
        CompleteBody(node, false);
        return true;
    });
}

bool CVisitorCompleteGraph::Visit(CProduction_REP* node, CProduction_LINK*)
{
    return Traced("CVisitorCompleteGraph::Visit(CProduction_REP*", trace::kMethod, [&] {
        CompleteBody(node, true);
        return true;
    });
}

bool CVisitorCompleteGraph::Visit(CProduction_COUNT* node, CProduction_LINK*)
{
    return Traced("CVisitorCompleteGraph::Visit(CProduction_COUNT*", trace::kMethod, [&] {
        CompleteBody(node, node->GetMinLoopCount() != 0);
        return true;
    });
}

bool CVisitorCompleteGraph::Visit(CProduction_IF* node, CProduction_LINK*)
{
    return Traced("CVisitorCompleteGraph::Visit(CProduction_IF*", trace::kMethod, [&] {
        m_pActual = node;
        SBranch branch;
        branch.owner = node;
        branch.first = node->GetIfBranch();
        AddBranch(branch);
        if (node->GetElseBranch() != nullptr) {
            branch.first = node->GetElseBranch();
            AddBranch(std::move(branch));
        }
        return true;
    });
}

namespace {
// The kinds that hold no branch: the node is only noted.
template <class Node>
bool NoteOnly(const char* name, CProduction*& actual, Node* node)
{
    return Traced(name, trace::kMethod, [&] {
        actual = node;
        return true;
    });
}
}  // namespace

bool CVisitorCompleteGraph::Visit(CProduction_NT* node, CProduction_LINK*)
{
    return NoteOnly("CVisitorCompleteGraph::Visit(CProduction_NT*", m_pActual, node);
}

bool CVisitorCompleteGraph::Visit(CProduction_INCL* node, CProduction_LINK*)
{
    return NoteOnly("CVisitorCompleteGraph::Visit(CProduction_INCL*", m_pActual, node);
}

bool CVisitorCompleteGraph::Visit(CProduction_T* node, CProduction_LINK*)
{
    return NoteOnly("CVisitorCompleteGraph::Visit(CProduction_T*", m_pActual, node);
}

bool CVisitorCompleteGraph::Visit(CProduction_BR* node, CProduction_LINK*)
{
    return NoteOnly("CVisitorCompleteGraph::Visit(CProduction_BR*", m_pActual, node);
}

bool CVisitorCompleteGraph::Visit(CProduction_SEM* node, CProduction_LINK*)
{
    return NoteOnly("CVisitorCompleteGraph::Visit(CProduction_SEM*", m_pActual, node);
}

bool CVisitorCompleteGraph::Visit(CProduction_SKIP* node, CProduction_LINK*)
{
    return NoteOnly("CVisitorCompleteGraph::Visit(CProduction_SKIP*", m_pActual, node);
}

bool CVisitorCompleteGraph::Visit(CProduction_ANY* node, CProduction_LINK*)
{
    return NoteOnly("CVisitorCompleteGraph::Visit(CProduction_ANY*", m_pActual, node);
}
