// The number lists of the generated-parser tables.
//
// Two formats, both read item by item as the C library's text-to-long
// conversion reads them (leading blanks skipped, optional sign, decimal
// digits, anything after the digits ignored, no digits give 0), saturated at
// the 32-bit limits:
//   token-number lists with inclusive ranges: "8, 10-13, 16"
//   pair lists of (capture group, token number): "2, 13, 4, 14"
// An empty list, or an empty item, stands for the number 0. The texts are
// constant tables of a generated parser; nothing here owns them.
// Not a general number parser: see conversions.h for the parse state's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace morva {

// The item at `text` as `strtol` reads it, saturated to 32 bits. Read by
// hand: the library's general conversion was most of what building a
// reader's tables cost at start-up.
inline int32_t TableNumber(const char* text)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    // Held at one past the largest value: enough for either limit.
    constexpr int64_t kCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = std::min(value * 10 + (*p - '0'), kCap);
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Calls `add` for every number of a token-number list with ranges, in order;
// a range adds its numbers in ascending order, none when its start is greater.
// A negative range start counts as no range.
template <class Add>
void ForEachTokenNumber(const char* list, Add add)
{
    const char* item = list;
    int32_t rangeStart = -1;
    for (const char* p = list;; ++p) {
        if (*p == ',' || *p == '\0') {
            const int32_t value = TableNumber(item);
            if (rangeStart < 0) {
                add(value);
            } else {
                // 64 bits, so that a range ending at the 32-bit limit ends.
                for (int64_t n = rangeStart; n <= value; ++n) add(static_cast<int32_t>(n));
                rangeStart = -1;
            }
            if (*p == '\0') return;
            item = p + 1;
        } else if (*p == '-') {
            rangeStart = TableNumber(item);
            item = p + 1;
        }
    }
}

// The numbers of a token-number list with ranges.
inline std::vector<int32_t> TokenNumbers(const char* list)
{
    std::vector<int32_t> numbers;
    ForEachTokenNumber(list, [&numbers](int32_t n) { numbers.push_back(n); });
    return numbers;
}

// The (group, token number) pairs of a pair list; a trailing group without a
// token is dropped, and a negative group counts as no group.
inline std::vector<std::pair<int32_t, int32_t>> GroupPairs(const char* list)
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    int32_t group = -1;
    const char* item = list;
    for (const char* p = list;; ++p) {
        if (*p == ',' || *p == '\0') {
            const int32_t value = TableNumber(item);
            if (group < 0) {
                group = value;
            } else {
                pairs.emplace_back(group, value);
                group = -1;
            }
            if (*p == '\0') return pairs;
            item = p + 1;
        }
    }
}

}  // namespace morva
