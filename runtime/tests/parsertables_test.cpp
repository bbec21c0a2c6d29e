#include "runtime/parsertables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "runtime/tests/runtime_fixture.h"

using namespace morva;
using morva_test::Dump;
using morva_test::LookupTestSymbol;
using morva_test::Match;

namespace {

using Tables = CMV_ParserTables<char>;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// The text of the plain message `call` throws, with its kind as " (kind n)"
// when that is not 0.
std::string MessageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CMV_Message& message) {
        std::string text = message.GetText();
        if (message.GetKind() != EMessageKind::Message)
            text += " (kind " + std::to_string(static_cast<int>(message.GetKind())) + ")";
        return text;
    }
    return "no message";
}

std::string ScanWith(const CMV_Scanner<char>& scanner, const char* input)
{
    Match m;
    m.Reset(input);
    int32_t inclusion = -1;
    CMV_LocalScanner<char>* ignoreCursor = nullptr;
    CMV_Scanner<char>::TriedSet tried;
    scanner.Scan(m, input, input + std::strlen(input), inclusion, EMatchKind::None, ignoreCursor,
                 nullptr, tried);
    return Dump(m, input);
}

}  // namespace

TEST(TableListsTest, TokenNumbersWithRanges)
{
    struct Row {
        const char* list;
        std::vector<int32_t> numbers;
    } rows[] = {
        {"8, 10-13, 16", {8, 10, 11, 12, 13, 16}},
        {"7, 8, 10-12, 21", {7, 8, 10, 11, 12, 21}},
        {"5-3, 9", {9}},        // a range whose end is below its start adds nothing
        {"8-", {}},             // a hyphen followed by nothing
        {"  12x, 3", {12, 3}},  // blanks passed over, characters after the digits ignored
        {"", {0}},
        {"4,,5", {4, 0, 5}},
        {"-5", {5}},  // a negative range start counts as none
        {"2147483646-99999999999", {2147483646, 2147483647}},
    };
    for (const Row& row : rows) EXPECT_EQ(TokenNumbers(row.list), row.numbers) << row.list;
}

TEST(TableListsTest, GroupPairs)
{
    EXPECT_EQ(GroupPairs("2, 13, 4, 14"), (Pairs{{2, 13}, {4, 14}}));
    EXPECT_EQ(GroupPairs("2, 13, 4"), (Pairs{{2, 13}}));  // trailing group dropped
    EXPECT_EQ(GroupPairs("-1, 2, 3"), (Pairs{{2, 3}}));   // a negative group is none
    EXPECT_EQ(GroupPairs(""), Pairs{});
    // Signs, every kind of blank before a number, and both limits.
    EXPECT_EQ(GroupPairs("+4,\t\n\v\f\r+5, 6, -99999999999, -, 99999999999"),
              (Pairs{{4, 5}, {6, std::numeric_limits<int32_t>::min()}, {0, 2147483647}}));
}

TEST(ParserTablesTest, RegexFixtureOfTheTableFormat)
{
    Tables tables;
    tables.InitScanners(1);
    tables.SetTokenLookup(&LookupTestSymbol);
    tables.AddRegexScanner("\\A((\\{([[:alpha:]_]\\w*)\\})|(\\{\\d,?\\d?\\}))", false, true);
    tables.AddRegexTokens(0, "2, 13, 4, 14");
    tables.AddScanner(0, false, true, false, -1, -1, 0, -1);
    const CMV_Scanner<char>& scanner = *tables.GetScanner(0);
    EXPECT_EQ(ScanWith(scanner, "{abc}"), "rgx VAR @0+5 g2");
    EXPECT_EQ(ScanWith(scanner, "{1,2}"), "rgx RANGE @0+5 g4");
}

TEST(ParserTablesTest, SkipFixtureOfTheTableFormat)
{
    Tables tables;
    tables.InitScanners(0);
    tables.SetTokenLookup(&LookupTestSymbol);
    tables.AddSkipScanner("(\\{-)|(\\{=)|(\\{\\{)|(\\z)|(\\{_{1,1})", 17, false, true, false);
    tables.AddSkipTokens(0, "1, 16, 2, 8, 3, 19, 4, 1, 5, 13");
    const char input[] = "abc {= x";
    Match m;
    m.Reset(input);
    ASSERT_TRUE(tables.GetSkipScanner(0)->Scan(m, input + 8, false));
    EXPECT_EQ(Dump(m, input), "skip {= @0+2 g2 s17");
    EXPECT_EQ(m.m_subMatches.prefix().str(), "abc ");
    EXPECT_FALSE(tables.GetSkipScanner(0)->GetNoFailAlt());
}

