// Test-only: the text that follows the output of a run that stopped before
// the end of its input, written out here on its own so that the tests compare
// the engine's output with the expected bytes, not with the engine's constant.
#pragma once

namespace test_support {

inline constexpr char kExpectedBanner[] =
    "\n\n"
    "  XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\n"
    "  XX                                                          XX\n"
    "  XX   An error occurred. The transformation is incomplete!   XX\n"
    "  XX                                                          XX\n"
    "  XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\n";
static_assert(sizeof kExpectedBanner - 1 == 327, "two line feeds and five lines of 64 characters");

}  // namespace test_support
