#include "project/mvtokenerror.h"

#include <algorithm>

#include "foundation/trace.h"
#include "project/restoken.h"

namespace {

// `CRestoken` id of "Unknown error", for a code without a message of its own.
constexpr int32_t kUnknownRegexErrorId = 17;

// Boost.Regex error codes (boost::regex_constants::error_type) and their messages.
struct SCodeMessage {
    int8_t code;
    int32_t id;
};
constexpr SCodeMessage kCodeMessages[] = {
    {2, 3},    // bad pattern
    {3, 59},   // invalid collating element
    {4, 60},   // invalid character class name
    {5, 7},    // invalid or trailing escape
    {6, 8},    // back reference to a non-existent group
    {7, 9},    // mismatched brackets
    {8, 6},    // mismatched parentheses
    {9, 13},   // mismatched braces
    {10, 5},   // invalid content of braces
    {11, 11},  // invalid character range
    {12, 12},  // out of memory
    {13, 15},  // nothing to repeat
    {18, 61},  // too complex
    {19, 62},  // out of stack space
};

}  // namespace

CMVTokenError::CMVTokenError(int32_t id, const std::string& rulename, uint8_t page,
                             int32_t position)
    : CMVTokenError(id, id, rulename, page, position)
{}

// The message ids, then the place, as every error reads.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
CMVTokenError::CMVTokenError(int32_t detailId, int32_t prefixId, const std::string& rulename,
                             // Page then position, as every error reads.
                             // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
                             uint8_t page, int32_t position)
    : m_detailId(detailId),
      m_prefixId(prefixId),
      m_field(kDefinitionField),
      m_page(page),
      m_position(position)
{
    const std::size_t length = std::min(rulename.size(), kMaxRulenameLength);
    rulename.copy(m_rulename, length);
    m_rulename[length] = '\0';
}

int32_t CMVTokenError::IDS() const
{
    return Traced("CMVTokenError::IDS", trace::kQuery, [&] { return m_detailId; });
}

const char* CMVTokenError::GetRulename() const
{
    return Traced("CMVTokenError::GetRulename", trace::kQuery,
                  [&]() -> const char* { return m_rulename; });
}

int32_t CMVTokenError::GetPosition() const
{
    return Traced("CMVTokenError::GetPosition", trace::kQuery, [&] { return m_position; });
}

int32_t CMVTokenError::GetField() const
{
    return Traced("CMVTokenError::GetField", trace::kQuery, [&] { return m_field; });
}

uint8_t CMVTokenError::GetPage() const
{
    return Traced("CMVTokenError::GetPage", trace::kQuery, [&] { return m_page; });
}

const char* CMVTokenError::what() const
{
    return Traced("CMVTokenError::what", trace::kQuery,
                  []() -> const char* { return "Tokenerror"; });
}

std::string CMVTokenError::GetString() const
{
    return Traced("CMVTokenError::GetString", trace::kMethod, [&] {
        if (m_prefixId == m_detailId) return GetResString<CRestoken>(m_detailId);
        return GetResString<CRestoken>(m_prefixId) + GetResString<CRestoken>(m_detailId);
    });
}

int32_t IDSfromCode(int8_t code)
{
    return Traced("mvtokenerror: IDSfromCode", trace::kMethod, [&] {
        for (const SCodeMessage& entry : kCodeMessages) {
            if (entry.code == code) return entry.id;
        }
        return kUnknownRegexErrorId;
    });
}
