// The rule notation's structure: alternatives, chains, groups and their
// repetitions, BREAK and EXIT, IF and WHILE, the parenthesis warning, the
// parse errors, and the limits on nesting and repetition counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grammar/production_br.h"
#include "grammar/production_cond.h"
#include "grammar/production_if.h"
#include "notation/tests/rule_fixture.h"
#include "tests/support/language_guard.h"

namespace {

struct SRow {
    const char* text;
    const char* graph;                  // "" when the parse throws
    std::vector<std::string> messages;  // recorded, in order
    const char* thrown;                 // "" when nothing is thrown
};

const SRow kRows[] = {
    // Alternatives and chains.
    {"a | b", "ALT@2[T:a@0 | T:b@4]", {}, ""},
    {"a b", "T:a@0 T:b@2", {}, ""},
    {"a | b c | x", "ALT@2[T:a@0 | T:b@4 T:c@6 | T:x@10]", {}, ""},
    {"a (b | c) x", "T:a@0 ALT@5[T:b@3 | T:c@7] T:x@10", {}, ""},
    {"a // note\n b /* c */", "T:a@0 T:b@11", {}, ""},
    // Loops and the BREAKs that leave them.
    {"( a BREAK )*", "OREP@11![T:a@2 BREAK@4->OREP@11]", {}, ""},
    {"( a )*", "OREP@5![T:a@2]", {}, ""},
    {"a*", "OREP@1[T:a@0]", {}, ""},
    {"(a)+ b?", "REP@3![T:a@1] OPT@6[T:b@5]", {}, ""},
    {"BREAK", "BREAK@0", {"E30 BREAK outside of a loop"}, ""},
    {"( a BREAK )", "T:a@2 BREAK@4", {"E30 BREAK outside of a loop"}, ""},
    {"( ( a BREAK ) b )*", "OREP@17![T:a@4 BREAK@6->OREP@17 T:b@14]", {}, ""},
    {"( ( a BREAK )* b )+", "REP@18![OREP@13![T:a@4 BREAK@6->OREP@13] T:b@15]", {}, ""},
    {"( a | BREAK )*", "OREP@13![ALT@4![T:a@2 | BREAK@6->OREP@13]]", {}, ""},
    {"( IF (x) BREAK END )*", "OREP@20![IF\"x\"@2![BREAK@9->OREP@20 | ]]", {}, ""},
    {"EXIT", "EXIT#5@0", {}, ""},
    {"EXIT OK", "EXIT#4@0", {}, ""},
    {"( a EXIT )*", "OREP@10![T:a@2 EXIT#5@4]", {}, ""},
    {"EOF", "T:EOF@0", {}, ""},
    // Counted repetitions: brace forms sit at the end of their "}".
    {"a{0,1}", "OPT@6[T:a@0]", {}, ""},
    {"a{1,}", "REP@5[T:a@0]", {}, ""},
    {"a{2}", "COUNT(2,2)@4[T:a@0]", {}, ""},
    {"a{0,}", "COUNT(0,-1)@5[T:a@0]", {}, ""},
    {"a{3,5}", "COUNT(3,5)@6[T:a@0]", {}, ""},
    {"a{010}", "COUNT(8,8)@6[T:a@0]", {}, ""},
    {"( a BREAK ){0,3}", "COUNT(0,3)@16![T:a@2 BREAK@4->COUNT@16]", {}, ""},
    {"( a BREAK ){0,1}", "OPT@16[T:a@2 BREAK@4]", {"E30 BREAK outside of a loop"}, ""},
    {"a{2147483647}", "COUNT(2147483647,2147483647)@13[T:a@0]", {}, ""},
    // IF and WHILE.
    {"IF (x > (y)) a ELSE b END", "IF\"x > (y)\"@0[T:a@13 | T:b@20]", {}, ""},
    {"IF (x) a b END", "IF\"x\"@0[T:a@7 T:b@9 | ]", {}, ""},
    {"IF (x) END", "", {}, "69: An unexpected symbol is following: END"},
    {"WHILE (i < 3) a BREAK END", "WHILE\"i < 3\"@0![T:a@14 BREAK@16->WHILE@0]", {}, ""},
    {"WHILE (i) a END", "WHILE\"i\"@0![T:a@10]", {}, ""},
    {"WHILE (i) END", "", {}, "69: An unexpected symbol is following: END"},
    {"IF (x) ELSE a END", "", {}, "69: An unexpected symbol is following: ELSE"},
    // The parenthesis warning on a first action inside alternatives.
    {"{{ int i; }} a | b",
     "ALT@15[SEM@2 T:a@13 | T:b@17]",
     {"W76 Parenthesis are needed, if the first semantic action contains a variable "
      "declaration for the whole production"},
     ""},
    {"( {{ int i; }} a | b )",
     "ALT@17[SEM@4 T:a@15 | T:b@19]",
     {"W76 Parenthesis are needed, if the first semantic action contains a variable "
      "declaration for the whole production"},
     ""},
    {"{{ int i; }} ( a | b )", "SEM@2 ALT@17[T:a@15 | T:b@19]", {}, ""},
    {"a | {{ int i; }} b", "ALT@2[T:a@0 | SEM@6 T:b@17]", {}, ""},
    // Parse errors.
    {"", "", {}, "69: An unexpected symbol is following: EOF"},
    {"a b ) c", "", {"E0 Mismatched '(' and ')'."}, "38: Incomplete parse"},
    {"IF (x) a", "", {}, "35: expected: \"END\", found: \"EOF\""},
    {"a |", "", {}, "69: An unexpected symbol is following: EOF"},
    {"( a", "", {}, "35: expected: \")\", found: \"EOF\""},
    {"\"open\n",
     "",
     {},
     "80: Missing closing quotation mark\r\n(Literals may not exceed one line)"},
    // Keywords are whole words only.
    {"IFX ENDING", "NT:IFX@0 NT:ENDING@4", {}, ""},
};

using RuleRowsTest = RuleParserTest;

TEST_F(RuleRowsTest, EveryRowGivesItsGraphMessagesAndError)
{
    for (const SRow& row : kRows) {
        SCOPED_TRACE(row.text);
        Head("S")->Reset(true);
        const SRuleOutcome outcome = Parse(row.text);
        EXPECT_EQ(outcome.thrown, row.thrown);
        if (outcome.thrown.empty()) {
            EXPECT_EQ(outcome.graph, row.graph);
        }
        EXPECT_EQ(outcome.messages, row.messages);
        EXPECT_EQ(m_parser.BreakListDepth(), 0u);
    }
}

TEST_F(RuleRowsTest, ExitOkSetsTheOkFlagAndBreakKeepsItsOwn)
{
    ASSERT_EQ(Parse("EXIT OK").thrown, "");
    const auto* exit = static_cast<const CProduction_BR*>(First());
    EXPECT_TRUE(exit->GetExit());
    EXPECT_TRUE(exit->GetOk());
    ASSERT_EQ(Parse("EXIT").thrown, "");
    EXPECT_FALSE(static_cast<const CProduction_BR*>(First())->GetOk());
    ASSERT_EQ(Parse("( BREAK )*").thrown, "");
    const auto* brk = static_cast<const CProduction_BR*>(First()->GetFirstChild());
    EXPECT_FALSE(brk->GetExit());
    EXPECT_EQ(brk->GetSym(), 6);
}

TEST_F(RuleRowsTest, IfAndWhileAreInterpretableAndExportable)
{
    ASSERT_EQ(Parse("IF (x) a END WHILE (y) b END").thrown, "");
    const CProduction* branch = First();
    const CProduction* loop = branch->GetNextSibling();
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(branch->GetInterpretable());
    EXPECT_TRUE(branch->GetExportable());
    EXPECT_TRUE(loop->GetExportable());
}

// Each node a parse makes is registered: the store numbers structure nodes
// from 6 on, in the order they are completed.
TEST_F(RuleRowsTest, StructureNodesAreNumberedAsTheyComplete)
{
    ASSERT_EQ(Parse("( a | b )* c?").thrown, "");
    const CProduction* loop = First();
    const CProduction* alternatives = loop->GetFirstChild();
    const CProduction* option = loop->GetNextSibling();
    EXPECT_LT(alternatives->GetSym(), loop->GetSym());
    EXPECT_LT(loop->GetSym(), option->GetSym());
    EXPECT_GE(alternatives->GetSym(), 6);
}

// A parse that throws inside an open group used to leave its BREAK list on
// the stack of the one parser instance; the next parse then filed its
// BREAKs there, pointing at nodes of the failed parse.
TEST_F(RuleRowsTest, AThrownParseLeavesNoBreakListBehind)
{
    EXPECT_NE(Parse("( a BREAK").thrown, "");
    EXPECT_EQ(m_parser.BreakListDepth(), 0u);
    const SRuleOutcome outcome = Parse("BREAK");
    EXPECT_EQ(outcome.thrown, "");
    EXPECT_EQ(outcome.messages, std::vector<std::string>{"E30 BREAK outside of a loop"});
    EXPECT_EQ(outcome.graph, "BREAK@0");
}

// Everything one parse shows of a text, with the positions and the rule and
// structure names of its messages and of what it threw.
std::string FullOutcome(morva::CProductionParser& parser, CProduction_LINK* head,
                        const std::string& text)
{
    const auto describe = [](const morva::CMV_Message& m) {
        const auto name = [](const char* text) { return std::string(text ? text : "-"); };
        return std::to_string(static_cast<int>(m.GetKind())) + " " + std::to_string(m.m_code) +
               " [" + std::to_string(m.GetStartPos()) + "," + std::to_string(m.GetEndPos()) + ") " +
               name(m.GetProductionName()) + "/" + name(m.GetSymbolName()) + " " + m.GetText() +
               "\n";
    };
    std::string outcome;
    morva::CMV_ParseStatePlugin<char> plugin;
    head->Reset(true);
    try {
        parser.Parse(text.data(), text.data() + text.size(), &plugin);
        outcome = "graph " + DumpGraph(head->GetFirstChild()) + "\n";
    } catch (const morva::CMV_Message& message) {
        outcome = "thrown " + describe(message);
    }
    for (const morva::CMV_Message* m = plugin.MessagesBegin(); m != plugin.MessagesEnd(); ++m)
        outcome += describe(*m);
    return outcome;
}

// The parser keeps its parse state from one text to the next: each text,
// read after all the others (many of which end by a throw inside groups,
// conditions, parameters and code blocks, with rules still entered), shows
// what it shows to a parser that reads nothing else.
TEST_F(RuleRowsTest, EachTextReadsAsItWouldFirst)
{
    std::vector<std::string> texts;
    for (const SRow& row : kRows) texts.emplace_back(row.text);
    for (const char* text : {"a {{ x \"}}\" /* }} */ ", "( a | {= y {- z -} =} )", "P [ {- n",
                             "P [ 1 ] b", "IF (x (y) a END", "a.Push(1", "( ( a | b ) c ", "zz a",
                             "SKIP [ NF ] ANY", "ANY ANY*", "_lit [ 2 ]", "{_ a _} b"})
        texts.emplace_back(text);
    std::vector<std::string> alone;
    for (const std::string& text : texts) {
        morva::CProductionParser fresh;
        fresh.SetCoData(&m_store);
        fresh.SetProduction(Head("S"));
        alone.push_back(FullOutcome(fresh, Head("S"), text));
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(texts[i]);
            EXPECT_EQ(FullOutcome(m_parser, Head("S"), texts[i]), alone[i]);
        }
    }
}

