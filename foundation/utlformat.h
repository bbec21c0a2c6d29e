// Printf-style formatting with type-checked arguments:
//     utl::format("%-8s|%5.2f|%#x", name, ratio, flags)
// Specifications are "%[flags][width][.precision][size]conversion" with the
// conversions d i u o x X p c s k K n f e E g G %; anything else after a
// percent sign is ordinary text. The engine's own rules depart from C printf
// in places (the zero flag, signs of padded floating values, p, k/K);
// foundation/utlformat.cpp describes them.
// Arguments are checked when a conversion reads them: a missing one or one of
// the wrong kind raises `CWhatError` "format: ..." naming the argument and its
// specification. Integers are 32-bit values, as the numbers they print are; a
// wider integer must fit in 32 bits. Surplus arguments are ignored. Nothing
// is kept between calls.
// Not for "%s"-only message texts: the message tables fill those markers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace utl {

// The kinds of value a conversion can read.
enum class EFormatArgKind {
    Integer,   // `integer`; read by * and by d i u o x X c
    Floating,  // `floating`; read by e E f g G
    Text,      // `text` and `textLength` (`text` null for a null pointer); read by s k K
    Pointer,   // `pointer`; read by p
    Count,     // `count`, where n stores the running count; p reads `pointer`
};

// One argument of a format call. It refers to the caller's values, so it lives
// only for the call that made it.
struct CFormatArg {
    EFormatArgKind kind = EFormatArgKind::Integer;
    int64_t integer = 0;            // any integral value; checked against 32 bits when read
    long double floating = 0;       // a float, double or long double value
    const char* text = nullptr;     // first byte of a text argument (not zero-terminated)
    std::size_t textLength = 0;     // its length in bytes
    const void* pointer = nullptr;  // the address a p conversion prints
    int32_t* count = nullptr;       // where n stores the number of characters so far
};

using CFormatArgs = std::vector<CFormatArg>;

namespace internal {
template <typename>
inline constexpr bool kUnsupportedFormatArgument = false;
}  // namespace internal

// Wraps one value for the formatter. Accepted: integers, enumerations, bool,
// characters, floating-point values, texts (`const char*`, `std::string`,
// `std::string_view`, pointers to `std::string`), `int32_t*` for n, and any
// other object pointer for p. Anything else is refused at compile time.
template <typename T>
CFormatArg MakeFormatArg(const T& value)
{
    using U = std::decay_t<T>;
    CFormatArg arg;
    if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
        arg.kind = EFormatArgKind::Integer;
        if constexpr (std::is_enum_v<U>) {
            arg.integer = static_cast<int64_t>(static_cast<std::underlying_type_t<U>>(value));
        } else if constexpr (std::is_unsigned_v<U> && sizeof(U) >= sizeof(int64_t)) {
            // Too large for 32 bits anyway; keep it too large.
            arg.integer = value > static_cast<U>(std::numeric_limits<int64_t>::max())
                              ? std::numeric_limits<int64_t>::max()
                              : static_cast<int64_t>(value);
        } else {
            // A char keeps its sign, as printf promotes it.
            // NOLINTNEXTLINE(bugprone-signed-char-misuse)
            arg.integer = static_cast<int64_t>(value);
        }
    } else if constexpr (std::is_floating_point_v<U>) {
        arg.kind = EFormatArgKind::Floating;
        arg.floating = value;
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        const char* text = value;
        arg.kind = EFormatArgKind::Text;
        arg.text = text;
        arg.textLength = text ? std::char_traits<char>::length(text) : 0;
        arg.pointer = text;
    } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
        arg.kind = EFormatArgKind::Text;
        arg.text = value.data();
        arg.textLength = value.size();
        arg.pointer = &value;
    } else if constexpr (std::is_same_v<U, const std::string*> || std::is_same_v<U, std::string*>) {
        arg.kind = EFormatArgKind::Text;
        arg.text = value ? value->data() : nullptr;
        arg.textLength = value ? value->size() : 0;
        arg.pointer = value;
    } else if constexpr (std::is_same_v<U, int32_t*>) {
        arg.kind = EFormatArgKind::Count;
        arg.count = value;
        arg.pointer = value;
    } else if constexpr (std::is_pointer_v<U> || std::is_null_pointer_v<U>) {
        arg.kind = EFormatArgKind::Pointer;
        arg.pointer = static_cast<const void*>(value);
    } else {
        static_assert(internal::kUnsupportedFormatArgument<U>,
                      "format: no conversion prints this type");
    }
    return arg;
}

// The formatted text of `formatText` with `args` read in order. Raises
// `CWhatError` for a missing or mismatched argument.
std::string FormatList(const std::string& formatText, const CFormatArgs& args);

namespace internal {
// `FormatList` with every standard exception turned into `CWhatError`
// "format: " plus its text.
std::string FormatChecked(const std::string& formatText, const CFormatArgs& args);
}  // namespace internal

template <typename... Args>
std::string format(const std::string& formatText, const Args&... args)
{
    return internal::FormatChecked(formatText, CFormatArgs{MakeFormatArg(args)...});
}

}  // namespace utl
