// The analysis operations of single node kinds: break classification, skip
// symbols and their conflicts, skip and any-token sets, production calls,
// the left-recursion guard, the decision table and the internal errors.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/language.h"
#include "foundation/mverrordata.h"
#include "foundation/whaterror.h"
#include "grammar/chainanswers.h"
#include "runtime/message.h"
#include "tests/support/analysis_driver.h"
#include "tests/support/bset_dump.h"
#include "tests/support/graph_builder.h"
#include "tests/support/graph_dump.h"
#include "tests/support/language_guard.h"

namespace {
// Builds a BREAK or EXIT node from its symbol alone: kTokenBreak is the one symbol that makes a
// BREAK, and the last constructor argument is false for kTokenExitErr alone. The node gets no head
// and no loop, so a test that asks for a break set must call SetLoop itself.
CProduction_BR* Jump(CGraphBuilder& b, int32_t symbol, int32_t position = 0)
{
    const bool isExit = symbol != morva::kTokenBreak;
    auto* node = b.Make<CProduction_BR>(position, nullptr, isExit ? "EXIT" : "BREAK", isExit,
                                        symbol != morva::kTokenExitErr);
    node->SetSym(symbol);
    return node;
}

// Gives the node the same number twice, as its own symbol and as its skip symbol. The skip symbol
// is what GetSkipSym answers and what competing nodes are compared by; the symbol alone would not
// put it there.
CProduction_SKIP* Skip(CGraphBuilder& b, int32_t symbol, CProduction_LINK* head,
                       int32_t position = 0)
{
    auto* node =
        b.Make<CProduction_SKIP>(position, head, "SKIP" + std::to_string(symbol), ENodeKind::SKIP);
    node->SetSym(symbol);
    node->SetSkipSym(symbol);
    return node;
}

// The stored FIRST set is not filled here. A test either unites tokens into it by hand or hands
// the full token set to the analysis driver.
CProduction_ANY* Any(CGraphBuilder& b, int32_t symbol, CProduction_LINK* head, int32_t position = 0)
{
    auto* node = b.Make<CProduction_ANY>(position, head, "ANY" + std::to_string(symbol));
    node->SetSym(symbol);
    return node;
}

// ---- break classification ----

struct SBreakCase {
    const char* name;
    // What follows the node asked: alternatives, each a chain of items
    // (0: a terminal, else a jump with that symbol); one alternative is a plain chain.
    std::vector<std::vector<int32_t>> alternatives;
    // The symbol GetBreakSym must answer, or -1 when the search reaches no jump.
    int32_t expected;
};

// The answer is a ranking, not the first jump found: the first two cases hold the same pair in
// both orders and both expect 6.
TEST(BreakAnalysisTest, CompBreakTakesBreakBeforeExitOkBeforeExit)
{
    // Two cases traced: {{5}, {4}} reaches both exits and answers 4, although 5 stands first; {{0,
    // 6}} stops at the terminal, so the jump with symbol 6 behind it is not seen and the answer
    // stays -1.
    const SBreakCase cases[] = {
        {"exit ok and break", {{4}, {6}}, 6},   {"break and exit ok", {{6}, {4}}, 6},
        {"exit ok and exit", {{5}, {4}}, 4},    {"exit alone", {{5}}, 5},
        {"terminal, then break", {{0, 6}}, -1}, {"no break node", {{0, 0}}, -1},
    };
    for (const SBreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGraphBuilder b;
        int32_t position = 0;
        // Captures the position counter by reference, so positions keep rising across the
        // alternatives of a case. The first item becomes the chain and later ones are appended at
        // its end; an empty item list would give a null chain.
        auto chainOf = [&](const std::vector<int32_t>& items) {
            CProduction* chain = nullptr;
            for (int32_t symbol : items) {
                CProduction* node = symbol == 0
                                        ? static_cast<CProduction*>(b.Terminal("t", 20, ++position))
                                        : Jump(b, symbol, ++position);
                if (chain == nullptr)
                    chain = node;
                else
                    chain->SetNextLast(node);
            }
            return chain;
        };
        CProduction* after = nullptr;
        // A single alternative is linked directly, without an alternation around it, so the plain
        // chain walk is covered as well as the walk into alternatives.
        if (c.alternatives.size() == 1) {
            after = chainOf(c.alternatives[0]);
        } else {
            auto* alt = b.Make<CProduction_ALT>(++position, nullptr);
            for (const auto& items : c.alternatives) alt->AddAlt(chainOf(items));
            after = alt;
        }
        // The question is put to this node and not to the jumps' own node: being nullable, it lets
        // the search pass on to what follows, and the result must come back to it.
        auto* first = b.Action("x");  // a plain nullable node in front
        first->SetNextLast(after);
        first->CompBreak();
        EXPECT_EQ(first->GetBreakSym(), c.expected);
    }
}

TEST(BreakAnalysisTest, DirectBreaksAndTheSetAfterTheLoop)
{
    CGraphBuilder b;
    CProduction_BR* brk = Jump(b, morva::kTokenBreak);
    EXPECT_TRUE(brk->HasDirectBreak(6, 3)) << "the depth does not matter to the break itself";
    EXPECT_FALSE(brk->HasDirectBreak(4, 0));

    // ( ( BREAK )* )+ : the inner loop's BREAK is not direct for the outer one.
    auto* inner = b.Make<CProduction_OREP>(brk, 1, nullptr, ENodeKind::OREP);
    // Both loops share the one jump: the outer loop reaches it solely through the inner one. That
    // is why the same question, symbol 6 at depth 0, is answered yes by the inner loop and no by
    // the outer.
    auto* outer = b.Make<CProduction_REP>(inner, 2, nullptr, ENodeKind::REP);
    // The constructors do not tell the jump which loop it leaves. GetBreakSet is asked below for
    // what follows that loop, so the link has to be set first.
    brk->SetLoop(inner);
    EXPECT_TRUE(inner->HasDirectBreak(6, 0));
    EXPECT_FALSE(outer->HasDirectBreak(6, 0));

    // The inner loop ends the rule body: after it comes the end, EPS.
    CProduction_LINK* head = b.Head("R");
    head->SetFirstChild(inner);
    EXPECT_EQ(DumpBSet(brk->GetBreakSet()), "{2}");
    // The exit gets the same loop as the break, so the empty set comes from its kind and not from
    // a missing loop.
    CProduction_BR* exit = Jump(b, morva::kTokenExitOk);
    exit->SetLoop(inner);
    EXPECT_EQ(DumpBSet(exit->GetBreakSet()), "{}") << "an exit leaves no loop";

    // With a terminal after the loop the break set is that terminal's FIRST.
    inner->SetNextLast(b.Terminal("t", 21));
    // The graph changed after the first question, when the answer was {2}. Now {21} is expected,
    // so EPS must be gone as well as the terminal added.
    EXPECT_EQ(DumpBSet(brk->GetBreakSet()), "{21}");
}

// ---- skip symbols ----

// While a pass keeps the break answers, every node answers what it answers
// without one, however many answers the pass holds and whichever node is
// asked first: thousands of kept answers, asked back to front and again front
// to back, with the break kinds and loop depths mixed along one long chain.
TEST(BreakAnalysisTest, KeptBreakAnswersAreTheWalksAnswers)
{
    CGraphBuilder b;
    std::vector<CProduction*> nodes;
    int32_t position = 0;
    // Links from the last node added instead of from the first, so building the long chain does
    // not have to run over all earlier nodes at each step.
    auto append = [&](CProduction* node) {
        if (!nodes.empty()) nodes.back()->SetNextLast(node);
        nodes.push_back(node);
    };
    const int32_t jumps[] = {morva::kTokenBreak, morva::kTokenExitOk, morva::kTokenExitErr};
    // Each segment appends two nodes, a nullable action and one node chosen by the segment number,
    // which makes 3000 nodes to ask.
    for (int segment = 0; segment < 1500; ++segment) {
        append(b.Action("x", ++position));
        switch (segment % 5) {
        case 0:
            append(b.Terminal("t", 20, ++position));
            break;
        case 1:
        case 2:
            // Since 5 and 3 share no factor, the three jump kinds all turn up here: segment 1
            // takes index 1, segment 2 takes index 2 and segment 6 takes index 0.
            append(Jump(b, jumps[segment % 3], ++position));
            break;
        case 3: {
            auto* alt = b.Make<CProduction_ALT>(++position, nullptr);
            // The group number picks the kind, so it changes from one group of five to the next:
            // segment 3 gives 3 / 5 = 0, a BREAK, and segment 8 gives 1, an EXIT with
            // kTokenExitOk.
            alt->AddAlt(Jump(b, jumps[(segment / 5) % 3], ++position));
            alt->AddAlt(b.Terminal("u", 21, ++position));
            append(alt);
            break;
        }
        default: {
            // A loop's body counts for a walk outside every loop only.
            CProduction_BR* jump = Jump(b, jumps[(segment / 5) % 3], ++position);
            // The loop takes its body in the constructor, so the jump exists first and learns its
            // loop afterwards.
            auto* loop = b.Make<CProduction_OREP>(jump, ++position, nullptr, ENodeKind::OREP);
            jump->SetLoop(loop);
            append(loop);
            break;
        }
        }
    }
    // A token or a jump ends the walk, so each node's answer is its segment's.
    std::vector<std::vector<char>> plain;
    // These reference answers must be taken before the pass object below exists; otherwise kept
    // answers would be compared with kept answers. A row has six columns: for each symbol in the
    // order of the jumps array, depth 0 and then depth 1.
    for (CProduction* node : nodes) {
        std::vector<char>& row = plain.emplace_back();
        for (const int32_t symbol : jumps)
            for (const int32_t depth : {0, 1})
                row.push_back(node->HasDirectBreak(symbol, depth) ? 1 : 0);
    }
    int yes = 0;
    for (const auto& row : plain)
        for (const char answer : row) yes += answer;
    // Together with the next check this makes sure that the reference holds both yes and no. With
    // one constant answer, a pass that mixed up its nodes would still compare equal. The factor 6
    // is three symbols times two depths.
    EXPECT_GT(yes, 0);
    EXPECT_LT(yes, static_cast<int>(plain.size() * 6));
    int depthTells = 0;  // answers that a loop's depth changes
    // Steps over the columns in pairs, since neighbours at 0 and 1, 2 and 3, 4 and 5 differ in
    // depth alone. At least one pair must differ, or a pass that ignored the depth when keeping
    // answers would go unnoticed.
    for (const auto& row : plain)
        for (std::size_t column = 0; column < row.size(); column += 2)
            depthTells += row[column] != row[column + 1];
    EXPECT_GT(depthTells, 0);

    // Lives to the end of the test, so the second direction runs against the answers kept during
    // the first.
    const CChainAnswersPass pass;
    // Back to front comes first: a node is then asked when the nodes after it have already been
    // asked, so its answer can build on kept ones.
    for (const bool backwards : {true, false}) {
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            // With 3000 nodes, k = 0 gives index 2999 going backwards and index 0 going forwards.
            const std::size_t i = backwards ? nodes.size() - 1 - k : k;
            std::size_t column = 0;
            for (const int32_t symbol : jumps) {
                for (const int32_t depth : {0, 1}) {
                    // An assertion rather than an expectation: one wrong kept answer may spoil
                    // many others, and a direction makes 18000 comparisons, so the first mismatch
                    // ends the test.
                    ASSERT_EQ(nodes[i]->HasDirectBreak(symbol, depth), plain[i][column] != 0)
                        << "node " << i << ", symbol " << symbol << ", depth " << depth
                        << (backwards ? ", back to front" : ", front to back");
                    ++column;
                }
            }
        }
    }
}

