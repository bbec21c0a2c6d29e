#include "runtime/pstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/ignorescanner.h"
#include "runtime/literalscanner.h"
#include "runtime/regexscanner.h"
#include "runtime/skipscanner.h"
#include "runtime/tests/runtime_fixture.h"
#include "tests/support/counting_state.h"

using namespace morva;
using morva_test::LookupTestSymbol;

namespace {

using Plugin = CMV_ParseStatePlugin<char>;
using Scanner = CMV_Scanner<char>;

using morva_test::CountingState;

// A composed scanner whose inclusion scanner a test can set.
class Composed : public Scanner {
public:
    using Scanner::Scanner;
    void SetInclusionScanner(Scanner* scanner) { m_inclusion = scanner; }
};

// Blanks are ignored; the literals i, if and iff; scanner `i` admits only
// "i", `ifs` only "if", `all` all three.
struct Scanners {
    Scanners()
    {
        blanks.SetChars(" \n");
        for (int32_t id : {7, 9, 22}) literals.AddSymbol(LookupTestSymbol(id));
        i.AddToken(9);
        ifs.AddToken(7);
        for (int32_t id : {7, 9, 22}) all.AddToken(id);
    }
    CMV_IgnoreScanner<char> blanks;
    CMV_LiteralScanner<char> literals{false};
    Composed i{&blanks, &literals, nullptr, false, false, false, -1};
    Composed ifs{&blanks, &literals, nullptr, false, false, false, -1};
    Composed all{&blanks, &literals, nullptr, false, false, false, -1};
};

const char* End(const char* input) { return input + std::strlen(input); }

}  // namespace

// The second GetNext answers from the token the buffer holds: the text in
// front of the token is changed in between, which a second scan would read
// (and find no token in), and changed back before the token's texts are read.
// In both buffer kinds: the one-token buffer's scanner writes the token
// straight into its slot, where a counting `Scan` would not see it.
TEST(ParseState, GetNextTwiceScansOnce)
{
    for (const EBufferKind kind : {EBufferKind::OneToken, EBufferKind::LookAhead}) {
        SCOPED_TRACE(kind == EBufferKind::OneToken ? "one token" : "look-ahead");
        Scanners s;
        char input[] = " iff i";
        CMV_ParseState<char> state(nullptr, input, End(input), kind);
        state.SetScanner(&s.all, 0, nullptr);
        EXPECT_EQ(state.GetNext(0), 22);
        input[0] = '#';
        EXPECT_EQ(state.GetNext(0), 22);
        input[0] = ' ';
        EXPECT_EQ(state.GetState(), Code(EStateCode::Token));
        EXPECT_TRUE(state.Accept(false));
        EXPECT_EQ(state.str(), "iff");
        EXPECT_EQ(state.copy(), " iff");
        EXPECT_EQ(state.GetNext(0), 9);
        input[4] = '#';
        EXPECT_EQ(state.GetNext(0), 9);
        input[4] = ' ';
        EXPECT_TRUE(state.Accept(false));
        EXPECT_EQ(state.str(), "i");
        EXPECT_EQ(state.GetNext(0), kTokenEof);
        EXPECT_EQ(state.GetState(), Code(EStateCode::EndOfInput));
        EXPECT_TRUE(state.Accept(false));
        EXPECT_TRUE(state.AtEnd());
        state.SetState(0);
        EXPECT_EQ(state.GetNext(0), kTokenEof);
        EXPECT_EQ(state.GetState(), Code(EStateCode::EndOfInput));
    }
}

// A token the buffer holds answers a repeated GetNext without a scan, in
// both buffer kinds: a skipped text (by its skip number), the stop text
// behind it, a plain token and the end of input.
TEST(ParseState, HeldTokensAnswerGetNextWithoutAScan)
{
    for (const EBufferKind kind : {EBufferKind::OneToken, EBufferKind::LookAhead}) {
        SCOPED_TRACE(kind == EBufferKind::OneToken ? "one token" : "look-ahead");
        Scanners s;
        CMV_SkipScanner<char> toZ("(z)", 17, false, false, false);
        toZ.AddGroupSymbol(1, LookupTestSymbol(11));
        const char* input = "xy z i";
        CountingState state(nullptr, input, End(input), kind);
        state.SetScanner(&s.i, 0, &toZ);
        EXPECT_EQ(state.GetNext(0), 17);
        EXPECT_EQ(state.GetNext(0), 17);
        EXPECT_EQ(state.GetState(), Code(EStateCode::Skipped));
        EXPECT_TRUE(state.AcceptSkip(17));
        EXPECT_EQ(state.GetNext(0), 11);
        EXPECT_EQ(state.GetNext(0), 11);
        EXPECT_EQ(state.scans, 1);
        EXPECT_TRUE(state.Accept(false));
        EXPECT_EQ(state.str(), "z");
        EXPECT_EQ(state.GetNext(0), 9);
        EXPECT_EQ(state.GetNext(0), 9);
        EXPECT_EQ(state.scans, 2);
        EXPECT_TRUE(state.Accept(false));
        EXPECT_EQ(state.GetNext(0), kTokenEof);
        EXPECT_EQ(state.GetNext(0), kTokenEof);
        EXPECT_EQ(state.GetState(), Code(EStateCode::EndOfInput));
        EXPECT_EQ(state.scans, 3);
    }
}

TEST(ParseState, AcceptWithKeepConsumesNothing)
{
    Scanners s;
    const char* input = "if";
    CMV_ParseState<char> state(nullptr, input, End(input));
    EXPECT_TRUE(state.Accept(true));
    EXPECT_EQ(state.GetState(), Code(EStateCode::Nothing));
    state.SetScanner(&s.all, 0, nullptr);
    EXPECT_EQ(state.GetNext(0), 7);
    EXPECT_TRUE(state.Accept(true));
    EXPECT_EQ(state.GetState(), Code(EStateCode::Token));
    EXPECT_EQ(state.CurrentId(), 7);
    EXPECT_EQ(state.Position(), 0);
}

