/*
 * Tests the tree node handles: who keeps a tree alive, how trees split and join, and how nodes are
 * moved, searched, sorted and given attributes. Trees are written as one-line dumps; Build turns
 * such a text into nodes, an operation runs, and Dump turns the result back for comparison. Dumps
 * follow the forward links alone, so a probe also reads the handle counts and checks the backward
 * and last-child links. The counts are exact, which is why the tests care about which handles are
 * alive at each check.
 */
#include "runtime/mv_node.h"

#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morva {
// Reads the counts that the handles keep.
template <typename C>
struct CMV_NodeProbe {
    // The nodes of one tree point to a single shared counter, which holds the number of handles on
    // any of them. The count below belongs to one node.
    static uint32_t TreeCount(const CMV_Node<C>& n) { return *n.m_pBase->m_pTreeCount; }
    static uint32_t UseCount(const CMV_Node<C>& n) { return n.m_pBase->m_useCount; }
    // The address of the shared counter serves as the identity of the tree: equal addresses mean
    // that two nodes belong together.
    static const void* Tree(const CMV_Node<C>& n) { return n.m_pBase->m_pTreeCount; }

    // The label of the first node, in pre-order over the whole tree of `n`,
    // whose child list is broken (a child that does not point back to its
    // parent or to its previous sibling, or a last-child link that is not the
    // child the list ends with), attribute lists included; "" when none is.
    static std::string BrokenLinks(const CMV_Node<C>& n)
    {
        using Base = CMV_NodeBase<C>;
        const auto broken = [](const Base* node) {
            const Base* previous = nullptr;
            for (const Base* c = node->m_firstChild; c != nullptr; c = c->m_next) {
                if (c->m_parent != node || c->m_prev != previous) return true;
                previous = c;
            }
            // After the walk, previous is the child the list really ends with, or null for an
            // empty list, so a childless node must have a null last-child link.
            return node->m_lastChild != previous;
        };
        Base* root = nodetree::Root(n.m_pBase);
        // Starts from the root, so a handle anywhere in the tree will do. Attributes hang as
        // children under a node of their own, which lets the same check serve them. The blank
        // added to the answer keeps it non-empty even when the broken node has no label.
        for (Base* b = root; b != nullptr; b = nodetree::NextInSubtree(b, root))
            if (broken(b) || (b->m_attribs != nullptr && broken(b->m_attribs)))
                return std::string(b->m_label.begin(), b->m_label.end()) + " ";
        return "";
    }
};
}  // namespace morva