TEST(SkipAnalysisTest, CompetingSkipsGiveOneDiagnosticAndKeepTheFirstSymbol)
{
    CLanguageGuard language;
    // The message text is compared below and depends on the current language, so the language is
    // fixed before anything can be reported.
    SetCurrentLanguage(ELanguage::English);
    CGraphBuilder b;
    CProduction_LINK* head = b.Head("Rule");
    // Rule ::= ( SKIP7 | SKIP8 ) x
    auto* alt = b.Make<CProduction_ALT>(33, head);
    alt->AddAlt(Skip(b, 7, head, 34));
    alt->AddAlt(Skip(b, 8, head, 40));
    head->SetFirstChild(b.Chain({alt, b.Terminal("x", 20, 45, head)}));

    CMVErrorData diagnostics;
    CAnalysisDriver driver({head});
    // The symbols are computed on a graph whose links and nullability are in place, so these two
    // steps come before the passes.
    driver.PrepareGraph();
    driver.Nullability();
    // The conflict is still in the graph on each pass, yet the count checked below must be one:
    // repeating the computation must not repeat the diagnostic.
    for (int pass = 0; pass < 3; ++pass) {
        bool changed = false;
        head->CompSkipSym(changed, &diagnostics);
    }
    // Must hold before the error at index 0 is read.
    ASSERT_EQ(diagnostics.GetErrorCount(), 1);
    const CMVError& error = diagnostics.GetError(0);
    EXPECT_EQ(error.GetErrorString(), " contains competing SKIP nodes");
    EXPECT_EQ(error.GetRulename(), "Rule");
    EXPECT_EQ(error.GetStartPos(), 33);
    EXPECT_EQ(error.GetEndPos(), 33);
    EXPECT_EQ(error.GetField(), 2);
    EXPECT_EQ(error.GetPage(), 5);
    EXPECT_EQ(error.GetDgnLevel(), 1);
    EXPECT_EQ(alt->GetSkipSym(), 7) << "the first symbol stays";
    EXPECT_EQ(head->GetSkipSym(), 7);
}

