// The operations of the parse-tree node that script code calls on a `node`
// value (internal to ivalrun/): their names, argument kinds, result types
// and whether they change a tree (which makes code unusable in a look-ahead).
//
// A name may carry two forms that differ in their number of arguments
// (`addChildLast(n)` links a node, `addChildLast(label, value)` makes one);
// the checker picks the form once, so a run never looks a name up. The
// table is fixed; its order does not matter.
// Errors of the node runtime (`morva::CMV_NodeError`) leave a call as
// interpreter errors at the call's text: a cycle as error 7, every other
// node error as error 61 with the runtime's text.
// Not the node itself: runtime/mv_node.h.
#pragma once

#include <cstdint>
#include <string>

#include "ivalrun/number.h"
#include "ivalrun/signature.h"
#include "runtime/mv_node.h"

namespace ival {

// The node kind of the script language.
using ScriptNode = morva::CMV_Node<char>;

enum class ENodeMethod : uint8_t {
    Detach,
    SwapWithPrevSibling,
    Clone,
    Label,
    SetLabel,
    Value,
    SetValue,
    Id,
    SetId,
    Attrib,
    SetAttrib,
    HasAttrib,
    AttribCount,
    Parent,
    NextSibling,
    PrevSibling,
    FirstChild,
    LastChild,
    FirstSibling,
    LastSibling,
    BottomFirstChild,
    BottomLastChild,
    Root,
    Next,
    Follow,
    Prev,
    NextLeaf,
    PrevLeaf,
    MoveToRoot,
    MoveToFirstChild,
    MoveToLastChild,
    MoveToFirstSibling,
    MoveToLastSibling,
    MoveToBottomFirstChild,
    MoveToBottomLastChild,
    MoveToNextSibling,
    MoveToPrevSibling,
    MoveToParent,
    AddChildFirst,
    AddChildLast,
    AddChildBefore,
    AddChildAfter,
    ReplaceChild,
    AddNewChildLast,
    RemoveChild,
    DeleteLastChild,
    FindNextLabel,
    FindChildLabel,
    FindParentLabel,
    FindNextValue,
    FindChildValue,
    FindParentValue,
    FindNextId,
    FindChildId,
    FindParentId,
    FindPrevLabel,
    FindPrevValue,
    FindPrevId,
    HasChildren,
    IsDescendant,
    IsAncestor,
    IsSibling,
    Level,
    DescendentsCount,
    ChildCount,
    AddNewChildSortedA,
    AddChildSortedA,
    AddChildSortedD,
    SortChildrenA,
    SortChildrenD,
};

// Longest parameter list of a node operation.
inline constexpr std::size_t kMaxNodeArguments = 2;

struct SNodeMethod {
    const char* name;
    SSignature signature;  // kinds i, b, s and N only (a number, a bool, a str, a node)
    ENodeMethod method;
    bool changes;  // changes a tree
};

// The form of `name` that takes `count` arguments; null when the name has
// none (`*known` then tells whether the name exists at all).
const SNodeMethod* FindNodeMethod(const std::string& name, std::size_t count, bool* known);

// The arguments of one call, already evaluated; a text argument is
// borrowed from its expression for the duration of the call.
struct SNodeArguments {
    SNum numbers[kMaxNodeArguments];
    const std::string* texts[kMaxNodeArguments] = {};
    ScriptNode nodes[kMaxNodeArguments];
    std::size_t count = 0;
};

// The result of one call: in `number`, `text` or `node` by the result type.
struct SNodeResult {
    SNum number;
    std::string* text;  // the caller's buffer
    ScriptNode node;
};

// Calls `method` on `node`; node errors become interpreter errors at [begin, end).
void CallNodeMethod(ScriptNode& node, const SNodeMethod& method, SNodeArguments& arguments,
                    SNodeResult& result, int32_t begin, int32_t end);

}  // namespace ival