namespace {

using morva::CMV_Node;
using morva::CMV_NodeError;
using Node = CMV_Node<char>;
using Probe = morva::CMV_NodeProbe<char>;

// Converts character by character without any encoding, which is enough for the plain ASCII labels
// of these tests.
template <typename C>
std::basic_string<C> T(const std::string& s)
{
    return std::basic_string<C>(s.begin(), s.end());
}

template <typename C>
std::string Narrow(const std::basic_string<C>& s)
{
    return std::string(s.begin(), s.end());
}

// One-line dump: label, then the children in parentheses: "r(a(c d) b)".
template <typename C>
std::string Dump(CMV_Node<C> node)
{
    // The node comes in by value, so each level of the recursion holds extra handles. They are
    // gone on return, and counts read afterwards are not affected.
    std::string out = Narrow(node.label());
    if (!node.hasChildren()) return out;
    out += '(';
    for (CMV_Node<C> c = node.firstChild(); c != CMV_Node<C>::npos; c = c.nextSibling()) {
        if (c != node.firstChild()) out += ' ';
        out += Dump(c);
    }
    return out + ')';
}

// Builds a tree from its dump; labels are letters and digits.
template <typename C>
CMV_Node<C> Build(const std::string& text)
{
    // The read position is shared by all levels of the recursion: each level goes on where the
    // deeper one stopped. The text may hold letters, digits, blanks and balanced parentheses; the
    // loop does not step over other characters.
    size_t pos = 0;
    // A std::function, because the lambda has to call itself by name. It stops in front of the
    // closing parenthesis and leaves it to the caller. For "r(a b)" it starts at position 2, adds
    // a and b, and stops at 5.
    std::function<void(CMV_Node<C>&)> children = [&](CMV_Node<C>& parent) {
        while (pos < text.size() && text[pos] != ')') {
            if (text[pos] == ' ') {
                ++pos;
                continue;
            }
            std::string label;
            // The cast is needed because std::isalnum is undefined for negative values, which a
            // plain char can have.
            while (pos < text.size() && std::isalnum(static_cast<unsigned char>(text[pos])))
                label += text[pos++];
            CMV_Node<C> child = parent.addChildLast(T<C>(label), T<C>(""));
            if (pos < text.size() && text[pos] == '(') {
                ++pos;
                children(child);
                ++pos;  // ')'
            }
        }
    };
    CMV_Node<C> root;
    std::string label;
    while (pos < text.size() && std::isalnum(static_cast<unsigned char>(text[pos])))
        label += text[pos++];
    root.setLabel(T<C>(label));
    if (pos < text.size() && text[pos] == '(') {
        ++pos;
        children(root);
    }
    // The handles on the children were local to the lambda, so a freshly built tree has exactly
    // one handle. The counts expected in the tests rely on this.
    return root;
}

// The first node labelled `label` in pre-order, the root included.
Node Find(Node root, const std::string& label)
{
    // The search looks below the node it is called on, so the root is compared first. A label that
    // does not occur gives npos.
    return root.label() == label ? root : root.findChildLabel(label, /*deep=*/true);
}

// npos has an empty label of its own, so it gets a visible name here to tell it from an unlabelled
// node.
std::string LabelOf(Node n) { return n == Node::npos ? "npos" : n.label(); }

// ---- handles and tree counts ----

TEST(NodeHandle, FreshHandleIsTheOnlyHandleOfItsTree)
{
    // A default handle is not a null handle: it creates an empty node that is the root of its own
    // tree.
    Node n;
    EXPECT_EQ(Probe::TreeCount(n), 1u);
    EXPECT_EQ(Probe::UseCount(n), 1u);
    EXPECT_EQ(n.label(), "");
    EXPECT_EQ(n.id(), 0);
    EXPECT_NE(n, Node::npos);
}

TEST(NodeHandle, CopiesAndAssignmentsCountOnTheirTree)
{
    Node root = Build<char>("r(a b)");
    Node a = Find(root, "a");
    EXPECT_EQ(Probe::TreeCount(root), 2u);
    {
        // A copy raises two counters, that of the node and that of the tree; both drop again when
        // the block ends.
        Node copy = a;
        EXPECT_EQ(Probe::UseCount(a), 2u);
        EXPECT_EQ(Probe::TreeCount(root), 3u);
        // Self-assignment must not release the node before taking it again, and must leave the
        // counts as they were.
        copy = copy;
        EXPECT_EQ(Probe::TreeCount(root), 3u);
    }
    EXPECT_EQ(Probe::TreeCount(root), 2u);

    Node other = Build<char>("x(y)");
    Node y = other.firstChild();
    // Tree r now has root, a and other. Tree x loses its root handle but survives through y, from
    // which its root can still be reached.
    other = a;  // leaves tree x, whose handle y keeps it alive
    EXPECT_EQ(Probe::TreeCount(root), 3u);
    EXPECT_EQ(Probe::TreeCount(y), 1u);
    EXPECT_EQ(y.root().label(), "x");
}

TEST(NodeHandle, HandleOnChildKeepsTheTreeAlive)
{
    Node c;
    {
        Node root = Build<char>("r(a(c) b)");
        // The handle gives up its own empty node and counts on the built tree, so that tree
        // outlives the root handle of the block.
        c = Find(root, "c");
    }
    EXPECT_EQ(Probe::TreeCount(c), 1u);
    EXPECT_EQ(Dump(c.root()), "r(a(c) b)");
}

TEST(NodeHandle, RemovedSubtreeLivesOnAfterTheOldTreeIsGone)
{
    Node removed;
    {
        Node root = Build<char>("r(a(c d) b)");
        removed = root.removeChild(Find(root, "a"));
        EXPECT_EQ(Dump(root), "r(b)");
    }
    EXPECT_EQ(Dump(removed), "a(c d)");
    EXPECT_EQ(removed.parent(), Node::npos);
}

TEST(NodeTree, SplitMovesTheSubtreesHandlesToANewCount)
{
    Node root = Build<char>("r(a(c d) b)");
    Node a = Find(root, "a");
    Node c = Find(root, "c");
    Node c2 = c;  // NOLINT(performance-unnecessary-copy-initialization): a second handle
    Node b = Find(root, "b");
    // The five are root, a, c, c2 and b; the temporaries inside Find are already gone.
    ASSERT_EQ(Probe::TreeCount(root), 5u);

    // The split has to add up the use counts in the subtree to give the new tree its count: a has
    // 2 with the returned handle, c has 2 and d none, which makes 4. The old tree keeps the other
    // 2.
    Node removed = root.removeChild(a);
    EXPECT_EQ(removed, a);
    EXPECT_EQ(Probe::TreeCount(root), 2u);  // root, b
    EXPECT_EQ(Probe::TreeCount(a), 4u);     // a, removed, c, c2
    EXPECT_EQ(Probe::Tree(c), Probe::Tree(a));
    EXPECT_NE(Probe::Tree(a), Probe::Tree(root));
}

TEST(NodeTree, JoinMergesTheCountsIntoOneTree)
{
    Node root = Build<char>("r(b)");
    Node other = Build<char>("a(c d)");
    Node d = Find(other, "d");
    ASSERT_EQ(Probe::TreeCount(other), 2u);

    // The counts add up, 1 and 2 to 3. The node d is not relinked itself, yet it must point to the
    // shared counter of its new tree, so the join has to visit the whole subtree.
    EXPECT_TRUE(root.addChildFirst(other));
    EXPECT_EQ(Dump(root), "r(a(c d) b)");
    EXPECT_EQ(Probe::TreeCount(root), 3u);
    EXPECT_EQ(Probe::Tree(d), Probe::Tree(root));
    EXPECT_EQ(Probe::Tree(other), Probe::Tree(root));
}

TEST(NodeTree, JoiningANodeWithAParentSplitsItFromItsOldTree)
{
    Node target = Build<char>("t");
    Node c;
    {
        Node old = Build<char>("o(a(c) b)");
        Node a = Find(old, "a");
        c = Find(old, "c");
        // Two steps in one call: a is cut out of its old tree with the handles on a and c, then
        // joined to the target. The old tree is left with its own handle.
        EXPECT_TRUE(target.addChildLast(a));
        EXPECT_EQ(Dump(old), "o(b)");
        EXPECT_EQ(Probe::TreeCount(old), 1u);
        EXPECT_EQ(Probe::TreeCount(target), 3u);  // target, a, c
    }
    EXPECT_EQ(Dump(target), "t(a(c))");
    // The handle on a went with the block, leaving target and c.
    EXPECT_EQ(Probe::TreeCount(target), 2u);
    EXPECT_EQ(Probe::Tree(c), Probe::Tree(target));
}

TEST(NodeTree, JoiningTheOnlyHandledNodeReleasesTheRestOfItsTree)
{
    Node target = Build<char>("t");
    // The temporary root handle dies at the end of this statement, so the tree now depends on a
    // alone. Once a moves away, nothing holds what remains.
    Node a = Build<char>("o(a(c) b)").firstChild();  // only a handle on a is left
    EXPECT_TRUE(target.addChildLast(a));
    EXPECT_EQ(Dump(target), "t(a(c))");
    EXPECT_EQ(Probe::TreeCount(target), 2u);
    // The rest of the old tree ("o(b)") had no handle; LeakSanitizer checks it went.
}

// ---- no node below itself ----

struct RefusedCase {
    const char* what;
    // Receives the root of a fresh tree. Operations that return a node instead of a flag are
    // turned into one by comparing with npos.
    std::function<bool(Node& root)> op;  // answers whether the operation reported success
};

TEST(NodeTree, OperationsThatWouldLinkANodeBelowItselfAreRefused)
{
    // The direction differs between the two families: a move is called on the node that moves and
    // takes the destination, while an add is called on the new parent and takes the node to add.
    // Each row is arranged so that the moving node is the destination or one of its ancestors, or
    // is already the root.
    const std::vector<RefusedCase> cases = {
        {"moveToFirstChild: own child",
         [](Node& r) { return Find(r, "a").moveToFirstChild(Find(r, "c")); }},
        {"moveToLastChild: itself",
         [](Node& r) { return Find(r, "a").moveToLastChild(Find(r, "a")); }},
        {"moveToLastChild: grandchild", [](Node& r) { return r.moveToLastChild(Find(r, "e")); }},
        {"moveToFirstSibling: own child",
         [](Node& r) { return Find(r, "a").moveToFirstSibling(Find(r, "e")); }},
        {"moveToNextSibling: itself",
         [](Node& r) { return Find(r, "a").moveToNextSibling(Find(r, "a")); }},
        {"moveToPrevSibling: own child",
         [](Node& r) { return Find(r, "a").moveToPrevSibling(Find(r, "c")); }},
        {"moveToBottomFirstChild: bottom below it",
         [](Node& r) { return Find(r, "a").moveToBottomFirstChild(r); }},
        {"moveToBottomLastChild: own subtree",
         [](Node& r) { return Find(r, "a").moveToBottomLastChild(Find(r, "c")); }},
        {"moveToParent: own child",
         [](Node& r) { return Find(r, "a").moveToParent(Find(r, "c")); }},
        {"moveToParent: itself", [](Node& r) { return Find(r, "a").moveToParent(Find(r, "a")); }},
        {"moveToRoot: already the root", [](Node& r) { return r.moveToRoot(Find(r, "c")); }},
        {"addChildFirst: own ancestor",
         [](Node& r) { return Find(r, "c").addChildFirst(Find(r, "a")); }},
        {"addChildLast: the root", [](Node& r) { return Find(r, "e").addChildLast(r); }},
        {"addChildBefore: own ancestor",
         [](Node& r) { return Find(r, "a").addChildBefore(r, Find(r, "c")); }},
        {"addChildAfter: own ancestor",
         [](Node& r) { return Find(r, "c").addChildAfter(Find(r, "a"), Find(r, "e")); }},
        {"replaceChild: own ancestor",
         [](Node& r) { return Find(r, "c").replaceChild(Find(r, "a"), Find(r, "e")); }},
        {"addChildSortedA: own ancestor",
         [](Node& r) { return Find(r, "c").addChildSortedA(Find(r, "a")) != Node::npos; }},
        {"addChildSortedD: the root",
         [](Node& r) { return Find(r, "e").addChildSortedD(r) != Node::npos; }},
    };
    for (const RefusedCase& row : cases) {
        SCOPED_TRACE(row.what);
        Node root = Build<char>("r(a(c(e) d) b)");
        EXPECT_FALSE(row.op(root));
        // A refusal has to be decided before the first link is changed. The shape shows that
        // nothing was cut loose, and the count that no tree was split and no handle left behind.
        EXPECT_EQ(Dump(root), "r(a(c(e) d) b)");
        EXPECT_EQ(Probe::TreeCount(root), 1u);
    }
}

// ---- moves, insertion and removal ----

struct ShapeCase {
    const char* what;
    std::function<bool(Node& root)> op;
    // The expected answer of the operation. It is separate from the shape, since replacing a node
    // by itself succeeds without changing anything.
    bool result;
    const char* after;  // dump of the tree of the root handle afterwards
};

TEST(NodeTree, MovesAndInsertionsPlaceTheNode)
{
    // Some rows need tracing. Moving b to the bottom first child of a follows first children down
    // from a to the leaf c and puts b under it. Moving a to the root makes the old root r its last
    // child, after c and d. Moving e to the parent of a puts e in a's place and a below e; if the
    // argument is the root, the moved node becomes the new root.
    const std::vector<ShapeCase> cases = {
        {"moveToFirstChild", [](Node& r) { return Find(r, "d").moveToFirstChild(Find(r, "b")); },
         true, "r(a(c) b(d e))"},
        {"moveToLastChild", [](Node& r) { return Find(r, "a").moveToLastChild(Find(r, "e")); },
         true, "r(b(e(a(c d))))"},
        {"moveToFirstSibling",
         [](Node& r) { return Find(r, "b").moveToFirstSibling(Find(r, "d")); }, true,
         "r(a(b(e) c d))"},
        {"moveToLastSibling", [](Node& r) { return Find(r, "c").moveToLastSibling(Find(r, "b")); },
         true, "r(a(d) b(e) c)"},
        {"moveToNextSibling", [](Node& r) { return Find(r, "e").moveToNextSibling(Find(r, "c")); },
         true, "r(a(c e d) b)"},
        {"moveToPrevSibling", [](Node& r) { return Find(r, "d").moveToPrevSibling(Find(r, "c")); },
         true, "r(a(d c) b(e))"},
        {"moveToNextSibling: root has no parent",
         [](Node& r) { return Find(r, "e").moveToNextSibling(r); }, false, "r(a(c d) b(e))"},
        {"moveToBottomFirstChild",
         [](Node& r) { return Find(r, "b").moveToBottomFirstChild(Find(r, "a")); }, true,
         "r(a(c(b(e)) d))"},
        {"moveToBottomFirstChild: leaf",
         [](Node& r) { return Find(r, "e").moveToBottomFirstChild(Find(r, "d")); }, true,
         "r(a(c d(e)) b)"},
        {"moveToBottomLastChild",
         [](Node& r) { return Find(r, "c").moveToBottomLastChild(Find(r, "b")); }, true,
         "r(a(d) b(e(c)))"},
        {"moveToRoot", [](Node& r) { return Find(r, "a").moveToRoot(Find(r, "e")); }, true,
         "a(c d r(b(e)))"},
        {"moveToParent", [](Node& r) { return Find(r, "e").moveToParent(Find(r, "a")); }, true,
         "r(e(a(c d)) b)"},
        {"moveToParent: root", [](Node& r) { return Find(r, "b").moveToParent(r); }, true,
         "b(e r(a(c d)))"},
        {"swapWithPrevSibling",
         [](Node& r) {
             // The answer of the row is fixed to true, so this case is judged by its shape alone.
             Find(r, "d").swapWithPrevSibling();
             return true;
         },
         true, "r(a(d c) b(e))"},
        {"swapWithPrevSibling: first child",
         [](Node& r) {
             // A first child has nothing to change places with, so the tree has to stay as it is.
             Find(r, "a").swapWithPrevSibling();
             return true;
         },
         true, "r(a(c d) b(e))"},
        {"addChildBefore",
         [](Node& r) { return Find(r, "a").addChildBefore(Find(r, "e"), Find(r, "c")); }, true,
         "r(a(e c d) b)"},
        {"addChildAfter",
         [](Node& r) { return Find(r, "a").addChildAfter(Find(r, "b"), Find(r, "c")); }, true,
         "r(a(c b(e) d))"},
        {"addChildBefore: not a child",
         [](Node& r) { return r.addChildBefore(Find(r, "d"), Find(r, "c")); }, false,
         "r(a(c d) b(e))"},
        {"addChildAfter: same node",
         [](Node& r) { return r.addChildAfter(Find(r, "a"), Find(r, "a")); }, false,
         "r(a(c d) b(e))"},
        {"addChildBefore: no children",
         [](Node& r) { return Find(r, "d").addChildBefore(Find(r, "e"), Find(r, "c")); }, false,
         "r(a(c d) b(e))"},
        {"replaceChild", [](Node& r) { return r.replaceChild(Find(r, "e"), Find(r, "a")); }, true,
         "r(e b)"},
        {"replaceChild: same node",
         [](Node& r) { return r.replaceChild(Find(r, "a"), Find(r, "a")); }, true,
         "r(a(c d) b(e))"},
        {"removeChild: grandchild",
         [](Node& r) { return r.removeChild(Find(r, "c")) != Node::npos; }, false,
         "r(a(c d) b(e))"},
        {"removeChild: npos", [](Node& r) { return r.removeChild(Node::npos) != Node::npos; },
         false, "r(a(c d) b(e))"},
        {"deleteLastChild", [](Node& r) { return r.deleteLastChild(); }, true, "r(a(c d))"},
        {"deleteLastChild: leaf", [](Node& r) { return Find(r, "c").deleteLastChild(); }, false,
         "r(a(c d) b(e))"},
        {"moves between trees",
         [](Node& r) {
             // This node is the root of a second tree. Moves stay within one tree and refuse it,
             // whereas the add operations join trees.
             Node x;
             return Find(r, "c").moveToFirstChild(x);
         },
         false, "r(a(c d) b(e))"},
    };
    for (const ShapeCase& row : cases) {
        SCOPED_TRACE(row.what);
        // A fresh tree for each row keeps the cases independent of their order.
        Node root = Build<char>("r(a(c d) b(e))");
        EXPECT_EQ(row.op(root), row.result);
        // Dumps from the real top, because after moveToRoot, or moveToParent on the root, the
        // handle root refers to a node further down.
        EXPECT_EQ(Dump(root.root()), row.after);
        // The handles made inside the row are gone, and a subtree that was replaced or deleted no
        // longer counts here.
        EXPECT_EQ(Probe::TreeCount(root), 1u);
        EXPECT_EQ(Probe::BrokenLinks(root), "");
    }
}

// Every operation that links or unlinks keeps each child list whole: the
// children point back along it, and the last-child link names the child the
// list ends with. Checked on every tree an operation touches.
TEST(NodeTree, EveryOperationKeepsTheChildListsWhole)
{
    struct Row {
        const char* what;
        // On the tree "r(a(c d) b(e))" and the tree "x(y z)"; answers further
        // trees the operation made.
        std::function<std::vector<Node>(Node& r, Node& x)> op;
        const char* after;  // dump of r's tree
    };
    using Nodes = std::vector<Node>;
    const Row rows[] = {
        {"addChildLast label",
         [](Node& r, Node&) {
             // This overload makes a new node from a label and a value; the handle it returns is
             // dropped at once, and the tree keeps the node.
             Find(r, "a").addChildLast("f", "");
             return Nodes{};
         },
         "r(a(c d f) b(e))"},
        {"addChildLast label twice",
         [](Node& r, Node&) {
             // The second append starts from the last-child link that the first one set; if that
             // still named b, f would be lost or g misplaced.
             r.addChildLast("f", "");
             r.addChildLast("g", "");
             return Nodes{};
         },
         "r(a(c d) b(e) f g)"},
        {"addChildLast to a leaf",
         [](Node& r, Node&) {
             // A leaf has neither link, so a single append must set the first and the last child
             // together.
             Find(r, "c").addChildLast("f", "");
             return Nodes{};
         },
         "r(a(c(f) d) b(e))"},
        {"addChildLast last child of another tree",
         [](Node& r, Node& x) {
             // Taking z away must set the last-child link of x back to y, which the check on x
             // covers.
             r.addChildLast(Find(x, "z"));
             return Nodes{};
         },
         "r(a(c d) b(e) z)"},
        {"addChildLast own last child",
         [](Node& r, Node&) {
             // Two lists change: r now ends with a, and a ends with b.
             Find(r, "a").addChildLast(Find(r, "b"));
             return Nodes{};
         },
         "r(a(c d b(e)))"},
        {"addChildFirst last child of another tree",
         [](Node& r, Node& x) {
             Find(r, "e").addChildFirst(Find(x, "z"));
             return Nodes{};
         },
         "r(a(c d) b(e(z)))"},
        {"addChildFirst own last child",
         [](Node& r, Node&) {
             // The node leaves and enters the same list. The last-child link has to pass to a,
             // which also gets b as its previous sibling.
             r.addChildFirst(Find(r, "b"));
             return Nodes{};
         },
         "r(b(e) a(c d))"},
        {"addChildAfter the last child",
         [](Node& r, Node& x) {
             // Inserting behind the last child must make y the new end of the list, while z
             // becomes the first child of x without a previous sibling.
             r.addChildAfter(Find(x, "y"), Find(r, "b"));
             return Nodes{};
         },
         "r(a(c d) b(e) y)"},
        {"addChildBefore the last child",
         [](Node& r, Node&) {
             // The end of a's list stays d, but b loses its one child and must end up with both
             // links empty.
             Find(r, "a").addChildBefore(Find(r, "e"), Find(r, "d"));
             return Nodes{};
         },
         "r(a(c e d) b)"},
        {"replaceChild the last child",
         [](Node& r, Node& x) {
             // The replacement stands at the end of the list, so the last-child link has to change
             // from b to z.
             r.replaceChild(Find(x, "z"), Find(r, "b"));
             return Nodes{};
         },
         "r(a(c d) z)"},
        {"removeChild the last child",
         [](Node& r, Node&) { return Nodes{r.removeChild(Find(r, "b"))}; }, "r(a(c d))"},
        {"removeChild the only child",
         [](Node& r, Node&) { return Nodes{Find(r, "b").removeChild(Find(r, "e"))}; },
         "r(a(c d) b)"},
        {"removeChild the first child",
         [](Node& r, Node&) { return Nodes{Find(r, "a").removeChild(Find(r, "c"))}; },
         "r(a(d) b(e))"},
        {"deleteLastChild",
         [](Node& r, Node&) {
             Find(r, "a").deleteLastChild();
             return Nodes{};
         },
         "r(a(c) b(e))"},
        {"deleteLastChild twice",
         [](Node& r, Node&) {
             // The second call removes the one child that is left, c, and must clear the
             // first-child and the last-child link.
             Find(r, "a").deleteLastChild();
             Find(r, "a").deleteLastChild();
             return Nodes{};
         },
         "r(a b(e))"},
        {"deleteLastChild kept by a handle",
         [](Node& r, Node&) {
             // The handle on e keeps the deleted subtree b(e) alive. Returning it lets the loop
             // check that tree too, from its root b.
             Node e = Find(r, "e");
             r.deleteLastChild();
             return Nodes{e};
         },
         "r(a(c d))"},
        {"swapWithPrevSibling of the last child",
         [](Node& r, Node&) {
             // The two nodes are neighbours, so their links refer to each other while they change
             // places, and the end of the list passes to a.
             Find(r, "b").swapWithPrevSibling();
             return Nodes{};
         },
         "r(b(e) a(c d))"},
        {"moveToLastChild",
         [](Node& r, Node&) {
             Find(r, "c").moveToLastChild(Find(r, "b"));
             return Nodes{};
         },
         "r(a(d) b(e c))"},
        {"moveToFirstChild of the last child",
         [](Node& r, Node&) {
             // The old list loses its last child and the new one gets its first, so a last-child
             // link changes on both sides.
             Find(r, "d").moveToFirstChild(Find(r, "e"));
             return Nodes{};
         },
         "r(a(c) b(e(d)))"},
        {"moveToLastSibling",
         [](Node& r, Node&) {
             Find(r, "c").moveToLastSibling(Find(r, "d"));
             return Nodes{};
         },
         "r(a(d c) b(e))"},
        {"moveToFirstSibling of the last child",
         [](Node& r, Node&) {
             Find(r, "d").moveToFirstSibling(Find(r, "c"));
             return Nodes{};
         },
         "r(a(d c) b(e))"},
        {"moveToNextSibling after the last child",
         [](Node& r, Node&) {
             // The reference node is the last child, so the moved node has to become the new end
             // of the same list.
             Find(r, "c").moveToNextSibling(Find(r, "d"));
             return Nodes{};
         },
         "r(a(d c) b(e))"},
        {"moveToPrevSibling of the last child",
         [](Node& r, Node&) {
             Find(r, "b").moveToPrevSibling(Find(r, "a"));
             return Nodes{};
         },
         "r(b(e) a(c d))"},
        {"moveToBottomLastChild",
         [](Node& r, Node&) {
             // Follows last children from r through b down to e and puts c below it.
             Find(r, "c").moveToBottomLastChild(r);
             return Nodes{};
         },
         "r(a(d) b(e(c)))"},
        {"moveToRoot",
         [](Node& r, Node&) {
             // The old root is appended behind e, and its own list now ends with a.
             Find(r, "b").moveToRoot(r);
             return Nodes{};
         },
         "b(e r(a(c d)))"},
        {"moveToParent of the last child",
         [](Node& r, Node&) {
             // c takes b's place at the end of r's list, and b becomes its child.
             Find(r, "c").moveToParent(Find(r, "b"));
             return Nodes{};
         },
         "r(a(d) c(b(e)))"},
        {"detach the last child",
         [](Node& r, Node&) {
             Node d = Find(r, "d");
             // detach succeeds just for the sole handle on a tree, so r first lets go by taking a
             // new empty node. Afterwards it is pointed at d, because the loop examines the tree
             // that r refers to.
             r = Node();
             d.detach();
             r = d;
             return Nodes{};
         },
         "d"},
        {"addChildSortedA label at the end",
         [](Node& r, Node&) {
             // z sorts behind b, so the search for a place runs off the end of the list and the
             // insertion must move the last-child link.
             r.addChildSortedA("z", "");
             return Nodes{};
         },
         "r(a(c d) b(e) z)"},
        {"addChildSortedA node at the end",
         [](Node& r, Node& x) {
             r.addChildSortedA(Find(x, "z"));
             return Nodes{};
         },
         "r(a(c d) b(e) z)"},
        {"addChildSortedD node at the end",
         [](Node& r, Node& x) {
             // y sorts above c, so in descending order it goes in front of the first child, and
             // the end of the list stays d.
             Find(r, "a").addChildSortedD(Find(x, "y"));
             return Nodes{};
         },
         "r(a(y c d) b(e))"},
        {"sortChildrenD",
         [](Node& r, Node&) {
             Find(r, "a").sortChildrenD();
             return Nodes{};
         },
         "r(a(d c) b(e))"},
        {"sortChildrenA",
         [](Node& r, Node&) {
             // Puts the children out of order first, so the ascending sort has something to do and
             // must restore the end of the list.
             r.addChildFirst(Find(r, "b"));
             r.sortChildrenA();
             return Nodes{};
         },
         "r(a(c d) b(e))"},
        {"attributes",
         [](Node& r, Node&) {
             r.setAttrib("k", "1");
             r.setAttrib("l", "2");
             // Setting k again goes through the path that finds an existing attribute. The clone
             // is returned so that its own attribute list is checked as well.
             r.setAttrib("k", "3");
             return Nodes{r.clone()};
         },
         "r(a(c d) b(e))"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Node r = Build<char>("r(a(c d) b(e))");
        Node x = Build<char>("x(y z)");
        // Holds the extra trees until their links have been checked; without these handles they
        // would be released too early.
        const std::vector<Node> made = row.op(r, x);
        EXPECT_EQ(Dump(r.root()), row.after);
        EXPECT_EQ(Probe::BrokenLinks(r), "");
        EXPECT_EQ(Probe::BrokenLinks(x), "");
        for (const Node& n : made) EXPECT_EQ(Probe::BrokenLinks(n), "");
    }
}

TEST(NodeTree, DeleteLastChildKeepsASubtreeThatAHandleStillHolds)
{
    Node root = Build<char>("r(a b(c(e) d))");
    Node c = Find(root, "c");
    ASSERT_EQ(Probe::TreeCount(root), 2u);

    // The deleted child is b, but the handle is on c, two levels below the root, so the deletion
    // must look for handles in the whole subtree and not just at its top.
    EXPECT_TRUE(root.deleteLastChild());
    EXPECT_EQ(Dump(root), "r(a)");
    EXPECT_EQ(Probe::TreeCount(root), 1u);
    // The handle on c kept b's subtree, now a tree of its own.
    EXPECT_EQ(Probe::TreeCount(c), 1u);
    EXPECT_EQ(Dump(c.root()), "b(c(e) d)");
    EXPECT_EQ(c.root().parent(), Node::npos);
}

TEST(NodeTree, DetachNeedsTheOnlyHandleAndReleasesTheRest)
{
    Node root = Build<char>("r(a(c d) b)");
    Node a = Find(root, "a");
    EXPECT_FALSE(a.detach());  // root still holds the tree
    EXPECT_EQ(Dump(root), "r(a(c d) b)");
    EXPECT_TRUE(root.detach());  // a root is already detached

    // Rebinding the variable to a new node gives up the second handle, after which a alone holds
    // the tree and may leave it.
    root = Node();
    EXPECT_TRUE(a.detach());
    EXPECT_EQ(Dump(a), "a(c d)");
    EXPECT_EQ(a.parent(), Node::npos);
    EXPECT_EQ(Probe::TreeCount(a), 1u);
    // "r(b)" is unreachable now; LeakSanitizer checks that it was released.
}

// ---- navigation ----

TEST(NodeNavigation, WalksTheWholeTree)
{
    struct Row {
        const char* node;
        // Pre-order: the first child if there is one, otherwise the next sibling of the node or of
        // its nearest ancestor that has one. From d this climbs over a to b.
        const char* next;
        // Pre-order with the node's own subtree left out: from a it goes to b, although next gives
        // c.
        const char* follow;
        // The reverse of next: from b it lands on d, the deepest last node below the sibling a,
        // and not on a itself.
        const char* prev;
        // The next node in pre-order that has no children, which may lie below the starting node:
        // c for both r and a.
        const char* nextLeaf;
        const char* prevLeaf;
        // A leaf answers npos here, while the field below expects the leaf itself.
        const char* bottomFirst;
        const char* bottomLast;
        // A first child answers itself, and so does the root, which has no siblings.
        const char* firstSibling;
        const char* lastSibling;
    };
    // r(a(c d) b(e))
    const Row rows[] = {
        {"r", "a", "npos", "npos", "c", "npos", "c", "e", "r", "r"},
        {"a", "c", "b", "r", "c", "npos", "c", "d", "a", "b"},
        {"c", "d", "d", "a", "d", "npos", "npos", "c", "c", "d"},
        {"d", "b", "b", "c", "e", "c", "npos", "d", "c", "d"},
        {"b", "e", "npos", "d", "e", "d", "e", "e", "a", "b"},
        {"e", "npos", "npos", "b", "npos", "d", "npos", "e", "e", "e"},
    };
    Node root = Build<char>("r(a(c d) b(e))");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.node);
        Node n = Find(root, row.node);
        EXPECT_EQ(LabelOf(n.next()), row.next);
        EXPECT_EQ(LabelOf(n.follow()), row.follow);
        EXPECT_EQ(LabelOf(n.prev()), row.prev);
        EXPECT_EQ(LabelOf(n.nextLeaf()), row.nextLeaf);
        EXPECT_EQ(LabelOf(n.prevLeaf()), row.prevLeaf);
        EXPECT_EQ(LabelOf(n.bottomFirstChild()), row.bottomFirst);
        EXPECT_EQ(LabelOf(n.bottomLastChild()), row.bottomLast);
        EXPECT_EQ(LabelOf(n.firstSibling()), row.firstSibling);
        EXPECT_EQ(LabelOf(n.lastSibling()), row.lastSibling);
        EXPECT_EQ(LabelOf(n.root()), "r");
    }
    EXPECT_EQ(LabelOf(root.lastChild()), "b");
    EXPECT_EQ(LabelOf(Find(root, "d").lastChild()), "npos");
}

