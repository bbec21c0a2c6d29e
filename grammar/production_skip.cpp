/*
 * Keeps the state of a skip node: its symbol, two flags, and the skip and alternatives sets, which
 * are edited in place. Two overrides replace terminal behaviour that does not fit here, since the
 * inherited versions would store a generated name and put the symbol into the FIRST set. For a
 * node at the rule's end, AddSkipFollowSet feeds the skip set through SkipSetUnite once the head's
 * follow sets are ready.
 */
#include "grammar/production_skip.h"

#include "foundation/trace.h"
#include "grammar/production_accept.h"

CProduction_SKIP::CProduction_SKIP(int32_t position, CProduction_LINK* head,
                                   const std::string& name, ENodeKind type)
    : CProduction_T(position, head, name, type)
{
    Traced("CProduction_SKIP::CProduction_SKIP", trace::kStep, [] {});
}

CProduction_SKIP::~CProduction_SKIP()
{
    Traced("CProduction_SKIP::~CProduction_SKIP", trace::kStep, [] {});
}

std::string CProduction_SKIP::GetGenName() const
{
    return Traced("CProduction_SKIP::GetGenName", trace::kAccessor, [&] { return GetName(); });
}

void CProduction_SKIP::SetGenName(const std::string&)
{
    Traced("CProduction_SKIP::SetGenName", trace::kAccessor, [] {});
}

void CProduction_SKIP::Reset(bool resetSymbol)
{
    Traced("CProduction_SKIP::Reset", trace::kMethod, [&] {
        CProduction_T::Reset(resetSymbol);
        // The inherited reset knows only the terminal's fields, so the skip set has to be emptied
        // here.
        m_SkipSet.Reset();
    });
}

void CProduction_SKIP::SetSym(int32_t symbol)
{
    Traced("CProduction_SKIP::SetSym", trace::kAccessor, [&] {
        m_nSym = symbol;
        SetIsReady(ready::kInnerFirst | ready::kSkipFirst);
    });
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_SKIP)

void CProduction_SKIP::SetNoFail(bool value)
{
    Traced("CProduction_SKIP::SetNoFail", trace::kAccessor, [&] { m_bNoFail = value; });
}

void CProduction_SKIP::SetNoFailAlt(bool value)
{
    Traced("CProduction_SKIP::SetNoFailAlt", trace::kAccessor, [&] { m_bNoFailAlt = value; });
}

// Returns by value, so changing the result leaves the node alone; GetAltsSet hands out the set
// itself.
CBSet CProduction_SKIP::GetSkipSet() const
{
    return Traced("CProduction_SKIP::GetSkipSet", trace::kAccessor, [&] { return m_SkipSet; });
}

// Takes a whole set of tokens, while AltSetDelItem takes a single token number.
void CProduction_SKIP::SkipSetDelItem(const CBSet& set)
{
    Traced("CProduction_SKIP::SkipSetDelItem", trace::kStep, [&] { m_SkipSet.Subtract(set); });
}

void CProduction_SKIP::SkipSetUnite(const CBSet& set)
{
    Traced("CProduction_SKIP::SkipSetUnite", trace::kStep, [&] { m_SkipSet.Unite(set); });
}

void CProduction_SKIP::AltSetDelItem(int32_t token)
{
    Traced("CProduction_SKIP::AltSetDelItem", trace::kStep, [&] { m_AltsSet.Remove(token); });
}

void CProduction_SKIP::AltsSetUnite(const CBSet& set)
{
    Traced("CProduction_SKIP::AltsSetUnite", trace::kStep, [&] { m_AltsSet.Unite(set); });
}
