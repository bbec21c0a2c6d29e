#include "runtime/scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/ignorescanner.h"
#include "runtime/regexscanner.h"
#include "runtime/tests/runtime_fixture.h"

using namespace morva;
using morva_test::Dump;
using morva_test::LookupTestSymbol;
using morva_test::Match;

namespace {

// A composed scanner whose inclusion scanner and dynamic set tests can set,
// as the engine's subclass does.
class ComposedScanner : public CMV_Scanner<char> {
public:
    using CMV_Scanner<char>::CMV_Scanner;
    void SetInclusionScanner(CMV_Scanner<char>* scanner) { m_inclusion = scanner; }
    void AddDynamicToken(int32_t number) { m_dynamicTokens.insert(number); }
};

class Dynamic : public CMV_DynamicScanner<char> {
public:
    Dynamic() : CMV_DynamicScanner<char>(false)
    {
        m_placeholders["PLACE"] = LookupTestSymbol(18);
        m_placeholders["OTHER"] = LookupTestSymbol(20);
    }
};

// Parts: blanks are ignorable; literals if, i, ifdef, iff, {, ( ; patterns
// IDENT and the two brace tokens.
struct Parts {
    Parts()
    {
        ignore.SetChars(" \t");
        for (int32_t id : {7, 9, 11, 12, 21, 22}) literals.AddSymbol(LookupTestSymbol(id));
        regex.SetRegex("\\A(([[:alpha:]_]\\w*)|(\\{([[:alpha:]_]\\w*)\\})|(\\{\\d,?\\d?\\}))");
        regex.AddGroupSymbol(2, LookupTestSymbol(10));
        regex.AddGroupSymbol(3, LookupTestSymbol(13));
        regex.AddGroupSymbol(5, LookupTestSymbol(14));
    }
    CMV_IgnoreScanner<char> ignore;
    CMV_LiteralScanner<char> literals{false};
    CMV_RegexScanner<char> regex{false, true};
};

struct Outcome {
    std::string match;
    int32_t inclusion = -1;
};

Outcome ScanOnce(const CMV_Scanner<char>& scanner, const char* input, Dynamic* dynamic = nullptr,
                 EMatchKind previousKind = EMatchKind::None)
{
    Match m;
    m.Reset(input);
    Outcome outcome;
    CMV_LocalScanner<char>* ignoreCursor = nullptr;
    CMV_Scanner<char>::TriedSet tried;
    const bool found = scanner.Scan(m, input, input + std::strlen(input), outcome.inclusion,
                                    previousKind, ignoreCursor, dynamic, tried);
    EXPECT_EQ(found, m.m_matched || outcome.inclusion != -1) << input;
    outcome.match = Dump(m, input);
    return outcome;
}

}  // namespace

