/*
 * Drives the parser runtime with a small grammar of nested, parenthesised lists and checks what
 * comes back: accepted tokens, messages, state codes and thrown errors. Whole-input cases go
 * through `Parse`, which wires a plugin, a recording parser and a state together and copies the
 * outcome into a `ParseRun`. The other cases build a state themselves and call single parser or
 * state methods on it, so they must set the scanner or fetch a token first where the step under
 * test needs one. Fault reporting has two modes: with exceptions on, or with no plugin, a fault
 * arrives as a thrown error; with `UseExcept(false)` it becomes a plugin message and a stopped
 * state.
 */
#include "runtime/parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/counting_state.h"
#include "tests/support/expected_banner.h"
#include "tests/support/small_stack.h"
#include "tests/support/toy_parser.h"

using namespace morva;
using namespace morva_test;

namespace {

// The toy parser, recording the tokens it accepts and the rules it enters
// and leaves.
class RecordingParser : public ToyParser {
public:
    // Builds "<name>:<text>" from the symbol record of the token just accepted, so "(a)" gives
    // "LPAREN:(", "IDENT:a" and "RPAREN:)". Text taken by a skip has no record, hence the null
    // check and the name "skipped".
    void OnAccept(State& state) override
    {
        const symbol<char>* record = state.LastSym();
        accepted.push_back((record ? record->name : "skipped") + std::string(":") + state.str());
    }
    // Counted apart from `left` so that `Parse` can compare the two afterwards; a rule entered but
    // not left on some error path shows up as a difference.
    void OnEnterRule(State&) override { ++entered; }
    void OnExitRule(State&) override { ++left; }

    std::vector<std::string> accepted;
    int entered = 0;
    int left = 0;
};

// Holds copies, because the plugin, parser and state it is filled from are locals of `Parse` and
// are gone when the caller looks. An empty `thrown` stands for a parse that returned without a
// parse error.
struct ParseRun {
    std::vector<std::string> accepted;
    uint8_t code = 0;
    std::vector<std::string> messages;  // "<text> @<start>-<end> [<production>]"
    std::string thrown;
    std::string output;
};

// Runs one input to its end or its first thrown parse error, then collects the results in both
// cases. Because the error is caught here, `code`, `messages` and `accepted` also describe the
// state a throwing parse left behind.
ParseRun Parse(const char* input, bool useExcept, EBufferKind kind = EBufferKind::OneToken,
               EScanEngine engine = EScanEngine::Automaton)
{
    // Declared before the plugin that keeps a pointer to it, so it is destroyed after the plugin.
    // The banner of an incomplete parse ends up here instead of on the console.
    std::ostringstream stream;
    CMV_ParseStatePlugin<char> plugin(&stream);
    plugin.UseExcept(useExcept);
    RecordingParser parser;
    parser.SetPlugin(&plugin);
    // A scanner index may have no scanner, so null entries are passed over. The engine has to be
    // chosen before `Parse` starts scanning.
    for (int32_t i = 0; i < parser.GetScannerCount(); ++i)
        if (CMV_Scanner<char>* scanner = parser.GetScanner(i)) scanner->UseEngine(engine);
    // `strlen` sets the end, so an input with an embedded zero character would be cut off there.
    // The characters must stay valid for as long as the state is in use.
    CMV_ParseState<char> state(&plugin, input, input + std::strlen(input), kind);
    ParseRun run;
    try {
        parser.Parse(state);
    } catch (const CMV_ParseError& error) {
        run.thrown = error.GetText();
    }
    run.accepted = parser.accepted;
    run.code = state.GetState();
    // Flattens a message into one string so that a single comparison covers text, offsets and
    // production, for example "IDENT found; RPAREN expected @1-2 [list]".
    for (const CMV_Message* m = plugin.MessagesBegin(); m != plugin.MessagesEnd(); ++m)
        run.messages.push_back(std::string(m->GetText()) + " @" + std::to_string(m->GetStartPos()) +
                               "-" + std::to_string(m->GetEndPos()) + " [" +
                               m->GetProductionName() + "]");
    run.output = stream.str();
    // These two checks hold on the throwing path too: unwinding has to pop the rule-end stack and
    // call the exit hook for the rules that were open.
    EXPECT_TRUE(state.RuleEndStack().empty()) << input;
    EXPECT_EQ(parser.entered, parser.left) << input;
    return run;
}

using Tokens = std::vector<std::string>;

}  // namespace

