// The engine's scanner parts: what `Parse` builds from a token list (pattern
// texts, capture groups, search tree, placeholders), emptiness, the ignore
// rest test, compile errors and the token listing.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "compiler/mvdynamicscanner.h"
#include "compiler/mvignorescanner.h"
#include "compiler/mvliteralscanner.h"
#include "compiler/mvregexscanner.h"
#include "compiler/mvscanner.h"
#include "compiler/mvskipscanner.h"
#include "compiler/tests/token_factory.h"
#include "foundation/bset.h"
#include "project/mvtokenerror.h"
#include "tests/support/bset_dump.h"

namespace {

// (group, token number) of each entry of a part's group table, in table order.
template <class Part>
std::vector<std::pair<int32_t, int32_t>> Groups(const Part& part)
{
    std::vector<std::pair<int32_t, int32_t>> groups;
    for (const auto& [group, record] : part.GetPairs().Entries())
        groups.emplace_back(group, record ? record->id : -1);
    return groups;
}

std::vector<std::string> Names(const CTokenList* tokens)
{
    std::vector<std::string> names;
    for (const CToken* token : *tokens) names.push_back(token->GetName());
    return names;
}

// The token number a part's scan finds at the start of `text`, 0 for none.
int32_t ScanFirst(morva::CMV_LocalScanner<char>& part, const std::string& text)
{
    // 0 stands for two outcomes, no match and a match without a symbol, so the tokens used with
    // this helper need numbers other than 0. The match points into `text`, but only the number
    // leaves the function, so a temporary string will do as argument.
    morva::CMV_Match<char> match;
    match.Reset(text.data());
    if (!part.Scan(match, text.data() + text.size(), false) || match.m_symbol == nullptr) return 0;
    return match.m_symbol->id;
}

}  // namespace

TEST(ScannerPartsTest, RegexPartOrdersByMatchCountThenNameAndNumbersTheGroups)
{
    CTokenFactory f;
    // `a` has number 9 and `c` has 8, so the result shows that the name decides between patterns
    // of equal match count, not the number or the place in the list.
    CTokenList tokens{f.Regex(7, "b", "(x)(y)"), f.Regex(8, "c", "c+"), f.Regex(9, "a", "a+")};
    ASSERT_EQ(tokens[0]->GetMatchCount(), 3);
    CMVRegexScanner part(&tokens, false, false);
    part.Parse();
    EXPECT_EQ(Names(&tokens), (std::vector<std::string>{"b", "a", "c"})) << "sorted in place";
    // Group 1 is the pair of parentheses around all alternatives. `b` takes group 2 and its inner
    // groups 3 and 4, so `a` gets 5 and `c` gets 6. Counting one group for each token would give
    // 2, 3, 4 and name the wrong token after a match.
    EXPECT_EQ(Groups(part), (std::vector<std::pair<int32_t, int32_t>>{{2, 7}, {5, 9}, {6, 8}}));
    EXPECT_EQ(part.GetRegexText(), "\\A(((x)(y))|(a+)|(c+))");
    EXPECT_EQ(ScanFirst(part, "aa"), 9);
    EXPECT_EQ(ScanFirst(part, "cc"), 8);
    EXPECT_EQ(ScanFirst(part, "xy"), 7);
}

TEST(ScannerPartsTest, RegexPartSkipsTokensWithoutPattern)
{
    CTokenFactory f;
    struct Case {
        const char* what;
        CTokenList tokens;
        std::string pattern;
        std::vector<std::pair<int32_t, int32_t>> groups;
    };
    // Both patterns end in a character that is no word character, so no `\>` is added although the
    // part is built as separated. `(a)-` fills two groups, its own 2 and the inner 3, which puts
    // `B` at 4.
    CToken* a = f.Regex(7, "A", "(a)-");
    CToken* b = f.Regex(8, "B", "b;");
    CToken* bare = f.Bare(9, "Bare");
    const std::vector<Case> cases = {
        {"A (2 groups) before B", {b, a}, "\\A(((a)-)|(b;))", {{2, 7}, {4, 8}}},
        {"a token without pattern takes no group",
         {bare, b, a},
         "\\A(((a)-)|(b;))",
         {{2, 7}, {4, 8}}},
        {"only tokens without pattern", {bare}, "", {}},
        {"no tokens", {}, "", {}},
    };
    // Each case is copied because the part sorts the list it is given in place, and `cases` is
    // const.
    for (auto c : cases) {
        CMVRegexScanner part(&c.tokens, false, true);
        part.Parse();
        EXPECT_EQ(part.GetRegexText(), c.pattern) << c.what;
        EXPECT_EQ(Groups(part), c.groups) << c.what;
        EXPECT_EQ(part.HasPattern(), !c.pattern.empty()) << c.what;
    }
}

