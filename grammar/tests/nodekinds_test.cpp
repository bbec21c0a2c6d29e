// The sixteen node kinds side by side: codes, defaults, analysis words after
// `ResetToDefault`, and the class factories of the two stored classes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "foundation/limits.h"
#include "foundation/whaterror.h"
#include "persistence/classfactory.h"
#include "tests/support/graph_builder.h"
#include "tests/support/language_guard.h"

namespace {
// These bits are already set after a reset for terminals, SKIP and ANY nodes, so their readiness
// does not depend on a walk over children.
constexpr uint32_t kTokenReady = ready::kAllNullable | ready::kNextSet;
// BREAK and EXIT also start with both FIRST bits set. Only the EXIT row adds `kNextSet`, so the
// two differ in their ready word although they share type code 11.
constexpr uint32_t kBreakReady = ready::kAllNullable | ready::kInnerFirst | ready::kSkipFirst;

// One row holds a recipe and the values expected from it. `make` is a function rather than a
// finished node, so each test can build the node in a fresh graph and nothing done to it carries
// over to another test.
struct SKindRow {
    const char* kind;
    std::function<CProduction*(CGraphBuilder&)> make;
    uint8_t type;
    bool isInclusion;
    uint32_t nullable;  // after ResetToDefault
    uint32_t ready;     // after ResetToDefault
};

// Kinds that wrap something need a child to be built with. Symbol 7 has no meaning beyond that, as
// the table checks only the wrapping node.
CProduction* Body(CGraphBuilder& b) { return b.Terminal("t", 7); }

// The type code alone does not identify a row. NT and INCL both answer 2 and are told apart by
// `IsInclusion`, and BREAK and EXIT both answer 11. Kinds that may match nothing whatever their
// body holds start with nullable 1 and ready 1. The others start with nullable 0.
const SKindRow kKinds[] = {
    {"plain", [](CGraphBuilder& b) { return b.Make<CProduction>(); }, 0, false, 0, 0},
    {"LINK", [](CGraphBuilder& b) { return b.Head("P"); }, 1, false, 0, 0},
    {"NT", [](CGraphBuilder& b) { return b.Call(b.Head("Q")); }, 2, false, 0, 0},
    {"INCL", [](CGraphBuilder& b) { return b.Make<CProduction_INCL>(0, b.Head("C"), "C"); }, 2,
     true, 0, 0},
    {"T", [](CGraphBuilder& b) { return b.Terminal("t", 9); }, 3, false, 0, kTokenReady},
    {"ALT", [](CGraphBuilder& b) { return b.Make<CProduction_ALT>(0, nullptr); }, 4, false, 0, 0},
    {"OPT", [](CGraphBuilder& b) { return b.Make<CProduction_OPT>(Body(b), 0, nullptr); }, 5, false,
     1, 1},
    {"OREP",
     [](CGraphBuilder& b) {
         return b.Make<CProduction_OREP>(Body(b), 0, nullptr, ENodeKind::OREP);
     },
     6, false, 1, 1},
    {"REP",
     [](CGraphBuilder& b) { return b.Make<CProduction_REP>(Body(b), 0, nullptr, ENodeKind::REP); },
     7, false, 0, 0},
    {"COUNT n=0",
     [](CGraphBuilder& b) {
         // With a minimum of 0 the body may be left out, so this node starts out nullable like OPT
         // and OREP.
         return b.Make<CProduction_COUNT>(Body(b), 0, nullptr, 0u, 3u, ENodeKind::COUNT);
     },
     8, false, 1, 1},
    {"COUNT n>0",
     [](CGraphBuilder& b) {
         // With a minimum of 2 the result depends on the body. The node therefore starts as not
         // nullable and not ready, just like REP.
         return b.Make<CProduction_COUNT>(Body(b), 0, nullptr, 2u, CProduction_COUNT::kNoMaximum,
                                          ENodeKind::COUNT);
     },
     8, false, 0, 0},
    {"COND", [](CGraphBuilder& b) { return b.Make<CProduction_COND>(Body(b), 0, nullptr, "x"); }, 9,
     false, 1, 1},
    {"SKIP",
     [](CGraphBuilder& b) { return b.Make<CProduction_SKIP>(0, nullptr, "", ENodeKind::SKIP); }, 10,
     false, 0, kTokenReady},
    {"BREAK",
     [](CGraphBuilder& b) { return b.Make<CProduction_BR>(0, nullptr, "BREAK", false, true); }, 11,
     false, 0, kBreakReady},
    {"EXIT",
     [](CGraphBuilder& b) { return b.Make<CProduction_BR>(0, nullptr, "EXIT", true, false); }, 11,
     false, 0, kBreakReady | ready::kNextSet},
    {"SEM", [](CGraphBuilder& b) { return b.Action("x = 1;"); }, 12, false, 1, 1},
    {"IF without ELSE",
     [](CGraphBuilder& b) {
         // Without an ELSE branch the whole node can be passed over when the condition fails, so
         // it is nullable from the start, whatever the IF branch contains.
         auto* node = b.Make<CProduction_IF>(0, nullptr, "c");
         node->SetIfBranch(Body(b));
         return node;
     },
     13, false, 1, 1},
    {"IF with ELSE",
     [](CGraphBuilder& b) {
         auto* node = b.Make<CProduction_IF>(0, nullptr, "c");
         node->SetIfBranch(Body(b));
         // Now one of two branches has to be taken, so nullability depends on their contents and
         // both words start at 0.
         node->SetElseBranch(b.Terminal("e", 8));
         return node;
     },
     13, false, 0, 0},
    {"ANY", [](CGraphBuilder& b) { return b.Make<CProduction_ANY>(0, nullptr, ""); }, 15, false, 0,
     kTokenReady},
};
}  // namespace