TEST(NodeNavigation, TestsAndCounts)
{
    Node root = Build<char>("r(a(c d) b(e))");
    Node a = Find(root, "a");
    Node e = Find(root, "e");
    // A node counts as its own sibling, even a root, but not as its own ancestor or descendant.
    EXPECT_TRUE(a.isSibling(a));
    EXPECT_TRUE(a.isSibling(Find(root, "b")));
    EXPECT_FALSE(a.isSibling(e));
    EXPECT_TRUE(root.isSibling(root));
    EXPECT_FALSE(a.isDescendant(a));
    EXPECT_FALSE(a.isAncestor(a));
    // Both tests ask about the argument: here whether e lies below the root, and in the isAncestor
    // calls whether the argument lies above e.
    EXPECT_TRUE(root.isDescendant(e));
    EXPECT_FALSE(a.isDescendant(e));
    EXPECT_TRUE(e.isAncestor(root));
    EXPECT_FALSE(e.isAncestor(a));
    EXPECT_EQ(root.level(), 0);
    EXPECT_EQ(e.level(), 2);
    // The node itself is not counted: a, c, d, b and e make 5.
    EXPECT_EQ(root.descendentsCount(), 5);
    EXPECT_EQ(a.descendentsCount(), 2);
    EXPECT_EQ(e.descendentsCount(), 0);
    EXPECT_EQ(root.childCount(), 2);
    EXPECT_FALSE(e.hasChildren());
}

