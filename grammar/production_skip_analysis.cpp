// The skip node's analysis forms: a skip node adds nothing to FIRST sets,
// leads into itself, and collects the tokens that end the skipped text and
// those that compete with it.
#include "foundation/trace.h"
#include "grammar/leadingwalk.h"
#include "grammar/production_link.h"
#include "grammar/production_skip.h"
#include "grammar/setsafterwalk.h"

bool CProduction_SKIP::CanEndProduction(CProduction* parent, bool hasNextSibling)
{
    if (parent == nullptr) return false;
    return parent->IsNullableNextGraph() || (parent->IsNullableSecondLoop() && !hasNextSibling) ||
           parent->GetType() == ENodeKind::Link;
}

bool CProduction_SKIP::SkipFollows(CProdVisitedSet&)
{
    return Traced("CProduction_SKIP::SkipFollows", trace::kMethod, [] { return true; });
}

void CProduction_SKIP::CompNTFirstSet(CBSet&, CProdVisitedSet&, uint16_t)
{
    Traced("CProduction_SKIP::CompNTFirstSet", trace::kMethod, [] {});
}

void CProduction_SKIP::CompSkipSet(bool flag)
{
    CSetsAfterWalk::Run(this, ESetsAfter::kSkip, flag);
}

CProduction_SKIP* CProduction_SKIP::LeadingSkip()
{
    return Traced("CProduction_SKIP::LeadingSkip", trace::kMethod, [&] { return this; });
}

bool CProduction_SKIP::SkipAltsSetAdd(const CBSet& set)
{
    return Traced("CProduction_SKIP::SkipAltsSetAdd", trace::kStep,
                  [&] { return CLeadingWalk::SkipAltsSetAdd(this, set); });
}

bool CProduction_SKIP::SetSkipSym(int32_t symbol)
{
    return Traced("CProduction_SKIP::SetSkipSym", trace::kMethod, [&] {
        SetIsReady(ready::kInnerFirst | ready::kSkipFirst);
        // NOLINTNEXTLINE(bugprone-parent-virtual-call): a skip node sets its symbol as a plain node
        return CProduction::SetSkipSym(symbol);
    });
}

bool CProduction_SKIP::AddSkipFollowSet()
{
    return Traced("CProduction_SKIP::AddSkipFollowSet", trace::kMethod, [&] {
        if (GetIsReady(ready::kSkipFollow)) return true;
        if (IsAtRuleEnd() && m_pParentLink != nullptr) {
            // The head's follow sets are complete only after the closure.
            if (!m_pParentLink->GetIsReady(ready::kNextSet)) return false;
            SkipSetUnite(m_pParentLink->GetFollowSet());
            SkipSetUnite(m_pParentLink->GetUnitedFollowSet());
        }
        SetIsReady(ready::kSkipFollow);
        return true;
    });
}
