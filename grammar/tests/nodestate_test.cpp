// The per-node state that the analysis and a run keep: ready words, loop
// counts, block scopes, resets, scanners and inclusions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/whaterror.h"
#include "grammar/inclusiontable.h"
#include "grammar/nodescanner.h"
#include "interpreter/scopes.h"
#include "runtime/ignorescanner.h"
#include "tests/support/graph_builder.h"

namespace {
// A block scope that counts its destructions.
class CCountedBlock : public itp::CScopeBlock {
public:
    // The counter is held by reference and written in the destructor, so it has to outlive the
    // block, including blocks that a node destroys only when it goes itself.
    CCountedBlock(itp::CScopeBase* higher, int& destroyed)
        : itp::CScopeBlock(higher), m_destroyed(destroyed)
    {}
    ~CCountedBlock() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

// A node scanner that answers its first query and `IsGlobal` as told and
// records the inclusion a node attaches; the compile store's scanner answers
// these from its parts (compiler/tests/mvscanner_test.cpp).
class CStubScanner : public CNodeScanner {
public:
    // The defaults describe a scanner with nothing of its own, so a test names only what it wants
    // to differ. `ignore` goes to the base class, where `IgnoreChars` finds it. The stub does not
    // delete it.
    explicit CStubScanner(const std::string& name, bool global = true, bool spare = false,
                          morva::CMV_LocalScanner<char>* ignore = nullptr)
        : CNodeScanner(ignore, nullptr, nullptr, false, true, false, -1),
          m_name(name),
          m_global(global),
          m_spare(spare)
    {}
    bool SpareFlag() const override { return m_spare; }
    // The count is kept besides the pointer because attaching the same inclusion twice would leave
    // the pointer unchanged and go unnoticed.
    void SetInclusion(CProduction_INCL* node) override
    {
        m_inclusion = node;
        ++m_attached;
    }
    bool IsGlobal() const override { return m_global; }
    // The name is appended to `out`, so text already in it stays.
    bool GetScannerInfo(std::string& out, const morva::CMV_DynamicScanner<char>*,
                        bool) const override
    {
        out += m_name;
        return true;
    }
    const std::string& Name() const { return m_name; }
    CProduction_INCL* Inclusion() const { return m_inclusion; }
    int Attached() const { return m_attached; }

private:
    std::string m_name;
    bool m_global;
    bool m_spare;
    // This pointer only records what was attached. The stub does not own the node.
    CProduction_INCL* m_inclusion = nullptr;
    int m_attached = 0;
};
}  // namespace

TEST(NodeStateTest, ReadyWordQueries)
{
    CGraphBuilder b;
    auto* node = b.Make<CProduction>();
    node->SetIsReady(0x1FF);
    // A query for `kAll` is answered with false even when every bit is set, so it cannot serve as
    // a test for a finished analysis.
    EXPECT_FALSE(node->GetIsReady(ready::kAll)) << "every bit, never ready";
    node->ResetIsReady(ready::kAll);
    EXPECT_EQ(node->GetAnalysisWords().ready, 0u);
    node->SetIsReady(ready::kNodeNullable);
    // Only one of the two bits asked for is set, and the answer is still true. A mask of several
    // bits asks whether one of them is set, not whether all are.
    EXPECT_TRUE(node->GetIsReady(ready::kNodeNullable | ready::kGraphNullable));
    node->SetIsReady(ready::kGraphNullable);
    node->ResetIsReady(ready::kGraphNullable);
    EXPECT_EQ(node->GetAnalysisWords().ready, 1u);
    // The word for what follows a node is separate from the node's own and has its own set, query
    // and reset calls.
    node->SetNextIsReady(ready::kInnerFirst);
    EXPECT_TRUE(node->GetNextIsReady(ready::kInnerFirst));
    node->ResetNextIsReady(ready::kAll);
    EXPECT_FALSE(node->GetNextIsReady(ready::kInnerFirst));
}

// Clearing everything means going back to the state after construction, not to 0. A terminal
// cleared to 0 would lose bits that are fixed for its kind.
TEST(NodeStateTest, ResetIsReadyWithEveryBitRestoresAKindsOwnDefaults)
{
    CGraphBuilder b;
    struct SCase {
        const char* kind;
        CProduction* node;
        uint32_t ready;
    };
    const SCase cases[] = {
        {"T", b.Terminal("t", 4), ready::kAllNullable | ready::kNextSet},
        {"SEM", b.Action("x"), ready::kNodeNullable},
        {"OREP", b.Make<CProduction_OREP>(b.Terminal("t", 4), 0, nullptr, ENodeKind::OREP),
         ready::kNodeNullable},
        {"EXIT", b.Make<CProduction_BR>(0, nullptr, "EXIT", true, false),
         ready::kAllNullable | ready::kInnerFirst | ready::kSkipFirst | ready::kNextSet},
        {"plain", b.Make<CProduction>(), 0},
    };
    for (const SCase& c : cases) {
        // `kRuleFirst` belongs to none of the defaults in the table. Both ways of resetting must
        // therefore end at the same word: the full reset by restoring the defaults, the single-bit
        // reset by removing just this bit.
        c.node->SetIsReady(ready::kRuleFirst);
        c.node->ResetIsReady(ready::kAll);
        EXPECT_EQ(c.node->GetAnalysisWords().ready, c.ready) << c.kind;
        c.node->SetIsReady(ready::kRuleFirst);
        c.node->ResetIsReady(ready::kRuleFirst);
        EXPECT_EQ(c.node->GetAnalysisWords().ready, c.ready) << c.kind << ": one bit only";
    }
}

// The query may be made on any of these nodes and answers false for a terminal. The setter is only
// for heads and throws on other nodes, so a caller has to know that it holds a head.
TEST(NodeStateTest, ReachabilityBelongsToHeads)
{
    CGraphBuilder b;
    CProduction_T* t = b.Terminal("t", 4);
    EXPECT_FALSE(t->GetIsReachable());
    try {
        t->SetIsReachable(true);
        FAIL() << "no error";
    } catch (const CWhatError& e) {
        EXPECT_STREQ(e.what(), "SetIsReachable can not be called for base class");
    }
    CProduction_LINK* head = b.Head("P");
    head->SetIsReachable(true);
    EXPECT_TRUE(head->GetIsReachable());
}

TEST(NodeStateTest, LoopCountsOfRepetitions)
{
    CGraphBuilder b;
    auto* rep = b.Make<CProduction_REP>(b.Terminal("t", 4), 0, nullptr, ENodeKind::REP);
    try {
        // The count is already 0, so the decrement is refused by an exception and the count stays
        // as it was. Each decrement needs an increment before it.
        rep->DecrLoopCount();
        FAIL() << "no error";
    } catch (const CWhatErrorInternal& e) {
        EXPECT_STREQ(e.what(), "Internal error : loop count can't be less 0");
    }
    EXPECT_EQ(rep->GetLoopCount(), 0u);
    // While the count is above 0, the node answers ready for `kGraphNullable` without the bit
    // being set. A walk that meets the same repetition again inside its body can therefore stop
    // there.
    rep->IncrLoopCount();
    EXPECT_TRUE(rep->GetIsReady(ready::kGraphNullable)) << "inside its own body: ready";
    // Setting the bit at count 1 has no lasting effect. Once the count is back at 0 the node
    // answers not ready, so the real result must be stored after leaving the body.
    rep->SetIsReady(ready::kGraphNullable);
    rep->DecrLoopCount();
    EXPECT_FALSE(rep->GetIsReady(ready::kGraphNullable)) << "the mark was ignored";
    rep->SetLoopCount(4);
    rep->ResetForStart();
    EXPECT_EQ(rep->GetLoopCount(), 0u);

    // A counted repetition without minimum keeps the optional repetition's readiness.
    auto* count =
        b.Make<CProduction_COUNT>(b.Terminal("t", 4), 0, nullptr, 0u, 5u, ENodeKind::COUNT);
    // The same increment that makes a REP answer ready changes nothing here, because the minimum
    // is 0.
    count->IncrLoopCount();
    EXPECT_FALSE(count->GetIsReady(ready::kGraphNullable));
    count->ResetToDefault();
    EXPECT_EQ(count->GetLoopCount(), 0u);
    EXPECT_EQ(count->GetMinLoopCount(), 0u);

    CProduction_T* t = b.Terminal("t", 4);
    t->IncrLoopCount();
    EXPECT_EQ(t->GetLoopCount(), 0u) << "only repetitions count";
}

TEST(NodeStateTest, SetBlockScopeNullDestroysEveryBlockScope)
{
    // The outermost scope is given itself as its higher scope. It is declared before the nodes, so
    // it still exists when their last blocks are destroyed.
    itp::CScopeBase top(&top);
    int counters[3] = {0, 0, 0};  // outlive the nodes, which destroy their last blocks
    // Holding the builder by pointer lets the test destroy the nodes at a chosen moment and read
    // the counters afterwards.
    auto nodes = std::make_unique<CGraphBuilder>();
    CGraphBuilder& b = *nodes;
    // The three nodes are of different classes that each offer the same two calls. The function
    // members let one loop drive them all.
    struct SCase {
        const char* kind;
        std::function<void(itp::CScopeBlock*)> set;
        std::function<itp::CScopeBase*()> pop;
    };
    auto* alt = b.Make<CProduction_ALT>(0, nullptr);
    auto* branch = b.Make<CProduction_IF>(0, nullptr, "c");
    auto* loop = b.Make<CProduction_OREP>(b.Terminal("t", 4), 0, nullptr, ENodeKind::OREP);
    const SCase cases[] = {
        {"ALT", [&](itp::CScopeBlock* s) { alt->SetBlockScope(s); },
         [&] { return alt->PopScope(); }},
        {"IF", [&](itp::CScopeBlock* s) { branch->SetBlockScope(s); },
         [&] { return branch->PopScope(); }},
        {"OREP", [&](itp::CScopeBlock* s) { loop->SetBlockScope(s); },
         [&] { return loop->PopScope(); }},
    };
    int* counter = counters;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each row takes the next counter, so a block destroyed by the wrong kind of node would
        // show up in the wrong place.
        int& destroyed = *counter++;
        auto* outer = new CCountedBlock(&top, destroyed);
        c.set(outer);
        // The second block lies on top of the first. Setting null then has to destroy both, not
        // just the top one, which gives 2.
        c.set(new CCountedBlock(outer, destroyed));
        c.set(nullptr);
        EXPECT_EQ(destroyed, 2);
        // Popping with no block left is allowed and answers null.
        EXPECT_EQ(c.pop(), nullptr);

        c.set(new CCountedBlock(&top, destroyed));
        auto* inner = new CCountedBlock(&top, destroyed);
        c.set(inner);
        // Popping destroys the inner block, which raises the count from 2 to 3, and answers the
        // block below it. That one is left in place on purpose for the check after the loop.
        EXPECT_NE(c.pop(), nullptr) << "the first block is the new top";
        EXPECT_EQ(destroyed, 3);
    }
    // The remaining blocks go with their nodes (the sanitizer reports a leak otherwise).
    nodes.reset();
    // Each kind was given four blocks: two destroyed by null, one by the pop and one with its
    // node. Three kinds make 12.
    EXPECT_EQ(counters[0] + counters[1] + counters[2], 12);
}

