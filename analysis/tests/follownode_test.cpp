// Follow nodes and rule-end marks, as the first analysis operation leaves them.
#include "analysis/visitorcompfollownode.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "analysis/tests/analysis_fixture.h"
#include "analysis/visitorcompisatruleend.h"
#include "foundation/whaterror.h"

namespace {

// Fixture methods are protected: the table rows reach them through this.
struct SMakers : AnalysisFixture {
    using AnalysisFixture::Alt;
    using AnalysisFixture::Body;
    using AnalysisFixture::Break;
    using AnalysisFixture::Count;
    using AnalysisFixture::Exit;
    using AnalysisFixture::Hang;
    using AnalysisFixture::If;
    using AnalysisFixture::m_analysis;
    using AnalysisFixture::Opt;
    using AnalysisFixture::ORep;
    using AnalysisFixture::Rep;
    using AnalysisFixture::Rule;
    using AnalysisFixture::Seq;
    using AnalysisFixture::Start;
    using AnalysisFixture::T;
    // The base fixture is a test class with a pure virtual `TestBody`; this empty override lets a
    // table test create the struct as a plain local object.
    void TestBody() override {}

    // Names a node for the dump.
    template <class Node>
    Node* L(const std::string& label, Node* node)
    {
        // The node is stored under both keys and handed back with its own type, so a row can label
        // it in the middle of building a chain. A label must be unique within a row: a second use
        // would replace the first node in `m_byLabel` and drop it from the dump.
        m_labels[node] = label;
        m_byLabel[label] = node;
        return node;
    }
    // "label:follow" of every labelled node in label order; "-" is null.
    std::string Follows() const
    {
        // The map orders labels by character code, so capitals come first: "X Y a alt". A follow
        // node that has no label prints "?", which makes the row fail instead of passing for null.
        std::string text;
        for (const auto& entry : m_byLabel) {
            const CProduction* follow = entry.second->GetFollow();
            text += (text.empty() ? "" : " ") + entry.first + ":" +
                    (follow == nullptr        ? "-"
                     : m_labels.count(follow) ? m_labels.at(follow)
                                              : "?");
        }
        return text;
    }
    std::map<const CProduction*, std::string> m_labels;
    std::map<std::string, const CProduction*> m_byLabel;
};

struct SFollowCase {
    const char* title;
    // Called once with a fresh maker; the labels it sets there are what the dump later walks.
    std::function<CProduction*(SMakers&)> body;  // the body of rule "r"
    const char* follows;
};

const SFollowCase kFollowCases[] = {
    {"the alternatives' last nodes lead to the node after the alternatives",
     [](SMakers& m) {
         // `a` and `c` each end an alternative, so both get Y. `b` has `c` behind it and X has
         // `alt`, so they get none, and Y ends the rule with nothing to lead to.
         return m.Seq({m.L("X", m.T("x", 10)),
                       m.L("alt", m.Alt({m.L("a", m.T("a", 11)),
                                         m.Seq({m.L("b", m.T("b", 12)), m.L("c", m.T("c", 13))})})),
                       m.L("Y", m.T("y", 14))});
     },
     "X:- Y:- a:Y alt:- b:- c:Y"},
    {"alternatives as the whole body end the rule",
     [](SMakers& m) {
         // Both nodes are last in their chains, yet nothing comes after `alt`, so here "-" means
         // the end of the rule.
         return m.L("alt", m.Alt({m.L("a", m.T("a", 11)), m.L("b", m.T("b", 12))}));
     },
     "a:- alt:- b:-"},
    {"a loop body leads back to the loop; BREAKs in options and alternatives leave it",
     [](SMakers& m) {
         // `d` ends the body and gets the loop itself, since another turn may come. The two BREAKs
         // are also last in their chains but get C, the node after the loop.
         CProduction* body =
             m.Seq({m.L("A", m.T("a", 10)), m.L("B", m.T("b", 11)), m.Opt(m.L("brk1", m.Break())),
                    m.Alt({m.L("brk2", m.Break()), m.L("d", m.T("d", 13))})});
         return m.Seq({m.L("loop", m.Rep(body)), m.L("C", m.T("c", 12))});
     },
     "A:- B:- C:- brk1:C brk2:C d:loop loop:-"},
    {"a loop at the rule's end leads its BREAKs to null",
     [](SMakers& m) {
         return m.Seq(
             {m.L("X", m.T("x", 10)),
              m.L("loop", m.ORep(m.Seq({m.L("A", m.T("a", 11)), m.Opt(m.L("brk", m.Break()))})))});
     },
     "A:- X:- brk:- loop:-"},
    {"a BREAK belongs to its innermost loop",
     [](SMakers& m) {
         // `brkIn` leaves only the inner loop and lands on `after`, still inside the outer body;
         // `brkOut` leaves the outer loop and lands on `end`.
         CProduction* inner =
             m.L("inner", m.Rep(m.Seq({m.L("a", m.T("a", 10)), m.Opt(m.L("brkIn", m.Break()))})));
         CProduction* outerBody =
             m.Seq({inner, m.L("after", m.T("b", 11)), m.Opt(m.L("brkOut", m.Break()))});
         return m.Seq({m.L("outer", m.Rep(outerBody)), m.L("end", m.T("c", 12))});
     },
     "a:- after:- brkIn:after brkOut:end end:- inner:- outer:-"},
    {"an EXIT gets no follow node, in a loop and outside any",
     [](SMakers& m) {
         // Both EXITs stand last in their options with `z` still to come, where a BREAK in the
         // loop would get `z`; they get null all the same.
         return m.Seq(
             {m.L("loop", m.Rep(m.Seq({m.L("a", m.T("a", 10)), m.Opt(m.L("exitIn", m.Exit()))}))),
              m.Opt(m.L("exitOut", m.Exit())), m.L("z", m.T("z", 11))});
     },
     "a:- exitIn:- exitOut:- loop:- z:-"},
    {"a counted repetition with least count 0",
     [](SMakers& m) {
         return m.Seq(
             {m.L("loop",
                  m.Count(m.Seq({m.L("a", m.T("a", 10)), m.Opt(m.L("brk", m.Break()))}), 0)),
              m.L("z", m.T("z", 11))});
     },
     "a:- brk:z loop:- z:-"},
    {"a counted repetition with least count 2 gets the same follow nodes",
     [](SMakers& m) {
         return m.Seq(
             {m.L("loop",
                  m.Count(m.Seq({m.L("a", m.T("a", 10)), m.Opt(m.L("brk", m.Break()))}), 2)),
              m.L("z", m.T("z", 11))});
     },
     "a:- brk:z loop:- z:-"},
    {"an IF and its ELSE branch lead to the node after the IF",
     [](SMakers& m) {
         // Each branch is a chain of its own, so `yes` leads to `z` and not to `no`.
         return m.Seq({m.L("if", m.If(m.L("yes", m.T("a", 10)), m.L("no", m.T("b", 11)))),
                       m.L("z", m.T("z", 12))});
     },
     "if:- no:z yes:z z:-"},
};

class FollowNodeTest : public AnalysisFixture {};

}  // namespace