// ---- searches ----

TEST(NodeSearch, FindsByLabelValueAndId)
{
    // The label x occurs three times, below a, below b and directly below r, so each search shows
    // by its answer which one it reaches first.
    Node root = Build<char>("r(a(x(y) c) b(x) x)");
    Node c = Find(root, "c");
    c.setValue("v");
    c.setId(7);
    Node firstX = root.findChildLabel("x", /*deep=*/true);
    EXPECT_EQ(firstX.parent().label(), "a");
    // The shallow search passes over the two deeper x nodes and finds the one directly below r.
    EXPECT_EQ(root.findChildLabel("x", /*deep=*/false), root.lastChild());
    EXPECT_EQ(root.findChildLabel("y", /*deep=*/false),
              Node::npos);  // grandchildren are not searched
    EXPECT_EQ(root.findChildValue("v", /*deep=*/true), c);
    EXPECT_EQ(root.findChildId(7, /*deep=*/false), Node::npos);
    EXPECT_EQ(Find(root, "a").findChildLabel("b", /*deep=*/true),
              Node::npos);  // stays in the subtree

    // Forward searches continue in pre-order beyond the starting subtree. After y come c, b and
    // the x below b, so the last of these answers the label search.
    Node y = Find(root, "y");
    EXPECT_EQ(y.findNextValue("v"), c);
    EXPECT_EQ(y.findNextId(7), c);
    EXPECT_EQ(y.findNextLabel("x").parent().label(), "b");
    EXPECT_EQ(y.findParentLabel("a").label(), "a");
    EXPECT_EQ(y.findParentLabel("y"), Node::npos);  // the walk starts at the parent
    // The id of a was never set and is still 0, so the nearest parent already fits.
    EXPECT_EQ(c.findParentId(0), Find(root, "a"));
    EXPECT_EQ(c.findPrevLabel("x"), firstX);
    // Walking back from the last x passes the x below b and then b before it reaches c.
    EXPECT_EQ(root.lastChild().findPrevId(7), c);
    EXPECT_EQ(c.findPrevValue("v"), Node::npos);  // this node is not tested
    EXPECT_EQ(c.findPrevLabel("r"), root);
}

