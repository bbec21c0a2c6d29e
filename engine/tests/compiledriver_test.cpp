// The compile driver: production texts parsed round by round and numbered
// breadth-first, productions met again taken over rather than parsed again,
// the pending inclusion, script-called and look-ahead start productions, the
// calls settled after a sub-grammar's texts, and the faults that stop a
// compilation or are only recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "compiler/codata.h"
#include "compiler/cosubdata.h"
#include "foundation/compilerprogress.h"
#include "engine/engine.h"
#include "engine/tests/compiledriver_fixture.h"
#include "foundation/whaterror.h"
#include "grammar/production_if.h"
#include "grammar/production_incl.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/runtable.h"
#include "runtime/message.h"
#include "tests/support/fake_progress.h"

namespace {

using CompileDriver = CompileDriverFixture;

// The start production's text parsed, then one round per call of `round`.
TEST_F(CompileDriver, ProductionsAreNumberedBreadthFirstInNameOrderWithinARound)
{
    ASSERT_NO_FATAL_FAILURE(Start(R"([production s]
b a
[production a]
c
[production b]
"b"
[production c]
"c"
)",
                                  "s"));
    // The start production is registered and parsed by hand, because ParseContextSubProduction
    // works through the calls that earlier parses left in TempLinks. Without this first parse a
    // round would have nothing to read.
    CEngine_Cl& engine = Engine();
    Store().Register(Prod("s"));
    ASSERT_TRUE(engine.ParseProduction(Prod("s"), false, 0)) << Diagnostics();
    EXPECT_EQ(Names(Store().TempLinks()), "a b");

    // The queue hands out its calls in name order, so a becomes 2 and b becomes 3 although s calls
    // b first. c is called by a but waits for the next round and becomes 4; numbering depth-first
    // would have given it 3.
    ASSERT_TRUE(engine.ParseContextSubProduction(false, 0)) << Diagnostics();
    EXPECT_EQ(Numbers(), "s1 a2 b3");
    // Only what this round parsed waits for the next one.
    EXPECT_EQ(Names(Store().TempLinks()), "c");

    ASSERT_TRUE(engine.ParseContextSubProduction(false, 0)) << Diagnostics();
    EXPECT_EQ(Numbers(), "s1 a2 b3 c4");
    EXPECT_FALSE(Store().HasTempLinks());
    EXPECT_EQ(Registered(), "s a b c");
    for (const char* name : {"s", "a", "b", "c"}) {
        EXPECT_EQ(Prod(name)->GetParseState(), CProduction_LINK::kParsed) << name;
        EXPECT_TRUE(Prod(name)->GetIsReachable()) << name;
    }
    EXPECT_EQ(Errors().GetErrorCount(), 0) << Diagnostics();
}

// Three calls reach a: two from s and one from b. The two in s fall together in the queue because
// it is keyed by name, and the one from b arrives when a is already parsed and registered in this
// sub-grammar, so the second round leaves numbers and registrations as they were.
TEST_F(CompileDriver, AProductionCalledTwiceInOneRoundIsParsedAndNumberedOnce)
{
    ASSERT_NO_FATAL_FAILURE(Start(R"([production s]
a b a
[production a]
"a"
[production b]
a "b"
)",
                                  "s"));
    CEngine_Cl& engine = Engine();
    ASSERT_NO_FATAL_FAILURE(ReadStartAndCalls());
    // The address of the first node stands for the whole graph: parsing the text again would build
    // new nodes, so an equal pointer after the second round shows that the old graph was kept.
    const CProduction* graph = Prod("a")->GetFirstChild();
    ASSERT_NE(graph, nullptr);
    // b's call of a comes back in the next round and is skipped there.
    EXPECT_EQ(Names(Store().TempLinks()), "a");
    ASSERT_TRUE(engine.ParseContextSubProduction(false, 0));
    EXPECT_EQ(Numbers(), "s1 a2 b3");
    EXPECT_EQ(Registered(), "s a b");
    EXPECT_EQ(Prod("a")->GetFirstChild(), graph);
}

// The open group in a is a text fault. The round records it, still parses b, and answers false at
// its end, so one compilation can report the faults of several productions instead of stopping at
// the first.
TEST_F(CompileDriver, ARoundGoesOnPastAProductionThatDoesNotParseAndAnswersFalse)
{
    ASSERT_NO_FATAL_FAILURE(Start(R"([production s]
a b
[production a]
( "a"
[production b]
"b"
)",
                                  "s"));
    CEngine_Cl& engine = Engine();
    Store().Register(Prod("s"));
    ASSERT_TRUE(engine.ParseProduction(Prod("s"), false, 0)) << Diagnostics();
    // a comes before b in name order, so b being parsed afterwards proves that the round did not
    // break off at the fault.
    EXPECT_FALSE(engine.ParseContextSubProduction(false, 0));
    EXPECT_EQ(Prod("a")->GetParseState(), CProduction_LINK::kNotParsed);
    EXPECT_EQ(Prod("b")->GetParseState(), CProduction_LINK::kParsed);
    EXPECT_TRUE(Errors().HasStrongErrors());
    EXPECT_EQ(Errors().GetError(0).GetRulename(), "a") << Diagnostics();
}

TEST_F(CompileDriver, TheCompilerProgressLearnsEachCalledProductionWithItsKind)
{
    ASSERT_NO_FATAL_FAILURE(Start(R"([production s]
b a
[production a]
"a"
[production b]
"b"
)",
                                  "s"));
    CFakeCompilerProgress progress;
    // The fake has to be set before the first parse, since the fixture gave the engine a null
    // progress. s itself does not appear in the recorded calls: the announcement comes from the
    // round that works through called productions, not from ParseProduction.
    Engine().SetProgress(nullptr, &progress, nullptr);
    Store().Register(Prod("s"));
    // The last argument is the kind of sub-grammar being compiled. It is passed on unchanged to
    // the progress, which is why both recorded calls end in 2.
    ASSERT_TRUE(Engine().ParseProduction(Prod("s"), false, 2));
    ASSERT_TRUE(Engine().ParseContextSubProduction(false, 2));
    EXPECT_EQ(progress.m_vCalls,
              (std::vector<std::string>{"SetCurProduction a 2", "SetCurProduction b 2"}));
}

