/*
 * Checks a scanner whose literals are added and dropped at run time, each tied to a placeholder
 * token, a level and, if wanted, a scope. A small subclass declares the placeholders, and its
 * ScanText scans one input and returns the match as text: "lit PLACE @0+5" is a literal match of
 * PLACE at offset 0 with length 5, "-" is no match. Tests change tokens, scopes or levels and scan
 * again, so the expectations depend on the order of the lines before them.
 */
#include "runtime/dynamicscanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/tests/runtime_fixture.h"

using namespace morva;
using morva_test::Dump;
using morva_test::LookupTestSymbol;
using morva_test::Match;

namespace {

// Declares the placeholders PLACE (18) and OTHER (20), as the engine's
// subclass declares the project's dynamic tokens.
class Dynamic : public CMV_DynamicScanner<char> {
public:
    explicit Dynamic(bool declare = true) : CMV_DynamicScanner<char>(false)
    {
        if (!declare) return;
        m_placeholders["PLACE"] = LookupTestSymbol(18);
        m_placeholders["OTHER"] = LookupTestSymbol(20);
    }

    std::string ScanText(const char* input)
    {
        // A new match for each scan, since a match already held can influence whether a literal
        // replaces it.
        Match m;
        m.Reset(input);
        Scan(m, input + std::strlen(input), false);
        return Dump(m, input);
    }

    std::vector<std::string> Scopes() const { return {ScopesBegin(), ScopesEnd()}; }
};

}  // namespace

TEST(DynamicScannerTest, LiteralsOnLevelsAreForgottenWithTheirLevel)
{
    Dynamic scanner;
    EXPECT_TRUE(scanner.AddToken("alpha", "PLACE", 0));
    EXPECT_TRUE(scanner.AddToken("beta", "OTHER", 1));
    // An undeclared placeholder is refused by the return value, not by an exception, and "gamma"
    // stays unknown to the scan below.
    EXPECT_FALSE(scanner.AddToken("gamma", "UNDECLARED", 0));
    EXPECT_EQ(scanner.ScanText("alpha"), "lit PLACE @0+5");
    EXPECT_EQ(scanner.ScanText("beta;"), "lit OTHER @0+4");
    EXPECT_EQ(scanner.ScanText("gamma"), "-");

    scanner.DeleteLevels(1);
    EXPECT_EQ(scanner.ScanText("beta;"), "-");
    EXPECT_EQ(scanner.ScanText("alpha"), "lit PLACE @0+5");
    scanner.DeleteLevels(0);  // level 0 is never deleted
    EXPECT_EQ(scanner.ScanText("alpha"), "lit PLACE @0+5");
}

TEST(DynamicScannerTest, DeeperLevelsDoNotRepeatWhatLevelZeroKnows)
{
    Dynamic scanner;
    ASSERT_TRUE(scanner.AddToken("alphabet", "PLACE", 0));
    // True does not mean that the literal was stored: level 0 knows "alphabet", so the scan below
    // still reports PLACE, not OTHER.
    EXPECT_TRUE(scanner.AddToken("alphabet", "OTHER", 2));
    EXPECT_TRUE(scanner.AddToken("alpha", "OTHER", 2));  // a beginning of a known literal
    EXPECT_EQ(scanner.ScanText("alphabet"), "lit PLACE @0+8");
    EXPECT_EQ(scanner.ScanText("alpha"), "-");
    EXPECT_TRUE(scanner.AddToken("delta", "OTHER", 2));
    EXPECT_EQ(scanner.ScanText("delta"), "lit OTHER @0+5");
    scanner.DeleteLevels(2);
    EXPECT_EQ(scanner.ScanText("delta"), "-");
}