TEST(NodeSearch, AStopNodeEndsTheWalkAfterItWasTested)
{
    // Two children share the label b, one before c and one after it, so a stop at c decides
    // whether the second can be found.
    Node root = Build<char>("r(a b c b)");
    Node a = Find(root, "a");
    Node firstB = a.nextSibling();
    Node c = Find(root, "c");
    a.setId(3);
    EXPECT_EQ(a.findNextLabel("b", firstB), firstB);
    EXPECT_EQ(firstB.findNextLabel("b", c), Node::npos);  // b occurs only after the stop node
    // npos as the stop node means no stop: the walk goes on to the end of the tree.
    EXPECT_EQ(firstB.findNextLabel("b", Node::npos), root.lastChild());
    EXPECT_EQ(root.lastChild().findPrevLabel("a", c), Node::npos);
    // The stop node is tested before the walk ends, so it can be the answer itself.
    EXPECT_EQ(root.lastChild().findPrevLabel("c", c), c);
    EXPECT_EQ(c.findPrevId(3, a), a);
    // The node with id 3 lies one step behind the stop node, so the walk back ends before reaching
    // it.
    EXPECT_EQ(c.findPrevId(3, firstB), Node::npos);
    EXPECT_EQ(a.findNextValue("", c), firstB);
    EXPECT_EQ(c.findNextId(0, root.lastChild()), root.lastChild());
    EXPECT_EQ(c.findPrevValue("z", firstB), Node::npos);
}

