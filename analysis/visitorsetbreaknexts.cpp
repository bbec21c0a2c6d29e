#include "analysis/visitorsetbreaknexts.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "foundation/bset.h"
#include "foundation/trace.h"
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

CVisitorSetBreakNexts::CVisitorSetBreakNexts() = default;

CVisitorSetBreakNexts::~CVisitorSetBreakNexts() = default;

bool CVisitorSetBreakNexts::operator()(CProduction_LINK* head)
{
    return Traced("CVisitorSetBreakNexts::operator()", trace::kMethod, [&] {
        if (!TestContinue() || head == nullptr) return false;
        m_pBreak = nullptr;
        // Without a BREAK or EXIT in the rule no node of it takes a set.
        if (head->GetFirstChild() != nullptr && ChainsHoldBreak(head->GetFirstChild()))
            (void)Walk(head->GetFirstChild());
        return true;
    });
}

CProduction_BR* CVisitorSetBreakNexts::Walk(CProduction* first)
{
    return Traced("CVisitorSetBreakNexts::Walk", trace::kMethod, [&]() -> CProduction_BR* {
        // The sequences under way, innermost last. A structure's branches,
        // noted by its visit, are walked on this stack of the heap before the
        // sequence around it goes on, in the order a walk into each branch
        // would take, so a rule's nesting costs no C++ stack.
        struct SWalk {
            CProduction* next = nullptr;  // the node to visit next on the way forward
            bool inLoop = false;          // the sequence lies in a loop body
            // Its leading BREAK goes to the structure that noted it, walked
            // by the sequence `owner` (an index: its siblings lie between).
            bool reports = false;
            std::size_t owner = 0;
            // The nodes the walk reached (up to a BREAK, or a node that ends
            // it), each with the BREAK that its branches reach first.
            std::vector<std::pair<CProduction*, CProduction_BR*>> reached;
            CProduction_BR* ending = nullptr;   // the BREAK that ended the walk
            CProduction* structure = nullptr;   // the node whose branches are walked now
            CProduction_BR* leading = nullptr;  // the BREAK they reach first
        };
        std::vector<SWalk> walks;
        SWalk outer;
        outer.next = first;
        outer.inLoop = m_bInLoop;
        walks.push_back(std::move(outer));
        for (;;) {
            const std::size_t top = walks.size() - 1;
            if (walks[top].structure != nullptr) {
                walks[top].reached.emplace_back(walks[top].structure, walks[top].leading);
                walks[top].structure = nullptr;
                walks[top].leading = nullptr;
                continue;
            }
            if (CProduction* node = walks[top].next) {
                walks[top].next = node->GetNextSibling();
                m_bInLoop = walks[top].inLoop;
                m_ePhase = EPhase::Forward;
                m_bSequenceEnds = false;
                m_pLeading = nullptr;
                m_branches.clear();
                m_bLoopBody = false;
                node->Accept(*this);
                if (!m_branches.empty()) {
                    walks[top].structure = node;
                    // Last first, so that the first branch is walked first.
                    for (auto it = m_branches.rbegin(); it != m_branches.rend(); ++it) {
                        SWalk branch;
                        branch.next = *it;
                        branch.inLoop = m_bLoopBody || walks[top].inLoop;
                        // The body's own BREAKs leave the loop: none leads the loop node.
                        branch.reports = !m_bLoopBody;
                        branch.owner = top;
                        walks.push_back(std::move(branch));
                    }
                    m_branches.clear();
                    continue;
                }
                walks[top].reached.emplace_back(node, m_pLeading);
                if (m_bSequenceEnds) {
                    if (node->GetType() == ENodeKind::BR)
                        walks[top].ending = static_cast<CProduction_BR*>(node);
                    walks[top].next = nullptr;
                }
                continue;
            }
            SWalk& walk = walks[top];
            m_bInLoop = walk.inLoop;
            m_pBreak = walk.ending;
            for (auto it = walk.reached.rbegin(); it != walk.reached.rend(); ++it) {
                // A branch that can begin with a BREAK puts it right behind
                // the node before the structure.
                if (it->second != nullptr) {
                    m_pBreak = it->second;
                    continue;
                }
                m_ePhase = EPhase::Back;
                it->first->Accept(*this);
            }
            // The end of a nested sequence does not end the sequence around it.
            m_bSequenceEnds = false;
            m_pLeading = nullptr;
            CProduction_BR* leading = m_pBreak;
            m_pBreak = nullptr;
            const bool reports = walk.reports;
            const std::size_t owner = walk.owner;
            walks.pop_back();
            if (walks.empty()) {
                m_ePhase = EPhase::Forward;
                return leading;
            }
            if (reports && walks[owner].leading == nullptr) walks[owner].leading = leading;
        }
    });
}

template <class Node>
void CVisitorSetBreakNexts::WalkBranches(Node* node)
{
    ForEachChildChain(node, [&](CProduction* chain) { m_branches.push_back(chain); });
}

