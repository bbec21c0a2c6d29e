/*
 * Holds a diagnostic as a plain value and turns an interpreter message kind into a diagnostic
 * level. The two shorter constructors delegate to the eight-parameter one, so the defaults for
 * field and span are filled in at one place. After construction the rule name, field, page, level
 * and help context can still be changed, while the message and the span stay fixed. The accessors
 * run their body inside `Traced`; the comparison and `PluginErrorLevel` do not.
 */
#include "foundation/mverror.h"

#include <utility>

#include "foundation/trace.h"

CMVError::CMVError(std::string message, uint8_t page, uint8_t level, int32_t hlpCtx)
    : CMVError(std::move(message), std::string(), 0, 0, kDefaultDgnField, page, level, hlpCtx)
{}

// Unlike the four-parameter form, this one stores a rule name. The arguments 0, 0 and
// `kDefaultDgnField` land in start, end and field, giving span 0 to 0 in field 2.
CMVError::CMVError(std::string message, std::string rulename, uint8_t page, uint8_t level,
                   int32_t hlpCtx)
    : CMVError(std::move(message), std::move(rulename), 0, 0, kDefaultDgnField, page, level, hlpCtx)
{}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the fields in the order every error reads
CMVError::CMVError(std::string message, std::string rulename, int32_t startPos, int32_t endPos,
                   int32_t field, uint8_t page, uint8_t level, int32_t hlpCtx)
    : m_message(std::move(message)),
      m_useRulename(true),
      m_rulename(std::move(rulename)),
      m_field(field),
      m_page(page),
      m_startPos(startPos),
      m_endPos(endPos),
      m_level(level),
      m_hlpCtx(hlpCtx)
{}

const std::string& CMVError::GetErrorString() const
{
    // The lambda spells out its reference return type. Without it the lambda would return a copied
    // string, and the method would hand out a reference to a temporary.
    return Traced("CMVError::GetErrorString", trace::kAccessor,
                  [&]() -> const std::string& { return m_message; });
}

bool CMVError::GetUseRulename() const
{
    return Traced("CMVError::GetUseRulename", trace::kAccessor, [&] { return m_useRulename; });
}

const std::string& CMVError::GetRulename() const
{
    return Traced("CMVError::GetRulename", trace::kAccessor,
                  [&]() -> const std::string& { return m_rulename; });
}

void CMVError::SetRulename(const std::string& rulename)
{
    Traced("CMVError::SetRulename", trace::kQuery, [&] { m_rulename = rulename; });
}

int32_t CMVError::GetField() const
{
    return Traced("CMVError::GetField", trace::kAccessor, [&] { return m_field; });
}

void CMVError::SetField(int32_t field)
{
    Traced("CMVError::SetField", trace::kQuery, [&] { m_field = field; });
}

uint8_t CMVError::GetPage() const
{
    return Traced("CMVError::GetPage", trace::kAccessor, [&] { return m_page; });
}

void CMVError::SetPage(uint8_t page)
{
    Traced("CMVError::SetPage", trace::kQuery, [&] { m_page = page; });
}

int32_t CMVError::GetStartPos() const
{
    return Traced("CMVError::GetStartPos", trace::kAccessor, [&] { return m_startPos; });
}

int32_t CMVError::GetEndPos() const
{
    return Traced("CMVError::GetEndPos", trace::kAccessor, [&] { return m_endPos; });
}

uint8_t CMVError::GetDgnLevel() const
{
    return Traced("CMVError::GetDgnLevel", trace::kQuery, [&] { return m_level; });
}

void CMVError::SetDgnLevel(uint8_t level)
{
    Traced("CMVError::SetDgnLevel", trace::kQuery, [&] { m_level = level; });
}

int32_t CMVError::GetHlpCtx() const
{
    return Traced("CMVError::GetHlpCtx", trace::kAccessor, [&] { return m_hlpCtx; });
}

void CMVError::SetHlpCtx(int32_t hlpCtx)
{
    Traced("CMVError::SetHlpCtx", trace::kQuery, [&] { m_hlpCtx = hlpCtx; });
}

// `CMVErrorData` decides by this comparison what counts as a duplicate, so a field added to the
// class belongs here too. A changed help context alone makes two diagnostics differ.
bool operator==(const CMVError& a, const CMVError& b)
{
    return a.m_message == b.m_message && a.m_useRulename == b.m_useRulename &&
           a.m_rulename == b.m_rulename && a.m_field == b.m_field && a.m_page == b.m_page &&
           a.m_startPos == b.m_startPos && a.m_endPos == b.m_endPos && a.m_level == b.m_level &&
           a.m_hlpCtx == b.m_hlpCtx;
}

// Levels are labels, not a severity scale: a warning is 0 and an interpreter message is 2. Kind 5
// gives level 1, which `HasStrongErrors` counts, while kind 2 gives level 4, which it ignores.
uint8_t PluginErrorLevel(int32_t kind)
{
    switch (kind) {
    case 0:
    case 1:
        return kDgnLevelItpMessage;
    case 2:
        return kDgnLevelItpOther;
    case 3:
        return kDgnLevelWarning;
    case 4:
    case 5:
    case 6:
        return kDgnLevelError;
    default:
        return kDgnLevelItpOther;
    }
}
