/*
 * Checks the message texts of CRestoken through generic resource functions, which take the class
 * as a template argument and need no instance of it. Sampled rows are compared first, then shared
 * checks run over the class, and the last test follows a text id to its help page.
 */
#include "project/restoken.h"

#include <gtest/gtest.h>

#include "foundation/ids_hlpctx_map.h"
#include "tests/support/message_table_checks.h"

namespace {

// Each row is an id, the English text and the German text. The German literals are split after a
// hex escape because such an escape swallows the hex digits that follow it: the b after \xFC would
// become part of the number.
const CMessageRow kSamples[] = {
    {0, "blocks res ID : 0", "blocks res ID : 0"},
    {1, "SKIP token may not match at the actual position; there is no text to skip",
     "SKIP-Token darf an der aktuellen Position nicht passen; es gibt keinen zu \xFC"
     "berspringenden Text."},
    {2, "Invalid content of \\{\\}",
     "Der Inhalt von { } ist ung\xFC"
     "ltig"},
    {3, "Invalid regular expression",
     "Ung\xFC"
     "ltiger regul\xE4"
     "rer Ausdruck"},
    {14, "Regular expression too big",
     "Der regul\xE4"
     "re Ausdruck ist zu gro\xDF"},
    {17, "Unknown error",
     "Unbekannter Fehler im regul\xE4"
     "ren Ausdruck"},
    {21, "&Close",
     "&Schlie\xDF"
     "en"},
    {23, "", ""},
    {29, "matches empty string", "Passt auf Leerstring"},
    {43, "Token \"%s\" already exist", "Token \"%s\" existiert bereits"},
    {47, "", ""},
    {48, "FIRST SET:",
     "ANF\xC4"
     "NGERMENGE:"},
    {59, "An invalid collating element was specified in a [[.name.]] block.",
     "In einem [[.name.]]-Block wurde ein ung\xFC"
     "ltiges \"collating\" Element angegeben."},
    {62, "Out of program stack space.",
     "Der Programm-Stack ist ersch\xF6"
     "pft."},
    {63, "Error in ignore scanner: ",
     "Fehler im Scanner f\xFC"
     "r auszulassende Zeichen: "},
    {75, "testing all regular expressions",
     "alle regul\xE4"
     "ren Ausdr\xFC"
     "cke werden getestet"},
};

}  // namespace

TEST(RestokenTest, SampleIdsHoldTheirTextsInBothLanguages) { ExpectTexts<CRestoken>(kSamples); }

TEST(RestokenTest, EveryIdHasTheSameMarkersInBothLanguages)
{
    ExpectConsistentLanguages<CRestoken>();
}

TEST(RestokenTest, IdsOutsideTheTableOrLanguagesWithoutOneAreMissing)
{
    ExpectMissingOutside<CRestoken>();
    // Id 76 follows the highest sampled id, 75. A missing text reads as this marker, blanks
    // included, and not as an empty string, which is what ids 23 and 47 hold.
    EXPECT_EQ(GetResString<CRestoken>(76), " [MISSING RESOURCE TEXT] ");
}

TEST(RestokenTest, TokenMessagesTakeTheirHelpPagesFromTheTokenKind)
{
    EXPECT_EQ(CRestoken::kHlpCtxKind, EHlpCtxKind::Token);
    EXPECT_EQ(HlpCtxFromIDS(29, CRestoken::kHlpCtxKind), 1500039);
    EXPECT_EQ(HlpCtxFromIDS(3, CRestoken::kHlpCtxKind),
              static_cast<int32_t>(Token_HlpCtxFromIDS(3)));
}
