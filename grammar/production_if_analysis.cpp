// The IF node's analysis forms: like the alternatives node's, with the IF
// branch and the ELSE branch (when there is one) as the two alternatives.
#include "foundation/trace.h"
#include "grammar/firstsetwalk.h"
#include "grammar/breakgraphwalk.h"
#include "grammar/directbreakwalk.h"
#include "grammar/followwalk.h"
#include "grammar/innerfirstwalk.h"
#include "grammar/graphnesting.h"
#include "grammar/leadingwalk.h"
#include "grammar/nullablewalk.h"
#include "grammar/production_if.h"
#include "grammar/production_skip.h"
#include "grammar/setsafterwalk.h"
#include "grammar/skipfollowswalk.h"
#include "grammar/skipsymwalk.h"
#include "grammar/usedtokenswalk.h"

// The three nullability questions share one walk and differ in the enum value alone. As in the
// other forms here, the walk receives the node and not its branches, so it must know the IF node
// to reach the ELSE branch, which is no child in the base class's sense. `changed` is handed on
// for the walk to report through.
bool CProduction_IF::CompNullableNode(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kNode, changed);
}

bool CProduction_IF::CompNullableGraph(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kGraph, changed);
}

bool CProduction_IF::CompNullableNextGraph(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kNextGraph, changed);
}

// `breakSym` and `depth` go through unaltered; this node adds no level of its own before the walk
// starts.
bool CProduction_IF::HasDirectBreak(int32_t breakSym, int32_t depth)
{
    return Traced("CProduction_IF::HasDirectBreak", trace::kMethod,
                  [&] { return CDirectBreakWalk::Ask(this, breakSym, depth); });
}

bool CProduction_IF::BreakGraph() { return CBreakGraphWalk::Ask(*this); }

// The caller's visited set is handed on instead of a new one, so questions asked with the same set
// share what was already entered.
bool CProduction_IF::SkipFollows(CProdVisitedSet& visited)
{
    return Traced("CProduction_IF::SkipFollows", trace::kMethod,
                  [&] { return CSkipFollowsWalk::Ask(this, visited); });
}

// `mask` is passed on as given, and the result is gathered in the caller's `set`.
void CProduction_IF::CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask)
{
    Traced("CProduction_IF::CompNTFirstSet", trace::kMethod,
           [&] { CFirstSetWalk::Run(this, set, visited, mask); });
}

void CProduction_IF::CompNTFollowSet(CProduction_LINK* head, CProdVisitedSet& visited)
{
    CFollowWalk::Run(this, head, visited);
}

bool CProduction_IF::CompInnerFirstSet(CBSet& set)
{
    // The walk keeps the nodes it has entered on a stack of its own.
    return CInnerFirstWalk::Run(this, set);
}

void CProduction_IF::CompSkipSym(bool& changed, CMVErrorData* diagnostics)
{
    CSkipSymWalk::Run(this, changed, diagnostics);
}

// This and `CompSkipSet` run the same walk; the enum value alone decides which kind of set is
// worked on, so the two must not be mixed up.
void CProduction_IF::CompAnySet(bool flag) { CSetsAfterWalk::Run(this, ESetsAfter::kAny, flag); }

void CProduction_IF::CompSkipSet(bool flag) { CSetsAfterWalk::Run(this, ESetsAfter::kSkip, flag); }

// `withinRule` limits the search for ANY; the search for SKIP below has no such choice.
CProduction_ANY* CProduction_IF::LeadingAny(bool withinRule)
{
    return Traced("CProduction_IF::LeadingAny", trace::kMethod,
                  [&] { return CLeadingWalk::LeadingAny(this, withinRule); });
}

CProduction_SKIP* CProduction_IF::LeadingSkip()
{
    return Traced("CProduction_IF::LeadingSkip", trace::kMethod,
                  [&] { return CLeadingWalk::LeadingSkip(this); });
}

// `set` is constant: it says what to erase and is not itself the set that shrinks.
// `SkipAltsSetAdd` takes its argument in the same way.
bool CProduction_IF::AnySetsErase(const CBSet& set)
{
    return Traced("CProduction_IF::AnySetsErase", trace::kStep,
                  [&] { return CLeadingWalk::AnySetsErase(this, set); });
}

bool CProduction_IF::SkipAltsSetAdd(const CBSet& set)
{
    return Traced("CProduction_IF::SkipAltsSetAdd", trace::kStep,
                  [&] { return CLeadingWalk::SkipAltsSetAdd(this, set); });
}

// The state of the walk belongs to the caller and comes by reference, so it outlasts this one
// node.
void CProduction_IF::CompUsedTokensSet(CBSet& set, SUsedTokensWalk& walk)
{
    CUsedTokensWalk::Run(this, set, walk);
}
