// Handle on a node of a shared, reference-counted labelled tree.
//
// Script actions build, walk and search parse trees through `CMV_Node`
// handles; the interpreter plug-in holds them as values and calls their
// virtual operations, whose order is shared with it and must never change.
// Invariants: a handle always points to a body; "no node" is the body of the
// per-character-type `npos`, which never gains links and refuses changes
// ("cannot change npos "). Every handle counts once in its body's use count
// and in its tree's count; the handle that brings a tree's count to 0 deletes
// the whole tree. No operation links a node below itself.
// Ownership: the trees belong to their handles together (runtime/mv_nodebase.h);
// the `npos` handle and body, made once in the engine library for every
// library of the process, are kept alive until the process ends.
// Not for: sharing between threads (there are none), or for DOM nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/export.h"
#include "runtime/message.h"
#include "runtime/mv_nodebase.h"

namespace morva {

template <typename C>
class KIV_EXPORT CMV_Node {
public:
    using Base = CMV_NodeBase<C>;
    using Text = std::basic_string<C>;

    // Stands for "no node"; every operation that finds nothing answers it.
    static const CMV_Node& npos;

    // A new empty node, the root of a tree of its own.
    CMV_Node()
    {
        auto base = std::make_unique<Base>();
        base->m_pTreeCount = new uint32_t(1);
        base->m_useCount = 1;
        m_pBase = base.release();
    }
    // A handle on `base`, or on `npos` when there is none.
    explicit CMV_Node(Base* base) : m_pBase(base != nullptr ? base : NposBase()) { Acquire(); }
    CMV_Node(const CMV_Node& other) : m_pBase(other.m_pBase) { Acquire(); }
    // Takes the new body before it leaves the old one, so that assigning a
    // handle on the same tree can never delete it in between.
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): safe: the new body is taken first
    CMV_Node& operator=(const CMV_Node& other)
    {
        Base* base = other.m_pBase;
        ++base->m_useCount;
        ++*base->m_pTreeCount;
        Release();
        m_pBase = base;
        return *this;
    }

    // Equal when both point to the same node; labels and values are not compared.
    bool operator==(const CMV_Node& other) const { return m_pBase == other.m_pBase; }
    bool operator!=(const CMV_Node& other) const { return m_pBase != other.m_pBase; }

    // ---- virtual operations, in the order shared with the interpreter plug-in ----

    virtual ~CMV_Node() { Release(); }

    // Makes this node the root of a tree of its own; refused (false) while any
    // other handle on the tree exists. The rest of the former tree, which no
    // handle can reach any more, is deleted.
    virtual bool detach()
    {
        Base* b = m_pBase;
        if (b->m_parent == nullptr && b->m_next == nullptr && b->m_prev == nullptr) return true;
        if (*b->m_pTreeCount > 1) return false;
        Base* formerRoot = nodetree::Root(b);
        uint32_t* formerCount = b->m_pTreeCount;
        nodetree::SplitOff(b);
        if (*formerCount == 0) nodetree::DeleteTree(formerRoot);
        return true;
    }

    // Exchanges this node with its previous sibling; nothing without one.
    virtual void swapWithPrevSibling()
    {
        Base* b = m_pBase;
        Base* previous = b->m_prev;
        if (previous == nullptr) return;
        Base* parent = b->m_parent;
        nodetree::Unlink(b);
        nodetree::LinkBefore(parent, previous, b);
    }

    // A copy of this node alone (label, value, id, attributes) as a new tree.
    virtual CMV_Node clone()
    {
        CMV_Node copy;
        Base* target = copy.m_pBase;
        target->m_label = m_pBase->m_label;
        target->m_value = m_pBase->m_value;
        target->m_id = m_pBase->m_id;
        if (m_pBase->m_attribs != nullptr)
            for (Base* e = m_pBase->m_attribs->m_firstChild; e != nullptr; e = e->m_next)
                AppendAttrib(target, e->m_label, e->m_value);
        return copy;
    }

    virtual Text label() { return m_pBase->m_label; }
    virtual void setLabel(const Text& text)
    {
        RefuseNpos();
        m_pBase->m_label = text;
    }
    virtual Text value() { return m_pBase->m_value; }
    virtual void setValue(const Text& text)
    {
        RefuseNpos();
        m_pBase->m_value = text;
    }
    virtual int32_t id() { return m_pBase->m_id; }
    virtual void setId(int32_t number)
    {
        RefuseNpos();
        m_pBase->m_id = number;
    }