// A sub-grammar that calls a production parsed for another one registers it
// too and records the overlap; the text is not parsed again.
TEST_F(CompileDriver, AProductionParsedForAnotherSubGrammarIsSharedNotParsedAgain)
{
    ASSERT_NO_FATAL_FAILURE(Start(R"([production s]
x
[production u]
x "u"
[production x]
"x"
)",
                                  "s"));
    CEngine_Cl& engine = Engine();
    ASSERT_NO_FATAL_FAILURE(ReadStartAndCalls());
    const CProduction* graph = Prod("x")->GetFirstChild();

    // Creating a sub-grammar and selecting it are separate steps, and both must come before
    // Register, which enters the production into whichever sub-grammar is selected. Left out, u
    // would be added to the main grammar of s.
    ASSERT_TRUE(Store().NewSubDataUsedByItp(Prod("u")));
    ASSERT_TRUE(Store().SetActualSubData("u", systype::kUsedByItp));
    Store().Register(Prod("u"));
    ASSERT_TRUE(engine.ParseProduction(Prod("u"), false, 2));
    ASSERT_TRUE(engine.ParseContextSubProduction(false, 2));
    EXPECT_EQ(Registered(), "u x");
    // Numbers belong to the whole store, not to a sub-grammar: x keeps the 2 it got under s, and u
    // takes the next free one, 3.
    EXPECT_EQ(Numbers(), "s1 x2 u3");
    EXPECT_EQ(Prod("x")->GetFirstChild(), graph);

    // The overlap merges the script-called sub-grammar into the main one.
    ASSERT_TRUE(Store().MeltOverlaps());
    // Both sub-grammars hold x, and that shared production is enough to merge them. The number
    // after the colon is the system's type: 0 for the main grammar, 1 for an inclusion, 2 for
    // script-called and 3 for look-ahead productions.
    EXPECT_EQ(Systems(), "s:0");
}

TEST_F(CompileDriver, ATextThatDoesNotParseAnswersFalseAndStaysUnparsed)
{
    ASSERT_NO_FATAL_FAILURE(Start("[production s]\n( \"a\"\n", "s"));
    Store().Register(Prod("s"));
    EXPECT_FALSE(Engine().ParseProduction(Prod("s"), false, 0));
    EXPECT_EQ(Prod("s")->GetParseState(), CProduction_LINK::kNotParsed);
    // A failed parse must not leave the production marked as reachable either, so the state and
    // the flag are checked together. A successful parse sets both.
    EXPECT_FALSE(Prod("s")->GetIsReachable());
    ASSERT_TRUE(Errors().HasStrongErrors());
    const CMVError& error = Errors().GetError(0);
    EXPECT_EQ(error.GetRulename(), "s");
    // Equal start and end mean that the fault is given as a single position in the text rather
    // than as a range.
    EXPECT_EQ(error.GetStartPos(), error.GetEndPos()) << Diagnostics();
}

// An engine whose compiler progress answers stop at the given question.
class CStoppingEngine : public CEngine_Cl {
public:
    CStoppingEngine(kiv_engine_test::SEngineSetup& setup, int stopAt)
        : CEngine_Cl(setup.project.get(), &setup.out, &setup.wout, &setup.errors, true),
          m_stopAt(stopAt)
    {}
    // The counter goes up before it is compared, so the answer is false at exactly one question.
    // With stopAt 2 the first call compares 1 with 2 and goes on, the second compares 2 with 2 and
    // stops, and a third would go on again.
    bool ProgressStep(int32_t) override { return ++m_asked != m_stopAt; }

private:
    int m_stopAt;  // counted from 1
    int m_asked = 0;
};

TEST_F(CompileDriver, AStopAnswerOfTheProgressEndsTheProductionWithFalse)
{
    struct Row {
        int stopAt;
        uint8_t state;  // of the production afterwards
    };
    // The two rows bracket the parsing of the text. A stop at the first question comes before the
    // production is marked as parsed, one at the second comes after it, and ParseProduction
    // answers false both times. A caller therefore can't conclude from false that the production
    // is unparsed.
    for (const Row& row :
         {Row{1, CProduction_LINK::kNotParsed}, Row{2, CProduction_LINK::kParsed}}) {
        SCOPED_TRACE(row.stopAt);
        ASSERT_NO_FATAL_FAILURE(Load("[production s]\n\"s\"\n"));
        // This engine works on the project and error list of the fixture's setup but has a compile
        // store of its own, so InitParserData and Register must go to it and not to Engine(). It
        // lives for one pass of the loop and is gone before the next Load replaces the setup it
        // points into.
        CStoppingEngine engine(*m_setup, row.stopAt);
        engine.InitParserData(Prod("s"));
        engine.GetCoData().Register(Prod("s"));
        EXPECT_FALSE(engine.ParseProduction(Prod("s"), false, 0));
        EXPECT_EQ(Prod("s")->GetParseState(), row.state);
        // A stop asked for by the user is no fault of the project, so it leaves no diagnostic
        // behind; the false answer is the one sign of it.
        EXPECT_EQ(Errors().GetErrorCount(), 0) << Diagnostics();
    }
}

// ---- inclusions named by productions ----

TEST_F(CompileDriver, AMissingLocalInclusionEndsTheCompileWithItsName)
{
    // The option takes the look-ahead buffer out of play, so the unknown name is the one thing
    // wrong with this project.
    ASSERT_NO_FATAL_FAILURE(Start(R"([options]
LATokenBuffer = 0
[production s options="1" inclusion="x"]
"s"
)",
                                  "s"));
    Store().Register(Prod("s"));
    // An inclusion that can't be found is thrown, not recorded as a diagnostic, so a caller of
    // ParseProduction has to be ready for both ways of failing. FAIL returns from the test when
    // nothing is thrown.
    try {
        Engine().ParseProduction(Prod("s"), false, 0);
        FAIL() << "no exception";
    } catch (const CWhatError& error) {
        EXPECT_STREQ(error.what(), "Inclusion \"x\" not found!");
    }
}

TEST_F(CompileDriver, ALocalInclusionIsQueuedAndWithTheLaBufferReportedOnce)
{
    struct Row {
        const char* laBuffer;
        int reported;  // diagnostics 126
    };
    // Both rows must queue com, since the conflict with the buffer is recorded without dropping
    // the inclusion or failing the parse. The rows differ in the diagnostic alone.
    for (const Row& row : {Row{"1", 1}, Row{"0", 0}}) {
        SCOPED_TRACE(row.laBuffer);
        ASSERT_NO_FATAL_FAILURE(Start(std::string("[options]\nLATokenBuffer = ") + row.laBuffer +
                                          R"(
[production s options="1" inclusion="com"]
"s"
[production com]
"#"
)",
                                      "s"));
        Store().Register(Prod("s"));
        ASSERT_TRUE(Engine().ParseProduction(Prod("s"), false, 0)) << Diagnostics();
        // Met again, in the look-ahead pass for instance: recorded once.
        ASSERT_TRUE(Engine().ParseProduction(Prod("s"), true, 0)) << Diagnostics();
        // The inclusion is entered twice over: in the queue of pending inclusion starts, which a
        // later step works off, and by name in the sub-grammar that needs it.
        EXPECT_EQ(Names(Store().TempNewStartProdForInclusion()), "com");
        EXPECT_EQ(RegisteredByName(), "com");
        ASSERT_EQ(Errors().GetErrorCount(), row.reported) << Diagnostics();
        if (row.reported != 0) {
            const CMVError& error = Errors().GetError(0);
            EXPECT_EQ(error.GetErrorString(), "Inclusions don't work with a la-buffer");
            // The conflict is one of project options, so it carries no production name, and the
            // page tells the user where to look. Code that groups diagnostics by production must
            // accept an empty name here.
            EXPECT_EQ(error.GetRulename(), "");
            EXPECT_EQ(error.GetPage(), 5);
            EXPECT_EQ(error.GetDgnLevel(), kDgnLevelError);
        }
    }
}