TEST_F(FollowNodeTest, FollowNodeTable)
{
    for (const SFollowCase& row : kFollowCases) {
        SCOPED_TRACE(row.title);
        // A new maker for each row keeps labels and rules of one row out of the next row's dump.
        SMakers m;
        CProduction_LINK* r = m.Rule("r");
        m.Hang(r, row.body(m));
        m.Start({r});
        // A failed assertion here ends the whole test, so later rows do not run; a wrong dump
        // below only marks its row.
        ASSERT_TRUE(m.m_analysis.CompSymbolSets(true));
        // A node not last in its chain gets none ("-").
        EXPECT_EQ(m.Follows(), row.follows);
    }
}

TEST_F(FollowNodeTest, ABreakOutsideAnyLoopIsAnInternalError)
{
    CProduction_LINK* r = Rule("r");
    Body(r, {T("a", 10), Opt(Break())});
    // The visitor is run directly on the rule, without the analysis around it. The option opens no
    // loop, so the BREAK finds no target to take.
    CVisitorCompFollowNode follow;
    try {
        follow(r);
        ADD_FAILURE() << "no error";
    } catch (const CWhatErrorInternal& e) {
        EXPECT_EQ(std::string(e.what()), "Internal error : empty break stack");
    }
}

TEST_F(FollowNodeTest, AStopAtTheProgressLeavesTheRuleAlone)
{
    CProduction_LINK* r = Rule("r");
    CProduction_T* last = T("a", 10);
    CProduction_REP* loop = Rep(last);
    Body(r, {loop});
    // Must be set before the walk starts, as the visitor is expected to stop on it.
    m_progress.m_bContinue = false;
    CVisitorCompFollowNode follow;
    follow.SetProgress(&m_progress);
    follow(r);
    EXPECT_TRUE(follow.IsStopped());
    // A full walk would have set this to `loop`, as the last node of a loop body, so null shows
    // that nothing was written.
    EXPECT_EQ(last->GetFollow(), nullptr);
}