    // The value of the first attribute named `name`; empty when there is none.
    virtual Text attrib(const Text& name)
    {
        const Base* entry = FindAttrib(name);
        return entry != nullptr ? entry->m_value : Text();
    }
    virtual void setAttrib(const Text& name, const Text& text)
    {
        RefuseNpos();
        if (Base* entry = FindAttrib(name))
            entry->m_value = text;
        else
            AppendAttrib(m_pBase, name, text);
    }
    virtual bool hasAttrib(const Text& name) { return FindAttrib(name) != nullptr; }
    // The first attribute entry (name in its label, value in its value; the
    // next entries through its next-sibling links), or none.
    virtual Base* firstAttrib()
    {
        return m_pBase->m_attribs != nullptr ? m_pBase->m_attribs->m_firstChild : nullptr;
    }
    virtual int32_t attribCount()
    {
        int32_t count = 0;
        for (Base* e = firstAttrib(); e != nullptr; e = e->m_next) ++count;
        return count;
    }

    virtual CMV_Node parent() { return CMV_Node(m_pBase->m_parent); }
    virtual CMV_Node nextSibling() { return CMV_Node(m_pBase->m_next); }
    virtual CMV_Node prevSibling() { return CMV_Node(m_pBase->m_prev); }
    virtual CMV_Node firstChild() { return CMV_Node(m_pBase->m_firstChild); }
    virtual CMV_Node lastChild() { return CMV_Node(nodetree::LastChild(m_pBase)); }
    virtual CMV_Node firstSibling()
    {
        Base* b = m_pBase;
        while (b->m_prev != nullptr) b = b->m_prev;
        return CMV_Node(b);
    }
    virtual CMV_Node lastSibling()
    {
        Base* b = m_pBase;
        while (b->m_next != nullptr) b = b->m_next;
        return CMV_Node(b);
    }
    // None for a leaf, unlike `bottomLastChild`.
    virtual CMV_Node bottomFirstChild() { return CMV_Node(BottomFirst(m_pBase)); }
    // The node itself for a leaf.
    virtual CMV_Node bottomLastChild() { return CMV_Node(BottomLast(m_pBase)); }
    virtual CMV_Node root() { return CMV_Node(nodetree::Root(m_pBase)); }
    // Pre-order walks over the whole tree, not only this node's subtree.
    virtual CMV_Node next() { return CMV_Node(Next(m_pBase)); }
    virtual CMV_Node follow() { return CMV_Node(nodetree::Follow(m_pBase)); }
    virtual CMV_Node prev() { return CMV_Node(Prev(m_pBase)); }
    virtual CMV_Node nextLeaf()
    {
        Base* b = Next(m_pBase);
        while (b != nullptr && b->m_firstChild != nullptr) b = Next(b);
        return CMV_Node(b);
    }
    virtual CMV_Node prevLeaf()
    {
        Base* b = Prev(m_pBase);
        while (b != nullptr && b->m_firstChild != nullptr) b = Prev(b);
        return CMV_Node(b);
    }

    // This node becomes the root of its tree; the former root becomes its last
    // child. False when `node` is of another tree or this node is the root.
    virtual bool moveToRoot(CMV_Node node)
    {
        Base* b = m_pBase;
        if (!SameTree(node)) return false;
        Base* formerRoot = nodetree::Root(node.m_pBase);
        if (formerRoot == b) return false;
        nodetree::Unlink(b);
        nodetree::LinkLastChild(b, formerRoot);
        return true;
    }

