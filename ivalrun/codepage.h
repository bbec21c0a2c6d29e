// Internal to ivalrun/: script texts (Windows-1252 bytes) converted to the
// XML library's UTF-16 and to UTF-8, and back from UTF-16.
//
// The engine library keeps its own conversions to itself (it exports only
// the classes that cross into plug-ins), so the plug-in carries this small
// one; both follow the same code page: bytes 0x80 to 0x9F through the
// Windows-1252 table (its five unassigned bytes as the C1 controls of the
// same value), every other byte as the code point of its value. Back to
// bytes, a character the code page cannot hold becomes '?'.
#pragma once

#include <string>
#include <string_view>

namespace ival {

std::u16string ToUtf16(std::string_view text);
std::string FromUtf16(const char16_t* text);  // null gives ""
// Appends the UTF-8 form of `text` to `out`.
void AppendUtf8(std::string_view text, std::string& out);

}  // namespace ival
