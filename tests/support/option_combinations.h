// Test-only: the sixteen combinations of project options that the
// end-to-end tables are run under (look-ahead token buffer, global literal
// scanner, case sensitivity, actions), their names, and a project source
// rewritten to one combination's options.
#pragma once

#include <cstring>
#include <string>
#include <vector>

namespace kiv_test {

struct SCombination {
    bool la, glit, caseSensitive, actions;
};

inline constexpr const char* kDimensions[] = {"la", "glit", "case", "act"};

inline bool Value(const SCombination& c, int dimension)
{
    switch (dimension) {
    case 0:
        return c.la;
    case 1:
        return c.glit;
    case 2:
        return c.caseSensitive;
    default:
        return c.actions;
    }
}

inline std::string Name(const SCombination& c)
{
    std::string name;
    for (int d = 0; d < 4; ++d)
        name += std::string(d ? "_" : "") + kDimensions[d] + (Value(c, d) ? "_on" : "_off");
    return name;
}

inline std::vector<SCombination> AllCombinations()
{
    std::vector<SCombination> all;
    all.reserve(16);
    for (int bits = 0; bits < 16; ++bits)
        all.push_back({(bits & 8) != 0, (bits & 4) != 0, (bits & 2) != 0, (bits & 1) != 0});
    return all;
}

// The source text with the combination's three project options in its
// `[options]` section, replacing any the source sets.
inline std::string WithOptions(const std::string& source, const SCombination& c)
{
    const std::string options = std::string("LATokenBuffer = ") + (c.la ? "1" : "0") +
                                "\nGlobalLiteralScanner = " + (c.glit ? "1" : "0") +
                                "\nCaseSensitive = " + (c.caseSensitive ? "1" : "0") + "\n";
    std::string result;
    bool inOptions = false;
    bool written = false;
    size_t at = 0;
    while (at < source.size()) {
        size_t end = source.find('\n', at);
        end = end == std::string::npos ? source.size() : end + 1;
        const std::string row = source.substr(at, end - at);
        at = end;
        if (!row.empty() && row[0] == '[') {
            inOptions = row.rfind("[options]", 0) == 0;
            result += row;
            if (inOptions) {
                result += options;
                written = true;
            }
            continue;
        }
        if (inOptions) {
            const size_t key = row.find_first_not_of(" \t");
            const auto sets = [&](const char* name) {
                return key != std::string::npos && row.compare(key, std::strlen(name), name) == 0;
            };
            if (sets("LATokenBuffer") || sets("GlobalLiteralScanner") || sets("CaseSensitive"))
                continue;
        }
        result += row;
    }
    return written ? result : "[options]\n" + options + result;
}

}  // namespace kiv_test