// The rule of SetSkipSym: a node without a symbol takes what it is given, and a node that holds
// one answers false to anything else and keeps its own. Holding 7, it refuses 8 and also -1, so a
// symbol cannot be cleared this way; 7 again is accepted.
TEST(SkipAnalysisTest, SetSkipSymRefusesOnlyAnotherSymbol)
{
    CGraphBuilder b;
    auto* free = b.Action("x");
    EXPECT_TRUE(free->SetSkipSym(-1));
    auto* held = b.Action("y");
    ASSERT_TRUE(held->SetSkipSym(7));
    EXPECT_FALSE(held->SetSkipSym(-1));
    EXPECT_FALSE(held->SetSkipSym(8));
    EXPECT_TRUE(held->SetSkipSym(7));
    EXPECT_EQ(held->GetSkipSym(), 7);
    EXPECT_TRUE(b.Terminal("t", 20)->SetSkipSym(7)) << "a terminal accepts and keeps nothing";
}

TEST(SkipAnalysisTest, SkipNodesAddNothingToFirstSets)
{
    CGraphBuilder b;
    CProduction_SKIP* skip = Skip(b, 9, nullptr);
    EXPECT_EQ(DumpBSet(skip->GetStoredFirstSet()), "{}") << "SetSym adds nothing";
    CBSet set;
    CProdVisitedSet visited;
    // One set is used for all masks and never emptied, so a token added under any of them would
    // make the check fail from there on.
    for (uint16_t mask : {ready::kRuleFirst, ready::kInnerFirst, ready::kAll}) {
        skip->CompNTFirstSet(set, visited, mask);
        EXPECT_TRUE(set.IsEmpty()) << mask;
    }
}

// ---- any-token nodes ----

TEST(AnyAnalysisTest, AnySetGoesIntoFirstWalksExceptForMask64)
{
    CGraphBuilder b;
    CProduction_ANY* any = Any(b, 9, nullptr);
    // Filled by hand, with no analysis run, so the rows below depend on the mask alone.
    any->FirstSetUnite(MakeBSet({20, 21, 22}));
    const struct {
        uint16_t mask;
        const char* expected;
    } rows[] = {{ready::kSkipFollow, "{}"},
                {ready::kRuleFirst, "{20 21 22}"},
                {ready::kInnerFirst, "{20 21 22}"},
                {ready::kSkipFirst, "{20 21 22}"},
                {ready::kAll, "{20 21 22}"}};
    for (const auto& row : rows) {
        // Fresh sets for each row: tokens left from the row before would hide an empty result, and
        // a node already marked as visited might not be walked again.
        CBSet set;
        CProdVisitedSet visited;
        any->CompNTFirstSet(set, visited, row.mask);
        EXPECT_EQ(DumpBSet(set), row.expected) << row.mask;
    }
}

TEST(AnyAnalysisTest, CompAnySetWithoutFlagAtTheEndRemovesBothFollowSets)
{
    CGraphBuilder b;
    CProduction_LINK* head = b.Head("R");
    CProduction_ANY* any = Any(b, 9, head);
    head->SetFirstChild(b.Chain({b.Terminal("a", 20, 1, head), any}));
    // The second argument is the full set of tokens from which an any-token node starts before
    // others are taken away.
    CAnalysisDriver driver({head}, MakeBSet({20, 21, 22, 23, 24}));
    driver.PrepareGraph();
    driver.Nullability();
    // The FOLLOW step is not run; the two sets are planted with different tokens, so the result
    // shows which of them was subtracted.
    head->FollowSetUnite(MakeBSet({21}));
    head->UnitedFollowSetUnite(MakeBSet({23}));

    // With the flag true nothing is subtracted, although the node ends its rule and both follow
    // sets are filled.
    any->CompAnySet(true);
    EXPECT_EQ(DumpBSet(any->GetStoredFirstSet()), "{20 21 22 23 24}") << "the flag only passes on";
    // Asked at the head this time, so the call has to find the node along the chain. From {20 21
    // 22 23 24} go 21 (FOLLOW) and 23 (united FOLLOW). Token 20 stays: it stands before the node
    // and does not compete with it.
    head->CompAnySet(false);
    EXPECT_EQ(DumpBSet(any->GetStoredFirstSet()), "{20 22 24}");
}

TEST(AnyAnalysisTest, AnyThatBeginsAnAlternativeGivesUpTheOtherAlternativesTokens)
{
    CGraphBuilder b;
    CProduction_LINK* head = b.Head("R");
    // R ::= ( a | ANY b | c ) d
    auto* alt = b.Make<CProduction_ALT>(1, head);
    CProduction_ANY* any = Any(b, 9, head, 3);
    alt->AddAlt(b.Terminal("a", 20, 2, head));
    alt->AddAlt(b.Chain({any, b.Terminal("b", 21, 4, head)}));
    alt->AddAlt(b.Terminal("c", 22, 5, head));
    head->SetFirstChild(b.Chain({alt, b.Terminal("d", 23, 6, head)}));
    CAnalysisDriver driver({head}, MakeBSet({20, 21, 22, 23, 24}));
    driver.Run();
    // From the five tokens go 20 and 22, which begin the other alternatives. Token 21 stays
    // although b comes right after the node, and so does 23 behind the alternation: neither offers
    // another choice at the point where the alternation decides.
    EXPECT_EQ(DumpBSet(any->GetStoredFirstSet()), "{21 23 24}");
    EXPECT_TRUE(alt->ExpectingAny());
}

