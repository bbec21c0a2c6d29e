#include "analysis/visitorcompfollownode.h"

#include "analysis/analysisnesting.h"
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

CVisitorCompFollowNode::CVisitorCompFollowNode() = default;
CVisitorCompFollowNode::~CVisitorCompFollowNode() = default;

void CVisitorCompFollowNode::operator()(CProduction* rule)
{
    Traced("CVisitorCompFollowNode::operator()", trace::kMethod, [&] {
        if (!TestContinue() || rule->GetFirstChild() == nullptr) return;
        FollowChain(rule->GetFirstChild(), nullptr);
    });
}

void CVisitorCompFollowNode::FollowChain(CProduction* first, CProduction* follow)
{
    // The chains under way, innermost last, each with the loop end that must
    // come after it: a structure's visit notes its nested chains, and each is
    // walked to its end before the next one, before its loop closes and
    // before the chain around it goes on, the order a walk into each would
    // take, so a rule's nesting costs heap, not C++ stack.
    std::vector<SStep>& steps = m_steps;  // kept from rule to rule
    steps.clear();
    steps.push_back(SStep{first, follow, 0, false});
    m_nested.clear();
    while (!steps.empty()) {
        SStep& step = steps.back();
        if (step.loopEnd) {
            CProduction* loop = step.node;
            CProduction* const loopFollow = step.follow;
            steps.pop_back();
            if (CProduction* next = loop->GetNextSibling()) {
                SetFollowOfBreaks(next);
            } else {
                loop->SetFollow(loopFollow);
                SetFollowOfBreaks(loopFollow);
            }
            continue;
        }
        CProduction* node = step.node;
        if (node == nullptr) {
            steps.pop_back();
            continue;
        }
        CProduction* const chainFollow = step.follow;
        const int level = step.level;
        const bool goesOn = node->Accept(*this, step.follow);
        // The visit noted chains only: `step` still stands.
        step.node = goesOn ? node->GetNextSibling() : nullptr;
        if (goesOn && node->GetNextSibling() == nullptr) node->SetFollow(chainFollow);
        if (m_nested.empty()) continue;
        // A nested chain is one level of the graph's nesting, bounded as a
        // walk into it would be.
        EnterNestedChain(static_cast<std::size_t>(level));
        // The loop end and the chains go on the stack last first, so the
        // first chain is walked first and the loop ends after its body.
        for (auto it = m_nested.rbegin(); it != m_nested.rend(); ++it) {
            it->level = it->loopEnd ? level : level + 1;
            steps.push_back(*it);
        }
        m_nested.clear();
    }
}

void CVisitorCompFollowNode::FollowNested(CProduction* first, CProduction* follow)
{
    if (first == nullptr) return;
    m_nested.push_back(SStep{first, follow, 0, false});
}

void CVisitorCompFollowNode::SetFollowOfBreaks(CProduction* node)
{
    if (m_vBreakStack.empty()) return;
    for (CProduction* jump : m_vBreakStack.back()) jump->SetFollow(node);
    m_vBreakStack.pop_back();
}

void CVisitorCompFollowNode::Loop(CProduction* node, CProduction* follow)
{
    m_vBreakStack.emplace_back();
    ForEachChildChain(node, [&](CProduction* chain) { FollowNested(chain, node); });
    m_nested.push_back(SStep{node, follow, 0, true});
}

namespace {
// Where the nested chains of `node` go on: its next sibling, else its own follow.
CProduction* After(CProduction* node, CProduction* follow)
{
    return node->GetNextSibling() != nullptr ? node->GetNextSibling() : follow;
}
}  // namespace

bool CVisitorCompFollowNode::Visit(CProduction*, CProduction*) { return true; }
bool CVisitorCompFollowNode::Visit(CProduction_LINK*, CProduction*) { return true; }
bool CVisitorCompFollowNode::Visit(CProduction_NT*, CProduction*) { return true; }
bool CVisitorCompFollowNode::Visit(CProduction_INCL*, CProduction*) { return true; }
bool CVisitorCompFollowNode::Visit(CProduction_T*, CProduction*) { return true; }
bool CVisitorCompFollowNode::Visit(CProduction_SEM*, CProduction*) { return true; }
bool CVisitorCompFollowNode::Visit(CProduction_SKIP*, CProduction*) { return true; }
bool CVisitorCompFollowNode::Visit(CProduction_ANY*, CProduction*) { return true; }

bool CVisitorCompFollowNode::Visit(CProduction_ALT* node, CProduction* follow)
{
    return Traced("CVisitorCompFollowNode::Visit(CProduction_ALT*", trace::kStep, [&] {
        CProduction* after = After(node, follow);
        ForEachChildChain(node, [&](CProduction* chain) { FollowNested(chain, after); });
        return true;
    });
}

bool CVisitorCompFollowNode::Visit(CProduction_OPT* node, CProduction* follow)
{
    CProduction* after = After(node, follow);
    ForEachChildChain(node, [&](CProduction* chain) { FollowNested(chain, after); });
    return true;
}

bool CVisitorCompFollowNode::Visit(CProduction_IF* node, CProduction* follow)
{
    return Traced("CVisitorCompFollowNode::Visit(CProduction_IF*", trace::kStep, [&] {
        CProduction* after = After(node, follow);
        ForEachChildChain(node, [&](CProduction* chain) { FollowNested(chain, after); });
        return true;
    });
}

bool CVisitorCompFollowNode::Visit(CProduction_OREP* node, CProduction* follow)
{
    Loop(node, follow);
    return true;
}

bool CVisitorCompFollowNode::Visit(CProduction_REP* node, CProduction* follow)
{
    Loop(node, follow);
    return true;
}

// A counted repetition is walked alike whatever its least count.
bool CVisitorCompFollowNode::Visit(CProduction_COUNT* node, CProduction* follow)
{
    Loop(node, follow);
    return true;
}

bool CVisitorCompFollowNode::Visit(CProduction_COND* node, CProduction* follow)
{
    Loop(node, follow);
    return true;
}

bool CVisitorCompFollowNode::Visit(CProduction_BR* node, CProduction*)
{
    return Traced("CVisitorCompFollowNode::Visit(CProduction_BR*", trace::kStep, [&] {
        if (!node->GetExit()) {
            if (m_vBreakStack.empty()) throw CWhatErrorInternal("empty break stack");
            m_vBreakStack.back().push_back(node);
        }
        // The nodes after a BREAK or EXIT were reported by the derivation check.
        return false;
    });
}
