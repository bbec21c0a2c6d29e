// The links of a production tree: chains, children, walks and deletion.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/whaterror.h"
#include "tests/support/graph_builder.h"

namespace {
// The record children of `node`, by their owners' names, in order.
std::string RecordChildren(CProduction* node)
{
    std::string names;
    // Goes by the records' links, not the nodes', so it also shows children a node does not link
    // itself, such as alternatives. A ! marks a record whose last flag is set: "c! a b! " is the
    // chain c followed by the chain a b.
    for (CEBNFNode* r = node->GetEBNFNode()->GetFirstChild(); r; r = r->GetNextSibling())
        names += std::string(r->GetName()) + (r->GetIsLast() ? "! " : " ");
    return names;
}

// The chain from `node` by next-sibling links, by names.
std::string Chain(CProduction* node)
{
    std::string names;
    // Ends at a null link, so it must not be called on a chain that runs in a cycle.
    for (; node; node = node->GetNextSibling()) names += node->GetName() + " ";
    return names;
}
}  // namespace

// SetNextLast walks to the end of the chain it is called on and links there, so d lands behind c
// though a is the receiver. Null is allowed and changes nothing. The records get the same links as
// the nodes.
TEST(TreeLinksTest, SetNextLastAppendsBehindTheLastNodeOfTheChain)
{
    CGraphBuilder b;
    CProduction_T* a = b.Terminal("a", 4);
    CProduction_T* c = b.Terminal("c", 5);
    CProduction_T* d = b.Terminal("d", 6);
    a->SetNextLast(nullptr);
    EXPECT_EQ(Chain(a), "a ");
    a->SetNextLast(c);
    a->SetNextLast(d);
    EXPECT_EQ(Chain(a), "a c d ");
    EXPECT_EQ(c->GetEBNFNode()->GetNextSibling(), d->GetEBNFNode());
}