// Deep nesting ends in a parse error naming the limit, never in a stack
// overflow, for groups, IF bodies and condition parentheses alike.
TEST_F(RuleRowsTest, DeepNestingIsAParseErrorNamingTheLimit)
{
    const std::string limit = "0: rule text nested too deeply (limit is 500)";
    const std::string groups = std::string(100000, '(');
    EXPECT_EQ(Parse(groups).thrown, limit);
    std::string ifs;
    for (int i = 0; i < 20000; ++i) ifs += "IF(x) ";
    EXPECT_EQ(Parse(ifs).thrown, limit);
    EXPECT_EQ(Parse("IF (" + std::string(100000, '(') + " a END").thrown, limit);
    EXPECT_EQ(Parse("a.f(" + std::string(100000, '(')).thrown, limit);
    EXPECT_EQ(m_parser.BreakListDepth(), 0u);
    // Just below the limit a text still parses.
    EXPECT_EQ(Parse(std::string(499, '(') + "a" + std::string(499, ')')).graph, "T:a@499");
}

// Counts beyond 32 bits used to wrap, and octal digits beyond 7 cut the
// number short: both are parse errors at the number now.
TEST_F(RuleRowsTest, RepetitionCountsThatDoNotFitAreParseErrors)
{
    const struct {
        const char* text;
        const char* thrown;
    } rows[] = {
        {"a{99999999999}", "0: repetition count too large (limit is 2147483647)"},
        {"a{07777777777777}", "0: repetition count too large (limit is 2147483647)"},
        {"a{2147483648}", "0: repetition count too large (limit is 2147483647)"},
        {"a{1,99999999999}", "0: repetition count too large (limit is 2147483647)"},
        {"a{08}", "0: repetition count is no octal number: 08"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Parse(row.text).thrown, row.thrown);
    }
}