TEST(ToyParser, AcceptsTheTokensOfWellFormedInput)
{
    struct Row {
        const char* input;
        Tokens accepted;
    };
    // The third row shows a comment dropped between tokens: its "a," adds nothing to the list. In
    // the last row the same kind of text stands between quotes, so it is kept whole as one skipped
    // token, commas and parentheses included.
    const Row rows[] = {
        {"()", {"LPAREN:(", "RPAREN:)"}},
        {"(a)", {"LPAREN:(", "IDENT:a", "RPAREN:)"}},
        {" ( a , 42 /* a, comment */, b ) ",
         {"LPAREN:(", "IDENT:a", "COMMA:,", "NUMBER:42", "COMMA:,", "IDENT:b", "RPAREN:)"}},
        {"(x, (y, ()), 7)",
         {"LPAREN:(", "IDENT:x", "COMMA:,", "LPAREN:(", "IDENT:y", "COMMA:,", "LPAREN:(",
          "RPAREN:)", "RPAREN:)", "COMMA:,", "NUMBER:7", "RPAREN:)"}},
        {"(\"any (text), /* kept */\", z)",
         {"LPAREN:(", "QUOTE:\"", "skipped:any (text), /* kept */", "QUOTE:\"", "COMMA:,",
          "IDENT:z", "RPAREN:)"}},
    };
    // How tokens are buffered must not change the outcome, so both kinds are held to the same
    // expected rows.
    for (EBufferKind kind : {EBufferKind::OneToken, EBufferKind::LookAhead}) {
        for (const Row& row : rows) {
            const ParseRun run = Parse(row.input, true, kind);
            EXPECT_EQ(run.thrown, "") << row.input;
            EXPECT_EQ(run.accepted, row.accepted) << row.input;
            EXPECT_EQ(run.code, Code(EStateCode::EndOfInput)) << row.input;
            EXPECT_TRUE(run.messages.empty()) << row.input;
        }
    }
}

// The same faults thrown (UseExcept on) and recorded with the state stopped
// (UseExcept off); the offsets are those of the last accepted token.
TEST(ToyParser, FaultsAreThrownOrRecorded)
{
    // `text` is expected in both modes; `code` and `recorded` are compared in the recording run.
    // `recorded` is the tail that `Parse` appends to the message text.
    struct Row {
        const char* input;
        const char* text;
        uint8_t code;
        const char* recorded;
    };
    // In "(a b)" the offending "b" sits at 3-4, but the message says 1-2, the place of the
    // accepted "a". With nothing accepted yet, as for "a", the offsets are 0-0. The "found" part
    // is missing where no token could be recognised, as for "?" or an unclosed comment. Code 7
    // goes with an expected token, 8 with an unexpected one.
    const Row rows[] = {
        {"(a b)", "IDENT found; RPAREN expected", 7, "@1-2 [list]"},
        {"(a,)", "RPAREN found; unexpected token", 8, "@2-3 [item]"},
        {"a", "IDENT found; unexpected token", 8, "@0-0 [list]"},
        {"(a", "EOF found; RPAREN expected", 7, "@1-2 [list]"},
        {"(\"open", "SKIP13 expected", 7, "@1-2 [item]"},
        {"(a, ?)", "unexpected token", 8, "@2-3 [item]"},
        // Empty input is at its end before anything is scanned: no token to name.
        {"", "unexpected token", 8, "@0-0 [list]"},
        {"  \n", "EOF found; unexpected token", 8, "@0-0 [list]"},
        {"/* never closed", "unexpected token", 8, "@0-0 [list]"},
        {"(a /* never closed", "RPAREN expected", 7, "@1-2 [list]"},
    };
    for (const Row& row : rows) {
        // With exceptions on, the error travels in the exception alone; the plugin's message list
        // has to stay empty, or callers would see the fault twice.
        const ParseRun thrown = Parse(row.input, true);
        EXPECT_EQ(thrown.thrown, row.text) << row.input;
        EXPECT_TRUE(thrown.messages.empty()) << row.input;

        const ParseRun recorded = Parse(row.input, false);
        EXPECT_EQ(recorded.thrown, "") << row.input;
        EXPECT_EQ(recorded.code, row.code) << row.input;
        // Comparing whole vectors also demands exactly one message. The stop must keep the rules
        // that are still unwinding from adding follow-on reports.
        EXPECT_EQ(recorded.messages,
                  (std::vector<std::string>{std::string(row.text) + " " + row.recorded}))
            << row.input;
        // A syntax fault is not an incomplete parse, so no banner may be written for it.
        EXPECT_EQ(recorded.output, "") << row.input;
    }
}

