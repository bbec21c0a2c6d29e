// The operations of the parse state that script code calls on `xState`
// (internal to ivalrun/): their names, argument kinds, result types and
// whether they change the run (which makes code unusable in a look-ahead).
//
// An operation that has a `_withparam` form is called under its short name
// with the form's arguments: `xState.str(2)` is `str_withparam(2, true)`,
// `xState.str(2, false)` the raw numbering. The table is fixed; its order
// does not matter.
// Not the parse state itself: runtime/pstateabs.h.
#pragma once

#include <cstdint>
#include <string>

#include "ivalrun/number.h"
#include "ivalrun/signature.h"

namespace morva {
template <class C>
class CMV_ParseStateAbs;
}

namespace ival {

enum class EStateMethod : uint8_t {
    Str,
    NextStr,
    Copy,
    NextCopy,
    LaStr,
    LpStr,
    SourceName,
    TargetName,
    SourceRoot,
    TargetRoot,
    ConfigParam,
    ExtraParam,
    ProductionName,
    BranchName,
    TokenName,
    IndentStr,
    ScopeStr,
    Itg,
    NextItg,
    Dbl,
    Size,
    NextSize,
    Length,
    NextLength,
    Matched,
    Line,
    Col,
    Position,
    LastPosition,
    NextPosition,
    GetCounter,
    AtEnd,
    IsLookAhead,
    IsSubCall,
    AddToken,
    RedirectOutput,
    ResetOutput,
    PushIndent,
    IncrIndent,
    PopIndent,
    ClearIndents,
    SetCounter,
    AddMessage,
    AddWarning,
    AddError,
    PushScope,
    PopScope,
};

struct SStateMethod {
    const char* name;
    SSignature signature;  // kinds i, b and s only (a number, a bool, a str)
    EStateMethod method;
    bool changes;  // changes the run: not usable in a look-ahead
};

// The operation called `name`, or null.
const SStateMethod* FindStateMethod(const std::string& name);

// The most arguments an operation takes.
inline constexpr std::size_t kMaxStateArguments = 3;

// The arguments of one call, already evaluated.
struct SStateArguments {
    std::size_t count = 0;
    SNum numbers[kMaxStateArguments];
    std::string texts[kMaxStateArguments];
};

// Calls `method` on `state`; a number result in `number`, a text in `text`.
void CallStateMethod(morva::CMV_ParseStateAbs<char>& state, const SStateMethod& method,
                     const SStateArguments& arguments, SNum& number, std::string& text);

}  // namespace ival