TEST(ParseState, NothingRecognisedIsTokenZero)
{
    Scanners s;
    const char* input = "x";
    CMV_ParseState<char> state(nullptr, input, End(input));
    state.SetScanner(&s.all, 0, nullptr);
    EXPECT_EQ(state.GetNext(0), kTokenUnrecognized);
    EXPECT_FALSE(state.IsStopped());
}

// A token only an enclosing rule's scanner knows is found when every rule in
// between can end at the position.
TEST(ParseState, EnclosingRulesScannersAreTriedWhereTheRulesCanEnd)
{
    struct Row {
        const char* name;
        uint8_t positionFlag;
        int32_t expected;
        std::vector<std::pair<const char*, uint8_t>> rules;  // outermost first
    };
    const Row rows[] = {
        {"position cannot end", 0, 9, {{"ifs", 1}}},
        {"caller's continuation", 1, 7, {{"ifs", 0}}},
        {"same scanner, caller cannot end", 1, 9, {{"ifs", 1}, {"i", 0}}},
        {"same scanner, caller can end", 1, 7, {{"ifs", 1}, {"i", 1}}},
        {"no rules", 1, 9, {}},
    };
    for (const Row& row : rows) {
        Scanners s;
        const char* input = "if";
        CMV_ParseState<char> state(nullptr, input, End(input));
        for (const auto& [name, flag] : row.rules)
            state.EnterRule(std::strcmp(name, "i") == 0 ? &s.i : &s.ifs, flag, nullptr);
        state.SetScanner(&s.i, row.positionFlag, nullptr);
        EXPECT_EQ(state.GetNext(0), row.expected) << row.name;
        EXPECT_EQ(state.RuleEndStack().size(), row.rules.size()) << row.name;
    }
}

// Every stack of up to four rules over three scanners that admit one
// literal each ("i", "if", "iff"), every rule-end byte and every scanner of
// the position: the token found is the longest that a scanner on the way
// admits, the way being the position's scanner and, while the rule-end
// bytes say the rules can end, the enclosing rules' scanners innermost
// first. Stacks whose records hold one, two or three scanners reach every
// way a rule end's scan can take; four records also meet a scanner again
// after another one, already tried, in between.
TEST(ParseState, ARuleEndFindsTheLongestTokenOfTheScannersOnTheWay)
{
    Scanners s;
    Composed iff{&s.blanks, &s.literals, nullptr, false, false, false, -1};
    iff.AddToken(22);
    Scanner* const scanners[] = {&s.i, &s.ifs, &iff};
    const int32_t tokenOfLength[] = {0, 9, 7, 22};
    const auto lengthOf = [&](const Scanner* scanner) {
        return scanner == &s.i ? 1 : scanner == &s.ifs ? 2 : 3;
    };
    struct Rule {
        Scanner* scanner;
        uint8_t ruleEnd;
    };
    std::vector<std::vector<Rule>> stacks{{}};
    for (std::size_t depth = 0; depth < 4; ++depth) {
        const std::size_t count = stacks.size();
        for (std::size_t k = 0; k < count; ++k) {
            if (stacks[k].size() != depth) continue;
            for (Scanner* scanner : scanners)
                for (uint8_t ruleEnd : {uint8_t{0}, uint8_t{1}}) {
                    std::vector<Rule> deeper = stacks[k];
                    deeper.push_back({scanner, ruleEnd});
                    stacks.push_back(deeper);
                }
        }
    }
    int32_t cases = 0;
    for (const std::vector<Rule>& rules : stacks)
        for (Scanner* position : scanners)
            for (uint8_t positionEnd : {uint8_t{0}, uint8_t{1}}) {
                int32_t longest = lengthOf(position);
                for (std::size_t k = rules.size(); positionEnd != 0 && k-- > 0;) {
                    longest = std::max(longest, lengthOf(rules[k].scanner));
                    if (rules[k].ruleEnd == 0) break;
                }
                const char* input = " iff";
                CMV_ParseState<char> state(nullptr, input, End(input));
                std::string shape =
                    std::to_string(lengthOf(position)) + "/" + std::to_string(positionEnd) + " in";
                for (const Rule& rule : rules) {
                    state.EnterRule(rule.scanner, rule.ruleEnd, nullptr);
                    shape += " " + std::to_string(lengthOf(rule.scanner)) + "/" +
                             std::to_string(rule.ruleEnd);
                }
                state.SetScanner(position, positionEnd, nullptr);
                ASSERT_EQ(state.GetNext(0), tokenOfLength[longest]) << shape;
                EXPECT_EQ(state.NextBegin() + state.NextLen(), input + 1 + longest) << shape;
                ++cases;
            }
    EXPECT_EQ(cases, 3 * 2 * (1 + 6 + 36 + 216 + 1296));
}

