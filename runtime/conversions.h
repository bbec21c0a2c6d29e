// The runtime's conversions between texts and numbers.
//
// Used by the parse state's numeric queries on token texts, by the parse-error
// texts and by the engine (whole input files). A text that is no number is an
// ordinary runtime message, `CMV_SemError` with code 0, so a script asking for
// the number of a non-numeric token gets a message rather than a crash.
// Every conversion is locale-independent: floating-point texts always use the
// full stop, whatever locale the host program has set, and the process locale
// is never touched. Nothing here keeps state.
// The white-space set of the script machines is not here (see whitespace.h).
#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace morva {

// The whole text as a decimal 32-bit number (optional sign); anything else,
// or a value beyond 32 bits, throws CMV_SemError.
int32_t DecimalStringToInt(const std::string& text);

// "" and "0" give 0; "0x"/"0X" read hexadecimal and a leading "0" octal, up to
// the first character that is no digit of the base, saturated at the 32-bit
// limits and never failing; any other text goes to DecimalStringToInt.
int32_t StringToInt(const std::string& text);

// The whole text as a double in the classic "C" notation; throws CMV_SemError.
double StringToDouble(const std::string& text);

// The decimal text of the number.
std::string IntToString(int32_t value);

// Replaces `text` with everything the stream yields until a read fails.
void ReadWholeStream(std::string& text, std::istream& stream);

}  // namespace morva
