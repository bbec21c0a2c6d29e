/*
 * Feeds stored project files to the project database and checks what its maps and options hold
 * afterwards, or which error comes back. A test describes a file by its fields, the writer turns
 * that into bytes, and Read passes them to SerRead and answers with the error text or an empty
 * string. Dump and Option then turn the database into short strings that are compared whole. Other
 * tests write the records one by one or cut a finished file to get broken input. Such reads are
 * expected to leave the database empty.
 */
#include "project/mvappldata.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/whaterror.h"
#include "grammar/production_link.h"
#include "persistence/optionsprojectglobal.h"
#include "persistence/serreaderbinary.h"
#include "project/elementscript.h"
#include "project/testscript.h"
#include "project/token.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/options_dump.h"
#include "tests/support/recording_defaults.h"

namespace {

constexpr const char* kSection = "ProjectOptions";
// Compared character by character with the database's message, so wording, blanks and line break
// must agree with it exactly. The tests append the project version and the cause.
constexpr const char* kObsolete =
    "Propably the version of the Morvane is obsolete. \nThe version of the project is: ";

// The notation parsers' defaults that the database hands on, recorded for
// one test instead of reaching the process-wide parsers.
struct SRecordedParsers {
    // Stands before the registration that is given a reference to it, so it is built first and
    // destroyed last.
    CRecordingDefaults defaults;
    const CNotationDefaultsRegistration registration{defaults};
};

// Reads `bytes` into `database`; answers "" or the error's text.
std::string Read(CMVApplData& database, const std::string& bytes)
{
    // The text of a CWhatError becomes the answer. An exception of another type passes through and
    // fails the test, so comparing the text also proves the type of the error.
    auto in = InputOf(bytes);
    CSerReaderBinary reader(in);
    try {
        database.SerRead(reader);
    } catch (const CWhatError& e) {
        return e.what();
    }
    return "";
}

std::string Read(CMVApplData& database, const SProjectFile& file)
{
    return Read(database, CMvpWriter().ProjectFile(file).Bytes());
}

// One map as "key=name" entries ("key" alone when the two agree).
template <class Iterator>
std::string Entries(Iterator first, Iterator last)
{
    // A key that differs from the name of its object shows both, as in "expr=Expr". A dump without
    // an equals sign therefore tells that each key agrees with its name.
    std::string dump;
    for (; first != last; ++first) {
        const std::string name = first->second->GetName();
        dump += (dump.empty() ? "" : " ") + first->first + (name == first->first ? "" : "=" + name);
    }
    return dump;
}

// "T[tokens] P[productions] E[elements]", each in map order.
std::string Dump(CMVApplData& database)
{
    // Test scripts have no part in this string; tests look them up with FindTestScript.
    return "T[" + Entries(database.GetTokensBegin(), database.GetTokensEnd()) + "] P[" +
           Entries(database.GetProductionsBegin(), database.GetProductionsEnd()) + "] E[" +
           Entries(database.GetElementsBegin(), database.GetElementsEnd()) + "]";
}

// Serves tokens, elements and test scripts alike. Fields that are not set here keep the defaults
// of the record. Key and name are separate parameters because a file can store an object under a
// key that is not its name.
SProjectElement Element(const std::string& key, const std::string& name,
                        const std::string& text = "")
{
    SProjectElement entry;
    entry.key = key;
    entry.fields.name = name;
    entry.fields.text = text;
    return entry;
}

// A production holds the element fields one level deeper, so it needs a record type and a helper
// of its own.
SProjectHead Head(const std::string& key, const std::string& name, const std::string& text = "")
{
    SProjectHead entry;
    entry.key = key;
    entry.fields.element.name = name;
    entry.fields.element.text = text;
    return entry;
}

SProjectFile FileOf(int32_t major, int32_t minor, int32_t release)
{
    SProjectFile file;
    file.version = SVersionRecord::Of(major, minor, release);
    // A test that assigns options replaces this list as a whole, and TestAllLiterals is then
    // absent unless the test names it again.
    file.options = {{kSection, {{"TestAllLiterals", "1", ""}}}};
    return file;
}

std::string Option(const CMVApplData& database, const std::string& key)
{
    const COptionsProjectGlobal& options = *database.GetProjectOptions();
    // The marker keeps a missing key apart from a key with an empty value. The migration test
    // relies on this when it expects keys to be gone.
    return options.Exists(kSection, key) ? options.GetAsString(kSection, key) : "<absent>";
}

}  // namespace