TEST_F(RuleRowsTest, ParseErrorsCarryThePositionsOfTheLastToken)
{
    morva::CMV_ParseStatePlugin<char> plugin;
    const std::string text = "a a{99999999999}";
    try {
        m_parser.Parse(text.data(), text.data() + text.size(), &plugin);
        FAIL() << "no error";
    } catch (const morva::CMV_ParseError& error) {
        EXPECT_EQ(error.GetStartPos(), 4);
        EXPECT_EQ(error.GetEndPos(), 15);
    }
}

// Recorded and thrown texts come from the message table in the current language.
TEST_F(RuleRowsTest, MessagesFollowTheCurrentLanguage)
{
    CLanguageGuard language;
    SetCurrentLanguage(ELanguage::German);
    EXPECT_EQ(Parse("BREAK").messages, std::vector<std::string>{"E30 BREAK au\xDF"
                                                                "erhalb einer Schleife"});
    EXPECT_EQ(Parse("a ) b").thrown,
              "38: Parsen unvollst\xE4"
              "ndig");
}

// Without a plug-in of the caller's the parse still runs; what it recorded is lost.
TEST_F(RuleRowsTest, ANullPlugInParsesAndLosesTheRecordedMessages)
{
    const std::string text = "BREAK";
    EXPECT_NO_THROW(m_parser.Parse(text.data(), text.data() + text.size(), nullptr));
    EXPECT_EQ(DumpGraph(First()), "BREAK@0");
}

}  // namespace