// ---- production calls ----

// R ::= x Q ; Q ::= q : a call whose callee is or is not final yet.
TEST(CallAnalysisTest, FirstIsCopiedFromAFinalHeadAndWalkedOtherwise)
{
    CGraphBuilder b;
    CProduction_LINK* callee = b.Head("Q");
    callee->SetFirstChild(b.Terminal("q", 30, 1, callee));
    CProduction_NT* call = b.Call(callee, 2);

    CBSet walked;
    CProdVisitedSet visited;
    // The callee has no ready bit yet, so the walk enters its body and finds 30 there.
    call->CompNTFirstSet(walked, visited, ready::kInnerFirst);
    EXPECT_EQ(DumpBSet(walked), "{30}");
    EXPECT_EQ(DumpBSet(call->GetStoredFirstSet()), "{}") << "a walk leaves the call's set";

    // The planted 31 differs from the 30 in the body, so the result tells whether the stored set
    // or the body was read.
    callee->SetFirstSet(MakeBSet({31}));  // a stored answer tells the two ways apart
    // This bit on the callee is what switches the call from walking to copying. It is set after
    // the set itself, as the bit declares the stored set final.
    callee->SetIsReady(ready::kRuleFirst);
    CBSet copied;
    CProdVisitedSet again;
    call->CompNTFirstSet(copied, again, ready::kInnerFirst);
    EXPECT_EQ(DumpBSet(copied), "{31}");
    // Unlike a walk, a copy also fills the call's own stored set.
    EXPECT_EQ(DumpBSet(call->GetStoredFirstSet()), "{31}");
}

TEST(CallAnalysisTest, OnlyMask32StopsAtTheEndOfAChain)
{
    // R ::= ( N )? z with N nullable: the option's body ends at the call,
    // whose follow node is z.
    CGraphBuilder b;
    // A body of one action derives nothing but the empty string, so a walk that reaches a call of
    // N has to go on behind it.
    CProduction_LINK* empty = b.Head("N");
    empty->SetFirstChild(b.Action("x"));
    CProduction_LINK* head = b.Head("R");
    CProduction_NT* call = b.Call(empty, 2);
    // The builder's Call is given the callee but not the rule the call stands in, so the parent is
    // set by hand.
    call->SetParentLink(head);
    auto* opt = b.Make<CProduction_OPT>(call, 1, head);
    head->SetFirstChild(b.Chain({opt, b.Terminal("z", 40, 3, head)}));
    CAnalysisDriver driver({empty, head});
    driver.PrepareGraph();
    driver.Nullability();
    // Checks the ground of the table below: without this link no mask could reach z, and {40}
    // would fail for a reason unrelated to the masks.
    ASSERT_EQ(call->GetFollow(), opt->GetNextSibling());

    // The call contributes no token of its own, so the rows show only whether the walk left the
    // option's body: it does not under kSkipFirst, and it finds 40 under the other three.
    const struct {
        uint16_t mask;
        const char* expected;
    } rows[] = {{ready::kSkipFirst, "{}"},
                {ready::kRuleFirst, "{40}"},
                {ready::kInnerFirst, "{40}"},
                {ready::kAll, "{40}"}};
    for (const auto& row : rows) {
        CBSet set;
        CProdVisitedSet visited;
        call->CompNTFirstSet(set, visited, row.mask);
        EXPECT_EQ(DumpBSet(set), row.expected) << row.mask;
    }
}

TEST(CallAnalysisTest, FollowWalkRecordsWhatComesAfterEachCallOnce)
{
    // Q ::= q ; R ::= Q y Q ; S ::= ( Q | Q )
    CGraphBuilder b;
    CProduction_LINK* callee = b.Head("Q");
    callee->SetFirstChild(b.Terminal("q", 30, 1, callee));
    CProduction_LINK* r = b.Head("R");
    CProduction_NT* middle = b.Call(callee, 2);
    CProduction_NT* last = b.Call(callee, 4);
    r->SetFirstChild(b.Chain({middle, b.Terminal("y", 31, 3, r), last}));
    CProduction_LINK* s = b.Head("S");
    auto* alt = b.Make<CProduction_ALT>(5, s);
    alt->AddAlt(b.Call(callee, 6));
    alt->AddAlt(b.Call(callee, 7));
    s->SetFirstChild(alt);
    for (CProduction* node : {static_cast<CProduction*>(middle), static_cast<CProduction*>(last)})
        node->SetParentLink(r);
    // The symbols must be set and distinct, because the auxiliary set of a callee records rules by
    // them: 61 stands for R and 62 for S.
    r->SetSym(61);
    s->SetSym(62);
    CAnalysisDriver driver({callee, r, s});
    driver.PrepareGraph();
    driver.Nullability();
    driver.RuleFirst();

    CProdVisitedSet visited;
    // No token follows this call inside R, so what comes next depends on who calls R. The callee
    // therefore records the symbol of R instead of a token.
    last->CompNTFollowSet(r, visited);
    EXPECT_EQ(DumpBSet(callee->GetAuxNtSet()), "{61}") << "the call ends R";
    EXPECT_EQ(DumpBSet(callee->GetFollowSet()), "{}") << "and adds nothing to FOLLOW";
    EXPECT_EQ(DumpBSet(last->GetFollowSet()), "{}");

    // Here y follows, and as a terminal it ends the search: its token 31 goes to the FOLLOW of the
    // callee and of the call itself.
    middle->CompNTFollowSet(r, visited);
    EXPECT_EQ(DumpBSet(callee->GetFollowSet()), "{31}");
    EXPECT_EQ(DumpBSet(middle->GetFollowSet()), "{31}");

    // Recorded once per pass: a second walk with the same visited set adds nothing.
    callee->AuxNtSetDelItem(61);
    // With 61 taken out by hand, recording it again would become visible. The visited set is the
    // one from the earlier walks, and it keeps the set empty.
    middle->CompNTFollowSet(r, visited);
    EXPECT_EQ(DumpBSet(callee->GetAuxNtSet()), "{}");

    // Both alternatives end S, so both calls lead to the same symbol and the set holds a single
    // 62.
    alt->CompNTFollowSet(s, visited);
    EXPECT_EQ(DumpBSet(callee->GetAuxNtSet()), "{62}");
}

// ---- the left-recursion guard ----