// One state kept through every stack of up to four records over the three
// one-literal scanners and none (a rule entered without scanner, as an
// outermost rule is), with every rule-end byte: each stack is reached from
// the one before by leaving the records the two do not share and entering
// the rest, and scanned twice at each scanner and rule-end byte of the
// position. The token is the longest that a scanner on the way admits; a
// record without scanner adds none and does not stop the way. So whatever
// a scan keeps of the records below its rule is theirs, not that of
// records which held their places before.
TEST(ParseState, ARuleEndInAKeptStateFindsWhatTheRecordsOnTheWayAdmit)
{
    Scanners s;
    Composed iff{&s.blanks, &s.literals, nullptr, false, false, false, -1};
    iff.AddToken(22);
    Scanner* const scanners[] = {nullptr, &s.i, &s.ifs, &iff};
    const int32_t tokenOfLength[] = {0, 9, 7, 22};
    const auto lengthOf = [&](const Scanner* scanner) {
        return scanner == &s.i ? 1 : scanner == &s.ifs ? 2 : scanner == &iff ? 3 : 0;
    };
    struct Rule {
        Scanner* scanner;
        uint8_t ruleEnd;
        bool operator==(const Rule& other) const
        {
            return scanner == other.scanner && ruleEnd == other.ruleEnd;
        }
    };
    std::vector<std::vector<Rule>> stacks{{}};
    for (std::size_t depth = 0; depth < 4; ++depth) {
        const std::size_t count = stacks.size();
        for (std::size_t k = 0; k < count; ++k) {
            if (stacks[k].size() != depth) continue;
            for (Scanner* scanner : scanners)
                for (uint8_t ruleEnd : {uint8_t{0}, uint8_t{1}}) {
                    std::vector<Rule> deeper = stacks[k];
                    deeper.push_back({scanner, ruleEnd});
                    stacks.push_back(deeper);
                }
        }
    }
    const char* input = " iff";
    CMV_ParseState<char> state(nullptr, input, End(input));
    std::vector<Rule> entered;
    int32_t cases = 0;
    for (const std::vector<Rule>& rules : stacks) {
        std::size_t shared = 0;
        while (shared < entered.size() && shared < rules.size() && entered[shared] == rules[shared])
            ++shared;
        for (; entered.size() > shared; entered.pop_back()) state.LeaveRule();
        for (; entered.size() < rules.size(); entered.push_back(rules[entered.size()]))
            state.EnterRule(rules[entered.size()].scanner, rules[entered.size()].ruleEnd, nullptr);
        std::string shape;
        for (const Rule& rule : rules)
            shape +=
                " " + std::to_string(lengthOf(rule.scanner)) + "/" + std::to_string(rule.ruleEnd);
        for (Scanner* position : scanners) {
            if (!position) continue;
            for (uint8_t positionEnd : {uint8_t{0}, uint8_t{1}}) {
                int32_t longest = lengthOf(position);
                for (std::size_t k = rules.size(); positionEnd != 0 && k-- > 0;) {
                    if (!rules[k].scanner) continue;
                    longest = std::max(longest, lengthOf(rules[k].scanner));
                    if (rules[k].ruleEnd == 0) break;
                }
                const std::string where = std::to_string(lengthOf(position)) + "/" +
                                          std::to_string(positionEnd) + " in" + shape;
                for (int scan = 0; scan < 2; ++scan) {
                    state.SetScanner(position, positionEnd, nullptr);
                    ASSERT_EQ(state.SetPosition(0), tokenOfLength[longest]) << where;
                    EXPECT_EQ(state.NextBegin() + state.NextLen(), input + 1 + longest) << where;
                }
                ++cases;
            }
        }
    }
    EXPECT_EQ(cases, 3 * 2 * (1 + 8 + 64 + 512 + 4096));
}

// A rule end below a dozen distinct scanners and an outermost record
// without scanner meets every one of them down to a rule that cannot end:
// the outermost scanner's longer token wins where the way reaches it, and
// a second scan finds what the first found.
TEST(ParseState, ARuleEndBelowManyScannersMeetsEveryOneOnTheWay)
{
    struct Row {
        const char* name;
        std::size_t stopAt;  // the record whose rule cannot end; none: past the last
        int32_t expected;
    };
    const Row rows[] = {
        {"every rule can end", 99, 22},
        {"the second record stops the way", 1, 9},
        {"the outermost record stops the way", 0, 22},
    };
    for (const Row& row : rows) {
        Scanners s;
        std::vector<std::unique_ptr<Composed>> scanners;
        for (int k = 0; k < 12; ++k) {
            scanners.push_back(std::make_unique<Composed>(&s.blanks, &s.literals, nullptr, false,
                                                          false, false, -1));
            scanners.back()->AddToken(k == 0 ? 22 : 9);
        }
        const char* input = " iff";
        CMV_ParseState<char> state(nullptr, input, End(input));
        state.EnterRule(nullptr, 1, nullptr);
        for (std::size_t k = 0; k < scanners.size(); ++k)
            state.EnterRule(scanners[k].get(), k == row.stopAt ? 0 : 1, nullptr);
        for (int scan = 0; scan < 2; ++scan) {
            state.SetScanner(&s.i, 1, nullptr);
            EXPECT_EQ(state.SetPosition(0), row.expected) << row.name;
        }
    }
}

TEST(ParseState, LeaveRuleSetsTheLastRuleText)
{
    Scanners s;
    const char* input = "i if iff";
    CMV_ParseState<char> state(nullptr, input, End(input));
    state.SetScanner(&s.all, 0, nullptr);
    state.GetNext(0);
    state.Accept(false);
    state.GetNext(0);
    state.EnterRule(&s.all, 0, nullptr);  // entered with " if" current
    state.Accept(false);
    state.GetNext(0);
    state.LeaveRule();
    EXPECT_EQ(state.lp_str(), "if");
    EXPECT_EQ(state.lp_copy(), " if");
    EXPECT_EQ(state.lp_str_withparam(-1), " ");
    EXPECT_EQ(state.lp_length_withparam(0), 2);
    EXPECT_EQ(state.lp_str_withparam(1), "");
    // A rule that consumes nothing has an empty text.
    state.EnterRule(&s.all, 0, nullptr);
    state.LeaveRule();
    EXPECT_EQ(state.lp_str(), "");
    EXPECT_EQ(state.lp_copy(), " ");
    // Reset keeps the texts.
    state.Reset(input, input, End(input));
    EXPECT_EQ(state.lp_copy(), " ");
    try {
        state.LeaveRule();
        FAIL() << "no message";
    } catch (const CMV_Message& message) {
        EXPECT_STREQ(message.GetText(), "m_RuleEndScannerStack.empty()");
        EXPECT_EQ(message.GetKind(), EMessageKind::Message);
    }
}

