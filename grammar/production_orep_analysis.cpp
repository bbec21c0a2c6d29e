// The analysis forms of the optional repetition (and of the option, which
// shares them but for `SkipFollows`). The body is the node's first child;
// the loop is always nullable, so most questions go on to the rest of the
// chain after the body has answered.
#include "foundation/trace.h"
#include "grammar/firstsetwalk.h"
#include "grammar/breakgraphwalk.h"
#include "grammar/directbreakwalk.h"
#include "grammar/followwalk.h"
#include "grammar/innerfirstwalk.h"
#include "grammar/graphnesting.h"
#include "grammar/leadingwalk.h"
#include "grammar/nullablewalk.h"
#include "grammar/production_any.h"
#include "grammar/production_opt.h"
#include "grammar/production_orep.h"
#include "grammar/production_skip.h"
#include "grammar/setsafterwalk.h"
#include "grammar/skipfollowswalk.h"
#include "grammar/skipsymwalk.h"
#include "grammar/usedtokenswalk.h"

namespace {
// The tokens that can come first from `chain` on within its own chain.
CBSet ChainFirstOf(CProduction* chain)
{
    CBSet set;
    CProdVisitedSet visited;
    chain->CompNTFirstSet(set, visited, ready::kSkipFirst);
    return set;
}
}  // namespace

bool CProduction_OREP::CompNullableNode(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kNode, changed);
}

bool CProduction_OREP::IsNullableNode() const
{
    return Traced("CProduction_OREP::IsNullableNode", trace::kQuery, [] { return true; });
}

bool CProduction_OREP::CompNullableGraph(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kGraph, changed);
}

bool CProduction_OREP::CompNullableNextGraph(bool& changed)
{
    return CNullableWalk::Run(this, ENullableQuestion::kNextGraph, changed);
}

bool CProduction_OREP::HasDirectBreak(int32_t breakSym, int32_t depth)
{
    // A break inside a nested loop, or after it, is not direct for an
    // enclosing loop: the next sibling is not asked.
    return Traced("CProduction_OREP::HasDirectBreak", trace::kMethod,
                  [&] { return CDirectBreakWalk::Ask(this, breakSym, depth); });
}

bool CProduction_OREP::BreakGraph() { return CBreakGraphWalk::Ask(*this); }

bool CProduction_OREP::SkipFollows(CProdVisitedSet& visited)
{
    return Traced("CProduction_OREP::SkipFollows", trace::kMethod,
                  [&] { return CSkipFollowsWalk::Ask(this, visited); });
}

bool CProduction_OPT::SkipFollows(CProdVisitedSet& visited)
{
    return Traced("CProduction_OPT::SkipFollows", trace::kMethod,
                  [&] { return CSkipFollowsWalk::Ask(this, visited); });
}

void CProduction_OREP::CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask)
{
    Traced("CProduction_OREP::CompNTFirstSet", trace::kMethod,
           [&] { CFirstSetWalk::Run(this, set, visited, mask); });
}

void CProduction_OREP::CompNTFollowSet(CProduction_LINK* head, CProdVisitedSet& visited)
{
    CFollowWalk::Run(this, head, visited);
}

bool CProduction_OREP::CompInnerFirstSet(CBSet& set)
{
    // The walk keeps the nodes it has entered on a stack of its own.
    return CInnerFirstWalk::Run(this, set);
}

void CProduction_OREP::CompSkipSym(bool& changed, CMVErrorData* diagnostics)
{
    CSkipSymWalk::Run(this, changed, diagnostics);
}

void CProduction_OREP::CompAnySet(bool flag) { CSetsAfterWalk::Run(this, ESetsAfter::kAny, flag); }

void CProduction_OREP::AnySetAfterBody(bool flag, bool keepInDbgFirst)
{
    if (m_pFirstChild == nullptr) return;
    CProduction_ANY* any = m_pFirstChild->LeadingAny(flag);
    if (any == nullptr) return;
    m_bExpectingAny = true;
    if (m_pNextSibling == nullptr) return;
    // What can come after the loop is no token for the body's ANY.
    const CBSet after = ChainFirstOf(m_pNextSibling);
    if (flag) {
        any->FirstSetErase(after);
    } else {
        FirstSetErase(after);
        if (keepInDbgFirst) UniteDbgFirstSet(after);
        m_pFirstChild->AnySetsErase(after);
    }
}

void CProduction_OREP::CompSkipSet(bool flag)
{
    CSetsAfterWalk::Run(this, ESetsAfter::kSkip, flag);
}

void CProduction_OREP::SkipSetAfterBody(bool flag, bool keepInDbgFirst)
{
    if (m_pFirstChild == nullptr || m_pNextSibling == nullptr) return;
    CProduction_SKIP* skip = m_pFirstChild->LeadingSkip();
    if (skip == nullptr) return;
    // A skip that begins the body also stops at what can come after the loop.
    const CBSet after = ChainFirstOf(m_pNextSibling);
    if (flag) {
        skip->FirstSetErase(after);
    } else {
        FirstSetErase(after);
        if (keepInDbgFirst) UniteDbgFirstSet(after);
        m_pFirstChild->SkipAltsSetAdd(after);
    }
}

CProduction_ANY* CProduction_OREP::LeadingAny(bool withinRule)
{
    return Traced("CProduction_OREP::LeadingAny", trace::kMethod,
                  [&] { return CLeadingWalk::LeadingAny(this, withinRule); });
}

CProduction_SKIP* CProduction_OREP::LeadingSkip()
{
    return Traced("CProduction_OREP::LeadingSkip", trace::kMethod,
                  [&] { return CLeadingWalk::LeadingSkip(this); });
}

bool CProduction_OREP::AnySetsErase(const CBSet& set)
{
    return Traced("CProduction_OREP::AnySetsErase", trace::kStep,
                  [&] { return CLeadingWalk::AnySetsErase(this, set); });
}

bool CProduction_OREP::SkipAltsSetAdd(const CBSet& set)
{
    return Traced("CProduction_OREP::SkipAltsSetAdd", trace::kStep,
                  [&] { return CLeadingWalk::SkipAltsSetAdd(this, set); });
}

void CProduction_OREP::CompUsedTokensSet(CBSet& set, SUsedTokensWalk& walk)
{
    CUsedTokensWalk::Run(this, set, walk);
}
