/*
 * Checks the parser's message texts in English and German, and the functions that put parameters
 * into them. The samples go to shared check templates, while the filling functions are called
 * directly with null, empty and given parameters. A lookup uses the current language, which is
 * shared state, so the tests that change it declare a CLanguageGuard first.
 */
#include "foundation/mverrortexts.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/language_guard.h"
#include "tests/support/message_table_checks.h"

namespace {

// Ids 74 and 128 hold empty texts in both languages. They are entries of the table all the same,
// unlike ids outside it.
const CMessageRow kSamples[] = {
    {0, "unknown IDS", "blocks res ID : 0"},
    {13, "Name %s declared twice", "Name %s wurde zweimal deklariert"},
    {19, "Name does not match name in heading", "name does not match name in heading"},
    {25, "Error after: \"%s\"", "Fehler nach: \"%s\""},
    {35, "%s expected", "%s erwartet"},
    {43, "Standstill in look ahead", "Stillstand bei der Vorausschau"},
    {62, "LL(1) Error: %s is the start of several alternatives",
     "LL(1) Fehler: %s ist Anf\xE4"
     "nger mehrerer Alternativen"},
    {74, "", ""},
    {77, "LL(1) Warning : %s is nullable",
     "LL(1) Warnung : %s ist l\xF6"
     "schbar"},
    {79, "Continuation with c++ code expected", "Fortsetzung mit C++-Code erwartet"},
    {94, "expected: \"%s\", found: \"%s\"", "erwartet: \"%s\", gefunden: \"%s\""},
    {121, "Probably infinite regress in sub-parser (stack site exceeded)",
     "Wahrscheinlich infiniter Regre\xDF im Unterparser (Stack-Gr\xF6\xDF"
     "e ist \xFC"
     "berschritten)"},
    {126, "Inclusions don't work with a la-buffer",
     "Einschl\xFC"
     "sse funktionieren nicht mit einem LA-Puffer"},
    {128, "", ""},
};

}  // namespace

TEST(MverrortextsTest, SampleIdsHoldTheirTextsInBothLanguages)
{
    ExpectTexts<CMverrortexts>(kSamples);
}

TEST(MverrortextsTest, LineBreaksAreStoredAsGiven)
{
    // The two kinds of line break stay apart: id 51 has \r\n and id 37 a bare \n. The leading
    // blank of id 28 is kept as well.
    EXPECT_EQ(GetResString<CMverrortexts>(51),
              "Caution! An empty node was found in \"%s\".\r\nOn execution of the program "
              "serious errors could occur!");
    EXPECT_EQ(GetResString<CMverrortexts>(37), "Error in IF-structure of \"%s\":\n%s");
    EXPECT_EQ(GetResString<CMverrortexts>(28), " behind the %s. char of the interpretable text");
}

TEST(MverrortextsTest, EveryIdHasTheSameMarkersInBothLanguages)
{
    ExpectConsistentLanguages<CMverrortexts>();
}

TEST(MverrortextsTest, IdsOutsideTheTableOrLanguagesWithoutOneAreMissing)
{
    ExpectMissingOutside<CMverrortexts>();
}

TEST(MverrortextsTest, OneParameterIsFilledOnlyWhenPresentAndNotEmpty)
{
    EXPECT_EQ(GetErrorTextWithParam(77, "x"), "LL(1) Warning : x is nullable");
    // With one parameter, empty counts as absent, and the marker stays visible in the result.
    EXPECT_EQ(GetErrorTextWithParam(77, ""), "LL(1) Warning : %s is nullable");
    EXPECT_EQ(GetErrorTextWithParam(77, nullptr), "LL(1) Warning : %s is nullable");
    // A text without marker gets the parameter appended.
    EXPECT_EQ(GetErrorTextWithParam(54, "a"), "The alternatives don't contain: a");
}

TEST(MverrortextsTest, TwoParametersAreFilledOnlyWhenBothArePresent)
{
    struct Case {
        const char* first;
        const char* second;
        const char* expected;
    };
    // With two parameters, empty and null differ. An empty text fills its marker with nothing, but
    // a null pointer on either side leaves both markers standing, even when the other text is
    // given.
    const Case cases[] = {
        {"a", "b", "\"a\" expected in \"b\""},       {"", "b", "\"\" expected in \"b\""},
        {"a", "", "\"a\" expected in \"\""},         {nullptr, "b", "\"%s\" expected in \"%s\""},
        {"a", nullptr, "\"%s\" expected in \"%s\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetErrorTextWithParams(65, c.first, c.second), c.expected)
            << (c.first ? c.first : "<null>") << ", " << (c.second ? c.second : "<null>");
    }
}

TEST(MverrortextsTest, ParseErrorStringFillsWhatIsGiven)
{
    struct Case {
        std::string first;
        std::string second;
        const char* expected;
    };
    // A std::string cannot be null, so here emptiness stands for absence, but just when both are
    // empty. One given text is enough to have both markers replaced: "a" and "" give "a" expected
    // in "".
    const Case cases[] = {
        {"a", "b", "\"a\" expected in \"b\""},
        {"a", "", "\"a\" expected in \"\""},  // the second marker is dropped
        {"", "b", "\"\" expected in \"b\""},
        {"", "", "\"%s\" expected in \"%s\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetParseErrorString(65, c.first, c.second), c.expected)
            << '"' << c.first << "\", \"" << c.second << '"';
    }
}

TEST(MverrortextsTest, FilledTextsFollowTheCurrentLanguage)
{
    // Declared before the first change, because this test ends in French while others count on
    // English at their start.
    CLanguageGuard language;
    SetCurrentLanguage(ELanguage::German);
    EXPECT_EQ(GetParseErrorString(94, "a", "b"), "erwartet: \"a\", gefunden: \"b\"");
    SetCurrentLanguage(ELanguage::French);
    // No French text is found, so the marker text takes its place. It has no %s, and the parameter
    // is therefore appended behind its closing blank.
    EXPECT_EQ(GetErrorTextWithParam(35, "x"), " [MISSING RESOURCE TEXT] x");
}

TEST(MverrortextsTest, LanguageIsSelectedByEnumOrByName)
{
    CLanguageGuard language;
    EXPECT_EQ(GetCurrentLanguage(), ELanguage::English);  // the start language
    CResTexts* table = GetResTexts<CMverrortexts>();
    // The calls below go through this pointer, so a missing table must end the test here.
    ASSERT_NE(table, nullptr);
    // The setting is not kept to this table object: GetResString, which is not given the pointer,
    // answers in the new language.
    table->SetLanguage(ELanguage::German);
    EXPECT_EQ(GetResString<CMverrortexts>(35), "%s erwartet");
    table->SetLanguage(std::string("English"));
    EXPECT_EQ(GetResString<CMverrortexts>(35), "%s expected");
    table->SetLanguage(std::string("German"));
    EXPECT_EQ(GetResString<CMverrortexts>(35), "%s erwartet");
    table->SetLanguage(std::string("French"));  // no French table: English
    EXPECT_EQ(GetCurrentLanguage(), ELanguage::English);
    // By enum the language is taken without asking whether the table has it. The lookup then finds
    // no text, where the name "French" had led to English.
    table->SetLanguage(ELanguage::French);
    EXPECT_EQ(GetResString<CMverrortexts>(35), " [MISSING RESOURCE TEXT] ");
}
