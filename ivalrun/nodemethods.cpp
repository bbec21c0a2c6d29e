/*
 * Connects the tree operations that a script calls on a `node` value with the C++ node class. A
 * fixed table gives the script name, the signature and the effect of an operation; the check looks
 * an entry up once by name and argument count and keeps the pointer, and a run hands that entry
 * back with the evaluated arguments. A switch over the entry's enumerator then calls the node and
 * puts the outcome into the number, text or node of the result. The switch relies on the
 * signature: it reads the argument array that belongs to a parameter letter without testing it.
 * Node errors thrown on the way leave as interpreter errors at the call's position.
 */
#include "ivalrun/nodemethods.h"

#include <cstring>

#include "ivalrun/errors.h"
#include "runtime/message.h"

namespace ival {
namespace {

using M = ENodeMethod;

// Compared with the start of the node runtime's message, so it must match that text letter for
// letter. A message that begins differently ends up as the general node error.
constexpr const char* kCycleText = "cycle in tree";

// A signature holds the result letter, the parameter letters and the fewest arguments allowed:
// "sN" with 1 takes a text and an optional stop node, while "sb" with 2 needs both. The letters
// tie three places together: the check of the arguments, the array the caller fills (texts,
// numbers or nodes) and the array Dispatch reads. Changing a letter without changing its case in
// Dispatch makes that case read an argument that was not set. The last field makes the checker
// refuse a constant object and record a side effect.
const SNodeMethod kMethods[] = {
    {"detach", {'b', "", 0}, M::Detach, true},
    {"swapWithPrevSibling", {'v', "", 0}, M::SwapWithPrevSibling, true},
    {"clone", {'N', "", 0}, M::Clone, false},
    {"label", {'s', "", 0}, M::Label, false},
    {"setLabel", {'v', "s", 1}, M::SetLabel, true},
    {"value", {'s', "", 0}, M::Value, false},
    {"setValue", {'v', "s", 1}, M::SetValue, true},
    {"id", {'i', "", 0}, M::Id, false},
    {"setId", {'v', "i", 1}, M::SetId, true},
    {"attrib", {'s', "s", 1}, M::Attrib, false},
    {"setAttrib", {'v', "ss", 2}, M::SetAttrib, true},
    {"hasAttrib", {'b', "s", 1}, M::HasAttrib, false},
    {"attribCount", {'i', "", 0}, M::AttribCount, false},
    {"parent", {'N', "", 0}, M::Parent, false},
    {"nextSibling", {'N', "", 0}, M::NextSibling, false},
    {"prevSibling", {'N', "", 0}, M::PrevSibling, false},
    {"firstChild", {'N', "", 0}, M::FirstChild, false},
    {"lastChild", {'N', "", 0}, M::LastChild, false},
    {"firstSibling", {'N', "", 0}, M::FirstSibling, false},
    {"lastSibling", {'N', "", 0}, M::LastSibling, false},
    {"bottomFirstChild", {'N', "", 0}, M::BottomFirstChild, false},
    {"bottomLastChild", {'N', "", 0}, M::BottomLastChild, false},
    {"root", {'N', "", 0}, M::Root, false},
    {"next", {'N', "", 0}, M::Next, false},
    {"follow", {'N', "", 0}, M::Follow, false},
    {"prev", {'N', "", 0}, M::Prev, false},
    {"nextLeaf", {'N', "", 0}, M::NextLeaf, false},
    {"prevLeaf", {'N', "", 0}, M::PrevLeaf, false},
    {"moveToRoot", {'b', "N", 1}, M::MoveToRoot, true},
    {"moveToFirstChild", {'b', "N", 1}, M::MoveToFirstChild, true},
    {"moveToLastChild", {'b', "N", 1}, M::MoveToLastChild, true},
    {"moveToFirstSibling", {'b', "N", 1}, M::MoveToFirstSibling, true},
    {"moveToLastSibling", {'b', "N", 1}, M::MoveToLastSibling, true},
    {"moveToBottomFirstChild", {'b', "N", 1}, M::MoveToBottomFirstChild, true},
    {"moveToBottomLastChild", {'b', "N", 1}, M::MoveToBottomLastChild, true},
    {"moveToNextSibling", {'b', "N", 1}, M::MoveToNextSibling, true},
    {"moveToPrevSibling", {'b', "N", 1}, M::MoveToPrevSibling, true},
    {"moveToParent", {'b', "N", 1}, M::MoveToParent, true},
    {"addChildFirst", {'b', "N", 1}, M::AddChildFirst, true},
    {"addChildLast", {'b', "N", 1}, M::AddChildLast, true},
    {"addChildLast", {'N', "ss", 2}, M::AddNewChildLast, true},
    {"addChildBefore", {'b', "NN", 2}, M::AddChildBefore, true},
    {"addChildAfter", {'b', "NN", 2}, M::AddChildAfter, true},
    {"replaceChild", {'b', "NN", 2}, M::ReplaceChild, true},
    {"removeChild", {'N', "N", 1}, M::RemoveChild, true},
    {"deleteLastChild", {'b', "", 0}, M::DeleteLastChild, true},
    {"findNextLabel", {'N', "sN", 1}, M::FindNextLabel, false},
    {"findChildLabel", {'N', "sb", 2}, M::FindChildLabel, false},
    {"findParentLabel", {'N', "s", 1}, M::FindParentLabel, false},
    {"findNextValue", {'N', "sN", 1}, M::FindNextValue, false},
    {"findChildValue", {'N', "sb", 2}, M::FindChildValue, false},
    {"findParentValue", {'N', "s", 1}, M::FindParentValue, false},
    {"findNextId", {'N', "iN", 1}, M::FindNextId, false},
    {"findChildId", {'N', "ib", 2}, M::FindChildId, false},
    {"findParentId", {'N', "i", 1}, M::FindParentId, false},
    {"findPrevLabel", {'N', "sN", 1}, M::FindPrevLabel, false},
    {"findPrevValue", {'N', "sN", 1}, M::FindPrevValue, false},
    {"findPrevId", {'N', "iN", 1}, M::FindPrevId, false},
    {"hasChildren", {'b', "", 0}, M::HasChildren, false},
    {"isDescendant", {'b', "N", 1}, M::IsDescendant, false},
    {"isAncestor", {'b', "N", 1}, M::IsAncestor, false},
    {"isSibling", {'b', "N", 1}, M::IsSibling, false},
    {"level", {'i', "", 0}, M::Level, false},
    {"descendentsCount", {'i', "", 0}, M::DescendentsCount, false},
    {"childCount", {'i', "", 0}, M::ChildCount, false},
    {"addChildSortedA", {'N', "ss", 2}, M::AddNewChildSortedA, true},
    {"addChildSortedA", {'N', "N", 1}, M::AddChildSortedA, true},
    {"addChildSortedD", {'N', "N", 1}, M::AddChildSortedD, true},
    {"sortChildrenA", {'v', "", 0}, M::SortChildrenA, true},
    {"sortChildrenD", {'v', "", 0}, M::SortChildrenD, true},
};

// Runs the operation; the result goes to `r` by the operation's result type.
void Dispatch(ScriptNode& node, const SNodeMethod& method, SNodeArguments& a, SNodeResult& r)
{
    // Dereferences without a test: the caller must have set the pointer for a parameter of kind s,
    // as the entries of other kinds stay null.
    const auto text = [&](std::size_t i) -> const std::string& { return *a.texts[i]; };
    // An argument arrives in the kind its expression had, so it is brought to the script's int
    // here before it is narrowed to 32 bits.
    const auto integer = [&](std::size_t i) {
        return static_cast<int32_t>(Convert(a.numbers[i], kInt).i);
    };
    // Used with index 1 by the findChild searches, where argument 0 is the label, value or id
    // looked for.
    const auto flag = [&](std::size_t i) { return AsBool(a.numbers[i]); };
    // findNextLabel("x") has a count of 1 and takes the overload without a stop. Without this
    // choice it would pass the default-constructed nodes[1] as if the script had named it as the
    // stop. Operations with two required arguments do not look at this flag.
    const bool hasStop = a.count > 1;  // the searches with a stop node
    // The enumerator selects the call, not the name, so the two forms of addChildLast and of
    // addChildSortedA are separate cases. Cases without a result, such as SetLabel, leave `r` as
    // the caller prepared it. There is no default case, so that a compiler can warn of an
    // enumerator that was added without one.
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
    // Text results are assigned through r.text, so the pointer must lead to a string before the
    // call; it is not tested.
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
    // The form with two texts makes the node itself, from label and value in this order, and
    // therefore yields the new node where the form that links an existing one yields a bool.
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

// Scans the table in order and compares names exactly, case included. There are three outcomes: an
// entry is the form to call; null with *known true means that the name exists but not with this
// many arguments; null with *known false means that there is no such name. CheckNodeMethod turns
// the last two into different errors. The pointer leads into a static table, so it may be kept in
// the syntax tree.
const SNodeMethod* FindNodeMethod(const std::string& name, std::size_t count, bool* known)
{
    *known = false;
    for (const SNodeMethod& method : kMethods) {
        if (name != method.name) continue;
        *known = true;
        // A matching name with another count does not end the scan, since a later entry may carry
        // the other form. addChildLast with 2 arguments first meets the entry for one node, which
        // sets *known, and goes on to the entry with "ss", which fits.
        if (AcceptsCount(method.signature, count)) return &method;
    }
    return nullptr;
}

// `method` must be the entry found for this argument count, and `arguments` and result.text must
// be set before the call. An operation without a result leaves `result` untouched, which is why
// callers preset its number.
void CallNodeMethod(ScriptNode& node, const SNodeMethod& method, SNodeArguments& arguments,
                    SNodeResult& result, int32_t begin, int32_t end)
{
    // Just CMV_NodeError is translated; an exception of another type passes through as it is.
    try {
        Dispatch(node, method, arguments, result);
    } catch (const morva::CMV_NodeError& error) {
        const std::string text = error.GetText();
        // Compares the first 13 characters, so what follows the cycle message does not matter, and
        // a shorter message counts as different. The cycle error carries the node's label alone,
        // as its own error code already says what happened.
        if (text.compare(0, std::strlen(kCycleText), kCycleText) == 0)
            RaiseError(kCycleInTree, begin, end, "", "", std::string(error.GetNodeLabel()));
        // Message and label are joined as they are, so a separator between them has to come from
        // the message.
        RaiseError(kUnknownNodeError, begin, end, "", "", text + error.GetNodeLabel());
    }
}

}  // namespace ival
