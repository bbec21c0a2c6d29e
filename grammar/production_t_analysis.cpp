// The terminal's analysis forms: a terminal reads a token, so it is never
// nullable, ends every FIRST walk with its own symbol and hides what comes
// after it from the break, skip and any-token questions.
#include "foundation/trace.h"
#include "grammar/nullablewalk.h"
#include "grammar/production_t.h"
#include "grammar/setsafterwalk.h"
#include "grammar/skipsymwalk.h"
#include "grammar/usedtokenswalk.h"

// Hands out the live set, the one NextSetUnite fills and GetGetNext tests, so changes made through
// the pointer change the node.
CBSet* CProduction_T::GetNextSet()
{
    return Traced("CProduction_T::GetNextSet", trace::kMethod, [&] { return &m_NextSet; });
}

// This form and the next two share one walk and differ only in the question they pass.
bool CProduction_T::CompNullableNode(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kNode, changed);
}

bool CProduction_T::CompNullableGraph(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kGraph, changed);
}

bool CProduction_T::CompNullableNextGraph(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kNextGraph, changed);
}

bool CProduction_T::HasDirectBreak(int32_t, int32_t)
{
    return Traced("CProduction_T::HasDirectBreak", trace::kMethod, [] { return false; });
}

// The visited set stays untouched because the answer needs no further walking; a skip node
// overrides this with true.
bool CProduction_T::SkipFollows(CProdVisitedSet&)
{
    return Traced("CProduction_T::SkipFollows", trace::kMethod, [] { return false; });
}

void CProduction_T::CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask)
{
    Traced("CProduction_T::CompNTFirstSet", trace::kMethod, [&] {
        // ContinueCompFirst decides whether this node still has to contribute. If so, symbol 7
        // turns a set {3} into {3, 7}, and no later sibling is asked from here.
        if (ContinueCompFirst(set, visited, mask)) set.Add(m_nSym);
    });
}

void CProduction_T::CompSkipSym(bool& changed, CMVErrorData* diagnostics)
{
    CSkipSymWalk::Run(this, changed, diagnostics);
}

// The same walk serves CompSkipSet of the skip node, which passes kSkip instead of kAny.
void CProduction_T::CompAnySet(bool flag) { CSetsAfterWalk::Run(this, ESetsAfter::kAny, flag); }

CProduction_ANY* CProduction_T::LeadingAny(bool)
{
    return Traced("CProduction_T::LeadingAny", trace::kMethod,
                  []() -> CProduction_ANY* { return nullptr; });
}

CProduction_SKIP* CProduction_T::LeadingSkip()
{
    return Traced("CProduction_T::LeadingSkip", trace::kMethod,
                  []() -> CProduction_SKIP* { return nullptr; });
}

void CProduction_T::CompUsedTokensSet(CBSet& set, SUsedTokensWalk& walk)
{
    CUsedTokensWalk::Run(this, set, walk);
}

int32_t CProduction_T::GetNextSkipSym() const
{
    return Traced("CProduction_T::GetNextSkipSym", trace::kMethod, [&] { return m_nNextSkipSym; });
}

// Returns true although nothing is stored. A skip node must keep its symbol, so its override
// bypasses this version and calls CProduction::SetSkipSym directly.
bool CProduction_T::SetSkipSym(int32_t)
{
    return Traced("CProduction_T::SetSkipSym", trace::kMethod, [] { return true; });
}