TEST(NodeStateTest, ResetKeepsWhatEachKindKeeps)
{
    CGraphBuilder b;
    CProduction_T* t = b.Terminal("t", 4);
    t->SetActionText("act();");
    t->SetGenName("t_T0_of_P");
    t->SetNextSkipSym(12);
    t->SetSourcePosition(7);
    // With false the terminal keeps its symbol and action text but loses its generated name,
    // source position and scanner state. With true, as below, the symbol goes as well.
    t->Reset(false);
    EXPECT_EQ(t->GetSym(), 4);
    EXPECT_EQ(t->GetActionText(), "act();");
    EXPECT_EQ(t->GetGenName(), "");
    EXPECT_FALSE(t->GetGetNext());
    EXPECT_EQ(t->GetSourcePosition(), 0);
    EXPECT_EQ(t->GetAnalysisWords().ready, ready::kAllNullable | ready::kNextSet);
    t->Reset(true);
    EXPECT_EQ(t->GetSym(), 0);

    auto* skip = b.Make<CProduction_SKIP>(0, nullptr, "SKIP9", ENodeKind::SKIP);
    CBSet tokens;
    tokens.Add(5);
    skip->SkipSetUnite(tokens);
    skip->AltsSetUnite(tokens);
    skip->SetNoFail(true);
    // A SKIP loses only the skip set here. The alternatives' set and the no-fail mark survive, so
    // code that reuses the node must not expect them to be empty.
    skip->Reset(false);
    EXPECT_TRUE(skip->GetSkipSet().IsEmpty());
    EXPECT_TRUE(skip->GetAltsSet().Contains(5));
    EXPECT_TRUE(skip->GetNoFail());

    auto* cond = b.Make<CProduction_COND>(b.Terminal("t", 4), 0, nullptr, "");
    EXPECT_FALSE(cond->HasCondition());
    EXPECT_TRUE(cond->CanBeUsedInLA());
    auto* branch = b.Make<CProduction_IF>(0, nullptr, "");
    // The condition of an IF is its action text, so a node built without one gains a condition
    // when the text is set later.
    branch->SetActionText("a > 1");
    EXPECT_TRUE(branch->HasCondition());

    auto* opt = b.Make<CProduction_OPT>(b.Terminal("t", 4), 0, nullptr);
    opt->SetHasBreak(true);
    // Unlike `ResetToDefault`, which keeps the structure and walks through it, `Reset` cuts the
    // node's links. It must not be used just to repeat an analysis of the same graph.
    opt->Reset(false);
    EXPECT_FALSE(opt->GetHasBreak());
    EXPECT_EQ(opt->GetFirstChild(), nullptr) << "every link goes, the body too";
    EXPECT_EQ(opt->GetAnalysisWords().nullable, 1u);
}

