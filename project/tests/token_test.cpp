/*
 * Checks the life of a CToken: it is built from a number, a name and a definition, gets a computed
 * pattern through SetRegexText, is checked by ParseToken and then matches text through Execute.
 * ParseToken records the group count and a parsed flag, and that flag holds off another check
 * until Reset. Faults in a pattern surface as CMVTokenError, with positions mapped back into the
 * definition through the part positions. Further tests cover copies, the symbol record, tracing
 * and storage, where the computed fields are left out.
 */
#include "project/token.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/regex.hpp>

#include "foundation/whaterror.h"
#include "persistence/classfactory.h"
#include "persistence/serreaderbinary.h"
#include "project/mvtokenerror.h"
#include "tests/support/log_capture.h"
#include "tests/support/mvp_writer.h"

namespace {

// A token whose pattern has been computed, as the project's regex
// computation leaves it.
CToken RegexToken(const std::string& pattern, bool literal = false)
{
    // One string serves as definition and as pattern. No part positions are added, so error
    // positions read 0 unless a test adds some.
    CToken token(0, "T", pattern);
    token.SetRegexText(pattern, literal);
    return token;
}

}  // namespace

TEST(TokenTest, ConstructorsStartUnparsedSeparatedWithDefaultFlags)
{
    const CToken plain;
    const CToken named(4, "EOF");
    const CToken digit(5, "Digit", "[0-9]");
    struct SCase {
        const CToken* token;
        int32_t number;
        const char* name;
        const char* text;
    };
    // The table holds pointers, so the constructed tokens themselves are examined and not copies
    // of them, which would bring the copy constructor into the test.
    for (const SCase& c : {SCase{&plain, 0, "", ""}, SCase{&named, 4, "EOF", ""},
                           SCase{&digit, 5, "Digit", "[0-9]"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.token->GetSym(), c.number);
        EXPECT_EQ(c.token->GetName(), c.name);
        EXPECT_EQ(c.token->GetText(), c.text);
        EXPECT_TRUE(c.token->IsSeparated());
        EXPECT_FALSE(c.token->IsLiteral());
        EXPECT_FALSE(c.token->IsParsed());
        EXPECT_FALSE(c.token->IsContained());
        EXPECT_FALSE(c.token->GetDynamic());
        EXPECT_FALSE(c.token->IsSkip());
        EXPECT_FALSE(c.token->IsPureLiteral());
        EXPECT_EQ(c.token->GetMatchCount(), 1);
        EXPECT_EQ(c.token->GetRegexFlags(), 0x300u);
        EXPECT_FALSE(c.token->HasRegexText());
        EXPECT_EQ(c.token->GetClassName(), std::string("CToken"));
        EXPECT_EQ(c.token->GetClassVersion(), 2);
    }
    // HasRegexText looks at the computed pattern alone, while HasEvalRegexText also counts a
    // definition. The digit token therefore answers false to the first and true to the second
    // before a pattern has been set.
    EXPECT_FALSE(plain.HasEvalRegexText());
    EXPECT_TRUE(digit.HasEvalRegexText());
}

TEST(TokenTest, IgnoreCaseSetsAndClearsOnlyTheIcaseBit)
{
    CToken token(5, "Digit", "[0-9]");
    token.SetIgnoreCase(true);
    EXPECT_EQ(token.GetRegexFlags(), 0x100300u);
    // Setting the flag a second time must leave it set. The bit is 0x100000, so 0x300 becomes
    // 0x100300; toggling it instead would bring back 0x300 here.
    token.SetIgnoreCase(true);
    EXPECT_EQ(token.GetRegexFlags(), 0x100300u);
    token.SetIgnoreCase(false);
    EXPECT_EQ(token.GetRegexFlags(), 0x300u);
}

TEST(TokenTest, SetTextDropsOnlyTrailingBlanksAndLineEnds)
{
    CToken token;
    // The blank, the tab and the line end at the back go, while the two leading blanks stay, since
    // only the tail is trimmed.
    token.SetText("  [a-z]+ \t\r\n");
    EXPECT_EQ(token.GetText(), "  [a-z]+");
    token.SetString(2, "x\n");  // the indexed access reaches the same setter
    EXPECT_EQ(token.GetText(), "x");
}

TEST(TokenTest, EvalRegexTextAddsWordAssertionsOnlyToLiterals)
{
    struct SCase {
        const char* regex;
        const char* definition;
        bool literal;
        bool wordStart;
        bool wordEnd;
        const char* expected;
    };
    // A word assertion is added on a side only if the token is a literal, the caller allows that
    // side and the pattern has a word character there. "while" gets both, and "\+\+" gets none
    // because it begins with a backslash and ends with a plus. "x\b" gets only the leading one:
    // its last letter belongs to an escape. A pattern that is not a literal comes back unchanged.
    const SCase cases[] = {
        {"while", "while", true, true, true, "\\<while\\>"},
        {"\\+\\+", "\\+\\+", true, true, true, "\\+\\+"},
        {"x\\b", "x\\b", true, true, true, "\\<x\\b"},
        {"a.b", "a.b", true, true, true, "\\<a.b\\>"},
        {"while", "while", true, false, true, "while\\>"},
        {"while", "while", true, true, false, "\\<while"},
        {"while", "while", false, true, true, "while"},
        {"x\\b", "x\\b", false, true, true, "x\\b"},
        {"[0-9]+", "[0-9]+", false, true, true, "[0-9]+"},
        {"", "", true, true, true, ""},
        {"", "", false, true, true, ""},
        // Without a pattern the definition stands in.
        {"", "abc", true, false, true, "abc\\>"},
        {"", "abc", false, true, true, ""},
    };
    for (const SCase& c : cases) {
        CToken token(1, "T", c.definition);
        token.SetRegexText(c.regex, c.literal);
        EXPECT_EQ(token.EvalRegexText(c.wordStart, c.wordEnd), c.expected)
            << '"' << c.regex << "\" literal " << c.literal;
    }
}

TEST(TokenTest, IsWordAtEndRefusesAnEscapedLastCharacter)
{
    struct SCase {
        const char* text;
        bool expected;
    };
    // "a\b" ends in a letter, but the backslash before it makes it an escape and not the end of a
    // word. The byte \xE9 does not count as a word character, and an empty text has no last
    // character to test.
    for (const SCase& c :
         {SCase{"ab", true}, SCase{"a", true}, SCase{"a9", true}, SCase{"a\\b", false},
          SCase{"\\b", false}, SCase{"a+", false}, SCase{"", false}, SCase{"a\xE9", false}}) {
        EXPECT_EQ(CToken::IsWordAtEnd(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(TokenTest, ParseTokenCountsTheGroupsOfAGoodPattern)
{
    struct SCase {
        const char* regex;
        bool literal;
        bool wide;
        int32_t count;
    };
    // The count includes the whole match, so a pattern without groups gives 1 and "(a)(b)" gives
    // 3. The wide check of "(a)" gives 3 where the narrow one gives 2, so counts from the two
    // modes must not be mixed.
    for (const SCase& c : {SCase{"(a)(b)", false, false, 3}, SCase{"(a)", false, false, 2},
                           SCase{"(a)", false, true, 3}, SCase{"[0-9]+", false, false, 1},
                           SCase{"while", true, false, 1}, SCase{"a|bc", false, false, 1}}) {
        CToken token = RegexToken(c.regex, c.literal);
        EXPECT_TRUE(token.ParseToken(c.wide)) << c.regex;
        EXPECT_TRUE(token.IsParsed()) << c.regex;
        EXPECT_EQ(token.GetMatchCount(), c.count) << c.regex << " wide " << c.wide;
    }
}

TEST(TokenTest, AParsedTokenIsNotCheckedAgainUntilReset)
{
    CToken token = RegexToken("(a)");
    token.SetSym(12);
    ASSERT_TRUE(token.ParseToken(false));
    // Changing the pattern does not clear the parsed flag. The next ParseToken returns true
    // without looking at the new pattern, and the count stays at 2 from "(a)".
    token.SetRegexText("(a)(b)(c)", false);
    EXPECT_TRUE(token.ParseToken(false));
    EXPECT_EQ(token.GetMatchCount(), 2);

    // Reset clears the parsed flag and the token number but keeps the pattern, so the next parse
    // counts the three new groups and the whole match, 4. The number has to be set again
    // afterwards.
    token.Reset();
    EXPECT_FALSE(token.IsParsed());
    EXPECT_EQ(token.GetSym(), 0);
    EXPECT_TRUE(token.ParseToken(false));
    EXPECT_EQ(token.GetMatchCount(), 4);
}

TEST(TokenTest, AFaultyPatternThrowsATokenErrorAndLeavesTheTokenUnparsed)
{
    struct SCase {
        const char* regex;
        int32_t id;
        int32_t position;  // without part positions every position reads 0
    };
    // The patterns "a*" and "" compile, yet they are refused with id 29 because they match the
    // empty text; a scanner could not advance on such a token. The other rows fail to compile,
    // each with its own message id.
    for (const SCase& c : {SCase{"a*", 29, 0}, SCase{"(a", 6, 0}, SCase{"[a", 9, 0},
                           SCase{"x**", 15, 0}, SCase{"a{2", 13, 0}, SCase{"", 29, 0}}) {
        SCOPED_TRACE(c.regex);
        CToken token = RegexToken("(a)");
        // A successful parse comes first so that the count is 2 before the fault. The checks after
        // the catch then show that a failed parse leaves this older count in place and does not
        // set the parsed flag.
        ASSERT_TRUE(token.ParseToken(false));
        token.Reset();
        token.SetRegexText(c.regex, false);
        try {
            token.ParseToken(false);
            ADD_FAILURE() << "no token error";
        } catch (const CMVTokenError& error) {
            EXPECT_EQ(error.IDS(), c.id);
            EXPECT_EQ(error.GetPage(), 1);
            EXPECT_EQ(error.GetField(), 2);
            EXPECT_EQ(error.GetPosition(), c.position);
            EXPECT_STREQ(error.GetRulename(), "T");
        }
        EXPECT_FALSE(token.IsParsed());
        EXPECT_EQ(token.GetMatchCount(), 2);
    }
}

TEST(TokenTest, TheWideCheckRefusesTheSamePatterns)
{
    // The wide path must report the same ids as the narrow one: 29 for a match of the empty text
    // and 6 for the unclosed group.
    CToken empty = RegexToken("a*");
    try {
        empty.ParseToken(true);
        ADD_FAILURE() << "no token error";
    } catch (const CMVTokenError& error) {
        EXPECT_EQ(error.IDS(), 29);
    }
    CToken open = RegexToken("(a");
    try {
        open.ParseToken(true);
        ADD_FAILURE() << "no token error";
    } catch (const CMVTokenError& error) {
        EXPECT_EQ(error.IDS(), 6);
    }
}

TEST(TokenTest, AnErrorPositionIsMappedThroughThePartPositions)
{
    // Boost places the unclosed bracket of "abc[" at offset 4.
    CToken token = RegexToken("abc[");
    // The part says that four characters of the pattern were taken from the definition at position
    // 5. The offset 4 is still inside the part, its end included, so the error lands at 5 + 4 = 9.
    token.AddPartPos(5, 4);
    try {
        token.ParseToken(false);
        ADD_FAILURE() << "no token error";
    } catch (const CMVTokenError& error) {
        EXPECT_EQ(error.IDS(), 9);
        EXPECT_EQ(error.GetPosition(), 9);
    }
}

TEST(TokenTest, ADynamicDefinitionMakesTheTokenDynamicWithoutParsingIt)
{
    // Blanks, tabs and line ends around the marker are ignored. ParseToken itself sets the dynamic
    // flag and replaces the pattern by a text made from the token name; it returns true although
    // the token stays unparsed, so the result alone does not tell that a pattern was checked.
    for (const char* definition : {" {DYNAMIC} ", "{DYNAMIC}", "\t{DYNAMIC}\r\n"}) {
        CToken token(3, "D", definition);
        EXPECT_TRUE(token.ParseToken(false)) << definition;
        EXPECT_TRUE(token.GetDynamic());
        EXPECT_EQ(token.GetRegexText(), "DYNAMIC : D");
        EXPECT_FALSE(token.IsParsed());
        // Once dynamic, it is never compiled, whatever its pattern says.
        token.SetRegexText("(", false);
        EXPECT_TRUE(token.ParseToken(false));
        EXPECT_TRUE(token.ParseToken(true));
    }
    // Text after the marker makes this an ordinary definition. It gets the pattern "a" because an
    // empty pattern would be refused for matching the empty text.
    CToken other(3, "D", "{DYNAMIC}x");
    other.SetRegexText("a", false);
    EXPECT_TRUE(other.ParseToken(false));
    EXPECT_FALSE(other.GetDynamic());
}

TEST(TokenTest, GetErrorPosWalksThePartsAndPointsIntoInsertedPiecesAtTheirStart)
{
    CToken token;
    // Without parts there is nothing to map, and any offset gives 0.
    EXPECT_EQ(token.GetErrorPos(0), 0);
    EXPECT_EQ(token.GetErrorPos(17), 0);
    // A part is a start in the definition and a length in the pattern; a negative length marks an
    // inserted piece. These parts cover 5, 10 and 3 pattern characters, 18 together.
    token.AddPartPos(0, 5);
    token.AddPartPos(5, -10);
    token.AddPartPos(15, 3);
    struct SCase {
        uint32_t position;
        int32_t expected;
    };
    // An offset on a border belongs to the part before it. Offset 3 lies in the first part and
    // gives 0 + 3. Offsets 6 to 15 fall into the inserted piece, which gives the single position
    // 6, one past its start 5. Offset 16 is one character into the last part, 15 + 1 = 16. Offset
    // 40 lies beyond the parts and is held at their end, 15 + 3 = 18.
    for (const SCase& c :
         {SCase{0, 0}, SCase{3, 3}, SCase{5, 5}, SCase{6, 6}, SCase{12, 6}, SCase{15, 6},
          SCase{16, 16}, SCase{17, 17}, SCase{18, 18}, SCase{40, 18}}) {
        EXPECT_EQ(token.GetErrorPos(c.position), c.expected) << c.position;
    }
    token.ClearPartPos();
    EXPECT_EQ(token.GetErrorPos(3), 0);
}

TEST(TokenTest, TokenInfoPadsTheNameAndRightAlignsTheNumber)
{
    struct SCase {
        const char* name;
        int32_t number;
        bool literal;
        const char* regex;
        const char* expected;
    };
    // The name is padded to 15 characters and a longer one is not cut, so the 16 letters push the
    // rest of the line to the right. The number has a width of 3, which 1234 likewise exceeds
    // without losing a digit.
    const SCase cases[] = {
        {"Digit", 8, false, "[0-9]+", "Digit          (  8 )         [0-9]+"},
        {"FifteenLetters_", 8, false, "x", "FifteenLetters_(  8 )         x"},
        {"SixteenLetters__", 8, false, "x", "SixteenLetters__(  8 )         x"},
        {"N", 1234, false, "x", "N              (1234 )         x"},
        // A regex literal is listed by the text it stands for.
        {"Inc", 9, true, "\\+\\+", "Inc            (  9 )         ++"},
    };
    for (const SCase& c : cases) {
        CToken token(c.number, c.name, c.regex);
        token.SetRegexText(c.regex, c.literal);
        EXPECT_EQ(token.GetTokenInfo(), c.expected);
    }
}

TEST(TokenTest, PureLiteralResolvesTheEscapesOfThePatternOrElseOfTheDefinition)
{
    struct SCase {
        const char* regex;
        const char* definition;
        const char* expected;
    };
    // The pattern goes before the definition: "PLUS" is ignored beside "\+\+", and the comment in
    // "while // kw" does not reach the literal. Only an empty pattern makes the definition count,
    // and its escapes are resolved too.
    for (const SCase& c : {SCase{"\\+\\+", "PLUS", "++"}, SCase{"", "a\\.b", "a.b"},
                           SCase{"while", "while // kw", "while"}, SCase{"", "", ""}}) {
        CToken token(1, "T", c.definition);
        token.SetRegexText(c.regex, true);
        EXPECT_EQ(token.GetPureLiteral(), c.expected) << c.regex;
    }
}

TEST(TokenTest, ACopyTakesTheComputedFieldsAndPartPositionsButIsUnparsed)
{
    CToken original(7, "Word", "(a)(b)");
    original.SetComment("c");
    original.SetCsqu("act");
    original.SetOptions(4);
    original.SetRegexText("(a)(b)", false);
    original.SetIsSeparated(false);
    original.SetIgnoreCase(true);
    original.SetIsContained(true);
    original.AddPartPos(10, 6);
    ASSERT_TRUE(original.ParseToken(false));

    CToken constructed(original);
    // This token starts with values of its own, so the loop also shows that assignment overwrites
    // them.
    CToken assigned(1, "Other", "x");
    assigned = original;
    for (const CToken* copy : {&constructed, &assigned}) {
        EXPECT_EQ(copy->GetName(), "Word");
        EXPECT_EQ(copy->GetText(), "(a)(b)");
        EXPECT_EQ(copy->GetComment(), "c");
        EXPECT_EQ(copy->GetCsqu(), "act");
        EXPECT_EQ(copy->GetOptions(), 4u);
        EXPECT_EQ(copy->GetRegexText(), "(a)(b)");
        EXPECT_EQ(copy->GetSym(), 7);
        EXPECT_FALSE(copy->IsSeparated());
        EXPECT_EQ(copy->GetRegexFlags(), 0x100300u);
        EXPECT_TRUE(copy->IsContained());
        EXPECT_EQ(copy->GetMatchCount(), 3);
        // The match count is copied but the parsed flag is not, so a copy is checked again on its
        // first ParseToken.
        EXPECT_FALSE(copy->IsParsed());
        EXPECT_EQ(copy->GetErrorPos(4), 14);
        // A token has its own symbol record. GetSymbol refills the record in place, so with a
        // shared one a call on the copy would change what users of the original see.
        EXPECT_NE(copy->GetSymbol(), original.GetSymbol());
    }
    // With part positions in a container, an assignment that emptied its target first would lose
    // them here; position 14 = 10 + 4 shows that they are still present.
    const CToken& alias = assigned;
    assigned = alias;  // self-assignment changes nothing
    EXPECT_EQ(assigned.GetName(), "Word");
    EXPECT_EQ(assigned.GetErrorPos(4), 14);
}

TEST(TokenTest, ATokenErrorOfACopyPointsIntoTheDefinition)
{
    // The compile store checks copies of the project's tokens: the error
    // position must survive the copy.
    CToken original = RegexToken("abc[");
    original.AddPartPos(5, 4);
    CToken constructed(original);
    CToken assigned;
    assigned = original;
    // Both ways of copying must carry the part at 5, giving 5 + 4 = 9; without it the position
    // would read 0.
    for (CToken* copy : {&constructed, &assigned}) {
        try {
            copy->ParseToken(false);
            ADD_FAILURE() << "no token error";
        } catch (const CMVTokenError& error) {
            EXPECT_EQ(error.GetPosition(), 9);
        }
    }
}

TEST(TokenTest, SymbolRecordIsRefilledFromTheTokenAtEveryCall)
{
    CToken token(11, "Num", "(1)(2)");
    token.SetRegexText("(1)(2)", false);
    const morva::symbol<char>* symbol = token.GetSymbol();
    EXPECT_EQ(symbol->id, 11);
    EXPECT_FALSE(symbol->literal);
    EXPECT_STREQ(symbol->name, "Num");
    EXPECT_STREQ(symbol->text, "(1)(2)");
    // Before a parse the group count is the initial match count, 1, although the pattern has two
    // groups.
    EXPECT_EQ(symbol->groups, 1);

    ASSERT_TRUE(token.ParseToken(false));
    token.SetSym(12);
    token.SetRegexText("x", true);
    token.SetName("Renamed");
    // The address stays the same and the call refreshes the contents, so a pointer obtained
    // earlier shows the new values as well. Code that needs the old ones must copy them first. The
    // groups remain 3 from the parse of "(1)(2)", since the new pattern "x" has not been parsed.
    EXPECT_EQ(token.GetSymbol(), symbol);
    EXPECT_EQ(symbol->id, 12);
    EXPECT_TRUE(symbol->literal);
    EXPECT_STREQ(symbol->name, "Renamed");
    EXPECT_EQ(symbol->groups, 3);
}

TEST(TokenTest, NamedLiteralsBeginWithAnUnderscoreAndANamelessTokenIsAnError)
{
    EXPECT_TRUE(CToken(1, "_semicolon").IsNamedLiteral());
    EXPECT_FALSE(CToken(1, "semi_colon").IsNamedLiteral());
    try {
        CToken().IsNamedLiteral();
        ADD_FAILURE() << "no error";
    } catch (const CWhatErrorInternal& error) {
        EXPECT_STREQ(error.what(), "Internal error : token has no name");
    }
}

TEST(TokenTest, LocalOptionsAreANonZeroOptionWord)
{
    CToken token(1, "T", "x");
    EXPECT_FALSE(token.HasLocalOptions());
    // Bit 31 is the highest of the 32-bit option word. A test for a value above zero on a signed
    // copy would miss it, so the word must be compared with zero.
    token.SetOption(31, true);
    EXPECT_TRUE(token.HasLocalOptions());
}

TEST(TokenTest, ExecuteAnswersTheNumberOnlyWhereTheMatchMayBegin)
{
    CToken token(6, "Word", "[a-z]+");
    token.SetRegexText("[a-z]+", false);
    struct SCase {
        const char* text;
        bool atStart;
        int32_t expected;
    };
    for (bool wide : {false, true}) {
        // The result is the token number on a match and 0 otherwise, so a token needs a nonzero
        // number for the two to differ. With atStart the match must begin at the first character:
        // "12abc" then fails, while a free search finds "abc" behind the digits. Both character
        // modes must agree.
        for (const SCase& c :
             {SCase{"abc", true, 6}, SCase{"abc", false, 0}, SCase{"12abc", true, 0},
              SCase{"12abc", false, 6}, SCase{"123", true, 0}, SCase{"123", false, 0}}) {
            const std::string text = c.text;
            boost::smatch matches;
            EXPECT_EQ(token.Execute(text.begin(), text.end(), matches, c.atStart, wide), c.expected)
                << c.text << " atStart " << c.atStart << " wide " << wide;
        }
    }
    // The match results hold iterators into this string, so it has to be a named object that
    // outlives them.
    const std::string text = "12abc";
    boost::smatch matches;
    ASSERT_EQ(token.Execute(text.begin(), text.end(), matches, false, false), 6);
    EXPECT_EQ(matches.str(0), "abc");

    // Execute compiles the pattern without a prior ParseToken, and here the Boost exception
    // arrives as it is, not turned into a CMVTokenError. Callers that skip the parse have to
    // expect this type.
    CToken faulty = RegexToken("(a");
    EXPECT_THROW(faulty.Execute(text.begin(), text.end(), matches, true, false),
                 boost::regex_error);
}

TEST(TokenTest, ParseStepsAreTracedAtTheMethodLevelAndAccessorsAtTheLowest)
{
    const auto contains = [](const std::vector<std::string>& lines, const char* name) {
        for (const std::string& line : lines) {
            if (line.find(name) != std::string::npos) return true;
        }
        return false;
    };
    CToken token = RegexToken("a");
    {
        // A lower trace level lets more through. At 49 the parse step is logged and at 50 it no
        // longer is, which fixes its level from both sides; the pattern accessor shows up only in
        // the run at 9. Each capture ends with its block, before the next one starts.
        CLogCapture capture(/*errorLog=*/false, /*traceLevel=*/49);
        token.ParseToken(false);
        EXPECT_TRUE(contains(capture.Lines(), "CToken::ParseToken"));
        EXPECT_FALSE(contains(capture.Lines(), "CToken::EvalRegexText"));
    }
    token.Reset();
    {
        CLogCapture capture(/*errorLog=*/false, /*traceLevel=*/50);
        token.ParseToken(false);
        EXPECT_FALSE(contains(capture.Lines(), "CToken::ParseToken"));
    }
    // Without Reset the token would count as parsed, and the call below would have no reason to
    // evaluate the pattern.
    token.Reset();
    CLogCapture capture(/*errorLog=*/false, /*traceLevel=*/9);
    token.ParseToken(true);
    // A wide parse is logged under a method name of its own, which does not contain the narrow
    // one.
    EXPECT_TRUE(contains(capture.Lines(), "CToken::ParseWToken"));
    EXPECT_TRUE(contains(capture.Lines(), "CToken::EvalRegexText"));
}

TEST(TokenTest, TheFactoryMakesTokensByTheirExactClassName)
{
    std::unique_ptr<CSerObject> made = dynamic::CreateObject("CToken");
    ASSERT_NE(made, nullptr);
    auto* token = dynamic_cast<CToken*>(made.get());
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->GetMatchCount(), 1);
    EXPECT_FALSE(dynamic::CreateObject("CTokens"));
    EXPECT_FALSE(dynamic::CreateObject("CToke"));
    EXPECT_FALSE(dynamic::CreateObject("ctoken"));
}

TEST(TokenTest, AStoredTokenIsItsElementPartOnly)
{
    const SElementFields fields{"Ident", "names", "[a-z]+ ", "{= act =}", "int n", "bool", 6};
    struct SCase {
        int16_t version;
        uint32_t options;  // the option word is stored above version 1 only
    };
    // The writer is given option word 6 in both cases; version 1 drops it, so the token reads 0,
    // and the position check shows that no byte is left over.
    for (const SCase& c : {SCase{2, 6}, SCase{1, 0}}) {
        SCOPED_TRACE(c.version);
        CMvpWriter w;
        w.Token(w.NewId(), fields, c.version);
        auto in = InputOf(w.Bytes());
        CSerReaderBinary reader(in);
        std::unique_ptr<CToken> token = readOwned<CToken>(reader, ENullRef::Refused);
        ASSERT_NE(token, nullptr);
        EXPECT_EQ(reader.getPosition(), static_cast<int64_t>(w.Size()));
        EXPECT_EQ(token->GetName(), "Ident");
        EXPECT_EQ(token->GetComment(), "names");
        EXPECT_EQ(token->GetText(), "[a-z]+ ");  // read as stored, not through SetText
        EXPECT_EQ(token->GetCsqu(), "{= act =}");
        EXPECT_EQ(token->GetParams(), "int n");
        EXPECT_EQ(token->GetReturntype(), "bool");
        EXPECT_EQ(token->GetOptions(), c.options);
        // From here on the values are those of a freshly constructed token. Pattern, number and
        // flags are not in the file and have to be computed again after loading.
        EXPECT_EQ(token->GetRegexText(), "");
        EXPECT_EQ(token->GetSym(), 0);
        EXPECT_EQ(token->GetMatchCount(), 1);
        EXPECT_EQ(token->GetRegexFlags(), 0x300u);
        EXPECT_TRUE(token->IsSeparated());
        EXPECT_FALSE(token->IsLiteral());
        EXPECT_FALSE(token->IsParsed());
        EXPECT_FALSE(token->GetDynamic());
        EXPECT_FALSE(token->IsContained());
    }
}

TEST(TokenTest, WritingATokenStoresNoComputedField)
{
    CToken token(9, "Ident", "[a-z]+");
    token.SetRegexText("[a-z]+", false);
    token.SetOptions(1);
    // Parsing first gives the token a pattern, a number and a parsed state that differ from the
    // defaults, so any of them reaching the file would make the bytes differ.
    ASSERT_TRUE(token.ParseToken(false));
    CMvpWriter tokenWriter;
    tokenWriter.Object(&token);
    CMvpWriter elementWriter;
    // Id 1 is the one a fresh writer gives its first object; the closing 1 is the option word.
    elementWriter.Token(1, {"Ident", "", "[a-z]+", "", "", "", 1});
    EXPECT_EQ(tokenWriter.Bytes(), elementWriter.Bytes());
}
