/*
 * Builds the WHILE node on the repetition and keeps its look-ahead mark. `CheckNodeTypes` sets the
 * mark when checking the condition records a non-member read, and `CanBeUsedInLA` reports it
 * inverted.
 */
#include "grammar/production_cond.h"

#include "foundation/trace.h"
#include "grammar/production_accept.h"
#include "interpreter/memberfunctionimpl.h"

CProduction_COND::CProduction_COND(CProduction* body, int32_t position, CProduction_LINK* head,
                                   const std::string& condition)
    : CProduction_REP(body, position, head, ENodeKind::COND), m_sCondition(condition)
{
    Traced("CProduction_COND::CProduction_COND", trace::kStep, [] {});
}

CProduction_COND::~CProduction_COND()
{
    // Still null if no condition was parsed, which delete accepts.
    Traced("CProduction_COND::~CProduction_COND", trace::kStep, [&] { delete m_pConditionCode; });
}

bool CProduction_COND::HasCondition() const
{
    // Tests the text alone, so it answers the same before and after `ParseMachine`.
    return Traced("CProduction_COND::HasCondition", trace::kAccessor,
                  [&] { return !m_sCondition.empty(); });
}

void CProduction_COND::ResetToDefault()
{
    Traced("CProduction_COND::ResetToDefault", trace::kStep, [&] {
        // Forgets the last type check's finding: the node counts as usable until `CheckNodeTypes`
        // runs again.
        m_bNotInLookAhead = false;
        // A condition resets as an optional repetition.
        // NOLINTNEXTLINE(bugprone-parent-virtual-call)
        CProduction_OREP::ResetToDefault();
    });
}

bool CProduction_COND::CanBeUsedInLA() const
{
    return Traced("CProduction_COND::CanBeUsedInLA", trace::kQuery,
                  [&] { return !m_bNotInLookAhead; });
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_COND)
