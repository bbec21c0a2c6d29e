#include "analysis/mvscanner.h"

#include "foundation/trace.h"
#include "grammar/production_incl.h"

namespace {
constexpr int32_t kNoInclusion = -1;  // the runtime's inclusion number for none
}  // namespace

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
        if (node == m_pInclusionNode) return;
        m_pInclusionNode = node;
        m_inclusion = node ? node->GetNextScanner() : nullptr;
        m_inclusionNumber = node ? node->GetInclusionNumber() : kNoInclusion;
    });
}

bool CMVScanner::IsGlobal() const
{
    return Traced("CMVScanner::IsGlobal", trace::kMethod, [&] {
        return GetTokens().empty() && m_inclusion == nullptr && m_ignore == nullptr &&
               m_literal == nullptr && m_regex == nullptr;
    });
}

bool CMVScanner::IgnoreChars(morva::CMV_Match<char>& match, const char*, const char* end) const
{
    return Traced("CMVScanner::IgnoreChars", trace::kQuery,
                  [&] { return m_ignore != nullptr && m_ignore->Scan(match, end, false); });
}
