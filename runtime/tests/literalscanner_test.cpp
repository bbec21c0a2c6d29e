/*
 * Checks the character tree that stores literals, first alone and then inside a scanner that
 * weighs the tree's longest match against the match already held. The tree tests reduce a result
 * to the record's name and the number of characters consumed, such as "if+2". The scanner tests
 * pass one match object through several scans and set its fields by hand in between, so a step
 * starts from what the previous one left there.
 */
#include "runtime/literalscanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/tests/runtime_fixture.h"

using namespace morva;
using morva_test::Dump;
using morva_test::LookupTestSymbol;
using morva_test::Match;

namespace {

using Tree = CMV_Tst<const symbol<char>, char>;

// The record name and the cursor offset of a longest match, or "-".
std::string Longest(const Tree& tree, const char* input, bool wholeWord)
{
    const char* cursor = input;
    const auto* node = tree.LongestMatch(cursor, input + std::strlen(input), wholeWord);
    // LongestMatch moves the cursor it is given; when it finds nothing the cursor must stay at the
    // start, and the second text exposes a case where it did not.
    if (!node) return cursor == input ? "-" : "moved without a node";
    return std::string(node->record->name) + "+" + std::to_string(cursor - input);
}

}  // namespace

TEST(TstTest, LongestMatchTable)
{
    Tree tree(false);
    for (int32_t id : {7, 9, 12, 21, 22})
        tree.Insert(LookupTestSymbol(id)->text, LookupTestSymbol(id));
    // With wholeWord, a literal ending in a word character counts only if no word character
    // follows: "ifx" finds "if" but is refused for the "x". When a longer literal breaks off, as
    // in "ifde", the cursor goes back to the end of the last complete one, here 2.
    struct Row {
        const char* input;
        bool wholeWord;
        const char* expected;
    } rows[] = {
        {"ifdef", false, "ifdef+5"},
        {"ifde", false, "if+2"},  // stored 2 and 5, input holds 4 of the longer
        {"iff(", true, "iff+3"},
        {"if(", true, "if+2"},
        {"if_", true, "-"},  // underscore continues the word; "i" fails as well
        {"if_", false, "if+2"},
        {"ifx", true, "-"},
        {"((", true, "(+1"},  // ends in a non-word character: passes everywhere
        {"", false, "-"},
        {"IF", false, "-"},
        {"x", false, "-"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Longest(tree, row.input, row.wholeWord), row.expected) << row.input;
}

TEST(TstTest, IgnoreCaseFoldsInputAndLiterals)
{
    Tree tree(true);
    // The reported name comes from the record, not from the key or the input, so the three
    // spellings all give "BEGIN+5".
    tree.Insert("Begin", LookupTestSymbol(15));
    for (const char* input : {"BEGIN", "begin", "bEgIn;"})
        EXPECT_EQ(Longest(tree, input, true), "BEGIN+5") << input;
    EXPECT_NE(tree.Find("BEGIN"), nullptr);
}

TEST(TstTest, InsertReplacesFindSeesPrefixesAndEmptyKeyThrows)
{
    Tree tree(false);
    tree.Insert("if", LookupTestSymbol(7));
    // A second insert under the same key swaps the record without an error. Key "if" then yields
    // the record named "iff", still with length 2.
    tree.Insert("if", LookupTestSymbol(22));
    EXPECT_EQ(tree.Find("if")->record, LookupTestSymbol(22));
    EXPECT_EQ(Longest(tree, "if", false), "iff+2");
    tree.Insert("ifdef", LookupTestSymbol(12));
    // "ifd" is merely a step on the way to "ifdef": its node exists but has no record, so a
    // non-null result of Find does not prove a stored literal.
    ASSERT_NE(tree.Find("ifd"), nullptr);
    EXPECT_EQ(tree.Find("ifd")->record, nullptr);
    EXPECT_EQ(tree.Find("ifdefx"), nullptr);
    // An empty key is a plain miss for Find, but an error for Insert.
    EXPECT_EQ(tree.Find(""), nullptr);
    try {
        tree.Insert("", LookupTestSymbol(7));
        FAIL() << "no message";
    } catch (const CMV_Message& message) {
        EXPECT_STREQ(message.GetText(), "attempt to get or create node with NULL key");
        EXPECT_EQ(message.GetKind(), EMessageKind::Message);
    }
}

TEST(TstTest, VeryLongLiteralIsFoundAndClearedWithoutDeepRecursion)
{
    // One node per character, chained by equal links.
    const std::string text(1000000, 'a');
    Tree tree(false);
    tree.Insert(text, LookupTestSymbol(7));
    EXPECT_EQ(Longest(tree, text.c_str(), true), "if+1000000");
    // One nested call per node would go a million calls deep here and could exhaust the stack.
    tree.Clear();
    EXPECT_TRUE(tree.IsEmpty());
}

TEST(LiteralScannerTest, ScanReplacesByLengthAndKind)
{
    const char input[] = "ifdef x";
    CMV_LiteralScanner<char> scanner(false);
    Match m;
    m.Reset(input);
    EXPECT_FALSE(scanner.Scan(m, input + 7, true));  // no tree yet
    scanner.AddSymbol(LookupTestSymbol(7));
    scanner.AddSymbol(LookupTestSymbol(12));
    // True for a mere beginning of "ifdef"; Contains does not ask for a complete literal.
    EXPECT_TRUE(scanner.Contains("ifd"));
    EXPECT_FALSE(scanner.Contains("x"));

    ASSERT_TRUE(scanner.Scan(m, input + 7, true));
    EXPECT_EQ(Dump(m, input), "lit ifdef @0+5");

    // An equally long literal held already stays.
    m.m_symbol = LookupTestSymbol(22);
    // False means that the held match was left as it was, not that no literal fits the input.
    EXPECT_FALSE(scanner.Scan(m, input + 7, true));
    EXPECT_EQ(m.m_symbol, LookupTestSymbol(22));

    // An equally long regex match is replaced; so is a longer one.
    for (int32_t heldLength : {5, 6}) {
        // A regex match loses even at length 6 against the literal's 5, so the length can shrink.
        // The group set here survives the replacement, which the "g2" in the dump shows.
        m.m_kind = EMatchKind::Regex;
        m.m_length = heldLength;
        m.m_group = 2;
        EXPECT_TRUE(scanner.Scan(m, input + 7, true));
        EXPECT_EQ(Dump(m, input), "lit ifdef @0+5 g2");
    }
}

TEST(LiteralScannerTest, IgnoreCaseScannerAndRecordsWithoutName)
{
    const char input[] = "BEGIN";
    CMV_LiteralScanner<char> scanner(true);
    EXPECT_EQ(scanner.GetSyntaxFlags(), kDefaultSyntaxFlags | kIcaseSyntaxFlag);
    // A record with a null name is skipped by AddSymbol, so its text stays unknown until the named
    // record 15 is added.
    const symbol<char> nameless{30, true, nullptr, "BEGIN", 1};
    scanner.AddSymbol(&nameless);
    EXPECT_FALSE(scanner.Contains("BEGIN"));
    scanner.AddSymbol(LookupTestSymbol(15));
    Match m;
    m.Reset(input);
    ASSERT_TRUE(scanner.Scan(m, input + 5, true));
    EXPECT_EQ(Dump(m, input), "lit BEGIN @0+5");
}
