#include "ivalrun/statemethods.h"

#include "runtime/pstateabs.h"

namespace ival {
namespace {

using M = EStateMethod;

constexpr SStateMethod kMethods[] = {
    {"str", M::Str, kStr, "nb", 0, false},
    {"next_str", M::NextStr, kStr, "nb", 0, false},
    {"copy", M::Copy, kStr, "", 0, false},
    {"next_copy", M::NextCopy, kStr, "", 0, false},
    {"la_str", M::LaStr, kStr, "n", 0, false},
    {"lp_str", M::LpStr, kStr, "n", 0, false},
    {"SourceName", M::SourceName, kStr, "", 0, false},
    {"TargetName", M::TargetName, kStr, "", 0, false},
    {"SourceRoot", M::SourceRoot, kStr, "", 0, false},
    {"TargetRoot", M::TargetRoot, kStr, "", 0, false},
    {"ConfigParam", M::ConfigParam, kStr, "", 0, false},
    {"ExtraParam", M::ExtraParam, kStr, "", 0, false},
    {"ProductionName", M::ProductionName, kStr, "", 0, false},
    {"BranchName", M::BranchName, kStr, "", 0, false},
    {"TokenName", M::TokenName, kStr, "", 0, false},
    {"IndentStr", M::IndentStr, kStr, "", 0, false},
    {"ScopeStr", M::ScopeStr, kStr, "", 0, false},
    {"itg", M::Itg, kInt, "nb", 0, false},
    {"next_itg", M::NextItg, kInt, "nb", 0, false},
    {"dbl", M::Dbl, kDouble, "nb", 0, false},
    {"size", M::Size, kInt, "", 0, false},
    {"next_size", M::NextSize, kInt, "", 0, false},
    {"length", M::Length, kInt, "nb", 0, false},
    {"next_length", M::NextLength, kInt, "nb", 0, false},
    {"matched", M::Matched, kBool, "nb", 1, false},
    {"Line", M::Line, kInt, "", 0, false},
    {"Col", M::Col, kInt, "", 0, false},
    {"Position", M::Position, kInt, "", 0, false},
    {"LastPosition", M::LastPosition, kInt, "", 0, false},
    {"NextPosition", M::NextPosition, kInt, "", 0, false},
    {"GetCounter", M::GetCounter, kInt, "", 0, false},
    {"AtEnd", M::AtEnd, kBool, "", 0, false},
    {"IsLookAhead", M::IsLookAhead, kBool, "", 0, false},
    {"IsSubCall", M::IsSubCall, kBool, "", 0, false},
    {"AddToken", M::AddToken, kBool, "sss", 2, true},
    {"RedirectOutput", M::RedirectOutput, kVoid, "sbb", 1, true},
    {"ResetOutput", M::ResetOutput, kVoid, "", 0, true},
    {"PushIndent", M::PushIndent, kVoid, "n", 1, true},
    {"IncrIndent", M::IncrIndent, kVoid, "n", 1, true},
    {"PopIndent", M::PopIndent, kVoid, "", 0, true},
    {"ClearIndents", M::ClearIndents, kVoid, "", 0, true},
    {"SetCounter", M::SetCounter, kVoid, "n", 1, true},
    {"AddMessage", M::AddMessage, kVoid, "s", 1, true},
    {"AddWarning", M::AddWarning, kVoid, "s", 1, true},
    {"AddError", M::AddError, kVoid, "s", 1, true},
    {"PushScope", M::PushScope, kVoid, "s", 1, true},
    {"PopScope", M::PopScope, kVoid, "", 0, true},
};

// The longest parameter list of the table.
constexpr std::size_t LongestParameterList()
{
    std::size_t longest = 0;
    for (const SStateMethod& method : kMethods) {
        std::size_t length = 0;
        while (method.parameters[length] != '\0') ++length;
        if (length > longest) longest = length;
    }
    return longest;
}
static_assert(LongestParameterList() <= kMaxStateArguments, "an operation takes more arguments than a call holds");

}  // namespace

const SStateMethod* FindStateMethod(const std::string& name)
{
    for (const SStateMethod& method : kMethods)
        if (name == method.name) return &method;
    return nullptr;
}

void CallStateMethod(morva::CMV_ParseStateAbs<char>& state, const SStateMethod& method,
                     const SStateArguments& a, SNum& number, std::string& text)
{
    const bool hasIndex = a.count > 0;
    const auto index = hasIndex ? static_cast<int32_t>(Convert(a.numbers[0], kInt).i) : 0;
    const bool relative = a.count > 1 ? AsBool(a.numbers[1]) : true;
    const auto integer = [&](int32_t value) { number = MakeInt(value, kInt); };
    const auto flag = [&](bool value) { number = MakeBool(value); };
    switch (method.method) {
    case M::Str: text = hasIndex ? state.str_withparam(index, relative) : state.str(); break;
    case M::NextStr: text = hasIndex ? state.next_str_withparam(index, relative) : state.next_str(); break;
    case M::Copy: text = state.copy(); break;
    case M::NextCopy: text = state.next_copy(); break;
    case M::LaStr: text = hasIndex ? state.la_str_withparam(index) : state.la_str(); break;
    case M::LpStr: text = hasIndex ? state.lp_str_withparam(index) : state.lp_str(); break;
    case M::SourceName: text = state.SourceName(); break;
    case M::TargetName: text = state.TargetName(); break;
    case M::SourceRoot: text = state.SourceRoot(); break;
    case M::TargetRoot: text = state.TargetRoot(); break;
    case M::ConfigParam: text = state.ConfigParam(); break;
    case M::ExtraParam: text = state.ExtraParam(); break;
    case M::ProductionName: text = state.ProductionName(); break;
    case M::BranchName: text = state.BranchName(); break;
    case M::TokenName: text = state.TokenName(); break;
    case M::IndentStr: text = state.IndentStr(); break;
    case M::ScopeStr: text = state.ScopeStr(); break;
    case M::Itg: integer(hasIndex ? state.itg_withparam(index, relative) : state.itg()); break;
    case M::NextItg: integer(hasIndex ? state.next_itg_withparam(index, relative) : state.next_itg()); break;
    case M::Dbl:
        number = MakeFloating(static_cast<double>(hasIndex ? state.dbl_withparam(index, relative) : state.dbl()), kDouble);
        break;
    case M::Size: integer(state.size()); break;
    case M::NextSize: integer(state.next_size()); break;
    case M::Length: integer(state.length_withparam(index, relative)); break;
    case M::NextLength: integer(state.next_length_withparam(index, relative)); break;
    case M::Matched: flag(state.matched_withparam(index, relative)); break;
    case M::Line: integer(state.Line()); break;
    case M::Col: integer(state.Col()); break;
    case M::Position: integer(state.Position()); break;
    case M::LastPosition: integer(state.LastPosition()); break;
    case M::NextPosition: integer(state.NextPosition()); break;
    case M::GetCounter: integer(state.GetCounter()); break;
    case M::AtEnd: flag(state.AtEnd()); break;
    case M::IsLookAhead: flag(state.IsLookAhead()); break;
    case M::IsSubCall: flag(state.IsSubCall()); break;
    case M::AddToken:
        flag(a.count > 2 ? state.AddToken(a.texts[0], a.texts[1], a.texts[2])
                         : state.AddToken(a.texts[0], a.texts[1]));
        break;
    case M::RedirectOutput:
        state.RedirectOutput(a.texts[0], a.count > 1 && AsBool(a.numbers[1]), a.count > 2 && AsBool(a.numbers[2]));
        break;
    case M::ResetOutput: state.ResetOutput(); break;
    case M::PushIndent: state.PushIndent(index); break;
    case M::IncrIndent: state.IncrIndent(index); break;
    case M::PopIndent: state.PopIndent(); break;
    case M::ClearIndents: state.ClearIndents(); break;
    case M::SetCounter: state.SetCounter(index); break;
    case M::AddMessage: state.AddMessage(a.texts[0]); break;
    case M::AddWarning: state.AddWarning(a.texts[0]); break;
    case M::AddError: state.AddError(a.texts[0]); break;
    case M::PushScope: state.PushScope(a.texts[0]); break;
    case M::PopScope: state.PopScope(); break;
    }
}

}  // namespace ival