// The check has to come before the first link is written: after the error the chain is still a b
// c, on the nodes and on the records.
TEST(TreeLinksTest, SetNextLastRefusesEveryCycleBeforeChangingALink)
{
    // Node 0 heads the chain a b c; x and y stand apart unless a case links
    // them. Each case appends a chain that would close a cycle, or runs in
    // one already.
    struct SCase {
        const char* what;
        int appended;  // index of the node appended to node 0's chain
        std::function<void(CProduction* const*)> link;
    };
    const auto none = [](CProduction* const*) {};
    // Index 1 would link c back to b. In the fourth case x leads to b, so appending x would give a
    // b c x b and so on. In the last two the appended chain never ends: x y x y, and x y y.
    const SCase cases[] = {
        {"the chain to itself", 0, none},
        {"a node of the chain", 1, none},
        {"the chain's last node", 2, none},
        {"a new node leading into the chain", 3,
         [](CProduction* const* n) { n[3]->SetNextSibling(n[1]); }},
        {"a chain running in a cycle of its own", 3,
         [](CProduction* const* n) {
             n[3]->SetNextSibling(n[4]);
             n[4]->SetNextSibling(n[3]);
         }},
        {"a chain whose end loops back into it", 3,
         [](CProduction* const* n) {
             n[3]->SetNextSibling(n[4]);
             n[4]->SetNextSibling(n[4]);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CGraphBuilder b;
        CProduction* nodes[] = {b.Terminal("a", 4), b.Terminal("b", 5), b.Terminal("c", 6),
                                b.Terminal("x", 7), b.Terminal("y", 8)};
        b.Chain({nodes[0], nodes[1], nodes[2]});
        c.link(nodes);
        try {
            nodes[0]->SetNextLast(nodes[c.appended]);
            FAIL() << "no error";
        } catch (const CWhatErrorInternal& e) {
            EXPECT_STREQ(e.what(), "Internal error : Cycle in next nodes");
        }
        // Walking the chain here terminates just because the refused append left c without a next
        // node.
        EXPECT_EQ(Chain(nodes[0]), "a b c ");
        EXPECT_EQ(nodes[2]->GetEBNFNode()->GetNextSibling(), nullptr);
    }
}

// The receiver's own chain a c a has no last node to append to. The loop and the lone d must both
// stay as they were; the links are compared one by one since Chain would never return here.
TEST(TreeLinksTest, SetNextLastRefusesToAppendToAChainRunningInACycle)
{
    CGraphBuilder b;
    CProduction* a = b.Terminal("a", 4);
    CProduction* c = b.Terminal("c", 5);
    CProduction* d = b.Terminal("d", 6);
    b.Chain({a, c});
    c->SetNextSibling(a);
    EXPECT_THROW(a->SetNextLast(d), CWhatErrorInternal);
    EXPECT_EQ(d->GetNextSibling(), nullptr);
    EXPECT_EQ(c->GetNextSibling(), a);
}

TEST(TreeLinksTest, SetNextLastAppendsBehindChainsOfEveryLength)
{
    // The walk to the last node takes two links at a time: chains of odd
    // and even length, on either side, must all join end to front.
    for (int own = 1; own <= 5; ++own) {
        for (int appended = 1; appended <= 4; ++appended) {
            SCOPED_TRACE(std::to_string(own) + " + " + std::to_string(appended));
            CGraphBuilder b;
            std::vector<CProduction*> nodes;
            std::string expected;
            for (int i = 0; i < own + appended; ++i) {
                const std::string name(1, static_cast<char>('a' + i));
                nodes.push_back(b.Terminal(name, 4 + i));
                expected += name + " ";
                // Links the nodes into two separate chains by leaving out the join at i == own.
                // With own 2 and appended 3 that gives a b and c d e, and SetNextLast has to link
                // b to c.
                if (i != 0 && i != own) nodes[i - 1]->SetNextSibling(nodes[i]);
            }
            nodes[0]->SetNextLast(nodes[static_cast<std::size_t>(own)]);
            EXPECT_EQ(Chain(nodes[0]), expected);
            EXPECT_EQ(nodes[static_cast<std::size_t>(own) - 1]->GetEBNFNode()->GetNextSibling(),
                      nodes[static_cast<std::size_t>(own)]->GetEBNFNode());
        }
    }
}

// These setters throw on null instead of clearing the link, unlike SetNextLast, which ignores it.
// CProduction_OPT refuses a null body already in its constructor.
TEST(TreeLinksTest, NullLinksAreInternalErrors)
{
    CGraphBuilder b;
    CProduction_T* t = b.Terminal("t", 4);
    struct SCase {
        const char* message;
        std::function<void()> call;
    };
    const SCase cases[] = {
        {"Internal error : parent is null", [&] { t->SetParent(nullptr); }},
        {"Internal error : child is null", [&] { t->SetFirstChild(nullptr); }},
        {"Internal error : child is null", [&] { t->AddChildLast(nullptr); }},
        {"Internal error : xpNextSibling is null", [&] { t->SetNextSibling(nullptr); }},
        {"Internal error : child is null", [&] { b.Make<CProduction_OPT>(nullptr, 0, nullptr); }},
    };
    for (const SCase& c : cases) {
        try {
            c.call();
            // Not FAIL, which would leave the test and skip the cases after it.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const CWhatErrorInternal& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// An alternatives node keeps its children side by side: each gets the parent and a place in the
// record list, but the nodes themselves stay unlinked, since a next-sibling link would make b the
// continuation of a.
TEST(TreeLinksTest, AddChildLastOnAlternativesLinksOnlyTheRecords)
{
    CGraphBuilder b;
    auto* alt = b.Make<CProduction_ALT>(0, nullptr);
    CProduction_T* first = b.Terminal("a", 4);
    CProduction_T* second = b.Terminal("b", 5);
    CProduction_T* third = b.Terminal("c", 6);
    alt->AddChildLast(first);
    alt->AddChildLast(second);
    alt->AddChildLast(third);
    EXPECT_EQ(third->GetParent(), alt);
    // No ! here: unlike AddAlt, AddChildLast does not leave the last flag set on these records.
    EXPECT_EQ(RecordChildren(alt), "a b c ");
    EXPECT_EQ(second->GetNextSibling(), nullptr);
    EXPECT_EQ(first->GetNextSibling(), nullptr);
}

// For an ordinary parent the child is taken alone: c arrives with tail behind it, and the link to
// tail is cut on node and record, so tail does not come in with it.
TEST(TreeLinksTest, AddChildLastLinksNodesAndCutsTheChildsOwnSiblings)
{
    CGraphBuilder b;
    auto* head = b.Head("P");
    CProduction_T* a = b.Terminal("a", 4);
    CProduction_T* c = b.Terminal("c", 5);
    CProduction_T* tail = b.Terminal("tail", 6);
    c->SetNextSibling(tail);
    head->AddChildLast(a);
    head->AddChildLast(c);
    EXPECT_EQ(Chain(head->GetFirstChild()), "a c ");
    EXPECT_EQ(c->GetEBNFNode()->GetNextSibling(), nullptr);
    EXPECT_EQ(c->GetEBNFNode()->GetParent(), head->GetEBNFNode());
}

TEST(TreeLinksTest, AlternativesAndBranchesListTheirChainsAsRecordChildren)
{
    CGraphBuilder b;
    auto* alt = b.Make<CProduction_ALT>(0, nullptr);
    CProduction* one = b.Chain({b.Terminal("a", 4), b.Terminal("b", 5)});
    one->SetSourcePosition(3);
    CProduction_T* two = b.Terminal("c", 6);
    two->SetSourcePosition(9);
    // Added against source order, 9 before 3, to keep the two orders apart: the records list the
    // chains as they were added, the walk over alt goes by position. The null alternative adds
    // nothing.
    alt->AddAlt(two);
    alt->AddAlt(one);
    alt->AddAlt(nullptr);
    EXPECT_EQ(alt->GetFirstChild(), nullptr);
    EXPECT_EQ(RecordChildren(alt), "c! a b! ") << "both chains' last records stay marked";
    std::string order;
    for (const auto& [position, first] : *alt) order += first->GetName();
    EXPECT_EQ(order, "ac") << "alternatives in source order";

    CProduction_T* clash = b.Terminal("d", 7);
    // Position 9 belongs to two. The refusal must come before any record is linked, or d would
    // show up among the children.
    clash->SetSourcePosition(9);
    try {
        alt->AddAlt(clash);
        FAIL() << "no error";
    } catch (const CWhatError& e) {
        EXPECT_STREQ(e.what(), "two alternatives at same position");
    }
    EXPECT_EQ(RecordChildren(alt), "c! a b! ");

    auto* branch = b.Make<CProduction_IF>(0, nullptr, "c");
    branch->SetIfBranch(b.Terminal("i", 4));
    // A missing else branch is allowed and adds no record; a later call can still supply one.
    branch->SetElseBranch(nullptr);
    branch->SetElseBranch(b.Terminal("e", 5));
    EXPECT_EQ(RecordChildren(branch), "i! e! ");
    EXPECT_EQ(branch->GetIfBranch()->GetName(), "i");
    EXPECT_EQ(branch->GetElseBranch()->GetName(), "e");
}

// The alternatives come back in source order whatever order they were added
// in, and a second one at a position already taken (first, middle or last)
// is refused and leaves the list as it was.
TEST(TreeLinksTest, AlternativesStayInSourceOrderAndRefuseATakenPosition)
{
    struct SCase {
        const char* added;  // names; each name's letter stands for its position
        char clash;         // a taken position added again
        const char* order;  // the walk's order afterwards
    };
    // The fdb row adds at 102, 100 and 98, the character codes of the letters, walks as bdf and
    // keeps its records as f! d! b!. The clashes hit the start, middle and end of the position
    // order.
    const SCase cases[] = {
        {"bdf", 'b', "bdf"}, {"bdf", 'd', "bdf"}, {"fdb", 'f', "bdf"},
        {"dbf", 'b', "bdf"}, {"fbd", 'd', "bdf"}, {"a", 'a', "a"},
    };
    for (const SCase& c : cases) {
        CGraphBuilder b;
        auto* alt = b.Make<CProduction_ALT>(0, nullptr);
        std::string expectedRecords;
        for (const char* name = c.added; *name != '\0'; ++name) {
            alt->AddAlt(b.Terminal(std::string(1, *name), 4, *name));
            expectedRecords += std::string(1, *name) + "! ";
        }
        auto walk = [&] {
            std::string order;
            for (const auto& [position, first] : *alt) {
                EXPECT_EQ(position, first->GetName()[0]) << c.added;
                order += first->GetName();
            }
            return order;
        };
        EXPECT_EQ(walk(), c.order) << c.added;
        EXPECT_THROW(alt->AddAlt(b.Terminal("x", 5, c.clash)), CWhatError) << c.added;
        EXPECT_EQ(walk(), c.order) << c.added << " after the clash at " << c.clash;
        EXPECT_EQ(RecordChildren(alt), expectedRecords) << c.added;
    }
}

// Each append links behind the child that is last now: after many
// alternatives, after a new first child and after a chain grown behind the
// last child by a link of its own.
TEST(TreeLinksTest, AppendedChainsGoBehindTheChildThatIsLastNow)
{
    CGraphBuilder b;
    auto* alt = b.Make<CProduction_ALT>(0, nullptr);
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "t" + std::to_string(i);
        // Every third chain, starting with t1, has two records and reads t1 t1x! in the expected
        // text, as only the end of a chain carries the mark.
        CProduction* chain = i % 3 == 1 ? b.Chain({b.Terminal(name, 4), b.Terminal(name + "x", 5)})
                                        : b.Terminal(name, 4);
        chain->SetSourcePosition(i);
        alt->AddAlt(chain);
        expected += name;
        if (i % 3 == 1) expected.append(" ").append(name).append("x");
        expected += "! ";
    }
    EXPECT_EQ(RecordChildren(alt), expected);
    CEBNFNode* record = alt->GetEBNFNode();
    int successors = 0;
    for (CEBNFNode* r = record->GetFirstChild(); r; r = r->GetNextSibling()) {
        EXPECT_EQ(r->GetParent(), record);
        // A successor continues its own chain. t1x counts, whereas t2 does not, though its record
        // follows t1x in the list.
        successors += r->GetIsSuccessor() ? 1 : 0;
    }
    EXPECT_EQ(successors, 100) << "only the second record of each two-record chain";

    // Each change moves the end of the list without an append: n replaces a and b, m comes to
    // stand behind b, or the list is emptied. A last child remembered from before would then send
    // c to the wrong place.
    const struct {
        const char* shape;
        std::function<void(CEBNFNode&)> change;  // on the record that has the children a b
        const char* children;                    // after c and d are appended
    } kCases[] = {
        {"first child set anew",
         [&](CEBNFNode& r) { r.SetFirstChild(b.Terminal("n", 6)->GetEBNFNode()); }, "n c! d! "},
        {"last child grown by a link",
         [&](CEBNFNode& r) {
             r.GetFirstChild()->GetNextSibling()->SetNextSibling(b.Terminal("m", 6)->GetEBNFNode());
         },
         "a! b! m c! d! "},
        {"links cleared", [](CEBNFNode& r) { r.ClearLinks(); }, "c! d! "},
    };
    // Appended to the record itself, and as alternatives, whose node
    // remembers the last child between appends.
    for (const bool asAlternatives : {false, true}) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(c.shape) + (asAlternatives ? ", as alternatives" : ""));
            auto* node = b.Make<CProduction_ALT>(0, nullptr);
            CEBNFNode& r = *node->GetEBNFNode();
            int32_t position = 0;
            const auto append = [&](const char* name, int32_t token) {
                CProduction_T* chain = b.Terminal(name, token);
                // Counted up first, so positions run from 1 and no two are alike, which AddAlt
                // would refuse.
                chain->SetSourcePosition(++position);
                if (!asAlternatives) return r.AddChildren(chain->GetEBNFNode());
                node->AddAlt(chain);
                return true;
            };
            ASSERT_TRUE(append("a", 4));
            ASSERT_TRUE(append("b", 5));
            c.change(r);
            // Two appends after the change: c has to find the true end, and d has to land behind
            // c.
            ASSERT_TRUE(append("c", 7));
            ASSERT_TRUE(append("d", 8));
            EXPECT_EQ(RecordChildren(node), c.children);
        }
    }
}

TEST(TreeLinksTest, AddAlternativeFillsTheDecisionTable)
{
    CGraphBuilder b;
    auto* alt = b.Make<CProduction_ALT>(0, nullptr);
    CProduction_T* one = b.Terminal("a", 4);
    CProduction_T* two = b.Terminal("b", 5);
    CBSet tokens;
    tokens.Add(4);
    tokens.Add(9);
    alt->AddAlternative(one, tokens);
    CBSet later;
    later.Add(9);
    alt->AddAlternative(two, later);
    alt->AddAlternative(one, CBSet());
    const auto& table = alt->GetTokenAlts();
    // Tokens 4 and 9 from the first set, with 9 then taken over by two, plus entry 2 from the
    // empty set.
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.at(4), one);
    EXPECT_EQ(table.at(9), two) << "a later entry replaces an earlier one";
    EXPECT_EQ(table.at(2), one) << "an empty set makes the EPS entry";
}

