// The text that follows the output of a parse or a file transformation that
// stopped before the end of its input: two line feeds and a box of five
// lines of 64 characters (327 characters in all).
#pragma once

namespace morva {

inline constexpr char kIncompleteBanner[] =
    "\n\n"
    "  XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\n"
    "  XX                                                          XX\n"
    "  XX   An error occurred. The transformation is incomplete!   XX\n"
    "  XX                                                          XX\n"
    "  XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\n";
static_assert(sizeof kIncompleteBanner == 2 + 5 * (64 + 1) + 1,
              "two line feeds and five lines of 64 characters");

}  // namespace morva