TEST(ToyParser, IncompleteParseWritesTheBanner)
{
    const std::string banner = test_support::kExpectedBanner;
    for (bool useExcept : {true, false}) {
        // "(a)" is a complete list and "b" is left over. That is not treated as a fault: nothing
        // is thrown or recorded in either mode, and the leftover shows in the state code and the
        // banner.
        const ParseRun run = Parse("(a) b", useExcept);
        EXPECT_EQ(run.output, banner);
        EXPECT_EQ(run.code, Code(EStateCode::Incomplete));
        EXPECT_EQ(run.thrown, "");
        EXPECT_TRUE(run.messages.empty());
    }
    EXPECT_EQ(RecordingParser::IncompleteBanner(), banner);
}

// A hook that clears the stop repairs the situation: no message.
TEST(ToyParser, HookThatClearsTheStopSuppressesTheReport)
{
    class Forgiving : public RecordingParser {
    public:
        // Runs before the report is made. This state has no plugin, so without the `ClearStop` the
        // missing RPAREN would be thrown; with it the parse returns normally and the state is not
        // stopped.
        void OnError(State& state) override { state.ClearStop(); }
    };
    const char* input = "(a b)";
    CMV_ParseState<char> state(nullptr, input, input + std::strlen(input));
    Forgiving parser;
    EXPECT_NO_THROW(parser.Parse(state));
    EXPECT_FALSE(state.IsStopped());
}

TEST(ToyParser, LinesAndColumnsOfTokensAcrossLineEnds)
{
    const char* input = "(ab,\n  cde, /* one\ntwo */ f\r\n)";
    RecordingParser parser;
    CMV_ParseState<char> state(nullptr, input, input + std::strlen(input));
    state.SetScanner(parser.GetScanner(kAll), 0, nullptr);
    std::vector<std::string> seen;
    // The tokens are pulled straight from the state, without grammar rules, so the loop itself has
    // to accept each one to move on.
    while (state.GetNext(0) != kTokenEof) {
        state.Accept(false);
        seen.push_back(state.str() + "@" + std::to_string(state.Line()) + ":" +
                       std::to_string(state.Col()));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"(@1:2", "ab@1:4", ",@1:5", "cde@2:6", ",@2:7",
                                              "f@3:9", ")@4:2"}));
}

// A look-ahead state borrows the enclosing state's tokens; afterwards the
// enclosing state replays what the look-ahead read without scanning.
TEST(ToyParser, LookAheadTokensAreReplayedWithoutScanningAgain)
{
    using morva_test::CountingState;
    const char* input = "(a, 42, b)";
    const char* end = input + std::strlen(input);
    RecordingParser parser;
    CountingState state(nullptr, input, end, EBufferKind::LookAhead);
    state.SetScanner(parser.GetScanner(kAll), 0, nullptr);
    // An assertion that ends the test, because the later counts rest on "(" being the one token
    // read before the look-ahead begins.
    ASSERT_EQ(state.GetNext(0), kLParen);
    state.Accept(false);
    {
        CountingState lookAhead(nullptr, input, end, EBufferKind::LookAhead);
        // Lending comes before the first fetch, so the look-ahead starts behind "(" although it
        // was constructed on the whole input. The tokens are taken back while `lookAhead` still
        // exists, at the end of the inner block.
        state.Buffer().LendTokens(lookAhead.Buffer());
        lookAhead.SetScanner(parser.GetScanner(kAll), 0, nullptr);
        std::vector<int32_t> read;
        for (int i = 0; i < 3; ++i) {
            read.push_back(lookAhead.GetNext(0));
            lookAhead.Accept(false);
        }
        EXPECT_EQ(read, (std::vector<int32_t>{kIdent, kComma, kNumber}));
        EXPECT_EQ(lookAhead.scans, 3);
        state.Buffer().TakeBackTokens(lookAhead.Buffer());
    }
    std::vector<std::string> replayed;
    // Gives six tokens: "a", "," and "42" come from the returned buffer, while ",", "b" and ")"
    // are newly scanned. Were the first three scanned again, `state.scans` would reach 8 instead
    // of 5.
    while (state.GetNext(0) != kTokenEof) {
        state.Accept(false);
        replayed.push_back(state.str());
    }
    EXPECT_EQ(replayed, (std::vector<std::string>{"a", ",", "42", ",", "b", ")"}));
    // "(" and the three tokens after the replayed ones, and the end of input.
    EXPECT_EQ(state.scans, 1 + 3 + 1);
}