// A part whose pattern is compiled at its first scan finds what the part
// compiled at once finds, by either engine, and skips over a stop text at
// the position the same way.
TEST(ParserTablesTest, SkipPartCompiledAtFirstScanScansAsOneCompiledAtOnce)
{
    const char pattern[] = "(\\{-)|(\\{=)|(\\{\\{)|(\\z)|(\\{_{1,1})";
    const char* const inputs[] = {"abc {= x", "{{ a {- b", "no stop text", "", "x {_"};
    for (const EScanEngine engine : {EScanEngine::Automaton, EScanEngine::Boost}) {
        Tables tables;
        tables.InitScanners(0);
        tables.SetTokenLookup(&LookupTestSymbol);
        tables.AddSkipScanner(pattern, 17, false, true, false);
        tables.AddSkipScannerWhenUsed(pattern, 17, false, true, false);
        for (int32_t i = 0; i < 2; ++i) {
            tables.AddSkipTokens(i, "1, 16, 2, 8, 3, 19, 4, 1, 5, 13");
            EXPECT_TRUE(tables.GetSkipScanner(i)->HasPattern());
            tables.GetSkipScanner(i)->UseEngine(engine);
        }
        for (const char* input : inputs) {
            const char* const end = input + std::strlen(input);
            std::string found[2];
            for (int32_t i = 0; i < 2; ++i) {
                Match m;
                m.Reset(input);
                found[i] = tables.GetSkipScanner(i)->Scan(m, end, false)
                               ? Dump(m, input) + " after " + m.m_subMatches.prefix().str()
                               : "none";
            }
            EXPECT_EQ(found[1], found[0]) << input;
        }
    }
}

// The pattern of such a part is read at the first scan, not when it is added.
TEST(ParserTablesTest, SkipPartCompiledAtFirstScanReportsABadPatternThere)
{
    Tables tables;
    tables.AddSkipScannerWhenUsed("[", 7, false, true, false);
    ASSERT_EQ(tables.SkipScannerCount(), 1);
    const char input[] = "abc";
    Match m;
    m.Reset(input);
    EXPECT_THROW(tables.GetSkipScanner(0)->Scan(m, input + 3, false), boost::regex_error);
}

// Regex and ignore parts whose patterns are compiled when first asked for
// give a composed scanner the tokens, groups and ignored text of parts
// compiled at once, by either engine.
TEST(ParserTablesTest, PartsCompiledWhenUsedScanAsOnesCompiledAtOnce)
{
    const char ignore[] = "\\A((\\s|#[^\\n]*\\n)+)";
    const char regex[] = "\\A((\\{([[:alpha:]_]\\w*)\\})|(\\{\\d,?\\d?\\}))";
    const char* const inputs[] = {"{abc}", "  # note\n {1,2}", "\t{x_1} y", "# only\n", "{", ""};
    for (const EScanEngine engine : {EScanEngine::Automaton, EScanEngine::Boost}) {
        Tables tables[2];
        for (int32_t i = 0; i < 2; ++i) {
            Tables& t = tables[i];
            t.InitScanners(1);
            t.SetTokenLookup(&LookupTestSymbol);
            if (i == 0) {
                t.AddIgnoreScanner(ignore, true);
                t.AddRegexScanner(regex, false, true);
            } else {
                t.AddIgnoreScannerWhenUsed(ignore);
                t.AddRegexScannerWhenUsed(regex, false, true);
            }
            EXPECT_TRUE(t.GetIgnoreScanner(0)->HasPattern());
            EXPECT_TRUE(t.GetRegexScanner(0)->HasPattern());
            t.AddRegexTokens(0, "2, 13, 4, 14");
            t.AddScanner(0, false, true, false, 0, -1, 0, -1);
            t.GetScanner(0)->UseEngine(engine);
        }
        for (const char* input : inputs) {
            std::string found[2];
            for (int32_t i = 0; i < 2; ++i) {
                Match m;
                m.Reset(input);
                int32_t inclusion = -1;
                CMV_LocalScanner<char>* ignoreCursor = nullptr;
                CMV_Scanner<char>::TriedSet tried;
                tables[i].GetScanner(0)->Scan(m, input, input + std::strlen(input), inclusion,
                                              EMatchKind::None, ignoreCursor, nullptr, tried);
                found[i] = Dump(m, input);
                if (m.m_matched && m.m_kind == EMatchKind::Regex)
                    found[i] += " name " + m.SubMatches()[3].str();
            }
            EXPECT_EQ(found[1], found[0]) << input;
        }
    }
}