TEST(ScannerPartsTest, RegexPartAnchorsWordEndsOnlyWhenSeparated)
{
    CTokenFactory f;
    CTokenList tokens{f.Regex(7, "ID", "[a-z]+")};
    // The third argument asks for separated tokens. Of the two patterns here only `if` gets the
    // anchor and becomes `if\>`, so that it does not match the start of a longer word such as
    // `ifx`.
    CMVRegexScanner separated(&tokens, false, true);
    separated.Parse();
    EXPECT_EQ(separated.GetRegexText(), "\\A(([a-z]+))")
        << "a class at the end is no word character: no anchor";
    CTokenList words{f.Literal(8, "KW", "if")};
    CMVRegexScanner keyword(&words, false, true);
    keyword.Parse();
    EXPECT_EQ(keyword.GetRegexText(), "\\A((if\\>))") << "a word end, never a word start";
}

TEST(ScannerPartsTest, SkipScannerPutsLiteralsFirstAndSearchesUnanchored)
{
    CTokenFactory f;
    CTokenList tokens{f.Regex(7, "R", "(q)r"), f.Literal(8, "L", "end")};
    CMVSkipScanner skip(&tokens, false, false, false, false);
    skip.AddAlternative(12);
    skip.Parse();
    EXPECT_EQ(Names(&tokens), (std::vector<std::string>{"L", "R"}));
    // There is no outer group here, so the first alternative has group 1, not 2 as in the regex
    // part. The literal takes 1 and `(q)r` takes 2, with its inner group at 3. In the order of the
    // list, `R` would hold 1 and 2 and `L` would be at 3.
    EXPECT_EQ(Groups(skip), (std::vector<std::pair<int32_t, int32_t>>{{1, 8}, {2, 7}}));
    EXPECT_EQ(skip.GetRegexText(), "(end)|((q)r)");
    EXPECT_FALSE(skip.empty());
    EXPECT_TRUE(skip.IsAlternative(12));
    EXPECT_EQ(skip.GetSkipNumber(), -1) << "until the construction sets it";
    CTokenFactory g;
    skip.SetSkipSym(nullptr);
    EXPECT_EQ(skip.GetSkipNumber(), -1);
    skip.SetSkipSym(g.Bare(20, "SKIP20"));
    EXPECT_EQ(skip.GetSkipNumber(), 20);

    // The runtime searches forward: the text before the stop token is skipped.
    const std::string text = "abc qr";
    morva::CMV_Match<char> match;
    // Without `\A` the match may begin later: `qr` starts at offset 4, after `abc `. Entry 0 is
    // the whole match, so its start marks the end of the skipped text. The pointers lead into
    // `text`, which has to live as long as `match`.
    match.Reset(text.data());
    ASSERT_TRUE(skip.Scan(match, text.data() + text.size(), false));
    EXPECT_EQ(match.m_symbol->id, 7);
    EXPECT_EQ(match.m_subMatches[0].first, text.data() + 4);
}

TEST(ScannerPartsTest, SkipScannerOverNoPatternIsEmptyAndStopsNowhere)
{
    CTokenList none;
    CMVSkipScanner skip(&none, true, true, false, true);
    skip.Parse();
    EXPECT_TRUE(skip.empty());
    EXPECT_FALSE(skip.HasPattern());
    EXPECT_TRUE(skip.GetNoFailAlt());
    EXPECT_TRUE(skip.GetNoFail());
}

