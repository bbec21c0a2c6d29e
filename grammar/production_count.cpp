#include "grammar/production_count.h"

#include "foundation/trace.h"
#include "grammar/production_accept.h"

CProduction_COUNT::CProduction_COUNT(CProduction* body, int32_t position, CProduction_LINK* head,
                                     uint32_t minCount, uint32_t maxCount, uint8_t type)
    : CProduction_REP(body, position, head, type),
      m_nMinLoopCount(minCount),
      m_nMaxLoopCount(maxCount)
{
    Traced("CProduction_COUNT::CProduction_COUNT", trace::kStep, [] {});
}

CProduction_COUNT::~CProduction_COUNT()
{
    Traced("CProduction_COUNT::~CProduction_COUNT", trace::kStep, [] {});
}

void CProduction_COUNT::ResetToDefault()
{
    Traced("CProduction_COUNT::ResetToDefault", trace::kStep, [&] {
        m_nLoopCount = 0;
        if (m_nMinLoopCount == 0)
            CProduction_OREP::ResetToDefault();
        else
            CProduction_REP::ResetToDefault();
    });
}

void CProduction_COUNT::Reset(bool resetSymbol)
{
    Traced("CProduction_COUNT::Reset", trace::kMethod, [&] {
        m_nLoopCount = 0;
        if (m_nMinLoopCount == 0)
            CProduction_OREP::Reset(resetSymbol);
        else
            CProduction_REP::Reset(resetSymbol);
    });
}

void CProduction_COUNT::ResetForStart()
{
    Traced("CProduction_COUNT::ResetForStart", trace::kMethod, [&] {
        CProduction_REP::ResetForStart();
        m_nLoopCount = 0;
    });
}

bool CProduction_COUNT::GetIsReady(uint16_t mask) const
{
    return Traced("CProduction_COUNT::GetIsReady", trace::kMethod, [&] {
        return m_nMinLoopCount == 0 ? CProduction_OREP::GetIsReady(mask)
                                    : CProduction_REP::GetIsReady(mask);
    });
}

void CProduction_COUNT::SetIsReady(uint16_t mask)
{
    Traced("CProduction_COUNT::SetIsReady", trace::kMethod, [&] {
        if (m_nMinLoopCount == 0)
            CProduction_OREP::SetIsReady(mask);
        else
            CProduction_REP::SetIsReady(mask);
    });
}

void CProduction_COUNT::ResetIsReady(uint16_t mask)
{
    Traced("CProduction_COUNT::ResetIsReady", trace::kMethod, [&] {
        if (m_nMinLoopCount == 0)
            CProduction_OREP::ResetIsReady(mask);
        else
            CProduction_REP::ResetIsReady(mask);
    });
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_COUNT)