TEST(MVApplDataReadTest, AWholeFileFillsEveryMap)
{
    SRecordedParsers parsers;
    SProjectFile file = FileOf(1, 7, 5);
    file.databaseName = "Demo";
    file.tokens = {Element("Num", "Num", "[0-9]+"), Element("Plus", "Plus", "\\+")};
    file.productions = {Head("Expr", "Expr", "Num {Plus Num}")};
    file.elements = {Element("count", "count", "0")};
    file.testScripts = {Element("smoke", "smoke", "1+2")};
    CMVApplData database("");
    ASSERT_EQ(Read(database, file), "");
    EXPECT_EQ(Dump(database), "T[Num Plus] P[Expr] E[count]");
    EXPECT_EQ(database.GetName(), "Demo");
    EXPECT_EQ(database.GetProjectVersionString(), "1.7.5");
    EXPECT_EQ(database.FindToken("Num")->GetText(), "[0-9]+");
    EXPECT_EQ(database.FindProduction("Expr")->GetText(), "Num {Plus Num}");
    EXPECT_EQ(database.FindElement("count")->GetText(), "0");
    ASSERT_NE(database.FindTestScript("smoke"), nullptr);
    EXPECT_EQ(database.FindTestScript("smoke")->GetText(), "1+2");
    EXPECT_EQ(Option(database, "TestAllLiterals"), "1");
}

TEST(MVApplDataReadTest, OnlyVersionOneTwoThreeHasTheLiteralTokenMap)
{
    SRecordedParsers parsers;
    struct SCase {
        int32_t release;
        const char* dump;
    };
    // The literal tokens are filled in for each release, yet PLUS arrives with release 3 alone.
    // The neighbours 2 and 4 show that this is an exact match and not a lower or upper limit. X is
    // in both maps: the text from the token map stays, and the literal one is dropped.
    for (const SCase& c :
         {SCase{2, "T[X] P[S] E[]"}, SCase{3, "T[PLUS X] P[S] E[]"}, SCase{4, "T[X] P[S] E[]"}}) {
        SProjectFile file = FileOf(1, 2, c.release);
        file.tokens = {Element("X", "X", "from the token map")};
        file.literalTokens = {Element("PLUS", "PLUS", "\\+"), Element("X", "X", "literal")};
        file.productions = {Head("S", "S", "X")};
        CMVApplData database("");
        ASSERT_EQ(Read(database, file), "") << c.release;
        EXPECT_EQ(Dump(database), c.dump) << c.release;
        EXPECT_EQ(database.FindToken("X")->GetText(), "from the token map") << c.release;
    }
}

TEST(MVApplDataReadTest, OnlyVersionOneTwoThreeIsNewerThanOneTwoTwoButNotOneTwoThree)
{
    SRecordedParsers parsers;
    struct SCase {
        int32_t major, minor, release;
        bool newerThan122, newerThan123;
    };
    // Newer means strictly newer, so 1.2.3 is not newer than itself. The case 0.9.9 shows that the
    // major number decides first: 9 and 9 are above 2 and 3, but 0 is below 1. With 1.7.5 the
    // project equals the program, which does not count as newer either.
    for (const SCase& c :
         {SCase{1, 2, 2, false, false}, SCase{1, 2, 3, true, false}, SCase{1, 2, 4, true, true},
          SCase{1, 7, 5, true, true}, SCase{0, 9, 9, false, false}}) {
        CMVApplData database("");
        ASSERT_EQ(Read(database, FileOf(c.major, c.minor, c.release)), "");
        EXPECT_EQ(database.ProjectIsNewerThanVersion(1, 2, 2), c.newerThan122) << c.release;
        EXPECT_EQ(database.ProjectIsNewerThanVersion(1, 2, 3), c.newerThan123) << c.release;
        EXPECT_FALSE(database.ProjectIsNewerThanProgram());
    }
}

