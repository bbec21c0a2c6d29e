/*
 * Checks the message table behind CApplrestexts in its two languages. Three tests pass the class
 * to shared template checks, the first together with a sample of expected rows. The last test
 * calls GetApplTextWithParams directly and compares whole strings.
 */
#include "foundation/applrestexts.h"

#include <gtest/gtest.h>

#include "tests/support/message_table_checks.h"

namespace {

// Each row holds an id, the English text and the German text, with umlauts as single-byte hex
// escapes. A hex escape takes in every hex digit after it, so "\xF6" must end its literal before
// "ffnet", or both f's would join the number.
const CMessageRow kSamples[] = {
    {0, "No startrule selected",
     "Keine Startregel ausgew\xE4"
     "hlt"},
    {12, "User abort", "Abbruch durch Benutzer"},
    {16, "Circular regex definition: ",
     "Zirkul\xE4"
     "re Definition des regul\xE4"
     "ren Ausdrucks: "},
    {17, "regex definition failure: ",
     "Fehler in der Definition des regul\xE4"
     "ren Ausdrucks: "},
    {20, "Read error!", "Lesefehler!"},
    {21, "Macro \"%s\" is not defined", "Makro \"%s\" ist nicht definiert"},
    {22, "Unknown error while computing token text",
     "Unbekannter Fehler bei der Ermittlung der Token-Texte"},
    {23, "Unknown project version", "Unbekannte Projektversion"},
    {28, "Propably the version of the Morvane is obsolete. \nThe version of the project is: ",
     "M\xF6"
     "glicherweise ist die Version des Morvanes veraltet.\nDie Projektversion ist: "},
    {31, "Unable to open file \"%s\"",
     "Die Datei \"%s\" kann nicht ge\xF6"
     "ffnet werden"},
    {36, "Transformation failure", "Transformation nicht erfolgreich"},
    {37, "successfully transformed", "erfolgreich transformiert"},
    {46,
     "Morvane is out-of-date!\nThe project was made with Morvane %s,\nthe version number of "
     "your application is %s.\nPlease update Morvane!",
     "Der Morvane ist veraltet!\nDas Projekt wurde mit Morvane %s erstellt,\ndie "
     "Versionsnummer Ihrer Anwendung ist %s.\nBitte aktualisieren Sie den Morvane!"},
    {58, "", ""},
    {59, "", ""},
    {62, "The file \"%s\" doesn't exist. Please update your user data.",
     "Die Datei \"%s\" existiert nicht. Bitte aktualisieren Sie Ihre Benutzerdaten."},
};

}  // namespace

TEST(ApplrestextsTest, SampleIdsHoldTheirTextsInBothLanguages)
{
    ExpectTexts<CApplrestexts>(kSamples);
}

TEST(ApplrestextsTest, EveryIdHasTheSameMarkersInBothLanguages)
{
    // Id 46, for example, has two %s in each language.
    ExpectConsistentLanguages<CApplrestexts>();
}

TEST(ApplrestextsTest, IdsOutsideTheTableOrLanguagesWithoutOneAreMissing)
{
    ExpectMissingOutside<CApplrestexts>();
}

TEST(ApplrestextsTest, TwoParametersAreFilledOnlyWhenBothArePresent)
{
    EXPECT_EQ(GetApplTextWithParams(35, "a", "b"), "cannot copy \"a\" to \"b\"");
    // Empty strings count as present: both markers are replaced, by nothing.
    EXPECT_EQ(GetApplTextWithParams(35, "", ""), "cannot copy \"\" to \"\"");
    // One null pointer leaves both markers standing, so no text comes out half filled.
    EXPECT_EQ(GetApplTextWithParams(35, nullptr, "b"), "cannot copy \"%s\" to \"%s\"");
    EXPECT_EQ(GetApplTextWithParams(35, "a", nullptr), "cannot copy \"%s\" to \"%s\"");
    // Id 63 yields the missing-text notice, and both parameters still appear, joined behind it.
    EXPECT_EQ(GetApplTextWithParams(63, "a", "b"), " [MISSING RESOURCE TEXT] ab");
}