// An ignore part whose pattern waits to be compiled tells its reader the
// same white space as one compiled at once, and the pattern it gives when
// asked is that text.
TEST(ParserTablesTest, IgnorePartCompiledWhenUsedKnowsItsSpacesBeforeCompiling)
{
    const auto reader = [](const char* from, const char* /*end*/,
                           const CMV_IgnoreScanner<char>& /*part*/) { return from; };
    const char pattern[] = "\\A(\\s+)";
    CMV_IgnoreScanner<char> atOnce;
    atOnce.SetRegex(pattern);
    atOnce.SetReader(reader);
    CMV_IgnoreScanner<char> whenUsed;
    whenUsed.SetRegexWhenUsed(pattern);
    whenUsed.SetReader(reader);
    EXPECT_TRUE(whenUsed.HasReader());
    EXPECT_EQ(whenUsed.PatternText(), pattern);
    for (int32_t c = 0; c < 256; ++c)
        EXPECT_EQ(whenUsed.IsSpace(static_cast<char>(c)), atOnce.IsSpace(static_cast<char>(c)))
            << c;
    ASSERT_NE(whenUsed.GetPattern(), nullptr);
    EXPECT_EQ(whenUsed.GetPattern()->str(), pattern);
    EXPECT_EQ(whenUsed.PatternText(), pattern);
}

// The pattern of a regex part compiled when used is read there, not when added.
TEST(ParserTablesTest, RegexPartCompiledWhenUsedReportsABadPatternThere)
{
    Tables tables;
    tables.AddRegexScannerWhenUsed("\\A([)", false, true);
    ASSERT_EQ(tables.RegexScannerCount(), 1);
    const char input[] = "abc";
    Match m;
    m.Reset(input);
    EXPECT_THROW(tables.GetRegexScanner(0)->Scan(m, input + 3, false), boost::regex_error);
}

TEST(ParserTablesTest, ComposedScannerFromAllKindsOfParts)
{
    Tables tables;
    tables.BuildTables([&] {
        tables.InitScanners(2);
        tables.SetTokenLookup(&LookupTestSymbol);
        tables.AddIgnoreScanner(" \t\r\n", false);
        tables.AddIgnoreScanner("\\A(#[^\\n]*\\n)", true);
        tables.AddLiteralScanner(false, true);
        tables.AddLiteralTokens(0, "7, 9, 11-12");
        tables.AddRegexScanner("\\A(([[:alpha:]_]\\w*))", false, true);
        tables.AddRegexTokens(0, "2, 10");
        tables.AddScanner(0, false, true, false, 0, 0, 0, -1);
        tables.AddScannerTokens(0, "7, 12");
        tables.AddScanner(1, false, true, true, 1, 0, -1, -1);
    });
    const auto& admitted = tables.GetScanner(0)->GetTokens();
    EXPECT_EQ(std::vector<int32_t>(admitted.begin(), admitted.end()),
              (std::vector<int32_t>{7, 12}));
    EXPECT_EQ(ScanWith(*tables.GetScanner(0), "  if x"), "lit if @2+2");
    EXPECT_EQ(ScanWith(*tables.GetScanner(0), " i x"), "rgx IDENT @1+1 g2");  // "i" not admitted
    EXPECT_EQ(ScanWith(*tables.GetScanner(1), "# c\ni x"), "lit i @4+1");     // all literals
    EXPECT_EQ(tables.GetScanner(1)->GetIgnorePart(), tables.GetIgnoreScanner(1));
    EXPECT_EQ(tables.GetScanner(1)->GetRegexPart(), nullptr);
}

TEST(ParserTablesTest, LaterLiteralWithTheSameTextWins)
{
    static const symbol<char> duplicate{20, true, "IF2", "if", 1};
    static const auto lookup = [](int32_t id) {
        return id == 20 ? &duplicate : LookupTestSymbol(id);
    };
    Tables tables;
    tables.SetTokenLookup(+lookup);
    tables.AddLiteralScanner(false, true);
    tables.AddLiteralTokens(0, "7, 20");
    const char input[] = "if";
    Match m;
    m.Reset(input);
    ASSERT_TRUE(tables.GetLiteralScanner(0)->Scan(m, input + 2, true));
    EXPECT_STREQ(m.m_symbol->name, "IF2");
}

