// The body of a parse-tree node, and the tree-level algorithms on bodies.
//
// A body is one node of a labelled tree: label, value, id, attributes and the
// parent, sibling and first-child links. Bodies are reached only through
// handles (`CMV_Node`, runtime/mv_node.h); the algorithms here do the linking
// and the tree-count bookkeeping that the handle's operations share.
// Invariants: every node of a tree points to the same tree count, whose value
// is the sum of the use counts of the tree's nodes (the identity of the count
// is the identity of the tree); a root has no parent and no siblings; sibling
// links are mutual; the first child has no previous sibling and the last
// child (kept in its parent's m_lastChild) no next one. Only the primitives
// below change links, and each keeps both ends of the child list right.
// Ownership: a tree owns all of its bodies and its count; the last handle
// released deletes the whole tree. An attribute holder belongs to its node,
// the entries (its children) to the holder; they have no tree count.
// The field order is shared with the separately built interpreter plug-in:
// never reorder it. Not for: direct use outside the runtime's node handle.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>

namespace morva {

template <typename C>
struct CMV_NodeBase {
    uint32_t* m_pTreeCount =
        nullptr;  // the tree's count (owned by the tree); null in attribute holders and entries
    uint32_t m_useCount = 0;               // number of handles on this body
    std::basic_string<C> m_label;          // label; an entry's attribute name
    std::basic_string<C> m_value;          // value; an entry's attribute value
    int32_t m_id = 0;                      // free number for the user
    CMV_NodeBase* m_parent = nullptr;      // none for a root
    CMV_NodeBase* m_next = nullptr;        // next sibling
    CMV_NodeBase* m_prev = nullptr;        // previous sibling
    CMV_NodeBase* m_firstChild = nullptr;  // children form a doubly linked list
    CMV_NodeBase* m_attribs = nullptr;     // owned attribute holder, made with the first attribute
    // Added after the shared fields, so their order stays as it was: the child
    // without a next sibling, kept by the linking primitives below so that
    // appending a child costs the same however many children there are.
    CMV_NodeBase* m_lastChild = nullptr;  // none without children
};

// Tree algorithms on bodies. None of them looks at handles; the handle keeps
// the counts right around them.
namespace nodetree {

// Label order: character by character by unsigned code value; a prefix is
// smaller than the longer text.
template <typename C>
bool TextLess(const std::basic_string<C>& a, const std::basic_string<C>& b)
{
    using U = std::make_unsigned_t<C>;
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](C x, C y) {
        return static_cast<U>(x) < static_cast<U>(y);
    });
}

// Deletes one body with its attribute holder and entries; links are not touched.
template <typename C>
void DeleteBody(CMV_NodeBase<C>* body)
{
    if (CMV_NodeBase<C>* holder = body->m_attribs) {
        for (CMV_NodeBase<C>* entry = holder->m_firstChild; entry != nullptr;) {
            CMV_NodeBase<C>* next = entry->m_next;
            delete entry;
            entry = next;
        }
        delete holder;
    }
    delete body;
}

// Takes the node out of its place; it keeps its children, counts are untouched.
template <typename C>
void Unlink(CMV_NodeBase<C>* node)
{
    if (node->m_prev != nullptr)
        node->m_prev->m_next = node->m_next;
    else if (node->m_parent != nullptr)
        node->m_parent->m_firstChild = node->m_next;
    if (node->m_next != nullptr)
        node->m_next->m_prev = node->m_prev;
    else if (node->m_parent != nullptr)
        node->m_parent->m_lastChild = node->m_prev;
    node->m_parent = nullptr;
    node->m_next = nullptr;
    node->m_prev = nullptr;
}

template <typename C>
CMV_NodeBase<C>* Root(CMV_NodeBase<C>* node)
{
    while (node->m_parent != nullptr) node = node->m_parent;
    return node;
}

template <typename C>
CMV_NodeBase<C>* LastChild(CMV_NodeBase<C>* node)
{
    return node->m_lastChild;
}

// True when `ancestor` lies on the parent chain above `node`.
template <typename C>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): ancestor then node, as the name reads
bool IsAbove(const CMV_NodeBase<C>* ancestor, const CMV_NodeBase<C>* node)
{
    for (const CMV_NodeBase<C>* p = node->m_parent; p != nullptr; p = p->m_parent)
        if (p == ancestor) return true;
    return false;
}

// Pre-order successor of `node` inside the subtree of `top`; none after the
// subtree's last node. `NextInSubtree(top, top)` is top's first descendant.
template <typename C>
CMV_NodeBase<C>* NextInSubtree(CMV_NodeBase<C>* node, const CMV_NodeBase<C>* top)
{
    if (node->m_firstChild != nullptr) return node->m_firstChild;
    for (; node != top; node = node->m_parent)
        if (node->m_next != nullptr) return node->m_next;
    return nullptr;
}

// Pre-order successor of the node's whole subtree in its tree.
template <typename C>
CMV_NodeBase<C>* Follow(CMV_NodeBase<C>* node)
{
    for (; node != nullptr; node = node->m_parent)
        if (node->m_next != nullptr) return node->m_next;
    return nullptr;
}

