/*
 * Drives a CMVApplData database through its public interface: fresh state, version queries, token
 * map, text lookup, path fallback and Init. Every test builds its own database, so the one state
 * shared between tests is the instance counter of CCountedToken, which the tests that read it set
 * to zero first. Ownership is the main theme: a successful InsertToken hands the token to the
 * database, a refused one leaves it with the caller, and the counter shows which objects Clear, a
 * replacement or the destructor deleted.
 */
#include "project/mvappldata.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/whaterror.h"
#include "persistence/mvregexoptions.h"
#include "persistence/optionsenv.h"
#include "persistence/optionsprojectglobal.h"
#include "project/token.h"
#include "tests/support/options_dump.h"

namespace {

// A token that counts the living instances of its kind, to see what the
// database deletes.
class CCountedToken : public CToken {
public:
    // Only construction by name counts up, so the tests create their counted tokens this way and
    // no other.
    explicit CCountedToken(const std::string& name) : CToken(0, name) { ++s_alive; }
    // The override works because the base destructor is virtual: a delete through a CToken pointer
    // inside the database still reaches this decrement.
    ~CCountedToken() override { --s_alive; }
    static int s_alive;
};
// Lives as long as the test process, so a test that compares absolute counts has to reset it
// before it creates its first token.
int CCountedToken::s_alive = 0;

// Joins the keys in iteration order, so one string comparison checks both content and order. Keys
// "a" and "b" give "a b"; an empty database gives an empty string.
std::string TokenKeys(CMVApplData& database)
{
    std::string keys;
    for (auto it = database.GetTokensBegin(); it != database.GetTokensEnd(); ++it) {
        // The parentheses matter: + binds tighter than ?:, so without them the empty case would
        // append nothing and keys would stay empty for every token.
        keys += (keys.empty() ? "" : " ") + it->first;
    }
    return keys;
}

}  // namespace

TEST(MVApplDataTest, NewDatabaseIsEmptyWithItsThreeOptionObjects)
{
    CMVApplData database("/opt/host/morvane");
    EXPECT_TRUE(database.IsEmpty());
    EXPECT_FALSE(database.IsCommandlineProgram());
    EXPECT_EQ(database.GetProjectVersionString(), "???");
    // The version string and the three numbers below describe the same program version and have to
    // change together, along with the cases in ProgramVersionComparison.
    EXPECT_EQ(database.GetProgramVersionString(), "1.7.5");
    EXPECT_EQ(database.GetProductVersionMajor(), 1);
    EXPECT_EQ(database.GetProductVersionMinor(), 7);
    EXPECT_EQ(database.GetProductVersionRelease(), 5);
    // ASSERT rather than EXPECT, because the name checks below dereference these pointers.
    ASSERT_NE(database.GetTokenOptions(), nullptr);
    ASSERT_NE(database.GetProjectOptions(), nullptr);
    ASSERT_NE(database.GetEnvironmentOptions(), nullptr);
    EXPECT_EQ(database.GetTokenOptions()->GetName(), "TokenOptions");
    EXPECT_EQ(database.GetProjectOptions()->GetName(), "ProjectOptions");
    EXPECT_EQ(database.GetEnvironmentOptions()->GetName(), "EnvironmentOptions");
    EXPECT_STREQ(database.GetClassName(), "CMVApplData");
    EXPECT_EQ(database.GetClassVersion(), 4);
    EXPECT_EQ(database.GetProductionsBegin(), database.GetProductionsEnd());
    EXPECT_EQ(database.GetElementsBegin(), database.GetElementsEnd());
}

TEST(MVApplDataTest, ProgramVersionComparison)
{
    const CMVApplData database("");
    struct SCase {
        int32_t major, minor, release;
        bool newer;
    };
    // The cases surround the program version 1.7.5. The comparison is strict, so 1.7.5 itself
    // gives false. The leading numbers decide first: 1.6.9 counts as older although its release 9
    // is above 5, and 0.9.9 is older by its major number alone.
    for (const SCase& c : {SCase{1, 7, 5, false}, SCase{2, 0, 0, false}, SCase{1, 7, 4, true},
                           SCase{1, 6, 9, true}, SCase{1, 8, 0, false}, SCase{0, 9, 9, true}}) {
        EXPECT_EQ(database.ProgramIsNewerThanVersion(c.major, c.minor, c.release), c.newer)
            << c.major << "." << c.minor << "." << c.release;
    }
}

TEST(MVApplDataTest, ProjectVersionQueriesWithoutARecordThrowUnknownProjectVersion)
{
    const CMVApplData database("");
    // Lambdas without captures convert to plain function pointers, so queries with different
    // return types fit into one list. Their results are dropped, as only the exception matters.
    const std::vector<void (*)(const CMVApplData&)> queries = {
        [](const CMVApplData& d) { d.GetProjectVersionMajor(); },
        [](const CMVApplData& d) { d.GetProjectVersionMinor(); },
        [](const CMVApplData& d) { d.GetProjectVersionRelease(); },
        [](const CMVApplData& d) { d.ProjectIsNewerThanVersion(1, 0, 0); },
        [](const CMVApplData& d) { d.ProjectIsNewerThanProgram(); },
    };
    for (std::size_t i = 0; i < queries.size(); ++i) {
        try {
            queries[i](database);
            // Reached only when the query returned normally. The index in the message tells which
            // entry of the list it was.
            ADD_FAILURE() << "query " << i << " did not throw";
        } catch (const CWhatError& e) {
            EXPECT_STREQ(e.what(), "Unknown project version") << i;
        }
    }
}

