/*
 * Turns a failure into a thrown `itp::CICppError`. RaiseError builds and throws it; the parse,
 * limit and size functions only choose the id and the text and go through it.
 */
#include "ivalrun/errors.h"

#include "foundation/limits.h"
#include "interpreter/mv_mverror.h"

namespace ival {

void RaiseError(int32_t id, int32_t begin, int32_t end, const std::string& first,
                const std::string& second, const std::optional<std::string>& appended)
{
    itp::CICppError error(itp::GetICppErrorString(id, first, second, appended), id, begin);
    // The constructor is given only the start offset, so the end has to be set before the throw.
    error.SetEndPos(end);
    throw error;
}

void RaiseParseError(const std::string& offending, int32_t begin, int32_t end)
{
    RaiseError(kParseError, begin, end, offending, "");
}

void RaiseLimit(const utl::SDepthLimit& limit, int32_t begin, int32_t end)
{
    RaiseLimitText(limit.Text(), begin, end);
}

void RaiseLimitText(const std::string& text, int32_t begin, int32_t end)
{
    RaiseError(kUnknownInterpreterError, begin, end, "", "", ": " + text);
}

void CheckValueSize(std::size_t size, int32_t begin, int32_t end)
{
    // A size equal to the limit still passes; one byte more raises.
    if (size <= limits::kMaxScriptValueBytes) return;
    RaiseError(kUnknownInterpreterError, begin, end, "", "",
               ": a text grows beyond the size limit of a script value (limit is " +
                   std::to_string(limits::kMaxScriptValueBytes) + " bytes)");
}

}  // namespace ival