// A look-ahead that reads past the end of the input: the enclosing state
// replays up to the end of input, which it then keeps answering.
TEST(ToyParser, LookAheadToTheEndOfInputIsReplayed)
{
    const char* input = "(a)";
    const char* end = input + std::strlen(input);
    RecordingParser parser;
    CMV_ParseState<char> state(nullptr, input, end, EBufferKind::LookAhead);
    state.SetScanner(parser.GetScanner(kAll), 0, nullptr);
    ASSERT_EQ(state.GetNext(0), kLParen);
    state.Accept(false);
    {
        CMV_ParseState<char> lookAhead(nullptr, input, end, EBufferKind::LookAhead);
        state.Buffer().LendTokens(lookAhead.Buffer());
        lookAhead.SetScanner(parser.GetScanner(kAll), 0, nullptr);
        std::vector<int32_t> read;
        // Five reads for two remaining tokens: the last three all answer end of input, and
        // accepting it succeeds as well, so a look-ahead can run past the end without a special
        // case.
        for (int i = 0; i < 5; ++i) {
            read.push_back(lookAhead.GetNext(0));
            EXPECT_TRUE(lookAhead.Accept(false));
        }
        EXPECT_EQ(read, (std::vector<int32_t>{kIdent, kRParen, kTokenEof, kTokenEof, kTokenEof}));
        EXPECT_TRUE(lookAhead.AtEnd());
        state.Buffer().TakeBackTokens(lookAhead.Buffer());
    }
    std::vector<std::string> replayed;
    for (int i = 0; i < 4; ++i) {
        // Pairs the token id with its text before it is accepted. The end of input has id 1 and an
        // empty text, which gives "1:"; four reads make it appear twice.
        replayed.push_back(std::to_string(state.GetNext(0)) + ":" + state.next_str());
        EXPECT_TRUE(state.Accept(false));
    }
    EXPECT_EQ(replayed, (std::vector<std::string>{"10:a", "8:)", "1:", "1:"}));
    EXPECT_TRUE(state.AtEnd());
    EXPECT_EQ(state.GetNext(0), kTokenEof);
    EXPECT_EQ(state.GetState(), Code(EStateCode::EndOfInput));
    // "(a)" fills columns 1 to 3, so the position behind it is column 4; repeated reads of the end
    // of input must not move it.
    EXPECT_EQ(state.Col(), 4);
}

// The found part names the current token; "???" stands for an expected
// number without a record (the toy table ends at 13).
TEST(ParserBase, ReportTextsNameTheFoundAndTheExpectedToken)
{
    using Report = void (*)(RecordingParser&, CMV_ParseStateAbs<char>&);
    struct Row {
        const char* input;
        Report report;
        const char* text;
    };
    // An empty input and a blank one differ: "" yields no current token, so the "found" part is
    // left out, while " " is scanned up to the end and names EOF. The standstill text names
    // neither token.
    const Row rows[] = {
        {"a", [](RecordingParser& p, auto& s) { p.ErrorExpected(s, kNumber, "p", "s"); },
         "IDENT found; NUMBER expected"},
        {"a", [](RecordingParser& p, auto& s) { p.ErrorExpectedLA(s, 99, "p", "s"); },
         "IDENT found; ??? expected"},
        {"", [](RecordingParser& p, auto& s) { p.ErrorExpected(s, 99, "p", "s"); }, "??? expected"},
        {" ", [](RecordingParser& p, auto& s) { p.ErrorExpectedSkip(s, 12, "p", "s"); },
         "EOF found; SKIP12 expected"},
        {"a", [](RecordingParser& p, auto& s) { p.ErrorUnexpectedLA(s, "p", "s"); },
         "IDENT found; unexpected token"},
        {"a", [](RecordingParser& p, auto& s) { p.ErrorStandstill(s, "p", "s"); }, "no progress"},
    };
    for (const Row& row : rows) {
        RecordingParser parser;
        CMV_ParseState<char> state(nullptr, row.input, row.input + std::strlen(row.input));
        // The report methods are called here without a run of `Parse`, so the test itself gives
        // the state the lookup for the symbol records behind names such as IDENT.
        state.SetSymbolCallback(ToySymbol);
        // Makes the first token current without accepting it; the reports below name that token as
        // the one found.
        parser.GetNext(state, 0, kAll, kNone, 0, "p", "s");
        // Stays in place if a report fails to throw, so the comparison below then fails with a
        // readable text.
        std::string text = "not thrown";
        try {
            row.report(parser, state);
        } catch (const CMV_ParseError& error) {
            text = error.GetText();
        }
        EXPECT_EQ(text, row.text) << row.input;
    }
}

TEST(ParserBase, MatchOfAnyAndEps)
{
    const char* input = "a b";
    RecordingParser parser;
    // There is no plugin, so a report from one of the calls below would arrive as an exception and
    // fail the test.
    CMV_ParseState<char> state(nullptr, input, input + 3);
    EXPECT_EQ(parser.GetNext(state, 0, kAll, kNone, 0, "p", "s"), kIdent);
    EXPECT_FALSE(parser.Test(state, kTokenEps, "p", "s"));
    // Matching `kTokenAny` takes whatever token is current, here "a". The second match finds
    // nothing current, because "b" has not been fetched yet.
    EXPECT_TRUE(parser.Match(state, kTokenAny, "p", "s"));
    EXPECT_EQ(state.str(), "a");
    EXPECT_FALSE(parser.Match(state, kTokenAny, "p", "s"));  // nothing current: no report
    EXPECT_FALSE(state.IsStopped());
}

