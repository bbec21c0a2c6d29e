/*
 * Numbers come from a counter that steps past those still in the map, so a freed number returns
 * only after the counter has wrapped round.
 */
#include "grammar/inclusiontable.h"

#include <limits>

#include "foundation/trace.h"

int32_t CInclusionTable::Register(CProduction_INCL* node)
{
    return Traced("CInclusionTable::Register", trace::kStep, [&] {
        // The next free positive number; after the largest one, from 1 again.
        do {
            // Testing for the maximum first avoids signed overflow; with 1 and 2 still taken, a
            // wrap ends at 3 if that is free.
            m_nLast = m_nLast == std::numeric_limits<int32_t>::max() ? 1 : m_nLast + 1;
        } while (m_nodes.count(m_nLast) != 0);
        m_nodes.emplace(m_nLast, node);
        return m_nLast;
    });
}

void CInclusionTable::Unregister(int32_t number)
{
    Traced("CInclusionTable::Unregister", trace::kStep, [&] { m_nodes.erase(number); });
}

CProduction_INCL* CInclusionTable::Find(int32_t number) const
{
    return Traced("CInclusionTable::Find", trace::kQuery, [&]() -> CProduction_INCL* {
        const auto found = m_nodes.find(number);
        return found == m_nodes.end() ? nullptr : found->second;
    });
}
