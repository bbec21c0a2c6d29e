// The analysis over graphs that the rule-notation parser built from rule
// texts into a real compile store, as a compilation runs it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "analysis/compsymbolsets.h"
#include "compiler/codata.h"
#include "foundation/mverrordata.h"
#include "grammar/production_alt.h"
#include "grammar/production_link.h"
#include "grammar/production_orep.h"
#include "notation/productionparser.h"
#include "persistence/serreaderbinary.h"
#include "project/mvappldata.h"
#include "project/token.h"
#include "project/tokenregex.h"
#include "runtime/message.h"
#include "runtime/pstateplugin.h"
#include "tests/support/fake_progress.h"
#include "tests/support/graph_dump.h"
#include "tests/support/mvp_writer.h"

namespace {

// "name: rule text" rows of one grammar; the first rule is the start rule.
using Rules = std::vector<std::pair<std::string, std::string>>;

// Fixture for whole grammars. Load turns rule rows into a project plus parsed graphs in the store,
// a test then runs CCompSymbolSets on that store, and TearDown takes the graphs apart again.
class RuleTextSetsTest : public ::testing::Test {
protected:
    RuleTextSetsTest() : m_project(""), m_store(&m_errors, &m_project) {}

    // Reads a project with the tokens ident and number and the given rules,
    // and parses every rule text into the store, the start rule first.
    void Load(const Rules& rules)
    {
        // The project is built in memory, written out and read back below, so tokens and rule
        // heads come from the project reader and not from hand-made objects.
        SProjectFile file;
        for (const char* name : {"ident", "number"}) {
            SProjectElement element;
            element.key = name;
            element.fields.name = name;
            element.fields.text = std::string(name) == "ident" ? "[a-z]+" : "[0-9]+";
            file.tokens.push_back(element);
        }
        for (const auto& rule : rules) {
            SProjectHead head;
            head.key = rule.first;
            head.fields.element.name = rule.first;
            head.fields.element.text = rule.second;
            file.productions.push_back(head);
        }
        auto in = InputOf(CMvpWriter().ProjectFile(file).Bytes());
        CSerReaderBinary reader(in);
        m_project.SerRead(reader);
        // Token texts must be turned into regexes without an error before any rule is parsed. A
        // diagnostic left here would also mix with those the analysis adds to the same m_errors.
        ComputeAllRegexTexts(m_project.GetTokensBegin(), m_project.GetTokensEnd(), m_errors, true);
        ASSERT_EQ(m_errors.GetErrorCount(), 0);
        m_store.Init(Head(rules.front().first), nullptr);
        // This parser is one shared instance, so it may still point at the store of an earlier
        // fixture. SetCoData therefore has to run on each Load, before the first Parse.
        morva::CProductionParser& parser = morva::CProductionParser::Instance();
        parser.SetCoData(&m_store);
        for (const auto& rule : rules) {
            // The head already exists in the project before its text is parsed. That lets a rule
            // name one whose text comes later, as expr does with term.
            CProduction_LINK* head = Head(rule.first);
            m_store.Register(head);
            parser.SetProduction(head);
            morva::CMV_ParseStatePlugin<char> plugin;
            parser.Parse(rule.second.data(), rule.second.data() + rule.second.size(), &plugin);
            // An empty message range means the text parsed without complaint. The rule name is
            // added so that a failure shows which row was at fault.
            ASSERT_EQ(plugin.MessagesBegin(), plugin.MessagesEnd()) << rule.first;
        }
    }

    // Runs while store and project both still exist: first the store is cleared, then each head
    // drops its inclusion and is reset. DiagnosticsTable also calls it by hand.
    void TearDown() override
    {
        m_store.Clear(false);
        for (auto it = m_project.GetProductionsBegin(); it != m_project.GetProductionsEnd(); ++it) {
            it->second->SetInclusionIncl(nullptr);
            it->second->Reset(true);
        }
    }

    CProduction_LINK* Head(const std::string& name) { return m_project.FindProduction(name); }

    // A set with the store's token names, literals without their quotes.
    std::string Named(const CBSet& set)
    {
        std::map<int32_t, std::string> names;
        for (CToken* token : m_store.Tokens()) {
            std::string name = token->GetName();
            // The size test comes first because front() and back() need a non-empty string, and
            // because a single quote character would otherwise count as both ends. A token named
            // "+" with its quotes has three characters and becomes a bare +.
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
                name = name.substr(1, name.size() - 2);
            names[token->GetSym()] = name;
        }
        return DumpNamedSet(set, names);
    }

    // Order matters from here on: m_store is given pointers to m_errors and m_project, so it is
    // declared after them and is destroyed before them.
    CFakeCompilerProgress m_progress;  // the analysis' compiler progress
    CMVErrorData m_errors;
    CMVApplData m_project;
    CCoData m_store;
};

}  // namespace

