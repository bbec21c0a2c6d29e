// The child chains of every node kind, as the analysis visitors walk them:
// which chains, in which order, and none where a kind holds no chain of its
// own (a call's first child is the called head).
#include "grammar/childchains.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "grammar/chainwalk.h"
#include "tests/support/graph_builder.h"

namespace {

// The names of the first nodes of the chains visited, "a|b".
std::string Chains(CProduction* node)
{
    std::string names;
    ForEachChildChain(
        node, [&](CProduction* chain) { names += (names.empty() ? "" : "|") + chain->GetName(); });
    return names;
}

struct SChainRow {
    const char* kind;
    std::function<CProduction*(CGraphBuilder&)> make;
    const char* chains;
};

const SChainRow kRows[] = {
    {"head",
     [](CGraphBuilder& b) {
         CProduction_LINK* head = b.Head("P");
         head->SetFirstChild(b.Terminal("body", 1));
         return head;
     },
     ""},
    {"call", [](CGraphBuilder& b) { return b.Call(b.Head("Q")); }, ""},
    {"inclusion", [](CGraphBuilder& b) { return b.Make<CProduction_INCL>(0, b.Head("C"), "C"); },
     ""},
    {"terminal", [](CGraphBuilder& b) { return b.Terminal("t", 1); }, ""},
    {"alternatives by source position",
     [](CGraphBuilder& b) {
         auto* node = b.Make<CProduction_ALT>(0, nullptr);
         node->AddAlt(b.Terminal("third", 3, 30));
         node->AddAlt(b.Terminal("first", 1, 10));
         node->AddAlt(b.Chain({b.Terminal("second", 2, 20), b.Terminal("more", 4, 21)}));
         return node;
     },
     "first|second|third"},
    {"option",
     [](CGraphBuilder& b) { return b.Make<CProduction_OPT>(b.Terminal("o", 1), 0, nullptr); }, "o"},
    {"optional repetition",
     [](CGraphBuilder& b) {
         return b.Make<CProduction_OREP>(b.Terminal("r", 1), 0, nullptr, ENodeKind::OREP);
     },
     "r"},
    {"repetition",
     [](CGraphBuilder& b) {
         return b.Make<CProduction_REP>(b.Terminal("r", 1), 0, nullptr, ENodeKind::REP);
     },
     "r"},
    {"counted repetition",
     [](CGraphBuilder& b) {
         return b.Make<CProduction_COUNT>(b.Terminal("c", 1), 0, nullptr, 1u, 2u, ENodeKind::COUNT);
     },
     "c"},
    {"WHILE",
     [](CGraphBuilder& b) { return b.Make<CProduction_COND>(b.Terminal("w", 1), 0, nullptr, "x"); },
     "w"},
    {"IF without ELSE",
     [](CGraphBuilder& b) {
         auto* node = b.Make<CProduction_IF>(0, nullptr, "c");
         node->SetIfBranch(b.Terminal("then", 1));
         return node;
     },
     "then"},
    {"IF with ELSE",
     [](CGraphBuilder& b) {
         auto* node = b.Make<CProduction_IF>(0, nullptr, "c");
         node->SetIfBranch(b.Terminal("then", 1));
         node->SetElseBranch(b.Terminal("else", 2));
         return node;
     },
     "then|else"},
    {"action", [](CGraphBuilder& b) { return b.Action("x = 1;"); }, ""},
    {"BREAK",
     [](CGraphBuilder& b) { return b.Make<CProduction_BR>(0, nullptr, "BREAK", false, true); }, ""},
    {"SKIP",
     [](CGraphBuilder& b) { return b.Make<CProduction_SKIP>(0, nullptr, "", ENodeKind::SKIP); },
     ""},
    {"ANY", [](CGraphBuilder& b) { return b.Make<CProduction_ANY>(0, nullptr, ""); }, ""},
};

TEST(ChildChainsTest, EachKindGivesItsChainsInOrder)
{
    for (const SChainRow& row : kRows) {
        SCOPED_TRACE(row.kind);
        CGraphBuilder b;
        EXPECT_EQ(Chains(row.make(b)), row.chains);
    }
}

// Every structure kind that holds chains has a word for the sub-node names
// the analysis generates; the kinds without chains but terminals and calls
// have none.
TEST(ChildChainsTest, KindsWithChainsNameTheirSubNodes)
{
    for (ENodeKind kind : {ENodeKind::ALT, ENodeKind::OPT, ENodeKind::OREP, ENodeKind::REP,
                           ENodeKind::COUNT, ENodeKind::COND, ENodeKind::IF}) {
        ASSERT_NE(NodeKindNames(kind).subNode, nullptr) << NodeKindNames(kind).name;
    }
    for (ENodeKind kind : {ENodeKind::Link, ENodeKind::SKIP, ENodeKind::BR, ENodeKind::ANY})
        EXPECT_EQ(NodeKindNames(kind).subNode, nullptr) << NodeKindNames(kind).name;
}

// Backward walks of chains share one buffer per thread: a walk nested in
// another, also one that an exception ends, must see its own nodes only and
// leave the outer walk's nodes as they were.
struct SChains {
    CProduction* outer;
    CProduction* inner;
};

SChains MakeChains(CGraphBuilder& b)
{
    CProduction* outer = b.Chain({b.Terminal("a", 1), b.Terminal("b", 2), b.Terminal("c", 3)});
    CProduction* inner = b.Chain({b.Terminal("x", 4), b.Terminal("y", 5)});
    return {outer, inner};
}

TEST(BackwardChainTest, NestedWalksSeeTheirOwnNodesLastFirst)
{
    CGraphBuilder b;
    const SChains chains = MakeChains(b);
    std::string order;
    CBackwardChain(chains.outer).ForEach([&](CProduction& node) {
        order += node.GetName();
        // A nested walk at every node, some of them ended by an exception.
        try {
            CBackwardChain(chains.inner).ForEach([&](CProduction& inner) {
                order += inner.GetName();
                if (node.GetName() == "b") throw std::runtime_error("stop");
            });
        } catch (const std::runtime_error&) {
            order += "!";
        }
        order += ";";
    });
    EXPECT_EQ(order, "cyx;by!;ayx;");
}

}  // namespace