TEST(MVApplDataReadTest, OptionsOfOldFilesAreMigrated)
{
    SRecordedParsers parsers;
    const std::vector<std::string> obsolete = {"GlobalIgnore",        "ProjectName", "ProjectPath",
                                               "ReadEnums",           "WriteEnums",  "DOMRootName",
                                               "WriteDOMDeclaration", "SkipOther"};
    struct SCase {
        int32_t release;        // of 1.5.x
        bool storeTestAll;      // "TestAllLiterals" "1" stored
        const char* lookAhead;  // "LATokenBuffer" and "NoSkipFailAlt" after reading
        const char* testAll;
    };
    // The limit lies between 1.5.0 and 1.5.1. LATokenBuffer and NoSkipFailAlt are stored as 1 in
    // each case; 1.5.0 turns them into 0, and 1.5.1 keeps them. TestAllLiterals keeps a stored 1
    // and becomes 0 if the file lacks it, with either release.
    for (const SCase& c : {SCase{0, true, "0", "1"}, SCase{0, false, "0", "0"},
                           SCase{1, true, "1", "1"}, SCase{1, false, "1", "0"}}) {
        SProjectFile file = FileOf(1, 5, c.release);
        // The two warnings are stored as 1 and 0 and come out as 0 and 1, the opposite of
        // DisableIsNullable and IsFirstFollow, which are removed. As the stored values differ from
        // the expected ones, the test proves that they are overwritten and not just left alone.
        std::vector<SOptionFields> options = {
            {"LATokenBuffer", "1", ""},     {"NoSkipFailAlt", "1", ""},
            {"DisableIsNullable", "1", ""}, {"IsFirstFollow", "0", ""},
            {"IsNullableWarning", "1", ""}, {"StartSuccNullableWarning", "0", ""}};
        if (c.storeTestAll) options.push_back({"TestAllLiterals", "1", ""});
        for (const std::string& key : obsolete) options.push_back({key, "x", ""});
        file.options = {{kSection, options}};
        CMVApplData database("");
        ASSERT_EQ(Read(database, file), "") << c.release;
        EXPECT_EQ(Option(database, "LATokenBuffer"), c.lookAhead) << c.release;
        EXPECT_EQ(Option(database, "NoSkipFailAlt"), c.lookAhead) << c.release;
        EXPECT_EQ(Option(database, "TestAllLiterals"), c.testAll) << c.release;
        EXPECT_EQ(Option(database, "IsNullableWarning"), "0");
        EXPECT_EQ(Option(database, "StartSuccNullableWarning"), "1");
        EXPECT_EQ(Option(database, "DisableIsNullable"), "<absent>");
        EXPECT_EQ(Option(database, "IsFirstFollow"), "<absent>");
        for (const std::string& key : obsolete) EXPECT_EQ(Option(database, key), "<absent>") << key;
        // The cached flag word follows the migrated keys.
        const COptionsProjectGlobal& read = *database.GetProjectOptions();
        // A flag word taken from the stored keys would have these two bits the other way round, so
        // it has to be worked out after the migration.
        EXPECT_FALSE(read.GetOptionsULong() & OptionMask(EProdOption::IsNullableWarning));
        EXPECT_TRUE(read.GetOptionsULong() & OptionMask(EProdOption::StartSuccNullableWarning));
        EXPECT_EQ((read.GetOptionsULong() & OptionMask(EProdOption::TestAllLiterals)) != 0,
                  std::string(c.testAll) == "1");
    }
}

TEST(MVApplDataReadTest, NotationParsersTakeTheDefaultsOfTheOptionsRead)
{
    SRecordedParsers parsers;
    // Both values are tried, so a parser default that happens to agree cannot pass for a value
    // from the file.
    for (const char* value : {"0", "1"}) {
        SProjectFile file = FileOf(1, 7, 5);
        file.options = {{kSection,
                         {{"CaseSensitive", value, ""},
                          {"Interpretable", value, ""},
                          {"Exportable", value, ""},
                          {"PossibleAttrMismatchWarning", value, ""}}}};
        CMVApplData database("");
        ASSERT_EQ(Read(database, file), "");
        std::ostringstream expected;
        // Four options give six entries, because two of them reach both the rule and the code
        // parser. The string is compared whole, so order and number of the entries count too.
        expected << "rule.I=" << value << " code.I=" << value << " rule.E=" << value
                 << " code.E=" << value << " rule.P=" << value << " rule.C=" << value;
        EXPECT_EQ(parsers.defaults.Take(), expected.str());
    }
}