    // Moves: this node, with its subtree, to a place relative to `node` of the
    // same tree. Refused (false, nothing changed) for another tree, for `node`
    // being this node, and for a place inside this node's own subtree.
    virtual bool moveToFirstChild(CMV_Node node)
    {
        return MoveBelow(node, node.m_pBase, Place::First);
    }
    virtual bool moveToLastChild(CMV_Node node)
    {
        return MoveBelow(node, node.m_pBase, Place::Last);
    }
    virtual bool moveToFirstSibling(CMV_Node node)
    {
        return MoveBelow(node, node.m_pBase->m_parent, Place::First);
    }
    virtual bool moveToLastSibling(CMV_Node node)
    {
        return MoveBelow(node, node.m_pBase->m_parent, Place::Last);
    }
    virtual bool moveToBottomFirstChild(CMV_Node node)
    {
        Base* bottom = BottomFirst(node.m_pBase);
        return MoveBelow(node, bottom != nullptr ? bottom : node.m_pBase, Place::First);
    }
    virtual bool moveToBottomLastChild(CMV_Node node)
    {
        return MoveBelow(node, BottomLast(node.m_pBase), Place::Last);
    }
    virtual bool moveToNextSibling(CMV_Node node)
    {
        return MoveBelow(node, node.m_pBase->m_parent, Place::After);
    }
    virtual bool moveToPrevSibling(CMV_Node node)
    {
        return MoveBelow(node, node.m_pBase->m_parent, Place::Before);
    }

    // This node takes the place of `node`, which becomes its last child. False
    // for another tree, for this node itself and for a node below this one.
    virtual bool moveToParent(CMV_Node node)
    {
        Base* b = m_pBase;
        Base* given = node.m_pBase;
        if (!SameTree(node) || given == b || nodetree::IsAbove(b, given)) return false;
        nodetree::Unlink(b);
        if (Base* parent = given->m_parent) nodetree::LinkBefore(parent, given, b);
        nodetree::Unlink(given);
        nodetree::LinkLastChild(b, given);
        return true;
    }

    virtual bool addChildFirst(CMV_Node node)
    {
        if (IsNpos() || node.IsNpos() || node.m_pBase == m_pBase || !JoinHere(node.m_pBase))
            return false;
        nodetree::LinkFirstChild(m_pBase, node.m_pBase);
        return true;
    }
    virtual bool addChildLast(CMV_Node node)
    {
        if (IsNpos() || node.IsNpos() || node.m_pBase == m_pBase || !JoinHere(node.m_pBase))
            return false;
        nodetree::LinkLastChild(m_pBase, node.m_pBase);
        return true;
    }
    virtual bool addChildBefore(CMV_Node node, CMV_Node child)
    {
        if (!MayInsertAt(node, child) || !JoinHere(node.m_pBase)) return false;
        nodetree::LinkBefore(m_pBase, child.m_pBase, node.m_pBase);
        return true;
    }
    virtual bool addChildAfter(CMV_Node node, CMV_Node child)
    {
        if (!MayInsertAt(node, child) || !JoinHere(node.m_pBase)) return false;
        nodetree::LinkAfter(child.m_pBase, node.m_pBase);
        return true;
    }
    // The replaced child lives on as a tree of its own while a handle holds it.
    virtual bool replaceChild(CMV_Node newNode, CMV_Node child)
    {
        if (newNode.m_pBase == child.m_pBase) return true;
        if (!addChildBefore(newNode, child)) return false;
        removeChild(child);
        return true;
    }
    virtual CMV_Node addChildLast(const Text& labelText, const Text& valueText)
    {
        if (IsNpos()) return CMV_Node(nullptr);
        Base* b = NewChildBody(labelText, valueText);
        nodetree::LinkLastChild(m_pBase, b);
        return CMV_Node(b);
    }
    // Takes a direct child out with its subtree as a tree of its own.
    virtual CMV_Node removeChild(CMV_Node child)
    {
        Base* c = child.m_pBase;
        if (IsNpos() || c->m_parent != m_pBase) return CMV_Node(nullptr);
        nodetree::SplitOff(c);
        return CMV_Node(c);
    }
    // Deletes the last child's subtree. A part that a handle still points
    // into is split off as a tree of its own instead, so no handle dangles.
    virtual bool deleteLastChild()
    {
        Base* last = nodetree::LastChild(m_pBase);
        if (IsNpos() || last == nullptr) return false;
        nodetree::SplitOff(last);
        if (*last->m_pTreeCount == 0) nodetree::DeleteTree(last);
        return true;
    }

