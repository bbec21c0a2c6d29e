/*
 * Turns the name of a parse-state operation into a call on a live parse state. FindStateMethod
 * looks the name up in a constant table, and the row it returns goes to CallStateMethod together
 * with the arguments. The row's enumerator, not its name, selects the member to run. An
 * operation's result lands in either the number or the text output, and operations that yield
 * nothing leave both alone. The only state changed outside those outputs belongs to the parse
 * state passed in.
 */
#include "ivalrun/statemethods.h"

#include "runtime/pstateabs.h"

namespace ival {
namespace {

using M = EStateMethod;

// Each row holds the name, the signature, the enumerator and a flag that is true for the rows that
// act on the state, such as AddToken, and false for those that only read from it. In a signature
// the first letter is the result: s text, i integer, d double, b flag, v nothing. The string lists
// the parameters in the same letters, and the number says how many of them are required. So {'b',
// "sss", 2} takes two texts plus an optional third and yields a flag. Keep signatures in step with
// the argument slots that CallStateMethod reads.
constexpr SStateMethod kMethods[] = {
    {"str", {'s', "ib", 0}, M::Str, false},
    {"next_str", {'s', "ib", 0}, M::NextStr, false},
    {"copy", {'s', "", 0}, M::Copy, false},
    {"next_copy", {'s', "", 0}, M::NextCopy, false},
    {"la_str", {'s', "i", 0}, M::LaStr, false},
    {"lp_str", {'s', "i", 0}, M::LpStr, false},
    {"SourceName", {'s', "", 0}, M::SourceName, false},
    {"TargetName", {'s', "", 0}, M::TargetName, false},
    {"SourceRoot", {'s', "", 0}, M::SourceRoot, false},
    {"TargetRoot", {'s', "", 0}, M::TargetRoot, false},
    {"ConfigParam", {'s', "", 0}, M::ConfigParam, false},
    {"ExtraParam", {'s', "", 0}, M::ExtraParam, false},
    {"ProductionName", {'s', "", 0}, M::ProductionName, false},
    {"BranchName", {'s', "", 0}, M::BranchName, false},
    {"TokenName", {'s', "", 0}, M::TokenName, false},
    {"IndentStr", {'s', "", 0}, M::IndentStr, false},
    {"ScopeStr", {'s', "", 0}, M::ScopeStr, false},
    {"itg", {'i', "ib", 0}, M::Itg, false},
    {"next_itg", {'i', "ib", 0}, M::NextItg, false},
    {"dbl", {'d', "ib", 0}, M::Dbl, false},
    {"size", {'i', "", 0}, M::Size, false},
    {"next_size", {'i', "", 0}, M::NextSize, false},
    {"length", {'i', "ib", 0}, M::Length, false},
    {"next_length", {'i', "ib", 0}, M::NextLength, false},
    {"matched", {'b', "ib", 1}, M::Matched, false},
    {"Line", {'i', "", 0}, M::Line, false},
    {"Col", {'i', "", 0}, M::Col, false},
    {"Position", {'i', "", 0}, M::Position, false},
    {"LastPosition", {'i', "", 0}, M::LastPosition, false},
    {"NextPosition", {'i', "", 0}, M::NextPosition, false},
    {"GetCounter", {'i', "", 0}, M::GetCounter, false},
    {"AtEnd", {'b', "", 0}, M::AtEnd, false},
    {"IsLookAhead", {'b', "", 0}, M::IsLookAhead, false},
    {"IsSubCall", {'b', "", 0}, M::IsSubCall, false},
    {"AddToken", {'b', "sss", 2}, M::AddToken, true},
    {"RedirectOutput", {'v', "sbb", 1}, M::RedirectOutput, true},
    {"ResetOutput", {'v', "", 0}, M::ResetOutput, true},
    {"PushIndent", {'v', "i", 1}, M::PushIndent, true},
    {"IncrIndent", {'v', "i", 1}, M::IncrIndent, true},
    {"PopIndent", {'v', "", 0}, M::PopIndent, true},
    {"ClearIndents", {'v', "", 0}, M::ClearIndents, true},
    {"SetCounter", {'v', "i", 1}, M::SetCounter, true},
    {"AddMessage", {'v', "s", 1}, M::AddMessage, true},
    {"AddWarning", {'v', "s", 1}, M::AddWarning, true},
    {"AddError", {'v', "s", 1}, M::AddError, true},
    {"PushScope", {'v', "s", 1}, M::PushScope, true},
    {"PopScope", {'v', "", 0}, M::PopScope, true},
};

// The longest parameter list of the table.
constexpr std::size_t LongestParameterList()
{
    // Starting at zero keeps the result right for rows with an empty parameter string. The longest
    // strings are the three-letter "sss" of AddToken and "sbb" of RedirectOutput.
    std::size_t longest = 0;
    for (const SStateMethod& method : kMethods) {
        const std::size_t length = ParameterCount(method.signature);
        if (length > longest) longest = length;
    }
    return longest;
}
// Checked while compiling, so a new row with too long a parameter list stops the build instead of
// showing up at run time.
static_assert(LongestParameterList() <= kMaxStateArguments,
              "an operation takes more arguments than a call holds");

}  // namespace

// Scans the table from the top, comparing whole names with case, so "copy" is found while "Copy"
// gives a null pointer. The returned row has static storage, so callers may keep the pointer, but
// they must test it before passing the row on.
const SStateMethod* FindStateMethod(const std::string& name)
{
    for (const SStateMethod& method : kMethods)
        if (name == method.name) return &method;
    return nullptr;
}

// The argument count is not checked here against the signature, so the caller must supply at least
// the required arguments: AddMessage, for example, reads the first text unconditionally. Numbers
// and texts are indexed by argument position, so a flag in second place is numbers[1] even when
// the first argument is a text.
void CallStateMethod(morva::CMV_ParseStateAbs<char>& state, const SStateMethod& method,
                     const SStateArguments& a, SNum& number, std::string& text)
{
    const bool hasIndex = a.count > 0;
    // Decoded once for all cases. With no arguments the index is 0; cases whose first argument is
    // a text ignore it.
    const auto index = hasIndex ? static_cast<int32_t>(Convert(a.numbers[0], kInt).i) : 0;
    // An omitted second argument means true: str(2) runs with index 2 and relative true, while
    // str(2, false) turns it off.
    const bool relative = a.count > 1 ? AsBool(a.numbers[1]) : true;
    const auto integer = [&](int32_t value) { number = MakeInt(value, kInt); };
    const auto flag = [&](bool value) { number = MakeBool(value); };
    // There is no default branch, so an enumerator without a case would leave the state and both
    // outputs untouched.
    switch (method.method) {
    case M::Str:
        // Without an argument the plain str() runs, which is a different member from the indexed
        // one, not a call with index 0. The other cases that test hasIndex choose the same way.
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
        // Unlike str, no argument here means the indexed member with index 0 and relative true.
        // NextLength does the same.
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
        // Both changes the state and reports a flag. The two-argument form is called when the
        // third text is absent, which leaves its default to the parse state.
        flag(a.count > 2 ? state.AddToken(a.texts[0], a.texts[1], a.texts[2])
                         : state.AddToken(a.texts[0], a.texts[1]));
        break;
    case M::RedirectOutput:
        // Omitted flags count as false here, the opposite of the default for relative. The count
        // is tested first so that a slot that was not supplied is never read.
        state.RedirectOutput(a.texts[0], a.count > 1 && AsBool(a.numbers[1]),
                             a.count > 2 && AsBool(a.numbers[2]));
        break;
    case M::ResetOutput:
        state.ResetOutput();
        break;
    case M::PushIndent:
        // The signature requires this argument, so the fallback index of 0 is not meant to be
        // reached. IncrIndent and SetCounter rely on the same rule.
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
