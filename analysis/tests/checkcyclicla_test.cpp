// The circular look-ahead check: look-ahead productions that need themselves
// again before a token is read.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "analysis/tests/grammar_fixture.h"
#include "analysis/visitorcheckcyclicla.h"
#include "foundation/stackguard.h"
#include "foundation/whaterror.h"
#include "tests/support/small_stack.h"

namespace {

class CheckCyclicLATest : public GrammarFixture {
protected:
    // A production the store finds by name.
    CProduction_LINK* Production(const std::string& name)
    {
        CProduction_LINK* head = Rule(name);
        m_store.AddTestLink(head);
        return head;
    }
    // IF (uses `names` as look-aheads) t END
    CProduction_IF* IfUsing(CProduction_LINK* head, std::initializer_list<const char*> names)
    {
        CProduction_IF* node = If(head, T("t", head));
        for (const char* name : names) node->GetUsedLookAheadStartProds().push_back(name);
        return node;
    }
    // The check over every rule, in the order they were made.
    void Check()
    {
        Prepare();
        m_errors.Clear();
        CVisitorCheckCyclicLA::NameSet names;
        CVisitorCheckCyclicLA::VisitedSet visited;
        std::string circle;
        CVisitorCheckCyclicLA check(&m_store, &m_errors, &names, &visited, &circle);
        for (CProduction_LINK* head : m_heads) check(head);
    }
    static std::string Line(int id, const std::string& name, const CProduction* node)
    {
        const std::string p = std::to_string(node->GetSourcePosition());
        const std::string text = id == 104 ? "\"" + name + "\" is used circulary in a look-ahead"
                                           : "\"" + name + "\" is used circulary in the look-ahead";
        return text + " | " + node->GetParentLinkName() + " | " + p + "-" + p +
               " | level 1 | page 5 | help 1500052 | field 2";
    }
};

TEST_F(CheckCyclicLATest, AProductionUsingItself)
{
    CProduction_LINK* p = Production("P");
    CProduction_IF* branch = IfUsing(p, {"P"});
    Body(p, branch);
    Check();
    EXPECT_EQ(Diagnostics(), std::vector<std::string>{Line(104, "P", branch)});
}

TEST_F(CheckCyclicLATest, TwoProductionsUsingEachOtherInEitherOrder)
{
    for (const bool pFirst : {true, false}) {
        SCOPED_TRACE(pFirst ? "P first" : "Q first");
        m_heads.clear();
        StartStore(nullptr);  // forgets the productions of the round before
        CProduction_LINK* p = nullptr;
        CProduction_LINK* q = nullptr;
        if (pFirst) {
            p = Production("P");
            q = Production("Q");
        } else {
            q = Production("Q");
            p = Production("P");
        }
        CProduction_IF* ifOfP = IfUsing(p, {"Q"});
        CProduction_IF* ifOfQ = IfUsing(q, {"P"});
        Body(p, ifOfP);
        Body(q, ifOfQ);
        Check();
        const std::vector<std::string> expected =
            pFirst ? std::vector<std::string>{Line(104, "P", ifOfQ), Line(103, "P", ifOfP)}
                   : std::vector<std::string>{Line(104, "Q", ifOfP), Line(103, "Q", ifOfQ)};
        EXPECT_EQ(Diagnostics(), expected);
    }
}

TEST_F(CheckCyclicLATest, ACircleOfThree)
{
    CProduction_LINK* p = Production("P");
    CProduction_LINK* q = Production("Q");
    CProduction_LINK* r = Production("R");
    CProduction_IF* ifOfP = IfUsing(p, {"Q"});
    CProduction_IF* ifOfQ = IfUsing(q, {"R"});
    CProduction_IF* ifOfR = IfUsing(r, {"P"});
    Body(p, ifOfP);
    Body(q, ifOfQ);
    Body(r, ifOfR);
    Check();
    EXPECT_EQ(Diagnostics(),
              (std::vector<std::string>{Line(104, "P", ifOfR), Line(103, "P", ifOfQ)}));
}

TEST_F(CheckCyclicLATest, WhatIsReadBeforeTheIfAndWhatIsNot)
{
    struct SCase {
        const char* grammar;
        bool reached;
    };
    const SCase cases[] = {
        {"P: t IF(P)", false},
        {"P: {x} IF(P)", true},
        {"P: ( u )? IF(P)", true},
        {"P: ( IF(P) )*", true},
        {"P: IF(Nope, P) -- an unknown name is passed over", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.grammar);
        m_heads.clear();
        StartStore(nullptr);  // forgets the productions of the round before
        CProduction_LINK* p = Production("P");
        const std::string grammar = c.grammar;
        CProduction_IF* branch = grammar.find("Nope") != std::string::npos
                                     ? IfUsing(p, {"Nope", "P"})
                                     : IfUsing(p, {"P"});
        if (grammar == "P: t IF(P)")
            Body(p, Seq({T("t", p), branch}));
        else if (grammar == "P: {x} IF(P)")
            Body(p, Seq({Sem(p), branch}));
        else if (grammar == "P: ( u )? IF(P)")
            Body(p, Seq({Opt(p, T("u", p)), branch}));
        else if (grammar == "P: ( IF(P) )*")
            Body(p, Star(p, branch));
        else
            Body(p, branch);
        Check();
        const std::vector<std::string> expected =
            c.reached ? std::vector<std::string>{Line(104, "P", branch)}
                      : std::vector<std::string>{};
        EXPECT_EQ(Diagnostics(), expected);
    }
}

// A chain of look-ahead productions costs heap, not the thread's stack: on a
// thread with a small stack it is checked to its end, on that stack, and,
// having no circle, gives no message.
TEST_F(CheckCyclicLATest, ALongChainOfLookAheadsIsCheckedOnASmallStack)
{
    // L0: IF(L1) t END;  L1: IF(L2) t END;  ...
    const int kRules = 4000;
    std::vector<CProduction_LINK*> rules;
    rules.reserve(kRules);
    for (int n = 0; n < kRules; ++n) rules.push_back(Production("L" + std::to_string(n)));
    for (int n = 0; n < kRules; ++n) {
        const std::string next = "L" + std::to_string(n + 1);
        CProduction_IF* branch = If(rules[n], T("t", rules[n]));
        if (n + 1 < kRules) branch->GetUsedLookAheadStartProds().push_back(next);
        Body(rules[n], branch);
    }
    std::string error;
    std::size_t segments = 0;
    test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
        const std::size_t before = utl::StackSegmentsRun();
        try {
            Check();
        } catch (const CWhatError& e) {
            error = e.what();
        }
        segments = utl::StackSegmentsRun() - before;
    });
    EXPECT_EQ(error, "");
    EXPECT_EQ(Diagnostics(), std::vector<std::string>{});
    EXPECT_EQ(segments, 0U);
}