    // Searches; `deep` searches all descendants, else only the children.
    virtual CMV_Node findNextLabel(const Text& x) { return FindNext(LabelIs{x}, nullptr); }
    virtual CMV_Node findChildLabel(const Text& x, bool deep)
    {
        return FindChild(LabelIs{x}, deep);
    }
    virtual CMV_Node findParentLabel(const Text& x) { return FindParent(LabelIs{x}); }
    virtual CMV_Node findNextValue(const Text& x) { return FindNext(ValueIs{x}, nullptr); }
    virtual CMV_Node findChildValue(const Text& x, bool deep)
    {
        return FindChild(ValueIs{x}, deep);
    }
    virtual CMV_Node findParentValue(const Text& x) { return FindParent(ValueIs{x}); }
    virtual CMV_Node findNextId(int32_t x) { return FindNext(IdIs{x}, nullptr); }
    virtual CMV_Node findChildId(int32_t x, bool deep) { return FindChild(IdIs{x}, deep); }
    virtual CMV_Node findParentId(int32_t x) { return FindParent(IdIs{x}); }
    virtual CMV_Node findPrevLabel(const Text& x) { return FindPrev(LabelIs{x}, nullptr); }
    virtual CMV_Node findPrevValue(const Text& x) { return FindPrev(ValueIs{x}, nullptr); }
    virtual CMV_Node findPrevId(int32_t x) { return FindPrev(IdIs{x}, nullptr); }
    // The walk ends after the stop node has been tested; it can be the result.
    virtual CMV_Node findNextLabel(const Text& x, CMV_Node stop)
    {
        return FindNext(LabelIs{x}, stop.m_pBase);
    }
    virtual CMV_Node findNextValue(const Text& x, CMV_Node stop)
    {
        return FindNext(ValueIs{x}, stop.m_pBase);
    }
    virtual CMV_Node findNextId(int32_t x, CMV_Node stop)
    {
        return FindNext(IdIs{x}, stop.m_pBase);
    }
    virtual CMV_Node findPrevLabel(const Text& x, CMV_Node stop)
    {
        return FindPrev(LabelIs{x}, stop.m_pBase);
    }
    virtual CMV_Node findPrevValue(const Text& x, CMV_Node stop)
    {
        return FindPrev(ValueIs{x}, stop.m_pBase);
    }
    virtual CMV_Node findPrevId(int32_t x, CMV_Node stop)
    {
        return FindPrev(IdIs{x}, stop.m_pBase);
    }

    virtual bool hasChildren() { return m_pBase->m_firstChild != nullptr; }
    virtual bool isDescendant(CMV_Node node) { return nodetree::IsAbove(m_pBase, node.m_pBase); }
    virtual bool isAncestor(CMV_Node node) { return nodetree::IsAbove(node.m_pBase, m_pBase); }
    // A node is its own sibling.
    virtual bool isSibling(CMV_Node node)
    {
        Base* b = m_pBase;
        while (b->m_prev != nullptr) b = b->m_prev;
        for (; b != nullptr; b = b->m_next)
            if (b == node.m_pBase) return true;
        return false;
    }
    virtual int32_t level()
    {
        int32_t count = 0;
        for (Base* p = m_pBase->m_parent; p != nullptr; p = p->m_parent) ++count;
        return count;
    }
    virtual int32_t descendentsCount()
    {
        int32_t count = 0;
        for (Base* d = nodetree::NextInSubtree(m_pBase, m_pBase); d != nullptr;
             d = nodetree::NextInSubtree(d, m_pBase))
            ++count;
        return count;
    }
    virtual int32_t childCount()
    {
        int32_t count = 0;
        for (Base* c = m_pBase->m_firstChild; c != nullptr; c = c->m_next) ++count;
        return count;
    }

    // A new child placed after every child whose label is not greater.
    virtual CMV_Node addChildSortedA(const Text& labelText, const Text& valueText)
    {
        if (IsNpos()) return CMV_Node(nullptr);
        Base* b = NewChildBody(labelText, valueText);
        nodetree::LinkBefore(m_pBase, FirstChildWhere(GreaterThan{b->m_label}), b);
        return CMV_Node(b);
    }
    virtual CMV_Node addChildSortedA(CMV_Node node)
    {
        if (IsNpos() || node.IsNpos() || node.m_pBase == m_pBase || !JoinHere(node.m_pBase))
            return CMV_Node(nullptr);
        nodetree::LinkBefore(m_pBase, FirstChildWhere(GreaterThan{node.m_pBase->m_label}),
                             node.m_pBase);
        return node;
    }
    virtual CMV_Node addChildSortedD(CMV_Node node)
    {
        if (IsNpos() || node.IsNpos() || node.m_pBase == m_pBase || !JoinHere(node.m_pBase))
            return CMV_Node(nullptr);
        nodetree::LinkBefore(m_pBase, FirstChildWhere(LessThan{node.m_pBase->m_label}),
                             node.m_pBase);
        return node;
    }
    // Stable sorts: children with equal labels keep their order.
    virtual void sortChildrenA() { SortChildren<GreaterThan>(); }
    virtual void sortChildrenD() { SortChildren<LessThan>(); }

private:
    template <typename>
    friend struct CMV_NodeProbe;  // lets the tests read the counts

