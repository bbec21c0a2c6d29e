/*
 * Checks how text tables register themselves, are found by class name and answer in the current
 * language, and how markers in a text are filled. A CResStringFactory links itself into a list
 * when it is built and leaves it when destroyed; lookups search that list and then ask the table
 * found. Two small table classes serve as samples, one registered for the whole run and one just
 * within single tests. The current language is shared by the tables, so tests that change it
 * declare a CLanguageGuard first.
 */
#include "foundation/resstringfactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/language.h"
#include "tests/support/language_guard.h"
#include "tests/support/log_capture.h"

namespace {

// A table class registered by this test unit only, the way every engine
// table registers itself: English and German, three ids, id 1 empty.
const char* const kSampleEnglish[] = {"zero", "", "two %s"};
// The index is the id, so the entries must stand in the same order as the English ones and keep
// the same markers.
const char* const kSampleGerman[] = {"null", "", "zwei %s"};

// The array goes to TextAt as it is, together with the id. An id outside it, such as -1 or 3,
// comes back as a null pointer.
class CSampleEnglish final : public CResTextsAbs {
public:
    const char* GetText(int id) const override { return resstring::TextAt(kSampleEnglish, id); }
};
class CSampleGerman final : public CResTextsAbs {
public:
    const char* GetText(int id) const override { return resstring::TextAt(kSampleGerman, id); }
};

class CSampleTexts : public CResTexts {
public:
    // This name is the key under which the table is found, so it must be unique among the
    // registered tables.
    static constexpr const char* kClassName = "CSampleTexts";
    static constexpr int kTextCount = 3;
    CSampleTexts() : CResTexts(kClassName)
    {
        // The table object takes over ownership of the texts of each language.
        Insert(ELanguage::English, std::make_unique<CSampleEnglish>());
        Insert(ELanguage::German, std::make_unique<CSampleGerman>());
    }
    CResTexts* GetTexts() override { return this; }
};

// Being at namespace scope, it registers the table before the tests run and keeps it in the list
// until the program ends.
resstring::CResStringFactory<CSampleTexts> g_sampleFactory;

// A table that holds French only; registered for one test at a time.
const char* const kFrench[] = {
    "z\xE9"
    "ro"};
class CFrenchOnly final : public CResTextsAbs {
public:
    const char* GetText(int id) const override { return resstring::TextAt(kFrench, id); }
};
class CFrenchTexts : public CResTexts {
public:
    static constexpr const char* kClassName = "CFrenchTexts";
    // Inserts no English, so this table has nothing to offer in the start language.
    CFrenchTexts() : CResTexts(kClassName)
    {
        Insert(ELanguage::French, std::make_unique<CFrenchOnly>());
    }
    CResTexts* GetTexts() override { return this; }
};

}  // namespace

TEST(ResStringFactoryTest, LooksUpTextsByClassNameInTheCurrentLanguage)
{
    CLanguageGuard language;
    EXPECT_EQ(GetCurrentLanguage(), ELanguage::English);
    EXPECT_EQ(GetResString<CSampleTexts>(0), "zero");
    EXPECT_EQ(GetResString<CSampleTexts>(1), "");  // an empty text is no missing text
    SetCurrentLanguage(ELanguage::German);
    EXPECT_EQ(GetResString<CSampleTexts>(2), "zwei %s");
    EXPECT_STREQ(GetResCString<CSampleTexts>(0), "null");
}

TEST(ResStringFactoryTest, MissingTextsAnswerNullOrTheMarker)
{
    CLanguageGuard language;
    const std::string missing = " [MISSING RESOURCE TEXT] ";
    // The two ids next to the valid range: one below 0, and 3, the first behind the last text.
    for (int id : {-1, CSampleTexts::kTextCount}) {
        EXPECT_EQ(GetResCString<CSampleTexts>(id), nullptr) << id;
        EXPECT_EQ(GetResString<CSampleTexts>(id), missing) << id;
    }
    // The id is valid here, but the table holds no Latvian. A missing language gives the same
    // marker as a missing id.
    SetCurrentLanguage(ELanguage::Latvian);
    EXPECT_EQ(GetResString<CSampleTexts>(0), missing);
    // A class that never registered.
    EXPECT_EQ(GetResCString<CFrenchTexts>(0), nullptr);
    // The class exists but no factory for it does at this point, and the factory is what makes a
    // table known.
    EXPECT_EQ(GetResTexts<CFrenchTexts>(), nullptr);
}

