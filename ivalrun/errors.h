// How the interpreter raises its errors: `itp::CICppError` with an id of the
// interpreter message table and the byte offsets (start and end) of the
// construct at fault in the text the plug-in was given; the engine maps them
// back into the user's text.
// The named ids below are the ones this plug-in raises besides those the
// engine's own header names (interpreter/restextscpp.h); the named limits
// bound everything that script text can drive into recursion.
// Not a message table: the texts belong to the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/limits.h"
#include "foundation/stackguard.h"

namespace ival {

inline constexpr int32_t kCycleInTree = 7;
inline constexpr int32_t kDivisionByZero = 9;
inline constexpr int32_t kCannotConvert = 18;
inline constexpr int32_t kIncompatibleReturns = 19;
inline constexpr int32_t kAssignToConst = 21;
inline constexpr int32_t kOperatorOnOperands = 22;
inline constexpr int32_t kBreakOutsideLoop = 23;
inline constexpr int32_t kContinueOutsideLoop = 24;
inline constexpr int32_t kOperatorOnValue = 25;
inline constexpr int32_t kOperatorOnConst = 26;
inline constexpr int32_t kTooFewParameters = 27;
inline constexpr int32_t kTableAsParameter = 29;
inline constexpr int32_t kTableReturnsInt = 30;
inline constexpr int32_t kNoDefaultFunction = 31;
inline constexpr int32_t kSubscriptNotApplicable = 32;
inline constexpr int32_t kTableNeedsNode = 33;
inline constexpr int32_t kNotImplemented = 34;
inline constexpr int32_t kCannotWriteToOut = 35;
inline constexpr int32_t kAddOutsideInit = 36;
inline constexpr int32_t kIndexOutOfRange = 37;
inline constexpr int32_t kParseError = 41;
inline constexpr int32_t kRedeclaration = 45;
inline constexpr int32_t kReturnTypeMismatch = 47;
inline constexpr int32_t kUnknownInterpreterError = 58;
inline constexpr int32_t kUnknownIdentifier = 59;
inline constexpr int32_t kUnknownMember = 60;
inline constexpr int32_t kUnknownNodeError = 61;
inline constexpr int32_t kUnknownType = 63;
inline constexpr int32_t kUnknownVariable = 64;
inline constexpr int32_t kUnterminatedComment = 65;
inline constexpr int32_t kUseReplace = 66;
inline constexpr int32_t kUserAbort = 68;
inline constexpr int32_t kTableFunctionType = 70;
inline constexpr int32_t kWrongArgumentCount = 72;
inline constexpr int32_t kWrongStateUse = 73;
inline constexpr int32_t kReferenceRequired = 77;

// Nesting of parentheses, operators and blocks in one text.
using limits::kMaxSyntaxDepth;
inline constexpr utl::SDepthLimit kSyntaxNesting{"syntax nested too deeply", kMaxSyntaxDepth,
                                                 limits::kStackReserve};
// Height of an expression tree (long operator chains grow it without nesting).
using limits::kMaxTreeHeight;
inline constexpr utl::SDepthLimit kTreeHeight{"expression nested too deeply", kMaxTreeHeight,
                                              limits::kStackReserve};
// Script functions calling script functions, and a script body running
// inside itself again.
using limits::kMaxCallDepth;
inline constexpr utl::SDepthLimit kCallNesting{"script function calls nested too deeply",
                                               kMaxCallDepth, limits::kStackReserve};
// Loop passes between two questions to the host's continue function.
inline constexpr int kContinueInterval = 64;
// Run time between two questions to the host's continue function, in
// milliseconds: a few slow passes must not keep the host waiting for 64.
inline constexpr int kContinueIntervalMs = 10;

// Raises interpreter error `id` covering [begin, end).
[[noreturn]] void RaiseError(int32_t id, int32_t begin, int32_t end, const std::string& first,
                             const std::string& second,
                             const std::optional<std::string>& appended = std::nullopt);
// Raises error 41 for the offending text.
[[noreturn]] void RaiseParseError(const std::string& offending, int32_t begin, int32_t end);
// Raises error 58 naming a limit that script text exceeded.
[[noreturn]] void RaiseLimit(const utl::SDepthLimit& limit, int32_t begin, int32_t end);
// The same with the text a depth guard gave (the count's or the stack's).
[[noreturn]] void RaiseLimitText(const std::string& text, int32_t begin, int32_t end);
// Raises error 58 at [begin, end) unless a text of `size` bytes stays within
// the size limit of a script value.
void CheckValueSize(std::size_t size, int32_t begin, int32_t end);
// The same for a text made of two parts (their sum cannot wrap).
inline void CheckValueSize(std::size_t first, std::size_t second, int32_t begin, int32_t end)
{
    CheckValueSize(first > SIZE_MAX - second ? SIZE_MAX : first + second, begin, end);
}

}  // namespace ival