struct SCycleCase {
    const char* name;
    // For example {{1, -1}, {0, -1}} reads R0 ::= R1 t ; R1 ::= R0 t.
    std::vector<std::vector<int>> rules;  // rule i: its chain, a call of rule n as n, a token as -1
};

TEST(SkipSymGuardTest, LeftRecursiveDescentsEndWithMessage31)
{
    CLanguageGuard language;
    SetCurrentLanguage(ELanguage::English);
    const SCycleCase cases[] = {
        {"direct left recursion", {{0, -1}}},
        {"two rules calling each other first", {{1, -1}, {0, -1}}},
        {"a cycle entered from outside", {{1, -1}, {2, -1}, {1, -1}}},
    };
    for (const SCycleCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGraphBuilder b;
        // All heads are made before any body, since a rule may call one with a higher number.
        std::vector<CProduction_LINK*> heads;
        for (size_t i = 0; i < c.rules.size(); ++i)
            heads.push_back(b.Head("R" + std::to_string(i)));
        int32_t position = 0;
        for (size_t i = 0; i < c.rules.size(); ++i) {
            CProduction* chain = nullptr;
            for (int item : c.rules[i]) {
                CProduction* node = item < 0
                                        ? static_cast<CProduction*>(b.Terminal("t", 20, ++position))
                                        : b.Call(heads[static_cast<size_t>(item)], ++position);
                if (chain == nullptr)
                    chain = node;
                else
                    chain->SetNextLast(node);
            }
            heads[i]->SetFirstChild(chain);
        }
        try {
            // No driver has run: GetSkipSym descends through first nodes on demand. In these
            // grammars it meets a call again before any token, so the guard has to end the
            // descent.
            heads[0]->GetSkipSym();
            FAIL() << "no error";
        } catch (const morva::CMV_ParseError& error) {
            EXPECT_EQ(error.m_code, 31);
            EXPECT_STREQ(error.GetText(), "can't derive to terminals");
            // The error is not tied to one call of the cycle: the nodes here are numbered from 1,
            // while the reported start is 0.
            EXPECT_EQ(error.GetStartPos(), 0);
        }
        // The cast holds because rule 0 begins with a call in all three cases. Asking there enters
        // the cycle at another point and after a failed descent, and must end with an error again.
        auto* call = static_cast<CProduction_NT*>(heads[0]->GetFirstChild());
        EXPECT_THROW(call->GetSkipSym(), morva::CMV_ParseError);
    }
}

// The counterpart of the cycles: the guard must let a finite descent through. The question passes
// from the head of R to the call, to the head of Q and to the skip node, and 9 comes back the same
// way.
TEST(SkipSymGuardTest, APlainDescentAnswersTheLeafsSkipSymbol)
{
    CGraphBuilder b;
    CProduction_LINK* q = b.Head("Q");
    q->SetFirstChild(Skip(b, 9, q));
    CProduction_LINK* r = b.Head("R");
    r->SetFirstChild(b.Chain({b.Call(q, 1), b.Terminal("t", 20, 2)}));
    EXPECT_EQ(r->GetSkipSym(), 9);
}

// ---- decision table, EOF, internal errors ----

TEST(DecisionTableTest, AddAlternativeAndAddEof)
{
    CGraphBuilder b;
    auto* alt = b.Make<CProduction_ALT>(0, nullptr);
    CProduction* x = b.Terminal("x", 7, 1);
    CProduction* y = b.Terminal("y", 9, 2);
    // An empty token set still makes an entry, filed under kTokenEps.
    alt->AddAlternative(x, CBSet());
    ASSERT_EQ(alt->GetTokenAlts().size(), 1u);
    EXPECT_EQ(alt->GetTokenAlts().at(morva::kTokenEps), x);

    alt->AddAlternative(y, MakeBSet({9}));
    // A later alternative replaces an earlier one for the same token: 9 pointed to y after the
    // line above and points to x now, while 7 is new.
    alt->AddAlternative(x, MakeBSet({7, 9}));
    EXPECT_EQ(alt->GetTokenAlts().at(9), x);
    EXPECT_EQ(alt->GetTokenAlts().at(7), x);

    CProduction_LINK* head = b.Head("S");
    // The result tells whether the end token was there before, hence false and then true. The
    // FOLLOW set holds token 1 once.
    EXPECT_FALSE(head->AddEof());
    EXPECT_TRUE(head->AddEof());
    EXPECT_EQ(DumpBSet(head->GetFollowSet()), "{1}");
}

TEST(AnalysisErrorsTest, OperationsWithoutAFormOfTheirKindAreInternalErrors)
{
    CGraphBuilder b;
    auto* alt = b.Make<CProduction_ALT>(0, nullptr);
    try {
        // The alternation has no version of its own, so the call lands in the base class, whose
        // text names the operation that is lacking.
        alt->GetNextSet();
        FAIL();
    } catch (const CWhatError& error) {
        EXPECT_STREQ(error.what(), "Internal error : CProduction::GetNextSet to be overwritten");
    }
    // A node of the base class itself, without a kind. Its nullability operation must throw before
    // it touches the change flag, which is checked at the end.
    auto* plain = b.Make<CProduction>();
    bool changed = false;
    try {
        plain->CompNullableGraph(changed);
        FAIL();
    } catch (const CWhatError& error) {
        EXPECT_STREQ(error.what(), "Internal error : CompNullableGraph for CProduction called");
    }
    EXPECT_FALSE(changed);
}

// ---- a whole run, dumped ----

