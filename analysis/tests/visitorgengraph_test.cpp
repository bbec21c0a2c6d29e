// Graph generation: parents, successor flags and the generated names of
// structures, terminals, calls and inclusions.
#include "analysis/visitorgengraph.h"

#include <gtest/gtest.h>

#include <functional>

#include "analysis/tests/analysis_fixture.h"
#include "foundation/whaterror.h"

namespace {

// "name" for the structure kinds, the generated name for the others, and
// "+" when the node follows an earlier one in its chain.
std::string Named(const CProduction* node)
{
    // The mark lets one string comparison cover both name and flag: an option standing first in
    // rule r gives "Opt0_of_r", the same option behind another node "Opt0_of_r+".
    return node->GetGenName() + (node->GetEBNFNode()->GetIsSuccessor() ? "+" : "");
}

class GenGraphTest : public AnalysisFixture {
protected:
    // Runs the pass over every rule given, in order.
    void Generate(std::initializer_list<CProduction_LINK*> rules)
    {
        // One generator serves the whole list, so a counter carried over from one rule would show
        // in the names of the next.
        CVisitorGenGraph generate;
        for (CProduction_LINK* rule : rules) EXPECT_TRUE(generate(rule));
    }
};

TEST_F(GenGraphTest, TheExpressionRuleNamesEveryNodeInWalkOrderWithItsSuccessorFlag)
{
    // expr: term (("+" | "-") term)*
    CProduction_LINK* expr = Rule("expr");
    // Only expr is handed to the pass; term serves as the target of the two calls.
    CProduction_LINK* term = Rule("term");
    Body(term, {T("ident", 20)});
    CProduction_NT* first = Call(term);
    CProduction_T* plus = T("Plus", 12);
    CProduction_T* minus = T("Minus", 13);
    CProduction_ALT* alt = Alt({plus, minus});
    CProduction_NT* second = Call(term);
    // The loop body is one chain, alt and then second, which is why second must come out as a
    // successor while alt must not.
    CProduction_OREP* loop = ORep(Seq({alt, second}));
    Body(expr, {first, loop});
    Generate({expr});

    // The loop follows the first call, and the second call follows the alternative, so these two
    // carry "+". Plus and minus each start a branch of their own and carry none. Structure names
    // repeat the enclosing structure, while terminals and calls name only the rule: the second
    // call is term_NT1_of_expr although it stands inside OptRep0.
    const std::vector<std::string> expected = {"term_NT0_of_expr",        "OptRep0_of_expr+",
                                               "Alt0_of_OptRep0_of_expr", "Plus_T0_of_expr",
                                               "Minus_T1_of_expr",        "term_NT1_of_expr+"};
    EXPECT_EQ((std::vector<std::string>{Named(first), Named(loop), Named(alt), Named(plus),
                                        Named(minus), Named(second)}),
              expected);
    // The parent is the nearest enclosing structure or the rule head, not the neighbour in the
    // chain: second has loop as its parent, just like alt before it.
    EXPECT_EQ(first->GetParent(), expr);
    EXPECT_EQ(loop->GetParent(), expr);
    EXPECT_EQ(alt->GetParent(), loop);
    EXPECT_EQ(second->GetParent(), loop);
    EXPECT_EQ(plus->GetParent(), alt);
    EXPECT_EQ(minus->GetParent(), alt);
}

// One row of the name table. The rows leave the rule head they are given unused and only return
// nodes; the test hangs the first of them under the head, so a builder must link the rest of its
// chain to that node.
struct SNameCase {
    const char* title;
    // Builds rule "r" (and what it needs) and answers the nodes to look at.
    std::function<std::vector<CProduction*>(AnalysisFixture&, CProduction_LINK*)> build;
    std::vector<std::string> names;  // `Named` of each node, in order
};

// Fixture methods are protected: the table rows reach them through this.
struct SMakers : AnalysisFixture {
    using AnalysisFixture::Alt;
    using AnalysisFixture::Body;
    using AnalysisFixture::Call;
    using AnalysisFixture::Cond;
    using AnalysisFixture::Count;
    using AnalysisFixture::If;
    using AnalysisFixture::Incl;
    using AnalysisFixture::Opt;
    using AnalysisFixture::ORep;
    using AnalysisFixture::Rep;
    using AnalysisFixture::Rule;
    using AnalysisFixture::Sem;
    using AnalysisFixture::Seq;
    using AnalysisFixture::T;
    // Test::TestBody is pure virtual; without this override the table test could not create the
    // fixture as a plain local object.
    void TestBody() override {}
};

// The downcast is valid only when the object really is an SMakers, as the one created in NameTable
// is. Passing another AnalysisFixture would be undefined behaviour.
SMakers& M(AnalysisFixture& fixture) { return static_cast<SMakers&>(fixture); }

const SNameCase kNameCases[] = {
    {"a structure three deep repeats its owners from the inside out",
     [](AnalysisFixture& f, CProduction_LINK*) -> std::vector<CProduction*> {
         CProduction* inner = M(f).Rep(M(f).T("a", 10));
         // This terminal gets T1, not T0: the one inside the repetition is walked first, and
         // terminals are counted across the whole rule, whatever structure holds them.
         CProduction* t = M(f).T("b", 11);
         CProduction* alt = M(f).Alt({inner, t});
         CProduction* opt = M(f).Opt(alt);
         return {opt, alt, inner, t};
     },
     {"Opt0_of_r", "Alt0_of_Opt0_of_r", "Rep0_of_Alt0_of_Opt0_of_r", "b_T1_of_r"}},
    {"a call and then an inclusion share one counter",
     [](AnalysisFixture& f, CProduction_LINK*) -> std::vector<CProduction*> {
         CProduction_LINK* a = M(f).Rule("a");
         CProduction_LINK* b = M(f).Rule("b");
         M(f).Body(a, {M(f).T("x", 10)});
         M(f).Body(b, {M(f).T("y", 11)});
         CProduction* call = M(f).Call(a);
         CProduction* incl = M(f).Incl(b);
         // The result can be dropped because Seq links the nodes themselves; call then leads the
         // chain, and incl is reached through it.
         M(f).Seq({call, incl});
         return {call, incl};
     },
     {"a_NT0_of_r", "b_NT1_of_r+"}},
    {"the eleventh terminal is numbered 10, without leading zeros",
     [](AnalysisFixture& f, CProduction_LINK*) -> std::vector<CProduction*> {
         std::vector<CProduction*> nodes;
         nodes.reserve(11);
         for (int i = 0; i < 11; ++i) nodes.push_back(M(f).T("t", 10 + i));
         CProduction* chain = nodes[0];
         // Appending through the head each time keeps the nodes in creation order, so index i in
         // the vector is also the expected terminal number.
         for (size_t i = 1; i < nodes.size(); ++i) chain->SetNextLast(nodes[i]);
         // Positions 0, 9 and 10 cover the first number and the step from one digit to two.
         return {nodes[0], nodes[9], nodes[10]};
     },
     {"t_T0_of_r", "t_T9_of_r+", "t_T10_of_r+"}},
    {"an IF walks its branch before its ELSE branch; each branch starts a chain",
     [](AnalysisFixture& f, CProduction_LINK*) -> std::vector<CProduction*> {
         CProduction* yes = M(f).Seq({M(f).Opt(M(f).T("a", 10)), M(f).Sem()});
         CProduction* no = M(f).Count(M(f).T("b", 11), 2);
         CProduction* branch = M(f).If(yes, no);
         // The semantic node is fetched as the sibling of yes and expects "+", whereas no opens
         // the ELSE chain and expects none. All three branch nodes name the IF as their owner.
         return {branch, yes, yes->GetNextSibling(), no};
     },
     {"If0_of_r", "Opt0_of_If0_of_r", "Sem0_of_If0_of_r+", "Count0_of_If0_of_r"}},
    {"every loop kind has a counter of its own",
     [](AnalysisFixture& f, CProduction_LINK*) -> std::vector<CProduction*> {
         CProduction* rep = M(f).Rep(M(f).T("a", 10));
         CProduction* orep = M(f).ORep(M(f).T("b", 11));
         CProduction* cond = M(f).Cond(M(f).T("c", 12));
         // A second repetition after two other loop kinds must become Rep1; with a counter shared
         // by the loops it would be Rep3.
         CProduction* rep2 = M(f).Rep(M(f).T("d", 13));
         M(f).Seq({rep, orep, cond, rep2});
         return {rep, orep, cond, rep2};
     },
     {"Rep0_of_r", "OptRep0_of_r+", "Cond0_of_r+", "Rep1_of_r+"}},
};

}  // namespace