TEST(ResStringFactoryTest, GetResTextsAnswersTheRegisteredTableObject)
{
    CResTexts* table = GetResTexts<CSampleTexts>();
    ASSERT_NE(table, nullptr);
    // Both ways lead to the same object, so a change made through one is seen through the other.
    EXPECT_EQ(table, g_sampleFactory.GetTexts());
    EXPECT_STREQ(table->GetTableClassName(), "CSampleTexts");
    // The table has no name of its own beside its class name, whereas the factory gives the class
    // name for both.
    EXPECT_EQ(table->GetTableName(), nullptr);
    EXPECT_STREQ(g_sampleFactory.GetTableClassName(), "CSampleTexts");
    EXPECT_STREQ(g_sampleFactory.GetTableName(), "CSampleTexts");
    EXPECT_STREQ(table->GetString(0), "zero");
}

TEST(ResStringFactoryTest, AFactoryLinksAtTheFrontAndUnlinksWhenDestroyed)
{
    CLanguageGuard language;
    // Remembers the front of the list, to compare with it once the inner block has ended.
    resstring::CResStringFactoryNode* before = resstring::FirstFactoryNode();
    {
        resstring::CResStringFactory<CFrenchTexts> french;
        ASSERT_NE(resstring::FirstFactoryNode(), nullptr);
        EXPECT_EQ(&resstring::FirstFactoryNode()->GetFactory(), &french);
        // The new node points to the former front, which keeps the older registrations reachable.
        EXPECT_EQ(resstring::FirstFactoryNode()->GetNext(), before);
        SetCurrentLanguage(ELanguage::French);
        EXPECT_EQ(GetResString<CFrenchTexts>(0),
                  "z\xE9"
                  "ro");
        // The older registrations are still reached behind the new one.
        EXPECT_EQ(GetResString<CSampleTexts>(0), " [MISSING RESOURCE TEXT] ");
    }
    // The factory was destroyed at the end of the block. The front is the old node again, and the
    // sample table behind it is still found.
    EXPECT_EQ(resstring::FirstFactoryNode(), before);
    EXPECT_EQ(GetResTexts<CFrenchTexts>(), nullptr);
    EXPECT_NE(resstring::FindFactory("CSampleTexts"), nullptr);
}

TEST(ResStringFactoryTest, SetLanguageByTextSelectsOnlyLanguagesTheTableHolds)
{
    CLanguageGuard language;
    CResTexts& sample = *GetResTexts<CSampleTexts>();
    struct Case {
        const char* text;
        ELanguage expected;
    };
    // The name must match exactly, letter case included: "German" is taken, "german" and "Deutsch"
    // are not. A name that is not taken selects English rather than leaving the language as it
    // was.
    const Case cases[] = {
        {"German", ELanguage::German},   {"german", ELanguage::English},
        {"Deutsch", ELanguage::English}, {"", ELanguage::English},
        {"French", ELanguage::English},  // the sample table holds no French
        {"Latvian", ELanguage::English}, {"English", ELanguage::English},
    };
    for (const Case& c : cases) {
        // Starts every round from a language that no row expects. An English result must therefore
        // come from SetLanguage and cannot be left over from the round before.
        SetCurrentLanguage(ELanguage::Latvian);
        sample.SetLanguage(std::string(c.text));
        EXPECT_EQ(GetCurrentLanguage(), c.expected) << '"' << c.text << '"';
    }
    resstring::CResStringFactory<CFrenchTexts> french;
    // The same name that fell back to English above is accepted here, because this table holds
    // French.
    french.GetTexts()->SetLanguage(std::string("French"));
    EXPECT_EQ(GetCurrentLanguage(), ELanguage::French);
}

TEST(ResStringFactoryTest, SetLanguageByEnumChangesTheLanguageOfEveryTableUnchecked)
{
    CLanguageGuard language;
    // The sample table has no French, yet the language changes: the enum form does not look into
    // the table.
    GetResTexts<CSampleTexts>()->SetLanguage(ELanguage::French);
    EXPECT_EQ(GetCurrentLanguage(), ELanguage::French);
    GetResTexts<CSampleTexts>()->SetLanguage(ELanguage::German);
    EXPECT_EQ(GetResString<CSampleTexts>(0), "null");
}

