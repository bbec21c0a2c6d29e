// Internal to runtime/: the table from capture group to token of a
// regular-expression alternation, shared by the regex and skip scanners.
//
// One entry per alternative, in the order the table was filled; the token of
// a match is that of the first entry whose group took part in it. The records
// belong to the caller's tables. Also the "token not found" message both
// scanners raise when a match maps to no token, and their pattern compiler.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/match.h"
#include "runtime/message.h"

namespace morva {

template <class C>
class CMV_GroupTable {
public:
    using Entry = std::pair<int32_t, const symbol<C>*>;  // raw group number, record

    void Add(int32_t group, const symbol<C>* record) { m_entries.emplace_back(group, record); }

    // The first entry whose group took part in the match, or (0, null).
    Entry First(const typename CMV_Match<C>::Results& results) const
    {
        for (const Entry& entry : m_entries)
            if (entry.first >= 0 && static_cast<std::size_t>(entry.first) < results.size() &&
                results[entry.first].matched)
                return entry;
        return {0, nullptr};
    }

    bool empty() const { return m_entries.empty(); }
    const std::vector<Entry>& Entries() const { return m_entries; }
    void clear() { m_entries.clear(); }

private:
    std::vector<Entry> m_entries;
};

// Compiles a scanner part's pattern with its syntax flags; Boost's error
// passes out, so a part that fails to compile keeps its previous pattern.
// Parts of one pattern text and flags share one compilation (a copy of a
// compiled pattern shares its immutable machine): the notation readers'
// parts repeat many patterns, each compilation costs far more than a copy.
// At most kSharedPatterns are held; then the held ones are let go.
template <class C>
std::unique_ptr<boost::basic_regex<C>> CompilePattern(std::basic_string_view<C> text,
                                                      uint32_t syntaxFlags)
{
    static constexpr std::size_t kSharedPatterns = 256;
    static std::mutex mutex;
    static std::map<std::pair<uint32_t, std::basic_string<C>>, boost::basic_regex<C>> compiled;
    std::pair<uint32_t, std::basic_string<C>> key(syntaxFlags, std::basic_string<C>(text));
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = compiled.find(key);
        if (found != compiled.end()) return std::make_unique<boost::basic_regex<C>>(found->second);
    }
    auto pattern = std::make_unique<boost::basic_regex<C>>(
        text.data(), text.data() + text.size(),
        static_cast<boost::regex_constants::syntax_option_type>(syntaxFlags));
    const std::lock_guard<std::mutex> lock(mutex);
    if (compiled.size() >= kSharedPatterns) compiled.clear();
    compiled.emplace(std::move(key), *pattern);
    return pattern;
}

[[noreturn]] inline void ThrowTokenNotFound()
{
    throw CMV_Message("token not found", EMessageKind::Message);
}

}  // namespace morva
