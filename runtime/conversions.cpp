#include "runtime/conversions.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <system_error>

#include <boost/lexical_cast.hpp>

#include "runtime/message.h"

namespace morva {
namespace {

// The text lexical_cast gives for a failed conversion; every conversion
// failure of this file reports it, whichever routine detected the failure.
std::string BadCastText() { return boost::bad_lexical_cast().what(); }

// `strtol` with `base`, saturated at the 32-bit limits.
int32_t PrefixNumber(const std::string& text, int base)
{
    const long value = std::strtol(text.c_str(), nullptr, base);
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace

int32_t DecimalStringToInt(const std::string& text)
{
    try {
        return boost::lexical_cast<int32_t>(text);
    } catch (const boost::bad_lexical_cast& error) {
        throw CMV_SemError(error.what(), 0);
    }
}

int32_t StringToInt(const std::string& text)
{
    if (text.empty()) return 0;
    if (text[0] != '0') return DecimalStringToInt(text);
    if (text.size() == 1) return 0;
    if (text[1] == 'x' || text[1] == 'X') return PrefixNumber(text, 16);
    return PrefixNumber(text, 8);
}

double StringToDouble(const std::string& text)
{
    // from_chars never consults a locale. It takes no plus sign, which the
    // stream conversion behind lexical_cast does.
    const char* first = text.data();
    const char* const last = text.data() + text.size();
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+')
        ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last) throw CMV_SemError(BadCastText(), 0);
    return value;
}

std::string IntToString(int32_t value)
{
    try {
        return boost::lexical_cast<std::string>(value);
    } catch (const boost::bad_lexical_cast& error) {
        throw CMV_SemError(error.what(), 0);
    }
}

void ReadWholeStream(std::string& text, std::istream& stream)
{
    text.clear();
    const std::streamsize available = stream.rdbuf() ? stream.rdbuf()->in_avail() : 0;
    if (available > 0) text.reserve(static_cast<std::size_t>(available));
    char c;
    while (stream.get(c)) {
        if (text.size() == text.capacity()) text.reserve(text.capacity() * 3);
        text += c;
    }
}

}  // namespace morva