TEST(NodeKindsTest, CodesAndDefaultsOfEveryKind)
{
    for (const SKindRow& row : kKinds) {
        SCOPED_TRACE(row.kind);
        // The builder lives for one row only, so symbols, heads and links of one kind cannot
        // influence the next.
        CGraphBuilder b;
        CProduction* node = row.make(b);
        EXPECT_EQ(Code(node->GetType()), row.type);
        EXPECT_EQ(Code(node->GetEBNFNode()->GetType()), row.type);
        EXPECT_EQ(node->IsInclusion(), row.isInclusion);
        const auto words = node->GetAnalysisWords();
        // -1 stands for "no symbol" here. 0 would not do for that, because it is a different value
        // from the default.
        EXPECT_EQ(words.skipSym, -1);
        EXPECT_EQ(words.followSkipSym, -1);
        EXPECT_EQ(words.breakSym, -1);
        EXPECT_EQ(node->GetTreeIndex(), 0);
        // A new node is linked to nothing beside or after it, even when it was built around a
        // body.
        EXPECT_EQ(node->GetNextSibling(), nullptr);
        EXPECT_EQ(node->GetFollow(), nullptr);
        EXPECT_EQ(node->GetLoopCount(), 0u);
    }
}

TEST(NodeKindsTest, ResetToDefaultGivesEachKindItsOwnWords)
{
    for (const SKindRow& row : kKinds) {
        SCOPED_TRACE(row.kind);
        CGraphBuilder b;
        CProduction* node = row.make(b);
        // The reset has to replace the words, not add its defaults to them. If it only set bits,
        // the SEM row would still read 0xFF here instead of 1.
        node->SetIsReady(0xFF);  // leftovers of an earlier analysis
        node->SetNextIsReady(0xFF);
        node->ResetToDefault();
        const auto words = node->GetAnalysisWords();
        EXPECT_EQ(words.nullable, row.nullable);
        EXPECT_EQ(words.ready, row.ready);
        EXPECT_EQ(words.nextReady, 0u);
    }
}

TEST(NodeKindsTest, ResetToDefaultReachesTheWholeChainButNoCalledProduction)
{
    CGraphBuilder b;
    CProduction_LINK* callee = b.Head("Callee");
    CProduction_T* inCallee = b.Terminal("c", 5);
    callee->SetFirstChild(inCallee);
    CProduction_T* t = b.Terminal("a", 4);
    CProduction_NT* call = b.Call(callee);
    CProduction_SEM* sem = b.Action("x");
    b.Chain({t, call, sem});
    // `kRuleFirst` serves as a marker because none of the defaults expected below contains it. A
    // node that still shows it was not reached by the reset.
    for (CProduction* node : {static_cast<CProduction*>(t), static_cast<CProduction*>(call),
                              static_cast<CProduction*>(sem), static_cast<CProduction*>(callee),
                              static_cast<CProduction*>(inCallee)})
        node->SetIsReady(ready::kRuleFirst);
    // The walk starts at `t` and follows the siblings to `call` and `sem`. The call refers to
    // `callee` but does not lead the walk into it, so a rule that calls itself cannot send the
    // reset round in circles.
    t->ResetToDefault();
    EXPECT_EQ(t->GetAnalysisWords().ready, kTokenReady);
    EXPECT_EQ(call->GetAnalysisWords().ready, 0u);
    EXPECT_EQ(sem->GetAnalysisWords().ready, 1u);
    EXPECT_EQ(callee->GetAnalysisWords().ready, ready::kRuleFirst);
    EXPECT_EQ(inCallee->GetAnalysisWords().ready, ready::kRuleFirst);
    // The head's form resets its rule body instead of a next sibling.
    callee->ResetToDefault();
    EXPECT_EQ(callee->GetAnalysisWords().ready, 0u);
    EXPECT_EQ(inCallee->GetAnalysisWords().ready, kTokenReady);
}