// Deletes every descendant of `node`, each after its own descendants, the
// leftmost first. Each step deletes a first child, so unlinking is constant.
template <typename C>
void DeleteDescendants(CMV_NodeBase<C>* node)
{
    CMV_NodeBase<C>* current = node->m_firstChild;
    while (current != nullptr && current != node) {
        if (current->m_firstChild != nullptr) {
            current = current->m_firstChild;
            continue;
        }
        CMV_NodeBase<C>* next = current->m_next != nullptr ? current->m_next : current->m_parent;
        Unlink(current);
        DeleteBody(current);
        current = next;
    }
}

// Deletes the whole tree that `node` belongs to, its tree count included.
template <typename C>
void DeleteTree(CMV_NodeBase<C>* node)
{
    CMV_NodeBase<C>* root = Root(node);
    DeleteDescendants(root);
    delete root->m_pTreeCount;
    DeleteBody(root);
}

// Linking primitives; each makes `parent` the node's parent.
template <typename C>
void LinkFirstChild(CMV_NodeBase<C>* parent, CMV_NodeBase<C>* node)
{
    node->m_parent = parent;
    node->m_prev = nullptr;
    node->m_next = parent->m_firstChild;
    if (node->m_next != nullptr)
        node->m_next->m_prev = node;
    else
        parent->m_lastChild = node;
    parent->m_firstChild = node;
}

template <typename C>
void LinkAfter(CMV_NodeBase<C>* child, CMV_NodeBase<C>* node)
{
    node->m_parent = child->m_parent;
    node->m_prev = child;
    node->m_next = child->m_next;
    if (child->m_next != nullptr)
        child->m_next->m_prev = node;
    else if (child->m_parent != nullptr)
        child->m_parent->m_lastChild = node;
    child->m_next = node;
}

template <typename C>
void LinkLastChild(CMV_NodeBase<C>* parent, CMV_NodeBase<C>* node)
{
    if (CMV_NodeBase<C>* last = LastChild(parent))
        LinkAfter(last, node);
    else
        LinkFirstChild(parent, node);
}

// Before `child` (a child of `parent`); as last child when `child` is none.
template <typename C>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): parent, then the child the node goes before
void LinkBefore(CMV_NodeBase<C>* parent, CMV_NodeBase<C>* child, CMV_NodeBase<C>* node)
{
    if (child == nullptr)
        LinkLastChild(parent, node);
    else if (child->m_prev == nullptr)
        LinkFirstChild(parent, node);
    else
        LinkAfter(child->m_prev, node);
}

// Splits `node` with its subtree off as a tree of its own: the handles on the
// subtree move to a new count, the old tree keeps the rest. May leave the old
// count or the new one at 0; the caller decides what to delete.
template <typename C>
void SplitOff(CMV_NodeBase<C>* node)
{
    uint32_t* oldCount = node->m_pTreeCount;
    uint32_t* newCount = new uint32_t(node->m_useCount);
    node->m_pTreeCount = newCount;
    for (CMV_NodeBase<C>* d = NextInSubtree(node, node); d != nullptr; d = NextInSubtree(d, node)) {
        d->m_pTreeCount = newCount;
        *newCount += d->m_useCount;
    }
    *oldCount -= *newCount;
    Unlink(node);
}

enum class JoinResult {
    Joined,   // the node is unlinked and belongs to the target's tree
    Refused,  // linking it below the target would close a cycle; nothing changed
    Cycle     // the node's subtree already held nodes of the target's tree
};

// Prepares `node` to be linked somewhere below `target`: unlinks it and, when
// it came from another tree, merges that tree's count into the target's.
// A node of the target's own tree that is the target or lies above it is
// refused: linking it below the target would make a cycle.
template <typename C>
JoinResult Join(CMV_NodeBase<C>* target, CMV_NodeBase<C>* node)
{
    uint32_t* targetCount = target->m_pTreeCount;
    if (node->m_pTreeCount == targetCount) {
        if (node == target || IsAbove(node, target)) return JoinResult::Refused;
        Unlink(node);
        return JoinResult::Joined;
    }
    if (CMV_NodeBase<C>* formerParent = node->m_parent) {
        uint32_t* formerCount = node->m_pTreeCount;
        SplitOff(node);
        // Nothing refers to the rest of the former tree any more.
        if (*formerCount == 0) DeleteTree(formerParent);
    }
    for (CMV_NodeBase<C>* d = node; d != nullptr; d = NextInSubtree(d, node))
        if (d->m_pTreeCount == targetCount) return JoinResult::Cycle;
    uint32_t* ownCount = node->m_pTreeCount;
    *targetCount += *ownCount;
    for (CMV_NodeBase<C>* d = node; d != nullptr; d = NextInSubtree(d, node))
        d->m_pTreeCount = targetCount;
    delete ownCount;
    return JoinResult::Joined;
}

}  // namespace nodetree
}  // namespace morva