TEST(AnalysisDumpTest, AnAlternationWithAnEmptyAlternativeBeforeATerminal)
{
    // R ::= ( a | {act} ) b
    CGraphBuilder b;
    CProduction_LINK* head = b.Head("R");
    auto* alt = b.Make<CProduction_ALT>(1, head);
    CProduction* a = b.Terminal("a", 20, 2, head);
    CProduction* act = b.Make<CProduction_SEM>(3, head, "x");
    alt->AddAlt(a);
    alt->AddAlt(act);
    CProduction* last = b.Terminal("b", 21, 5, head);
    head->SetFirstChild(b.Chain({alt, last}));
    CAnalysisDriver driver({head});
    driver.Run();

    // The empty alternative's inner FIRST is what follows the alternation;
    // EPS stays only in the debug-FIRST of the node with the empty alternative.
    const struct {
        CProduction* node;
        // The first three characters stand for the node, its graph and the graph after it. A
        // letter means nullable, a minus means final and not nullable, and a dot means not final
        // yet. So N-- is a node that can be empty in a graph that cannot, because b still follows.
        const char* words;
        const char* sets;
    } rows[] = {
        {head, "---", "F{20 21} D{} W{}"},  {alt, "N-- hasEmpty", "F{20} D{2 21} W{}"},
        {a, "---", "F{20} D{} W{}"},        {act, "NG- isEmpty", "F{21} D{} W{}"},
        {last, "--- end", "F{21} D{} W{}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.node->GetName());
        EXPECT_EQ(DumpWords(*row.node), row.words);
        EXPECT_EQ(DumpSets(*row.node), row.sets);
    }
    EXPECT_EQ(alt->GetTokenAlts().at(20), a);
    // The empty alternative is filed under EPS and not under 21, the token that makes the parser
    // take it; so the table has two entries although three tokens play a part.
    EXPECT_EQ(alt->GetTokenAlts().at(morva::kTokenEps), act);
    EXPECT_EQ(alt->GetTokenAlts().size(), 2u);
}
}  // namespace

namespace {
// ---- nullability seen from inside loops ----

TEST(LoopNullabilityTest, SecondLoopAndRuleEndsAnswerForWhatFollowsTheLoop)
{
    // R ::= ( a )+ {act} ; S ::= ( b )+ c ; T ::= ( BREAK )+ d
    CGraphBuilder b;
    CProduction_LINK* r = b.Head("R");
    CProduction* a = b.Terminal("a", 20, 1, r);
    auto* rep = b.Make<CProduction_REP>(a, 2, r, ENodeKind::REP);
    r->SetFirstChild(b.Chain({rep, b.Make<CProduction_SEM>(3, r, "x")}));
    CProduction_LINK* s = b.Head("S");
    CProduction* bInLoop = b.Terminal("b", 21, 4, s);
    s->SetFirstChild(b.Chain(
        {b.Make<CProduction_REP>(bInLoop, 5, s, ENodeKind::REP), b.Terminal("c", 22, 6, s)}));
    CProduction_LINK* t = b.Head("T");
    CProduction_BR* brk = Jump(b, morva::kTokenBreak, 7);
    auto* breakLoop = b.Make<CProduction_REP>(brk, 8, t, ENodeKind::REP);
    // Tells the analysis which loop the BREAK ends. The later check that this repetition is
    // nullable rests on it, since its body holds nothing but the jump.
    brk->SetLoop(breakLoop);
    t->SetFirstChild(b.Chain({breakLoop, b.Terminal("d", 23, 9, t)}));
    CAnalysisDriver driver({r, s, t});
    driver.Run();

    EXPECT_FALSE(rep->IsNullableNode());
    EXPECT_TRUE(rep->IsNullableSecondLoop()) << "inside its loop the repetition counts as nullable";
    EXPECT_TRUE(a->IsAtRuleEnd()) << "the loop may end the rule after a";
    EXPECT_FALSE(bInLoop->IsAtRuleEnd()) << "c follows the loop";
    EXPECT_TRUE(breakLoop->IsNullableNode()) << "a BREAK can end the first pass";
    // Asking about a second pass raises a counter on the loop for the time of the question. A
    // count left behind would make later questions be answered as if from inside the loop.
    EXPECT_EQ(rep->GetLoopCount(), 0u) << "every raised count is lowered again";
}

TEST(LoopNullabilityTest, ALongNullableChainIsAskedOncePerNode)
{
    // Each sibling's own walk would ask its followers again; 80 actions would
    // then take 2^80 questions instead of 80.
    CGraphBuilder b;
    CProduction* first = b.Action("x");
    // Appends 80 more actions, so the chain holds 81.
    for (int i = 0; i < 80; ++i) first->SetNextLast(b.Action("x"));
    first->ResetToDefault();
    EXPECT_TRUE(first->IsNullableSecondLoop());
    first->SetNextLast(b.Terminal("t", 20));
    // The chain has just become non-nullable. It is reset before the second question, since an
    // answer kept from the first would still say nullable.
    first->ResetToDefault();
    EXPECT_FALSE(first->IsNullableSecondLoop());
}

// ---- skip sets at the end of a production ----

TEST(SkipSetTest, ASkipEndingItsProductionStopsAtWhatFollowsTheProduction)
{
    // R ::= a SKIP9 ; S ::= R x ; Q ::= b R ; U ::= Q y
    CGraphBuilder b;
    CProduction_LINK* r = b.Head("R");
    CProduction_SKIP* skip = Skip(b, 9, r, 2);
    r->SetFirstChild(b.Chain({b.Terminal("a", 20, 1, r), skip}));
    CProduction_LINK* s = b.Head("S");
    s->SetFirstChild(b.Chain({b.Call(r, 3), b.Terminal("x", 21, 4, s)}));
    CProduction_LINK* q = b.Head("Q");
    q->SetFirstChild(b.Chain({b.Terminal("b", 23, 5, q), b.Call(r, 6)}));
    CProduction_LINK* u = b.Head("U");
    u->SetFirstChild(b.Chain({b.Call(q, 7), b.Terminal("y", 22, 8, u)}));
    // The builder's calls carry no parent, so it is set for the top-level nodes of the three rules
    // that contain calls. R is left out, as its nodes were given their head when made.
    for (CProduction_LINK* head : {s, q, u}) {
        for (CProduction* node = head->GetFirstChild(); node; node = node->GetNextSibling())
            node->SetParentLink(head);
    }
    CAnalysisDriver driver({r, s, q, u});
    driver.Run();
    ASSERT_TRUE(skip->IsAtRuleEnd());
    EXPECT_EQ(DumpBSet(r->GetFollowSet()), "{21}");
    // The token comes by a detour: R ends Q, and y with token 22 follows Q in U. The plain FOLLOW
    // above holds just 21, the token directly after a call of R in S.
    EXPECT_EQ(DumpBSet(r->GetUnitedFollowSet()), "{22}") << "Q ends with a call of R";

    r->CompSkipSet(false);
    // Both follow sets of the head meet here: 21 from FOLLOW and 22 from the united one. They are
    // first gathered in the alternatives set and reach the skip set with AddSkipFollowSet.
    EXPECT_EQ(DumpBSet(skip->GetAltsSet()), "{21 22}");
    EXPECT_TRUE(skip->AddSkipFollowSet());
    EXPECT_EQ(DumpBSet(skip->GetSkipSet()), "{21 22}");
    EXPECT_EQ(DumpBSet(r->GetFirstChild()->GetStoredFirstSet()), "{20}");
}

TEST(SkipSetTest, AddSkipFollowSetWaitsForTheClosedFollowSets)
{
    CGraphBuilder b;
    CProduction_LINK* r = b.Head("R");
    CProduction_SKIP* skip = Skip(b, 9, r, 1);
    r->SetFirstChild(skip);
    CAnalysisDriver driver({r});
    driver.PrepareGraph();
    driver.Nullability();
    driver.AtRuleEnd();
    // The skip ends its rule, so its answer depends on the FOLLOW of the head. Before that is
    // final the call must answer false, which tells the caller to ask again later.
    EXPECT_FALSE(skip->AddSkipFollowSet()) << "the head's FOLLOW is not closed yet";
    driver.RuleFirst();
    driver.Follow();
    EXPECT_TRUE(skip->AddSkipFollowSet());
}
}  // namespace

