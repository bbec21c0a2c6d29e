// The elements of the rule notation: identifiers as tokens or calls,
// literals, parameters and their check against declarations, symbol
// actions, SKIP and ANY, and code blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grammar/production_nt.h"
#include "grammar/production_sem.h"
#include "grammar/production_skip.h"
#include "grammar/production_t.h"
#include "notation/tests/rule_fixture.h"
#include "project/memberfunction.h"

namespace {

using RuleElementsTest = RuleParserTest;
using Messages = std::vector<std::string>;

// The number after "@" is the byte offset in the rule text. The quoted "lit2" takes six bytes and
// a blank follows, so _word is at 7.
TEST_F(RuleElementsTest, SymbolsBecomeTerminalsOrCalls)
{
    const struct {
        const char* text;
        const char* graph;
        const char* thrown;
    } rows[] = {
        {"a A", "T:a@0 NT:A@2", ""},
        // A name of both a token and a production is the token.
        {"dup", "T:dup@0", ""},
        {"abc", "", "73: Unknown symbol: \"abc\""},
        // A quoted literal's token is named by its quoted text.
        {"\"lit2\" _word", "T:\"lit2\"@0 T:_word@7", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const SRuleOutcome outcome = Parse(row.text);
        EXPECT_EQ(outcome.thrown, row.thrown);
        // After a thrown error there is no finished graph to compare, so the graph column counts
        // only for rows that parse.
        if (outcome.thrown.empty() && *row.graph) {
            EXPECT_EQ(outcome.graph, row.graph);
        }
    }
}

// Parses a token and a call side by side, so that the lists with "A" as their single entry prove
// that the token left nothing in them.
TEST_F(RuleElementsTest, ACallRecordsItsDependencyAndTemporaryLinkATokenNone)
{
    ASSERT_EQ(Parse("a A").thrown, "");
    std::vector<std::string> called(m_store.GetDependenciesBegin("S"),
                                    m_store.GetDependenciesEnd("S"));
    EXPECT_EQ(called, std::vector<std::string>{"A"});
    std::vector<std::string> links;
    for (const auto& entry : m_store.TempLinks()) links.push_back(entry.first);
    EXPECT_EQ(links, std::vector<std::string>{"A"});
    // The cast is unchecked and relies on the second element being the call. Its link points to
    // the head that is called, its parent link to the head whose text is parsed.
    const auto* call = static_cast<const CProduction_NT*>(First()->GetNextSibling());
    EXPECT_EQ(call->GetLink(), Head("A"));
    EXPECT_EQ(call->GetParentLink(), Head("S"));
}

// Using the token twice must not create a second function: both nodes point to the one the store
// finds under the token's name. A token without an action has a null function and an empty
// consequence.
TEST_F(RuleElementsTest, ATokenWithAnActionGetsItsConsequenceAndOneMemberFunction)
{
    ASSERT_EQ(Parse("ACT ACT a").thrown, "");
    const auto* first = static_cast<const CProduction_T*>(First());
    const auto* second = static_cast<const CProduction_T*>(first->GetNextSibling());
    const auto* plain = static_cast<const CProduction_T*>(second->GetNextSibling());
    EXPECT_EQ(first->GetCsqu(), "return 1;");
    ASSERT_NE(first->GetMemberFunction(), nullptr);
    EXPECT_EQ(first->GetMemberFunction(), m_store.FindMemberFunction("ACT"));
    EXPECT_EQ(second->GetMemberFunction(), first->GetMemberFunction());
    EXPECT_EQ(plain->GetMemberFunction(), nullptr);
    EXPECT_EQ(plain->GetCsqu(), "");
}

// These faults are recorded, not thrown, so the parse goes on and even the empty literal leaves a
// terminal node in the graph. The letter before the number tells errors from warnings.
TEST_F(RuleElementsTest, LiteralMessages)
{
    const struct {
        const char* text;
        Messages messages;
    } rows[] = {
        {"\"\"", {"E11 Literal tokens may not be empty"}},
        {"\"lit\"", {"W75 Literal \"LIT\" is defined as string and as token with action"}},
        {"\"a\"", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const SRuleOutcome outcome = Parse(row.text);
        EXPECT_EQ(outcome.thrown, "");
        EXPECT_EQ(outcome.messages, row.messages);
        ASSERT_NE(First(), nullptr);
        EXPECT_EQ(First()->GetType(), ENodeKind::T);
    }
}

// What counts is the exported text. A takes no parameters, yet "A[{- x -}]" passes because its
// text goes to the interpreter alone, while "A[{_ x _}]" is a mismatch. Outside a look-ahead a
// mismatch ends the parse; inside one, a call gets warning 92 and a token gets nothing.
TEST_F(RuleElementsTest, ParametersAreCheckedAgainstTheDeclaration)
{
    const struct {
        const char* text;
        bool lookAhead;
        const char* thrown;
        Messages messages;
    } rows[] = {
        {"A[x]", false, "1: Mismatch between declaration and use of parameters", {}},
        {"A[x]",
         true,
         "",
         {"W92 Mismatch between declaration and use of parameters, if used outside of a look "
          "ahead production"}},
        {"P", false, "1: Mismatch between declaration and use of parameters", {}},
        {"P",
         true,
         "",
         {"W92 Mismatch between declaration and use of parameters, if used outside of a look "
          "ahead production"}},
        {"P[3]", false, "", {}},
        {"A[{- x -}]", false, "", {}},
        {"A[{_ x _}]", false, "1: Mismatch between declaration and use of parameters", {}},
        // A token's mismatch is an error outside look-aheads, nothing inside.
        {"a[x]", false, "1: Mismatch between declaration and use of parameters", {}},
        {"a[x]", true, "", {}},
        {"PT", false, "1: Mismatch between declaration and use of parameters", {}},
        {"PT", true, "", {}},
        {"PT[1]", false, "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.text) + (row.lookAhead ? " look-ahead" : ""));
        // The parser keeps this flag from one parse to the next, so each row sets it, also when it
        // is false.
        m_parser.SetIsLookAhead(row.lookAhead);
        const SRuleOutcome outcome = Parse(row.text);
        EXPECT_EQ(outcome.thrown, row.thrown);
        EXPECT_EQ(outcome.messages, row.messages);
    }
}

TEST_F(RuleElementsTest, ParameterTextsAreKeptForInterpreterAndExport)
{
    // A is declared without parameters, so "A[x]" parses only as a look-ahead, where the mismatch
    // is a mere warning.
    m_parser.SetIsLookAhead(true);
    ASSERT_EQ(Parse("A[x]").thrown, "");
    const CProduction* call = First();
    // The argument chooses the text: true gives the one for the interpreter, false the one for the
    // export. A plain "x" serves as both when both flags are on.
    EXPECT_EQ(call->GetParameterExpr(true), "x");
    EXPECT_EQ(call->GetParameterExpr(false), "x");
    EXPECT_TRUE(call->GetInterpretable());
    EXPECT_TRUE(call->GetExportable());

    m_parser.SetIsLookAhead(false);
    // The two sections go to different texts, " 1 " to the interpreter and " 2 " to the export,
    // with their blanks kept. The exported one satisfies the declaration of PT.
    ASSERT_EQ(Parse("PT[{- 1 -}{_ 2 _}]").thrown, "");
    EXPECT_EQ(First()->GetParameterExpr(true), " 1 ");
    EXPECT_EQ(First()->GetParameterExpr(false), " 2 ");
}

// Without the option on the called production, a look-ahead mismatch is silent.
TEST_F(RuleElementsTest, TheLookAheadWarningFollowsTheOption)
{
    m_parser.SetDefaultPossibleAttrMismatchWarning(false);
    // Needed after the new default: the setter for this warning leaves the current flag alone, and
    // setting the production takes it over from the defaults.
    m_parser.SetProduction(Head("S"));
    m_parser.SetIsLookAhead(true);
    const SRuleOutcome outcome = Parse("A[x]");
    EXPECT_EQ(outcome.thrown, "");
    EXPECT_EQ(outcome.messages, Messages{});
}

// The warning asks the called production's own options first.
TEST_F(RuleElementsTest, TheLookAheadWarningAsksTheCalledProduction)
{
    m_parser.SetIsLookAhead(true);
    // The caller and the look-ahead flag are the same for both parses, so the different outcome
    // must come from the called heads.
    EXPECT_EQ(Parse("Q").messages, Messages{});
    EXPECT_EQ(Parse("P").messages.size(), 1u);
}

// A production with options of its own sets the current flags from them.
TEST_F(RuleElementsTest, LocalOptionsSetTheCurrentFlags)
{
    // L switches off three of the current flags. The default checked below stays on, which is what
    // lets the change to S bring the flags back.
    m_parser.SetProduction(Head("L"));
    EXPECT_FALSE(m_parser.GetInterpretable());
    EXPECT_TRUE(m_parser.GetExportable());
    EXPECT_FALSE(m_parser.GetCaseSensitive());
    EXPECT_FALSE(m_parser.GetPossibleAttrMismatchWarning());
    EXPECT_TRUE(m_parser.GetDefaultInterpretable());
    // Without this step the flags of L would also apply to the next rule text, since they belong
    // to the parser and not to the production.
    m_parser.SetProduction(Head("S"));
    EXPECT_TRUE(m_parser.GetInterpretable());
    EXPECT_TRUE(m_parser.GetCaseSensitive());
}

// Each call in a chain becomes a statement of its own with the prefix "xState." and a semicolon
// and blank behind it. The action ends at the parenthesis that matches its first one, so "f(g(x),
// 2)" stays whole, and a comment behind it is left out.
TEST_F(RuleElementsTest, SymbolActionsBecomeTheActionText)
{
    const struct {
        const char* text;
        const char* action;
    } rows[] = {
        {"a.Push(x)", "xState.Push(x); "},
        {"a.f(x).g(y)", "xState.f(x); xState.g(y); "},
        {"a.f(g(x), 2) b", "xState.f(g(x), 2); "},
        {"a.f(x) // comment\n b", "xState.f(x); "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        ASSERT_EQ(Parse(row.text).thrown, "");
        EXPECT_EQ(static_cast<const CProduction_T*>(First())->GetActionText(), row.action);
    }
}

// "nf" and "nfa" in the graph show which option the node carries, and "F" leaves neither. "SKIP
// ANY" records an error but does not stop the parse, so both nodes are still in the graph.
TEST_F(RuleElementsTest, SkipOptionsAndSkipAny)
{
    const struct {
        const char* text;
        const char* graph;
        Messages messages;
    } rows[] = {
        {"SKIP[NF]", "SKIP@0 nf", {}},
        {"SKIP[NFA]", "SKIP@0 nfa", {}},
        {"SKIP[F]", "SKIP@0", {}},
        // Without project options the store's declaration sets NoFailAlt.
        {"SKIP ANY", "SKIP@0 nfa", {"E125 \"SKIP ANY\" is not possible"}},
        {"ANY a", "ANY@0 T:a@4", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const SRuleOutcome outcome = Parse(row.text);
        EXPECT_EQ(outcome.thrown, "");
        EXPECT_EQ(outcome.graph, row.graph);
        EXPECT_EQ(outcome.messages, row.messages);
    }
}

// The first parse uses up numbers before the second one is examined. In the second rule the token
// lies between the two, so two sibling steps lead from SKIP to ANY.
TEST_F(RuleElementsTest, SkipAndAnyTakeTokenNumbersOfTheirOwn)
{
    ASSERT_EQ(Parse("SKIP ANY").thrown, "");
    ASSERT_EQ(Parse("SKIP a ANY").thrown, "");
    const CProduction* skip = First();
    const CProduction* any = skip->GetNextSibling()->GetNextSibling();
    EXPECT_GT(skip->GetSym(), 6);
    // Numbers are handed out in the order of the text, so ANY gets a higher one than the SKIP
    // before it. The name of the node is built from its number, which keeps two SKIPs apart.
    EXPECT_GT(any->GetSym(), skip->GetSym());
    EXPECT_EQ(skip->GetName(), "SKIP" + std::to_string(skip->GetSym()));
}

// A block ends at the closer that matches its opener, so "}}" within "{= a }} b =}" is ordinary
// text, as is a closer in a string or comment. The opener decides the flags: "{_" for export
// alone, "{-" for the interpreter alone.
TEST_F(RuleElementsTest, CodeBlocksKeepTheirTextAndFlags)
{
    const struct {
        const char* text;
        const char* code;
        bool interpretable;
        bool exportable;
    } rows[] = {
        {"{= a = \"=}\"; =}", " a = \"=}\"; ", true, true},
        {"{_ out << 1; _}", " out << 1; ", false, true},
        {"{- i++; /* -} */ -}", " i++; /* -} */ ", true, false},
        {"{{ x }}", " x ", true, true},
        {"{= a }} b =}", " a }} b ", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const SRuleOutcome outcome = Parse(row.text);
        ASSERT_EQ(outcome.thrown, "");
        const CProduction* action = First();
        ASSERT_EQ(action->GetType(), ENodeKind::SEM);
        EXPECT_EQ(action->GetText(), row.code);
        // The position is that of the code, not of the block: every opener is two bytes long and
        // the text begins right behind it, blank included.
        EXPECT_EQ(action->GetSourcePosition(), 2);
        EXPECT_EQ(action->GetInterpretable(), row.interpretable);
        EXPECT_EQ(action->GetExportable(), row.exportable);
    }
}

// The rule holds for a block in the rule text as well as for one within a parameter, whichever
// kinds are nested.
TEST_F(RuleElementsTest, NestedCodeBlocksAreRefused)
{
    EXPECT_EQ(Parse("{= {- x -} =}").thrown, "79: Continuation with c++ code expected");
    EXPECT_EQ(Parse("a[{{ {_ x _} }}]").thrown, "79: Continuation with c++ code expected");
}

// "{{ }}" follows the production's current flags, which the project's
// defaults give a production without options of its own.
TEST_F(RuleElementsTest, OptionalCodeFollowsTheCurrentFlags)
{
    m_parser.SetDefaultInterpretable(false);
    m_parser.SetDefaultExportable(true);
    m_parser.SetProduction(Head("S"));
    // With export on, "[y]" counts as an exported parameter, which the token a does not take, so
    // the parse fails. The block is therefore parsed alone in the next step to examine its flags.
    ASSERT_EQ(Parse("{{ x }} a[y]").thrown,
              "1: Mismatch between declaration and use of parameters");
    ASSERT_EQ(Parse("{{ x }}").thrown, "");
    EXPECT_FALSE(First()->GetInterpretable());
    EXPECT_TRUE(First()->GetExportable());
    m_parser.SetDefaultInterpretable(true);
    m_parser.SetDefaultExportable(false);
    m_parser.SetProduction(Head("S"));
    // The same text now passes: with export off, y goes only to the interpreter, so the exported
    // parameter is empty and agrees with the declaration.
    ASSERT_EQ(Parse("{{ x }} a[y]").thrown, "");
    EXPECT_TRUE(First()->GetInterpretable());
    EXPECT_FALSE(First()->GetExportable());
    EXPECT_EQ(First()->GetNextSibling()->GetParameterExpr(true), "y");
    EXPECT_EQ(First()->GetNextSibling()->GetParameterExpr(false), "");
}

}  // namespace
