#include "grammar/production_count.h"

#include "foundation/trace.h"
#include "grammar/production_accept.h"

CProduction_COUNT::CProduction_COUNT(
    CProduction* body, int32_t position, CProduction_LINK* head,
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the bounds in the notation's order
    uint32_t minCount, uint32_t maxCount, ENodeKind type)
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
            // NOLINTNEXTLINE(bugprone-parent-virtual-call): from zero, an optional loop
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
            // NOLINTNEXTLINE(bugprone-parent-virtual-call): from zero, an optional loop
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
        // NOLINTNEXTLINE(bugprone-parent-virtual-call): from zero, an optional loop
        return m_nMinLoopCount == 0 ? CProduction_OREP::GetIsReady(mask)
                                    : CProduction_REP::GetIsReady(mask);
    });
}

void CProduction_COUNT::SetIsReady(uint16_t mask)
{
    Traced("CProduction_COUNT::SetIsReady", trace::kMethod, [&] {
        if (m_nMinLoopCount == 0)
            // NOLINTNEXTLINE(bugprone-parent-virtual-call): from zero, an optional loop
            CProduction_OREP::SetIsReady(mask);
        else
            CProduction_REP::SetIsReady(mask);
    });
}

void CProduction_COUNT::ResetIsReady(uint16_t mask)
{
    Traced("CProduction_COUNT::ResetIsReady", trace::kMethod, [&] {
        if (m_nMinLoopCount == 0)
            // NOLINTNEXTLINE(bugprone-parent-virtual-call): from zero, an optional loop
            CProduction_OREP::ResetIsReady(mask);
        else
            CProduction_REP::ResetIsReady(mask);
    });
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_COUNT)

// The nullability forms are chosen by the least count: with 0 the loop may be
// passed over like an optional repetition, otherwise it is a repetition.
bool CProduction_COUNT::CompNullableNode(bool& changed)
{
    return Traced("CProduction_COUNT::CompNullableNode", trace::kQuery, [&] {
        // NOLINTNEXTLINE(bugprone-parent-virtual-call): from zero, an optional loop
        return m_nMinLoopCount == 0 ? CProduction_OREP::CompNullableNode(changed)
                                    : CProduction_REP::CompNullableNode(changed);
    });
}

bool CProduction_COUNT::IsNullableNode() const
{
    return Traced("CProduction_COUNT::IsNullableNode", trace::kQuery, [&] {
        // NOLINTNEXTLINE(bugprone-parent-virtual-call): from zero, an optional loop
        return m_nMinLoopCount == 0 ? CProduction_OREP::IsNullableNode()
                                    : CProduction_REP::IsNullableNode();
    });
}

bool CProduction_COUNT::CompNullableGraph(bool& changed)
{
    return Traced("CProduction_COUNT::CompNullableGraph", trace::kMethod, [&] {
        // NOLINTNEXTLINE(bugprone-parent-virtual-call): from zero, an optional loop
        return m_nMinLoopCount == 0 ? CProduction_OREP::CompNullableGraph(changed)
                                    : CProduction_REP::CompNullableGraph(changed);
    });
}

bool CProduction_COUNT::IsNullableGraph() const
{
    return Traced("CProduction_COUNT::IsNullableGraph", trace::kMethod, [&] {
        // NOLINTNEXTLINE(bugprone-parent-virtual-call): from zero, an optional loop
        return m_nMinLoopCount == 0 ? CProduction::IsNullableGraph()
                                    : CProduction_REP::IsNullableGraph();
    });
}

bool CProduction_COUNT::CompNullableNextGraph(bool& changed)
{
    return Traced("CProduction_COUNT::CompNullableNextGraph", trace::kMethod, [&] {
        return m_nMinLoopCount == 0 ? CProduction_OREP::CompNullableNextGraph(changed)
                                    : CProduction_REP::CompNullableNextGraph(changed);
    });
}

bool CProduction_COUNT::IsNullableNextGraph()
{
    return Traced("CProduction_COUNT::IsNullableNextGraph", trace::kMethod, [&] {
        // NOLINTNEXTLINE(bugprone-parent-virtual-call): from zero, an optional loop
        return m_nMinLoopCount == 0 ? CProduction::IsNullableNextGraph()
                                    : CProduction_REP::IsNullableNextGraph();
    });
}