// A stopped parse only unwinds: a match consumes nothing and reports nothing,
// so the stop code stays.
TEST(ParserBase, StoppedStateMatchesNothing)
{
    CMV_ParseStatePlugin<char> plugin(nullptr);
    // With recording on, an unwanted report would show as a message and not as an exception, which
    // is what `HasMessages` checks at the end.
    plugin.UseExcept(false);
    const char* input = "a \"b\"";
    RecordingParser parser;
    CMV_ParseState<char> state(&plugin, input, input + std::strlen(input));
    EXPECT_EQ(parser.GetNext(state, 0, kAll, kNone, 0, "p", "s"), kIdent);
    // Stops the state by hand after a token was fetched. The token would match `kIdent`, so the
    // refusals that follow can come from the stop alone.
    state.SetState(Code(EStateCode::Unexpected));
    EXPECT_FALSE(parser.Match(state, kIdent, "p", "s"));
    EXPECT_FALSE(parser.Test(state, kIdent, "p", "s"));
    EXPECT_FALSE(parser.MatchLA(state, kTokenAny, "p", "s"));
    EXPECT_EQ(parser.MatchNext(state, kIdent, kAll, kNone, 0, "p", "s"), 0);
    parser.MatchSkip(state, kSkip, "p", "s");
    EXPECT_EQ(state.GetState(), Code(EStateCode::Unexpected));
    EXPECT_EQ(state.CurrentId(), kIdent);
    EXPECT_FALSE(plugin.HasMessages());
    EXPECT_TRUE(parser.accepted.empty());
}

TEST(ParserBase, StoppedStateFetchesMinusOneWithoutTouchingTheScanner)
{
    const char* input = "a";
    RecordingParser parser;
    CMV_ParseState<char> state(nullptr, input, input + 1);
    state.SetState(Code(EStateCode::Unexpected));
    // The rule end passed here is 1, where other tests pass 0. That the state still has rule end 0
    // and a null scanner afterwards shows that the arguments were not applied before the stop was
    // noticed.
    EXPECT_EQ(parser.GetNext(state, 0, kAll, kNone, 1, "p", "s"), -1);
    EXPECT_EQ(parser.GetNextLA(state, 0, kAll, kNone, 1, "p", "s"), -1);
    EXPECT_EQ(parser.GetNextTest(state, 0, kAll, kNone, 1, "p", "s"), -1);
    EXPECT_EQ(state.GetScanner(), nullptr);
    EXPECT_EQ(state.GetRuleEnd(), 0);
}

namespace {

// Enters a rule and raises a parse error inside it: the parse error arrives
// and the rule is left.
template <class TParser>
void FailInsideARule(TParser& parser, CMV_ParseState<char>& state)
{
    // The guard lives inside the try block, so it is destroyed before the handler runs, and the
    // stack can be checked afterwards. The state must be one that throws its errors, such as one
    // without a plugin; otherwise `ADD_FAILURE` is reached.
    try {
        auto guard = parser.EnterRule(state, kAll, kNone, 0, 1, "r");
        parser.AddParseError(state, "fails");
        ADD_FAILURE() << "no parse error was raised";
    } catch (const CMV_ParseError& error) {
        EXPECT_STREQ(error.GetText(), "fails");
    }
    EXPECT_TRUE(state.RuleEndStack().empty());
}

}  // namespace

TEST(ParserBase, GuardsCallTheExitHookOfTheirEntry)
{
    // Logs the look-ahead hooks and the plain exit hook in call order. The plain entry hook is not
    // logged, so a normal rule adds just "exit " to the string.
    class Hooks : public RecordingParser {
    public:
        void OnEnterRuleLA(State&) override { calls += "enterLA "; }
        void OnExitRule(State&) override { calls += "exit "; }
        void OnExitRuleLA(State&) override { calls += "exitLA "; }
        std::string calls;
    };
    const char* input = "";
    Hooks parser;
    CMV_ParseState<char> state(nullptr, input, input);
    {
        auto la = parser.EnterRuleLA(state, kAll, kNone, 1, 3, "r");
        EXPECT_EQ(state.GetRuleIndex(), 3);
        EXPECT_EQ(state.RuleEndStack().back().ruleEnd, 1);
        // The quiet guard pushes a stack entry like the others but calls no hook, so it leaves no
        // trace in `calls`. Entering with `kNone` stores a null scanner in that entry.
        auto quiet = parser.EnterRuleQuiet(state, kNone, kNone, 0, 4, "r");
        EXPECT_EQ(state.RuleEndStack().back().scanner, nullptr);
        EXPECT_EQ(state.RuleEndStack().size(), 2u);
    }
    EXPECT_EQ(parser.calls, "enterLA exitLA ");
    EXPECT_TRUE(state.RuleEndStack().empty());
    // A rule is left also when an exception passes.
    FailInsideARule(parser, state);
    EXPECT_EQ(parser.calls, "enterLA exitLA exit ");
}

