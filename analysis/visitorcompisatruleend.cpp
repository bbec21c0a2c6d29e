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
    // Every loop still raised is lowered, also when an exception passes.
    struct SLowered {
        std::vector<SChain>& chains;
        std::size_t& depth;
        ~SLowered()
        {
            for (std::size_t level = 0; level < depth; ++level) {
                const SChain& chain = chains[level];
                if (chain.started && chain.loop != nullptr) chain.loop->DecrLoopCount();
            }
            depth = 0;
        }
        SLowered(const SLowered&) = delete;
        SLowered& operator=(const SLowered&) = delete;
    } lowered{m_chains, m_depth};
    m_depth = 0;
    PushChain(first, nullptr);
    m_nested.clear();
    while (m_depth > 0) {
        SChain& chain = m_chains[m_depth - 1];
        if (!chain.started) {
            chain.started = true;
            if (chain.loop != nullptr) chain.loop->IncrLoopCount();
            CProductionChain(chain.first).Backwards(chain.nodes);
            chain.breakGraphs = CProduction::BreakGraphs(chain.nodes);
        }
        if (chain.next == chain.nodes.size()) {
            if (chain.loop != nullptr) chain.loop->DecrLoopCount();
            --m_depth;
            continue;
        }
        const std::size_t place = chain.next++;
        m_bBreakGraph = chain.breakGraphs[place];
        chain.nodes[place]->Accept(*this);
        if (m_nested.empty()) continue;
        // A nested chain is one level of the graph's nesting, bounded as a
        // walk into it would be.
        EnterNestedChain(m_depth - 1);
        // The chains go on the stack last first, so the first is walked first.
        for (auto it = m_nested.rbegin(); it != m_nested.rend(); ++it)
            PushChain(it->first, it->loop);
        m_nested.clear();
    }
}

void CVisitorCompIsAtRuleEnd::PushChain(CProduction* first, CProduction* loop)
{
    // The entries may move here; a chain's reference is taken again after.
    if (m_depth == m_chains.size()) m_chains.emplace_back();
    SChain& chain = m_chains[m_depth++];
    chain.first = first;
    chain.loop = loop;
    chain.started = false;
    chain.next = 0;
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