// ---- attributes and clone ----

TEST(NodeAttributes, SetReadCountAndWalk)
{
    Node n;
    EXPECT_EQ(n.attrib("k"), "");
    EXPECT_EQ(n.attribCount(), 0);
    EXPECT_EQ(n.firstAttrib(), nullptr);
    n.setAttrib("k", "1");
    n.setAttrib("m", "2");
    // Setting an existing name replaces the value and keeps the place in the list, hence the count
    // of 2 and k still in front of m below.
    n.setAttrib("k", "3");
    EXPECT_EQ(n.attribCount(), 2);
    EXPECT_EQ(n.attrib("k"), "3");
    EXPECT_TRUE(n.hasAttrib("m"));
    // Attribute names are compared with regard to case.
    EXPECT_FALSE(n.hasAttrib("K"));
    std::string walked;
    // The attributes form a list of plain node pointers. They are not handles and do not keep
    // anything alive, so n must exist for the whole walk.
    for (auto* e = n.firstAttrib(); e != nullptr; e = e->m_next)
        walked += e->m_label + "=" + e->m_value + ";";
    EXPECT_EQ(walked, "k=3;m=2;");
}

TEST(NodeAttributes, CloneCopiesTheNodeAloneIntoANewTree)
{
    Node root = Build<char>("r(a(c))");
    Node a = Find(root, "a");
    a.setValue("v");
    a.setId(4);
    a.setAttrib("k", "1");
    Node copy = a.clone();
    EXPECT_EQ(copy.label(), "a");
    EXPECT_EQ(copy.value(), "v");
    EXPECT_EQ(copy.id(), 4);
    EXPECT_EQ(copy.attrib("k"), "1");
    // The child c is not copied, and the copy has no parent: it is the root of a new tree.
    EXPECT_FALSE(copy.hasChildren());
    EXPECT_EQ(copy.parent(), Node::npos);
    EXPECT_EQ(Probe::TreeCount(copy), 1u);
    // The copy must own its attributes; with a shared list this change would show up in a as well.
    copy.setAttrib("k", "2");
    EXPECT_EQ(a.attrib("k"), "1");

    Node fromNpos = Node::npos;
    // Cloning npos gives an ordinary empty node. It accepts the label below, whereas npos itself
    // throws on such a change.
    Node emptyCopy = fromNpos.clone();
    EXPECT_NE(emptyCopy, Node::npos);
    emptyCopy.setLabel("fine");
}

