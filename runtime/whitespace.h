// The white-space set of the parser runtime: blank, tab, carriage return and
// line feed, in this order.
//
// The notation parsers and the script-code machines trim texts with this set;
// keeping it in one place makes every trim in the runtime agree on it.
// The function only assigns to the caller's text and returns it; it keeps no
// state and cannot fail except by exhausting memory.
// Not for the engine's traced trim functions, which hold their own copy of
// the same four characters.
#pragma once

#include <string>

namespace morva {

// Replaces the content of `chars` by " \t\r\n" and returns it.
inline std::string& SetWhitespaceChars(std::string& chars)
{
    chars.assign(" \t\r\n");
    return chars;
}

}  // namespace morva
