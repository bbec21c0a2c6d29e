// Test-only: the end-to-end case tables (engine/tests/e2e/projects/*.cases,
// format in engine/tests/e2e/README.md) read into their blocks, the one
// reader of the end-to-end suite and of the suite that compares the run
// forms on the same cases.
//
// A table is a list of blocks `[compile when="..."]`, `[run NAME when="..."]`
// and `[file NAME when="..."]` with their `key = value` lines; a `source`
// line may come before the first block. Values are trimmed; a double-quoted
// value keeps its blanks and reads \t \r \n \\ \" and \xHH. Every line that
// does not fit is a fault of the table, with its line number; the reader
// goes on after it.
// Not a checker of what the blocks mean: which block holds for which
// combination is the end-to-end suite's business.
#pragma once

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kiv_test {

// One block of a table and its values.
struct SBlock {
    std::string kind, name, when;
    int line = 0;
    std::map<std::string, std::string> values;
    std::vector<std::string> messages;  // the `message` lines, in order
};

struct STable {
    std::string source;  // the project source, relative to the source root; empty: beside
    std::vector<SBlock> blocks;
    std::vector<std::string> faults;
};

// A value: trimmed; in double quotes it keeps its blanks and reads
// \t \r \n \\ \" and \xHH.
inline std::string Unquoted(std::string_view text, std::string& fault)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.empty() || text.front() != '"') return std::string(text);
    if (text.size() < 2 || text.back() != '"') {
        fault = "unterminated quote";
        return {};
    }
    text = text.substr(1, text.size() - 2);
    std::string value;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            value += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 't')
            value += '\t';
        else if (c == 'r')
            value += '\r';
        else if (c == 'n')
            value += '\n';
        else if (c == 'x' && i + 2 < text.size() &&
                 std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            value += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else
            value += c;
    }
    return value;
}

inline STable ReadTable(const std::string& text)
{
    STable table;
    size_t at = 0;
    int line = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(at, end - at);
        at = end + 1;
        ++line;
        if (!row.empty() && row.back() == '\r') row.pop_back();
        const size_t first = row.find_first_not_of(" \t");
        if (first == std::string::npos || row[first] == '#') continue;
        const std::string where = "line " + std::to_string(line) + ": ";
        if (row[first] == '[') {
            SBlock block;
            block.line = line;
            const size_t close = row.rfind(']');
            std::string head = row.substr(
                first + 1, close == std::string::npos ? std::string::npos : close - first - 1);
            const size_t whenAt = head.find("when=");
            if (whenAt != std::string::npos) {
                std::string fault;
                block.when = Unquoted(head.substr(whenAt + 5), fault);
                if (!fault.empty()) table.faults.push_back(where + fault);
                head = head.substr(0, whenAt);
            }
            std::string fault;
            head = Unquoted(head, fault);
            const size_t blank = head.find(' ');
            block.kind = head.substr(0, blank);
            if (blank != std::string::npos) block.name = Unquoted(head.substr(blank), fault);
            if (block.kind != "compile" && block.kind != "run" && block.kind != "file")
                table.faults.push_back(where + "unknown block \"" + block.kind + "\"");
            if (block.kind != "compile" && block.name.empty())
                table.faults.push_back(where + "a " + block.kind + " block needs a name");
            table.blocks.push_back(block);
            continue;
        }
        const size_t equal = row.find('=');
        if (equal == std::string::npos) {
            table.faults.push_back(where + "a line without '='");
            continue;
        }
        std::string fault;
        const std::string key = Unquoted(row.substr(0, equal), fault);
        const std::string value = Unquoted(row.substr(equal + 1), fault);
        if (!fault.empty()) table.faults.push_back(where + fault);
        if (table.blocks.empty()) {
            if (key == "source")
                table.source = value;
            else
                // Only for a faulty table line; speed does not matter.
                // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
                table.faults.push_back(where + "unknown key \"" + key + "\" before the blocks");
            continue;
        }
        SBlock& block = table.blocks.back();
        static const std::set<std::string> keys = {"input",  "output",  "config", "extra",
                                                   "result", "pending", "success"};
        if (key == "message")
            block.messages.push_back(value);
        else if (keys.count(key) == 0 || block.values.count(key) != 0)
            // Only for a faulty table line; speed does not matter.
            // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
            table.faults.push_back(where + "unknown or repeated key \"" + key + "\"");
        else
            block.values[key] = value;
    }
    return table;
}

// The value of `key` in `block`, "" when the block has none.
inline std::string ValueOf(const SBlock& block, const std::string& key)
{
    const auto found = block.values.find(key);
    return found == block.values.end() ? std::string() : found->second;
}

}  // namespace kiv_test
