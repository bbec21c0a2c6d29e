/*
 * Checks where a CTokenSkip answers differently from an ordinary token. It keeps its number and
 * name, but it reports several flags as unset even after they were set, and parsing succeeds
 * without looking at the pattern. The remaining tests cover the evaluated pattern, the symbol
 * record, the information line and the plain literal. Each test builds its own tokens, so none
 * depends on another.
 */
#include "project/tokenskip.h"

#include <gtest/gtest.h>

#include <string>

TEST(TokenSkipTest, ASkipTokenIsATokenOnlyByNumber)
{
    CTokenSkip skip(3, "SKIP3");
    // Both setters are accepted, yet the queries below still answer false.
    skip.SetIsContained(true);
    skip.SetDynamic(true);
    EXPECT_EQ(skip.GetSym(), 3);
    EXPECT_EQ(skip.GetName(), "SKIP3");
    EXPECT_EQ(skip.GetText(), "");
    EXPECT_TRUE(skip.IsSkip());
    EXPECT_FALSE(skip.IsLiteral());
    EXPECT_FALSE(skip.IsRegexLiteral());
    EXPECT_FALSE(skip.IsPureLiteral());
    EXPECT_FALSE(skip.IsContained());
    EXPECT_FALSE(skip.GetDynamic());
    EXPECT_FALSE(skip.HasRegexText());
    EXPECT_FALSE(skip.HasEvalRegexText());
    EXPECT_EQ(skip.EvalRegexText(true, true), "");
    EXPECT_EQ(skip.GetClassName(), std::string("CToken"));
    EXPECT_EQ(skip.GetClassVersion(), 2);
}

TEST(TokenSkipTest, ParsingCompilesNothingEvenForADynamicToken)
{
    for (bool wide : {false, true}) {
        CTokenSkip skip(3, "SKIP3");
        skip.SetRegexText("a*", false);  // would match the empty text
        skip.SetDynamic(true);
        EXPECT_TRUE(skip.ParseToken(wide));
        EXPECT_TRUE(skip.IsParsed());
        // The count stays 1 in the wide form as well, where counting a compiled pattern would give
        // one more.
        EXPECT_EQ(skip.GetMatchCount(), 1);
    }
}

TEST(TokenSkipTest, EvalRegexTextNeverEscapesAndAddsAssertionsOnlyToLiterals)
{
    struct SCase {
        const char* regex;
        const char* definition;
        bool literal;
        bool wordStart;
        bool wordEnd;
        const char* expected;
    };
    // Assertions need the literal flag and a letter or digit at that end. In "ab\w" the final w
    // belongs to an escape, so only the start gets one, and "++" gets none. The definition stands
    // in for an empty pattern only when the flag is set, as the last two rows show.
    const SCase cases[] = {
        {"a.b", "", false, true, true, "a.b"},      {"(x)+", "", false, true, true, "(x)+"},
        {"a.b", "", true, true, true, "\\<a.b\\>"}, {"ab\\w", "", true, true, true, "\\<ab\\w"},
        {"++", "", true, true, true, "++"},         {"", "abc", true, false, true, "abc\\>"},
        {"", "abc", false, true, true, ""},
    };
    for (const SCase& c : cases) {
        CTokenSkip skip(3, "SKIP3");
        skip.SetText(c.definition);
        skip.SetRegexText(c.regex, c.literal);
        EXPECT_EQ(skip.EvalRegexText(c.wordStart, c.wordEnd), c.expected)
            << '"' << c.regex << "\" literal " << c.literal;
    }
}

TEST(TokenSkipTest, TheSymbolRecordSaysMinusOneGroupEvenAfterParsing)
{
    CTokenSkip skip(3, "SKIP3");
    ASSERT_TRUE(skip.ParseToken(false));
    // Neither the literal flag nor the pattern reaches the record: its text is the definition,
    // which is empty here.
    skip.SetRegexText("x", true);
    const morva::symbol<char>* symbol = skip.GetSymbol();
    EXPECT_EQ(symbol->id, 3);
    EXPECT_FALSE(symbol->literal);
    EXPECT_STREQ(symbol->name, "SKIP3");
    EXPECT_STREQ(symbol->text, "");
    EXPECT_EQ(symbol->groups, -1);
}

TEST(TokenSkipTest, InfoAlwaysShowsThePattern)
{
    struct SCase {
        int32_t number;
        const char* name;
        const char* regex;
        bool literal;
        const char* expected;
    };
    // "SKIP7" is padded with ten blanks to 15 characters, while the last name has exactly 15 and
    // gets none. The number 1234 overflows its width of 3 and shifts the rest by one. The literal
    // pattern keeps its backslashes.
    for (const SCase& c :
         {SCase{7, "SKIP7", "", false, "SKIP7          (  7 )         "},
          SCase{7, "SKIP7", "\\+\\+", true, "SKIP7          (  7 )         \\+\\+"},
          SCase{1234, "ANY1234", "", false, "ANY1234        (1234 )         "},
          SCase{8, "SKIP_FIFTEEN_ch", "", false, "SKIP_FIFTEEN_ch(  8 )         "}}) {
        CTokenSkip skip(c.number, c.name);
        skip.SetRegexText(c.regex, c.literal);
        EXPECT_EQ(skip.GetTokenInfo(), c.expected);
    }
}

TEST(TokenSkipTest, PureLiteralResolvesEscapesOfThePatternOrElseOfTheDefinition)
{
    CTokenSkip skip(3, "SKIP3");
    EXPECT_EQ(skip.GetPureLiteral(), "");
    skip.SetText("a\\.b");
    EXPECT_EQ(skip.GetPureLiteral(), "a.b");
    // Once a pattern is set it takes precedence over the definition, whatever the literal flag
    // says.
    skip.SetRegexText("\\+\\+", false);
    EXPECT_EQ(skip.GetPureLiteral(), "++");
}
