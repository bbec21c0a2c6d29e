// Interpreter type codes and the rules on them: names, numeric codes,
// conversions and the merging of return types.
//
// A type code is one byte, shared with the interpreter plug-in: the type byte
// of a variable, `GetType` of values and trees, and the return and parameter
// types the plug-in reports all use the codes of `ETypeCode`. Any other byte
// value is a valid code without a name ("unknown type").
// `EstimateReturnType` never makes a value: its result is a copy of one of
// its two handles.
// Not for the plug-in's own conversion rules at run time: these only decide
// what the engine's type checks accept.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/export.h"

namespace itp {

class CVariable;

enum class ETypeCode : uint8_t {
    Undefined = 0,         // the value of a variable that was given none
    Void = 1,              // no value (a function without result)
    Null = 2,              // the null constant; converts to every numeric type
    Bool = 3,              // numeric: boolean (also the boolean constant's type)
    Int = 4,               // numeric: signed 32-bit integer
    UnsignedInt = 5,       // numeric: unsigned 32-bit integer
    UnsignedLong = 6,      // numeric: unsigned long
    Float = 7,             // numeric: float
    Double = 8,            // numeric: double
    Char = 9,              // numeric: character
    Str = 10,              // text
    Format = 11,           // a format object (narrow or wide)
    VBool = 12,            // vector of bool
    VInt = 13,             // vector of int
    VUInt = 14,            // vector of unsigned int
    VDbl = 15,             // vector of double
    VChar = 16,            // vector of char
    VStr = 17,             // vector of str
    VNode = 18,            // vector of node
    VDNode = 19,           // vector of dnode
    VBoolCursor = 20,      // cursor into a vbool
    VIntCursor = 21,       // cursor into a vint
    VUIntCursor = 22,      // cursor into a vuint
    VDblCursor = 23,       // cursor into a vdbl
    VCharCursor = 24,      // cursor into a vchar
    VStrCursor = 25,       // cursor into a vstr
    VNodeCursor = 26,      // cursor into a vnode
    VDNodeCursor = 27,     // cursor into a vdnode
    MStrBool = 28,         // map from text to bool
    MStrInt = 29,          // map from text to int
    MStrUInt = 30,         // map from text to unsigned int
    MStrDbl = 31,          // map from text to double
    MStrChar = 32,         // map from text to char
    MStrStr = 33,          // map from text to str
    MStrNode = 34,         // map from text to node
    MStrDNode = 35,        // map from text to dnode
    MStrBoolCursor = 36,   // cursor into an mstrbool
    MStrIntCursor = 37,    // cursor into an mstrint
    MStrUIntCursor = 38,   // cursor into an mstruint
    MStrDblCursor = 39,    // cursor into an mstrdbl
    MStrCharCursor = 40,   // cursor into an mstrchar
    MStrStrCursor = 41,    // cursor into an mstrstr
    MStrNodeCursor = 42,   // cursor into an mstrnode
    MStrDNodeCursor = 43,  // cursor into an mstrdnode
    Function = 44,         // a script function
    MStrFun = 45,          // function table (cannot be a parameter)
    BoolMStrFun = 46,      // function table returning bool
    IntMStrFun = 47,       // function table returning int
    UIntMStrFun = 48,      // function table returning unsigned int
    DblMStrFun = 49,       // function table returning double
    StrMStrFun = 50,       // function table returning str
    NodeMStrFun = 51,      // function table returning node
    DNodeMStrFun = 52,     // function table returning dnode
    Scope = 53,            // a scope
    Stream = 54,           // an output stream
    Node = 55,             // a parse-tree node
    DNode = 56,            // a parse-tree node of wide characters
    State = 57,            // the parse state
    Unused58 = 58,         // no type has this code
    Type = 59,             // a type as a value
    FirstNumeric = Bool,
    LastNumeric = Char,
    LastNamed = Type,
};

// The code of a type as the byte that crosses the library boundary.
constexpr uint8_t Code(ETypeCode type) { return static_cast<uint8_t>(type); }

// The name of `type`; "unknown type" for codes without one. Only code 11
// depends on `wide` ("boost::wformat" instead of "boost::format").
KIV_EXPORT std::string TypeName(uint8_t type, bool wide = false);

// True for the numeric codes 3 ("bool") to 9 ("char").
KIV_EXPORT bool IsNumeric(uint8_t type);

// Whether a value of type `from` may be given where `to` is expected.
KIV_EXPORT bool IsConvertible(uint8_t from, uint8_t to);

// Merges what two parts of a production return. `alternatives` is true when
// they come from alternative branches, false when `second` follows `first`;
// `position` is the node's text position for error 19.
KIV_EXPORT CVariable EstimateReturnType(const CVariable& first, const CVariable& second,
                                        bool alternatives, int32_t position);

}  // namespace itp
