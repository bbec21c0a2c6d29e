#include "grammar/chainwalk.h"

#include "grammar/production.h"

CProductionChain::CIterator& CProductionChain::CIterator::operator++()
{
    m_pNode = m_pNode->GetNextSibling();
    return *this;
}

std::vector<CProduction*> CProductionChain::Backwards() const
{
    std::vector<CProduction*> nodes(static_cast<std::size_t>(std::distance(begin(), end())));
    auto slot = nodes.rbegin();
    for (CProduction* node : *this) *slot++ = node;
    return nodes;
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

CBackwardChain::~CBackwardChain() { m_Buffer.resize(m_nBegin); }
