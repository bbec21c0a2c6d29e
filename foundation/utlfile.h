// Reading a whole wide stream into the engine's 8-bit text.
//
// Each character read through the stream's current conversion becomes one
// Windows-1252 byte; a character the code page cannot hold becomes '?'. A
// leading byte-order mark (U+FEFF) is dropped. The read must reach the end of
// the stream: a read that fails for another reason is an error, never a
// silently shortened text.
// Not for choosing the conversion: see foundation/utlcvt.h for UTF-8.
#pragma once

#include <istream>
#include <string>

namespace utl {

// Replaces `text` by the rest of `in`. Throws `CWhatError` "bad file" when the
// stream has already failed, and "read error after N characters" when reading
// stops before the end.
void load_file(std::string& text, std::wistream& in);

}  // namespace utl