TEST_F(RuleTextSetsTest, TheExpressionGrammarFromItsRuleTexts)
{
    // The usual layered grammar: expr calls term, term calls factor, and factor calls expr again
    // inside parentheses. The rules are therefore mutually recursive, yet none is left recursive,
    // because factor reads "(" before it returns to expr.
    Load({{"expr", "term ((\"+\" | \"-\") term)*"},
          {"term", "factor ((\"*\" | \"/\") factor)*"},
          {"factor", "\"(\" expr \")\" | ident | number"}});
    CCompSymbolSets analysis(&m_store, &m_errors, &m_progress);
    ASSERT_TRUE(analysis.CompSymbolSets(true));
    // EOF goes onto the start rule between the two calls of the analysis. It then appears in all
    // three follow sets below, because a factor can end a term and a term can end an expr.
    Head("expr")->AddEof();
    bool ok = false;
    ASSERT_TRUE(analysis.CompSymbolSets(true, false, false, false, true, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(m_errors.GetErrorCount(), 0);

    // The generated names of expr's nodes.
    CProduction* first = Head("expr")->GetFirstChild();
    CProduction* loop = first->GetNextSibling();
    CProduction* alt = loop->GetFirstChild();
    // The cast is unchecked and relies on the shape of expr's text: a call of term, then a loop
    // whose first child is the choice between + and - and whose next child is the second call of
    // term.
    auto* alternatives = static_cast<CProduction_ALT*>(alt);
    std::vector<std::string> names = {first->GetGenName(), loop->GetName(), alt->GetName()};
    for (const auto& alternative : *alternatives) names.push_back(alternative.second->GetGenName());
    names.push_back(alt->GetNextSibling()->GetGenName());
    EXPECT_EQ(names, (std::vector<std::string>{"term_NT0_of_expr", "OptRep0_of_expr",
                                               "Alt0_of_OptRep0_of_expr", "Plus_T0_of_expr",
                                               "Minus_T1_of_expr", "term_NT1_of_expr"}));

    // Joins two sets into a local one. The qualified call takes the base class version of
    // GetFollowSet even if CProduction_LINK has its own.
    auto follow = [](CProduction_LINK* rule) {
        CBSet set = rule->CProduction::GetFollowSet();
        set.Unite(rule->GetUnitedFollowSet());
        return set;
    };
    // No rule here can be empty and each begins with the next one down, so expr and term must
    // start with just the tokens that factor starts with.
    for (const char* rule : {"expr", "term", "factor"})
        EXPECT_EQ(Named(*Head(rule)->GetFirstSet()), Named(*Head("factor")->GetFirstSet())) << rule;
    EXPECT_EQ(Named(*Head("factor")->GetFirstSet()), "{( ident number}");
    // Tokens are numbered as the texts declare them: + - * / ( ).
    EXPECT_EQ(Named(follow(Head("expr"))), "{EOF )}");
    // Within expr's loop a term is followed by + or -, and at the end of expr by whatever follows
    // expr, which is EOF or ")". Factor gains * and / in the same way from term's loop.
    EXPECT_EQ(Named(follow(Head("term"))), "{EOF + - )}");
    EXPECT_EQ(Named(follow(Head("factor"))), "{EOF + - * / )}");
}

namespace {

// One grammar of the diagnostics table, loaded into a fixture of its own.
struct SRuleTextRun : RuleTextSetsTest {
    // TestBody is pure virtual in the test base class, so an empty one is needed to create this
    // object directly. The using lines make the protected members public for the table test.
    void TestBody() override {}
    using RuleTextSetsTest::Load;
    using RuleTextSetsTest::m_errors;
    using RuleTextSetsTest::m_store;
    using RuleTextSetsTest::TearDown;
};

struct SDiagnosticsRow {
    const char* title;
    Rules rules;
    std::vector<std::string> diagnostics;  // "<rule>: <text>" in order
};

// In the second row S is not reported, since "s" ends it, while A and B only lead to each other.
// The mutual recursion with a way out is listed in both orders, so the result may not depend on
// which rule comes first. In the indirect left recursion the message at A names B and the one at B
// names A.
const SDiagnosticsRow kDiagnosticsRows[] = {
    {"a rule that calls itself after a terminal",
     {{"A", "\"x\" A"}},
     {"A: can't derive to terminals"}},
    {"two rules without a way out",
     {{"S", "\"s\" | A"}, {"A", "\"a\" B"}, {"B", "\"b\" A"}},
     {"A: can't derive to terminals", "B: can't derive to terminals"}},
    {"mutual recursion with a way out", {{"A", "B | \"a\""}, {"B", "\"b\" A"}}, {}},
    {"the same, the other rule first", {{"B", "\"b\" A"}, {"A", "B | \"a\""}}, {}},
    {"a direct left recursion", {{"A", "A \"a\" | \"b\""}}, {"A: Circular derivation: A . A"}},
    {"an indirect left recursion",
     {{"A", "B \"x\" | \"y\""}, {"B", "A \"z\""}},
     {"A: Circular derivation: B . B", "B: Circular derivation: A . A"}},
    {"a nullable rule",
     {{"S", "N \"s\""}, {"N", "(\"n\")?"}},
     {"N: LL(1) Warning : N is nullable"}},
};

}  // namespace

TEST_F(RuleTextSetsTest, DiagnosticsTable)
{
    for (const SDiagnosticsRow& row : kDiagnosticsRows) {
        SCOPED_TRACE(row.title);
        // A new fixture per row gives each grammar its own project, store and error list, so no
        // diagnostic or symbol carries over.
        SRuleTextRun run;
        run.Load(row.rules);
        CCompSymbolSets analysis(&run.m_store, &run.m_errors);
        bool ok = false;
        // The second half runs only if the first one succeeded. Diagnostics from both halves land
        // in the same list and are compared together, in order.
        if (analysis.CompSymbolSets(true))
            analysis.CompSymbolSets(true, false, false, false, true, &ok);
        std::vector<std::string> found;
        for (auto it = run.m_errors.ErrorBegin(); it != run.m_errors.ErrorEnd(); ++it)
            found.push_back(it->GetRulename() + ": " + it->GetErrorString());
        // A non-fatal check, so a row that differs still reaches TearDown and the remaining rows
        // still run.
        EXPECT_EQ(found, row.diagnostics);
        run.TearDown();
    }
}