// ---- sorting ----

// Labels with the values in order: "a1 a2 b1 b2".
std::string Children(Node n)
{
    // Looks at the direct children alone. The values tell equal labels apart, which makes their
    // order visible.
    std::string out;
    for (Node c = n.firstChild(); c != Node::npos; c = c.nextSibling()) {
        if (!out.empty()) out += ' ';
        out += c.label() + c.value();
    }
    return out;
}

TEST(NodeSort, SortingIsStable)
{
    struct Row {
        // The last character of each item becomes the value and the rest the label, so ab1 is
        // label ab with value 1. The digits number equal labels in the order they were added,
        // which a stable sort must keep in both directions.
        const char* labels;  // label and value pairs to add as children
        bool ascending;
        const char* sorted;
    };
    const Row rows[] = {
        {"b1 a1 b2 a2", true, "a1 a2 b1 b2"},
        {"b1 a1 b2 a2", false, "b1 b2 a1 a2"},
        {"b1 ab1 a1", true, "a1 ab1 b1"},
        {"a1 ab1 b1 a2", false, "b1 ab1 a1 a2"},
        {"c1", true, "c1"},
        {"", true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.labels);
        Node parent;
        std::string text = row.labels;
        // For "b1 ab1 a1" the items start at 0, 3 and 7. The last one ends with the text, which
        // leaves pos one past the size and ends the loop; an empty text adds no child.
        for (size_t pos = 0; pos < text.size();) {
            size_t end = text.find(' ', pos);
            if (end == std::string::npos) end = text.size();
            std::string item = text.substr(pos, end - pos);
            parent.addChildLast(item.substr(0, item.size() - 1), item.substr(item.size() - 1));
            pos = end + 1;
        }
        if (row.ascending)
            parent.sortChildrenA();
        else
            parent.sortChildrenD();
        EXPECT_EQ(Children(parent), row.sorted);
    }
}

