/*
 * Ties a token set, scanner parts and an inclusion node to the runtime's scanner. The constructor
 * starts without parts; SetParts and SetInclusion later write the engine's typed pointers together
 * with the runtime fields that scanning reads. The comparison methods test the stored sets against
 * a candidate set.
 */
#include "analysis/mvscanner.h"

#include "analysis/mvignorescanner.h"
#include "analysis/mvliteralscanner.h"
#include "analysis/mvregexscanner.h"
#include "foundation/trace.h"
#include "grammar/production_incl.h"

namespace {
constexpr int32_t kNoInclusion = -1;  // the runtime's inclusion number for none

// Null stands for the empty set, so null equals null and also equals a set without members.
bool SameSet(const CBSet* a, const CBSet* b)
{
    static const CBSet kEmpty;
    return *(a ? a : &kEmpty) == *(b ? b : &kEmpty);
}
}  // namespace

// The numbers are copied into the runtime's list here, while SameFirst reads the set through the
// pointer. The set must therefore outlive the scanner, and a later change to it does not reach the
// copied list.
CMVScanner::CMVScanner(const std::string& name, const CBSet* tokens)
    : morva::CMV_Scanner<char>(nullptr, nullptr, nullptr, false, true, false, kNoInclusion),
      m_sName(name),
      m_pTokens(tokens)
{
    Traced("CMVScanner::CMVScanner", trace::kStep, [&] {
        if (m_pTokens == nullptr) return;
        for (int32_t token = m_pTokens->First(); token != -1; token = m_pTokens->Next(token))
            AddToken(token);
    });
}

CMVScanner::~CMVScanner()
{
    Traced("CMVScanner::~CMVScanner", trace::kStep, [] {});
}

void CMVScanner::SetInclusion(CProduction_INCL* node)
{
    Traced("CMVScanner::SetInclusion", trace::kMethod, [&] {
        // For an unchanged node its next scanner and number are not read again; to pick up new
        // values, set null first and then the node.
        if (node == m_pInclusionNode) return;
        m_pInclusionNode = node;
        m_inclusion = node ? node->GetNextScanner() : nullptr;
        m_inclusionNumber = node ? node->GetInclusionNumber() : kNoInclusion;
    });
}

bool CMVScanner::IsGlobal() const
{
    return Traced("CMVScanner::IsGlobal", trace::kMethod, [&] {
        // An inclusion node whose next scanner is null does not count here, since the runtime
        // pointer is tested and not the node.
        return GetTokens().empty() && m_inclusion == nullptr && m_ignore == nullptr &&
               m_literal == nullptr && m_regex == nullptr;
    });
}

bool CMVScanner::IgnoreChars(morva::CMV_Match<char>& match, const char*, const char* end) const
{
    return Traced("CMVScanner::IgnoreChars", trace::kQuery,
                  [&] { return m_ignore != nullptr && m_ignore->Scan(match, end, false); });
}

void CMVScanner::SetName(const std::string& name)
{
    Traced("CMVScanner::SetName", trace::kAccessor, [&] { m_sName = name; });
}

void CMVScanner::SetParts(CMVIgnoreScanner* ignore, CMVLiteralScanner* literal,
                          CMVRegexScanner* regex)
{
    // Each part is stored twice, typed for the getters and as the runtime's pointer for scanning;
    // the pairs must change together.
    Traced("CMVScanner::SetParts", trace::kMethod, [&] {
        m_pIgnore = ignore;
        m_pLiteral = literal;
        m_pRegex = regex;
        m_ignore = ignore;
        m_literal = literal;
        m_regex = regex;
    });
}

bool CMVScanner::SameFirst(const CBSet* set) const
{
    return Traced("CMVScanner::SameFirst", trace::kQuery, [&] { return SameSet(m_pTokens, set); });
}

bool CMVScanner::SameDynSymnos(const CBSet* set) const
{
    return Traced("CMVScanner::SameDynSymnos", trace::kQuery,
                  [&] { return SameSet(&m_DynSymnos, set); });
}

void CMVScanner::SetDynSymnos(const CBSet& set)
{
    Traced("CMVScanner::SetDynSymnos", trace::kAccessor, [&] { m_DynSymnos = set; });
}

std::string CMVScanner::GetInclusionName() const
{
    return Traced("CMVScanner::GetInclusionName", trace::kQuery, [&]() -> std::string {
        return m_pInclusionNode ? m_pInclusionNode->GetName() : std::string();
    });
}
