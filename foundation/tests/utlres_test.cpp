/*
 * Checks the CUtlres message table in English and German through shared table helpers, then the
 * filling of two "%s" markers by GetUtlTextWithParams.
 */
#include "foundation/utlres.h"

#include <gtest/gtest.h>

#include "tests/support/message_table_checks.h"

namespace {

// Texts 20 and 22 are also expected word for word by the rename and temporary-name tests, so a new
// wording must reach those too. The literals are split after \xE4 and \xF6 to end the hex escape
// there.
const CMessageRow kSamples[] = {
    {0, "Unknown error", "Unbekannter Fehler"},
    {5, "Target ans source drive are not identically",
     "Ziel- und Quelllaufwerk sind nicht identisch"},
    {20, "Cannot rename \"%s\" to \"%s\"", "\"%s\" kann nicht in \"%s\" umbenannt werden"},
    {22,
     "Can't create new temporary file!\nPossibly there already are more thy 99 temporary "
     "files in the folder.",
     "Tempor\xE4"
     "re Datei kann nicht erzeugt werden!\nM\xF6"
     "glicherweise gibt es bereits 99 tempor\xE4"
     "re Dateien im Verzeichnis."},
};

}  // namespace

TEST(UtlresTest, SampleIdsHoldTheirTextsInBothLanguages) { ExpectTexts<CUtlres>(kSamples); }

TEST(UtlresTest, EveryIdHasTheSameMarkersInBothLanguages) { ExpectConsistentLanguages<CUtlres>(); }

TEST(UtlresTest, IdsOutsideTheTableOrLanguagesWithoutOneAreMissing)
{
    ExpectMissingOutside<CUtlres>();
}

TEST(UtlresTest, TwoParametersAreFilledOnlyWhenBothArePresent)
{
    EXPECT_EQ(GetUtlTextWithParams(19, "c:\\a", "d:\\b"),
              "Cannot generate the absolute path from \"c:\\a\" to \"d:\\b\"");
    // With one parameter null neither marker is filled, not even the one whose value is present.
    EXPECT_EQ(GetUtlTextWithParams(19, nullptr, "d:\\b"),
              "Cannot generate the absolute path from \"%s\" to \"%s\"");
}