void CVisitorSetBreakNexts::WalkLoopBody(CProduction* node)
{
    if (node->GetFirstChild() == nullptr) return;
    m_branches.push_back(node->GetFirstChild());
    m_bLoopBody = true;
}

void CVisitorSetBreakNexts::TakeBreakSet(CProduction* node)
{
    if (m_ePhase != EPhase::Back) return;
    if (m_bInLoop && m_pBreak != nullptr) {
        const CBSet after = m_pBreak->GetBreakSet();
        if (node->GetType() == ENodeKind::NT)
            static_cast<CProduction_NT*>(node)->NextSetUnite(after);
        else
            static_cast<CProduction_T*>(node)->NextSetUnite(after);
    }
    m_pBreak = nullptr;
}

void CVisitorSetBreakNexts::Visit(CProduction*)
{
    Traced("CVisitorSetBreakNexts::Visit(CProduction*", trace::kMethod,
           [&] { m_bSequenceEnds = true; });
}

void CVisitorSetBreakNexts::Visit(CProduction_LINK*)
{
    Traced("CVisitorSetBreakNexts::Visit(CProduction_LINK*", trace::kMethod,
           [&] { m_bSequenceEnds = true; });
}

void CVisitorSetBreakNexts::Visit(CProduction_BR*)
{
    Traced("CVisitorSetBreakNexts::Visit(CProduction_BR*", trace::kMethod, [&] {
        if (m_ePhase != EPhase::Forward) return;
        m_bSequenceEnds = true;  // what stands behind a jump is never reached
    });
}

void CVisitorSetBreakNexts::Visit(CProduction_T* node)
{
    Traced("CVisitorSetBreakNexts::Visit(CProduction_T*", trace::kMethod,
           [&] { TakeBreakSet(node); });
}

void CVisitorSetBreakNexts::Visit(CProduction_ANY* node)
{
    Traced("CVisitorSetBreakNexts::Visit(CProduction_ANY*", trace::kMethod,
           [&] { TakeBreakSet(node); });
}

void CVisitorSetBreakNexts::Visit(CProduction_NT* node)
{
    Traced("CVisitorSetBreakNexts::Visit(CProduction_NT*", trace::kMethod,
           [&] { TakeBreakSet(node); });
}

void CVisitorSetBreakNexts::Visit(CProduction_INCL* node)
{
    Traced("CVisitorSetBreakNexts::Visit(CProduction_INCL*", trace::kMethod,
           [&] { TakeBreakSet(node); });
}

// Semantic actions and skip nodes pass the BREAK behind them through.
void CVisitorSetBreakNexts::Visit(CProduction_SEM*)
{
    Traced("CVisitorSetBreakNexts::Visit(CProduction_SEM*", trace::kMethod, [] {});
}

void CVisitorSetBreakNexts::Visit(CProduction_SKIP*)
{
    Traced("CVisitorSetBreakNexts::Visit(CProduction_SKIP*", trace::kMethod, [] {});
}

void CVisitorSetBreakNexts::Visit(CProduction_OREP* node)
{
    Traced("CVisitorSetBreakNexts::Visit(CProduction_OREP*", trace::kMethod, [&] {
        if (m_ePhase == EPhase::Forward) WalkLoopBody(node);
    });
}

void CVisitorSetBreakNexts::Visit(CProduction_REP* node)
{
    Traced("CVisitorSetBreakNexts::Visit(CProduction_REP*", trace::kMethod, [&] {
        if (m_ePhase == EPhase::Forward) WalkLoopBody(node);
    });
}

void CVisitorSetBreakNexts::Visit(CProduction_COUNT* node)
{
    Traced("CVisitorSetBreakNexts::Visit(CProduction_COUNT*", trace::kMethod, [&] {
        if (m_ePhase == EPhase::Forward) WalkLoopBody(node);
    });
}

void CVisitorSetBreakNexts::Visit(CProduction_COND* node)
{
    Traced("CVisitorSetBreakNexts::Visit(CProduction_COND*", trace::kMethod, [&] {
        if (m_ePhase == EPhase::Forward) WalkLoopBody(node);
    });
}

// An option is no loop: its body is walked with the in-loop state of its
// place, so a node in it right before a BREAK gets the set after the loop.
void CVisitorSetBreakNexts::Visit(CProduction_OPT* node)
{
    Traced("CVisitorSetBreakNexts::Visit(CProduction_OPT*", trace::kMethod, [&] {
        if (m_ePhase == EPhase::Forward) WalkBranches(node);
    });
}

void CVisitorSetBreakNexts::Visit(CProduction_ALT* node)
{
    Traced("CVisitorSetBreakNexts::Visit(CProduction_ALT*", trace::kMethod, [&] {
        if (m_ePhase == EPhase::Forward) WalkBranches(node);
    });
}

void CVisitorSetBreakNexts::Visit(CProduction_IF* node)
{
    Traced("CVisitorSetBreakNexts::Visit(CProduction_IF*", trace::kMethod, [&] {
        if (m_ePhase == EPhase::Forward) WalkBranches(node);
    });
}