// A single reset on the first node has to reach three kinds of substructure: the body of the
// repetition, both branches of the IF and the alternatives of the ALT.
TEST(NodeKindsTest, ResetToDefaultLeavesTheSetsAndResetsBodiesAndBranches)
{
    CGraphBuilder b;
    CProduction_T* inBody = b.Terminal("b", 4);
    auto* rep = b.Make<CProduction_REP>(inBody, 0, nullptr, ENodeKind::REP);
    CProduction_T* inElse = b.Terminal("e", 5);
    auto* branch = b.Make<CProduction_IF>(0, nullptr, "c");
    branch->SetIfBranch(b.Terminal("i", 6));
    branch->SetElseBranch(inElse);
    auto* alt = b.Make<CProduction_ALT>(0, nullptr);
    CProduction_SEM* alternative = b.Action("y", 12);
    alt->AddAlt(alternative);
    b.Chain({rep, branch, alt});
    rep->ResetToDefault();
    EXPECT_EQ(inBody->GetAnalysisWords().ready, kTokenReady);
    EXPECT_EQ(inElse->GetAnalysisWords().ready, kTokenReady);
    EXPECT_EQ(alternative->GetAnalysisWords().nullable, 1u);
    // Symbol 4 entered this set when the terminal was made. The reset clears analysis words only,
    // so the set does not have to be filled again.
    EXPECT_TRUE(inBody->GetStoredFirstSet().Contains(4)) << "the FIRST set stays";
}

TEST(NodeKindsTest, ResetToDefaultWalksAVeryLongChainWithoutDeepRecursion)
{
    constexpr int kLength = 50000;  // far beyond what a recursive walk of this stack survives
    CGraphBuilder b;
    CProduction_LINK* head = b.Head("Long");
    std::vector<CProduction_T*> nodes;
    nodes.reserve(kLength);
    for (int i = 0; i < kLength; ++i) nodes.push_back(b.Terminal("t", 4));
    // The bound `i + 1 < kLength` links node 49998 to node 49999 and stops there, so the last node
    // keeps its null sibling and ends the walk.
    for (int i = 0; i + 1 < kLength; ++i) nodes[i]->SetNextSibling(nodes[i + 1]);
    head->SetFirstChild(nodes.front());
    head->ResetToDefault();
    // Checking the last node and one in the middle shows that the walk ran to the end and did not
    // stop early.
    EXPECT_EQ(nodes.back()->GetAnalysisWords().ready, kTokenReady);
    EXPECT_EQ(nodes[kLength / 2]->GetAnalysisWords().ready, kTokenReady);
}

TEST(NodeKindsTest, TooDeeplyNestedStructuresAreRefusedWithTheLimit)
{
    CGraphBuilder b;
    CProduction* inner = b.Terminal("t", 4);
    // With `<=` the loop wraps the terminal in `kMaxGraphNesting` + 1 OPT nodes. Unlike a long
    // sibling chain, nesting goes down one level per body, and this depth is what the limit
    // bounds.
    for (int i = 0; i <= limits::kMaxGraphNesting; ++i)
        inner = b.Make<CProduction_OPT>(inner, 0, nullptr);
    CProduction_LINK* head = b.Head("Deep");
    head->SetFirstChild(inner);
    try {
        head->ResetToDefault();
        // `FAIL` records the failure and returns from the test. It does not throw, so the handler
        // below cannot swallow it.
        FAIL() << "no limit error";
    } catch (const CWhatError& e) {
        // Only the part with the number is compared, which leaves the rest of the message free to
        // change.
        EXPECT_NE(std::string(e.what()).find("(limit is " +
                                             std::to_string(limits::kMaxGraphNesting) + ")"),
                  std::string::npos)
            << e.what();
    }
    // One level less fits; the failed walk left no depth behind.
    CGraphBuilder fits;
    CProduction* body = fits.Terminal("t", 4);
    // This loop makes `kMaxGraphNesting` - 1 wrappers, so together with the terminal there are
    // exactly `kMaxGraphNesting` nodes under the head.
    for (int i = 0; i + 1 < limits::kMaxGraphNesting; ++i)
        body = fits.Make<CProduction_OPT>(body, 0, nullptr);
    CProduction_LINK* shallow = fits.Head("Fits");
    shallow->SetFirstChild(body);
    EXPECT_NO_THROW(shallow->ResetToDefault());
}

