// The engine's own version, 1.7.5: reported by the exported version functions
// and by the interpreter plug-in, which must match it.
#pragma once

#include <cstdint>

namespace engine_version {
inline constexpr int32_t kMajor = 1;
inline constexpr int32_t kMinor = 7;
inline constexpr int32_t kRelease = 5;
}  // namespace engine_version