// The engine restarts one state for every input: the texts of the last input,
// which may be freed by then, are not read again.
TEST(ParseState, ResetOnAnotherInputForgetsTheTextsOfTheOldOne)
{
    Scanners s;
    auto first = std::make_unique<std::string>("i if iff");
    CMV_ParseState<char> state(nullptr, first->data(), first->data() + first->size());
    state.SetScanner(&s.all, 0, nullptr);
    state.GetNext(0);
    state.EnterRule(&s.all, 0, nullptr);
    state.Accept(false);
    state.GetNext(0);
    state.LeaveRule();
    state.SetLookAheadEnd(first->data() + first->size());
    ASSERT_EQ(state.lp_str(), "i");
    ASSERT_EQ(state.la_copy(), " if iff");

    const std::string second = "iff";
    state.Reset(second.data(), second.data(), second.data() + second.size());
    first.reset();
    EXPECT_EQ(state.lp_copy() + state.lp_str() + state.lp_str_withparam(-1), "");
    EXPECT_EQ(state.la_copy() + state.la_str() + state.la_str_withparam(0), "");
    EXPECT_EQ(state.GetLookAheadBegin(), second.data());

    // The same holds for a new buffer over another input.
    state.SetScanner(&s.all, 0, nullptr);
    state.GetNext(0);
    state.EnterRule(&s.all, 0, nullptr);
    state.Accept(false);
    state.LeaveRule();
    ASSERT_EQ(state.lp_str(), "iff");
    const std::string third = "if";
    state.SetInput(0, third.data(), third.data(), third.data() + third.size(), 0, 0);
    EXPECT_EQ(state.lp_str(), "");
}

TEST(ParseState, LookAheadTextSpansFromItsBeginToTheGivenEnd)
{
    Scanners s;
    const char* input = "i if";
    CMV_ParseState<char> state(nullptr, input, End(input));
    state.SetScanner(&s.all, 0, nullptr);
    state.GetNext(0);
    state.Accept(false);
    EXPECT_EQ(state.SetLookAheadEnd(input + 4), input + 1);
    EXPECT_EQ(state.la_copy(), " if");
    EXPECT_EQ(state.GetLookAheadBegin(), input);
    EXPECT_EQ(state.la_str(), "i if");
    EXPECT_EQ(state.la_str_withparam(-1), "");
    EXPECT_EQ(state.la_length_withparam(0), 4);
}

// A rule left while an inclusion is pending stays until the inclusion's
// start rule is left; the state then holds the scanner of the last record.
TEST(ParseState, RulesLeftWhileAnInclusionIsPendingArePoppedWithIt)
{
    Scanners s;
    Composed withInclusion{&s.blanks, &s.literals, nullptr, false, false, false, 5};
    withInclusion.SetInclusionScanner(&s.ifs);
    const char* input = "if i";
    CMV_ParseState<char> state(nullptr, input, End(input));
    state.EnterRule(&s.all, 1, nullptr);
    state.SetScanner(&withInclusion, 0, nullptr);
    EXPECT_EQ(state.GetNext(0), 7);
    EXPECT_EQ(state.GetPendingInclusion(), 1);
    EXPECT_EQ(state.CurrentInclusion(), 5);
    EXPECT_EQ(state.TopInclusion(), 5);
    ASSERT_EQ(state.InclusionStack().size(), 1u);
    EXPECT_EQ(state.InclusionStack().back().scanner, &withInclusion);
    state.LeaveRule();
    EXPECT_EQ(state.RuleEndStack().size(), 1u);
    EXPECT_EQ(state.InclusionStack().back().ruleCount, 1);
    // The inclusion runs: its start rule has no scanners.
    state.SetPendingInclusion(0);
    state.EnterRule(nullptr, 2, nullptr);
    state.Accept(false);
    state.LeaveRule();
    EXPECT_TRUE(state.RuleEndStack().empty());
    EXPECT_TRUE(state.InclusionStack().empty());
    EXPECT_EQ(state.GetScanner(), &s.all);
    EXPECT_EQ(state.TopInclusion(), -1);
}

TEST(ParseState, LeavingAnInclusionRuleWithoutInclusionThrows)
{
    const char* input = "";
    CMV_ParseState<char> state(nullptr, input, input);
    state.EnterRule(nullptr, 2, nullptr);
    try {
        state.LeaveRule();
        FAIL() << "no message";
    } catch (const CMV_Message& message) {
        EXPECT_STREQ(message.GetText(), "m_InclusionStack.empty()");
    }
    EXPECT_EQ(state.RuleEndStack().size(), 1u);
}

TEST(ParseState, WithoutPluginMessagesAreThrownAsParseErrors)
{
    const char* input = "";
    CMV_ParseState<char> state(nullptr, input, input);
    EXPECT_THROW(state.AddWarning("w"), CMV_ParseError);
    EXPECT_THROW(state.AddMessage("m"), CMV_ParseError);
    EXPECT_THROW(state.ParseError("p", 3), CMV_ParseError);
    state.SetState(Code(EStateCode::Expected));
    EXPECT_NO_THROW(state.AddWarning("w"));
    EXPECT_NO_THROW(state.ParseError("p", 3));
    EXPECT_TRUE(state.ClearStop());
    EXPECT_EQ(state.GetState(), Code(EStateCode::StopCleared));
    EXPECT_TRUE(state.CanContinue());
    EXPECT_FALSE(state.ClearStop());
}

TEST(ParseState, WithUseExceptOffMessagesAreRecordedAndParseErrorsStop)
{
    Scanners s;
    Plugin plugin(nullptr);
    plugin.UseExcept(false);
    const char* input = "if";
    CMV_ParseState<char> state(&plugin, input, End(input));
    state.SetScanner(&s.all, 0, nullptr);
    state.GetNext(0);
    state.Accept(false);
    state.AddMessage("note");
    state.AddWarning("careful");
    state.AddError("wrong");
    EXPECT_FALSE(state.IsStopped());
    state.ParseError("broken", 3);
    EXPECT_EQ(state.GetState(), Code(EStateCode::ParseError));
    EXPECT_TRUE(state.IsStopped());
    EXPECT_FALSE(state.CanContinue());
    state.ParseError("ignored once stopped", 3);
    std::vector<std::string> seen;
    for (const CMV_Message* m = plugin.MessagesBegin(); m != plugin.MessagesEnd(); ++m)
        seen.push_back(std::to_string(static_cast<int>(m->GetKind())) + " " + m->GetText() + " " +
                       std::to_string(m->GetStartPos()) + "-" + std::to_string(m->GetEndPos()) +
                       " c" + std::to_string(m->m_code));
    EXPECT_EQ(seen, (std::vector<std::string>{"0 note 0-2 c0", "3 careful 0-2 c0", "4 wrong 0-2 c0",
                                              "5 broken 0-2 c3"}));
    plugin.UseExcept(true);
    state.ClearStop();
    EXPECT_THROW(state.ParseError("thrown", 3), CMV_ParseError);
}