TEST(DynamicScannerTest, NewestScopeWinsWhateverTheLength)
{
    Dynamic scanner;
    // All three literals begin the input "abcd", with lengths 2, 3 and 4, so the reported length
    // tells which one won.
    scanner.AddToken("ab", "PLACE", "outer", 0);
    scanner.AddToken("abc", "OTHER", "inner", 0);
    scanner.AddToken("abcd", "PLACE", 0);                   // unscoped
    EXPECT_EQ(scanner.ScanText("abcd"), "lit PLACE @0+4");  // no active scope

    // "outer" is pushed last and so is the newest; its "ab" of length 2 then beats both "abc" and
    // the unscoped "abcd".
    scanner.PushScope("inner", 0);
    scanner.PushScope("outer", 0);
    EXPECT_EQ(scanner.ScanText("abcd"), "lit PLACE @0+2");
    EXPECT_EQ(scanner.SuccessScopeStr(), "outer");
    EXPECT_EQ(scanner.ScopeStr(), "outer");
    EXPECT_EQ(scanner.Scopes(), (std::vector<std::string>{"outer", "inner"}));

    scanner.PopScope(0);
    EXPECT_EQ(scanner.ScanText("abcd"), "lit OTHER @0+3");
    EXPECT_EQ(scanner.SuccessScopeStr(), "inner");

    scanner.PushScope("", 0);  // an empty newest scope hides every scoped literal
    EXPECT_EQ(scanner.ScanText("abcd"), "lit PLACE @0+4");
    EXPECT_EQ(scanner.SuccessScopeStr(), "");
}

TEST(DynamicScannerTest, ScopesPerLevel)
{
    Dynamic scanner;
    scanner.PopScope(0);  // nothing to pop
    EXPECT_EQ(scanner.ScopeStr(), "");
    scanner.PushScope("a", 0);
    scanner.PushScope("b", 1);  // level 1 starts with a copy of level 0's scopes
    EXPECT_EQ(scanner.Scopes(), (std::vector<std::string>{"b", "a"}));
    // Pops "b" from level 1 only; the "a" still listed is the copy made by the push, and after
    // DeleteLevels(1) it is level 0's own.
    scanner.PopScope(1);
    EXPECT_EQ(scanner.Scopes(), (std::vector<std::string>{"a"}));
    scanner.DeleteLevels(1);
    EXPECT_EQ(scanner.Scopes(), (std::vector<std::string>{"a"}));
    scanner.ClearScopes(0);
    EXPECT_EQ(scanner.ScopeStr(), "");
}

TEST(DynamicScannerTest, ClearTokensKeepsActiveScopes)
{
    Dynamic scanner;
    scanner.AddToken("x1", "PLACE", "s", 0);
    scanner.AddToken("y1", "PLACE", "t", 0);
    scanner.AddToken("z1", "OTHER", 0);
    scanner.PushScope("t", 0);
    scanner.PushScope("s", 0);

    scanner.ClearTokens("s", 0);
    EXPECT_EQ(scanner.ScanText("x1"), "-");
    // The newest scope "s" has no literals left, so the search goes on to the older active scope
    // "t".
    EXPECT_EQ(scanner.ScanText("y1"), "lit PLACE @0+2");

    // An empty scope name clears the whole level, scoped "y1" and unscoped "z1" alike, but leaves
    // the pushed scopes active.
    scanner.ClearTokens("", 0);
    EXPECT_EQ(scanner.ScanText("y1"), "-");
    EXPECT_EQ(scanner.ScanText("z1"), "-");
    EXPECT_EQ(scanner.ScopeStr(), "s");
    scanner.ClearTokens("", 3);  // a level that does not exist: nothing happens
    EXPECT_TRUE(scanner.AddToken("z1", "OTHER", 0));
    EXPECT_EQ(scanner.ScanText("z1"), "lit OTHER @0+2");
}

TEST(DynamicScannerTest, WithoutPlaceholdersNothingIsAddedOrFound)
{
    Dynamic scanner(false);
    // "PLACE" is an ordinary undeclared name here because the constructor skipped the
    // declarations.
    EXPECT_FALSE(scanner.AddToken("x", "PLACE", 0));
    EXPECT_EQ(scanner.ScanText("x"), "-");
}

TEST(DynamicScannerTest, EmptyLiteralThrowsTheTreeMessage)
{
    Dynamic scanner;
    // The placeholder is declared, so the exception comes from the empty literal and not from a
    // failed lookup, which would return false.
    EXPECT_THROW(scanner.AddToken("", "PLACE", 0), CMV_Message);
}
