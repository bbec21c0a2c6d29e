#include "compiler/scannerkey.h"

#include "compiler/mvliteralscanner.h"
#include "compiler/mvscanner.h"

namespace {
// Whether `tokens` admits every literal of `literal`: a scanner that admits
// them all reads its literals alike whether it tests all of them or not.
bool AdmitsEveryLiteral(const CMVLiteralScanner* literal, const CBSet* tokens)
{
    return literal == nullptr || literal->AdmittedBy(tokens);
}
}  // namespace

bool ScannerKeyLess::operator()(const SScannerKey* a, const SScannerKey* b) const
{
    if (a->m_bSeparated != b->m_bSeparated) return a->m_bSeparated < b->m_bSeparated;
    if (a->m_bIgnoreCase != b->m_bIgnoreCase) return a->m_bIgnoreCase < b->m_bIgnoreCase;
    return a->m_Symnos < b->m_Symnos;
}

bool SameScannerKey(const SScannerKey& a, const SScannerKey& b)
{
    return a.m_bSeparated == b.m_bSeparated && a.m_bIgnoreCase == b.m_bIgnoreCase &&
           a.m_Symnos == b.m_Symnos;
}

std::size_t ScannerKeyHash::operator()(const SScannerKey* key) const noexcept
{
    // The set's hash takes its words apart from the low bits; the two flags
    // go below them.
    return key->m_Symnos.Hash() << 2 ^ (key->m_bSeparated ? 2U : 0U) ^
           (key->m_bIgnoreCase ? 1U : 0U);
}

bool SScannerCompare::operator()(const CMVScanner* scanner) const
{
    if (scanner == nullptr) return false;
    if (scanner->GetIgnoreScanner() != m_pIgnore || scanner->GetLiteralScanner() != m_pLiteral ||
        scanner->GetRegexScanner() != m_pRegex)
        return false;
    if (m_bSameFirst && !scanner->SameFirst(m_pFirst)) return false;
    if (!scanner->SameDynSymnos(m_pDynSymnos)) return false;
    if (scanner->GetInclusionName() != m_sInclusionName) return false;
    if (scanner->GetSeparated() != m_Settings.m_bSeparated ||
        scanner->GetIgnoreCase() != m_Settings.m_bIgnoreCase)
        return false;
    // The wanted set's answer is the same for every candidate, and a
    // candidate that had to have an equal set gives that answer too.
    if (m_admitsFirst < 0) m_admitsFirst = AdmitsEveryLiteral(m_pLiteral, m_pFirst) ? 1 : 0;
    const bool admitsFirst = m_admitsFirst == 1;
    const bool testsAll =
        scanner->GetTestAllLiterals() ||
        (m_bSameFirst ? admitsFirst : AdmitsEveryLiteral(m_pLiteral, scanner->GetTokenSet()));
    const bool wantsAll = m_Settings.m_bTestAllLiterals || admitsFirst;
    return testsAll == wantsAll;
}