TEST(ParseState, ExitIsNoStop)
{
    const char* input = "";
    CMV_ParseState<char> state(nullptr, input, input);
    state.SetExit();
    EXPECT_FALSE(state.IsStopped());
    EXPECT_FALSE(state.CanContinue());
    EXPECT_FALSE(state.ClearStop());
}

TEST(ParseState, NamesComeFromTheCallbacks)
{
    Scanners s;
    const char* input = "if";
    CMV_ParseState<char> state(nullptr, input, End(input));
    EXPECT_STREQ(state.TokenNameText(), "");
    EXPECT_EQ(state.ProductionNameText(), nullptr);
    EXPECT_EQ(state.SymbolOf(7), nullptr);
    state.SetSymbolCallback(LookupTestSymbol);
    state.SetRuleNameCallback([](int32_t index) { return index == 2 ? "rule2" : "other"; });
    state.SetBranchNameCallback([](int32_t index) { return index == 4 ? "branch4" : "other"; });
    state.SetRuleIndex(2);
    EXPECT_STREQ(state.TokenNameText(), "");
    state.SetScanner(&s.all, 0, nullptr);
    state.GetNext(4);
    state.Accept(false);
    EXPECT_EQ(state.GetBranchIndex(), 4);
    EXPECT_STREQ(state.TokenNameText(), "if");
    EXPECT_EQ(state.TokenName(), "if");
    EXPECT_EQ(state.ProductionName(), "rule2");
    EXPECT_EQ(state.BranchName(), "branch4");
    EXPECT_EQ(state.SymbolOf(22)->id, 22);
}

// Without a plug-in every forward answers its default; only `out` has
// nothing to give and says so.
TEST(ParseState, WithoutPluginForwardsAnswerTheirDefaults)
{
    const char* input = "";
    CMV_ParseState<char> state(nullptr, input, input);
    EXPECT_FALSE(state.HasPlugin());
    EXPECT_EQ(state.GetPlugin(), nullptr);
    EXPECT_FALSE(state.AddToken("x", "PLACE"));
    EXPECT_TRUE(state.GetUseExcept());
    EXPECT_TRUE(state.IsLastFile());
    EXPECT_FALSE(state.HasMessages());
    EXPECT_EQ(state.GetIndenter(), nullptr);
    EXPECT_EQ(state.SourceName() + state.TargetName() + state.SourceRoot() + state.TargetRoot() +
                  state.ConfigParam() + state.ExtraParam() + state.ScopeStr() +
                  state.SuccessScopeStr() + state.IndentStr(),
              "");
    state.RedirectOutput("/nonexistent/x", false, false);
    state.WriteDocument();
    EXPECT_FALSE(state.IsSubCall());
    EXPECT_FALSE(state.IsLookAhead());
    EXPECT_EQ(state.LookAheadLevel(), 0);
    try {
        state.out();
        FAIL() << "no message";
    } catch (const CMV_Message& message) {
        EXPECT_STREQ(message.GetText(), "no output stream: the parse state has no plug-in");
    }
}

TEST(ParseState, ForwardsReachThePlugin)
{
    std::ostringstream stream;
    Plugin plugin(&stream);
    const char* input = "";
    CMV_ParseState<char> state(&plugin, input, input);
    state.SetSourceName("in", false);
    state.SetConfigParam("config");
    state.PushIndent(2);
    state.IncrIndent(1);
    state.PushScope("scope");
    state.out() << "written";
    EXPECT_EQ(plugin.SourceName(), "in");
    EXPECT_FALSE(state.IsLastFile());
    EXPECT_EQ(state.ConfigParam(), "config");
    EXPECT_EQ(state.IndentStr(), "   ");
    EXPECT_EQ(state.ScopeStr(), "scope");
    EXPECT_EQ(stream.str(), "written");
    EXPECT_EQ(state.GetPlugin(), &plugin);
}

// Script code can hand any offset: outside the input it is the input end.
TEST(ParseState, PositionsOutsideTheInputAreItsEnd)
{
    Scanners s;
    const char* input = "i if";
    CMV_ParseState<char> state(nullptr, input, End(input));
    state.SetScanner(&s.all, 0, nullptr);
    EXPECT_EQ(state.SetPosition(-5), kTokenEof);
    EXPECT_EQ(state.Position(), 4);
    EXPECT_EQ(state.SetPosition(1), 7);
    EXPECT_EQ(state.NextPosition(), 2);
    EXPECT_EQ(state.TextBetween(-2, 3), "");
    EXPECT_EQ(state.TextBetween(2, 30), "if");
}

TEST(ParseState, SetInputChoosesTheBufferKind)
{
    const char* input = "i";
    CMV_ParseState<char> state(nullptr, input, End(input));
    for (uint8_t kind : {1, 2, 0}) {
        state.SetInput(kind, input, input, End(input), 0, 0);
        EXPECT_EQ(state.GetBufferKind(), kind);
        EXPECT_EQ(dynamic_cast<CMV_BufferAll<char>*>(&state.Buffer()) != nullptr, kind == 1);
    }
}

TEST(ParseState, ConversionsOfTokenTexts)
{
    static const symbol<char> number = {30, false, "NUM", "", 1};
    CMV_LiteralScanner<char> literals(false);
    literals.AddLiteral("0x1F", &number);
    literals.AddLiteral("2.5", &number);
    Scanner scanner(nullptr, &literals, nullptr, true, false, false, -1);
    const char* input = "0x1F2.5";
    CMV_ParseState<char> state(nullptr, input, End(input));
    state.SetScanner(&scanner, 0, nullptr);
    state.GetNext(0);
    EXPECT_EQ(state.next_itg(), 31);
    state.Accept(false);
    EXPECT_EQ(state.itg(), 31);
    state.GetNext(0);
    EXPECT_DOUBLE_EQ(static_cast<double>(state.next_dbl()), 2.5);
    EXPECT_THROW(state.dbl(), CMV_SemError);
}

