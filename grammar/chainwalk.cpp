#include "grammar/chainwalk.h"

#include "grammar/production.h"

CProductionChain::CIterator& CProductionChain::CIterator::operator++()
{
    m_pNode = m_pNode->GetNextSibling();
    return *this;
}

std::vector<CProduction*> CProductionChain::Backwards() const
{
    std::vector<CProduction*> nodes(begin(), end());
    return {nodes.rbegin(), nodes.rend()};
}
