// The alternatives node's analysis forms: each walks the alternatives in
// source order and then the rest of the node's chain.

#include "foundation/trace.h"
#include "grammar/firstsetwalk.h"
#include "grammar/breakgraphwalk.h"
#include "grammar/followwalk.h"
#include "grammar/innerfirstwalk.h"
#include "grammar/chainanswers.h"
#include "grammar/directbreakwalk.h"
#include "grammar/graphnesting.h"
#include "grammar/leadingwalk.h"
#include "grammar/nullablewalk.h"
#include "grammar/production_alt.h"
#include "grammar/production_any.h"
#include "grammar/production_skip.h"
#include "grammar/setsafterwalk.h"
#include "grammar/skipfollowswalk.h"
#include "grammar/skipsymwalk.h"
#include "grammar/usedtokenswalk.h"
#include "runtime/symbol.h"

// The base form only reads the stored bit, whereas this one runs the walk that computes it. That
// walk has access to `m_bGenError` and sets it along with the nullability, so Step depends on this
// analysis having run before.
bool CProduction_ALT::CompNullableNode(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kNode, changed);
}

// This override is required: the base form throws an internal error when called.
bool CProduction_ALT::CompNullableGraph(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kGraph, changed);
}

bool CProduction_ALT::CompNullableNextGraph(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kNextGraph, changed);
}

// CompBreak asks this at depth 0 for the break symbol and then the two exit symbols, and keeps the
// first that is answered with true.
bool CProduction_ALT::HasDirectBreak(int32_t breakSym, int32_t depth)
{
    return Traced("CProduction_ALT::HasDirectBreak", trace::kMethod,
                  [&] { return CDirectBreakWalk::Ask(this, breakSym, depth); });
}

// BreakGraphs also calls this, from the last node to the first under a chain-walk mark; the node
// then answers for itself and the caller combines that with the answer for the rest.
bool CProduction_ALT::BreakGraph() { return CBreakGraphWalk::Ask(*this); }

bool CProduction_ALT::SkipFollows(CProdVisitedSet& visited)
{
    return Traced("CProduction_ALT::SkipFollows", trace::kMethod,
                  [&] { return CSkipFollowsWalk::Ask(this, visited); });
}

// `mask` names the ready bit of the set being computed. In ContinueCompFirst, a node with that bit
// and a loop count of zero contributes its stored set instead of being entered again.
void CProduction_ALT::CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask)
{
    Traced("CProduction_ALT::CompNTFirstSet", trace::kMethod,
           [&] { CFirstSetWalk::Run(this, set, visited, mask); });
}

void CProduction_ALT::CompNTFollowSet(CProduction_LINK* head, CProdVisitedSet& visited)
{
    CFollowWalk::Run(this, head, visited);
}

bool CProduction_ALT::CompInnerFirstSet(CBSet& set)
{
    // The walk keeps the nodes it has entered on a stack of its own.
    return CInnerFirstWalk::Run(this, set);
}

// Competing symbols are settled as in AcceptSkipSym: a field at -1 takes 7 and sets `changed`; a
// later 9 is reported if there is a diagnostics list, and the field stays 7.
void CProduction_ALT::CompSkipSym(bool& changed, CMVErrorData* diagnostics)
{
    CSkipSymWalk::Run(this, changed, diagnostics);
}

// This and CompSkipSet share one walk, and the enum value alone tells it which kind of set to
// compute.
void CProduction_ALT::CompAnySet(bool flag) { CSetsAfterWalk::Run(this, ESetsAfter::kAny, flag); }

void CProduction_ALT::CompSkipSet(bool flag) { CSetsAfterWalk::Run(this, ESetsAfter::kSkip, flag); }

CProduction_ANY* CProduction_ALT::LeadingAny(bool withinRule)
{
    return Traced("CProduction_ALT::LeadingAny", trace::kMethod,
                  [&] { return CLeadingWalk::LeadingAny(this, withinRule); });
}

CProduction_SKIP* CProduction_ALT::LeadingSkip()
{
    return Traced("CProduction_ALT::LeadingSkip", trace::kMethod,
                  [&] { return CLeadingWalk::LeadingSkip(this); });
}

bool CProduction_ALT::AnySetsErase(const CBSet& set)
{
    return Traced("CProduction_ALT::AnySetsErase", trace::kStep,
                  [&] { return CLeadingWalk::AnySetsErase(this, set); });
}

bool CProduction_ALT::SkipAltsSetAdd(const CBSet& set)
{
    return Traced("CProduction_ALT::SkipAltsSetAdd", trace::kStep,
                  [&] { return CLeadingWalk::SkipAltsSetAdd(this, set); });
}

void CProduction_ALT::CompUsedTokensSet(CBSet& set, SUsedTokensWalk& walk)
{
    CUsedTokensWalk::Run(this, set, walk);
}