TEST(NodeKindsTest, PlainFactoryMakesOnlyPlainNodesAndHeadsHaveTheirOwn)
{
    const dynamic::CFactory<CProduction> plain;
    // A factory for one class answers null for any other class name, and the comparison is
    // case-sensitive. Callers have to check the result before using it.
    EXPECT_EQ(plain.Create("CProduction_LINK"), nullptr);
    EXPECT_EQ(plain.Create("cproduction"), nullptr);
    auto node = plain.Create("CProduction");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(static_cast<CProduction*>(node.get())->GetType(), ENodeKind::Plain);
    EXPECT_EQ(node->GetClassVersion(), 2);

    // This lookup goes by name across classes, so it finds the head class that the plain factory
    // refused. Each class carries its own version number, 3 here against 2 for plain nodes.
    auto head = dynamic::CreateObject("CProduction_LINK");
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(head->GetClassName(), "CProduction_LINK");
    EXPECT_EQ(head->GetClassVersion(), 3);
    EXPECT_EQ(static_cast<CProduction*>(head.get())->GetType(), ENodeKind::Link);
}

TEST(NodeKindsTest, NamesOfNodesAndTheirTreeRecords)
{
    CGraphBuilder b;
    auto* node = b.Make<CProduction>();
    node->SetName("x");
    EXPECT_EQ(node->GetName(), "x");
    EXPECT_EQ(node->GetEBNFNode()->GetName(), "x");
    // A plain node has no separate generated name. The setter has no effect and the getter answers
    // the ordinary name.
    node->SetGenName("ignored");
    EXPECT_EQ(node->GetGenName(), "x");
    EXPECT_STREQ(node->GetGenNamePtr(), "x");

    CProduction_T* t = b.Terminal("tok", 4);
    // A terminal stores both names side by side, so setting the generated one leaves the grammar's
    // name alone.
    t->SetGenName("tok_T0_of_P");
    EXPECT_EQ(t->GetGenName(), "tok_T0_of_P");
    EXPECT_EQ(t->GetName(), "tok");

    auto* skip = b.Make<CProduction_SKIP>(0, nullptr, "SKIP12", ENodeKind::SKIP);
    // A SKIP keeps the name given at construction, and a head below answers its rule name. For
    // both, a later `SetGenName` is without effect.
    skip->SetGenName("other");
    EXPECT_EQ(skip->GetGenName(), "SKIP12");

    CProduction_LINK* head = b.Head("P", "a b");
    head->SetGenName("other");
    EXPECT_EQ(head->GetGenName(), "P");
    EXPECT_EQ(head->GetEBNFNode()->GetName(), "P");
    EXPECT_EQ(head->GetEBNFNode()->GetType(), ENodeKind::Link);
}

TEST(NodeKindsTest, InclusionDisplayNameFollowsTheLanguageAtItsMaking)
{
    CLanguageGuard language;
    CGraphBuilder b;
    CProduction_LINK* comment = b.Head("Comment");
    auto* english = b.Make<CProduction_INCL>(0, comment, "Comment");
    SetCurrentLanguage(ELanguage::German);
    auto* german = b.Make<CProduction_INCL>(0, comment, "Comment");
    // The language is switched back before the names are read. The second node still answers the
    // German text, so the text is fixed at construction and not looked up on each call.
    SetCurrentLanguage(ELanguage::English);
    EXPECT_EQ(english->GetGenName(), "--- Inclusion");
    EXPECT_EQ(german->GetGenName(), "--- Einschluss");
    EXPECT_EQ(german->GetName(), "Comment");
    EXPECT_EQ(german->GetFirstChild(), comment);
    EXPECT_EQ(german->GetEBNFNode()->GetFirstChild(), nullptr) << "no child in the tree";
}

TEST(NodeKindsTest, SymbolsOfTerminalsSkipsAndInclusions)
{
    CGraphBuilder b;
    CProduction_T* t = b.Terminal("t", 5);
    EXPECT_TRUE(t->IsSym(5));
    // 261 is 256 + 5, so its low byte equals 5. A comparison of single bytes would wrongly match.
    EXPECT_FALSE(t->IsSym(261)) << "all 32 bits are compared";
    EXPECT_TRUE(t->GetStoredFirstSet().Contains(5));

    auto* skip = b.Make<CProduction_SKIP>(0, nullptr, "", ENodeKind::SKIP);
    skip->SetSym(12);
    EXPECT_EQ(skip->GetSym(), 12);
    // Unlike a terminal, a SKIP does not put its symbol into its FIRST set. It still answers ready
    // for both FIRST bits, so "ready" must not be read as "not empty".
    EXPECT_TRUE(skip->GetStoredFirstSet().IsEmpty());
    EXPECT_TRUE(skip->GetIsReady(ready::kInnerFirst));
    EXPECT_TRUE(skip->GetIsReady(ready::kSkipFirst));

    CProduction_LINK* head = b.Head("Comment");
    head->SetSym(3);
    auto* incl = b.Make<CProduction_INCL>(0, head, "Comment");
    // The 99 is not what the getter answers afterwards, because an inclusion takes its number from
    // the head it refers to.
    incl->SetSym(99);
    EXPECT_EQ(incl->GetSym(), 3) << "an inclusion answers its head's number";
}
