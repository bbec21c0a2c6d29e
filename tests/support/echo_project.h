// Test-only: the small project the host suites run their roads with, as a
// project source. Each token echoes itself in brackets of its kind ("<a>",
// "[b]"), the input must end after the tokens, and "c" is no token, so a run
// can succeed, fail at a place and write output before it fails.
#pragma once

namespace test_support {

inline constexpr char kEchoProjectSource[] = R"([options]
Startrule = p
IgnoreChars = " \n"
[token A]
a
[token B]
b
[production p]
( A {{ out << "<" << xState.str() << ">"; }} | B {{ out << "[" << xState.str() << "]"; }} )+ EOF
)";

}  // namespace test_support
