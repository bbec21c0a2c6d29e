// The production head's rule text handed to the rule parser it is given:
// the whole text under the head's name, on the grammar page, with the
// diagnostic list; parsed once, and tried again after a fault.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/mverrordata.h"
#include "grammar/production_link.h"
#include "interpreter/ruletextparser.h"

namespace {

// Drives CProduction_LINK::ParseText with a recording parser in place of a real one. The recorder
// stores each call and returns a preset answer, so the tests see both what the head passes on and
// how the answer changes its parse state. A head that already counts as parsed does not call the
// parser, so a repeated parse needs the state set back first.
constexpr uint8_t kGrammarPage = 5;

// Records each call and answers `answer`.
class CRecordingParser final : public CRuleTextParser {
public:
    struct SCall {
        CProduction_LINK* head;
        std::string text;
        std::string rulename;
        bool lookAhead;
        uint8_t page;
        CMVErrorData* errors;
    };

    // The texts are copied, while head and errors stay pointers so that identity can be compared.
    // `begin` is not advanced; a true answer still marks the head as parsed.
    bool ParseText(CProduction_LINK* head, const char*& begin, const char* end,
                   const std::string& rulename, bool lookAhead, uint8_t page,
                   CMVErrorData& errors) override
    {
        calls.push_back({head, std::string(begin, end), rulename, lookAhead, page, &errors});
        return answer;
    }

    bool answer = true;
    std::vector<SCall> calls;
};

TEST(ProductionLinkTextTest, TheHeadHandsItsWholeTextAndNameToTheParserItIsGiven)
{
    CProduction_LINK head("Expr", "Term { \"+\" Term }");
    CMVErrorData errors;
    CRecordingParser parser;
    for (bool lookAhead : {true, false}) {
        SCOPED_TRACE(lookAhead);
        parser.calls.clear();
        // Without this the second round would find the head parsed and record no call.
        head.SetParseState(CProduction_LINK::kNotParsed);
        ASSERT_TRUE(head.ParseText(parser, &errors, lookAhead));
        ASSERT_EQ(parser.calls.size(), 1u);
        const CRecordingParser::SCall& call = parser.calls[0];
        EXPECT_EQ(call.head, &head);
        EXPECT_EQ(call.text, "Term { \"+\" Term }");
        EXPECT_EQ(call.rulename, "Expr");
        EXPECT_EQ(call.lookAhead, lookAhead);
        EXPECT_EQ(call.page, kGrammarPage);
        EXPECT_EQ(call.errors, &errors);
        EXPECT_EQ(head.GetParseState(), CProduction_LINK::kParsed);
    }
}

TEST(ProductionLinkTextTest, AParsedHeadIsNotParsedAgainAndAFaultLeavesItUnparsed)
{
    CProduction_LINK head("S", "a b");
    CMVErrorData errors;
    CRecordingParser parser;
    parser.answer = false;
    EXPECT_FALSE(head.ParseText(parser, &errors, false));
    EXPECT_FALSE(head.GetIsParsed());
    parser.answer = true;
    EXPECT_TRUE(head.ParseText(parser, &errors, false));
    EXPECT_TRUE(head.GetIsParsed());
    EXPECT_TRUE(head.ParseText(parser, &errors, false));
    // Three requests, two calls: the failed one and the retry reach the parser, the third is
    // answered from the parsed state.
    EXPECT_EQ(parser.calls.size(), 2u);
}

}  // namespace