TEST(TreeLinksTest, BreadthFirstWalksChildrenBeforeSiblingsAndClimbsBack)
{
    CGraphBuilder b;
    CProduction_LINK* head = b.Head("P");
    CProduction_T* inner = b.Terminal("inner", 4);
    auto* opt = b.Make<CProduction_OPT>(inner, 0, nullptr);
    opt->SetName("opt");
    CProduction_T* after = b.Terminal("after", 5);
    head->SetFirstChild(b.Chain({opt, after}));
    // From inner, which has no next sibling, the walk can reach after just by climbing to opt, so
    // the parent links have to be set first.
    inner->SetParent(opt);
    opt->SetParent(head);
    after->SetParent(head);
    std::string walk;
    for (CProduction* node = head->GetBreadthFirstNext(); node; node = node->GetBreadthFirstNext())
        walk += node->GetName() + " ";
    EXPECT_EQ(walk, "opt inner after ");
    std::string records;
    for (CEBNFNode* r = head->GetEBNFNode()->GetBreadthFirstNext(); r; r = r->GetBreadthFirstNext())
        records += std::string(r->GetName()) + " ";
    EXPECT_EQ(records, "opt inner after ");
    // Without a sibling or a follow link there is nowhere to go on; GetNextNode does not climb by
    // parent links.
    EXPECT_EQ(inner->GetNextNode(), nullptr);
    inner->SetFollow(opt);
    EXPECT_EQ(inner->GetNextNode(), opt) << "a body's last node goes on at its loop";
}