TEST(MVApplDataReadTest, ProductionsEndUnderTheirOwnNames)
{
    SRecordedParsers parsers;
    struct SCase {
        std::vector<SProjectHead> heads;
        const char* dump;
        const char* found;  // production name: its text
    };
    // Each row looks up one production, given as name:text, so a pair of heads that leaves two
    // productions is listed twice. In the last row A comes before B both in the file and in key
    // order; P reaches x first and is then replaced by Q.
    const std::vector<SCase> cases = {
        {{Head("expr", "Expr", "e")}, "T[] P[Expr] E[]", "Expr:e"},
        // Moving P under "b" must not displace Q, which still waits to move.
        {{Head("a", "b", "P"), Head("b", "c", "Q")}, "T[] P[b c] E[]", "b:P"},
        {{Head("a", "b", "P"), Head("b", "c", "Q")}, "T[] P[b c] E[]", "c:Q"},
        // A moving head replaces one stored under its name; the later mover wins.
        {{Head("x", "x", "R"), Head("y", "x", "P")}, "T[] P[x] E[]", "x:P"},
        {{Head("A", "x", "P"), Head("B", "x", "Q")}, "T[] P[x] E[]", "x:Q"},
    };
    for (const SCase& c : cases) {
        SProjectFile file = FileOf(1, 7, 5);
        file.productions = c.heads;
        CMVApplData database("");
        ASSERT_EQ(Read(database, file), "") << c.found;
        EXPECT_EQ(Dump(database), c.dump) << c.found;
        const std::string found = c.found;
        // Splits at the first colon: "b:P" asks for production b and expects the text P.
        const std::string name = found.substr(0, found.find(':'));
        ASSERT_NE(database.FindProduction(name), nullptr) << c.found;
        EXPECT_EQ(database.FindProduction(name)->GetText(), found.substr(found.find(':') + 1));
    }
    // The old key has to be gone as well, or one production could be reached under two names.
    SProjectFile file = FileOf(1, 7, 5);
    file.productions = {Head("expr", "Expr")};
    CMVApplData database("");
    ASSERT_EQ(Read(database, file), "");
    EXPECT_EQ(database.FindProduction("expr"), nullptr);
}

TEST(MVApplDataReadTest, ProductionTextsGetCarriageReturnsBeforeBareLineFeeds)
{
    SRecordedParsers parsers;
    struct SCase {
        const char* stored;
        const char* read;
    };
    // The third text has all kinds in one: the leading line feed is bare and gets a carriage
    // return, the pair after a stays as it is, and the line feed behind that pair is bare again,
    // since the character before it is a line feed. Looking just for the presence of a carriage
    // return in the text would not be enough.
    const std::vector<SCase> cases = {
        {"a\nb", "a\r\nb"}, {"a\r\nb", "a\r\nb"}, {"\na\r\n\nb", "\r\na\r\n\r\nb"}, {"ab", "ab"}};
    SProjectFile file = FileOf(1, 7, 5);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // All texts go into one file as P0 to P3, so the index leads from a result back to its
        // row.
        file.productions.push_back(
            Head("P" + std::to_string(i), "P" + std::to_string(i), cases[i].stored));
    }
    CMVApplData database("");
    ASSERT_EQ(Read(database, file), "");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(database.FindProduction("P" + std::to_string(i))->GetText(), cases[i].read) << i;
    }
}