TEST(NodeStateTest, ScannerOfTheNextTokenAndWhetherANodeNeedsItsOwn)
{
    CGraphBuilder b;
    CProduction_T* t = b.Terminal("t", 4);
    EXPECT_FALSE(t->CreateOwnScanner());
    // The flags after the name are `global` and `spare`. A node needs its own scanner only if both
    // are false: `own` has (false, false) and gives true, while `global` and `ownAnswered` each
    // have one flag set and give false.
    CStubScanner global("g", true), own("o", false), ownAnswered("a", false, true);
    struct Case {
        CStubScanner* scanner;
        bool own;
        const char* what;
    };
    const Case cases[] = {
        {&global, false, "a scanner without anything of its own"},
        {&own, true, "a scanner with something of its own"},
        {&ownAnswered, false, "the first query answered when the scanner was set"},
        {nullptr, false, "no scanner"},
    };
    for (const Case& c : cases) {
        // One terminal is used for all rows, so each new scanner, and finally null, must also
        // replace the answer left by the row before.
        t->SetNextScanner(c.scanner);
        EXPECT_EQ(t->GetNextScanner(), c.scanner) << c.what;
        EXPECT_EQ(t->CreateOwnScanner(), c.own) << c.what;
    }
    t->SetNextScanner(&own);
    t->Reset(false);
    EXPECT_EQ(t->GetNextScanner(), nullptr);
    EXPECT_FALSE(t->CreateOwnScanner());
}

