// BREAK successors: a node right before a BREAK inside a loop body also
// expects what follows the loop.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "analysis/tests/grammar_fixture.h"
#include "tests/support/bset_dump.h"

namespace {

// Checks which tokens the BREAK pass adds to a node's next set. Each table row builds a small
// grammar graph and hands back one node to watch. The loop at the end completes the graph,
// computes the ordinary next sets, copies the watched one, runs the pass and compares the
// difference with the row's text. The order matters, because the pass adds to sets that must
// already be there. A last test calls the visitor directly with a null head.
class BreakNextsTest : public GrammarFixture {};

// t 7, u 8, a 9, b 10.
TEST_F(BreakNextsTest, TheNodeBeforeABreakGainsWhatFollowsTheLoop)
{
    struct SCase {
        const char* grammar;
        // Builds r's body; answers the node whose next set is watched.
        std::function<CProduction*(CProduction_LINK*)> build;
        // Dump of the tokens the pass added, not of the whole next set: "{8}" means that u came in
        // new, "{}" that nothing did.
        const char* gained;
    };
    const SCase cases[] = {
        {"r: ( t BREAK )* u",
         [&](CProduction_LINK* r) {
             CProduction* t = T("t", r);
             CProduction_BR* jump = Break(r);
             CProduction_OREP* loop = Star(r, Seq({t, jump}));
             // The loop can be named only now: its body holds the jump, so the jump has to be
             // built first and linked to the loop afterwards.
             jump->SetLoop(loop);
             Body(r, Seq({loop, T("u", r)}));
             return t;
         },
         "{8}"},
        {"r: ( t {x} BREAK )* u -- an action between passes the BREAK on",
         [&](CProduction_LINK* r) {
             CProduction* t = T("t", r);
             CProduction_BR* jump = Break(r);
             CProduction_OREP* loop = Star(r, Seq({t, Sem(r), jump}));
             jump->SetLoop(loop);
             Body(r, Seq({loop, T("u", r)}));
             return t;
         },
         "{8}"},
        {"r: ( t EXIT )* u -- an exit leaves no loop",
         [&](CProduction_LINK* r) {
             CProduction* t = T("t", r);
             CProduction_BR* jump = Exit(r);
             CProduction_OREP* loop = Star(r, Seq({t, jump}));
             // The exit gets its loop just as a BREAK does, so the empty result rests on the kind
             // of jump and not on a missing link.
             jump->SetLoop(loop);
             Body(r, Seq({loop, T("u", r)}));
             return t;
         },
         "{}"},
        {"r: ( ( a )* t BREAK )+ u -- after an inner loop the outer loop's state is back",
         [&](CProduction_LINK* r) {
             CProduction* t = T("t", r);
             CProduction_BR* jump = Break(r);
             // The inner loop stands before t, so the walk has entered and left it by the time it
             // meets t and the jump. Only if the outer loop counts again by then can t gain 8.
             CProduction_REP* loop = Plus(r, Seq({Star(r, T("a", r)), t, jump}));
             jump->SetLoop(loop);
             Body(r, Seq({loop, T("u", r)}));
             return t;
         },
         "{8}"},
        {"r: ( ( t BREAK )? a )* u -- an option's body is walked",
         [&](CProduction_LINK* r) {
             CProduction* t = T("t", r);
             CProduction_BR* jump = Break(r);
             CProduction_OREP* loop = Star(r, Seq({Opt(r, Seq({t, jump})), T("a", r)}));
             jump->SetLoop(loop);
             Body(r, Seq({loop, T("u", r)}));
             return t;
         },
         "{8}"},
        {"r: ( a BREAK t BREAK )* u -- nothing behind a BREAK is walked",
         [&](CProduction_LINK* r) {
             CProduction* t = T("t", r);
             CProduction_BR* first = Break(r);
             CProduction_BR* second = Break(r);
             // Here t stands directly before the second BREAK, yet gains nothing, because the
             // first BREAK already ends the walk of this sequence.
             CProduction_OREP* loop = Star(r, Seq({T("a", r), first, t, second}));
             first->SetLoop(loop);
             second->SetLoop(loop);
             Body(r, Seq({loop, T("u", r)}));
             return t;
         },
         "{}"},
        {"q: b;  r: ( q BREAK | a )* u -- a call, in an alternative",
         [&](CProduction_LINK* r) {
             CProduction_LINK* q = Rule("q");
             Body(q, T("b", q));
             // The watched node is the call in r, not the b inside q: the call is what stands
             // right before the BREAK.
             CProduction* call = Call(q);
             CProduction_BR* jump = Break(r);
             CProduction_OREP* loop = Star(r, Alt(r, {Seq({call, jump}), T("a", r)}));
             jump->SetLoop(loop);
             Body(r, Seq({loop, T("u", r)}));
             return call;
         },
         "{8}"},
        {"r: ( t IF (c) BREAK END a )* u -- a branch that begins with the BREAK",
         [&](CProduction_LINK* r) {
             CProduction* t = T("t", r);
             CProduction_BR* jump = Break(r);
             CProduction_OREP* loop = Star(r, Seq({t, If(r, jump), T("a", r)}));
             jump->SetLoop(loop);
             Body(r, Seq({loop, T("u", r)}));
             return t;
         },
         "{8}"},
        {"r: ( t {x} IF (c) a ELSE {x} BREAK END )* u -- in the ELSE branch, past actions",
         [&](CProduction_LINK* r) {
             CProduction* t = T("t", r);
             CProduction_BR* jump = Break(r);
             // The first branch reads a, so the BREAK is reached from t only through the ELSE
             // branch, across two actions that read no token.
             CProduction_OREP* loop =
                 Star(r, Seq({t, Sem(r), If(r, T("a", r), Seq({Sem(r), jump}))}));
             jump->SetLoop(loop);
             Body(r, Seq({loop, T("u", r)}));
             return t;
         },
         "{8}"},
        {"r: ( t IF (c) IF (c) BREAK END END a )+ u -- an IF first in an IF branch",
         [&](CProduction_LINK* r) {
             CProduction* t = T("t", r);
             CProduction_BR* jump = Break(r);
             CProduction_REP* loop = Plus(r, Seq({t, If(r, If(r, jump)), T("a", r)}));
             jump->SetLoop(loop);
             Body(r, Seq({loop, T("u", r)}));
             return t;
         },
         "{8}"},
        {"r: ( t ( IF (c) BREAK END a )? b ){1,} u -- the IF first in an option",
         [&](CProduction_LINK* r) {
             CProduction* t = T("t", r);
             CProduction_BR* jump = Break(r);
             // From t the walk must look into the option and then into the IF to find the BREAK;
             // the a and b behind them do not hide it.
             CProduction_COUNT* loop =
                 Count(r, 1, Seq({t, Opt(r, Seq({If(r, jump), T("a", r)})), T("b", r)}));
             jump->SetLoop(loop);
             Body(r, Seq({loop, T("u", r)}));
             return t;
         },
         "{8}"},
        {"r: ( t ( a | BREAK ) )* u -- an alternative that is the BREAK",
         [&](CProduction_LINK* r) {
             CProduction* t = T("t", r);
             CProduction_BR* jump = Break(r);
             CProduction_OREP* loop = Star(r, Seq({t, Alt(r, {T("a", r), jump})}));
             jump->SetLoop(loop);
             Body(r, Seq({loop, T("u", r)}));
             return t;
         },
         "{8}"},
        {"r: ( t IF (c) a END b )* u -- a branch that reads first leads to no BREAK",
         [&](CProduction_LINK* r) {
             CProduction* t = T("t", r);
             // No jump exists in this row, so there is nothing to link and the set must stay as it
             // was.
             Body(r, Seq({Star(r, Seq({t, If(r, T("a", r)), T("b", r)})), T("u", r)}));
             return t;
         },
         "{}"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.grammar);
        // Drops the rules of the row before, so that the passes below work on this row's graph
        // alone.
        m_heads.clear();
        CProduction* watched = c.build(Rule("r"));
        Prepare();
        CompleteGraph();
        ASSERT_TRUE(NextSets());
        // A copy, not a reference: the pass changes the node's own set, and a reference would make
        // the difference below empty every time.
        const CBSet before = *watched->GetNextSet();
        BreakNexts();
        EXPECT_EQ(DumpBSet(*watched->GetNextSet() - before), c.gained);
    }
}

TEST_F(BreakNextsTest, ANullHeadWalksNothing)
{
    CVisitorSetBreakNexts pass;
    EXPECT_FALSE(pass(nullptr));
}

}  // namespace
