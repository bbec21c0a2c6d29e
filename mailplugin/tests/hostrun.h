// Test-only: what the stand-in host's runs leave behind, read for
// comparison: a whole file, and a check log with its time stamps masked.
#pragma once

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace kiv_hostrun_test {

inline std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every "yy-mm-dd-HH-MM-SS" stamp becomes "STAMP".
inline std::string MaskStamps(const std::string& text)
{
    static const std::regex stamp("[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}");
    return std::regex_replace(text, stamp, "STAMP");
}

}  // namespace kiv_hostrun_test