// The inclusion named in the project options, unlike one named by a production, is left alone by
// an ordinary parse. The first call checks that nothing is queued, the second parses the same
// production as a look-ahead and queues it.
TEST_F(CompileDriver, ALookAheadCompileTakesUpTheGlobalInclusion)
{
    ASSERT_NO_FATAL_FAILURE(Start(R"([options]
LATokenBuffer = 0
InclusionProd = com
[production s]
"s"
[production com]
"#"
)",
                                  "s"));
    Store().Register(Prod("s"));
    ASSERT_TRUE(Engine().ParseProduction(Prod("s"), false, 0));
    EXPECT_FALSE(Store().HasTempNewStartProdForInclusion());
    ASSERT_TRUE(Engine().ParseProduction(Prod("s"), true, 0));
    EXPECT_EQ(Names(Store().TempNewStartProdForInclusion()), "com");
    EXPECT_EQ(RegisteredByName(), "com");
}

// ---- productions met again ----

// s is parsed with what it calls; a later sub-grammar reaching s again takes
// over all of it for kinds 2 and 3 only.
TEST_F(CompileDriver, FetchingCalledProductionsRegistersThemForScriptCodeAndInclusionsOnly)
{
    const char* source = R"([production s]
a b
[production a]
c
[production b]
"b" s
[production c]
"c"
[production u]
"u"
)";
    struct Row {
        int32_t kind;
        const char* registered;  // in u's sub-grammar afterwards
    };
    // The order "a c b s" is that of a depth-first walk: a and what it calls, then b and what it
    // calls. s is entered last because b calls it, not because the walk began there; without that
    // call it would be absent from u's sub-grammar.
    for (const Row& row : {Row{0, "u"}, Row{1, "u"}, Row{2, "u a c b s"}, Row{3, "u a c b s"}}) {
        SCOPED_TRACE(row.kind);
        ASSERT_NO_FATAL_FAILURE(Start(source, "s"));
        CEngine_Cl& engine = Engine();
        // All levels have to be read first. The walk follows the graphs of parsed productions, and
        // c would still be unparsed after a single round.
        ASSERT_NO_FATAL_FAILURE(ReadStartAndCalls(true));

        ASSERT_TRUE(Store().NewSubDataUsedByItp(Prod("u")));
        ASSERT_TRUE(Store().SetActualSubData("u", systype::kUsedByItp));
        Store().Register(Prod("u"));
        // The visited set is filled for all four kinds, so the walk itself is the same each time
        // and the kind decides just whether a production is registered. The set is ordered by
        // name, which is why it reads "abcs" and not in walking order.
        CEngine_Cl::VisitedLinks visited;
        engine.FetchCalledProds(Prod("s"), row.kind, visited);
        EXPECT_EQ(Registered(), row.registered);
        // The cycle through b and s ends the walk.
        std::string walked;
        for (const auto& entry : visited) walked += entry.first;
        EXPECT_EQ(walked, "abcs");
    }
}

// Parsing s a second time from another sub-grammar reads no text. Outside a look-ahead it must
// enter the productions s calls at once, because they are parsed too and would not come back
// through the queue.
TEST_F(CompileDriver, AnAlreadyParsedProductionTakesOverWhatItCallsUnlessInALookAhead)
{
    struct Row {
        bool lookAhead;
        const char* registered;  // in u's sub-grammar afterwards
    };
    for (const Row& row : {Row{false, "s a"}, Row{true, "s"}}) {
        SCOPED_TRACE(row.lookAhead);
        ASSERT_NO_FATAL_FAILURE(Start(R"([production s]
a
[production a]
"a"
[production u]
"u"
)",
                                      "s"));
        CEngine_Cl& engine = Engine();
        ASSERT_NO_FATAL_FAILURE(ReadStartAndCalls());
        ASSERT_TRUE(Store().NewSubDataUsedByItp(Prod("u")));
        ASSERT_TRUE(Store().SetActualSubData("u", systype::kUsedByItp));
        // s is registered in u's sub-grammar before it is parsed, as the rounds need it, so it is
        // listed in both rows. What the second call adds is a, and that just in the row without
        // look-ahead.
        Store().Register(Prod("s"));
        ASSERT_TRUE(engine.ParseProduction(Prod("s"), row.lookAhead, 2));
        EXPECT_EQ(Registered(), row.registered);
        EXPECT_FALSE(Store().HasTempLinks());
    }
}

TEST_F(CompileDriver, FetchingForALookAheadRegistersByNameAndReportsEachForbiddenProductionOnce)
{
    ASSERT_NO_FATAL_FAILURE(Start(R"([production s]
l
[production l]
a b
[production a]
"a" b
[production b]
"b"
)",
                                  "s"));
    CEngine_Cl& engine = Engine();
    ASSERT_NO_FATAL_FAILURE(ReadStartAndCalls(true));
    // As the type check marks it: b reads a parameter at its terminal.
    CProduction* offending = Prod("b")->GetFirstChild();
    ASSERT_NE(offending, nullptr);
    Prod("b")->SetNotLaProd(offending);

    ASSERT_TRUE(Store().NewSubDataForLookAhead(Prod("l")));
    ASSERT_TRUE(Store().SetActualSubData("l", systype::kLookAhead));
    Store().Register(Prod("l"));
    // b is reached twice, from l itself and again through a. Sharing one visited set over the walk
    // is what keeps its diagnostic down to one.
    CEngine_Cl::VisitedLinks visited;
    engine.FetchCalledLookAheadProds(Prod("l"), visited);
    // A null production is accepted and changes nothing: the names and the error count checked
    // below are those of the first call.
    engine.FetchCalledLookAheadProds(nullptr, visited);
    // The look-ahead walk fills the list of names and not the list of registered productions,
    // which still holds l alone. Code that needs everything a look-ahead reaches has to consult
    // both.
    EXPECT_EQ(RegisteredByName(), "a b");
    EXPECT_EQ(Registered(), "l");
    ASSERT_EQ(Errors().GetErrorCount(), 1) << Diagnostics();
    const CMVError& error = Errors().GetError(0);
    EXPECT_EQ(error.GetErrorString(),
              "Parameters and local variables may not be used in a look-ahead production");
    EXPECT_EQ(error.GetRulename(), "b");
    EXPECT_EQ(error.GetStartPos(), offending->GetSourcePosition());
    EXPECT_EQ(error.GetEndPos(), offending->GetSourcePosition());
    EXPECT_EQ(error.GetField(), 2);
    EXPECT_EQ(error.GetPage(), 5);
    EXPECT_EQ(error.GetDgnLevel(), kDgnLevelError);
}

// ---- calls settled after a sub-grammar's texts ----

