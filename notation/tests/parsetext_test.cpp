// A production's rule text parsed into its graph through its code pieces:
// the parser's faults become diagnostics of the production, a token error
// two of them, and a parsed head is not parsed again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/codata.h"
#include "foundation/mverrordata.h"
#include "grammar/production_link.h"
#include "notation/productionparser.h"
#include "persistence/serreaderbinary.h"
#include "project/mvappldata.h"
#include "project/tokenregex.h"
#include "tests/support/mvp_writer.h"

namespace {

class ParseTextTest : public ::testing::Test {
protected:
    ParseTextTest() : m_project(""), m_store(&m_errors, &m_project) {}
    void SetUp() override
    {
        SProjectFile file;
        for (const char* name : {"a", "b", "EMPTY"}) {
            SProjectElement token;
            token.key = name;
            token.fields.name = name;
            token.fields.text = std::string(name) == "EMPTY" ? "a*" : name;
            file.tokens.push_back(token);
        }
        SProjectHead head;
        head.key = "S";
        head.fields.element.name = "S";
        head.fields.element.text = "EOF";
        file.productions.push_back(head);
        auto in = InputOf(CMvpWriter().ProjectFile(file).Bytes());
        CSerReaderBinary reader(in);
        m_project.SerRead(reader);
        ComputeAllRegexTexts(m_project.GetTokensBegin(), m_project.GetTokensEnd(), m_errors, true);
        ASSERT_EQ(m_errors.GetErrorCount(), 0);
        m_store.Init(S(), nullptr);
        m_store.Register(S());
        morva::CProductionParser::Instance().SetCoData(&m_store);
    }
    void TearDown() override
    {
        morva::CProductionParser::Instance().SetCoData(nullptr);
        m_store.Clear(false);
        S()->Reset(true);
    }
    CProduction_LINK* S() { return m_project.FindProduction("S"); }
    morva::CProductionParser& Parser() { return morva::CProductionParser::Instance(); }
    // "<rule>|<text>|<start>-<end>|f<field>|p<page>|l<level>" per diagnostic.
    std::vector<std::string> Diagnostics() const
    {
        std::vector<std::string> lines;
        for (auto it = m_errors.ErrorBegin(); it != m_errors.ErrorEnd(); ++it)
            lines.push_back(it->GetRulename() + "|" + it->GetErrorString() + "|" +
                            std::to_string(it->GetStartPos()) + "-" +
                            std::to_string(it->GetEndPos()) + "|f" +
                            std::to_string(it->GetField()) + "|p" + std::to_string(it->GetPage()) +
                            "|l" + std::to_string(it->GetDgnLevel()));
        return lines;
    }

    CMVErrorData m_errors;
    CMVApplData m_project;
    CCoData m_store;
};

TEST_F(ParseTextTest, AParsedHeadAnswersTrueAtOnce)
{
    S()->SetText("a b");
    ASSERT_TRUE(S()->ParseText(Parser(), &m_errors, false))
        << testing::PrintToString(Diagnostics());
    EXPECT_TRUE(S()->GetIsParsed());
    CProduction* graph = S()->GetFirstChild();
    ASSERT_NE(graph, nullptr);
    S()->SetText("b )");
    EXPECT_TRUE(S()->ParseText(Parser(), &m_errors, false));
    EXPECT_EQ(S()->GetFirstChild(), graph);
    EXPECT_EQ(m_errors.GetErrorCount(), 0);
}

TEST_F(ParseTextTest, ATokenErrorGivesTwoDiagnosticsTheSecondNamingTheToken)
{
    S()->SetText("a EMPTY");
    EXPECT_FALSE(S()->ParseText(Parser(), &m_errors, false));
    EXPECT_FALSE(S()->GetIsParsed());
    const std::vector<std::string> lines = Diagnostics();
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("S|", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("|0-0|f2|p5|l1"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("EMPTY|Tokenerror|", 0), 0u) << lines[1];
}

TEST_F(ParseTextTest, AnEngineErrorOfTheParseIsAFailureOfTheProduction)
{
    // No actual sub-grammar to register the rule's nodes in: a compilation
    // driven out of order.
    ASSERT_FALSE(m_store.SetActualSubData("nosuch", systype::kInclusion));
    S()->SetText("a b");
    EXPECT_FALSE(S()->ParseText(Parser(), &m_errors, false));
    EXPECT_FALSE(S()->GetIsParsed());
    EXPECT_EQ(
        Diagnostics(),
        (std::vector<std::string>{"S|Internal error : m_pActualSubData == NULL|0-0|f2|p25|l1"}));
}

// What the parser recorded for one production, whether its parse ended
// normally or with a fault, is reported with that production only: a clean
// text parsed next adds no diagnostic.
class ParseAfterMessagesTest : public ParseTextTest,
                               public ::testing::WithParamInterface<const char*> {
protected:
    std::size_t ParseAs(const std::string& rulename, const std::string& text)
    {
        const std::size_t before = m_errors.GetErrorCount();
        const char* begin = text.data();
        Parser().ParseText(S(), begin, text.data() + text.size(), rulename, false, 5, m_errors);
        return m_errors.GetErrorCount() - before;
    }
};

TEST_P(ParseAfterMessagesTest, TheNextTextGetsNoneOfTheMessagesBefore)
{
    ASSERT_GE(ParseAs("S", GetParam()), 1u) << testing::PrintToString(Diagnostics());
    EXPECT_EQ(ParseAs("T", "a b"), 0u) << testing::PrintToString(Diagnostics());
    EXPECT_EQ(ParseAs("U", "b a"), 0u) << testing::PrintToString(Diagnostics());
    for (const std::string& line : Diagnostics()) EXPECT_EQ(line.rfind("S|", 0), 0u) << line;
}

// A recorded error alone ("a )": the ")" without its "("), a recorded error
// and then a fault that ends the parse, a fault alone.
INSTANTIATE_TEST_SUITE_P(Texts, ParseAfterMessagesTest,
                         ::testing::Values("a )", "a ) b", "a nosuch"));

// Faults that end the parse and faults the parser records alike become
// level-1 diagnostics of the production in its rule text.
class ParseFaultTest : public ParseTextTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ParseFaultTest, TheParsersFaultsAreDiagnosticsOfTheProduction)
{
    S()->SetText(GetParam());
    S()->ParseText(Parser(), &m_errors, false);
    const std::vector<std::string> lines = Diagnostics();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("S|", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("|f2|p5|l1"), std::string::npos) << lines[0];
    EXPECT_TRUE(m_errors.HasStrongErrors());
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseFaultTest, ::testing::Values("a nosuch", "a )", "( a"));

}  // namespace