TEST(TreeLinksTest, DetachFromTreeUnhooksTheOnlyChild)
{
    CGraphBuilder b;
    CProduction_LINK* head = b.Head("P");
    CProduction_T* only = b.Terminal("a", 4);
    head->SetFirstChild(only);
    only->DetachFromTree();  // no parent yet: nothing happens
    EXPECT_EQ(head->GetFirstChild(), only);
    only->SetParent(head);
    // Now that the parent is known, the link is cut on both sides: the head loses its child on
    // node and record, and the child its parent.
    only->DetachFromTree();
    EXPECT_EQ(head->GetFirstChild(), nullptr);
    EXPECT_EQ(head->GetEBNFNode()->GetFirstChild(), nullptr);
    EXPECT_EQ(only->GetParent(), nullptr);
}

TEST(TreeLinksTest, DeleteChildrenDeletesABodyChainOfLeaves)
{
    CGraphBuilder b;
    CProduction_LINK* head = b.Head("P");
    EXPECT_EQ(head->DeleteChildren(), 0);
    // Owned by the deletion from here on.
    head->SetFirstChild(new CProduction_T(0, head, "a", ENodeKind::T));
    head->GetFirstChild()->SetNextLast(new CProduction_T(0, head, "b", ENodeKind::T));
    head->GetFirstChild()->SetNextLast(new CProduction_T(0, head, "c", ENodeKind::T));
    EXPECT_EQ(head->DeleteChildren(), 3);
    EXPECT_EQ(head->GetFirstChild(), nullptr);
    EXPECT_EQ(head->GetEBNFNode()->GetFirstChild(), nullptr);
}