TEST_F(CompileDriver, FinishingTheParserDataGivesEachCallItsProductionsDeclarations)
{
    ASSERT_NO_FATAL_FAILURE(Start(R"([production s]
n[1] o
[production n params="int k" returns="int"]
"n"
[production o]
SKIP "o"
)",
                                  "s"));
    CEngine_Cl& engine = Engine();
    ASSERT_NO_FATAL_FAILURE(ReadStartAndCalls());
    // Parsing has already marked both productions as reachable. Clearing the flags makes sure that
    // the checks at the end see the work of FinishParserData and not what was left from the parse.
    Prod("n")->SetIsReachable(false);
    Prod("o")->SetIsReachable(false);
    // The number of the skip symbol is read from the production instead of being written down
    // here. It must differ from -1, the value of a production without SKIP, or the comparison
    // below would prove nothing for o.
    const std::string skip = std::to_string(Prod("o")->GetSkipSym());
    ASSERT_NE(skip, "-1");
    // A call is read before the production it names, so it can't know the parameters, return type
    // or skip symbol at that time. This step copies them from the production to the call once the
    // texts are in.
    engine.FinishParserData();

    std::vector<std::string> calls;
    // The qualified names pick the versions of those two base classes, so the values are read from
    // the call node itself and an override in a derived class can't answer instead.
    for (CProduction_NT* call : Store().GetActualSubData()->NTermVals())
        calls.push_back(call->GetName() + "(" + call->GetParams() + ")" +
                        call->CFunctionScript::GetReturntype() + " skip " +
                        std::to_string(call->CProduction::GetSkipSym()));
    EXPECT_EQ(calls, (std::vector<std::string>{"n(int k)int skip -1", "o() skip " + skip}));
    EXPECT_TRUE(Prod("n")->GetIsReachable());
    EXPECT_TRUE(Prod("o")->GetIsReachable());
}

// Productions called from several places: every call gets its own
// production's declarations, whichever call of which production came before.
TEST_F(CompileDriver, EveryCallOfAProductionCalledAgainGetsItsDeclarations)
{
    // The calls are interleaved as n o n p o p, so that a repeated call never directly follows the
    // first one of its production. If declarations found for one call were wrongly reused for the
    // next, o would show up with the parameters of n.
    ASSERT_NO_FATAL_FAILURE(Start(R"([production s]
n[1] o n[2] p[3] o p[4]
[production n params="int k" returns="int"]
"n"
[production o]
"o"
[production p params="string t"]
"p"
)",
                                  "s"));
    CEngine_Cl& engine = Engine();
    ASSERT_NO_FATAL_FAILURE(ReadStartAndCalls());
    for (const char* name : {"n", "o", "p"}) Prod(name)->SetIsReachable(false);
    engine.FinishParserData();

    std::vector<std::string> calls;
    for (CProduction_NT* call : Store().GetActualSubData()->NTermVals())
        calls.push_back(call->GetName() + "(" + call->GetParams() + ")" +
                        call->CFunctionScript::GetReturntype());
    EXPECT_EQ(calls, (std::vector<std::string>{"n(int k)int", "o()", "n(int k)int", "p(string t)",
                                               "o()", "p(string t)"}));
    for (const char* name : {"n", "o", "p"}) EXPECT_TRUE(Prod(name)->GetIsReachable()) << name;
}

// Reading r succeeds, since a call is just a name while the text is parsed. The recursion shows
// when the calls are settled: finding how r can begin leads back to r before any terminal, and
// that is thrown as a parse error, not recorded.
TEST_F(CompileDriver, ACallOpeningALeftRecursiveProductionIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(Start(R"([production s]
r
[production r]
r "a"
)",
                                  "s"));
    CEngine_Cl& engine = Engine();
    ASSERT_NO_FATAL_FAILURE(ReadStartAndCalls());
    try {
        engine.FinishParserData();
        FAIL() << "no exception";
    } catch (const morva::CMV_ParseError& error) {
        EXPECT_STREQ(error.GetText(), "can't derive to terminals");
    }
}

// ---- the rounds of pending start productions on a store filled directly ----

TEST_F(CompileDriver, AParsedProductionCalledByScriptCodeStaysInTheSubGrammarThatHasIt)
{
    ASSERT_NO_FATAL_FAILURE(Start(R"([production s]
a
[production a]
"a"
)",
                                  "s"));
    CEngine_Cl& engine = Engine();
    ASSERT_NO_FATAL_FAILURE(ReadStartAndCalls());
    // a is asked for as a sub-parser although the main grammar has parsed it. The round must take
    // it off the queue all the same, or the loop over pending productions would meet it again, but
    // creates no system for it.
    ASSERT_TRUE(Store().AddStartProdUsedByItp("a"));
    ASSERT_TRUE(engine.ParseUsedByItpProductions()) << Diagnostics();
    EXPECT_FALSE(Store().HasTempNewStartProdUsedByItp());
    EXPECT_EQ(Systems(), "s:0");
    // A round may select other sub-grammars while it works, so the main one being selected
    // afterwards is checked by identity and not just by its contents.
    EXPECT_EQ(Store().GetActualSubData(), Store().GetMainSubData());
    EXPECT_EQ(Registered(), "s a");
}

TEST_F(CompileDriver, AParsedLookAheadProductionIsSharedAndItsForbiddenUseReported)
{
    ASSERT_NO_FATAL_FAILURE(Start(R"([production s]
l
[production l]
"l" c
[production c]
"c"
)",
                                  "s"));
    CEngine_Cl& engine = Engine();
    ASSERT_NO_FATAL_FAILURE(ReadStartAndCalls(true));
    // The mark sits on the first node of l itself, so this covers the production that starts the
    // look-ahead, while the walk tested further up covers one that it calls.
    CProduction* offending = Prod("l")->GetFirstChild();
    Prod("l")->SetNotLaProd(offending);

    ASSERT_TRUE(Store().AddLookAheadStartProd("l"));
    // The forbidden use is recorded, yet the answer stays true. Callers have to look at the error
    // list as well, for this answer alone does not say that the look-ahead is usable.
    ASSERT_TRUE(engine.ParseLookAheadProductions()) << Diagnostics();
    EXPECT_FALSE(Store().HasTempNewStartProdForLA());
    // No sub-grammar of its own: the main one has it and what it calls.
    EXPECT_EQ(Systems(), "s:0");
    EXPECT_EQ(RegisteredByName(), "c l");
    ASSERT_EQ(Errors().GetErrorCount(), 1) << Diagnostics();
    const CMVError& error = Errors().GetError(0);
    EXPECT_EQ(error.GetRulename(), "l");
    EXPECT_EQ(error.GetStartPos(), offending->GetSourcePosition());
    EXPECT_EQ(error.GetEndPos(), error.GetStartPos());
}

TEST_F(CompileDriver, AProductionCalledByScriptCodeGetsASubGrammarOfItsOwnWithEof)
{
    // Open is used here instead of Start because a new sub-grammar goes on to compile its code,
    // and that needs the start scope with the interpreter's name oracle.
    ASSERT_NO_FATAL_FAILURE(Open(R"([production s]
"s"
[production u]
a
[production a]
"a"
)",
                                 "s"));
    CEngine_Cl& engine = Engine();
    Store().Register(Prod("s"));
    ASSERT_TRUE(engine.ParseProduction(Prod("s"), false, 0));
    ASSERT_TRUE(Store().AddStartProdUsedByItp("u"));
    ASSERT_TRUE(engine.ParseUsedByItpProductions()) << Diagnostics();
    EXPECT_FALSE(Store().HasTempNewStartProdUsedByItp());
    EXPECT_EQ(Systems(), "s:0 u:2");
    // The sub-grammar made last stays selected.
    EXPECT_EQ(Registered(), "u a");
    EXPECT_EQ(Numbers(), "s1 u2 a3");
    // The two states tell how a production was reached: u begins a sub-grammar and is marked as a
    // start, while a was parsed because u calls it.
    EXPECT_EQ(Prod("u")->GetParseState(), CProduction_LINK::kStartParsed);
    EXPECT_EQ(Prod("a")->GetParseState(), CProduction_LINK::kParsed);
    EXPECT_TRUE(Prod("u")->AddEof()) << "EOF may follow a sub-parse";
}