TEST(ScannerPartsTest, EmptinessOfTheTokenParts)
{
    CTokenFactory f;
    // `EOF` alone counts like an empty list; one further token makes the part non-empty. The four
    // token parts have to agree on this, and none of them is parsed first.
    CToken* eof = f.Bare(1, "EOF");
    CToken* word = f.Literal(7, "W", "w");
    struct Case {
        const char* what;
        CTokenList tokens;
        bool empty;
    };
    const std::vector<Case> cases = {
        {"no tokens", {}, true},
        {"EOF only", {eof}, true},
        {"EOF and one token", {eof, word}, false},
        {"one grammar token", {word}, false},
    };
    for (auto c : cases) {
        EXPECT_EQ(CMVLiteralScanner(&c.tokens, false).IsEmpty(), c.empty) << c.what;
        EXPECT_EQ(CMVRegexScanner(&c.tokens, false, true).IsEmpty(), c.empty) << c.what;
        EXPECT_EQ(CMVSkipScanner(&c.tokens, false, false, false, true).IsEmpty(), c.empty)
            << c.what;
        EXPECT_EQ(CMVDynamicScanner(&c.tokens, false).IsEmpty(), c.empty) << c.what;
    }
    CMVIgnoreScanner ignore;
    EXPECT_TRUE(ignore.IsEmpty());
    ignore.SetIgnoreChars(" ");
    EXPECT_FALSE(ignore.IsEmpty());
    CMVIgnoreScanner pattern;
    // This part has no token list: either characters or a pattern make it non-empty, and the
    // pattern counts as soon as it is set, before `Parse`.
    pattern.SetIgnoreRegex("\\s+");
    EXPECT_FALSE(pattern.IsEmpty());
}

// Whether a token set admits every literal of a literal part: asked again
// with other sets, the part answers for each set (its numbers are gathered
// once), and a token without a number no set holds is admitted by none.
TEST(ScannerPartsTest, ALiteralPartIsAdmittedOnlyByASetHoldingAllItsTokens)
{
    CTokenFactory f;
    CToken* eof = f.Bare(1, "EOF");
    CToken* word = f.Literal(7, "W", "w");
    CToken* late = f.Literal(5000, "L", "l");
    CToken* unnumbered = f.Literal(-1, "U", "u");
    const CBSet none;
    const CBSet some = MakeBSet({1, 7});
    const CBSet all = MakeBSet({1, 7, 5000});
    const CBSet wide = MakeBSet({1, 6, 7, 4999, 5000, 9000});
    struct Case {
        const char* what;
        CTokenList tokens;
        bool byNull, byNone, bySome, byAll, byWide;
    };
    // A list without a real token is admitted by each set, the null set included, since nothing is
    // left to be refused. With one real token a null set acts like an empty one and refuses.
    const std::vector<Case> cases = {
        {"no tokens", {}, true, true, true, true, true},
        {"only empty places", {nullptr, nullptr}, true, true, true, true, true},
        {"EOF and W", {eof, word}, false, false, true, true, true},
        {"W and a late token", {nullptr, word, late}, false, false, false, true, true},
        {"a token without a number", {word, unnumbered}, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        // The part is asked without a `Parse`, so the numbers have to come from the token list and
        // not from the search tree.
        const CMVLiteralScanner part(&c.tokens, false);
        // Twice each: the second answer comes from the gathered numbers.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(part.AdmittedBy(nullptr), c.byNull) << c.what;
            EXPECT_EQ(part.AdmittedBy(&none), c.byNone) << c.what;
            EXPECT_EQ(part.AdmittedBy(&some), c.bySome) << c.what;
            EXPECT_EQ(part.AdmittedBy(&all), c.byAll) << c.what;
            EXPECT_EQ(part.AdmittedBy(&wide), c.byWide) << c.what;
        }
    }
    EXPECT_TRUE(CMVLiteralScanner(nullptr, false).AdmittedBy(nullptr));
}

TEST(ScannerPartsTest, LiteralPartKnowsGrammarTokensAndTheLaterOfOneText)
{
    CTokenFactory f;
    CTokenList tokens{f.Bare(1, "EOF"), f.Literal(7, "First", "do"), f.Literal(8, "Second", "do"),
                      f.Literal(9, "Dots", "...")};
    CMVLiteralScanner part(&tokens, false);
    part.Parse();
    EXPECT_EQ(ScanFirst(part, "do"), 8) << "the later token of one text is recognised";
    EXPECT_EQ(ScanFirst(part, "..."), 9);
    EXPECT_EQ(ScanFirst(part, "DO"), 0) << "case regarded";
    CMVLiteralScanner folded(&tokens, true);
    folded.Parse();
    EXPECT_EQ(ScanFirst(folded, "DO"), 8);
    part.Parse();
    EXPECT_EQ(ScanFirst(part, "do"), 8) << "parsing again builds the same tree";
}