TEST_F(GenGraphTest, NameTable)
{
    for (const SNameCase& row : kNameCases) {
        SCOPED_TRACE(row.title);
        // A new fixture for each row keeps the rules and nodes of one row out of the next, so all
        // rows can use the rule name "r".
        SMakers fixture;
        CProduction_LINK* r = fixture.Rule("r");
        std::vector<CProduction*> nodes = row.build(fixture, r);
        // The first node given is the rule body's first node.
        r->SetFirstChild(nodes[0]);
        CVisitorGenGraph generate;
        generate(r);
        std::vector<std::string> names;
        names.reserve(nodes.size());
        for (CProduction* node : nodes) names.push_back(Named(node));
        EXPECT_EQ(names, row.names);
    }
}

TEST_F(GenGraphTest, CountersRestartInEveryRuleOfOnePass)
{
    CProduction_LINK* r = Rule("r");
    CProduction_LINK* s = Rule("s");
    CProduction* ra = Opt(T("a", 10));
    CProduction* sa = Opt(T("a", 10));
    Body(r, {ra});
    Body(s, {sa});
    // Both rules go through the same generator in one call. Two fresh generators would start at 0
    // anyway and prove nothing about the restart.
    Generate({r, s});
    EXPECT_EQ(ra->GetName(), "Opt0_of_r");
    EXPECT_EQ(sa->GetName(), "Opt0_of_s");
    EXPECT_EQ(ra->GetFirstChild()->GetGenName(), "a_T0_of_r");
    EXPECT_EQ(sa->GetFirstChild()->GetGenName(), "a_T0_of_s");
}