// This runs the same steps as for script-called productions but expects type 3 and no EOF. A
// look-ahead stops in the middle of the input, so the end of the text must not become part of what
// may follow it.
TEST_F(CompileDriver, ALookAheadProductionGetsALookAheadSubGrammarWithoutEof)
{
    ASSERT_NO_FATAL_FAILURE(Open(R"([production s]
"s"
[production l]
a
[production a]
"a"
)",
                                 "s"));
    CEngine_Cl& engine = Engine();
    Store().Register(Prod("s"));
    ASSERT_TRUE(engine.ParseProduction(Prod("s"), false, 0));
    ASSERT_TRUE(Store().AddLookAheadStartProd("l"));
    ASSERT_TRUE(engine.ParseLookAheadProductions()) << Diagnostics();
    EXPECT_FALSE(Store().HasTempNewStartProdForLA());
    EXPECT_EQ(Systems(), "l:3 s:0");
    EXPECT_EQ(Registered(), "l a");
    EXPECT_EQ(Prod("l")->GetParseState(), CProduction_LINK::kStartParsed);
    EXPECT_FALSE(Prod("l")->AddEof());
    EXPECT_EQ(Errors().GetErrorCount(), 0) << Diagnostics();
}

TEST_F(CompileDriver, AnInclusionStartWithParametersIsWarnedAboutEvenWhenParsedAlready)
{
    // The warning about parameters has to be given even though com is already parsed and gets no
    // inclusion system. s calls com with a value, so the declaration is valid for that call and is
    // wrong just for its use as an inclusion.
    ASSERT_NO_FATAL_FAILURE(Start(R"([production s]
com[1]
[production com params="int depth"]
"#"
)",
                                  "s"));
    CEngine_Cl& engine = Engine();
    ASSERT_NO_FATAL_FAILURE(ReadStartAndCalls());
    ASSERT_TRUE(Store().AddStartProdForInclusion(Prod("com")));
    // A warning does not fail the step: the answer is true and the queue is emptied.
    ASSERT_TRUE(engine.ParseInclusionProduction());
    EXPECT_FALSE(Store().HasTempNewStartProdForInclusion());
    // Parsed by the main grammar: it gets no inclusion of its own.
    EXPECT_EQ(Store().FindInclusion("com"), nullptr);
    EXPECT_EQ(Systems(), "s:0");
    ASSERT_EQ(Errors().GetErrorCount(), 1) << Diagnostics();
    const CMVError& warning = Errors().GetError(0);
    EXPECT_EQ(warning.GetErrorString(),
              "The production \"com\" is used as start of an inclusion and therefore may not "
              "have parameters!");
    EXPECT_EQ(warning.GetRulename(), "");
    EXPECT_EQ(warning.GetPage(), 25);
    EXPECT_EQ(warning.GetDgnLevel(), kDgnLevelWarning);
}

// The inclusion's first pass goes on into the sub-grammar of a new look-ahead
// production; its look-ahead pass still belongs to the inclusion.
TEST_F(CompileDriver, TheLookAheadPassOfAnInclusionStaysInTheInclusionsSubGrammar)
{
    ASSERT_NO_FATAL_FAILURE(Open(R"([options]
LATokenBuffer = 0
[production s]
"s"
[production com]
"#" c
[production c]
"c"
[production l]
"l"
)",
                                 "s"));
    CEngine_Cl& engine = Engine();
    Store().Register(Prod("s"));
    ASSERT_TRUE(engine.ParseProduction(Prod("s"), false, 0));
    ASSERT_TRUE(Store().AddStartProdForInclusion(Prod("com")));
    // Both productions wait at the same time. The inclusion step also works off the look-ahead,
    // which selects the sub-grammar of l along the way, so the inclusion must be selected again
    // before its second pass.
    ASSERT_TRUE(Store().AddLookAheadStartProd("l"));
    // Its answer is the code compilation's, which is not looked at here.
    engine.ParseInclusionProduction();
    EXPECT_EQ(Systems(), "com:1 l:3 s:0");
    EXPECT_NE(Store().FindInclusion("com"), nullptr);
    EXPECT_EQ(Prod("com")->GetParseState(), CProduction_LINK::kStartParsed);
    // Each sub-grammar is selected in turn because Registered reads the selected one. If the
    // second pass had run in the wrong place, com and c would be listed under l.
    ASSERT_TRUE(Store().SetActualSubData("l", systype::kLookAhead));
    EXPECT_EQ(Registered(), "l");
    ASSERT_TRUE(Store().SetActualSubData("com", systype::kInclusion));
    EXPECT_EQ(Registered(), "com c");
}

// ---- the whole compilation: what ends it before any sub-grammar ----

TEST_F(CompileDriver, AMissingGlobalInclusionEndsTheCompileWithItsName)
{
    ASSERT_NO_FATAL_FAILURE(Start(R"([options]
LATokenBuffer = 0
InclusionProd = x
[production s]
"s"
)",
                                  "s"));
    // ParseContextProduction lets the exception through and leaves the engine uncompiled, so
    // whoever runs a whole compilation has to catch it.
    try {
        Engine().ParseContextProduction(Prod("s"));
        FAIL() << "no exception";
    } catch (const CWhatError& error) {
        EXPECT_STREQ(error.what(), "Inclusion \"x\" not found!");
    }
    EXPECT_FALSE(Engine().IsCompiled());
}

TEST_F(CompileDriver, AGlobalInclusionWithTheLaBufferStopsTheCompileAtOnce)
{
    // The project does not set LATokenBuffer, and the buffer is on by default, which is what
    // brings about the conflict. It is found before any text is read, so s is still unparsed at
    // the end.
    ASSERT_NO_FATAL_FAILURE(Start(R"([options]
InclusionProd = com
[production s]
"s"
[production com]
"#"
)",
                                  "s"));
    EXPECT_FALSE(Engine().ParseContextProduction(Prod("s")));
    EXPECT_EQ(Prod("s")->GetParseState(), CProduction_LINK::kNotParsed);
    ASSERT_EQ(Errors().GetErrorCount(), 1) << Diagnostics();
    EXPECT_EQ(Errors().GetError(0).GetErrorString(), "Inclusions don't work with a la-buffer");
    EXPECT_FALSE(Engine().IsCompiled());
}

// ---- the whole compilation through the real code compilation and systems ----