// Nesting deeper than the limit is a parse error, thrown or recorded; also
// where the caller knows the stack is roomy and only the count is asked.
TEST(ParseState, RuleNestingIsBounded)
{
    for (const bool roomy : {false, true}) {
        SCOPED_TRACE(roomy ? "the count only" : "the count and the stack");
        Plugin plugin(nullptr);
        const char* input = "";
        CMV_ParseState<char> state(&plugin, input, input);
        const auto enter = [&] {
            if (roomy) {
                state.PushRule(nullptr, 0, nullptr, true);
            } else {
                state.EnterRule(nullptr, 0, nullptr);
            }
        };
        for (std::size_t i = 0; i < kMaxRuleDepth; ++i) enter();
        try {
            enter();
            FAIL() << "no error";
        } catch (const CMV_ParseError& error) {
            EXPECT_STREQ(error.GetText(), "too many nested rules (limit is 4096)");
        }
        EXPECT_EQ(state.RuleEndStack().size(), kMaxRuleDepth);
        plugin.UseExcept(false);
        enter();
        EXPECT_TRUE(state.IsStopped());
        EXPECT_EQ(state.RuleEndStack().size(), kMaxRuleDepth + 1);
        ASSERT_TRUE(plugin.HasMessages());
        EXPECT_STREQ(plugin.MessagesBegin()->GetText(), "too many nested rules (limit is 4096)");
    }
}

// Boost.Regex gives up on a nested repetition over a long run of blanks (its
// matching stack runs out). Whichever scanner part searched, the parse gets
// the runtime's parse error at the scan position, thrown while exceptions are
// on and recorded with the parse stopped otherwise; never Boost's exception.
// The composed scanners read their parts through Boost here; the scan
// automaton answers these searches (see the test after this one).
TEST(ParseState, RegexSearchTheLibraryGivesUpOnIsAParseErrorAtTheScanPosition)
{
    // "i", then 64 KiB of blanks up to a "z": the scan after "i" starts at 1.
    const std::string input = "i" + std::string(std::size_t{64} * 1024, ' ') + "z";
    const char* const begin = input.data();
    const char* const end = begin + input.size();

    struct Parts {
        Parts()
        {
            literals.AddSymbol(LookupTestSymbol(9));
            commentsAndBlanks.SetRegex("\\A((\\s|/\\*([^*]|\\*[^/])*\\*/)*)");
            blanksThenZ.SetRegex("\\A(((\\s|y)*z))");
            blanksThenZ.AddGroupSymbol(2, LookupTestSymbol(10));
            skipToZ.AddGroupSymbol(1, LookupTestSymbol(10));
            for (Composed* scanner : {&ignoring, &patterns, &plain}) {
                scanner->AddToken(9);
                scanner->UseEngine(EScanEngine::Boost);
            }
        }
        CMV_LiteralScanner<char> literals{false};
        CMV_IgnoreScanner<char> commentsAndBlanks;
        CMV_RegexScanner<char> blanksThenZ{false, false};
        CMV_SkipScanner<char> skipToZ{"((\\s|y)*z)", 17, false, false, false};
        Composed ignoring{&commentsAndBlanks, &literals, nullptr, false, false, false, -1};
        Composed patterns{nullptr, &literals, &blanksThenZ, false, false, false, -1};
        Composed plain{nullptr, &literals, nullptr, false, false, false, -1};
    };
    struct Row {
        const char* part;
        Composed Parts::*scanner;
        bool withSkip;
        const char* textStart;
    };
    const Row rows[] = {
        {"ignore", &Parts::ignoring, false, "error in ignore scanner: "},
        {"regex", &Parts::patterns, false, "error in regex scanner: "},
        {"skip", &Parts::plain, true, "error in SKIP scanner: "},
    };
    const auto startsWith = [](const char* text, const char* start) {
        return std::strncmp(text, start, std::strlen(start)) == 0;
    };
    for (const Row& row : rows) {
        for (const bool useExcept : {true, false}) {
            SCOPED_TRACE(std::string(row.part) + (useExcept ? " thrown" : " recorded"));
            Parts parts;
            Plugin plugin(nullptr);
            plugin.UseExcept(useExcept);
            CMV_ParseState<char> state(&plugin, begin, end);
            state.SetScanner(&parts.plain, 0, nullptr);
            ASSERT_EQ(state.GetNext(0), 9);
            ASSERT_TRUE(state.Accept(false));
            state.SetScanner(&(parts.*row.scanner), 0, row.withSkip ? &parts.skipToZ : nullptr);
            if (useExcept) {
                try {
                    state.GetNext(0);
                    ADD_FAILURE() << "nothing thrown";
                } catch (const CMV_ParseError& error) {
                    EXPECT_TRUE(startsWith(error.GetText(), row.textStart)) << error.GetText();
                    EXPECT_EQ(error.GetStartPos(), 1);
                    EXPECT_EQ(error.GetEndPos(), 1);
                    EXPECT_EQ(error.m_code, 0);
                }
                EXPECT_FALSE(plugin.HasMessages());
                continue;
            }
            EXPECT_EQ(state.GetNext(0), kTokenUnrecognized);
            EXPECT_EQ(state.GetState(), Code(EStateCode::ParseError));
            ASSERT_EQ(plugin.MessagesEnd() - plugin.MessagesBegin(), 1);
            const CMV_Message& recorded = *plugin.MessagesBegin();
            EXPECT_TRUE(startsWith(recorded.GetText(), row.textStart)) << recorded.GetText();
            EXPECT_EQ(recorded.GetKind(), EMessageKind::ParseError);
            EXPECT_EQ(recorded.GetStartPos(), 1);
            EXPECT_EQ(recorded.GetEndPos(), 1);
            EXPECT_EQ(recorded.m_code, 5);
            // The stopped parse scans no further.
            EXPECT_EQ(state.GetNext(0), kTokenUnrecognized);
            EXPECT_EQ(plugin.MessagesEnd() - plugin.MessagesBegin(), 1);
        }
    }
}

