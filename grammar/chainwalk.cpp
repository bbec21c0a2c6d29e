/*
 * Steps along sibling links and copies a chain's nodes for last-to-first visits, either into a
 * caller's vector or onto a per-thread stack.
 */
#include "grammar/chainwalk.h"

#include <algorithm>

#include "grammar/production.h"

CProductionChain::CIterator& CProductionChain::CIterator::operator++()
{
    // The end iterator holds null, so it must not be advanced.
    m_pNode = m_pNode->GetNextSibling();
    return *this;
}

std::vector<CProduction*> CProductionChain::Backwards() const
{
    std::vector<CProduction*> nodes;
    Backwards(nodes);
    return nodes;
}

void CProductionChain::Backwards(std::vector<CProduction*>& nodes) const
{
    nodes.assign(begin(), end());
    std::reverse(nodes.begin(), nodes.end());
}

namespace {
// The nodes of the backward walks that live now on this thread.
std::vector<CProduction*>& BackwardWalkBuffer()
{
    thread_local std::vector<CProduction*> buffer;
    return buffer;
}
}  // namespace

CBackwardChain::CBackwardChain(CProduction* first)
    : m_Buffer(BackwardWalkBuffer()), m_nBegin(m_Buffer.size())
{
    for (CProduction* node : CProductionChain(first)) m_Buffer.push_back(node);
    m_nEnd = m_Buffer.size();
}

// Walks must end innermost first: an outer walk of 5 nodes and an inner one of 3 make 8, cut back
// to 5 here.
CBackwardChain::~CBackwardChain() { m_Buffer.resize(m_nBegin); }