    enum class Place {
        First,  // first child of the new parent
        Last,   // last child of the new parent
        After,  // right after the given node
        Before  // right before the given node
    };

    // Predicates on a body.
    struct LabelIs {
        const Text& x;
        bool operator()(const Base* b) const { return b->m_label == x; }
    };
    struct ValueIs {
        const Text& x;
        bool operator()(const Base* b) const { return b->m_value == x; }
    };
    struct IdIs {
        int32_t x;
        bool operator()(const Base* b) const { return b->m_id == x; }
    };
    struct GreaterThan {  // label greater than x
        const Text& x;
        bool operator()(const Base* b) const { return nodetree::TextLess(x, b->m_label); }
    };
    struct LessThan {  // label smaller than x
        const Text& x;
        bool operator()(const Base* b) const { return nodetree::TextLess(b->m_label, x); }
    };

    // The `npos` body and handle are never freed: static objects destroyed
    // at exit may still hold handles on them. Both are made once, in the
    // engine library (runtime/mv_node.cpp), so that every library of the
    // process shares them and they stay reachable until the process ends; a
    // plug-in that kept copies of its own would take them along when it is
    // unloaded.
    static Base* NposBase();
    static const CMV_Node& NposHandle();

    void Acquire()
    {
        ++m_pBase->m_useCount;
        ++*m_pBase->m_pTreeCount;
    }
    void Release()
    {
        --m_pBase->m_useCount;
        if (--*m_pBase->m_pTreeCount == 0 && m_pBase != NposBase()) nodetree::DeleteTree(m_pBase);
    }

    bool IsNpos() const { return m_pBase == NposBase(); }
    bool SameTree(const CMV_Node& node) const
    {
        return node.m_pBase->m_pTreeCount == m_pBase->m_pTreeCount;
    }

    void RefuseNpos() const
    {
        if (IsNpos()) throw CMV_NodeError("cannot change npos ", Text(), 0);
    }

    static Base* BottomFirst(Base* b)
    {
        Base* child = b->m_firstChild;
        if (child == nullptr) return nullptr;
        while (child->m_firstChild != nullptr) child = child->m_firstChild;
        return child;
    }
    static Base* BottomLast(Base* b)
    {
        while (b->m_firstChild != nullptr) b = nodetree::LastChild(b);
        return b;
    }
    static Base* Next(Base* b)
    {
        return b->m_firstChild != nullptr ? b->m_firstChild : nodetree::Follow(b);
    }
    static Base* Prev(Base* b)
    {
        return b->m_prev != nullptr ? BottomLast(b->m_prev) : b->m_parent;
    }

