#include "analysis/visitorcompletegraph.h"

#include <iterator>

#include "analysis/analysisnesting.h"
#include "analysis/raisedloop.h"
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
        m_pFirst = nullptr;
        for (CProduction* node = first; node != nullptr; node = node->GetNextSibling()) {
            node->Accept(*this, head);
            if (m_pFirst == nullptr) m_pFirst = m_pActual;
        }
        return m_pFirst;
    });
}

CProduction* CVisitorCompleteGraph::GenGraphBranch(CProduction* owner, CProduction* first,
                                                   CProduction_LINK* head)
{
    return Traced("CVisitorCompleteGraph::GenGraphBranch", trace::kMethod, [&] {
        return AnalysisWalkLevel([&] {
            CVisitorCompleteGraph branch(m_pErrorData, m_bComplete);
            branch.m_pParent = owner;
            return branch.GenGraph(first, head);
        });
    });
}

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

void CVisitorCompleteGraph::CompleteBody(CProduction* node, CProduction_LINK* head, bool asLoop)
{
    m_pActual = node;
    // Inside its own body a repetition counts as a loop that may end, so the
    // expected sets there include what follows the loop.
    CRaisedLoop raised(asLoop ? node : nullptr);
    GenGraphBranch(node, node->GetFirstChild(), head);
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
            CProduction* completed = GenGraphBranch(node, alternative, head);
            // An alternative whose tokens the earlier ones took stays out of
            // the table: registering it with no token would make it the EPS
            // entry and catch every token no alternative expects.
            if (!expected.IsEmpty()) node->AddAlternative(completed, expected);
        }
        CompExpected(expected, first, head);
        expected.Subtract(taken);
        taken.Unite(expected);
        CProduction* completed = GenGraphBranch(node, first, head);
        if (!expected.IsEmpty()) node->AddAlternative(completed, expected);
        if (empty != nullptr) node->AddAlternative(GenGraphBranch(node, empty, head), CBSet());
        return true;
    });
}

bool CVisitorCompleteGraph::Visit(CProduction_OPT* node, CProduction_LINK* head)
{
    return Traced("CVisitorCompleteGraph::Visit(CProduction_OPT*", trace::kMethod, [&] {
        CompleteBody(node, head, false);
        return true;
    });
}

bool CVisitorCompleteGraph::Visit(CProduction_OREP* node, CProduction_LINK* head)
{
    return Traced("CVisitorCompleteGraph::Visit(CProduction_OREP*", trace::kMethod, [&] {
        CompleteBody(node, head, false);
        return true;
    });
}

bool CVisitorCompleteGraph::Visit(CProduction_COND* node, CProduction_LINK* head)
{
    return Traced("CVisitorCompleteGraph::Visit(CProduction_COND*", trace::kMethod, [&] {
        CompleteBody(node, head, false);
        return true;
    });
}

bool CVisitorCompleteGraph::Visit(CProduction_REP* node, CProduction_LINK* head)
{
    return Traced("CVisitorCompleteGraph::Visit(CProduction_REP*", trace::kMethod, [&] {
        CompleteBody(node, head, true);
        return true;
    });
}

bool CVisitorCompleteGraph::Visit(CProduction_COUNT* node, CProduction_LINK* head)
{
    return Traced("CVisitorCompleteGraph::Visit(CProduction_COUNT*", trace::kMethod, [&] {
        CompleteBody(node, head, node->GetMinLoopCount() != 0);
        return true;
    });
}

bool CVisitorCompleteGraph::Visit(CProduction_IF* node, CProduction_LINK* head)
{
    return Traced("CVisitorCompleteGraph::Visit(CProduction_IF*", trace::kMethod, [&] {
        m_pActual = node;
        GenGraphBranch(node, node->GetIfBranch(), head);
        if (node->GetElseBranch() != nullptr) GenGraphBranch(node, node->GetElseBranch(), head);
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
