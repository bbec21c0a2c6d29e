// The LL(1) check over grammars written as rule text: parsed by the rule
// notation parser into a compile store, prepared by the first-half
// stand-in, then run through the second half. Positions are offsets into
// the rule text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis/visitorcheckll1.h"
#include "analysis/visitorcompletegraph.h"
#include "analysis/visitorcompnextset.h"
#include "analysis/visitorcompskipset.h"
#include "analysis/visitorsetbreaknexts.h"
#include "compiler/codata.h"
#include "foundation/mverrordata.h"
#include "grammar/production_link.h"
#include "notation/productionparser.h"
#include "persistence/serreaderbinary.h"
#include "project/mvappldata.h"
#include "project/tokenregex.h"
#include "runtime/message.h"
#include "tests/support/analysis_driver.h"
#include "tests/support/mvp_writer.h"

namespace {

// Project tokens t, u, a, b (literal words); productions r, s.
SProjectFile RuleTextProject()
{
    SProjectFile file;
    // Each token's name is also its text, so the rule texts below can use the bare word.
    for (const char* word : {"t", "u", "a", "b"}) {
        SProjectElement element;
        element.key = word;
        element.fields.name = word;
        element.fields.text = word;
        file.tokens.push_back(element);
    }
    for (const char* name : {"r", "s"}) {
        SProjectHead head;
        head.key = name;
        head.fields.element.name = name;
        // This text only fills the field: Check parses the texts of its own rows into these heads
        // and does not read this one.
        head.fields.element.text = "EOF";
        file.productions.push_back(head);
    }
    return file;
}

// Holds one project for the whole test and lets Check run many grammars over its heads r and s.
// Between two grammars the graph must be torn down, which the table test does itself.
class RuleTextTest : public ::testing::Test {
protected:
    RuleTextTest() : m_project(""), m_store(&m_errors, &m_project) {}

    void SetUp() override
    {
        auto in = InputOf(CMvpWriter().ProjectFile(RuleTextProject()).Bytes());
        CSerReaderBinary reader(in);
        m_project.SerRead(reader);
        ComputeAllRegexTexts(m_project.GetTokensBegin(), m_project.GetTokensEnd(), m_errors, true);
        ASSERT_EQ(m_errors.GetErrorCount(), 0);
    }

    // Must stand being called twice in a row: the table test calls it after each grammar, and the
    // test framework calls it once more after the last one.
    void TearDown() override
    {
        m_store.Clear(false);
        for (auto it = m_project.GetProductionsBegin(); it != m_project.GetProductionsEnd(); ++it) {
            it->second->SetInclusionIncl(nullptr);
            it->second->Reset(true);
        }
    }

    // Parses the productions ("name", "rule text"), the first as the start
    // rule, runs the analysis and the LL(1) check; one line per diagnostic.
    std::vector<std::string> Check(const std::vector<std::pair<const char*, const char*>>& rules)
    {
        std::vector<CProduction_LINK*> heads;
        heads.reserve(rules.size());
        for (const auto& rule : rules) heads.push_back(m_project.FindProduction(rule.first));
        // The first rule of the row becomes the start rule, so the order within a row carries
        // meaning: in the row with "r t", s is the start and r is the rule it calls.
        m_store.Init(heads[0], nullptr);
        m_parser.SetCoData(&m_store);
        for (size_t i = 0; i < rules.size(); ++i) {
            m_store.Register(heads[i]);
            m_parser.SetProduction(heads[i]);
            const std::string text = rules[i].second;
            morva::CMV_ParseStatePlugin<char> plugin;
            m_parser.Parse(text.data(), text.data() + text.size(), &plugin);
            // Check returns a value, and the fatal ASSERT macros can only be used in functions
            // returning void, so this has to be an EXPECT.
            EXPECT_EQ(plugin.MessagesBegin(), plugin.MessagesEnd()) << text;
        }
        CAnalysisDriver driver(heads);
        // From here the passes run in a fixed order, and those with a loop finish all heads before
        // the next pass begins. A rule calling one listed later thus does not meet a graph that is
        // only partly prepared.
        driver.PrepareGraph();
        driver.Nullability();
        driver.AtRuleEnd();
        driver.RuleFirst();
        driver.Follow();
        driver.AnySets(true);
        driver.SkipSyms(&m_errors);
        driver.InnerFirst();
        driver.Breaks();
        CVisitorCompleteGraph complete(&m_errors, true);
        for (CProduction_LINK* head : heads) complete(head);
        // The callback stands for the progress and always says to go on; returning false would end
        // the fixpoint early with a false result. The 1000 caps the number of sweeps.
        EXPECT_TRUE(CompAllNextSets(
            heads, &m_errors, [] { return true; }, 1000));
        CVisitorSetBreakNexts breaks;
        for (CProduction_LINK* head : heads) breaks(head);
        CVisitorCompSkipSet skips(&m_errors);
        for (CProduction_LINK* head : heads) skips(head);
        driver.RemoveEps();
        // Drops what the preparing passes reported, so that the returned lines hold only the
        // findings of the LL(1) check.
        m_errors.Clear();
        bool ok = true;
        CVisitorCheckLL1 check(&m_errors, &m_store, true, true, &ok);
        for (CProduction_LINK* head : heads) check(head);
        std::vector<std::string> lines;
        for (auto it = m_errors.ErrorBegin(); it != m_errors.ErrorEnd(); ++it) {
            // The layout must match the expected strings of the table exactly: text, rule name,
            // start position, level, help number.
            lines.push_back(it->GetErrorString() + " | " + it->GetRulename() + " | " +
                            std::to_string(it->GetStartPos()) + " | level " +
                            std::to_string(it->GetDgnLevel()) + " | help " +
                            std::to_string(it->GetHlpCtx()));
        }
        return lines;
    }

