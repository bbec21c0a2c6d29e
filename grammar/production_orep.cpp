/*
 * Keeps the state of an optional repetition: its body, a stack of block scopes and the break flag.
 * `SetBlockScope` pushes and `PopScope` takes one off, while a reset or the destructor empties the
 * stack. `Reset` and a full `ResetIsReady` both finish in the virtual `ResetToDefault`, so a
 * derived kind restores its own words there.
 */
#include "grammar/production_orep.h"

#include "foundation/trace.h"
#include "grammar/production_accept.h"

CProduction_OREP::CProduction_OREP(CProduction* body, int32_t position, CProduction_LINK* head,
                                   ENodeKind type)
    : CProduction(position, head, type)
{
    Traced("CProduction_OREP::CProduction_OREP", trace::kStep, [&] { SetFirstChild(body); });
}

CProduction_OREP::~CProduction_OREP()
{
    Traced("CProduction_OREP::~CProduction_OREP", trace::kStep, [&] { m_BlockScopeStack.Clear(); });
}

void CProduction_OREP::ResetToDefault()
{
    Traced("CProduction_OREP::ResetToDefault", trace::kStep,
           [&] { ResetWordsBodyAndRest(nullable::kNode, ready::kNodeNullable); });
}

void CProduction_OREP::ResetWordsBodyAndRest(uint32_t nullableWord, uint16_t readyWord)
{
    SetWords(nullableWord, readyWord, 0);
    ResetNestedAndRest();
}

void CProduction_OREP::Reset(bool resetSymbol)
{
    Traced("CProduction_OREP::Reset", trace::kMethod, [&] {
        CProduction::Reset(resetSymbol);
        // Null drops the whole stack, not only its top: with three scopes pushed, all three go.
        SetBlockScope(nullptr);
        m_bHasBreak = false;
        // Comes after the base's reset, so the words it sets are the ones that remain.
        ResetToDefault();
    });
}

itp::CScopeBase* CProduction_OREP::PopScope()
{
    return Traced("CProduction_OREP::PopScope", trace::kMethod,
                  [&] { return m_BlockScopeStack.Pop(); });
}

bool CProduction_OREP::GetInterpretable() const
{
    return Traced("CProduction_OREP::GetInterpretable", trace::kAccessor, [] { return true; });
}

void CProduction_OREP::ResetIsReady(uint16_t mask)
{
    Traced("CProduction_OREP::ResetIsReady", trace::kMethod, [&] {
        CProduction::ResetIsReady(mask);
        // A mask with any bit missing stops at the base's part.
        if (mask == ready::kAll) ResetToDefault();
    });
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_OREP)

void CProduction_OREP::SetHasBreak(bool value)
{
    Traced("CProduction_OREP::SetHasBreak", trace::kAccessor, [&] { m_bHasBreak = value; });
}

void CProduction_OREP::SetBlockScope(itp::CScopeBlock* scope)
{
    Traced("CProduction_OREP::SetBlockScope", trace::kMethod, [&] {
        if (scope == nullptr)
            m_BlockScopeStack.Clear();
        else
            m_BlockScopeStack.Push(scope);
    });
}