TEST(NodeStateTest, IgnoreCharsStepsOverIgnorableText)
{
    morva::CMV_IgnoreScanner<char> blanks;
    blanks.SetChars(" \t");
    CStubScanner scanner("s", false, false, &blanks);
    // Two blanks and a tab come before the "x", so the first call moves the start of the match
    // from 0 to 3. The second call finds nothing to step over and answers false.
    const std::string text = "  \tx";
    morva::CMV_Match<char> match;
    match.Reset(text.data());
    EXPECT_TRUE(scanner.IgnoreChars(match, text.data(), text.data() + text.size()));
    EXPECT_EQ(match.m_begin, text.data() + 3);
    EXPECT_FALSE(scanner.IgnoreChars(match, text.data(), text.data() + text.size()));
    // A scanner without an ignore scanner answers false instead of failing, so callers need not
    // check for one first.
    CStubScanner none("n");
    EXPECT_FALSE(none.IgnoreChars(match, text.data(), text.data() + text.size()));
}

TEST(NodeStateTest, InclusionNodesAreNumberedForTheRuntime)
{
    CGraphBuilder b;
    CProduction_LINK* comment = b.Head("Comment");
    // This node is made with `new` so that the test can delete it while its table is still alive
    // and see the entry disappear. The table is passed in by hand for that reason.
    auto* first = new CProduction_INCL(0, comment, "Comment", b.Inclusions());
    auto* second = b.Make<CProduction_INCL>(0, comment, "Comment");
    // The number is read now because it is needed again after the node has been deleted.
    const int32_t number = first->GetInclusionNumber();
    EXPECT_GT(number, 0);
    EXPECT_GT(second->GetInclusionNumber(), 0);
    EXPECT_NE(number, second->GetInclusionNumber());
    EXPECT_EQ(b.Inclusions().Find(number), first);
    EXPECT_EQ(b.Inclusions().Find(second->GetInclusionNumber()), second);
    // Another project's table numbers its own nodes and knows none of these.
    CGraphBuilder other;
    auto* elsewhere = other.Make<CProduction_INCL>(0, other.Head("Comment"), "Comment");
    EXPECT_EQ(elsewhere->GetInclusionNumber(), 1);
    // The lookup uses the second node's number because the first node's could also be 1, and then
    // it would find `elsewhere`.
    EXPECT_EQ(other.Inclusions().Find(second->GetInclusionNumber()), nullptr);
    delete first;
    // Destroying a node takes it out of its table, so the runtime gets null for an old number and
    // not a dangling pointer.
    EXPECT_EQ(b.Inclusions().Find(number), nullptr);
    EXPECT_EQ(b.Inclusions().Find(-1), nullptr);
}