TEST(TreeLinksTest, DeleteChildrenStopsAtCallsAndEndsOnRecursiveGrammars)
{
    // Expr = "a" Expr { "b" Term } ;  Term = "c" ;  the graph has no parent
    // links yet, as right after the rule parser.
    CGraphBuilder b;
    CProduction_LINK* expr = b.Head("Expr");
    CProduction_LINK* term = b.Head("Term");
    CProduction_T* termBody = b.Terminal("c", 6);
    term->SetFirstChild(termBody);
    auto* selfCall = new CProduction_NT(1, expr, "Expr");
    // A call's first child is the head of the called production, here its own. A deletion that
    // followed it would come round to expr again without end.
    selfCall->SetFirstChild(expr);
    auto* termCall = new CProduction_NT(2, term, "Term");
    termCall->SetFirstChild(term);
    auto* loopBody = new CProduction_T(0, expr, "b", ENodeKind::T);
    loopBody->SetNextLast(termCall);
    auto* loop = new CProduction_OREP(loopBody, 0, expr, ENodeKind::OREP);
    auto* first = new CProduction_T(0, expr, "a", ENodeKind::T);
    first->SetNextLast(selfCall);
    first->SetNextLast(loop);
    expr->SetFirstChild(first);

    EXPECT_EQ(selfCall->DeleteChildren(), 0) << "a call owns no children";
    // Five nodes: a, the call of Expr, the loop, and inside the loop b and the call of Term. Both
    // heads and c are not counted.
    EXPECT_EQ(expr->DeleteChildren(), 5);
    EXPECT_EQ(expr->GetFirstChild(), nullptr);
    EXPECT_EQ(term->GetFirstChild(), termBody) << "the called production is untouched";
    // Reads from the node itself, which has to be still alive for that.
    EXPECT_EQ(termBody->GetName(), "c");
}

TEST(TreeLinksTest, BottomLeftChildNeverEntersACalledProduction)
{
    CGraphBuilder b;
    CProduction_LINK* callee = b.Head("Q");
    callee->SetFirstChild(b.Terminal("q", 4));
    CProduction_NT* call = b.Call(callee);
    auto* rep = b.Make<CProduction_REP>(call, 0, nullptr, ENodeKind::REP);
    // The descent stops at the call and returns it; q, the first node of Q, belongs to another
    // production.
    EXPECT_EQ(rep->GetBottomLeftChild(), call);
    EXPECT_EQ(call->GetBottomLeftChild(), nullptr);
    EXPECT_EQ(b.Terminal("t", 5)->GetBottomLeftChild(), nullptr);
}
