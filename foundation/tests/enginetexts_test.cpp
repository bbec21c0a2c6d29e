/*
 * Checks the engine's message texts in English and German, and how a parameter gets into them. The
 * sample rows go to shared check templates that take the table class as their type argument. The
 * last test calls GetEngineTextWithParam itself and expects English, so it depends on the current
 * language being English.
 */
#include "foundation/enginetexts.h"

#include <gtest/gtest.h>

#include "tests/support/message_table_checks.h"

namespace {

// Some German literals are cut right after a hex escape. Such an escape swallows every hex digit
// behind it, so "\xDF" followed directly by "e von" would be read as one longer escape.
const CMessageRow kEngineSamples[] = {
    {0, "Unknown error", "Unbekannter Fehler"},
    {4, "Parse stopped at: ", "Parsen angehalten bei: "},
    {11, "Maximum stack size of \"%u\"exceeded!\nYou can increase it in the project options",
     "Maximale Stack-Gr\xF6\xDF"
     "e von \"%u\" \xFC"
     "berschritten!\nSie k\xF6"
     "nnen sie in den Projektoptionen erh\xF6"
     "hen"},
    {31, "\nExececution time : %f s",
     "\nAusf\xFC"
     "hrungszeit : %f s"},
    {33, "warning : ", "Warnung : "},
    {34, "error : ", "Fehler : "},
    {40,
     "The production: \"%s\", cannot be used as an inclusion!\r\nPresumably it is used by "
     "another production.",
     "Die Produktion: \"%s\", kann nicht als Einschluss verwendet werden!\r\nVermutlich wird "
     "sie von einer anderen Produktion verwendet."},
    {51, "checking LL(1) condition",
     "pr\xFC"
     "fe die LL(1)-Bedingung"},
    {54, "\"%s\" cannot be written into the output window of the IDE",
     "\"%s\" kann nicht in das Ausgabefenster der IDE geschrieben werden"},
    {59, "Local inclusion \"%s\" of production \"%s\" not found!",
     "Lokaler Einschluss \"%s\" der Produktion \"%s\" nicht gefunden!"},
};

}  // namespace

TEST(EnginetextsTest, SampleIdsHoldTheirTextsInBothLanguages)
{
    ExpectTexts<CEnginetexts>(kEngineSamples);
}

TEST(EnginetextsTest, EveryIdHasTheSameMarkersInBothLanguages)
{
    ExpectConsistentLanguages<CEnginetexts>();
}

TEST(EnginetextsTest, IdsOutsideTheTableOrLanguagesWithoutOneAreMissing)
{
    ExpectMissingOutside<CEnginetexts>();
}

TEST(EnginetextsTest, OneParameterIsFilledOnlyWhenPresentAndNotEmpty)
{
    // The quote marks belong to the stored text; just the %s between them is replaced.
    EXPECT_EQ(GetEngineTextWithParam(54, "x"),
              "\"x\" cannot be written into the output window of the IDE");
    // An empty parameter leaves %s standing instead of removing it, the same as a null pointer.
    EXPECT_EQ(GetEngineTextWithParam(15, ""), "Token %s not found; symno: ");
    EXPECT_EQ(GetEngineTextWithParam(15, nullptr), "Token %s not found; symno: ");
    // printf markers are no places for parameters: the text is appended.
    EXPECT_EQ(GetEngineTextWithParam(31, "x"), "\nExececution time : %f sx");
}