TEST(NodeStateTest, SetInclusionScannerGivesEveryScannerOfTheRuleTheHeadsInclusion)
{
    CGraphBuilder b;
    CProduction_LINK* comment = b.Head("Comment");
    auto* incl = b.Make<CProduction_INCL>(0, comment, "Comment");
    CStubScanner inclusionScanner("incl");
    incl->SetNextScanner(&inclusionScanner);

    // P = "a" { "b" } Q ;  Q's own scanner must stay untouched.
    CProduction_LINK* p = b.Head("P");
    CProduction_LINK* q = b.Head("Q");
    CProduction_T* inQ = b.Terminal("q", 7, 0, q);
    q->SetFirstChild(inQ);
    CProduction_T* a = b.Terminal("a", 4, 0, p);
    CProduction_T* inLoop = b.Terminal("b", 5, 0, p);
    auto* loop = b.Make<CProduction_OREP>(inLoop, 0, p, ENodeKind::OREP);
    CProduction_NT* call = b.Call(q);
    call->SetParentLink(p);
    p->SetFirstChild(b.Chain({a, loop, call}));
    // The inclusion is set on the head alone. The nodes of the rule get it through their scanners
    // in the call to `SetInclusionScanner` below.
    p->SetInclusionIncl(incl);

    CStubScanner sHead("h"), sA("a"), sLoop("l"), sInLoop("b"), sCall("c"), sInQ("q");
    p->SetNextScanner(&sHead);
    a->SetNextScanner(&sA);
    loop->SetNextScanner(&sLoop);
    inLoop->SetNextScanner(&sInLoop);
    call->SetNextScanner(&sCall);
    inQ->SetNextScanner(&sInQ);
    p->SetInclusionScanner();
    // The five scanners cover the head, a plain node, a loop, the loop's body and a call. The
    // call's own scanner takes part even though the rule behind it does not.
    for (CStubScanner* s : {&sHead, &sA, &sLoop, &sInLoop, &sCall}) {
        EXPECT_EQ(s->Inclusion(), incl) << s->Name();
        EXPECT_EQ(s->Attached(), 1) << s->Name() << ": attached once";
    }
    EXPECT_EQ(sInQ.Attached(), 0) << "a call does not enter the called rule";
    EXPECT_EQ(inclusionScanner.Attached(), 0) << "the inclusion node is no node of the rule";
}

TEST(NodeStateTest, HeadOptionsReachTheNodesOfItsRule)
{
    CGraphBuilder b;
    CProduction_LINK* head = b.Head("P");
    CProduction_T* t = b.Terminal("t", 4, 0, head);
    EXPECT_FALSE(t->HasLocalOptions());
    // A node without a parent head answers false here and an empty name below, so these queries
    // need no check for a missing head.
    EXPECT_FALSE(b.Terminal("u", 5)->HasLocalInclusion());
    // The terminal was made before the option was set and still sees it. It asks its head each
    // time and keeps no copy.
    head->SetOptions(1);
    EXPECT_TRUE(t->HasLocalOptions());
    EXPECT_EQ(t->GetParentLinkName(), "P");
    EXPECT_EQ(b.Terminal("v", 6)->GetParentLinkName(), "");
}