TEST_F(CompileDriver, AWholeCompilationNumbersBreadthFirstAndMarksTheStartProduction)
{
    CFakeCompilerProgress progress;
    // The pointer must be set before Compile, because Load hands it to the engine while the
    // project is being set up.
    m_pCompilerProgress = &progress;
    ASSERT_TRUE(Compile(R"([production s]
b a
[production a]
c "a"
[production b]
"b"
[production c]
"c"
)",
                        "s"))
        << Diagnostics();
    EXPECT_EQ(Errors().GetErrorCount(), 0) << Diagnostics();
    EXPECT_EQ(Numbers(), "s1 a2 b3 c4");
    EXPECT_EQ(Systems(), "s:0");
    EXPECT_TRUE(Engine().IsCompiled());
    EXPECT_TRUE(Prod("s")->GetIsStartRule());
    EXPECT_EQ(Prod("s")->GetParseState(), CProduction_LINK::kStartParsed);
    EXPECT_EQ(Prod("c")->GetParseState(), CProduction_LINK::kParsed);
    // The driver's own titles close the compilation, in this order.
    std::vector<std::string> titles;
    // Other stages set titles of their own on the same progress. Picking out these three keeps the
    // test to their relative order, and the empty title at the end clears the display.
    for (const std::string& call : progress.m_vCalls)
        if (call == "SetSubProcTitle Scanner for inclusions" ||
            call == "SetSubProcTitle checking for circular look-aheads" ||
            call == "SetSubProcTitle ")
            titles.push_back(call);
    EXPECT_EQ(titles, (std::vector<std::string>{"SetSubProcTitle Scanner for inclusions",
                                                "SetSubProcTitle checking for circular look-aheads",
                                                "SetSubProcTitle "}));
}

TEST_F(CompileDriver, AnAlternativesRowIsAsWideAsItsDecisionsNotAsTheTokenTable)
{
    // A chain of 600 rules, each with a keyword of its own, ends in two
    // alternatives whose keywords are numbered after all of them. A row up
    // to the largest deciding number would make the table grow with the
    // square of such a grammar; the late numbers are found among the
    // decisions instead.
    std::string source = "[production s]\np0\n";
    const int rules = 600;
    for (int i = 0; i < rules; ++i) {
        source += "[production p" + std::to_string(i) + "]\n\"k" + std::to_string(i) + "\" ";
        source += i + 1 < rules ? "p" + std::to_string(i + 1) + "\n" : "( \"x\" | \"y\" )\n";
    }
    // Each rule calls just the next one, so its keyword is numbered before those of the rules
    // behind it, and "x" and "y" come after all 600.
    ASSERT_TRUE(Compile(source, "s")) << Diagnostics();
    const CRunTable& table = Engine().GetRunTable();
    int alternatives = 0;
    for (const CRunTable::SProduction& production : table.Productions())
        for (const CRunTable::SStep& step : production.steps) {
            // Steps that choose nothing have either no details or an empty list of decisions, and
            // both are skipped. One step of the whole chain remains, which the count at the end
            // confirms.
            if (!step.details || step.details->decisions.empty()) continue;
            const CRunTable::SDetails& choices = *step.details;
            ++alternatives;
            // With two decisions the limit is 4 * 2 + 256 = 264 entries. A row reaching up to the
            // number of "x" would need more than 600, so the old shape can't pass by chance.
            EXPECT_LE(choices.row.size(), 4 * choices.decisions.size() + 256) << production.name;
            // This check has to end the test when it fails, since the lines after it index both
            // decisions.
            ASSERT_EQ(choices.decisions.size(), 2u);
            EXPECT_GT(choices.decisions[0].first, rules) << "the keywords come first";
            EXPECT_NE(choices.decisions[0].second, CRunTable::kNone);
            EXPECT_NE(choices.decisions[1].second, CRunTable::kNone);
        }
    EXPECT_EQ(alternatives, 1);
}

TEST_F(CompileDriver, TheRunTableFindsThePlaceOfEveryHeadAndStep)
{
    // Calls, structures and alternatives, so that steps sit in bodies and
    // branches as well as in the productions' own chains.
    ASSERT_TRUE(Compile(R"([production s]
( a | b "x" )* "y" EOF
[production a]
"a" ( b )? ( "c" )*
[production b]
"b" ( "d" | "e" a )
)",
                        "s"))
        << Diagnostics();
    // PlaceOf is the inverse of the table: it leads from a grammar node back to its production and
    // step. The loops go through the whole table and ask for each node's place, so an entry that
    // is left out or overwritten by another shows up.
    const CRunTable& table = Engine().GetRunTable();
    ASSERT_GE(table.Productions().size(), 3u);
    size_t steps = 0;
    for (size_t p = 0; p < table.Productions().size(); ++p) {
        const CRunTable::SProduction& production = table.Productions()[p];
        SCOPED_TRACE(production.name);
        const CRunTable::SPlace* head = table.PlaceOf(production.head);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->production, static_cast<int32_t>(p));
        // The head stands for the production as a whole and is no step, so its place has a
        // production but kNone as its step. Code must check for that before using it as an index.
        EXPECT_EQ(head->step, CRunTable::kNone);
        for (size_t step = 0; step < production.steps.size(); ++step, ++steps) {
            const CRunTable::SPlace* place = table.PlaceOf(production.steps[step].node);
            ASSERT_NE(place, nullptr) << "step " << step;
            EXPECT_EQ(place->production, static_cast<int32_t>(p)) << "step " << step;
            EXPECT_EQ(place->step, static_cast<int32_t>(step));
        }
    }
    // The lower limit guards against a table that lists the productions but leaves out the steps
    // in bodies and branches, with which the loops above would pass almost unseen.
    EXPECT_GT(steps, 10u);
    EXPECT_EQ(table.PlaceOf(nullptr), nullptr);
    // A chain made outside the tables knows only its own steps.
    const CRunTable::SProduction& first = table.Productions().front();
    // The table holds its nodes as const, while BuildChain takes a changeable one, hence the cast.
    // The chain starts at the first step and not at the head, so the head is unknown to it and its
    // own first node is step 0.
    CRunTable chain = CRunTable::BuildChain(*const_cast<CProduction*>(first.steps.front().node));
    EXPECT_EQ(chain.PlaceOf(first.head), nullptr);
    const CRunTable::SPlace* begin = chain.PlaceOf(first.steps.front().node);
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->step, 0);
}

TEST_F(CompileDriver, ScriptCodeGivesSubParserAndLookAheadProductionsSystemsOfTheirOwn)
{
    ASSERT_TRUE(Compile(R"([options]
Interpretable = 1
[token a]
a
[token b]
b
[production s]
IF (l()) a END b {{ p("b"); }}
[production l]
a
[production p]
b
)",
                        "s"))
        << Diagnostics();
    // The two overlap messages counted below are in the list, so this check also settles that they
    // are not strong errors and do not stop the compilation.
    EXPECT_FALSE(Errors().HasStrongErrors()) << Diagnostics();
    EXPECT_EQ(Systems(), "l:3 p:2 s:0");
    // The main grammar is numbered first. l and p are met in script code and not as calls in the
    // text, so they get their numbers when their own sub-grammars are made.
    EXPECT_EQ(Numbers(), "s1 l2 p3");
    EXPECT_EQ(Prod("l")->GetParseState(), CProduction_LINK::kStartParsed);
    EXPECT_EQ(Prod("p")->GetParseState(), CProduction_LINK::kStartParsed);
    EXPECT_EQ(Count("\"p\" is called in the interpreter, but uses the token set of \"p\"!"), 1)
        << Diagnostics();
    EXPECT_EQ(Count("The look-ahead production \"l\" uses the token set of \"l\". This is wanted "
                    "in most cases."),
              1)
        << Diagnostics();
    EXPECT_TRUE(Engine().IsCompiled());
}