// `Parse` leaves the search tree to the part's first reading. Whatever
// comes between (a literal added at run time, a query, parsing again), the
// part answers as one whose tree was filled by `Parse` itself.
TEST(ScannerPartsTest, ALiteralPartFilledAtItsFirstReadingAnswersAsBefore)
{
    CTokenFactory f;
    CTokenList tokens{f.Bare(1, "EOF"), f.Literal(7, "First", "do"), f.Literal(8, "Second", "do"),
                      f.Literal(9, "Dots", "..."), f.Literal(10, "Done", "done")};
    const CToken* late = f.Literal(20, "Late", "do");
    const CToken* other = f.Literal(21, "Other", "x");
    struct SCase {
        const char* what;
        std::function<void(CMVLiteralScanner&)> between;     // after `Parse`, before the scans
        std::vector<std::pair<std::string, int32_t>> scans;  // text, token found (0: none)
    };
    // `don` finds 8 because the scan falls back from the unfinished `done` to the longest literal
    // that is complete, `do`. `..` has no complete literal to fall back to and gives 0.
    const SCase cases[] = {
        {"nothing",
         [](CMVLiteralScanner&) {},
         {{"do", 8}, {"done", 10}, {"don", 8}, {"...", 9}, {"..", 0}, {"x", 0}}},
        {"a literal added at run time replaces the listed one of its text",
         [&](CMVLiteralScanner& part) {
             // The tree is not yet filled from the list at this point, and still the added 20 has
             // to win over 8. Filling in the list after the addition would put 8 back.
             part.AddLiteral(late->GetPureLiteral(), late->GetSymbol());
             part.AddLiteral(other->GetPureLiteral(), other->GetSymbol());
         },
         {{"do", 20}, {"done", 10}, {"x", 21}, {"...", 9}}},
        {"parsing again drops what was added",
         [&](CMVLiteralScanner& part) {
             part.AddLiteral(late->GetPureLiteral(), late->GetSymbol());
             part.Parse();
         },
         {{"do", 8}, {"done", 10}}},
        {"a query fills the tree once",
         [](CMVLiteralScanner& part) {
             EXPECT_TRUE(part.Contains("do"));
             // `..` is only the beginning of `...` and a scan finds no token in it, yet `Contains`
             // answers true: a true answer does not promise a token.
             EXPECT_TRUE(part.Contains(".."));
             EXPECT_FALSE(part.Contains("x"));
         },
         {{"do", 8}, {"...", 9}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CMVLiteralScanner part(&tokens, false);
        part.Parse();
        c.between(part);
        for (const auto& [text, token] : c.scans) EXPECT_EQ(ScanFirst(part, text), token) << text;
    }
}

// Every `Parse` is a change the composed scanners see, filled or not: an
// automaton made before it is made again from the new list.
TEST(ScannerPartsTest, ParsingALiteralPartAgainIsSeenByTheComposedScanner)
{
    CTokenFactory f;
    CTokenList tokens{f.Literal(7, "IF", "if")};
    CMVLiteralScanner literal(&tokens, false);
    literal.Parse();
    const uint32_t parsed = literal.Generation();
    const CBSet admissible = MakeBSet({7, 8});
    CMVScanner scanner("s", &admissible);
    scanner.SetLiteralScanner(&literal);
    // Asking makes the scanner build its automaton, and that is the first reading of the part
    // since `Parse`. The generation must not move by it, as it stands for changes of the content.
    ASSERT_TRUE(scanner.AutomatonReadsTokens());
    EXPECT_EQ(literal.Generation(), parsed) << "filling the tree is no change";
    // The part keeps a pointer to the list, not a copy, so it picks up `FI` at the next `Parse`.
    // Changing the list alone tells the part nothing.
    tokens.push_back(f.Literal(8, "FI", "fi"));
    literal.Parse();
    EXPECT_NE(literal.Generation(), parsed);
    EXPECT_EQ(ScanFirst(literal, "fi"), 8);
    EXPECT_TRUE(scanner.AutomatonReadsTokens());
}

TEST(ScannerPartsTest, IgnorableRestByCharactersAndByPattern)
{
    CMVIgnoreScanner chars;
    chars.SetIgnoreChars(" \t");
    // The position is passed by reference and moved over what was ignored: two blanks are passed
    // and it stops at offset 2, even though the answer is false.
    const std::string rest = "  x";
    const char* position = rest.data();
    EXPECT_FALSE(chars.IsIgnorableRest(position, rest.data() + rest.size()));
    EXPECT_EQ(position, rest.data() + 2) << "left at the letter";
    const std::string blanks = " \t ";
    position = blanks.data();
    EXPECT_TRUE(chars.IsIgnorableRest(position, blanks.data() + blanks.size()));
    const char* end = rest.data() + rest.size();
    EXPECT_TRUE(chars.IsIgnorableRest(end, end)) << "at the end";

    CMVIgnoreScanner pattern;
    // Blanks, tabs and line ends are cut from both ends, while the blank inside `[ ]+` stays. The
    // added parentheses make `\A` hold for both alternatives; without them `#[a-z]*` would not be
    // bound to the start.
    pattern.SetIgnoreRegex("  \t[ ]+|#[a-z]*\r\n");
    EXPECT_EQ(pattern.GetIgnoreRegex(), "\\A([ ]+|#[a-z]*)") << "trimmed and anchored";
    pattern.Parse();
    const std::string comment = "#abc";
    position = comment.data();
    EXPECT_TRUE(pattern.IsIgnorableRest(position, comment.data() + comment.size()));
    EXPECT_EQ(position, comment.data()) << "a pattern does not move the position";
    // The pattern matches `#abc` and leaves ` x`, so the rest as a whole is not ignorable: the
    // match has to reach the end.
    const std::string more = "#abc x";
    position = more.data();
    EXPECT_FALSE(pattern.IsIgnorableRest(position, more.data() + more.size()));
    EXPECT_TRUE(pattern.IsIgnorableRest(end, end)) << "at the end";
}

TEST(ScannerPartsTest, PatternsThatDoNotCompileRaiseTheirPartsTokenError)
{
    CTokenFactory f;
    CToken* broken = f.Bare(7, "Broken");
    // The parts put a token's text between parentheses, so the stray `)` closes that group early
    // and leaves one too many, as in `(a))`.
    broken->SetRegexText("a)", false);  // as a pattern it does not compile
    struct Case {
        const char* what;
        std::function<void()> parse;
        const char* prefix;
    };
    CTokenList tokens{broken};
    CMVIgnoreScanner ignore;
    ignore.SetName("ignore");
    ignore.SetIgnoreRegex("[a");
    CMVRegexScanner regex(&tokens, false, false);
    CMVSkipScanner skip(&tokens, false, false, false, false);
    const std::vector<Case> cases = {
        {"ignore", [&] { ignore.Parse(); }, "Error in ignore scanner: "},
        {"regex", [&] { regex.Parse(); }, "Error in regex scanner: "},
        {"skip", [&] { skip.Parse(); }, "Error in SKIP scanner: "},
    };
    for (const auto& c : cases) {
        try {
            c.parse();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const CMVTokenError& e) {
            // `what()` is the same for all three parts; which part failed and why stands in
            // `GetString()`. `rfind` with start 0 looks at the beginning only, so the next check
            // tests that the text starts with the prefix.
            EXPECT_STREQ(e.what(), "Tokenerror") << c.what;
            EXPECT_EQ(e.GetString().rfind(c.prefix, 0), 0u) << c.what << ": " << e.GetString();
            EXPECT_GT(e.GetString().size(), std::string(c.prefix).size()) << "a detail follows";
            EXPECT_EQ(e.GetPage(), 25) << c.what;
        }
    }
    EXPECT_FALSE(ignore.HasPattern()) << "a failed parse leaves no pattern";
    EXPECT_FALSE(regex.HasPattern());
}

TEST(ScannerPartsTest, TokenInfoListsTheTokensOfTheSetInNameOrderAndCountsAll)
{
    CTokenFactory f;
    CTokenList tokens{f.Literal(9, "zeta", "z"), f.Literal(7, "alpha", "a"),
                      f.Literal(8, "mid", "m"), f.Bare(2, "EPS"), f.Literal(10, "out", "o")};
    const CBSet set = MakeBSet({2, 7, 9});
    CMVLiteralScanner literal(&tokens, false);
    // The count is added to, not set: 3 plus the five tokens of the list gives 8. `EPS` and the
    // tokens outside the set are counted though they are not listed.
    int count = 3;
    const std::string info = literal.GetTokenInfo(count, &set);
    EXPECT_EQ(count, 8);
    // The indices refer to the list as it was built, so listing in name order must leave `tokens`
    // itself unsorted. Each entry brings its own leading newline, and none follows the last.
    EXPECT_EQ(info, "\n" + tokens[1]->GetTokenInfo() + "\n" + tokens[0]->GetTokenInfo())
        << "EPS is reserved, mid and out lie outside the set";
    CMVRegexScanner regex(&tokens, false, true);
    count = 0;
    EXPECT_EQ(regex.GetTokenInfo(count, &set), info);
    EXPECT_EQ(count, 5);
}

TEST(ScannerPartsTest, DynamicScannerTakesPlaceholdersAndListsOneToken)
{
    CTokenFactory f;
    CToken* name = f.Bare(11, "NAME");
    CToken* other = f.Bare(12, "NAME");
    CTokenList tokens{name, other, f.Bare(13, "TYPE")};
    CMVDynamicScanner dynamic(&tokens, false);
    dynamic.Parse();
    // Three tokens give two placeholders, since they are kept by name. 12 loses its place in the
    // map to 11 but can still be listed, because `GetScannerInfo` goes by number.
    ASSERT_EQ(dynamic.GetPlaceholders().size(), 2u);
    EXPECT_EQ(dynamic.GetPlaceholders().at("NAME")->id, 11) << "the first of one name stays";
    EXPECT_EQ(dynamic.GetScannerInfo(12), "\n" + other->GetTokenInfo());
    EXPECT_EQ(dynamic.GetScannerInfo(99), "");
    // The text `Hans` is filed under the placeholder `TYPE` and then found as token 13. A name
    // without a placeholder is refused through the return value, with no error raised.
    EXPECT_TRUE(dynamic.AddToken("Hans", "TYPE", 0));
    EXPECT_FALSE(dynamic.AddToken("Hans", "UNKNOWN", 0));
    EXPECT_EQ(ScanFirst(dynamic, "Hans"), 13);
    dynamic.PushScope("s", 0);
    EXPECT_EQ(std::distance(dynamic.ScopesBegin(), dynamic.ScopesEnd()), 1);
    // A null list is treated as an empty one by parsing, the emptiness test and the listing.
    CMVDynamicScanner none(nullptr, true);
    none.Parse();
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.GetScannerInfo(11), "");
}

TEST(ScannerPartsTest, TheComposedScannerReadsEnginePartsByItsAutomaton)
{
    CTokenFactory f;
    CTokenList literals{f.Literal(7, "IF", "if")};
    CTokenList patterns{f.Regex(8, "ID", "[a-z]+")};
    CMVLiteralScanner literal(&literals, false);
    CMVRegexScanner regex(&patterns, false, false);
    CMVIgnoreScanner ignore;
    ignore.SetIgnoreRegex("[ ]+");
    // Each part is parsed on its own first. The scanner takes only pointers to the parts and to
    // the token set, so all of them have to outlive it.
    literal.Parse();
    regex.Parse();
    ignore.Parse();
    const CBSet tokens = MakeBSet({7, 8});
    CMVScanner scanner("s", &tokens);
    scanner.SetLiteralScanner(&literal);
    scanner.SetRegexScanner(&regex);
    scanner.SetIgnoreScanner(&ignore);
    EXPECT_TRUE(scanner.AutomatonReadsTokens());
    EXPECT_TRUE(scanner.AutomatonReadsPattern());
    EXPECT_TRUE(scanner.AutomatonReadsIgnored());
}
