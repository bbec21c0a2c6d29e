/*
 * Builds, resets and frees the node of a semantic action, and passes its nullability questions to
 * the nullable walk. Reset and a full ResetIsReady run the base form first and ResetToDefault
 * second. In the other order the base form could undo the words that mark the node as nullable and
 * final.
 */
#include "grammar/nullablewalk.h"
#include "grammar/production_sem.h"

#include "foundation/trace.h"
#include "grammar/production_accept.h"
#include "interpreter/memberfunctionimpl.h"

CProduction_SEM::CProduction_SEM(int32_t position, CProduction_LINK* head,
                                 const std::string& action)
    : CProduction(position, head, ENodeKind::SEM)
{
    Traced("CProduction_SEM::CProduction_SEM", trace::kStep, [&] { SetText(action); });
}

CProduction_SEM::~CProduction_SEM()
{
    // Deleting null does nothing, so a node whose action was never parsed needs no test.
    Traced("CProduction_SEM::~CProduction_SEM", trace::kStep, [&] { delete m_pActionCode; });
}

void CProduction_SEM::ResetToDefault()
{
    Traced("CProduction_SEM::ResetToDefault", trace::kStep, [&] {
        SetWords(nullable::kNode, ready::kNodeNullable, 0);
        ResetNestedAndRest();
    });
}

void CProduction_SEM::Reset(bool resetSymbol)
{
    Traced("CProduction_SEM::Reset", trace::kMethod, [&] {
        CProduction::Reset(resetSymbol);
        ResetToDefault();
    });
}

void CProduction_SEM::ResetIsReady(uint16_t mask)
{
    Traced("CProduction_SEM::ResetIsReady", trace::kMethod, [&] {
        CProduction::ResetIsReady(mask);
        // A narrower mask keeps the base form's result, even if it includes the node's own
        // nullable bit.
        if (mask == ready::kAll) ResetToDefault();
    });
}

bool CProduction_SEM::IsEmptyAlternative() const
{
    return Traced("CProduction_SEM::IsEmptyAlternative", trace::kQuery,
                  [&] { return m_bIsEmptyAlternative; });
}

void CProduction_SEM::SetIsEmptyAlternative(bool value)
{
    Traced("CProduction_SEM::SetIsEmptyAlternative", trace::kQuery,
           [&] { m_bIsEmptyAlternative = value; });
}

bool CProduction_SEM::CompNullableNode(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kNode, changed);
}

bool CProduction_SEM::CompNullableGraph(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kGraph, changed);
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_SEM)
