/*
 * Checks CTokenLiteral, a token whose text is itself the pattern and is escaped only when a
 * scanner asks for it through EvalRegexText. Such a token is either built from plain text or
 * derived from a project token, whose escapes are resolved on the way, by the constructor or by
 * AssignRegexLiteral. The last test covers CFOFindLiteralText, which finds literal tokens by the
 * same plain text.
 */
#include "project/tokenliteral.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/whaterror.h"
#include "project/tokenskip.h"

namespace {

// A project token whose pattern the regex computation has set.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the order a token is declared in
std::unique_ptr<CToken> ProjectToken(const std::string& name, const std::string& definition,
                                     const std::string& pattern, bool literal)
{
    auto token = std::make_unique<CToken>(0, name, definition);
    token->SetRegexText(pattern, literal);
    return token;
}

// The two ways the compile store turns a project token into a literal token.
enum class EBuild {
    Constructor,
    Assign,
};

// The second way starts from an empty literal and fills it afterwards. Both lead to the same
// result except for trailing blanks, which have a test of their own.
std::unique_ptr<CTokenLiteral> LiteralOf(const CToken& token, EBuild build)
{
    if (build == EBuild::Constructor) return std::make_unique<CTokenLiteral>(token);
    auto literal = std::make_unique<CTokenLiteral>();
    literal->AssignRegexLiteral(token);
    return literal;
}

}  // namespace

TEST(TokenLiteralTest, APlainLiteralIsItsOwnPatternAndIsEscapedOnlyForScanners)
{
    struct SCase {
        const char* text;
        const char* evaluated;
    };
    // The plain text is returned by the getters as given. Only EvalRegexText escapes it, and the
    // word assertions depend on the plain characters at its ends: "x(" becomes "\<x\(", with an
    // assertion in front only.
    for (const SCase& c :
         {SCase{"while", "\\<while\\>"}, SCase{"++", "\\+\\+"}, SCase{"a.b", "\\<a\\.b\\>"},
          SCase{"x(", "\\<x\\("}, SCase{"\\", "\\\\"}}) {
        const CTokenLiteral literal(9, "kw", c.text);
        EXPECT_EQ(literal.GetText(), c.text);
        EXPECT_EQ(literal.GetRegexText(), c.text);
        EXPECT_EQ(literal.GetSym(), 9);
        EXPECT_TRUE(literal.IsLiteral());
        EXPECT_TRUE(literal.IsPureLiteral());
        EXPECT_FALSE(literal.IsRegexLiteral());
        EXPECT_TRUE(literal.HasRegexText());
        EXPECT_EQ(literal.GetPureLiteral(), c.text);
        EXPECT_EQ(literal.EvalRegexText(true, true), c.evaluated) << c.text;
        EXPECT_EQ(literal.GetClassName(), std::string("CToken"));
    }
    const CTokenLiteral empty(9, "kw", "");
    EXPECT_FALSE(empty.HasEvalRegexText());
    EXPECT_EQ(empty.EvalRegexText(true, true), "");
}

TEST(TokenLiteralTest, SetRegexTextThroughTheTokenIsRefusedAndChangesNothing)
{
    CTokenLiteral literal(9, "kw", "while");
    // The call goes through the base type, as code that handles tokens in general would make it. A
    // literal has to refuse it because its pattern and its text must stay the same.
    CToken& asToken = literal;
    try {
        asToken.SetRegexText("(a)", true);
        ADD_FAILURE() << "no error";
    } catch (const CWhatErrorInternal& error) {
        EXPECT_STREQ(error.what(), "Internal error : SetRegexText for literal");
    }
    EXPECT_EQ(literal.GetRegexText(), "while");
    EXPECT_EQ(literal.GetText(), "while");
    EXPECT_EQ(literal.EvalRegexText(true, true), "\\<while\\>");
}