TEST(MVApplDataTest, FindTokenIsExactInCaseAndKeysFollowTheNameOrder)
{
    CMVApplData database("");
    // Inserted in an order that differs from the expected one, so the result below can't come from
    // insertion order.
    for (const char* name : {"_hidden", "b", "Abc", "abc", "B"}) {
        ASSERT_TRUE(database.InsertToken(new CToken(0, name), /*replace=*/false)) << name;
    }
    // Letters are ordered without regard to case first, and upper case goes before lower case on a
    // tie. Plain byte order would give "Abc B _hidden abc b" instead.
    EXPECT_EQ(TokenKeys(database), "Abc abc B b _hidden");
    EXPECT_EQ(database.FindToken("Abc")->GetName(), "Abc");
    EXPECT_EQ(database.FindToken("abc")->GetName(), "abc");
    // Although the order puts "Abc" and "abc" side by side, case still separates keys: a spelling
    // that was not inserted finds nothing.
    EXPECT_EQ(database.FindToken("ABC"), nullptr);
    EXPECT_EQ(database.FindToken("hidden"), nullptr);
    // Productions, elements and test scripts are looked up apart from tokens, so a token name does
    // not show up there.
    EXPECT_EQ(database.FindProduction("Abc"), nullptr);
    EXPECT_EQ(database.FindElement("Abc"), nullptr);
    EXPECT_EQ(database.FindTestScript("Abc"), nullptr);
    EXPECT_FALSE(database.IsEmpty());
}

TEST(MVApplDataTest, InsertTokenEmptyNameKeepOrReplace)
{
    CMVApplData database("");
    CCountedToken::s_alive = 0;
    {
        // An empty name: nothing stored, the caller keeps the token.
        CCountedToken unnamed("");
        // The token is on the stack, so a database that stored it would later delete memory that
        // never came from new. The refusal holds even with replace set.
        EXPECT_FALSE(database.InsertToken(&unnamed, /*replace=*/true));
        EXPECT_TRUE(database.IsEmpty());
    }
    // The raw pointer is kept to compare addresses later; after the insertion the database owns
    // the object.
    auto* first = new CCountedToken("T");
    ASSERT_TRUE(database.InsertToken(first, /*replace=*/false));
    // Present, no replace: false, the stored token stays, the caller keeps its own.
    auto second = std::make_unique<CCountedToken>("T");
    // Passes get() and not release(), since a refused insertion leaves ownership with the
    // unique_ptr.
    EXPECT_FALSE(database.InsertToken(second.get(), /*replace=*/false));
    EXPECT_EQ(database.FindToken("T"), first);
    EXPECT_EQ(CCountedToken::s_alive, 2);
    // Inserting the stored token again with replace keeps it alive.
    EXPECT_TRUE(database.InsertToken(first, /*replace=*/true));
    // Replacing a token by itself must not delete it, or the map would keep a dangling pointer.
    // The count stays at 2: the stored token and the one held by second.
    EXPECT_EQ(database.FindToken("T"), first);
    EXPECT_EQ(CCountedToken::s_alive, 2);
    // Present, replace: true, the former token is deleted.
    EXPECT_TRUE(database.InsertToken(second.release(), /*replace=*/true));
    // The object behind first is gone by now, so its address may be compared but not dereferenced.
    EXPECT_NE(database.FindToken("T"), first);
    EXPECT_EQ(CCountedToken::s_alive, 1);
    database.Clear(/*keepObjects=*/false);
    EXPECT_EQ(CCountedToken::s_alive, 0);
}

TEST(MVApplDataTest, ClearKeepingObjectsLeavesThemToTheCaller)
{
    CCountedToken::s_alive = 0;
    // From the insertion until Clear with keepObjects, both this pointer and the database refer to
    // the token. Clear has to come before the database ends, or the token would be deleted twice.
    auto held = std::make_unique<CCountedToken>("kept");
    {
        CMVApplData database("");
        ASSERT_TRUE(database.InsertToken(held.get(), /*replace=*/false));
        database.Clear(/*keepObjects=*/true);
        EXPECT_TRUE(database.IsEmpty());
        EXPECT_EQ(database.FindToken("kept"), nullptr);
        ASSERT_TRUE(database.InsertToken(new CCountedToken("owned"), /*replace=*/false));
    }  // the destructor deletes what the maps still hold, nothing else
    // Two tokens were created and "owned" went with the database, which leaves the one in held.
    EXPECT_EQ(CCountedToken::s_alive, 1);
    EXPECT_EQ(held->GetName(), "kept");
}

