/*
 * Makes, converts and prints the script's numbers and reads floating-point text, all independent
 * of the process locale. MakeInt and MakeFloating bring a raw value into the canonical form of its
 * kind, filling the union member that kind uses. ConvertKind picks between them by the kind the
 * number already has, and MakeFloating passes integer targets on to MakeInt, so integer wrapping
 * is done in one place.
 */
#include "ivalrun/number.h"

#include <cctype>
#include <charconv>
#include <locale>
#include <sstream>

namespace ival {

double ReadClassicDouble(const char* begin, const char* end, const char*& stop, bool& outOfRange)
{
    // Failing returns leave this as it is, even after blanks or a sign were skipped.
    stop = begin;
    outOfRange = false;
    const char* p = begin;
    while (p != end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes its own '-': a second sign is no number.
    if (p == end || *p == '+' || *p == '-') return 0.0;
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(p, end, value, std::chars_format::general);
    if (read.ec == std::errc::invalid_argument) return 0.0;
    // On overflow from_chars leaves `value` at 0.0 but still moves `ptr` past the number: "1e999"
    // gives 0.0, the flag set and `stop` at its end.
    outOfRange = read.ec == std::errc::result_out_of_range;
    stop = read.ptr;
    return negative ? -value : value;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): value then type, as every number reads
SNum MakeInt(int64_t value, uint8_t type)
{
    SNum n;
    n.type = type;
    switch (type) {
    case kBool:
        n.i = value != 0 ? 1 : 0;
        break;
    case kInt:
        // Keeps the low 32 bits: 4294967295 becomes -1.
        n.i = static_cast<int32_t>(static_cast<uint32_t>(value));
        break;
    case kUInt:
    case kULong:
        n.i = static_cast<uint32_t>(value);
        break;
    case kChar:
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): the script's char is a signed byte
        n.i = static_cast<int8_t>(static_cast<uint8_t>(value));
        break;
    case kFloat:
        n.d = static_cast<float>(value);
        break;
    default:
        n.type = kDouble;
        n.d = static_cast<double>(value);
        break;
    }
    return n;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): value then type, as every number reads
SNum MakeFloating(double value, uint8_t type)
{
    SNum n;
    n.type = type;
    if (type == kFloat) {
        n.d = static_cast<float>(value);
    } else if (type == kDouble) {
        n.d = value;
    } else if (type == kBool) {
        // Compared before any truncation, so 0.5 is true.
        n.i = value != 0.0 ? 1 : 0;
    } else {
        // Out-of-range values are undefined in C++; wrap through 64 bits instead.
        const double limited = value != value    ? 0.0
                               : value > 9.2e18  ? 9.2e18
                               : value < -9.2e18 ? -9.2e18
                                                 : value;
        // The limits keep this cast inside int64_t; MakeInt then wraps, so 3e9 as kInt becomes
        // -1294967296.
        return MakeInt(static_cast<int64_t>(limited), type);
    }
    return n;
}

SNum ConvertKind(SNum number, uint8_t to)
{
    return IsFloating(number.type) ? MakeFloating(number.d, to) : MakeInt(number.i, to);
}

uint8_t PromotedKind(uint8_t type) { return type == kBool || type == kChar ? kInt : type; }

uint8_t CommonKind(uint8_t a, uint8_t b)
{
    // With bool and char promoted first, two chars compute as int and the last return needs no
    // further test.
    a = PromotedKind(a);
    b = PromotedKind(b);
    if (a == kDouble || b == kDouble) return kDouble;
    if (a == kFloat || b == kFloat) return kFloat;
    if (a == kULong || b == kULong) return kULong;
    if (a == kUInt || b == kUInt) return kUInt;
    return kInt;
}

std::string NumberText(SNum number)
{
    switch (number.type) {
    case kChar:
        return std::string(1, static_cast<char>(number.i));
    case kBool:
    case kInt:
    case kUInt:
    case kULong:
        return std::to_string(number.i);
    default: {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        // The stream's default precision is six significant digits: 3.14159265 gives "3.14159".
        out << number.d;
        return out.str();
    }
    }
}

}  // namespace ival
