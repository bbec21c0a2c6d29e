// The engine's own version, 1.7.5: the triple that the exported version
// functions report, that the interpreter plug-in must report to be accepted,
// and that the project database compares a project's version record with.
//
// It sits beside the version record (persistence/versioninfo.h) rather than
// with the exported functions, so that every layer that compares or reports
// the version reads it from below. Compile-time constants only; the build's
// library version (CMakeLists.txt) states the same number.
#pragma once

#include <cstdint>

namespace engine_version {
inline constexpr int32_t kMajor = 1;
inline constexpr int32_t kMinor = 7;
inline constexpr int32_t kRelease = 5;
}  // namespace engine_version