TEST(ResStringFactoryTest, InsertReplacesTheTableOfALanguage)
{
    CLanguageGuard language;
    // Built directly and not through a factory, so it is not registered. The text is therefore
    // asked from the object itself and not by class name.
    CFrenchTexts table;
    // The constructor has already inserted a French table. The second one takes its place, so id 0
    // now gives "zero".
    table.Insert(ELanguage::French, std::make_unique<CSampleEnglish>());
    SetCurrentLanguage(ELanguage::French);
    EXPECT_STREQ(table.GetString(0), "zero");
}

TEST(ResStringFactoryTest, GetStringWithParamsFillsMarkersInOrder)
{
    struct Case {
        const char* text;
        std::vector<std::string> params;
        const char* expected;
    };
    // Parameters go into the %s markers from left to right. Markers left over vanish, and
    // parameters left over are appended without a separator: "%s%s" with x, y and z gives "xyz".
    // An empty parameter still uses up its marker. Other markers such as %u stay, and so does a
    // doubled percent sign.
    const Case cases[] = {
        {"Circular derivation: %s . %s", {"a", "b"}, "Circular derivation: a . b"},
        {"Circular derivation: %s . %s", {"a"}, "Circular derivation: a . "},
        {"Circular derivation: %s . %s", {}, "Circular derivation:  . "},
        {"Parse stopped at: ", {"x"}, "Parse stopped at: x"},
        {"Parse stopped at: ", {"x", "y"}, "Parse stopped at: xy"},
        {"", {"x", "y"}, "xy"},
        {"", {}, ""},
        {"ends with %s", {"x"}, "ends with x"},
        {"%s%s", {"x", "y", "z"}, "xyz"},
        {"a %s b", {"", "y"}, "a  by"},
        {"%u and %f stay, %s fills", {"x"}, "%u and %f stay, x fills"},
        {"100%% %s", {"x"}, "100%% x"},
    };
    for (const Case& c : cases) {
        std::string result;
        // The number of arguments is fixed where a call is written, so each length of the list
        // needs a call of its own. The last branch passes three, which makes three the most a row
        // may have.
        switch (c.params.size()) {
        case 0:
            result = GetStringWithParams(c.text);
            break;
        case 1:
            result = GetStringWithParams(c.text, c.params[0]);
            break;
        case 2:
            result = GetStringWithParams(c.text, c.params[0], c.params[1]);
            break;
        default:
            result = GetStringWithParams(c.text, c.params[0], c.params[1], c.params[2]);
        }
        EXPECT_EQ(result, c.expected) << '"' << c.text << "\" with " << c.params.size();
    }
}

TEST(ResStringFactoryTest, GetStringWithParamsTakesTextsAndEndsAtANullPointer)
{
    const char* none = nullptr;
    const std::string second = "2";
    EXPECT_EQ(GetStringWithParams("%s-%s", "1", second), "1-2");
    // A null pointer ends the parameters. The "2" behind it is not used, and both markers vanish,
    // which leaves the dash.
    EXPECT_EQ(GetStringWithParams("%s-%s", none, "2"), "-");
    EXPECT_EQ(GetStringWithParams("%s-%s", "1", none, "3"), "1-");
    // The view covers one byte of "ab". Its length counts, not the zero at the end of the literal.
    EXPECT_EQ(GetStringWithParams("%s", std::string_view("ab", 1)), "a");
}

TEST(ResStringFactoryTest, TracesUnderTheOperationNames)
{
    // Has to be in place before the two calls whose lines are counted below.
    CLogCapture log(/*errorLog=*/false, /*traceLevel=*/0);
    GetResCString<CSampleTexts>(0);
    GetStringWithParams("%s", "x");
    std::vector<std::string> names;
    for (const std::string& line : log.Lines()) names.push_back(line);
    // Exactly one line per call. The check also has to come before names[0] and names[1] are read.
    ASSERT_EQ(names.size(), 2u);
    // GetResCString appears in the trace under the name of the table's GetString, not under its
    // own.
    EXPECT_NE(names[0].find("CResTexts::GetString( int xID )"), std::string::npos) << names[0];
    EXPECT_NE(names[1].find("resstringfactory: GetStringWithParams"), std::string::npos)
        << names[1];
}