TEST(TokenLiteralTest, ParsingCompilesNothingAndLeavesDynamicLiteralsUnparsed)
{
    for (bool wide : {false, true}) {
        // "a*" would match the empty text: a literal token is never compiled.
        CTokenLiteral literal(9, "kw", "a*");
        EXPECT_TRUE(literal.ParseToken(wide));
        EXPECT_TRUE(literal.IsParsed());
        EXPECT_EQ(literal.GetMatchCount(), 1);

        CTokenLiteral dynamic(9, "kw", "x");
        // A dynamic literal also answers true but keeps its parsed flag clear, so the result of
        // ParseToken does not imply IsParsed.
        dynamic.SetDynamic(true);
        EXPECT_TRUE(dynamic.ParseToken(wide));
        EXPECT_FALSE(dynamic.IsParsed());
        EXPECT_TRUE(dynamic.GetDynamic());
    }
}

TEST(TokenLiteralTest, ALiteralIsNeverContained)
{
    CTokenLiteral literal(9, "kw", "while");
    // The setter is accepted without an error but has no effect, so callers need not single out
    // literals first.
    literal.SetIsContained(true);
    EXPECT_FALSE(literal.IsContained());
}

TEST(TokenLiteralTest, InfoAndSymbolShowThePlainLiteral)
{
    CTokenLiteral literal(9, "kw", "++");
    EXPECT_EQ(literal.GetTokenInfo(), "kw             (  9 )         ++");
    const morva::symbol<char>* symbol = literal.GetSymbol();
    EXPECT_EQ(symbol->id, 9);
    EXPECT_TRUE(symbol->literal);
    EXPECT_STREQ(symbol->name, "kw");
    EXPECT_STREQ(symbol->text, "++");
    EXPECT_EQ(symbol->groups, 1);
}

TEST(TokenLiteralTest, TheLiteralOfAProjectTokenIsThePlainTextOfItsPattern)
{
    struct SCase {
        const char* definition;
        const char* pattern;
        const char* literal;
    };
    const SCase cases[] = {
        {"\\+\\+", "\\+\\+", "++"},
        {"while", "while", "while"},
        // The definition may hold what the pattern does not copy, or name
        // another token: the pattern is what made the token a literal.
        {"while   // keyword", "while", "while"},
        {"{KW}", "if", "if"},
        // Without a pattern the definition is the literal.
        {"a\\.b", "", "a.b"},
    };
    for (EBuild build : {EBuild::Constructor, EBuild::Assign}) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.definition);
            auto project = ProjectToken("Kw", c.definition, c.pattern, true);
            project->SetSym(14);
            project->SetOptions(2);
            project->SetIsSeparated(false);
            // The source is parsed so that the check below means something: the literal made from
            // it must start unparsed all the same.
            ASSERT_TRUE(project->ParseToken(false));
            std::unique_ptr<CTokenLiteral> literal = LiteralOf(*project, build);
            EXPECT_EQ(literal->GetText(), c.literal);
            EXPECT_EQ(literal->GetRegexText(), c.literal);
            EXPECT_EQ(literal->GetPureLiteral(), c.literal);
            EXPECT_EQ(literal->GetName(), "Kw");
            EXPECT_EQ(literal->GetSym(), 14);
            EXPECT_EQ(literal->GetOptions(), 2u);
            EXPECT_FALSE(literal->IsSeparated());
            EXPECT_FALSE(literal->IsParsed());
            // The literal flag is clear: the plain text gets escaped again.
            EXPECT_EQ(literal->EvalRegexText(false, false),
                      CTokenLiteral(0, "x", c.literal).EvalRegexText(false, false));
            // The search that picked the token finds its literal by the same text.
            EXPECT_EQ(CFOFindLiteralText(c.literal, true)(project.get()), *c.pattern != '\0');
            EXPECT_TRUE(CFOFindLiteralText(c.literal, true)(literal.get()));
        }
    }
}