namespace {
// ---- the recording operations of nullability ----

TEST(NullableRecordTest, SetNullableRecordsOnlyAFinalOrNullableResult)
{
    CGraphBuilder b;
    auto* node = b.Make<CProduction>();
    // The first argument says whether the result is final, the second whether it is nullable, and
    // the third names the bit to record. A result neither final nor nullable may still change, so
    // it is not recorded and the call answers false.
    EXPECT_FALSE(node->SetNullable(false, false, ready::kGraphNullable));
    EXPECT_EQ(DumpWords(*node), "...");
    EXPECT_TRUE(node->SetNullable(false, true, ready::kGraphNullable));
    EXPECT_EQ(DumpWords(*node), ".G.") << "a nullable bit is final at once";
    EXPECT_TRUE(node->SetNullable(true, false, ready::kNextGraphNullable));
    EXPECT_EQ(DumpWords(*node), ".G-");
}

TEST(NullableRecordTest, GraphAndNextGraphWaitForTheNextSibling)
{
    // {act} {act}, the second ending a chain that goes on at a node of which
    // nothing is known yet.
    CGraphBuilder b;
    CProduction* first = b.Action("x");
    CProduction* second = b.Action("y");
    CProduction* follow = b.Make<CProduction_ALT>(1, nullptr);
    first->SetNextLast(second);
    // The graph is not prepared by a driver here, so the way from the end of the chain to the
    // following node is set by hand.
    second->SetFollow(follow);
    first->ResetToDefault();
    bool changed = false;
    // The node's own result is recorded, but its graph also needs the sibling's graph. Because
    // that one is missing, the change flag stays false even though the dump now shows N.
    first->SetNullableGraph(true, true, changed);
    EXPECT_FALSE(changed) << "the sibling's graph is not final";
    EXPECT_EQ(DumpWords(*first), "N..");

    second->SetNullable(true, true, ready::kGraphNullable);
    first->CompNullableNextGraph(changed);
    EXPECT_FALSE(changed) << "the follow node's graph is not final";
    EXPECT_EQ(DumpWords(*first), "N..");
    EXPECT_EQ(DumpWords(*second), "NG.");

    follow->SetNullable(true, false, ready::kGraphNullable);
    // One call settles both nodes: the following node cannot be empty, so the second node's next
    // graph becomes a minus, and the first takes its own from there. The first node's graph stays
    // a dot, as this operation records the next graph alone.
    first->CompNullableNextGraph(changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(DumpWords(*second), "NG-");
    EXPECT_EQ(DumpWords(*first), "N.-");
}

// A rule whose callees are final: one walk of its graph records every
// result it meets, also a node's own result that was asked (by the rest of
// a chain before it, or by the head before its body) before the chains it
// builds on had theirs, and then tells that it is settled.
struct SSettleRules {
    CProduction_LINK* head;    // the rule walked
    CProduction_LINK* callee;  // a rule of one terminal
    CProduction_LINK* empty;   // a rule of an action alone
};

struct SSettleCase {
    const char* name;
    // Builds the rule's body under `r.head`; answers the node whose own
    // result is asked early.
    CProduction* (*build)(CGraphBuilder& b, const SSettleRules& r);
    bool nullableNode;  // the asked node's own result
    bool nullableRule;  // the rule's graph
};

TEST(NullableRecordTest, AWalkAfterItsCalleesRecordsEveryResultAndIsSettled)
{
    const SSettleCase cases[] = {
        {"kw ( a | B )",
         [](CGraphBuilder& b, const SSettleRules& r) {
             auto* alt = b.Make<CProduction_ALT>(2, r.head);
             alt->AddAlt(b.Terminal("a", 21, 3, r.head));
             alt->AddAlt(b.Call(r.callee, 4));
             r.head->SetFirstChild(b.Chain({b.Terminal("kw", 20, 1, r.head), alt}));
             // The cast is needed: it makes the lambda's deduced return type match the function
             // pointer, to which a lambda returning a derived pointer would not convert.
             return static_cast<CProduction*>(alt);
         },
         false, false},
        {"kw ( a | E ) c",
         [](CGraphBuilder& b, const SSettleRules& r) {
             auto* alt = b.Make<CProduction_ALT>(2, r.head);
             alt->AddAlt(b.Terminal("a", 21, 3, r.head));
             alt->AddAlt(b.Call(r.empty, 4));
             r.head->SetFirstChild(
                 b.Chain({b.Terminal("kw", 20, 1, r.head), alt, b.Terminal("c", 22, 5, r.head)}));
             // The alternation can be empty through E, yet the rule cannot, as kw and c each need
             // a token. So the two expected values differ.
             return static_cast<CProduction*>(alt);
         },
         true, false},
        {"( B | E ) {act}",
         [](CGraphBuilder& b, const SSettleRules& r) {
             auto* alt = b.Make<CProduction_ALT>(1, r.head);
             alt->AddAlt(b.Call(r.callee, 2));
             alt->AddAlt(b.Call(r.empty, 3));
             r.head->SetFirstChild(b.Chain({alt, b.Action("x", 4)}));
             return static_cast<CProduction*>(alt);
         },
         true, true},
        {"kw IF B ELSE E END",
         [](CGraphBuilder& b, const SSettleRules& r) {
             auto* branch = b.Make<CProduction_IF>(2, r.head, "c");
             branch->SetIfBranch(b.Call(r.callee, 3));
             branch->SetElseBranch(b.Call(r.empty, 4));
             r.head->SetFirstChild(b.Chain({b.Terminal("kw", 20, 1, r.head), branch}));
             // The IF node counts as nullable because one of its branches does: ELSE calls E,
             // while the other branch calls B and needs a token.
             return static_cast<CProduction*>(branch);
         },
         true, false},
        {"B x: the head before its body",
         [](CGraphBuilder& b, const SSettleRules& r) {
             r.head->SetFirstChild(b.Chain({b.Call(r.callee, 1), b.Terminal("x", 20, 2, r.head)}));
             return static_cast<CProduction*>(r.head);
         },
         false, false},
        {"E: the head before its body",
         [](CGraphBuilder& b, const SSettleRules& r) {
             r.head->SetFirstChild(b.Call(r.empty, 1));
             return static_cast<CProduction*>(r.head);
         },
         true, true},
    };
    for (const SSettleCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGraphBuilder b;
        CProduction_LINK* callee = b.Head("B");
        callee->SetFirstChild(b.Terminal("b", 30, 10, callee));
        CProduction_LINK* empty = b.Head("E");
        empty->SetFirstChild(b.Action("e", 11));
        CProduction_LINK* rule = b.Head("A");
        CProduction* asked = c.build(b, {rule, callee, empty});
        CAnalysisDriver driver({callee, empty, rule});
        driver.PrepareGraph();
        // The callees are settled first, so the rule's walk finds each call answered. With an open
        // callee it would have to report that it waits on a call.
        for (CProduction_LINK* done : {callee, empty}) {
            bool changed = false;
            bool waitsOnCall = false;
            ASSERT_TRUE(done->CompNullableGraphSettled(changed, waitsOnCall));
        }

        bool changed = false;
        bool waitsOnCall = false;
        EXPECT_TRUE(rule->CompNullableGraphSettled(changed, waitsOnCall));
        EXPECT_TRUE(changed);
        EXPECT_FALSE(waitsOnCall);
        // Readiness is checked before the value: a false answer alone could also mean that nothing
        // was recorded.
        ASSERT_TRUE(asked->GetIsReady(ready::kNodeNullable));
        EXPECT_EQ(asked->IsNullableNode(), c.nullableNode);
        ASSERT_TRUE(rule->GetIsReady(ready::kGraphNullable));
        EXPECT_EQ(rule->IsNullableGraph(), c.nullableRule);

        // Settled: asked again, the walk records nothing.
        bool again = false;
        // Uses a flag of its own, since the first one is already true and could not show whether
        // this walk recorded anything.
        EXPECT_TRUE(rule->CompNullableGraphSettled(again, waitsOnCall));
        EXPECT_FALSE(again);
    }
}

TEST(NullableRecordTest, ALeftRecursiveGrammarEndsWithAnErrorInsteadOfRunningAway)
{
    // A ::= B x | y ; B ::= A z | w : the any-token question recurses through
    // the two rules; the nesting bound ends it with an error.
    CGraphBuilder b;
    CProduction_LINK* a = b.Head("A");
    CProduction_LINK* bHead = b.Head("B");
    auto* altA = b.Make<CProduction_ALT>(1, a);
    altA->AddAlt(b.Chain({b.Call(bHead, 2), b.Terminal("x", 20, 3, a)}));
    altA->AddAlt(b.Terminal("y", 21, 4, a));
    a->SetFirstChild(altA);
    auto* altB = b.Make<CProduction_ALT>(5, bHead);
    altB->AddAlt(b.Chain({b.Call(a, 6), b.Terminal("z", 22, 7, bHead)}));
    altB->AddAlt(b.Terminal("w", 23, 8, bHead));
    bHead->SetFirstChild(altB);
    CAnalysisDriver driver({a, bHead});
    // The type matters: this is the internal error class, whereas the skip symbol guard reports
    // left recursion as a CMV_ParseError.
    EXPECT_THROW(driver.Run(), CWhatError);
}
}  // namespace

namespace {
TEST(AnalysisAccessorsTest, NextSetsCopiesAndFlagsOfTheKinds)
{
    CGraphBuilder b;
    CProduction_LINK* head = b.Head("R");
    // Compares pointers: for a head both getters give the same object, so the token added next
    // through one is seen through the other. A terminal, checked further down, keeps two separate
    // sets.
    EXPECT_EQ(head->GetNextSet(), head->GetFirstSet()) << "a head's next set is its FIRST set";
    head->GetNextSet()->Add(20);
    EXPECT_TRUE(head->IsInFirstSet(20));

    CProduction_T* t = b.Terminal("t", 21);
    EXPECT_NE(t->GetNextSet(), t->GetFirstSet());
    t->SetIsEmptyAlternative(true);
    EXPECT_FALSE(t->IsEmptyAlternative()) << "a terminal keeps no such flag";
    CProduction* act = b.Action("x");
    act->SetIsEmptyAlternative(true);
    EXPECT_TRUE(act->IsEmptyAlternative());

    act->DbgFirstSetAddItem(22);
    // Changing the returned set must leave the node as it was: 23 goes into the copy alone. The
    // FOLLOW getter is held to the same rule below.
    CBSet copy = act->GetDbgFirstSet();
    copy.Add(23);
    EXPECT_TRUE(act->IsInDbgFirstSet(22));
    EXPECT_FALSE(act->IsInDbgFirstSet(23)) << "the debug-FIRST getter answers a copy";
    act->FollowSetUnite(MakeBSet({24}));
    CBSet follow = act->GetFollowSet();
    follow.Add(25);
    EXPECT_EQ(DumpBSet(act->GetFollowSet()), "{24}");
    act->FirstSetDelItem(5000);  // beyond the set's words: nothing changes
    // Also shows that the sets are separate: the debug-FIRST set holds 22 and FOLLOW holds 24,
    // while FIRST is still empty.
    EXPECT_TRUE(act->FirstSetIsEmpty());
    EXPECT_EQ(act->GetNextSkipSym(), -1);
    EXPECT_EQ(head->GetFollowSkipSym(), -1);
    // True means that there was no conflict, not that the symbol was kept: the getter still
    // answers -1 afterwards.
    EXPECT_TRUE(head->SetFollowSkipSym(7));
    EXPECT_EQ(head->GetFollowSkipSym(), -1) << "a head has no follow skip symbol";
}
}  // namespace