// A circle closed at the end of a long chain of look-ahead productions, each
// nested in an option after an action: the deepest IF node names the first
// production (104), the one a level out names it too (103), and no other
// message comes, on a small stack and on that stack only.
TEST_F(CheckCyclicLATest, ACircleAtTheEndOfALongChainIsReportedWhereItClosesOnASmallStack)
{
    // L0: [ {{ }} IF(L1) t END ];  ...  L3999: [ {{ }} IF(L0) t END ]
    const int kRules = 4000;
    std::vector<CProduction_LINK*> rules;
    std::vector<CProduction_IF*> branches;
    rules.reserve(kRules);
    branches.reserve(kRules);
    for (int n = 0; n < kRules; ++n) rules.push_back(Production("L" + std::to_string(n)));
    for (int n = 0; n < kRules; ++n) {
        const std::string next = "L" + std::to_string((n + 1) % kRules);
        CProduction_IF* branch = If(rules[n], T("t", rules[n]));
        branch->GetUsedLookAheadStartProds().push_back(next);
        branches.push_back(branch);
        Body(rules[n], Opt(rules[n], Seq({Sem(rules[n]), branch})));
    }
    std::string error;
    std::size_t segments = 0;
    test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
        const std::size_t before = utl::StackSegmentsRun();
        try {
            Check();
        } catch (const CWhatError& e) {
            error = e.what();
        }
        segments = utl::StackSegmentsRun() - before;
    });
    EXPECT_EQ(error, "");
    EXPECT_EQ(Diagnostics(), (std::vector<std::string>{Line(104, "L0", branches.back()),
                                                       Line(103, "L0", branches[kRules - 2])}));
    EXPECT_EQ(segments, 0U);
}

TEST_F(CheckCyclicLATest, AProductionWithoutBodyIsAnInternalError)
{
    CProduction_LINK* p = Production("P");
    CVisitorCheckCyclicLA::NameSet names;
    CVisitorCheckCyclicLA::VisitedSet visited;
    std::string circle;
    CVisitorCheckCyclicLA check(&m_store, &m_errors, &names, &visited, &circle);
    try {
        check(p);
        FAIL() << "no exception";
    } catch (const CWhatErrorInternal& e) {
        EXPECT_NE(std::string(e.what()).find("link hat no child"), std::string::npos) << e.what();
    }
}

}  // namespace