TEST(TokenLiteralTest, TheConstructorDropsTrailingBlanksOfTheDefinitionAndAssignKeepsThem)
{
    // The pattern is an x and an escaped blank, so the plain text is "x ". The constructor trims
    // the definition to "x" but keeps the blank in the pattern; AssignRegexLiteral keeps it in
    // both. Matching relies on the pattern, so the blank is not lost there.
    auto project = ProjectToken("Sp", "x", "x\\ ", true);
    const CTokenLiteral constructed(*project);
    CTokenLiteral assigned;
    assigned.AssignRegexLiteral(*project);
    const std::string plain = project->GetPureLiteral();
    ASSERT_EQ(plain.back(), ' ');
    EXPECT_EQ(constructed.GetText(), plain.substr(0, plain.size() - 1));
    EXPECT_EQ(constructed.GetRegexText(), plain);
    EXPECT_EQ(assigned.GetText(), plain);
    EXPECT_EQ(assigned.GetRegexText(), plain);
}

TEST(TokenLiteralTest, ALiteralMadeFromALiteralKeepsItsText)
{
    const CTokenLiteral original(3, "bs", "\\n");
    // The base reference selects the constructor that takes a CToken instead of the copy
    // constructor. The text is a backslash and an n; resolving escapes once more would change it,
    // so a source that is already plain has to be taken over as it is.
    const CToken& asToken = original;
    CTokenLiteral constructed(asToken);
    CTokenLiteral assigned;
    assigned.AssignRegexLiteral(asToken);
    for (const CTokenLiteral* copy : {&constructed, &assigned}) {
        EXPECT_EQ(copy->GetText(), "\\n");
        EXPECT_EQ(copy->GetRegexText(), "\\n");
    }
}

TEST(TokenLiteralTest, FindLiteralTextMatchesLiteralsByTheirPlainText)
{
    std::map<std::string, CToken*> tokens;
    std::vector<std::unique_ptr<CToken>> owned;
    // The map holds bare pointers and the vector owns the tokens. The pointer is stored before the
    // move, which leaves the unique_ptr empty but the token at its address.
    const auto add = [&](std::unique_ptr<CToken> token) {
        tokens[token->GetName()] = token.get();
        owned.push_back(std::move(token));
    };
    add(std::make_unique<CTokenLiteral>(1, "lit", "while"));
    add(ProjectToken("kw", "while", "while", true));
    add(ProjectToken("regex", "[a-z]+", "[a-z]+", false));
    add(ProjectToken("nopattern", "while", "", true));
    // A skip token is not found even though its pattern is "while" and its literal flag is set.
    auto skip = std::make_unique<CTokenSkip>(3, "SKIP3");
    skip->SetRegexText("while", true);
    add(std::move(skip));
    add(ProjectToken("inc", "\\+\\+", "\\+\\+", true));

    struct SCase {
        const char* text;
        bool caseSensitive;
        std::vector<std::string> found;  // names, in map order
    };
    // The search text is plain too, so "++" finds the token with the pattern "\+\+" while the
    // escaped form finds nothing. The token named regex is no literal and stays out even when its
    // exact pattern is given. An empty text finds nothing, not even the literal whose pattern is
    // empty.
    const SCase cases[] = {
        {"WHILE", false, {"kw", "lit"}},
        {"WHILE", true, {}},
        {"while", true, {"kw", "lit"}},
        {"++", true, {"inc"}},
        {"\\+\\+", true, {}},
        {"[a-z]+", true, {}},
        {"", false, {}},
    };
    for (const SCase& c : cases) {
        const CFOFindLiteralText find(c.text, c.caseSensitive);
        std::vector<std::string> found;
        for (const auto& entry : tokens) {
            // The functor accepts a map entry, for use with standard algorithms over the map, as
            // well as a bare token pointer; both forms must agree.
            EXPECT_EQ(find(entry), find(entry.second)) << entry.first;
            if (find(entry)) found.push_back(entry.first);
        }
        EXPECT_EQ(found, c.found) << '"' << c.text << "\" case-sensitive " << c.caseSensitive;
    }
    // A null token is no match. The cast gives the argument the type of the pointer form.
    EXPECT_FALSE(CFOFindLiteralText("while", false)(static_cast<const CToken*>(nullptr)));
}