TEST(ParserTablesTest, IndexesOutOfRangeRaiseTheMessage)
{
    Tables tables;
    tables.InitScanners(6);
    tables.SetTokenLookup(&LookupTestSymbol);
    tables.AddLiteralScanner(false, true);
    const std::string outOfRange = "scanner index out of range";
    EXPECT_EQ(MessageOf([&] { tables.AddScanner(6, false, true, false, -1, -1, -1, -1); }),
              outOfRange);
    EXPECT_EQ(MessageOf([&] { tables.AddScanner(-1, false, true, false, -1, -1, -1, -1); }),
              outOfRange);
    EXPECT_EQ(MessageOf([&] { tables.AddScanner(5, false, true, false, -1, 1, -1, -1); }),
              outOfRange);  // part index
    EXPECT_EQ(MessageOf([&] { tables.AddLiteralTokens(1, "7"); }), outOfRange);
    EXPECT_EQ(MessageOf([&] { tables.AddRegexTokens(0, "2, 7"); }), outOfRange);
    EXPECT_EQ(MessageOf([&] { tables.AddSkipTokens(0, "1, 7"); }), outOfRange);
    EXPECT_EQ(MessageOf([&] { tables.AddScannerTokens(4, "7"); }), outOfRange);  // empty slot
    EXPECT_EQ(MessageOf([&] { tables.GetScanner(6); }), outOfRange);
    EXPECT_EQ(MessageOf([&] { tables.GetSkipScanner(0); }), outOfRange);
    EXPECT_EQ(tables.GetScanner(-1), nullptr);
    EXPECT_EQ(tables.GetSkipScanner(-1), nullptr);

    tables.AddScanner(5, false, true, false, -1, 0, -1, -1);
    ASSERT_NE(tables.GetScanner(5), nullptr);
    EXPECT_EQ(tables.GetScanner(5)->GetLiteralPart(), tables.GetLiteralScanner(0));
}

TEST(ParserTablesTest, BadPatternLeavesTheListsAsTheyWere)
{
    Tables tables;
    tables.AddRegexScanner("\\A((a))", false, true);
    EXPECT_THROW(tables.AddRegexScanner("\\A((a)", false, true), boost::regex_error);
    EXPECT_THROW(tables.AddIgnoreScanner("(?:x)", true), boost::regex_error);
    EXPECT_THROW(tables.AddSkipScanner("[", 7, false, true, false), boost::regex_error);
    EXPECT_EQ(tables.RegexScannerCount(), 1);
    EXPECT_EQ(tables.IgnoreScannerCount(), 0);
    EXPECT_EQ(tables.SkipScannerCount(), 0);
}

TEST(ParserTablesTest, GuardedBuildDeletesEverythingAndThrowsAPlainMessage)
{
    Tables tables;
    tables.SetTokenLookup(&LookupTestSymbol);
    const auto buildUpTo = [&tables](const std::function<void()>& failure) {
        tables.BuildTables([&] {
            tables.InitScanners(1);
            tables.AddLiteralScanner(false, true);
            tables.AddLiteralTokens(0, "7");
            tables.AddScanner(0, false, true, false, -1, 0, -1, -1);
            failure();
        });
    };
    // A runtime message is passed on as a copy; a standard exception by its text.
    EXPECT_EQ(MessageOf([&] { buildUpTo([] { throw CMV_ParseError("p", 1, 2, "R", "S", 9); }); }),
              "p (kind 5)");
    EXPECT_EQ(tables.LiteralScannerCount(), 0);
    EXPECT_FALSE(tables.HasScannerTable());
    EXPECT_EQ(tables.GetScannerCount(), 1);
    EXPECT_EQ(MessageOf([&] { buildUpTo([] { throw std::runtime_error("broken table"); }); }),
              "broken table");
    EXPECT_EQ(MessageOf([&] { buildUpTo([] { throw 5; }); }), "parser creation failed");
    EXPECT_EQ(tables.LiteralScannerCount(), 0);

    tables.DeleteScanners();  // again: nothing left, nothing fails
    tables.DeleteScanners();
}