TEST(MVApplDataReadTest, NewerProjectsAreRefusedAndLeaveTheOptionsAlone)
{
    SRecordedParsers parsers;
    struct SCase {
        int32_t major, minor, release;
        const char* error;
    };
    // The limit is the program's own version 1.7.5, which is still read. 1.7.6 is refused for its
    // release, and 2.0.0 for its major number although its other two parts are lower. The refusal
    // has a message of its own, without the "Read error!" that a broken file gets.
    const std::vector<SCase> cases = {
        {1, 7, 6,
         "Morvane is out-of-date!\nThe project was made with Morvane 1.7.6,\nthe version number "
         "of your application is 1.7.5.\nPlease update Morvane!"},
        {2, 0, 0,
         "Morvane is out-of-date!\nThe project was made with Morvane 2.0.0,\nthe version number "
         "of your application is 1.7.5.\nPlease update Morvane!"},
        {1, 7, 5, ""},
    };
    for (const SCase& c : cases) {
        SProjectFile file = FileOf(c.major, c.minor, c.release);
        file.tokens = {Element("T", "T")};
        file.productions = {Head("P", "P", "T")};
        // Refused files carry real options too. If they were taken over before the version is
        // judged, Marker would change the dump, and CaseSensitive would reach the recorded
        // parsers.
        file.options = {{kSection, {{"CaseSensitive", "0", ""}, {"Marker", "read", ""}}}};
        CMVApplData database("");
        // The options object exists before anything is read, so "left alone" is judged against a
        // snapshot.
        const std::string before = DumpOptions(*database.GetProjectOptions());
        EXPECT_EQ(Read(database, file), c.error);
        if (*c.error == '\0') {
            EXPECT_FALSE(database.IsEmpty());
            EXPECT_EQ(Option(database, "Marker"), "read");
            EXPECT_NE(parsers.defaults.Take().find("rule.C=0"), std::string::npos);
        } else {
            EXPECT_TRUE(database.IsEmpty()) << c.release;
            EXPECT_EQ(DumpOptions(*database.GetProjectOptions()), before);
            EXPECT_EQ(parsers.defaults.Take(), "") << c.release;
        }
    }
}

TEST(MVApplDataReadTest, ReadErrorsNameTheCauseAndLeaveTheDatabaseEmpty)
{
    SRecordedParsers parsers;
    // Null options.
    SProjectFile nullOptions = FileOf(1, 7, 5);
    nullOptions.tokens = {Element("T", "T")};
    // The rest of the file is in order, so the version is known by the time the missing options
    // stop the read.
    nullOptions.hasOptions = false;
    // No version record.
    SProjectFile noVersion = FileOf(1, 7, 5);
    noVersion.hasVersion = false;
    noVersion.tokens = {Element("T", "T")};
    // A 1.8.0 file whose element ends early.
    SProjectFile newer = FileOf(1, 8, 0);
    newer.tokens = {Element("T", "T")};
    newer.elements = {Element("E", "E", "a long text that is cut")};
    const std::string full = CMvpWriter().ProjectFile(newer).Bytes();
    const std::string elementText = "a long text that is cut";
    // Keeps "a lo", the first four characters of the text, so the file ends inside the element. A
    // complete 1.8.0 file would be refused as too new; this one has to give the read error, with
    // the project version in it.
    const std::string cut = full.substr(0, full.find(elementText) + 4);

    struct SCase {
        const char* label;
        std::string bytes;
        std::string error;
        const char* version;
    };
    const std::vector<SCase> cases = {
        {"null options", CMvpWriter().ProjectFile(nullOptions).Bytes(), "Read error!", "1.7.5"},
        {"no version", CMvpWriter().ProjectFile(noVersion).Bytes(),
         "Read error!Unknown project version", "???"},
        {"element cut", cut, std::string("Read error!") + kObsolete + "1.8.0\nfile corrupt",
         "1.8.0"},
    };
    for (const SCase& c : cases) {
        CMVApplData database("");
        const std::string before = DumpOptions(*database.GetProjectOptions());
        EXPECT_EQ(Read(database, c.bytes), c.error) << c.label;
        EXPECT_TRUE(database.IsEmpty()) << c.label;
        EXPECT_EQ(database.GetProjectVersionString(), c.version) << c.label;
        EXPECT_EQ(DumpOptions(*database.GetProjectOptions()), before) << c.label;
    }
}

