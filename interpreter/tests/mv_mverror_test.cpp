/*
 * Checks the interpreter's error messages from the text lookup to the thrown exception. The first
 * test switches the current language row by row and compares the filled-in text, including ids
 * that have no text in that language. The second runs a shared consistency check over the message
 * table. The last throws through ThrowICppError and reads id, text and positions back from a copy
 * of what was caught.
 */
#include "interpreter/mv_mverror.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "foundation/language.h"
#include "interpreter/restextscpp.h"
#include "tests/support/language_guard.h"
#include "tests/support/message_table_checks.h"

namespace {

using itp::GetICppErrorString;

TEST(ICppErrorStringTest, ParametersFillTheMarkersOfTheCurrentLanguage)
{
    CLanguageGuard language;
    struct Row {
        ELanguage language;
        int id;
        std::string first, second;
        // Holds the third parameter, which just the id 22 rows use: "+", "undefined" and "int"
        // give "+" cannot be applied on undefined and int.
        std::optional<std::string> appended;
        std::string expected;
    };
    // Stands in for an id without a text in the current language. Parameters are still added
    // behind it, so id -1 with "p" expects this text followed by p, while ids 6 and 11 have a text
    // that is empty.
    const std::string missing = " [MISSING RESOURCE TEXT] ";
    // The German texts hold single-byte umlauts. The literal must be split after \xFC, because the
    // c that follows is a hex digit and would be read as part of the escape.
    const std::vector<Row> rows = {
        {ELanguage::English, 69, "", "", std::nullopt, "A value has no parameters"},
        {ELanguage::English, 60, "str::size", "", std::nullopt, "Unknown member str::size"},
        {ELanguage::English, 22, "+", "undefined", std::string("int"),
         "\"+\" cannot be applied on undefined and int"},
        {ELanguage::English, 18, "", "str", std::nullopt,
         "It's not possible to convert \"\" to \"str\""},
        {ELanguage::English, 6, "", "", std::nullopt, ""},
        {ELanguage::English, 11, "", "", std::nullopt, ""},
        {ELanguage::English, 103, "", "", std::nullopt, missing},
        {ELanguage::English, -1, "p", "", std::nullopt, missing + "p"},
        {ELanguage::French, 69, "", "", std::nullopt, missing},
        {ELanguage::German, 0, "", "", std::nullopt, "blocks res ID : 0"},
        {ELanguage::German, 1, "a", "b", std::nullopt,
         "Unzul\xE4"
         "ssiger Cast von \"a\" auf \"b\""},
        {ELanguage::German, 3, "", "", std::nullopt, "Cannot convert"},
        {ELanguage::German, 19, "str", "int", std::nullopt,
         "Inkompatible R\xFC"
         "ckgabetypen: \"str\" and \"int\""},
        {ELanguage::German, 25, "=", "bool", std::nullopt,
         "\"=\" kann nicht auf \"bool\" angewendet werden"},
        {ELanguage::German, 22, "+", "bool", std::string("int"),
         "\"+\" kann nicht angewendet werden auf bool und int"},
        {ELanguage::German, 102, "1.7.6", "", std::nullopt,
         "Falsche Version der \"kiv_ivalrun.dll\" : 1.7.6 - Die kiv_ivalrun.dll und die "
         "kiv_engine.dll sind in dem WINDOWS System-Verzeichnis installiert."},
    };
    for (const Row& row : rows) {
        SetCurrentLanguage(row.language);
        EXPECT_EQ(GetICppErrorString(row.id, row.first, row.second, row.appended), row.expected)
            << row.id;
    }
}

TEST(ICppErrorStringTest, BothLanguagesHaveTheSameMarkersForEveryId)
{
    ExpectConsistentLanguages<CRestextscpp>();
}

TEST(ICppErrorTest, RaisedErrorsCarryIdPositionsAndField)
{
    try {
        itp::ThrowICppError(45, 7, "x", "");
        ADD_FAILURE() << "nothing raised";
    } catch (const morva::CMV_SemError& raised) {
        // The handler catches by the base class, so the cast proves that the thrown object is the
        // interpreter's own error type.
        const auto* error = dynamic_cast<const itp::CICppError*>(&raised);
        ASSERT_NE(error, nullptr);
        itp::CICppError copy = *error;
        EXPECT_STREQ(copy.GetText(), "Redeclaration of identifier : x");
        EXPECT_EQ(copy.m_code, 45);
        EXPECT_EQ(copy.GetKind(), morva::EMessageKind::SemError);
        EXPECT_EQ(copy.GetFieldIndex(), 2);
        EXPECT_EQ(copy.GetStartPos(), 7);
        EXPECT_EQ(copy.GetEndPos(), 7);
        // The offset is added when positions are read: 7 becomes 107 for both ends. An end set
        // afterwards is relative too, so 20 reads as 120 and the start stays at 107.
        copy.SetPositionOffset(100);
        EXPECT_EQ(copy.GetStartPos(), 107);
        EXPECT_EQ(copy.GetEndPos(), 107);
        copy.SetEndPos(20);
        EXPECT_EQ(copy.GetEndPos(), 120);
        EXPECT_EQ(copy.GetStartPos(), 107);
    }
    // The name alone is longer than the 255 characters that the stored text is expected to be cut
    // to.
    const std::string longName(300, 'n');
    try {
        itp::ThrowICppError(59, 0, longName, "");
    } catch (const itp::CICppError& error) {
        EXPECT_EQ(std::strlen(error.GetText()), 255u);
    }
}

}  // namespace