    CMVErrorData m_errors;
    CMVApplData m_project;
    CCoData m_store;
    morva::CProductionParser m_parser;
};

// One grammar and its diagnostics in the order they are reported. An empty list states that the
// check must stay silent.
struct SRow {
    std::vector<std::pair<const char*, const char*>> rules;
    std::vector<std::string> expected;
};

TEST_F(RuleTextTest, DiagnosticsOfGrammarsWrittenAsRules)
{
    // In the first row the third alternative starts with t or, since t? may be empty, with u. It
    // thus clashes with both others, and each alternative is reported: t at 0, u at 6, and both at
    // 13, the place of the "?". In the dangling else, s calls itself right before the option, so b
    // can both start the option and follow it. A body of only {{ x; }} reads no token and counts
    // as nullable: level 0 in an option, level 1 in a repetition, and no report for {0,}.
    const SRow rows[] = {
        // Positions:    0 2 4 6 8 10  13 15
        {{{"r", "t a | u b | t? u"}},
         {"LL(1) Error: t is the start of several alternatives | r | 0 | level 1 | help 1500005",
          "LL(1) Error: u is the start of several alternatives | r | 6 | level 1 | help 1500005",
          "LL(1) Error: t, u is the start of several alternatives | r | 13 | level 1 | help 1500005"}},
        // The dangling else: the option ends at 15.
        {{{"s", "t a u s ( b s )? | a"}},
         {"LL(1) Warning: b is the start and successor of a nullable structure | s | 15 | level 0 | "
          "help 1500006"}},
        // Nullable bodies: each structure ends at 14 (18 for the count).
        {{{"r", "t ( {{ x; }} )?"}},
         {"Nullable structure in an option | r | 14 | level 0 | help 1500048"}},
        {{{"r", "t ( {{ x; }} )*"}},
         {"Nullable structure in a repetition | r | 14 | level 1 | help 1500048"}},
        {{{"r", "t ( {{ x; }} )+"}},
         {"Nullable structure in a repetition | r | 14 | level 1 | help 1500048"}},
        {{{"r", "t ( {{ x; }} ){0,}"}}, {}},
        {{{"r", "t ( {{ x; }} ){2,}"}},
         {"Nullable structure in a repetition | r | 18 | level 1 | help 1500048"}},
        // An option followed by what it cannot start with: nothing, also
        // where the rule is called.
        {{{"s", "r t"}, {"r", "( t | u )? a"}}, {}},
        // Two names in one warning, at the option's body: its "|" at 4.
        {{{"s", "( t | u )? ( t | u )"}},
         {"LL(1) Warning: t, u is the start and successor of a nullable structure | s | 4 | "
          "level 0 | help 1500006"}},
    };
    // The first rule's text names the row in a failure message.
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.rules[0].second);
        EXPECT_EQ(Check(row.rules), row.expected);
        // The next row parses into the same heads, so this row's graph has to go first, and its
        // diagnostics with it.
        TearDown();
        m_errors.Clear();
    }
}

}  // namespace
