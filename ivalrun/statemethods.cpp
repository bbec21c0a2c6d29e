#include "ivalrun/statemethods.h"

#include "runtime/pstateabs.h"

namespace ival {
namespace {

using M = EStateMethod;

constexpr SStateMethod kMethods[] = {
    {"str", M::Str, {'s', "ib", 0}, false},
    {"next_str", M::NextStr, {'s', "ib", 0}, false},
    {"copy", M::Copy, {'s', "", 0}, false},
    {"next_copy", M::NextCopy, {'s', "", 0}, false},
    {"la_str", M::LaStr, {'s', "i", 0}, false},
    {"lp_str", M::LpStr, {'s', "i", 0}, false},
    {"SourceName", M::SourceName, {'s', "", 0}, false},
    {"TargetName", M::TargetName, {'s', "", 0}, false},
    {"SourceRoot", M::SourceRoot, {'s', "", 0}, false},
    {"TargetRoot", M::TargetRoot, {'s', "", 0}, false},
    {"ConfigParam", M::ConfigParam, {'s', "", 0}, false},
    {"ExtraParam", M::ExtraParam, {'s', "", 0}, false},
    {"ProductionName", M::ProductionName, {'s', "", 0}, false},
    {"BranchName", M::BranchName, {'s', "", 0}, false},
    {"TokenName", M::TokenName, {'s', "", 0}, false},
    {"IndentStr", M::IndentStr, {'s', "", 0}, false},
    {"ScopeStr", M::ScopeStr, {'s', "", 0}, false},
    {"itg", M::Itg, {'i', "ib", 0}, false},
    {"next_itg", M::NextItg, {'i', "ib", 0}, false},
    {"dbl", M::Dbl, {'d', "ib", 0}, false},
    {"size", M::Size, {'i', "", 0}, false},
    {"next_size", M::NextSize, {'i', "", 0}, false},
    {"length", M::Length, {'i', "ib", 0}, false},
    {"next_length", M::NextLength, {'i', "ib", 0}, false},
    {"matched", M::Matched, {'b', "ib", 1}, false},
    {"Line", M::Line, {'i', "", 0}, false},
    {"Col", M::Col, {'i', "", 0}, false},
    {"Position", M::Position, {'i', "", 0}, false},
    {"LastPosition", M::LastPosition, {'i', "", 0}, false},
    {"NextPosition", M::NextPosition, {'i', "", 0}, false},
    {"GetCounter", M::GetCounter, {'i', "", 0}, false},
    {"AtEnd", M::AtEnd, {'b', "", 0}, false},
    {"IsLookAhead", M::IsLookAhead, {'b', "", 0}, false},
    {"IsSubCall", M::IsSubCall, {'b', "", 0}, false},
    {"AddToken", M::AddToken, {'b', "sss", 2}, true},
    {"RedirectOutput", M::RedirectOutput, {'v', "sbb", 1}, true},
    {"ResetOutput", M::ResetOutput, {'v', "", 0}, true},
    {"PushIndent", M::PushIndent, {'v', "i", 1}, true},
    {"IncrIndent", M::IncrIndent, {'v', "i", 1}, true},
    {"PopIndent", M::PopIndent, {'v', "", 0}, true},
    {"ClearIndents", M::ClearIndents, {'v', "", 0}, true},
    {"SetCounter", M::SetCounter, {'v', "i", 1}, true},
    {"AddMessage", M::AddMessage, {'v', "s", 1}, true},
    {"AddWarning", M::AddWarning, {'v', "s", 1}, true},
    {"AddError", M::AddError, {'v', "s", 1}, true},
    {"PushScope", M::PushScope, {'v', "s", 1}, true},
    {"PopScope", M::PopScope, {'v', "", 0}, true},
};

// The longest parameter list of the table.
constexpr std::size_t LongestParameterList()
{
    std::size_t longest = 0;
    for (const SStateMethod& method : kMethods) {
        const std::size_t length = ParameterCount(method.signature);
        if (length > longest) longest = length;
    }
    return longest;
}
static_assert(LongestParameterList() <= kMaxStateArguments,
              "an operation takes more arguments than a call holds");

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
    case M::Str:
        text = hasIndex ? state.str_withparam(index, relative) : state.str();
        break;
    case M::NextStr:
        text = hasIndex ? state.next_str_withparam(index, relative) : state.next_str();
        break;
    case M::Copy:
        text = state.copy();
        break;
    case M::NextCopy:
        text = state.next_copy();
        break;
    case M::LaStr:
        text = hasIndex ? state.la_str_withparam(index) : state.la_str();
        break;
    case M::LpStr:
        text = hasIndex ? state.lp_str_withparam(index) : state.lp_str();
        break;
    case M::SourceName:
        text = state.SourceName();
        break;
    case M::TargetName:
        text = state.TargetName();
        break;
    case M::SourceRoot:
        text = state.SourceRoot();
        break;
    case M::TargetRoot:
        text = state.TargetRoot();
        break;
    case M::ConfigParam:
        text = state.ConfigParam();
        break;
    case M::ExtraParam:
        text = state.ExtraParam();
        break;
    case M::ProductionName:
        text = state.ProductionName();
        break;
    case M::BranchName:
        text = state.BranchName();
        break;
    case M::TokenName:
        text = state.TokenName();
        break;
    case M::IndentStr:
        text = state.IndentStr();
        break;
    case M::ScopeStr:
        text = state.ScopeStr();
        break;
    case M::Itg:
        integer(hasIndex ? state.itg_withparam(index, relative) : state.itg());
        break;
    case M::NextItg:
        integer(hasIndex ? state.next_itg_withparam(index, relative) : state.next_itg());
        break;
    case M::Dbl:
        number = MakeFloating(
            static_cast<double>(hasIndex ? state.dbl_withparam(index, relative) : state.dbl()),
            kDouble);
        break;
    case M::Size:
        integer(state.size());
        break;
    case M::NextSize:
        integer(state.next_size());
        break;
    case M::Length:
        integer(state.length_withparam(index, relative));
        break;
    case M::NextLength:
        integer(state.next_length_withparam(index, relative));
        break;
    case M::Matched:
        flag(state.matched_withparam(index, relative));
        break;
    case M::Line:
        integer(state.Line());
        break;
    case M::Col:
        integer(state.Col());
        break;
    case M::Position:
        integer(state.Position());
        break;
    case M::LastPosition:
        integer(state.LastPosition());
        break;
    case M::NextPosition:
        integer(state.NextPosition());
        break;
    case M::GetCounter:
        integer(state.GetCounter());
        break;
    case M::AtEnd:
        flag(state.AtEnd());
        break;
    case M::IsLookAhead:
        flag(state.IsLookAhead());
        break;
    case M::IsSubCall:
        flag(state.IsSubCall());
        break;
    case M::AddToken:
        flag(a.count > 2 ? state.AddToken(a.texts[0], a.texts[1], a.texts[2])
                         : state.AddToken(a.texts[0], a.texts[1]));
        break;
    case M::RedirectOutput:
        state.RedirectOutput(a.texts[0], a.count > 1 && AsBool(a.numbers[1]),
                             a.count > 2 && AsBool(a.numbers[2]));
        break;
    case M::ResetOutput:
        state.ResetOutput();
        break;
    case M::PushIndent:
        state.PushIndent(index);
        break;
    case M::IncrIndent:
        state.IncrIndent(index);
        break;
    case M::PopIndent:
        state.PopIndent();
        break;
    case M::ClearIndents:
        state.ClearIndents();
        break;
    case M::SetCounter:
        state.SetCounter(index);
        break;
    case M::AddMessage:
        state.AddMessage(a.texts[0]);
        break;
    case M::AddWarning:
        state.AddWarning(a.texts[0]);
        break;
    case M::AddError:
        state.AddError(a.texts[0]);
        break;
    case M::PushScope:
        state.PushScope(a.texts[0]);
        break;
    case M::PopScope:
        state.PopScope();
        break;
    }
}

}  // namespace ival