struct SRuleEndCase {
    const char* title;
    std::function<CProduction*(SMakers&)> body;
    // Separated by blanks in label order; a node left out here must not report the end.
    const char* ends;  // the labelled nodes that report the rule's end
};

const SRuleEndCase kRuleEndCases[] = {
    {"a terminal before an option of a terminal: both can end the rule",
     [](SMakers& m) {
         // `a` counts because the option behind it can be passed over.
         return m.Seq({m.L("a", m.T("a", 10)), m.Opt(m.L("b", m.T("b", 11)))});
     },
     "a b"},
    {"a terminal before a required one cannot",
     [](SMakers& m) {
         return m.Seq({m.L("a", m.T("a", 10)), m.L("b", m.T("b", 11))});
     },
     "b"},
    {"the last node of a loop body ends the rule when the loop does",
     [](SMakers& m) {
         // `a` always needs `b` after it, and `x` needs at least one turn of the loop.
         return m.Seq({m.L("x", m.T("x", 9)),
                       m.Rep(m.Seq({m.L("a", m.T("a", 10)), m.L("b", m.T("b", 11))}))});
     },
     "b"},
    {"least count 0 before a terminal",
     [](SMakers& m) {
         // However many turns are taken, `z` must still be read, so `a` cannot end the rule.
         return m.Seq({m.Count(m.L("a", m.T("a", 10)), 0), m.L("z", m.T("z", 11))});
     },
     "z"},
    {"least count 2 at the end",
     [](SMakers& m) {
         // `x` is out because two turns must follow it; `a` can end the rule once the least count
         // is met.
         return m.Seq({m.L("x", m.T("x", 9)), m.Count(m.L("a", m.T("a", 10)), 2)});
     },
     "a"},
    {"alternatives at the end, one of them nullable",
     [](SMakers& m) {
         // The option makes the alternatives as a whole nullable, so even `x` before them can be
         // the last token read.
         return m.Seq({m.L("x", m.T("x", 9)),
                       m.Alt({m.L("a", m.T("a", 10)), m.Opt(m.L("b", m.T("b", 11)))})});
     },
     "a b x"},
};

TEST_F(FollowNodeTest, RuleEndTable)
{
    for (const SRuleEndCase& row : kRuleEndCases) {
        SCOPED_TRACE(row.title);
        SMakers m;
        CProduction_LINK* r = m.Rule("r");
        m.Hang(r, row.body(m));
        m.Start({r});
        ASSERT_TRUE(m.m_analysis.CompSymbolSets(true));
        std::string ends;
        for (const auto& entry : m.m_byLabel) {
            const CProduction* node = entry.second;
            if (node->IsAtRuleEnd()) ends += (ends.empty() ? "" : " ") + entry.first;
            // Every loop count raised for a body is given back.
            EXPECT_EQ(node->GetLoopCount(), 0u);
        }
        // Comparing the joined labels catches a node wrongly marked as well as one that is
        // missing.
        EXPECT_EQ(ends, row.ends);
    }
}