TEST(MVApplDataReadTest, MalformedFilesAreFileCorruptWithoutLeaks)
{
    SRecordedParsers parsers;
    const SVersionRecord version = SVersionRecord::Of(1, 7, 5);
    const SElementFields token{"T", "", "t", "", "", "", 0};
    // The four files below fail for different reasons but share this text. It includes the hint
    // about the version even though 1.7.5 is the program's own.
    const std::string corrupt = std::string("Read error!") + kObsolete + "1.7.5\nfile corrupt";
    const SOptionSections options = {{kSection, {{"TestAllLiterals", "1", ""}}}};
    struct SCase {
        const char* label;
        std::string bytes;
    };
    std::vector<SCase> cases;
    {  // One token object in the token map and in the element map.
        CMvpWriter w;
        w.Header("db", version).Int(0);
        w.MapCount(1).String("T").Token(5, token);
        w.MapCount(0);
        // Id 5 already belongs to the token T. No fields follow this head, just the count of the
        // next map, so the entry refers to the object that was read before.
        w.MapCount(1).String("E").RefHead("CToken", 5, 2);
        w.MapCount(0).ProjectOptions(w.NewId(), options);
        cases.push_back({"one object in two maps", w.Bytes()});
    }
    {  // The options reference repeats the token's id.
        CMvpWriter w;
        w.Header("db", version).Int(0);
        w.MapCount(1).String("T").Token(5, token);
        w.MapCount(0).MapCount(0).MapCount(0);
        // The class name differs from that of the token, but id 5 is taken, and the reader must
        // not accept it for the options.
        w.RefHead("COptionsProject", 5, 1);
        cases.push_back({"options repeat a token", w.Bytes()});
    }
    {  // A function script where a token is expected.
        CMvpWriter w;
        w.Header("db", version).Int(0);
        // Id and field values are the same as for a proper token, so the refusal has to come from
        // the class of the record.
        w.MapCount(1).String("T").FunctionScript(5, token);
        w.MapCount(0).MapCount(0).MapCount(0).ProjectOptions(w.NewId(), options);
        cases.push_back({"function script as token", w.Bytes()});
    }
    {  // A null token.
        CMvpWriter w;
        w.Header("db", version).Int(0);
        // A is a good token and comes before the null one. The database can end empty only if the
        // error also removes what was read up to then.
        w.MapCount(2).String("A").Token(5, token).String("B").Null();
        w.MapCount(0).MapCount(0).MapCount(0).ProjectOptions(w.NewId(), options);
        cases.push_back({"null token", w.Bytes()});
    }
    for (const SCase& c : cases) {
        CMVApplData database("");
        EXPECT_EQ(Read(database, c.bytes), corrupt) << c.label;
        EXPECT_TRUE(database.IsEmpty()) << c.label;
    }
}

TEST(MVApplDataReadTest, AFileCutAtAnyByteIsAReadErrorAndLeavesNothing)
{
    SRecordedParsers parsers;
    // Version 1.2.3 brings the literal token map into the file, and each map has at least one
    // entry, so the cuts fall into all parts of the layout.
    SProjectFile file = FileOf(1, 2, 3);
    file.tokens = {Element("T", "T", "t")};
    file.literalTokens = {Element("L", "L", "l"), Element("T", "T", "dropped")};
    file.productions = {Head("p", "P", "T\nL")};
    file.elements = {Element("E", "E", "1")};
    file.testScripts = {Element("S", "S", "2")};
    const std::string bytes = CMvpWriter().ProjectFile(file).Bytes();
    {
        CMVApplData whole("");
        // The whole file has to read without error first; otherwise the errors below could come
        // from the file and not from the cut.
        ASSERT_EQ(Read(whole, bytes), "");
        EXPECT_EQ(Dump(whole), "T[L T] P[P] E[E]");
    }
    // Runs from an empty file to one that lacks its last byte, with a new database for each
    // length, so no state passes from one cut to the next.
    for (std::size_t keep = 0; keep < bytes.size(); ++keep) {
        CMVApplData database("");
        const std::string before = DumpOptions(*database.GetProjectOptions());
        const std::string error = Read(database, bytes.substr(0, keep));
        // A backward search from position 0 can match at the very beginning alone, so this is a
        // test for the prefix. The rest of the text depends on where the cut falls, for instance
        // on whether the version was read.
        EXPECT_EQ(error.rfind("Read error!", 0), 0u) << keep << ": " << error;
        EXPECT_TRUE(database.IsEmpty()) << keep;
        EXPECT_EQ(DumpOptions(*database.GetProjectOptions()), before) << keep;
    }
}

