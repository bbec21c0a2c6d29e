// Internal to ivalrun/: the path and file functions script code calls by
// name (`exists(p)`, `file_size(p)`, `change_extension(p, e)`, ...), on the
// engine's file-system library.
//
// Every parameter is a `str` path (a `\` in it is read as `/`, as in paths
// of portable projects); the results are `str`, `bool` or `unsigned long`.
// Failures are interpreter errors at the call: an empty path 87, a name that
// must be relative 88, a base that must be absolute 89, a missing file 90, a
// directory where a file is needed 91, any other failure of the library the
// function's own id (76, 78 to 86) with the library's text and the path.
// The table is fixed; the checker picks an entry once, a run never looks a
// name up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ivalrun/number.h"

namespace ival {

struct SFileFunction;

// The function called `name`, or null.
const SFileFunction* FindFileFunction(const std::string& name);
// Its result type and the bounds of its argument count.
uint8_t FileFunctionResult(const SFileFunction& function);
bool FileFunctionTakes(const SFileFunction& function, std::size_t count);

// Calls `function` with `count` texts; a number result goes to `number`, a
// text to `text`. Errors name [begin, end).
void CallFileFunction(const SFileFunction& function, const std::string* const* arguments,
                      std::size_t count, SNum& number, std::string& text, int32_t begin,
                      int32_t end);

}  // namespace ival