TEST(ParserBase, AFailureToLeaveARulePassesOnUnlessAnotherExceptionIsOnItsWay)
{
    class FailingExit : public RecordingParser {
    public:
        // Fails from within the guard's destructor, the place where a second exception during
        // unwinding would end the program.
        void OnExitRule(State&) override { throw std::runtime_error("exit fails"); }
    };
    const char* input = "";
    FailingExit parser;
    CMV_ParseState<char> state(nullptr, input, input);
    // Left on the normal way out: the hook's failure is what arrives.
    try {
        {
            // The extra braces end the guard's life before `ADD_FAILURE`, with no other exception
            // under way. The hook's exception must pass out of the destructor, and the rule must
            // still have been popped from the stack.
            auto guard = parser.EnterRule(state, kAll, kNone, 0, 1, "r");
        }
        ADD_FAILURE() << "the failure to leave was lost";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "exit fails");
    }
    EXPECT_TRUE(state.RuleEndStack().empty());
    // Left while a parse error passes: the parse error arrives.
    FailInsideARule(parser, state);
    // A rule entered and left by a destructor that runs while an exception
    // passes: only exceptions already on their way when it was entered
    // count, so its failure reaches that destructor.
    struct SLeavesInUnwinding {
        FailingExit& parser;
        CMV_ParseState<char>& state;
        std::string& caught;  // what reached the destructor
        SLeavesInUnwinding(FailingExit& p, CMV_ParseState<char>& s, std::string& c)
            : parser(p), state(s), caught(c)
        {}
        SLeavesInUnwinding(const SLeavesInUnwinding&) = delete;
        SLeavesInUnwinding& operator=(const SLeavesInUnwinding&) = delete;
        // Runs while "outer" is in flight: one exception is under way when the rule is entered and
        // still one when it is left, so nothing new is passing and the hook's failure is raised.
        // It has to be caught here, since an exception leaving a destructor during unwinding calls
        // `std::terminate`.
        ~SLeavesInUnwinding()
        {
            try {
                auto guard = parser.EnterRule(state, kAll, kNone, 0, 1, "r");
            } catch (const std::runtime_error& error) {
                caught = error.what();
            }
        }
    };
    // Declared outside the try block, because the object that writes to it is destroyed by the
    // throw before the result can be checked.
    std::string seen;
    try {
        const SLeavesInUnwinding leaves{parser, state, seen};
        throw std::logic_error("outer");
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "outer");
    }
    EXPECT_EQ(seen, "exit fails");
    EXPECT_TRUE(state.RuleEndStack().empty());
}

TEST(ParserBase, MessagesOfEveryType)
{
    CMV_ParseStatePlugin<char> plugin(nullptr);
    plugin.UseExcept(false);
    const char* input = "";
    RecordingParser parser;
    CMV_ParseState<char> state(&plugin, input, input);
    struct Row {
        uint8_t type;
        bool stops;
        const char* recorded;  // "<kind> c<code>", or empty for nothing
    };
    // Types 1, 5 and 6 are recorded as kind 5 and stop the state; 6 differs by carrying code 6.
    // Types 0, 2 and 7 come out as kind 0, types 3 and 4 keep their number, and 8 records nothing.
    // Types that do not stop the state have code 0.
    const Row rows[] = {
        {0, false, "0 c0"}, {1, true, "5 c5"},  {2, false, "0 c0"},
        {3, false, "3 c0"}, {4, false, "4 c0"}, {5, true, "5 c5"},
        {6, true, "5 c6"},  {7, false, "0 c0"}, {8, false, ""},
    };
    for (const Row& row : rows) {
        // Both resets are needed between rows: an old message would be read as the new one, and a
        // state still stopped by an earlier row would falsify the stop check.
        plugin.ClearMessages();
        state.SetState(0);
        parser.AddMessageOfType(state, "text", 1, 2, "p", "s", row.type);
        std::string recorded;
        if (plugin.HasMessages())
            recorded = std::to_string(static_cast<int>(plugin.MessagesBegin()->GetKind())) + " c" +
                       std::to_string(plugin.MessagesBegin()->m_code);
        EXPECT_EQ(recorded, row.recorded) << int(row.type);
        EXPECT_EQ(state.IsStopped(), row.stops) << int(row.type);
    }
    // Switching to exceptions affects errors alone: type 5 now throws, while a warning is still
    // recorded without one.
    plugin.UseExcept(true);
    EXPECT_THROW(parser.AddMessageOfType(state, "text", 1, 2, "p", "s", 5), CMV_ParseError);
    EXPECT_NO_THROW(parser.AddWarning(state, "only recorded"));
}

