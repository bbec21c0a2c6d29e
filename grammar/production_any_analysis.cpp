// The any-token node's analysis forms: its FIRST set is its ANY set (the
// tokens it may accept), which the structures around it cut down to what
// does not begin a competing branch or follow the production.
#include "foundation/trace.h"
#include "grammar/leadingwalk.h"
#include "grammar/production_any.h"
#include "grammar/production_link.h"
#include "grammar/setsafterwalk.h"
#include "grammar/skipsymwalk.h"

namespace {
// The mask of a walk for which an any-token node adds nothing.
constexpr uint16_t kMaskSkipFollow = ready::kSkipFollow;
}  // namespace

void CProduction_ANY::CompNTFirstSet(CBSet& set, CProdVisitedSet& visited, uint16_t mask)
{
    Traced("CProduction_ANY::CompNTFirstSet", trace::kMethod, [&] {
        if (ContinueCompFirst(set, visited, mask) && mask != kMaskSkipFollow) set.Unite(m_FirstSet);
    });
}

void CProduction_ANY::CompSkipSym(bool& changed, CMVErrorData* diagnostics)
{
    CSkipSymWalk::Run(this, changed, diagnostics);
}

void CProduction_ANY::CompAnySet(bool flag) { CSetsAfterWalk::Run(this, ESetsAfter::kAny, flag); }

void CProduction_ANY::CompSkipSet(bool flag) { CSetsAfterWalk::Run(this, ESetsAfter::kSkip, flag); }

CProduction_ANY* CProduction_ANY::LeadingAny(bool)
{
    return Traced("CProduction_ANY::LeadingAny", trace::kMethod, [&] { return this; });
}

CProduction_SKIP* CProduction_ANY::LeadingSkip()
{
    return Traced("CProduction_ANY::LeadingSkip", trace::kMethod,
                  // NOLINTNEXTLINE(bugprone-parent-virtual-call): any token skips as a plain node
                  [&] { return CProduction::LeadingSkip(); });
}

bool CProduction_ANY::AnySetsErase(const CBSet& set)
{
    return Traced("CProduction_ANY::AnySetsErase", trace::kStep,
                  [&] { return CLeadingWalk::AnySetsErase(this, set); });
}
