#include "analysis/visitorcompisatruleend.h"

#include <cstddef>
#include <vector>

#include "analysis/analysisnesting.h"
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
    // The chains under way, innermost last. A structure's visit notes its
    // nested chains; each is walked to its end before the next one and
    // before the chain around them goes on, the order a walk into each would
    // take, so a rule's nesting costs heap, not C++ stack.
    struct SChain {
        CProduction* first;
        CProduction* loop;  // raised while the chain is walked; null: none
        bool started = false;
        std::vector<CProduction*> nodes;  // the chain, its last node first
        std::vector<bool> breakGraphs;    // each node's `BreakGraph` answer
        std::size_t next = 0;             // the place in `nodes` to visit next
    };
    std::vector<SChain> chains;
    // Every loop still raised is lowered, also when an exception passes.
    struct SLowered {
        std::vector<SChain>& chains;
        ~SLowered()
        {
            for (SChain& chain : chains)
                if (chain.started && chain.loop != nullptr) chain.loop->DecrLoopCount();
        }
    } lowered{chains};
    chains.push_back(SChain{first, nullptr, false, {}, {}, 0});
    m_nested.clear();
    while (!chains.empty()) {
        SChain& chain = chains.back();
        if (!chain.started) {
            chain.started = true;
            if (chain.loop != nullptr) chain.loop->IncrLoopCount();
            chain.nodes = CProductionChain(chain.first).Backwards();
            chain.breakGraphs = CProduction::BreakGraphs(chain.nodes);
        }
        if (chain.next == chain.nodes.size()) {
            if (chain.loop != nullptr) chain.loop->DecrLoopCount();
            chains.pop_back();
            continue;
        }
        const std::size_t place = chain.next++;
        m_bBreakGraph = chain.breakGraphs[place];
        chain.nodes[place]->Accept(*this);
        if (m_nested.empty()) continue;
        // A nested chain is one level of the graph's nesting, bounded as a
        // walk into it would be.
        EnterNestedChain(chains.size() - 1);
        // The chains go on the stack last first, so the first is walked first.
        for (auto it = m_nested.rbegin(); it != m_nested.rend(); ++it)
            chains.push_back(SChain{it->first, it->loop, false, {}, {}, 0});
        m_nested.clear();
    }
}

void CVisitorCompIsAtRuleEnd::MarkNested(CProduction* first, CProduction* loop)
{
    if (first == nullptr) return;
    m_nested.push_back(SNested{first, loop});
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