TEST_F(GenGraphTest, ACallTakesTheParameterDeclarationOfItsRuleOnlyWhenThereIsOne)
{
    CProduction_LINK* r = Rule("r");
    CProduction_LINK* withParams = Rule("p");
    CProduction_LINK* without = Rule("q");
    withParams->SetParams("int a");
    Body(withParams, {T("x", 10)});
    Body(without, {T("y", 11)});
    CProduction_NT* toP = Call(withParams);
    CProduction_NT* toQ = Call(without);
    // A value set beforehand shows the difference between leaving the call alone and overwriting
    // it with the empty declaration of q.
    toQ->SetParams("keep");
    Body(r, {toP, toQ});
    // Passing r alone suffices: the call to p receives "int a" without p having gone through the
    // pass.
    Generate({r});
    EXPECT_EQ(toP->GetParams(), "int a");
    EXPECT_EQ(toQ->GetParams(), "keep");
}

TEST_F(GenGraphTest, FaultsAreRefused)
{
    CVisitorGenGraph generate;
    EXPECT_THROW(generate.NextSubNodeName("x", ENodeKind::BR, "r"), CWhatError);
    try {
        generate.NextSubNodeName("x", ENodeKind::ANY, "r");
        // Without this line the test would pass silently if the call returned normally, since the
        // check of the text sits in the handler.
        ADD_FAILURE() << "no error";
    } catch (const CWhatError& e) {
        EXPECT_STREQ(e.what(), "inpropriate type for subnode");
    }
    // A rule head standing inside a chain.
    CProduction_LINK* r = Rule("r");
    CProduction_LINK* stray = Rule("stray");
    // The stray head is placed second, so the walk has to get past a regular terminal before it
    // meets the fault.
    Body(r, {T("a", 10), stray});
    try {
        generate(r);
        ADD_FAILURE() << "no error";
    } catch (const CWhatErrorInternal& e) {
        // The text is searched, not compared whole, so anything the internal error adds around it
        // does not matter.
        EXPECT_NE(std::string(e.what()).find("parent is null"), std::string::npos) << e.what();
    }
    // A rule without body walks nothing.
    CProduction_LINK* empty = Rule("empty");
    // The generator that has just thrown is used again: a failed walk must not keep it from taking
    // the next rule.
    EXPECT_TRUE(generate(empty));
    EXPECT_EQ(generate.NextSubNodeName("", ENodeKind::OPT, "empty"), "Opt0_of_empty");
}