// s calls com directly, which makes com part of the grammar proper, and the same text can't be
// skipped and expected at once. An inclusion that merely shares a called production with the
// grammar is accepted and merged, as a later test shows.
TEST_F(CompileDriver, AGlobalInclusionUsedByTheGrammarIsRefused)
{
    EXPECT_FALSE(Compile(R"([options]
LATokenBuffer = 0
InclusionProd = com
[production s]
com "s"
[production com]
"#"
)",
                         "s"));
    ASSERT_EQ(Errors().GetErrorCount(), 1) << Diagnostics();
    const CMVError& error = Errors().GetError(0);
    EXPECT_EQ(error.GetErrorString(),
              "The production: \"com\", cannot be used as an inclusion!\r\nPresumably it is used "
              "by another production.");
    EXPECT_EQ(error.GetRulename(), "");
    EXPECT_EQ(error.GetPage(), 5);
    EXPECT_EQ(error.GetDgnLevel(), kDgnLevelError);
    EXPECT_FALSE(Engine().IsCompiled());
}

TEST_F(CompileDriver, AGlobalInclusionWithParametersIsWarnedAboutAndStillCompiled)
{
    ASSERT_TRUE(Compile(R"([options]
LATokenBuffer = 0
InclusionProd = com
[production s]
"s"
[production com params="int depth = 1"]
"#"
)",
                        "s"))
        << Diagnostics();
    // The parameter has a default value, so com can start without arguments. The message stays a
    // warning, and com still gets its system of type 1.
    EXPECT_FALSE(Errors().HasStrongErrors()) << Diagnostics();
    EXPECT_EQ(Count("The production \"com\" is used as start of an inclusion and therefore may "
                    "not have parameters!"),
              1)
        << Diagnostics();
    EXPECT_EQ(Systems(), "com:1 s:0");
    EXPECT_EQ(Prod("com")->GetParseState(), CProduction_LINK::kStartParsed);
    ASSERT_NE(Store().GetGlobalInclusionIncl(), nullptr);
    EXPECT_EQ(Store().GetGlobalInclusionName(), "com");
    EXPECT_TRUE(Engine().IsCompiled());
}

TEST_F(CompileDriver, LocalInclusionsWithTheLaBufferAreReportedOncePerCompilation)
{
    // Two productions name the same inclusion, and the default buffer makes each of them a
    // conflict. The message carries no production name, so the two would be equal entries, and one
    // is kept. The answer of Compile is left unchecked, since the strong error decides.
    Compile(R"([production s options="1" inclusion="com"]
a "s"
[production a options="1" inclusion="com"]
"a"
[production com]
"#"
)",
            "s");
    EXPECT_EQ(Count("Inclusions don't work with a la-buffer"), 1) << Diagnostics();
    EXPECT_TRUE(Errors().HasStrongErrors());
}

// Text faults of a called production are that production's diagnostics; the
// compilation stops.
TEST_F(CompileDriver, ACalledProductionThatDoesNotParseStopsTheCompilation)
{
    EXPECT_FALSE(Compile(R"([production s]
a "s"
[production a]
"a" ( "b"
)",
                         "s"));
    ASSERT_TRUE(Errors().HasStrongErrors());
    const CMVError& error = Errors().GetError(0);
    EXPECT_EQ(error.GetRulename(), "a") << Diagnostics();
    EXPECT_EQ(error.GetStartPos(), error.GetEndPos()) << Diagnostics();
    EXPECT_FALSE(Engine().IsCompiled());
}

TEST_F(CompileDriver, ALeftRecursiveCalledProductionEndsTheCompilationWithAParseError)
{
    // The project is opened outside the check for the exception, so a parse error thrown while
    // loading would not be mistaken for the one expected from the compilation.
    Open(R"([production s]
r "s"
[production r]
r "a"
)",
         "s");
    EXPECT_THROW(Engine().ParseContextProduction(Prod("s")), morva::CMV_ParseError);
    EXPECT_FALSE(Engine().IsCompiled());
}

// Two productions that use l as a look-ahead before reading a token, l
// itself among them.
constexpr char kCircularLookAhead[] = R"([options]
Interpretable = 1
LATokenBuffer = 0
InclusionProd = %s
[token a]
a
[token b]
b
[production s]
IF (l()) a END b
[production l]
IF (l()) a END b
[production zcom]
"#"
)";

std::string WithInclusion(const char* inclusion)
{
    // The marker is replaced as plain text, not by a formatting function. It must occur in the
    // template: with no match, find returns npos and replace throws.
    std::string text = kCircularLookAhead;
    text.replace(text.find("%s"), 2, inclusion);
    return text;
}

// The look-ahead names of the IF node that opens `production`.
std::vector<std::string>& LookAheads(CProduction_LINK* production)
{
    // The cast below is valid for an IF node alone, so callers may pass just productions whose
    // text opens with a condition, as s and l do. The result refers to the list inside the node
    // and lasts as long as the graph.
    CProduction* first = production->GetFirstChild();
    EXPECT_EQ(first->GetType(), ENodeKind::IF);
    return static_cast<CProduction_IF*>(first)->GetUsedLookAheadStartProds();
}

// The level-1 diagnostics' rule names, in list order.
std::vector<std::string> ErrorRules(const CMVErrorData& errors)
{
    std::vector<std::string> rules;
    // Warnings are left out, among them the notes on shared token sets that look-aheads bring
    // about, so that the result shows the circles alone.
    for (auto it = errors.ErrorBegin(); it != errors.ErrorEnd(); ++it)
        if (it->GetDgnLevel() == kDgnLevelError) rules.push_back(it->GetRulename());
    return rules;
}

// The conditions' code fills the IF nodes' look-ahead lists while it is
// parsed; the check at the end of the compilation finds the circle.
TEST_F(CompileDriver, TheCircularLookAheadCheckFindsACircleFromTheActualSubGrammar)
{
    Compile(WithInclusion(""), "s");
    // s is not part of the circle itself but leads into it: its condition asks for l, and l asks
    // for l again before reading a token. Both productions are therefore reported.
    EXPECT_EQ(LookAheads(Prod("s")), (std::vector<std::string>{"l"}));
    EXPECT_EQ(LookAheads(Prod("l")), (std::vector<std::string>{"l"}));
    EXPECT_EQ(ErrorRules(Errors()), (std::vector<std::string>{"l", "s"})) << Diagnostics();
    // Run again on the same lists, it adds nothing: equal diagnostics are kept once.
    const int32_t count = Errors().GetErrorCount();
    // The check starts from the selected sub-grammar, and the compilation may have left another
    // one selected. Selecting the main one gives the second run the same start.
    ASSERT_TRUE(Store().SetActualSubData("s", systype::kMain));
    Engine().CheckCircularLA();
    EXPECT_EQ(Errors().GetErrorCount(), count) << Diagnostics();
}