TEST(ScannerTest, LongestMatchWinsAndLiteralWinsATie)
{
    Parts parts;
    ComposedScanner scanner(&parts.ignore, &parts.literals, &parts.regex, false, true, false, -1);
    for (int32_t id : {7, 9, 11, 12, 21, 22}) scanner.AddToken(id);
    struct Row {
        const char* input;
        const char* expected;
    } rows[] = {
        {"  if (", "lit if @2+2"},  // tie: literal beats IDENT
        {"iff(", "lit iff @0+3"},
        {"ifs", "rgx IDENT @0+3 g2"},  // the pattern is one longer
        {"ifdef x", "lit ifdef @0+5"},
        {"ifde", "rgx IDENT @0+4 g2"},  // whole-word test refuses "if" before "d"
        {"{abc}", "rgx VAR @0+5 g3"},   // longer than the literal "{"
        {"{ x", "lit { @0+1"},
        {"   ", "eof EOF @3+0"},
        {"", "eof EOF @0+0"},
        {"#", "-"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ScanOnce(scanner, row.input).match, row.expected) << row.input;
}

TEST(ScannerTest, AdmissibleSetFiltersLiteralsUnlessTestAllLiterals)
{
    Parts parts;
    ComposedScanner onlyShort(nullptr, &parts.literals, nullptr, false, false, false, -1);
    onlyShort.AddToken(7);
    EXPECT_EQ(ScanOnce(onlyShort, "ifdef").match, "lit if @0+2");
    EXPECT_EQ(ScanOnce(onlyShort, "i").match, "-");

    ComposedScanner both(nullptr, &parts.literals, nullptr, false, false, false, -1);
    both.AddToken(7);
    both.AddToken(12);
    EXPECT_EQ(ScanOnce(both, "ifdef").match, "lit ifdef @0+5");

    ComposedScanner all(nullptr, &parts.literals, nullptr, true, false, false, -1);
    EXPECT_EQ(ScanOnce(all, "ifdef").match, "lit ifdef @0+5");
}

TEST(ScannerTest, AdmissibleTokensAddedInAnyOrderAreEachAdmittedOnce)
{
    CMV_LiteralScanner<char> literals{false};
    for (int32_t id : {7, 8, 9, 11, 12, 15, 16, 19, 21, 22})
        literals.AddSymbol(LookupTestSymbol(id));
    // More tokens than the scanner keeps in itself, in no order, some twice.
    const std::vector<int32_t> many = {22, 12, 7, 9, 21, 11, 19, 16, 8};
    std::vector<int32_t> manyBackwards(many.rbegin(), many.rend());
    manyBackwards.insert(manyBackwards.begin() + 3, {12, 8, 12});
    const std::vector<std::pair<const char*, const char*>> allButBegin = {
        {"ifdef", "lit ifdef @0+5"},
        {"iff", "lit iff @0+3"},
        {"ix", "lit i @0+1"},
        {"{{", "lit {{ @0+2"},
        {"{=", "lit {= @0+2"},
        {"(", "lit ( @0+1"},
        {"Begin", "-"},
    };
    struct Case {
        const char* what;
        std::vector<int32_t> added;
        std::vector<std::pair<const char*, const char*>> scans;
    };
    const std::vector<Case> cases = {
        {"many", many, allButBegin},
        {"many, backwards and twice", manyBackwards, allButBegin},
        {"the last literal alone", {22}, {{"iff", "lit iff @0+3"}, {"ifdef", "-"}, {"i", "-"}}},
        {"the first and last", {22, 7}, {{"ifdef", "lit if @0+2"}, {"iffy", "lit iff @0+3"}}},
        {"none", {}, {{"if", "-"}, {"", "eof EOF @0+0"}}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> expected = c.added;
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        for (EScanEngine engine : {EScanEngine::Automaton, EScanEngine::Boost}) {
            ComposedScanner scanner(nullptr, &literals, nullptr, false, false, false, -1);
            scanner.UseEngine(engine);
            for (int32_t id : c.added) scanner.AddToken(id);
            const auto& admitted = scanner.GetTokens();
            EXPECT_EQ(std::vector<int32_t>(admitted.begin(), admitted.end()), expected) << c.what;
            for (const auto& [input, match] : c.scans)
                EXPECT_EQ(ScanOnce(scanner, input).match, match)
                    << c.what << ": " << input << (engine == EScanEngine::Boost ? " (parts)" : "");
        }
    }
}

TEST(ScannerTest, SeparatedRefusesLiteralsInsideWords)
{
    Parts parts;
    for (bool separated : {true, false}) {
        ComposedScanner scanner(nullptr, &parts.literals, nullptr, false, separated, false, -1);
        scanner.AddToken(7);
        for (const char* input : {"ifa", "if1", "if_"})
            EXPECT_EQ(ScanOnce(scanner, input).match, separated ? "-" : "lit if @0+2") << input;
        EXPECT_EQ(ScanOnce(scanner, "if(").match, "lit if @0+2");
    }
}

TEST(ScannerTest, EndOfInputOnlyOnTheFirstAttempt)
{
    Parts parts;
    ComposedScanner scanner(&parts.ignore, &parts.literals, &parts.regex, false, true, false, -1);
    EXPECT_EQ(ScanOnce(scanner, "  ").match, "eof EOF @2+0");
    EXPECT_EQ(ScanOnce(scanner, "  ", nullptr, EMatchKind::Literal).match, "-");
}

// A position that admits no token (as a rule's end, whose tokens the
// enclosing rules read) passes the ignored text and finds only the end of
// the input, on every scan, the later ones included; a pattern or an
// admissible literal given to its parts afterwards is found from then on.
TEST(ScannerTest, AScannerThatAdmitsNoTokenFindsOnlyTheEndOfInput)
{
    Parts parts;
    CMV_RegexScanner<char> noPattern{false, true};
    ComposedScanner scanner(&parts.ignore, &parts.literals, &noPattern, false, true, false, -1);
    const auto scan = [&](const char* input) {
        Match m;
        m.Reset(input);
        int32_t inclusion = -1;
        CMV_LocalScanner<char>* ignoreCursor = nullptr;
        CMV_Scanner<char>::TriedSet tried;
        scanner.Scan(m, input, input + std::strlen(input), inclusion, EMatchKind::None,
                     ignoreCursor, nullptr, tried);
        EXPECT_EQ(ignoreCursor, &parts.ignore) << input;
        return Dump(m, input) + " from " + std::to_string(m.m_begin - input);
    };
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(scan("  if x"), "- from 2") << pass;
        EXPECT_EQ(scan("abc"), "- from 0") << pass;
        EXPECT_EQ(scan(" \t "), "eof EOF @3+0 from 3") << pass;
    }
    noPattern.SetRegex("\\A([[:alpha:]_]\\w*)");
    noPattern.AddGroupSymbol(1, LookupTestSymbol(10));
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(scan("  if x"), "rgx IDENT @2+2 g1 from 2") << pass;
    scanner.AddToken(7);
    EXPECT_EQ(scan("  if x"), "lit if @2+2 from 2");
}

TEST(ScannerTest, RuntimeLiteralWinsOnlyWhenItsPlaceholderIsAdmitted)
{
    Parts parts;
    Dynamic dynamic;
    ASSERT_TRUE(dynamic.AddToken("if", "PLACE", 0));
    ASSERT_TRUE(dynamic.AddToken("ifd", "OTHER", 0));

    ComposedScanner scanner(&parts.ignore, &parts.literals, &parts.regex, false, false, false, -1);
    scanner.AddToken(12);
    scanner.AddDynamicToken(18);
    // A runtime literal wins over the longer static literal.
    EXPECT_EQ(ScanOnce(scanner, " if", &dynamic).match, "lit PLACE @1+2");
    EXPECT_EQ(ScanOnce(scanner, "ifdef", &dynamic).match, "lit ifdef @0+5");  // "ifd" is OTHER's
    ComposedScanner other(&parts.ignore, &parts.literals, &parts.regex, false, false, false, -1);
    other.AddDynamicToken(20);
    // OTHER's literal is not accepted here: the literal and regex parts still run.
    EXPECT_EQ(ScanOnce(other, "if", &dynamic).match, "rgx IDENT @0+2 g2");
    EXPECT_EQ(ScanOnce(scanner, "if", nullptr).match, "rgx IDENT @0+2 g2");
}

TEST(ScannerTest, DynamicTokensAreTriedOncePerPosition)
{
    Parts parts;
    Dynamic dynamic;
    ASSERT_TRUE(dynamic.AddToken("zz", "PLACE", 0));
    ComposedScanner first(nullptr, &parts.literals, nullptr, false, false, false, -1);
    first.AddDynamicToken(18);
    ComposedScanner second(nullptr, &parts.literals, nullptr, false, false, false, -1);
    second.AddDynamicToken(18);
    second.AddDynamicToken(20);

    const char input[] = "zz";
    CMV_LocalScanner<char>* ignoreCursor = nullptr;
    CMV_Scanner<char>::TriedSet tried;
    int32_t inclusion = -1;
    Match m;
    m.Reset(input);
    // Pretend the first scanner tried PLACE already at this position.
    tried = {18};
    ignoreCursor = &parts.ignore;
    CMV_LocalScanner<char>* sameCursor = ignoreCursor;
    EXPECT_FALSE(second.Scan(m, input, input + 2, inclusion, EMatchKind::Literal, sameCursor,
                             &dynamic, tried));
    EXPECT_EQ(tried, (CMV_Scanner<char>::TriedSet{18, 20}));
    // Everything tried: the dynamic scanner is not asked again.
    m.Reset(input);
    EXPECT_FALSE(first.Scan(m, input, input + 2, inclusion, EMatchKind::Literal, sameCursor,
                            &dynamic, tried));
    // A fresh position (no ignore part named) tries again.
    m.Reset(input);
    CMV_LocalScanner<char>* fresh = nullptr;
    EXPECT_TRUE(
        first.Scan(m, input, input + 2, inclusion, EMatchKind::Literal, fresh, &dynamic, tried));
    EXPECT_EQ(Dump(m, input), "lit PLACE @0+2");
}

// A scanner that a scan over several scanners passes by at a byte would
// have found nothing there and left the match as it was: for every byte in
// front of some text, with the ignored text passed, over scanners of
// literals, of literals and a pattern, of a pattern with an empty match, of
// no token at all, with an inclusion scanner, and with an ignore part that
// did not pass the text. Those that can find a token at some byte are
// passed by at some other byte, never at one a token begins with.
TEST(ScannerTest, AScannerPassedByAtAByteFindsNothingThere)
{
    Parts parts;
    CMV_IgnoreScanner<char> otherIgnore;
    otherIgnore.SetChars("#");
    CMV_RegexScanner<char> emptyMatch{false, true};
    emptyMatch.SetRegex("\\A(x*)");
    emptyMatch.AddGroupSymbol(1, LookupTestSymbol(10));
    CMV_RegexScanner<char> noPattern{false, true};
    ComposedScanner literals(&parts.ignore, &parts.literals, nullptr, false, true, false, -1);
    ComposedScanner both(&parts.ignore, &parts.literals, &parts.regex, false, true, false, -1);
    ComposedScanner empty(&parts.ignore, nullptr, &emptyMatch, false, true, false, -1);
    ComposedScanner nothing(&parts.ignore, &parts.literals, &noPattern, false, true, false, -1);
    ComposedScanner included(&parts.ignore, &parts.literals, nullptr, false, true, false, 4);
    ComposedScanner ownIgnore(&otherIgnore, &parts.literals, nullptr, false, true, false, -1);
    for (ComposedScanner* scanner : {&literals, &both, &included, &ownIgnore}) {
        scanner->AddToken(7);
        scanner->AddToken(21);
    }
    both.AddToken(10);
    included.SetInclusionScanner(&literals);
    struct Row {
        const char* name;
        const ComposedScanner& scanner;
        bool passedSomewhere;
    };
    const Row rows[] = {
        {"literals", literals, true},   {"literals and pattern", both, true},
        {"empty match", empty, false},  {"no token", nothing, true},
        {"inclusion", included, false}, {"own ignore part", ownIgnore, false},
    };
    for (const Row& row : rows) {
        ScanOnce(row.scanner, "if");  // the automaton use is made at the first scan
        int passed = 0;
        for (int b = 0; b < 256; ++b) {
            const std::string input = std::string(1, static_cast<char>(b)) + "f (";
            const char* const at = input.data();
            const char* const end = at + input.size();
            CMV_LocalScanner<char>* cursor = &parts.ignore;
            if (!row.scanner.FindsNothingAt(at, end, cursor, false)) continue;
            ++passed;
            Match m;
            m.Reset(at);
            int32_t inclusion = -1;
            CMV_Scanner<char>::TriedSet tried;
            EXPECT_FALSE(
                row.scanner.Scan(m, at, end, inclusion, EMatchKind::None, cursor, nullptr, tried))
                << row.name << " at byte " << b;
            EXPECT_EQ(Dump(m, at), "-") << row.name << " at byte " << b;
            EXPECT_EQ(m.m_begin, at) << row.name << " at byte " << b;
            EXPECT_EQ(inclusion, -1) << row.name << " at byte " << b;
        }
        EXPECT_EQ(passed > 0, row.passedSomewhere) << row.name << ": " << passed;
        const char* text = "(";
        EXPECT_FALSE(row.scanner.FindsNothingAt(text, text, &parts.ignore, false))
            << row.name << " at the end";
    }
    for (const char* text : {"if", "(", "f"})
        EXPECT_EQ(literals.FindsNothingAt(text, text + std::strlen(text), &parts.ignore, false),
                  text[0] == 'f')
            << text;
}

TEST(ScannerTest, IgnorePartRunsOnceWhileTheCursorNamesIt)
{
    Parts parts;
    ComposedScanner scanner(&parts.ignore, &parts.literals, nullptr, false, true, false, -1);
    scanner.AddToken(7);
    const char input[] = "  if";
    Match m;
    m.Reset(input);
    CMV_LocalScanner<char>* cursor = &parts.ignore;
    EXPECT_FALSE(scanner.SkipIgnored(m, input + 4, cursor));
    EXPECT_EQ(m.m_begin, input);
    CMV_LocalScanner<char>* fresh = nullptr;
    EXPECT_TRUE(scanner.SkipIgnored(m, input + 4, fresh));
    EXPECT_EQ(fresh, &parts.ignore);
    EXPECT_EQ(m.m_begin, input + 2);
}

TEST(ScannerTest, InclusionScannerStartsAnInclusion)
{
    Parts parts;
    ComposedScanner inner(nullptr, &parts.literals, nullptr, false, true, false, -1);
    inner.AddToken(21);
    ComposedScanner outer(&parts.ignore, &parts.literals, &parts.regex, false, true, false, 77);
    outer.AddToken(7);
    outer.AddToken(21);  // the outer scanner could read "(" itself: the inclusion comes first
    outer.SetInclusionScanner(&inner);

    const Outcome included = ScanOnce(outer, " (x");
    EXPECT_EQ(included.inclusion, 77);
    EXPECT_EQ(included.match, "lit ( @1+1");

    const Outcome plain = ScanOnce(outer, " if");
    EXPECT_EQ(plain.inclusion, -1);
    EXPECT_EQ(plain.match, "lit if @1+2");

    // An end of input found by the inclusion scanner starts nothing.
    ComposedScanner eofOnly(nullptr, nullptr, nullptr, false, true, false, -1);
    ComposedScanner withEof(nullptr, &parts.literals, nullptr, false, true, false, 5);
    withEof.SetInclusionScanner(&eofOnly);
    const Outcome atEnd = ScanOnce(withEof, "");
    EXPECT_EQ(atEnd.inclusion, -1);
    EXPECT_EQ(atEnd.match, "eof EOF @0+0");

    // A scanner that is its own inclusion scanner does not recurse.
    ComposedScanner self(nullptr, &parts.literals, nullptr, false, true, false, 9);
    self.AddToken(7);
    self.SetInclusionScanner(&self);
    const Outcome own = ScanOnce(self, "if");
    EXPECT_EQ(own.inclusion, -1);
    EXPECT_EQ(own.match, "lit if @0+2");
}

// A run of ignorable bytes ends where the ignore part itself ends it, read
// by the scanner's own byte table and by the part through Boost: at every
// length up to 40, ended by the input end or by a byte outside the set, for
// sets with bytes above 0x7f among them. The input is allocated to its exact
// length, so that a read past its end is an error.
TEST(ScannerTest, IgnoredRunsEndWhereTheIgnorePartEndsThem)
{
    struct Row {
        const char* chars;  // the ignore set
        const char* unit;   // repeated to make the run
    };
    const Row rows[] = {
        {" ", " "},
        {" \t\r\n", "\n  \t \r"},
        {"ab\x80",
         "a\x80"
         "b"},
        {" \t\r\n\f", "\f \t\r\n"},
    };
    const char* const tails[] = {"", "x", "\x81", "\t"};
    for (const Row& row : rows) {
        CMV_IgnoreScanner<char> ignore;
        ignore.SetChars(row.chars);
        ComposedScanner automaton(&ignore, nullptr, nullptr, false, true, false, -1);
        ComposedScanner boost(&ignore, nullptr, nullptr, false, true, false, -1);
        boost.UseEngine(EScanEngine::Boost);
        const std::string unit = row.unit;
        for (std::size_t length = 0; length <= 40; ++length) {
            for (const char* tail : tails) {
                std::string text;
                while (text.size() < length) text += unit[text.size() % unit.size()];
                const bool tailIgnorable =
                    *tail != '\0' && std::strchr(row.chars, *tail) != nullptr;
                text += tail;
                const std::unique_ptr<char[]> input(new char[text.size()]);
                std::memcpy(input.get(), text.data(), text.size());
                const char* const end = input.get() + text.size();
                const auto skipped = [&](const ComposedScanner& scanner) {
                    Match m;
                    m.Reset(input.get());
                    CMV_LocalScanner<char>* cursor = nullptr;
                    const bool moved = scanner.SkipIgnored(m, end, cursor);
                    EXPECT_EQ(moved, m.m_begin != input.get());
                    return m.m_begin - input.get();
                };
                const auto expected = static_cast<std::ptrdiff_t>(length + (tailIgnorable ? 1 : 0));
                SCOPED_TRACE(std::string("set \"") + row.chars + "\", run " +
                             std::to_string(length) + ", tail \"" + tail + "\"");
                EXPECT_EQ(skipped(automaton), expected);
                EXPECT_EQ(skipped(boost), expected);
            }
        }
    }
}