TEST(MVApplDataTest, ClearDeletesObjectsAndKeepsOptions)
{
    CCountedToken::s_alive = 0;
    CMVApplData database("");
    // Set before Clear and read back after it, to show that clearing empties the maps but not the
    // option objects.
    database.GetProjectOptions()->SetFromString("ProjectOptions", "Mark", "kept", "");
    ASSERT_TRUE(database.InsertToken(new CCountedToken("a"), /*replace=*/false));
    ASSERT_TRUE(database.InsertToken(new CCountedToken("b"), /*replace=*/false));
    database.Clear(/*keepObjects=*/false);
    EXPECT_EQ(CCountedToken::s_alive, 0);
    EXPECT_TRUE(database.IsEmpty());
    EXPECT_EQ(database.GetProjectOptions()->GetAsString("ProjectOptions", "Mark"), "kept");
}

TEST(MVApplDataTest, FindTokenToTextTakesTheFirstLiteralTokenInNameOrder)
{
    CMVApplData database("");
    // The ASSERT inside returns from the lambda only, not from the test, and it needs a lambda
    // that returns nothing.
    auto add = [&](const char* name, const char* regex, bool literal) {
        auto* token = new CToken(0, name, regex);
        token->SetRegexText(regex, literal);
        ASSERT_TRUE(database.InsertToken(token, /*replace=*/false));
    };
    add("Word", "[a-z]+", false);
    // Plus2 and Plus1 both stand for the text "+". Plus2 goes in first, so finding Plus1 shows
    // that name order decides.
    add("Plus2", "\\+", true);
    add("Plus1", "\\+", true);
    add("Begin", "BEGIN", true);
    struct SCase {
        const char* text;
        bool caseSensitive;
        const char* found;  // null: none
    };
    // The text "abc" would match the regex of Word, but Word is not literal and is passed over, so
    // the result is null. "begin" finds Begin only when case is ignored.
    for (const SCase& c :
         {SCase{"+", true, "Plus1"}, SCase{"BEGIN", true, "Begin"}, SCase{"begin", true, nullptr},
          SCase{"begin", false, "Begin"}, SCase{"abc", false, nullptr}}) {
        const CToken* token = database.FindTokenToText(c.text, c.caseSensitive);
        if (c.found == nullptr) {
            EXPECT_EQ(token, nullptr) << c.text;
        } else {
            ASSERT_NE(token, nullptr) << c.text;
            EXPECT_EQ(token->GetName(), c.found) << c.text;
        }
    }
}

TEST(MVApplDataTest, ProjectPathFallsBackToTheEnvironmentOnlyWhenEmpty)
{
    CMVApplData database("");
    EXPECT_EQ(database.GetProjectPath(), "");
    database.GetEnvironmentOptions()->SetFromString("PATH", "Projects", "/home/u/projects", "");
    EXPECT_EQ(database.GetProjectPath(), "/home/u/projects");
    // The environment path is still set here, so the check below shows that the project's own path
    // takes precedence.
    database.GetProjectOptions()->SetProjectPath("/work/demo");
    database.GetProjectOptions()->SetProjectName("demo");
    EXPECT_EQ(database.GetProjectPath(), "/work/demo");
    EXPECT_EQ(database.GetProjectName(), "demo");
}

TEST(MVApplDataTest, InitGivesTheProjectOptionsTheirDefaultsAndKeepsTheEnvironment)
{
    CMVApplData database("");
    // A freshly built object serves as the yardstick, so the test needs no list of default values.
    const COptionsProjectGlobal defaults("ProjectOptions");
    const std::string environment = DumpOptions(*database.GetEnvironmentOptions());
    database.GetProjectOptions()->SetMaxStackSize("7");
    database.GetProjectOptions()->SetCaseSensitive(false);
    database.GetEnvironmentOptions()->SetFromString("PATH", "Projects", "/p", "");
    const std::string changedEnvironment = DumpOptions(*database.GetEnvironmentOptions());
    // Makes sure the changes show up in the dump; otherwise the comparison after Init would hold
    // even if Init did nothing.
    ASSERT_NE(DumpOptions(*database.GetProjectOptions()), DumpOptions(defaults));
    database.Init();
    EXPECT_EQ(DumpOptions(*database.GetProjectOptions()), DumpOptions(defaults));
    EXPECT_TRUE(database.GetProjectOptions()->GetCaseSensitive());
    EXPECT_EQ(DumpOptions(*database.GetEnvironmentOptions()), changedEnvironment);
    // Guards the check above in the same way: had the dump missed the new path, equal dumps would
    // prove nothing about the environment.
    EXPECT_NE(changedEnvironment, environment);
}

TEST(MVApplDataTest, CommandLineFlagIsKept)
{
    CMVApplData database("");
    // Starts with true because a new database already reports false.
    database.SetIsCommandlineProgram(true);
    EXPECT_TRUE(database.IsCommandlineProgram());
    database.SetIsCommandlineProgram(false);
    EXPECT_FALSE(database.IsCommandlineProgram());
}
