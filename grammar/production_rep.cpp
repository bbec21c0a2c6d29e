/*
 * Keeps the loop count of a repetition and lets it override the node's stored readiness.
 * IncrLoopCount and DecrLoopCount move the count by one and then call NoteLoopCountChange, while
 * SetLoopCount and the resets write it without that call. GetIsReady and SetIsReady look at the
 * count first and turn to CProduction's bits only when it is zero.
 */
#include "grammar/production_rep.h"

#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/chainanswers.h"
#include "grammar/production_accept.h"

CProduction_REP::CProduction_REP(CProduction* body, int32_t position, CProduction_LINK* head,
                                 ENodeKind type)
    : CProduction_OREP(body, position, head, type)
{
    Traced("CProduction_REP::CProduction_REP", trace::kStep, [] {});
}

CProduction_REP::~CProduction_REP()
{
    Traced("CProduction_REP::~CProduction_REP", trace::kStep, [] {});
}

void CProduction_REP::ResetToDefault()
{
    Traced("CProduction_REP::ResetToDefault", trace::kStep, [&] { ResetWordsBodyAndRest(0, 0); });
}

void CProduction_REP::Reset(bool resetSymbol)
{
    Traced("CProduction_REP::Reset", trace::kMethod, [&] {
        CProduction_OREP::Reset(resetSymbol);
        m_nLoopCount = 0;
    });
}

void CProduction_REP::ResetForStart()
{
    Traced("CProduction_REP::ResetForStart", trace::kMethod, [&] {
        CProduction::ResetForStart();
        m_nLoopCount = 0;
    });
}

void CProduction_REP::SetLoopCount(uint32_t count)
{
    Traced("CProduction_REP::SetLoopCount", trace::kAccessor, [&] { m_nLoopCount = count; });
}

uint32_t CProduction_REP::GetLoopCount() const
{
    return Traced("CProduction_REP::GetLoopCount", trace::kAccessor, [&] { return m_nLoopCount; });
}

void CProduction_REP::IncrLoopCount()
{
    Traced("CProduction_REP::IncrLoopCount", trace::kAccessor, [&] {
        ++m_nLoopCount;
        NoteLoopCountChange();
    });
}

void CProduction_REP::DecrLoopCount()
{
    Traced("CProduction_REP::DecrLoopCount", trace::kAccessor, [&] {
        // Tested before the decrement because the count is unsigned: from 0 it would wrap to
        // 4294967295, and GetIsReady would go on answering true.
        if (m_nLoopCount == 0) throw CWhatErrorInternal("loop count can't be less 0");
        --m_nLoopCount;
        NoteLoopCountChange();
    });
}

bool CProduction_REP::GetIsReady(uint16_t mask) const
{
    return Traced("CProduction_REP::GetIsReady", trace::kMethod,
                  [&] { return m_nLoopCount > 0 || CProduction::GetIsReady(mask); });
}

void CProduction_REP::SetIsReady(uint16_t mask)
{
    Traced("CProduction_REP::SetIsReady", trace::kMethod, [&] {
        // With a count of 1 the mark is dropped without a sign to the caller. Once the count is
        // back at 0, GetIsReady answers from the bits as they stood before.
        if (m_nLoopCount == 0) CProduction::SetIsReady(mask);
    });
}

void CProduction_REP::ResetIsReady(uint16_t mask)
{
    Traced("CProduction_REP::ResetIsReady", trace::kMethod,
           [&] { CProduction_OREP::ResetIsReady(mask); });
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_REP)
