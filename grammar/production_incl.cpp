/*
 * Ties an inclusion node to the inclusion table for its whole lifetime: the constructor takes a
 * number and the destructor gives it back. Questions about tree index and symbol go to the
 * included head. The sibling setter changes the node pointer alone, and `Step` later hands that
 * pointer out as the place to continue.
 */
#include "grammar/production_incl.h"

#include "foundation/language.h"
#include "foundation/trace.h"
#include "grammar/inclusiontable.h"
#include "grammar/production_accept.h"
#include "grammar/production_link.h"

namespace {
// The display name of every inclusion node, in the language of its making.
const char* DisplayName()
{
    // A language other than German gets the English text.
    return GetCurrentLanguage() == ELanguage::German ? "--- Einschluss" : "--- Inclusion";
}
}  // namespace

// The number is taken in the initialiser list, so the table receives `this` before the body has
// set the first child and the display name.
CProduction_INCL::CProduction_INCL(int32_t position, CProduction_LINK* head,
                                   const std::string& name, CInclusionTable& numbers)
    : CProduction_NT(position, head, name),
      m_numbers(numbers),
      m_nInclusionNumber(numbers.Register(this))
{
    Traced("CProduction_INCL::CProduction_INCL", trace::kStep, [&] {
        m_pFirstChild = head;  // the node link only: in the tree it has no child
        m_sGenName.Assign(DisplayName());
    });
}

CProduction_INCL::~CProduction_INCL()
{
    Traced("CProduction_INCL::~CProduction_INCL", trace::kStep,
           [&] { m_numbers.Unregister(m_nInclusionNumber); });
}

bool CProduction_INCL::IsInclusion() const
{
    return Traced("CProduction_INCL::IsInclusion", trace::kAccessor, [] { return true; });
}

int32_t CProduction_INCL::GetTreeIndex() const
{
    return Traced("CProduction_INCL::GetTreeIndex", trace::kAccessor,
                  [&] { return m_pLink ? m_pLink->GetTreeIndex() : 0; });
}

int32_t CProduction_INCL::GetSym() const
{
    return Traced("CProduction_INCL::GetSym", trace::kAccessor,
                  [&] { return m_pLink ? m_pLink->GetSym() : 0; });
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_INCL)

void CProduction_INCL::SetNextSibling(CProduction* next)
{
    Traced("CProduction_INCL::SetNextSibling", trace::kStep, [&] { m_pNextSibling = next; });
}