// Recorded and thrown reports carry the same text; a stopped state gets none.
TEST(ParserBase, StandstillReportsNoProgress)
{
    // `UseExcept` is not called here, so the first report also shows that a new plugin starts with
    // exceptions on.
    CMV_ParseStatePlugin<char> plugin(nullptr);
    const char* input = "a";
    RecordingParser parser;
    CMV_ParseState<char> state(&plugin, input, input + 1);
    try {
        parser.ErrorStandstill(state, "p", "s");
        FAIL() << "not thrown";
    } catch (const CMV_ErrorStandstill& error) {
        EXPECT_STREQ(error.GetText(), "no progress");
        EXPECT_EQ(error.m_code, 0);
    }
    // A stopped state gets no report, so the stop is cleared before the same fault is raised in
    // the recording mode. The thrown error carries code 0, whereas the recorded message carries 5.
    state.ClearStop();
    plugin.UseExcept(false);
    parser.ErrorStandstillLA(state, "p", "s");
    EXPECT_EQ(state.GetState(), Code(EStateCode::NoProgress));
    ASSERT_TRUE(plugin.HasMessages());
    EXPECT_STREQ(plugin.MessagesBegin()->GetText(), "no progress");
    EXPECT_EQ(plugin.MessagesBegin()->m_code, 5);
    parser.ErrorExpected(state, kIdent, "p", "s");
    // The previous report came to a state already stopped with `NoProgress`, so the count stays at
    // one.
    EXPECT_EQ(plugin.MessagesEnd() - plugin.MessagesBegin(), 1);
}

TEST(ParserBase, WithoutPluginForwardsAnswerTheirDefaults)
{
    RecordingParser parser;
    EXPECT_TRUE(parser.IsLastFile());
    // Joining the six answers lets one comparison show that each of them is empty.
    EXPECT_EQ(parser.SourceName() + parser.TargetName() + parser.SourceRoot() +
                  parser.TargetRoot() + parser.ScopeStr() + parser.IndentStr(),
              "");
    parser.RedirectOutput("/nonexistent/x", false, false);
    CMV_ParseStatePlugin<char> plugin(nullptr);
    // From here the same calls reach a plugin: the `false` given with the source name turns
    // `IsLastFile` from its default of true to false, and an indent of 2 comes back as two blanks.
    parser.SetPlugin(&plugin);
    parser.SetSourceName("in", false);
    parser.PushIndent(2);
    parser.PushScope("s");
    EXPECT_FALSE(parser.IsLastFile());
    EXPECT_EQ(parser.IndentStr(), "  ");
    EXPECT_EQ(parser.ScopeStr(), "s");
}

TEST(ParserBase, AtEndLooksPastIgnorableText)
{
    const char* input = "(a) /* done */ \n";
    RecordingParser parser;
    CMV_ParseState<char> state(nullptr, input, input + std::strlen(input));
    EXPECT_FALSE(parser.AtEnd(state, 0));
    state.SetScanner(parser.GetScanner(kAll), 0, nullptr);
    for (int i = 0; i < 3; ++i) {
        state.GetNext(0);
        state.Accept(false);
    }
    // What remains is a blank, a comment, a blank and a line end, which counts as the end. The
    // same remainder does not count with -1 or 5 as the argument.
    EXPECT_TRUE(parser.AtEnd(state, 0));
    EXPECT_FALSE(parser.AtEnd(state, -1));
    EXPECT_FALSE(parser.AtEnd(state, 5));
}

// Input nested deeper than the rule limit ends in a parse error, not a crash.
TEST(ToyParser, DeeplyNestedInputIsAParseError)
{
    // One pair of parentheses per permitted rule level; since list and item are separate rules,
    // the nesting reaches the limit before the parentheses run out.
    const std::string input = std::string(kMaxRuleDepth, '(') + std::string(kMaxRuleDepth, ')');
    for (bool useExcept : {true, false}) {
        const ParseRun run = Parse(input.c_str(), useExcept);
        const std::string text = "too many nested rules (limit is 4096)";
        if (useExcept) {
            EXPECT_EQ(run.thrown, text);
        } else {
            ASSERT_FALSE(run.messages.empty());
            // A recorded message continues with offsets and production, so its beginning alone is
            // compared.
            EXPECT_EQ(run.messages.front().substr(0, text.size()), text);
            EXPECT_EQ(run.code, Code(EStateCode::ParseError));
        }
    }
}