// Where Boost gives up, the scan automaton answers and its answer stands:
// the blanks are ignored and the long token is found. Only a request for the
// token's sub-expressions, which Boost alone can give, meets the failure, as
// the runtime's parse error at the token.
TEST(ParseState, ScanAutomatonAnswersWhereTheLibraryGivesUp)
{
    const std::string input = "i" + std::string(std::size_t{64} * 1024, ' ') + "z";
    const char* const begin = input.data();
    const char* const end = begin + input.size();
    CMV_LiteralScanner<char> literals{false};
    literals.AddSymbol(LookupTestSymbol(9));
    CMV_IgnoreScanner<char> commentsAndBlanks;
    commentsAndBlanks.SetRegex("\\A((\\s|/\\*([^*]|\\*[^/])*\\*/)*)");
    CMV_RegexScanner<char> blanksThenZ{false, false};
    blanksThenZ.SetRegex("\\A(((\\s|y)*z))");
    blanksThenZ.AddGroupSymbol(2, LookupTestSymbol(10));
    Composed ignoring{&commentsAndBlanks, &literals, &blanksThenZ, false, false, false, -1};
    Composed patterns{nullptr, &literals, &blanksThenZ, false, false, false, -1};
    ignoring.AddToken(9);
    patterns.AddToken(9);
    ASSERT_TRUE(ignoring.AutomatonReadsIgnored());
    ASSERT_TRUE(patterns.AutomatonReadsPattern());

    Plugin plugin(nullptr);
    CMV_ParseState<char> state(&plugin, begin, end);
    state.SetScanner(&patterns, 0, nullptr);
    ASSERT_EQ(state.GetNext(0), 9);
    ASSERT_TRUE(state.Accept(false));
    state.SetScanner(&ignoring, 0, nullptr);
    EXPECT_EQ(state.GetNext(0), 10);  // the blanks are ignored, "z" alone is the token
    EXPECT_EQ(state.NextPosition(), static_cast<int32_t>(input.size()) - 1);
    EXPECT_EQ(state.NextLen(), 1);
    EXPECT_FALSE(plugin.HasMessages());

    state.SetScanner(&patterns, 0, nullptr);
    ASSERT_EQ(state.SetPosition(1), 10);
    EXPECT_EQ(state.NextLen(), 64 * 1024 + 1);
    EXPECT_FALSE(plugin.HasMessages());
    try {
        state.next_str_withparam(1, true);
        ADD_FAILURE() << "nothing thrown";
    } catch (const CMV_ParseError& error) {
        EXPECT_EQ(std::string(error.GetText()).rfind("error in regex scanner: ", 0), 0u)
            << error.GetText();
    }
}

// The token slots turn round on every accept while each slot's sub-match
// results stay beside it: searched late (the scan automaton owes them until
// asked), held from the scan (an alternative only Boost can tell apart), or
// none (a literal). Whatever mix of them passes through the slots, the
// current and the last token answer every sub-expression, in relative and
// raw numbering, as the parts read by Boost alone do.
TEST(ParseState, SubExpressionsFollowTheirTokensThroughTheSlots)
{
    static const symbol<char> kAssign{30, false, "ASSIGN", "", 4};
    static const symbol<char> kNumber{31, false, "NUMBER", "", 1};
    static const symbol<char> kXy{32, false, "XY", "", 1};
    static const symbol<char> kComma{33, true, ",", ",", 1};
    const std::string input = "{ab=12} 7 , xy {c} 345 xy,xy {de=6} ,, 8 xy {f=90}";
    const char* const begin = input.data();
    const char* const end = begin + input.size();

    const auto trace = [&](EScanEngine engine) {
        CMV_IgnoreScanner<char> blanks;
        blanks.SetChars(" ");
        CMV_LiteralScanner<char> literals{false};
        literals.AddSymbol(&kComma);
        CMV_RegexScanner<char> patterns{false, false};
        // Groups: 2 the braces (3 name, 4 "=value", 5 value), 6 a number,
        // 7 x with 8 an optional y; only group 8 names a token, so whether
        // group 7's alternative is XY is Boost's to say.
        patterns.SetRegex("\\A((\\{([a-z]+)(=([0-9]+))?\\})|([0-9]+)|(x(y)?))");
        patterns.AddGroupSymbol(2, &kAssign);
        patterns.AddGroupSymbol(6, &kNumber);
        patterns.AddGroupSymbol(8, &kXy);
        Composed scanner{&blanks, &literals, &patterns, false, false, false, -1};
        scanner.AddToken(kComma.id);
        scanner.UseEngine(engine);
        EXPECT_EQ(scanner.AutomatonReadsPattern(), engine == EScanEngine::Automaton);

        Plugin plugin(nullptr);
        CMV_ParseState<char> state(&plugin, begin, end);
        state.SetScanner(&scanner, 0, nullptr);
        std::string seen;
        const auto subs = [&](bool next) {
            for (int32_t index = -2; index <= 9; ++index)
                for (const bool relative : {true, false}) {
                    const bool matched = next ? state.next_matched_withparam(index, relative)
                                              : state.matched_withparam(index, relative);
                    const int32_t length = next ? state.next_length_withparam(index, relative)
                                                : state.length_withparam(index, relative);
                    seen += matched ? "+" : "-";
                    seen += std::to_string(length) + "'" +
                            (next ? state.next_str_withparam(index, relative)
                                  : state.str_withparam(index, relative)) +
                            "' ";
                }
            seen += next ? "| " : "\n";
        };
        for (;;) {
            const int32_t number = state.GetNext(0);
            seen += "T" + std::to_string(number) + " n" + std::to_string(state.next_size()) + " ";
            if (number == kTokenEof || number == kTokenUnrecognized) break;
            subs(true);
            EXPECT_TRUE(state.Accept(false));
            seen += "s" + std::to_string(state.size()) + " ";
            subs(false);
        }
        EXPECT_FALSE(plugin.HasMessages());
        return seen;
    };
    const std::string byBoost = trace(EScanEngine::Boost);
    EXPECT_EQ(trace(EScanEngine::Automaton), byBoost);
    // The trace holds what it should: the last token's value by relative
    // number, the number's text and the y of "xy".
    EXPECT_NE(byBoost.find("+2'90'"), std::string::npos);
    EXPECT_NE(byBoost.find("+3'345' +3'345'"), std::string::npos);
    EXPECT_NE(byBoost.find("T32 n1"), std::string::npos);
}