TEST(MVApplDataReadTest, ElementsAndTestScriptsOfBothClassVersions)
{
    SRecordedParsers parsers;
    SProjectFile file = FileOf(1, 7, 5);
    // Both class versions are given options 6 and the same parameters. From version 1 the options
    // come back as 0, from version 2 as 6, while the parameters arrive with either. Since 6
    // contains bit 2, just the second element is a function table.
    for (int16_t version : {int16_t{1}, int16_t{2}}) {
        const std::string suffix = std::to_string(version);
        SProjectElement element = Element("E" + suffix, "E" + suffix, "text");
        element.fields.options = 6;
        element.fields.params = "int a";
        element.version = version;
        file.elements.push_back(element);
        SProjectElement script = element;
        // The copy differs from the element in key and name alone, so both classes are tested with
        // equal fields.
        script.key = script.fields.name = "S" + suffix;
        file.testScripts.push_back(script);
    }
    CMVApplData database("");
    ASSERT_EQ(Read(database, file), "");
    struct SCase {
        const char* suffix;
        uint32_t options;
    };
    for (const SCase& c : {SCase{"1", 0}, SCase{"2", 6}}) {
        const CElementScript* element = database.FindElement(std::string("E") + c.suffix);
        const CTestScript* script = database.FindTestScript(std::string("S") + c.suffix);
        ASSERT_NE(element, nullptr) << c.suffix;
        ASSERT_NE(script, nullptr) << c.suffix;
        EXPECT_EQ(element->GetOptions(), c.options) << c.suffix;
        EXPECT_EQ(script->GetOptions(), c.options) << c.suffix;
        EXPECT_EQ(element->GetParams(), "int a");
        EXPECT_EQ(script->GetParams(), "int a");
        EXPECT_EQ(element->IsFunTable(), c.options != 0);
    }
}

TEST(MVApplDataReadTest, WrittenDatabaseReadsBackTheSame)
{
    SRecordedParsers parsers;
    SProjectFile file = FileOf(1, 7, 5);
    file.tokens = {Element("Num", "Num", "[0-9]+"), Element("_lit", "_lit", "x")};
    file.productions = {Head("Expr", "Expr", "Num\n"), Head("Term", "Term", "Num")};
    file.elements = {Element("f", "f", "return 1;")};
    file.testScripts = {Element("s", "s", "f()")};
    // LATokenBuffer and NoSkipFailAlt are stored as 0 and TestAllLiterals is present, which are
    // the values that the migration of a 1.5.0 file leaves as they are. That matters because the
    // copy below reports version 0.0.0, and its options must still equal those of the original.
    file.options = {{kSection,
                     {{"TestAllLiterals", "1", ""},
                      {"LATokenBuffer", "0", ""},
                      {"NoSkipFailAlt", "0", ""},
                      {"CaseSensitive", "0", "kept with its comment"}}}};
    CMVApplData original("");
    ASSERT_EQ(Read(original, file), "");
    CMvpWriter written;
    original.SerWrite(written);
    CMVApplData copy("");
    ASSERT_EQ(Read(copy, written.Bytes()), "");
    EXPECT_EQ(Dump(copy), Dump(original));
    // Num stands before _lit because capital letters come before the underscore in ASCII.
    EXPECT_EQ(Dump(copy), "T[Num _lit] P[Expr Term] E[f]");
    // The first read turned the bare line feed into a pair, and the pair was written. The second
    // read finds nothing to add, so the carriage return is not doubled.
    EXPECT_EQ(copy.FindProduction("Expr")->GetText(), "Num\r\n");
    EXPECT_EQ(copy.FindTestScript("s")->GetText(), "f()");
    EXPECT_EQ(DumpOptions(*copy.GetProjectOptions()), DumpOptions(*original.GetProjectOptions()));
    // The version of the file that was read is not passed on by SerWrite; the original still knows
    // its own.
    EXPECT_EQ(copy.GetProjectVersionString(), "0.0.0");
    EXPECT_EQ(original.GetProjectVersionString(), "1.7.5");
}