// The toy parser's ignore pattern repeats a group of alternatives; over a long
// run of blanks Boost.Regex runs out of its matching stack. The parse ends in
// the runtime's parse error at the scan position, thrown or recorded; the
// search of `AtEnd` likewise.
TEST(ToyParser, IgnoredTextTheRegexLibraryGivesUpOnIsAParseError)
{
    const std::string blanks(std::size_t{64} * 1024, ' ');
    const std::string input = "(a" + blanks + ")";
    const std::string text = "error in ignore scanner: ";
    for (const bool useExcept : {true, false}) {
        SCOPED_TRACE(useExcept ? "thrown" : "recorded");
        // The engine has to be named, because `Parse` uses the automaton by default.
        const ParseRun run =
            Parse(input.c_str(), useExcept, EBufferKind::OneToken, EScanEngine::Boost);
        if (useExcept) {
            EXPECT_EQ(run.thrown.substr(0, text.size()), text);
        } else {
            ASSERT_EQ(run.messages.size(), 1u);
            EXPECT_EQ(run.messages.front().substr(0, text.size()), text);
            // The two characters "(a" come first, so the blanks start at offset 2. Start and end
            // are equal because the message marks a scan position and not a token.
            EXPECT_NE(run.messages.front().find(" @2-2 ["), std::string::npos);
            EXPECT_EQ(run.code, Code(EStateCode::ParseError));
            EXPECT_EQ(run.accepted, (Tokens{"LPAREN:(", "IDENT:a"}));
        }
    }

    // Here the blanks follow a finished list, so `AtEnd` is what has to search them. No engine is
    // chosen for this parser, and `AtEnd` gives up all the same.
    const std::string tail = "(a)" + blanks;
    CMV_ParseStatePlugin<char> plugin(nullptr);
    plugin.UseExcept(false);
    RecordingParser parser;
    CMV_ParseState<char> state(&plugin, tail.data(), tail.data() + tail.size());
    state.SetScanner(parser.GetScanner(kAll), 0, nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_GT(state.GetNext(0), 0);
        state.Accept(false);
    }
    // Giving up must not be taken for having reached the end: the answer is false, the state
    // stops, and the one message starts at offset 3, just behind "(a)".
    EXPECT_FALSE(parser.AtEnd(state, 0));
    EXPECT_TRUE(state.IsStopped());
    ASSERT_EQ(plugin.MessagesEnd() - plugin.MessagesBegin(), 1);
    EXPECT_EQ(plugin.MessagesBegin()->GetStartPos(), 3);
    plugin.UseExcept(true);
    // Clears the stop left by the recorded failure, so that the repeated call searches again and
    // can throw.
    state.ClearStop();
    EXPECT_THROW(parser.AtEnd(state, 0), CMV_ParseError);
}

// On a host thread with a small stack, the stack left stops the nesting
// before the count does, with a parse error that names the stack.
TEST(ToyParser, DeeplyNestedInputOnASmallThreadIsTheNestingError)
{
    const std::string input = std::string(100000, '(') + std::string(100000, ')');
    const std::string text = "too many nested rules (the thread's stack is exhausted)";
    for (bool useExcept : {true, false}) {
        // Filled by reference from the other thread and read right after the call, so the parse
        // must have finished by the time `RunOnThreadWithStack` returns.
        ParseRun run;
        test_support::RunOnThreadWithStack(test_support::kSmallThreadStack,
                                           [&] { run = Parse(input.c_str(), useExcept); });
        if (useExcept) {
            EXPECT_EQ(run.thrown, text);
        } else {
            ASSERT_FALSE(run.messages.empty());
            EXPECT_EQ(run.messages.front().substr(0, text.size()), text);
            EXPECT_EQ(run.code, Code(EStateCode::ParseError));
        }
    }
}

// The scan automaton reads the same ignorable text without giving up.
TEST(ToyParser, ScanAutomatonReadsIgnoredTextTheRegexLibraryGivesUpOn)
{
    // The same 65536 blanks on which the Boost engine ends in an error. With the default engine
    // the closing parenthesis behind them is reached, so three tokens are accepted instead of two.
    const std::string input = "(a" + std::string(std::size_t{64} * 1024, ' ') + ")";
    const ParseRun run = Parse(input.c_str(), /*useExcept=*/true);
    EXPECT_EQ(run.thrown, "");
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(run.accepted, (Tokens{"LPAREN:(", "IDENT:a", "RPAREN:)"}));
}