// The inclusion scanners select each system in turn, the last by name; the
// check still walks the compilation's grammar from the main system.
TEST_F(CompileDriver, TheCircularLookAheadCheckStartsFromTheMainSystemWithAGlobalInclusion)
{
    // The compilation answers true although circles are recorded at error level, so the answer
    // must be read together with the error list. The name zcom matters too: it sorts after l and
    // s, so the scanners leave a system other than the main one selected last.
    ASSERT_TRUE(Compile(WithInclusion("zcom"), "s")) << Diagnostics();
    EXPECT_EQ(Systems(), "l:3 s:0 zcom:1");
    EXPECT_EQ(Store().GetActualSubData(), Store().GetMainSubData());
    EXPECT_EQ(ErrorRules(Errors()), (std::vector<std::string>{"l", "s"})) << Diagnostics();
}

// A global inclusion that shares a production with the grammar is merged into
// the main system, which then scans for it.
TEST_F(CompileDriver, AGlobalInclusionMergedIntoTheMainSystemGetsItsScanner)
{
    ASSERT_TRUE(Compile(R"([options]
LATokenBuffer = 0
InclusionProd = com
[production s]
t "x"
[production t]
"t"
[production com]
"#" t
)",
                        "s"))
        << Diagnostics();
    EXPECT_FALSE(Errors().HasStrongErrors()) << Diagnostics();
    // com is not called by s, but both reach t. The shared production merges the two systems, so
    // none of type 1 is left and the inclusion has to be found through the store's global entry.
    EXPECT_EQ(Systems(), "s:0");
    CProduction_INCL* inclusion = Store().GetGlobalInclusionIncl();
    ASSERT_NE(inclusion, nullptr);
    // After the merge no separate system supplies this scanner, so it has to be set on the
    // inclusion node itself. A null pointer here would mean that the merged inclusion was passed
    // over.
    EXPECT_NE(inclusion->GetNextScanner(), nullptr);
}

}  // namespace

namespace {

TEST_F(CompileDriver, ALookAheadProductionWhoseConditionReadsAParameterIsRefused)
{
    // The argument in l(1) makes the call itself valid, so the one thing left to refuse is that
    // the condition of l reads n. While looking ahead there is no real call of l that could have
    // given n a value.
    Compile(R"([options]
Interpretable = 1
[token a]
a
[token b]
b
[production s]
IF (l(1)) a END b
[production l params="int n"]
IF (n > 0) a END b
)",
            "s");
    EXPECT_EQ(Count("Parameters and local variables may not be used in a look-ahead production"), 1)
        << Diagnostics();
    for (auto it = Errors().ErrorBegin(); it != Errors().ErrorEnd(); ++it) {
        // Warnings may be in the list as well and have other positions. For entries at error level
        // the rule name and the place are checked one by one.
        if (it->GetDgnLevel() != kDgnLevelError) continue;
        EXPECT_EQ(it->GetRulename(), "l");
        // The IF node of l, which opens its text.
        EXPECT_EQ(it->GetStartPos(), Prod("l")->GetFirstChild()->GetSourcePosition());
        EXPECT_EQ(it->GetEndPos(), it->GetStartPos());
    }
}

// An element variable is the project's, not the production's: a look-ahead
// may read it.
TEST_F(CompileDriver, ALookAheadProductionMayReadAnElementVariable)
{
    // This is the same grammar as in the test before, with the parameter n replaced by the
    // variable limit. Together the two fix the boundary: the place where a name is declared
    // decides, not the comparison in the condition.
    Compile(R"([options]
Interpretable = 1
[token a]
a
[token b]
b
[variable limit returns="int"]
limit = 0;
[production s]
IF (l()) a END b
[production l]
IF (limit > 0) a END b
)",
            "s");
    EXPECT_FALSE(Errors().HasStrongErrors()) << Diagnostics();
}

}  // namespace

TEST_F(CompileDriver, ARunTableAnswersEveryTokenOfAStepsSetsAsTheSetDoes)
{
    // The run tests a step's token sets through rows of bits made with the
    // table. Each row must answer every token number as its set does: below
    // and beyond the set, in every word a set of late keywords spans, and
    // for the special tokens.
    std::string chain = "[production s]\n( p0 | \"z\" )* \"end\"\n";
    const int rules = 300;
    for (int i = 0; i < rules; ++i) {
        chain += "[production p" + std::to_string(i) + "]\n\"k" + std::to_string(i) + "\" ";
        chain += i + 1 < rules ? "p" + std::to_string(i + 1) + "\n" : "( \"x\" | \"y\" )\n";
    }
    // The first literal needs a delimiter of its own because its text contains a quoted closing
    // parenthesis, which would end a plain raw string. That project has small sets with nested
    // structures; the chain adds sets whose numbers lie far up.
    const std::vector<std::pair<std::string, std::string>> projects = {
        {R"project([token Num]
[0-9]+
[production s]
( item ( "," item )* )? "end"
[production item]
Num | "(" s ")" | "[" ( "a" | "b" )* "]"
)project",
         "s"},
        {chain, "s"},
    };
    for (const auto& [source, start] : projects) {
        SCOPED_TRACE(source.substr(0, 40));
        ASSERT_TRUE(Compile(source, start)) << Diagnostics();
        // The reference belongs to the engine of this pass. The next Compile makes a new engine,
        // so the table must be fetched again each time.
        const CRunTable& table = Engine().GetRunTable();
        int sets = 0;
        int32_t largest = -1;
        for (const CRunTable::SProduction& production : table.Productions())
            for (const CRunTable::SStep& step : production.steps)
                for (const int32_t set : {step.firstSet, step.secondSet}) {
                    // A step may have one set, two or none, and kNone marks a place without one.
                    // It is no index and must not be passed to Set or Contains.
                    if (set == CRunTable::kNone) continue;
                    ++sets;
                    const CBSet& expected = table.Set(set);
                    largest = std::max(largest, expected.Last());
                    // The range starts at -3 to take in negative numbers and ends 130 past the
                    // largest member. That is more than two words of 64 bits, so a row that is
                    // read beyond its end, or that repeats its bits there, gives a wrong answer.
                    for (int32_t token = -3; token <= expected.Last() + 130; ++token)
                        ASSERT_EQ(table.Contains(set, token), expected.Contains(token))
                            << production.name << ", set " << set << ", token " << token;
                }
        // This keeps the loops from passing without having compared anything.
        EXPECT_GE(sets, 3);
        // The second project's keywords reach beyond the first words.
        if (source == chain) {
            // The bound is 256, so at least one set needs a fifth word of 64 bits. With 300
            // keywords ahead of them, "x" and "y" lie beyond it; a much shorter chain would no
            // longer test rows of several words.
            EXPECT_GT(largest, 4 * 64);
        }
    }
}
