// The engine's named limits: every bound that a project, a script or an input
// text can run into, in one place, each with the reason for its number.
//
// A check compares against one of these names, never against a bare number,
// and the error it raises names the limit ("... (limit is N)"), so a user
// learns which bound was hit and how far it reaches.
#pragma once

#include <cstdint>

namespace limits {

// Blanks one indentation step adds (`PushIndent`, `IncrIndent`): output is
// indented by a few characters per block, so a wider step is a script fault,
// and a step cannot blow a line up by more than this.
inline constexpr int32_t kMaxIndentStep = 4096;
// Blanks of the whole indentation, all steps together: sixteen maximal steps,
// far deeper than readable output nests, and small enough that the blanks
// written before every line stay cheap.
inline constexpr int32_t kMaxIndentWidth = 65536;

}  // namespace limits
