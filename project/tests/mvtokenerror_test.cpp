/*
 * Checks the error type for token regular expressions and IDSfromCode, which turns a Boost regex
 * error code into a message id. An error carries its id, an optional prefix id, a token name, a
 * page and a position, and GetString builds the text from the ids. The tests cover the message in
 * two languages, the lifetime and length limit of the name, and the code mapping, first by number
 * and then with patterns that Boost rejects.
 */
#include "project/mvtokenerror.h"

#include <gtest/gtest.h>

#include <string>

#include <boost/regex.hpp>

#include "tests/support/language_guard.h"

TEST(MVTokenErrorTest, FieldsAndMessageInBothLanguages)
{
    CLanguageGuard language;
    const CMVTokenError error(3, "T", 1, 5);
    EXPECT_EQ(error.IDS(), 3);
    EXPECT_EQ(error.GetField(), 2);
    EXPECT_EQ(error.GetPage(), 1);
    EXPECT_EQ(error.GetPosition(), 5);
    EXPECT_STREQ(error.GetRulename(), "T");
    // what() gives a fixed text; the readable message comes from GetString.
    EXPECT_STREQ(error.what(), "Tokenerror");
    // The same object answers in both languages, so the text is looked up at the time of the call
    // and not stored at construction.
    SetCurrentLanguage(ELanguage::English);
    EXPECT_EQ(error.GetString(), "Invalid regular expression");
    SetCurrentLanguage(ELanguage::German);
    // The umlauts are expected as single bytes, FC and E4, and not as UTF-8 sequences.
    EXPECT_EQ(error.GetString(),
              "Ung\xFC"
              "ltiger regul\xE4"
              "rer Ausdruck");
}

TEST(MVTokenErrorTest, APrefixIsPutBeforeTheDetail)
{
    struct SCase {
        int32_t detail;
        int32_t prefix;
        const char* expected;
    };
    // A prefix equal to the detail, as in 56 and 56, is not repeated. Id 76 has no text, so the
    // placeholder follows the prefix; its own leading blank makes the double space. The texts are
    // English, so the current language must be English here.
    for (const SCase& c : {SCase{3, 63, "Error in ignore scanner: Invalid regular expression"},
                           SCase{3, 64, "Error in regex scanner: Invalid regular expression"},
                           SCase{6, 65, "Error in SKIP scanner: Mismatched '(' and ')'."},
                           SCase{56, 56, "Expression length is out of size"},
                           SCase{76, 63, "Error in ignore scanner:  [MISSING RESOURCE TEXT] "}}) {
        const CMVTokenError error(c.detail, c.prefix, "", 25, 0);
        EXPECT_EQ(error.IDS(), c.detail);
        EXPECT_EQ(error.GetPage(), 25);
        EXPECT_EQ(error.GetString(), c.expected);
    }
}

TEST(MVTokenErrorTest, EachErrorKeepsItsOwnNameCutTo255Bytes)
{
    // 300 bytes plus "x" exceed the limit, so the first 255 remain. The name of exactly 255 bytes
    // below must come back whole.
    const std::string longName(300, 'n');
    const CMVTokenError first(3, longName + "x", 1, 0);
    EXPECT_EQ(std::string(first.GetRulename()), longName.substr(0, 255));
    const std::string exact(255, 'e');
    EXPECT_EQ(std::string(CMVTokenError(3, exact, 1, 0).GetRulename()), exact);

    const CMVTokenError second(3, "Second", 1, 0);
    const CMVTokenError third(6, 64, "Third", 25, 0);
    // Read again after two more errors were built: a buffer shared by all errors would now hold
    // "Third".
    EXPECT_EQ(std::string(first.GetRulename()), longName.substr(0, 255));
    EXPECT_STREQ(second.GetRulename(), "Second");
    EXPECT_STREQ(third.GetRulename(), "Third");
}

TEST(MVTokenErrorTest, ACaughtErrorStillNamesItsToken)
{
    try {
        try {
            throw CMVTokenError(29, "Inner", 1, 0);
        } catch (const CMVTokenError&) {
            const CMVTokenError other(3, "Other", 1, 0);
            // Rethrows the original exception object. The error built just before, inside the
            // handler, must not have changed its name.
            throw;
        }
    } catch (const CMVTokenError& error) {
        EXPECT_STREQ(error.GetRulename(), "Inner");
        EXPECT_EQ(error.IDS(), 29);
    }
}

TEST(MVTokenErrorTest, IDSfromCodeNamesEveryBoostErrorWithAMessage)
{
    struct SCase {
        int8_t code;
        int32_t id;
    };
    // Codes 2 to 13, 18 and 19 have listed ids of their own. The others tried, including 0, the
    // gap from 14 to 17 and negative values, fall back to 17.
    for (const SCase& c :
         {SCase{2, 3},   SCase{3, 59},  SCase{4, 60},   SCase{5, 7},   SCase{6, 8},
          SCase{7, 9},   SCase{8, 6},   SCase{9, 13},   SCase{10, 5},  SCase{11, 11},
          SCase{12, 12}, SCase{13, 15}, SCase{18, 61},  SCase{19, 62}, SCase{0, 17},
          SCase{1, 17},  SCase{14, 17}, SCase{15, 17},  SCase{16, 17}, SCase{17, 17},
          SCase{20, 17}, SCase{21, 17}, SCase{127, 17}, SCase{-1, 17}, SCase{-128, 17}}) {
        // The cast makes the code print as a number, since a stream writes int8_t as a character.
        EXPECT_EQ(IDSfromCode(c.code), c.id) << static_cast<int>(c.code);
    }
}

TEST(MVTokenErrorTest, BoostsOwnCodesMapToTheirMessages)
{
    struct SCase {
        const char* pattern;
        int32_t id;
    };
    for (const SCase& c : {SCase{"(a", 6}, SCase{"[a", 9}, SCase{"a{2", 13}, SCase{"x**", 15},
                           SCase{"a\\", 7}, SCase{"[[:foo:]]", 60}, SCase{"[[.foo.]]", 59}}) {
        try {
            // The constructor compiles the pattern and throws when it is malformed, so the next
            // line runs only if Boost accepted it.
            const boost::regex expression(c.pattern, boost::regex::flag_type(0x300));
            ADD_FAILURE() << c.pattern << " compiled";
        } catch (const boost::regex_error& error) {
            EXPECT_EQ(IDSfromCode(static_cast<int8_t>(error.code())), c.id) << c.pattern;
        }
    }
}
