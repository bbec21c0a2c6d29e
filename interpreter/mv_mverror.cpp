/*
 * Words an interpreter message from its id and raises it as an exception tied to a script
 * position. ThrowICppError has GetICppErrorString build the complete text first and then throws
 * the error by value. The stored positions stay raw, and the offset joins in only when they are
 * read.
 */
#include "interpreter/mv_mverror.h"

#include "foundation/resstringfactory.h"
#include "foundation/trace.h"
#include "interpreter/restextscpp.h"

namespace itp {

CICppError::CICppError(const std::string& text, int32_t code, int32_t position)
    : morva::CMV_SemError(text, position, position, code),
      m_positionOffset(0),
      m_fieldIndex(kElementTextField)
{}

CICppError::~CICppError() = default;

int32_t CICppError::GetStartPos() const { return m_start + m_positionOffset; }

int32_t CICppError::GetEndPos() const { return m_end + m_positionOffset; }

// With an offset of 100, storing 12 here makes GetEndPos return 112, so a value read through
// GetEndPos must not be stored back unchanged.
void CICppError::SetEndPos(int32_t end) { m_end = end; }

std::string GetICppErrorString(int32_t id, const std::string& first, const std::string& second,
                               const std::optional<std::string>& appended)
{
    return Traced("mv_mverror : GetICppErrorString", trace::kMethod, [&] {
        std::string text = GetResString<CRestextscpp>(id);
        // With an appended text both parameters are placed even when empty;
        // otherwise an empty parameter places nothing, so the marker drops.
        if (appended) return GetStringWithParams(text, first, second) + *appended;
        // A non-empty second is passed along with first even when first is empty, so it keeps its
        // place as the second parameter.
        if (!second.empty()) return GetStringWithParams(text, first, second);
        if (!first.empty()) return GetStringWithParams(text, first);
        return text;
    });
}

void ThrowICppError(int32_t id, int32_t position, const std::string& first,
                    const std::string& second, const std::optional<std::string>& appended)
{
    throw CICppError(GetICppErrorString(id, first, second, appended), id, position);
}

}  // namespace itp