// A token the scan automaton's short way writes straight into the one-token
// buffer's slot is the token the parts read by Boost give through the match:
// at a position whose scanner reads alone, and at rule ends whose position
// scanner admits nothing, or a comma, and whose enclosing scanners (one or
// two) find the token; with ignored text over lines, patterns whose groups
// are read (one only Boost tells apart), nothing recognised after blanks and
// the end of input.
TEST(ParseState, TokensWrittenInPlaceAreThoseTheMatchGives)
{
    static const symbol<char> kWord{40, false, "WORD", "", 1};
    static const symbol<char> kNumber{41, false, "NUMBER", "", 2};
    static const symbol<char> kXy{42, false, "XY", "", 1};
    static const symbol<char> kComma{43, true, ",", ",", 1};
    struct Shape {
        const char* name;
        int position;  // 0 nothing, 1 commas, 2 everything
        uint8_t positionEnd;
        std::vector<std::pair<int, uint8_t>> rules;  // outermost first
    };
    const Shape shapes[] = {
        {"alone", 2, 0, {}},
        {"alone at a rule end without rules", 2, 1, {}},
        {"nothing, then the caller's", 0, 1, {{2, 0}}},
        {"commas, then the caller's", 1, 1, {{2, 0}}},
        {"nothing, then two callers'", 0, 1, {{2, 1}, {1, 1}}},
        {"nothing, then a caller that admits nothing", 0, 1, {{0, 0}}},
    };
    const char* const inputs[] = {
        "ab, 12.5\n ,xy\r\n\n cd 7", "", " \n ", "ab  #", ",,xy 3.25 ,",
    };
    const auto trace = [&](const Shape& shape, const std::string& input, EScanEngine engine) {
        CMV_IgnoreScanner<char> blanks;
        blanks.SetChars(" \r\n");
        CMV_LiteralScanner<char> literals{false};
        literals.AddSymbol(&kComma);
        CMV_RegexScanner<char> patterns{false, false};
        // Groups: 2 a word, 3 a number with 4 its fraction, 5 x with 6 an
        // optional y; group 5 names no token, so Boost says whether 6 took part.
        patterns.SetRegex("\\A(([a-w]+)|([0-9]+)(\\.[0-9]+)?|(x(y)?))");
        patterns.AddGroupSymbol(2, &kWord);
        patterns.AddGroupSymbol(3, &kNumber);
        patterns.AddGroupSymbol(6, &kXy);
        Composed nothing{&blanks, &literals, nullptr, false, false, false, -1};
        Composed commas{&blanks, &literals, nullptr, false, false, false, -1};
        Composed everything{&blanks, &literals, &patterns, false, false, false, -1};
        commas.AddToken(kComma.id);
        everything.AddToken(kComma.id);
        Composed* const scanners[] = {&nothing, &commas, &everything};
        for (Composed* scanner : scanners) scanner->UseEngine(engine);
        EXPECT_EQ(everything.AutomatonReadsPattern(), engine == EScanEngine::Automaton);

        Plugin plugin(nullptr);
        CMV_ParseState<char> state(&plugin, input.data(), input.data() + input.size());
        for (const auto& [scanner, ruleEnd] : shape.rules)
            state.EnterRule(scanners[scanner], ruleEnd, nullptr);
        state.SetScanner(scanners[shape.position], shape.positionEnd, nullptr);
        std::string seen;
        for (;;) {
            const int32_t number = state.GetNext(0);
            seen += "T" + std::to_string(number) + " @" + std::to_string(state.NextPosition()) +
                    "+" + std::to_string(state.NextLen()) + " s" +
                    std::to_string(state.GetState()) + " ";
            if (number == kTokenEof || number == kTokenUnrecognized) break;
            for (int32_t index = -1; index <= 3; ++index)
                seen += "'" + state.next_str_withparam(index, true) + "' ";
            EXPECT_TRUE(state.Accept(false));
            seen += "'" + state.copy() + "' " + std::to_string(state.Line()) + ":" +
                    std::to_string(state.Col()) + "\n";
        }
        EXPECT_FALSE(plugin.HasMessages());
        return seen;
    };
    for (const Shape& shape : shapes)
        for (const std::string input : inputs) {
            SCOPED_TRACE(std::string(shape.name) + " over \"" + input + "\"");
            const std::string byBoost = trace(shape, input, EScanEngine::Boost);
            EXPECT_EQ(trace(shape, input, EScanEngine::Automaton), byBoost);
        }
    // The traces hold what they should: a number and its fraction found at
    // a rule end, "xy" by the group only Boost tells apart, the end of input
    // after blanks and nothing recognised at "#", the slot left where the
    // blanks in front of it begin.
    const std::string sample = trace(shapes[2], inputs[0], EScanEngine::Boost);
    EXPECT_NE(sample.find("T41 @4+4 s1 ' ' '12.5' '.5' '' '' ' 12.5' 1:9"), std::string::npos)
        << sample;
    EXPECT_NE(sample.find("T42 @11+2 s1 '' 'xy'"), std::string::npos) << sample;
    EXPECT_NE(trace(shapes[0], inputs[2], EScanEngine::Boost).find("T1 @3+0 s4"),
              std::string::npos);
    EXPECT_NE(trace(shapes[3], inputs[3], EScanEngine::Boost).find("T0 @2+0"), std::string::npos);
}