TEST(NodeSort, SortedInsertionFindsItsPlace)
{
    Node parent;
    parent.addChildSortedA("b", "1");
    parent.addChildSortedA("a", "1");
    // Insertion is stable like the sort: a new node goes behind those with the same label.
    parent.addChildSortedA("b", "2");  // after the equal label
    Node made = parent.addChildSortedA("ab", "1");
    EXPECT_EQ(made.parent(), parent);
    EXPECT_EQ(Children(parent), "a1 ab1 b1 b2");

    Node other;
    other.setLabel("aa");
    other.setValue("9");
    // Inserting an existing node returns a handle on that same node, not on a copy. The label aa
    // falls between a and ab.
    EXPECT_EQ(parent.addChildSortedA(other), other);
    EXPECT_EQ(Children(parent), "a1 aa9 ab1 b1 b2");

    Node down = Build<char>("p(c b a)");
    Node moved = Find(down, "a");
    // Changing the label does not move the node, so the list now reads c b bb and is out of order
    // until the insertion puts bb between c and b.
    moved.setLabel("bb");
    EXPECT_EQ(down.addChildSortedD(moved), moved);  // same tree: only moved
    EXPECT_EQ(Dump(down), "p(c bb b)");
    EXPECT_EQ(down.addChildSortedD(Node::npos), Node::npos);
    // A node cannot become its own child; the sorted insertion reports the refusal with npos.
    EXPECT_EQ(down.addChildSortedA(down), Node::npos);
}

// ---- npos ----

TEST(NodeNpos, RefusesChangesWithItsText)
{
    // A handle of its own on npos: a copy has to refuse changes just like the constant.
    Node none = Node::npos;
    const std::vector<std::function<void()>> changes = {
        [&] { none.setLabel("x"); },
        [&] { none.setValue("x"); },
        [&] { none.setId(1); },
        [&] { none.setAttrib("k", "v"); },
    };
    for (const auto& change : changes) {
        try {
            change();
            // Reached when nothing was thrown. The failure is recorded without leaving the test,
            // so the remaining changes are still tried.
            ADD_FAILURE() << "npos accepted a change";
        } catch (const CMV_NodeError& e) {
            EXPECT_STREQ(e.GetText(), "cannot change npos ");
            EXPECT_EQ(e.GetKind(), morva::EMessageKind::SemError);
        }
    }
    // The exception must come before anything is written; a label or attribute left behind would
    // show here.
    EXPECT_EQ(none.label(), "");
    EXPECT_EQ(none.attribCount(), 0);
}

TEST(NodeNpos, AddingToOrFromNposChangesNothing)
{
    Node none = Node::npos;
    Node n = Build<char>("n(a)");
    // Unlike the setters above, the tree operations do not throw on npos: they answer npos or
    // false.
    EXPECT_EQ(none.addChildLast("x", "y"), Node::npos);
    EXPECT_EQ(none.addChildSortedA("x", "y"), Node::npos);
    EXPECT_FALSE(none.addChildLast(n));
    EXPECT_FALSE(none.addChildFirst(n));
    EXPECT_FALSE(n.addChildLast(Node::npos));
    EXPECT_FALSE(n.moveToFirstChild(Node::npos));
    // The first child of npos is npos again, so calls can be chained without testing each step.
    EXPECT_FALSE(none.firstChild().moveToLastChild(n));
    EXPECT_FALSE(none.deleteLastChild());
    // Like a root, npos has no parent to be cut from, so detaching it counts as done.
    EXPECT_TRUE(none.detach());
    EXPECT_EQ(n.findNextLabel("zz"), Node::npos);
    EXPECT_EQ(Node::npos, Node::npos);
    EXPECT_FALSE(none.hasChildren());
    EXPECT_EQ(none.parent(), Node::npos);
    EXPECT_EQ(Dump(n), "n(a)");
}

// ---- both character types behave alike ----

TEST(NodeWide, BuildsSortsAndRefusesNposLikeTheNarrowNode)
{
    using W = CMV_Node<wchar_t>;
    W root = Build<wchar_t>("r(b a(c) b)");
    // The child a moves to the front together with its own child c; the sort does not look below
    // the direct children.
    root.sortChildrenA();
    EXPECT_EQ(Dump(root), "r(a(c) b b)");
    W c = root.findChildLabel(L"c", /*deep=*/true);
    EXPECT_FALSE(c.addChildLast(root));
    W removed = root.removeChild(root.firstChild());
    // The handle c lies inside the removed subtree, so it is counted on the new tree together with
    // the returned handle.
    EXPECT_EQ(morva::CMV_NodeProbe<wchar_t>::TreeCount(removed), 2u);  // removed, c
    W none = W::npos;
    EXPECT_THROW(none.setLabel(L"\u00e9"), CMV_NodeError);
    EXPECT_EQ(none.addChildLast(L"x", L"y"), W::npos);
}

}  // namespace
