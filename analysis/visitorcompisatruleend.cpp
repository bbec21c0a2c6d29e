#include "analysis/visitorcompisatruleend.h"

#include <vector>

#include "analysis/analysisnesting.h"
#include "analysis/raisedloop.h"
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

CVisitorCompIsAtRuleEnd::CVisitorCompIsAtRuleEnd() = default;
CVisitorCompIsAtRuleEnd::~CVisitorCompIsAtRuleEnd() = default;

void CVisitorCompIsAtRuleEnd::operator()(CProduction* rule)
{
    Traced("CVisitorCompIsAtRuleEnd::operator()", trace::kMethod, [&] {
        if (!TestContinue() || rule->GetFirstChild() == nullptr) return;
        MarkChain(rule->GetFirstChild());
    });
}

void CVisitorCompIsAtRuleEnd::MarkChain(CProduction* first)
{
    const std::vector<CProduction*> chain = CProductionChain(first).Backwards();
    const std::vector<bool> breakGraphs = CProduction::BreakGraphs(chain);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        m_bBreakGraph = breakGraphs[i];
        chain[i]->Accept(*this);
    }
}

void CVisitorCompIsAtRuleEnd::MarkNested(CProduction* first, CProduction* loop)
{
    if (first == nullptr) return;
    CAnalysisNestingGuard nesting;
    CRaisedLoop entered(loop);
    MarkChain(first);
}

void CVisitorCompIsAtRuleEnd::Visit(CProduction*) {}
void CVisitorCompIsAtRuleEnd::Visit(CProduction_LINK*) {}
void CVisitorCompIsAtRuleEnd::Visit(CProduction_BR*) {}
void CVisitorCompIsAtRuleEnd::Visit(CProduction_INCL*) {}
void CVisitorCompIsAtRuleEnd::Visit(CProduction_SEM*) {}

void CVisitorCompIsAtRuleEnd::Visit(CProduction_NT* node) { node->CompIsAtRuleEnd(m_bBreakGraph); }
void CVisitorCompIsAtRuleEnd::Visit(CProduction_T* node) { node->CompIsAtRuleEnd(m_bBreakGraph); }
void CVisitorCompIsAtRuleEnd::Visit(CProduction_SKIP* node)
{
    node->CompIsAtRuleEnd(m_bBreakGraph);
}
void CVisitorCompIsAtRuleEnd::Visit(CProduction_ANY* node) { node->CompIsAtRuleEnd(m_bBreakGraph); }

void CVisitorCompIsAtRuleEnd::Visit(CProduction_ALT* node)
{
    Traced("CVisitorCompIsAtRuleEnd::Visit(CProduction_ALT*", trace::kStep, [&] {
        ForEachChildChain(node, [&](CProduction* chain) { MarkNested(chain, nullptr); });
    });
}

void CVisitorCompIsAtRuleEnd::Visit(CProduction_OPT* node)
{
    ForEachChildChain(node, [&](CProduction* chain) { MarkNested(chain, nullptr); });
}

void CVisitorCompIsAtRuleEnd::Visit(CProduction_OREP* node)
{
    ForEachChildChain(node, [&](CProduction* chain) { MarkNested(chain, nullptr); });
}

void CVisitorCompIsAtRuleEnd::Visit(CProduction_COND* node)
{
    ForEachChildChain(node, [&](CProduction* chain) { MarkNested(chain, nullptr); });
}

void CVisitorCompIsAtRuleEnd::Visit(CProduction_REP* node)
{
    ForEachChildChain(node, [&](CProduction* chain) { MarkNested(chain, node); });
}

void CVisitorCompIsAtRuleEnd::Visit(CProduction_COUNT* node)
{
    CProduction* const loop = node->GetMinLoopCount() != 0 ? node : nullptr;
    ForEachChildChain(node, [&](CProduction* chain) { MarkNested(chain, loop); });
}

void CVisitorCompIsAtRuleEnd::Visit(CProduction_IF* node)
{
    Traced("CVisitorCompIsAtRuleEnd::Visit(CProduction_IF*", trace::kStep, [&] {
        ForEachChildChain(node, [&](CProduction* chain) { MarkNested(chain, nullptr); });
    });
}
