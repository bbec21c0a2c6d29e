/*
 * Collects diagnostics in arrival order and drops repeats. The longer `AddError` forms build a
 * `CMVError` and pass it to the first form, so the duplicate check applies to them as well. That
 * check uses a hash index whose values are positions in the vector, which works because entries
 * are appended and are removed only all at once by `Clear`.
 */
#include "foundation/mverrordata.h"

#include <algorithm>
#include <cassert>
#include <functional>

#include "foundation/trace.h"

namespace {

// A hash over every field that equality compares.
std::size_t HashOf(const CMVError& error)
{
    // The use-rule-name flag is not mixed in: it is true in each diagnostic, so equal entries
    // still get equal hashes.
    std::size_t hash = std::hash<std::string>()(error.GetErrorString());
    const auto mix = [&hash](std::size_t value) {
        hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    };
    mix(std::hash<std::string>()(error.GetRulename()));
    // Going through `uint32_t` avoids sign extension: -1 is mixed in as 4294967295.
    mix(static_cast<std::size_t>(static_cast<uint32_t>(error.GetField())));
    mix(error.GetPage());
    mix(static_cast<std::size_t>(static_cast<uint32_t>(error.GetStartPos())));
    mix(static_cast<std::size_t>(static_cast<uint32_t>(error.GetEndPos())));
    mix(error.GetDgnLevel());
    mix(static_cast<std::size_t>(static_cast<uint32_t>(error.GetHlpCtx())));
    return hash;
}

}  // namespace

void CMVErrorData::AddError(const CMVError& error)
{
    Traced("CMVErrorData::AddError", trace::kQuery, [&] {
        const std::size_t hash = HashOf(error);
        const auto [first, last] = m_byHash.equal_range(hash);
        // Different diagnostics can share a hash, so full equality decides before an entry is
        // dropped.
        for (auto at = first; at != last; ++at)
            if (m_errors[at->second] == error) return;
        // The size is read before the append, so it is the new entry's position: with three
        // entries stored, the fourth is indexed as 3. Swapping the two lines would index it one
        // too high.
        m_byHash.emplace(hash, m_errors.size());
        m_errors.push_back(error);
    });
}

void CMVErrorData::AddError(const std::string& message, const std::string& rulename, uint8_t page,
                            uint8_t level, int32_t messageId, EHlpCtxKind kind)
{
    Traced("CMVErrorData::AddError 6 Params", trace::kQuery, [&] {
        AddError(CMVError(message, rulename, page, level, HlpCtxFromIDS(messageId, kind)));
    });
}

void CMVErrorData::AddError(const std::string& message, const std::string& rulename,
                            int32_t startPos, int32_t endPos, int32_t field, uint8_t page,
                            uint8_t level, int32_t messageId, EHlpCtxKind kind)
{
    Traced("CMVErrorData::AddError 8 Params", trace::kQuery, [&] {
        AddError(CMVError(message, rulename, startPos, endPos, field, page, level,
                          HlpCtxFromIDS(messageId, kind)));
    });
}

bool CMVErrorData::HasStrongErrors() const
{
    return Traced("CMVErrorData::HasStrongErrors", trace::kQuery, [&] {
        return std::any_of(m_errors.begin(), m_errors.end(), [](const CMVError& error) {
            return error.GetDgnLevel() == kDgnLevelError;
        });
    });
}

int32_t CMVErrorData::GetErrorCount() const
{
    return Traced("CMVErrorData::GetErrorCount", trace::kQuery,
                  [&] { return static_cast<int32_t>(m_errors.size()); });
}

const CMVError& CMVErrorData::GetError(int32_t index) const
{
    return Traced("CMVErrorData::GetError", trace::kQuery, [&]() -> const CMVError& {
        assert(index >= 0 && static_cast<std::size_t>(index) < m_errors.size() &&
               "diagnostic index out of range");
        // Checked also without asserts: a wrong index must not read past the list.
        return m_errors.at(static_cast<std::size_t>(index));
    });
}

CMVErrorData::const_iterator CMVErrorData::ErrorBegin() const
{
    return Traced("CMVErrorData::ErrorBegin", trace::kQuery, [&] { return m_errors.cbegin(); });
}

CMVErrorData::const_iterator CMVErrorData::ErrorEnd() const
{
    return Traced("CMVErrorData::ErrorEnd", trace::kQuery, [&] { return m_errors.cend(); });
}

void CMVErrorData::Clear()
{
    // Both containers must be emptied together, since a leftover position would point into an
    // empty vector.
    Traced("CMVErrorData::Clear", trace::kQuery, [&] {
        m_errors.clear();
        m_byHash.clear();
    });
}
