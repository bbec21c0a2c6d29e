// `SNum`: a number of one of the script language's numeric kinds, passed by
// value through the evaluator so that arithmetic on scalars never allocates.
//
// Invariant: the number is canonical for its kind: `bool` holds 0 or 1,
// `int` a signed and `unsigned int`/`unsigned long` an unsigned 32-bit value
// (both kinds keep 32-bit semantics, as on the platform the language comes
// from), `char` a signed 8-bit value, all in `i`; `float` (rounded to float)
// and `double` in `d`. `Convert` is the only way between kinds.
// The kind rules (which kind a binary operation computes in) live here too,
// so that the type checker and the evaluator cannot disagree.
// Not a value object: values that variables hold are in values.h.
#pragma once

#include <cstdint>
#include <string>

#include "interpreter/cpp_helper.h"

namespace ival {

struct SNum {
    uint8_t type;  // a numeric type code (3 to 9)
    union {
        int64_t i;  // integer kinds and bool
        double d;   // float and double
    };
};

constexpr uint8_t kBool = itp::Code(itp::ETypeCode::Bool);
constexpr uint8_t kInt = itp::Code(itp::ETypeCode::Int);
constexpr uint8_t kUInt = itp::Code(itp::ETypeCode::UnsignedInt);
constexpr uint8_t kULong = itp::Code(itp::ETypeCode::UnsignedLong);
constexpr uint8_t kFloat = itp::Code(itp::ETypeCode::Float);
constexpr uint8_t kDouble = itp::Code(itp::ETypeCode::Double);
constexpr uint8_t kChar = itp::Code(itp::ETypeCode::Char);
constexpr uint8_t kStr = itp::Code(itp::ETypeCode::Str);
constexpr uint8_t kVoid = itp::Code(itp::ETypeCode::Void);
constexpr uint8_t kUndefined = itp::Code(itp::ETypeCode::Undefined);
constexpr uint8_t kFunction = itp::Code(itp::ETypeCode::Function);
constexpr uint8_t kStream = itp::Code(itp::ETypeCode::Stream);
constexpr uint8_t kState = itp::Code(itp::ETypeCode::State);
constexpr uint8_t kNode = itp::Code(itp::ETypeCode::Node);

// The numeric codes 3 (bool) to 9 (char); inline, as the evaluator asks often.
inline bool IsNum(uint8_t type) { return type >= kBool && type <= kChar; }
inline bool IsFloating(uint8_t type) { return type == kFloat || type == kDouble; }
inline bool IsIntegral(uint8_t type) { return IsNum(type) && !IsFloating(type); }

// The number `number` as another kind `to` (C++ conversion rules, 32-bit wrap).
SNum ConvertKind(SNum number, uint8_t to);
// The number `number` as kind `to`; inline, as most conversions the
// evaluator asks for are to the kind the number has.
inline SNum Convert(SNum number, uint8_t to)
{
    return number.type == to ? number : ConvertKind(number, to);
}
SNum MakeInt(int64_t value, uint8_t type);
SNum MakeFloating(double value, uint8_t type);
inline SNum MakeBool(bool value) { return MakeInt(value ? 1 : 0, kBool); }

// Reads a floating-point number at `begin` as the "C" locale spells it (a
// point before the fraction) whatever locale the host process has set; leading
// blanks and one sign are accepted, as strtod accepts them. `stop` is where
// reading ended (`begin` when there is no number); `outOfRange` tells a value
// beyond what a double holds.
double ReadClassicDouble(const char* begin, const char* end, const char*& stop, bool& outOfRange);

// The kind in which an arithmetic or bit operation on `a` and `b` computes
// (the usual arithmetic conversions; bool and char promote to int).
uint8_t CommonKind(uint8_t a, uint8_t b);
// The kind a single operand is promoted to (unary operators, shifts).
uint8_t PromotedKind(uint8_t type);

inline double AsDouble(SNum n) { return IsFloating(n.type) ? n.d : static_cast<double>(n.i); }
inline bool AsBool(SNum n) { return IsFloating(n.type) ? n.d != 0.0 : n.i != 0; }

// The text of a number as `out << n` writes it in the classic locale.
std::string NumberText(SNum number);

}  // namespace ival