    const Base* FindAttribIn(const Text& name) const
    {
        if (m_pBase->m_attribs == nullptr) return nullptr;
        for (Base* e = m_pBase->m_attribs->m_firstChild; e != nullptr; e = e->m_next)
            if (e->m_label == name) return e;
        return nullptr;
    }
    Base* FindAttrib(const Text& name) { return const_cast<Base*>(FindAttribIn(name)); }
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): name then text, as an attribute reads
    static void AppendAttrib(Base* owner, const Text& name, const Text& text)
    {
        if (owner->m_attribs == nullptr) owner->m_attribs = new Base;
        auto entry = std::make_unique<Base>();
        entry->m_label = name;
        entry->m_value = text;
        nodetree::LinkLastChild(owner->m_attribs, entry.release());
    }

    // A body in this node's tree, not linked yet.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): label then value, as a node reads
    Base* NewChildBody(const Text& labelText, const Text& valueText)
    {
        auto body = std::make_unique<Base>();
        body->m_label = labelText;
        body->m_value = valueText;
        body->m_pTreeCount = m_pBase->m_pTreeCount;
        return body.release();
    }

    // Joins `node` into this node's tree; false when that would link it
    // below itself. Throws for a subtree that already holds nodes of this tree.
    bool JoinHere(Base* node)
    {
        switch (nodetree::Join(m_pBase, node)) {
        case nodetree::JoinResult::Joined:
            return true;
        case nodetree::JoinResult::Refused:
            return false;
        case nodetree::JoinResult::Cycle:
            break;
        }
        throw CMV_NodeError("cycle in tree : ", node->m_label, 0);
    }

    bool MayInsertAt(const CMV_Node& node, const CMV_Node& child) const
    {
        return node.m_pBase != child.m_pBase && !IsNpos() && !node.IsNpos() &&
               node.m_pBase != m_pBase && m_pBase->m_firstChild != nullptr &&
               child.m_pBase->m_parent == m_pBase;
    }

    bool MoveBelow(const CMV_Node& node, Base* newParent, Place place)
    {
        Base* b = m_pBase;
        Base* given = node.m_pBase;
        if (!SameTree(node) || given == b || newParent == nullptr) return false;
        if (newParent == b || nodetree::IsAbove(b, newParent)) return false;
        nodetree::Unlink(b);
        switch (place) {
        case Place::First:
            nodetree::LinkFirstChild(newParent, b);
            break;
        case Place::Last:
            nodetree::LinkLastChild(newParent, b);
            break;
        case Place::After:
            nodetree::LinkAfter(given, b);
            break;
        case Place::Before:
            nodetree::LinkBefore(newParent, given, b);
            break;
        }
        return true;
    }

    template <typename Pred>
    CMV_Node FindNext(Pred matches, const Base* stop)
    {
        for (Base* b = Next(m_pBase); b != nullptr; b = Next(b)) {
            if (matches(b)) return CMV_Node(b);
            if (b == stop) break;
        }
        return CMV_Node(nullptr);
    }
    template <typename Pred>
    CMV_Node FindPrev(Pred matches, const Base* stop)
    {
        for (Base* b = Prev(m_pBase); b != nullptr; b = Prev(b)) {
            if (matches(b)) return CMV_Node(b);
            if (b == stop) break;
        }
        return CMV_Node(nullptr);
    }
    template <typename Pred>
    CMV_Node FindChild(Pred matches, bool deep)
    {
        for (Base* b = m_pBase->m_firstChild; b != nullptr;
             b = deep ? nodetree::NextInSubtree(b, m_pBase) : b->m_next)
            if (matches(b)) return CMV_Node(b);
        return CMV_Node(nullptr);
    }
    template <typename Pred>
    CMV_Node FindParent(Pred matches)
    {
        for (Base* b = m_pBase->m_parent; b != nullptr; b = b->m_parent)
            if (matches(b)) return CMV_Node(b);
        return CMV_Node(nullptr);
    }
    template <typename Pred>
    Base* FirstChildWhere(Pred matches)
    {
        Base* c = m_pBase->m_firstChild;
        while (c != nullptr && !matches(c)) c = c->m_next;
        return c;
    }

    // Walks the children; a child out of order is moved before the first child
    // that `Beyond` its label, which keeps equal labels in their order.
    template <typename Beyond>
    void SortChildren()
    {
        Base* current = m_pBase->m_firstChild;
        while (current != nullptr && current->m_next != nullptr) {
            Base* next = current->m_next;
            if (Beyond{next->m_label}(current)) {
                nodetree::Unlink(next);
                nodetree::LinkBefore(m_pBase, FirstChildWhere(Beyond{next->m_label}), next);
            } else {
                current = next;
            }
        }
    }

    Base* m_pBase;  // never none; the `npos` body stands for "no node"
};

// Defined in the engine library only (runtime/mv_node.cpp).
template <>
KIV_EXPORT CMV_NodeBase<char>* CMV_Node<char>::NposBase();
template <>
KIV_EXPORT const CMV_Node<char>& CMV_Node<char>::NposHandle();
template <>
KIV_EXPORT CMV_NodeBase<wchar_t>* CMV_Node<wchar_t>::NposBase();
template <>
KIV_EXPORT const CMV_Node<wchar_t>& CMV_Node<wchar_t>::NposHandle();

template <typename C>
const CMV_Node<C>& CMV_Node<C>::npos = CMV_Node<C>::NposHandle();

}  // namespace morva
