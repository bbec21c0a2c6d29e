#include "ivalrun/nodemethods.h"

#include <cstring>

#include "ivalrun/errors.h"
#include "runtime/message.h"

namespace ival {
namespace {

using M = ENodeMethod;

constexpr const char* kCycleText = "cycle in tree";

const SNodeMethod kMethods[] = {
    {"detach", M::Detach, {'b', "", 0}, true},
    {"swapWithPrevSibling", M::SwapWithPrevSibling, {'v', "", 0}, true},
    {"clone", M::Clone, {'N', "", 0}, false},
    {"label", M::Label, {'s', "", 0}, false},
    {"setLabel", M::SetLabel, {'v', "s", 1}, true},
    {"value", M::Value, {'s', "", 0}, false},
    {"setValue", M::SetValue, {'v', "s", 1}, true},
    {"id", M::Id, {'i', "", 0}, false},
    {"setId", M::SetId, {'v', "i", 1}, true},
    {"attrib", M::Attrib, {'s', "s", 1}, false},
    {"setAttrib", M::SetAttrib, {'v', "ss", 2}, true},
    {"hasAttrib", M::HasAttrib, {'b', "s", 1}, false},
    {"attribCount", M::AttribCount, {'i', "", 0}, false},
    {"parent", M::Parent, {'N', "", 0}, false},
    {"nextSibling", M::NextSibling, {'N', "", 0}, false},
    {"prevSibling", M::PrevSibling, {'N', "", 0}, false},
    {"firstChild", M::FirstChild, {'N', "", 0}, false},
    {"lastChild", M::LastChild, {'N', "", 0}, false},
    {"firstSibling", M::FirstSibling, {'N', "", 0}, false},
    {"lastSibling", M::LastSibling, {'N', "", 0}, false},
    {"bottomFirstChild", M::BottomFirstChild, {'N', "", 0}, false},
    {"bottomLastChild", M::BottomLastChild, {'N', "", 0}, false},
    {"root", M::Root, {'N', "", 0}, false},
    {"next", M::Next, {'N', "", 0}, false},
    {"follow", M::Follow, {'N', "", 0}, false},
    {"prev", M::Prev, {'N', "", 0}, false},
    {"nextLeaf", M::NextLeaf, {'N', "", 0}, false},
    {"prevLeaf", M::PrevLeaf, {'N', "", 0}, false},
    {"moveToRoot", M::MoveToRoot, {'b', "N", 1}, true},
    {"moveToFirstChild", M::MoveToFirstChild, {'b', "N", 1}, true},
    {"moveToLastChild", M::MoveToLastChild, {'b', "N", 1}, true},
    {"moveToFirstSibling", M::MoveToFirstSibling, {'b', "N", 1}, true},
    {"moveToLastSibling", M::MoveToLastSibling, {'b', "N", 1}, true},
    {"moveToBottomFirstChild", M::MoveToBottomFirstChild, {'b', "N", 1}, true},
    {"moveToBottomLastChild", M::MoveToBottomLastChild, {'b', "N", 1}, true},
    {"moveToNextSibling", M::MoveToNextSibling, {'b', "N", 1}, true},
    {"moveToPrevSibling", M::MoveToPrevSibling, {'b', "N", 1}, true},
    {"moveToParent", M::MoveToParent, {'b', "N", 1}, true},
    {"addChildFirst", M::AddChildFirst, {'b', "N", 1}, true},
    {"addChildLast", M::AddChildLast, {'b', "N", 1}, true},
    {"addChildLast", M::AddNewChildLast, {'N', "ss", 2}, true},
    {"addChildBefore", M::AddChildBefore, {'b', "NN", 2}, true},
    {"addChildAfter", M::AddChildAfter, {'b', "NN", 2}, true},
    {"replaceChild", M::ReplaceChild, {'b', "NN", 2}, true},
    {"removeChild", M::RemoveChild, {'N', "N", 1}, true},
    {"deleteLastChild", M::DeleteLastChild, {'b', "", 0}, true},
    {"findNextLabel", M::FindNextLabel, {'N', "sN", 1}, false},
    {"findChildLabel", M::FindChildLabel, {'N', "sb", 2}, false},
    {"findParentLabel", M::FindParentLabel, {'N', "s", 1}, false},
    {"findNextValue", M::FindNextValue, {'N', "sN", 1}, false},
    {"findChildValue", M::FindChildValue, {'N', "sb", 2}, false},
    {"findParentValue", M::FindParentValue, {'N', "s", 1}, false},
    {"findNextId", M::FindNextId, {'N', "iN", 1}, false},
    {"findChildId", M::FindChildId, {'N', "ib", 2}, false},
    {"findParentId", M::FindParentId, {'N', "i", 1}, false},
    {"findPrevLabel", M::FindPrevLabel, {'N', "sN", 1}, false},
    {"findPrevValue", M::FindPrevValue, {'N', "sN", 1}, false},
    {"findPrevId", M::FindPrevId, {'N', "iN", 1}, false},
    {"hasChildren", M::HasChildren, {'b', "", 0}, false},
    {"isDescendant", M::IsDescendant, {'b', "N", 1}, false},
    {"isAncestor", M::IsAncestor, {'b', "N", 1}, false},
    {"isSibling", M::IsSibling, {'b', "N", 1}, false},
    {"level", M::Level, {'i', "", 0}, false},
    {"descendentsCount", M::DescendentsCount, {'i', "", 0}, false},
    {"childCount", M::ChildCount, {'i', "", 0}, false},
    {"addChildSortedA", M::AddNewChildSortedA, {'N', "ss", 2}, true},
    {"addChildSortedA", M::AddChildSortedA, {'N', "N", 1}, true},
    {"addChildSortedD", M::AddChildSortedD, {'N', "N", 1}, true},
    {"sortChildrenA", M::SortChildrenA, {'v', "", 0}, true},
    {"sortChildrenD", M::SortChildrenD, {'v', "", 0}, true},
};

// Runs the operation; the result goes to `r` by the operation's result type.
void Dispatch(ScriptNode& node, const SNodeMethod& method, SNodeArguments& a, SNodeResult& r)
{
    const auto text = [&](std::size_t i) -> const std::string& { return *a.texts[i]; };
    const auto integer = [&](std::size_t i) {
        return static_cast<int32_t>(Convert(a.numbers[i], kInt).i);
    };
    const auto flag = [&](std::size_t i) { return AsBool(a.numbers[i]); };
    const bool hasStop = a.count > 1;  // the searches with a stop node
    switch (method.method) {
    case M::Detach:
        r.number = MakeBool(node.detach());
        break;
    case M::SwapWithPrevSibling:
        node.swapWithPrevSibling();
        break;
    case M::Clone:
        r.node = node.clone();
        break;
    case M::Label:
        *r.text = node.label();
        break;
    case M::SetLabel:
        node.setLabel(text(0));
        break;
    case M::Value:
        *r.text = node.value();
        break;
    case M::SetValue:
        node.setValue(text(0));
        break;
    case M::Id:
        r.number = MakeInt(node.id(), kInt);
        break;
    case M::SetId:
        node.setId(integer(0));
        break;
    case M::Attrib:
        *r.text = node.attrib(text(0));
        break;
    case M::SetAttrib:
        node.setAttrib(text(0), text(1));
        break;
    case M::HasAttrib:
        r.number = MakeBool(node.hasAttrib(text(0)));
        break;
    case M::AttribCount:
        r.number = MakeInt(node.attribCount(), kInt);
        break;
    case M::Parent:
        r.node = node.parent();
        break;
    case M::NextSibling:
        r.node = node.nextSibling();
        break;
    case M::PrevSibling:
        r.node = node.prevSibling();
        break;
    case M::FirstChild:
        r.node = node.firstChild();
        break;
    case M::LastChild:
        r.node = node.lastChild();
        break;
    case M::FirstSibling:
        r.node = node.firstSibling();
        break;
    case M::LastSibling:
        r.node = node.lastSibling();
        break;
    case M::BottomFirstChild:
        r.node = node.bottomFirstChild();
        break;
    case M::BottomLastChild:
        r.node = node.bottomLastChild();
        break;
    case M::Root:
        r.node = node.root();
        break;
    case M::Next:
        r.node = node.next();
        break;
    case M::Follow:
        r.node = node.follow();
        break;
    case M::Prev:
        r.node = node.prev();
        break;
    case M::NextLeaf:
        r.node = node.nextLeaf();
        break;
    case M::PrevLeaf:
        r.node = node.prevLeaf();
        break;
    case M::MoveToRoot:
        r.number = MakeBool(node.moveToRoot(a.nodes[0]));
        break;
    case M::MoveToFirstChild:
        r.number = MakeBool(node.moveToFirstChild(a.nodes[0]));
        break;
    case M::MoveToLastChild:
        r.number = MakeBool(node.moveToLastChild(a.nodes[0]));
        break;
    case M::MoveToFirstSibling:
        r.number = MakeBool(node.moveToFirstSibling(a.nodes[0]));
        break;
    case M::MoveToLastSibling:
        r.number = MakeBool(node.moveToLastSibling(a.nodes[0]));
        break;
    case M::MoveToBottomFirstChild:
        r.number = MakeBool(node.moveToBottomFirstChild(a.nodes[0]));
        break;
    case M::MoveToBottomLastChild:
        r.number = MakeBool(node.moveToBottomLastChild(a.nodes[0]));
        break;
    case M::MoveToNextSibling:
        r.number = MakeBool(node.moveToNextSibling(a.nodes[0]));
        break;
    case M::MoveToPrevSibling:
        r.number = MakeBool(node.moveToPrevSibling(a.nodes[0]));
        break;
    case M::MoveToParent:
        r.number = MakeBool(node.moveToParent(a.nodes[0]));
        break;
    case M::AddChildFirst:
        r.number = MakeBool(node.addChildFirst(a.nodes[0]));
        break;
    case M::AddChildLast:
        r.number = MakeBool(node.addChildLast(a.nodes[0]));
        break;
    case M::AddChildBefore:
        r.number = MakeBool(node.addChildBefore(a.nodes[0], a.nodes[1]));
        break;
    case M::AddChildAfter:
        r.number = MakeBool(node.addChildAfter(a.nodes[0], a.nodes[1]));
        break;
    case M::ReplaceChild:
        r.number = MakeBool(node.replaceChild(a.nodes[0], a.nodes[1]));
        break;
    case M::AddNewChildLast:
        r.node = node.addChildLast(text(0), text(1));
        break;
    case M::RemoveChild:
        r.node = node.removeChild(a.nodes[0]);
        break;
    case M::DeleteLastChild:
        r.number = MakeBool(node.deleteLastChild());
        break;
    case M::FindNextLabel:
        r.node = hasStop ? node.findNextLabel(text(0), a.nodes[1]) : node.findNextLabel(text(0));
        break;
    case M::FindChildLabel:
        r.node = node.findChildLabel(text(0), flag(1));
        break;
    case M::FindParentLabel:
        r.node = node.findParentLabel(text(0));
        break;
    case M::FindNextValue:
        r.node = hasStop ? node.findNextValue(text(0), a.nodes[1]) : node.findNextValue(text(0));
        break;
    case M::FindChildValue:
        r.node = node.findChildValue(text(0), flag(1));
        break;
    case M::FindParentValue:
        r.node = node.findParentValue(text(0));
        break;
    case M::FindNextId:
        r.node = hasStop ? node.findNextId(integer(0), a.nodes[1]) : node.findNextId(integer(0));
        break;
    case M::FindChildId:
        r.node = node.findChildId(integer(0), flag(1));
        break;
    case M::FindParentId:
        r.node = node.findParentId(integer(0));
        break;
    case M::FindPrevLabel:
        r.node = hasStop ? node.findPrevLabel(text(0), a.nodes[1]) : node.findPrevLabel(text(0));
        break;
    case M::FindPrevValue:
        r.node = hasStop ? node.findPrevValue(text(0), a.nodes[1]) : node.findPrevValue(text(0));
        break;
    case M::FindPrevId:
        r.node = hasStop ? node.findPrevId(integer(0), a.nodes[1]) : node.findPrevId(integer(0));
        break;
    case M::HasChildren:
        r.number = MakeBool(node.hasChildren());
        break;
    case M::IsDescendant:
        r.number = MakeBool(node.isDescendant(a.nodes[0]));
        break;
    case M::IsAncestor:
        r.number = MakeBool(node.isAncestor(a.nodes[0]));
        break;
    case M::IsSibling:
        r.number = MakeBool(node.isSibling(a.nodes[0]));
        break;
    case M::Level:
        r.number = MakeInt(node.level(), kInt);
        break;
    case M::DescendentsCount:
        r.number = MakeInt(node.descendentsCount(), kInt);
        break;
    case M::ChildCount:
        r.number = MakeInt(node.childCount(), kInt);
        break;
    case M::AddNewChildSortedA:
        r.node = node.addChildSortedA(text(0), text(1));
        break;
    case M::AddChildSortedA:
        r.node = node.addChildSortedA(a.nodes[0]);
        break;
    case M::AddChildSortedD:
        r.node = node.addChildSortedD(a.nodes[0]);
        break;
    case M::SortChildrenA:
        node.sortChildrenA();
        break;
    case M::SortChildrenD:
        node.sortChildrenD();
        break;
    }
}

}  // namespace

const SNodeMethod* FindNodeMethod(const std::string& name, std::size_t count, bool* known)
{
    *known = false;
    for (const SNodeMethod& method : kMethods) {
        if (name != method.name) continue;
        *known = true;
        if (AcceptsCount(method.signature, count)) return &method;
    }
    return nullptr;
}

void CallNodeMethod(ScriptNode& node, const SNodeMethod& method, SNodeArguments& arguments,
                    SNodeResult& result, int32_t begin, int32_t end)
{
    try {
        Dispatch(node, method, arguments, result);
    } catch (const morva::CMV_NodeError& error) {
        const std::string text = error.GetText();
        if (text.compare(0, std::strlen(kCycleText), kCycleText) == 0)
            RaiseError(kCycleInTree, begin, end, "", "", std::string(error.GetNodeLabel()));
        RaiseError(kUnknownNodeError, begin, end, "", "", text + error.GetNodeLabel());
    }
}

}  // namespace ival
