// The production options: absent values, defaults, the flag word and the
// ignore characters.
#include "persistence/optionsprod.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/whaterror.h"
#include "persistence/classfactory.h"
#include "persistence/serreaderbinary.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/options_dump.h"

namespace {
using Getter = bool (COptionsProd::*)() const;
using Setter = void (COptionsProd::*)(bool);

// Each row ties a stored key to its accessors and its place in the flag word, so tests can loop
// over options instead of naming them. A new option needs a row here and, if it reads as true when
// absent, its bit in kAbsentWord as well.
struct SOption {
    const char* key;
    Getter get;
    Setter set;  // null: the class has no setter
    // A single bit, different in each row; the tests clear it with ~bit, so a shared bit would
    // disturb a neighbouring option's expectation.
    uint32_t bit;
    // What the getter answers while the key is not stored. This is not the value SetDefaults
    // stores: GlobalLiteralScanner answers false when absent, yet its default is 1.
    bool absent;
};

const SOption kOptions[] = {
    {"UseLocalOptions", &COptionsProd::GetUseLocalOptions, &COptionsProd::SetUseLocalOptions, 0x1,
     false},
    {"IgnoreWhiteSpace", &COptionsProd::GetIgnoreWhiteSpace, &COptionsProd::SetIgnoreWhiteSpace,
     0x2, true},
    {"CaseSensitive", &COptionsProd::GetCaseSensitive, &COptionsProd::SetCaseSensitive, 0x4, true},
    {"Separated", &COptionsProd::GetSeparated, &COptionsProd::SetSeparated, 0x8, true},
    {"Neatless", &COptionsProd::GetNeatless, &COptionsProd::SetNeatless, 0x10, true},
    {"CommentToCode", &COptionsProd::GetCommentToCode, &COptionsProd::SetCommentToCode, 0x20,
     false},
    {"Interpretable", &COptionsProd::GetInterpretable, &COptionsProd::SetInterpretable, 0x40, true},
    {"Exportable", &COptionsProd::GetExportable, &COptionsProd::SetExportable, 0x80, true},
    {"UseIgnoreRegex", &COptionsProd::GetUseIgnoreRegex, &COptionsProd::SetUseIgnoreRegex, 0x100,
     false},
    {"GlobalLiteralScanner", &COptionsProd::GetUseGlobalLiteralScanner,
     &COptionsProd::SetUseGlobalLiteralScanner, 0x400, false},
    {"GlobalRegexScanner", &COptionsProd::GetUseGlobalRegexScanner,
     &COptionsProd::SetUseGlobalRegexScanner, 0x800, false},
    {"IsNullableWarning", &COptionsProd::GetIsNullableWarning, &COptionsProd::SetIsNullableWarning,
     0x1000, true},
    {"StartSuccNullableWarning", &COptionsProd::GetStartSuccNullableWarning,
     &COptionsProd::SetStartSuccNullableWarning, 0x2000, true},
    {"CreateInterface", &COptionsProd::GetCreateInterface, &COptionsProd::SetCreateInterface,
     0x20000, false},
    {"StateParamRequired", &COptionsProd::GetStateParamRequired, nullptr, 0x40000, false},
    {"CopyCode", &COptionsProd::GetCopyCode, nullptr, 0x80000, false},
    {"TestAllLiterals", &COptionsProd::GetTestAllLiterals, &COptionsProd::SetTestAllLiterals,
     0x100000, false},
    {"PossibleAttrMismatchWarning", &COptionsProd::GetPossibleAttrMismatchWarning,
     &COptionsProd::SetPossibleAttrMismatchWarning, 0x200000, true},
    {"InclusionOverlapWarning", &COptionsProd::GetInclusionOverlapWarning,
     &COptionsProd::SetInclusionOverlapWarning, 0x400000, true},
    {"LookAheadOverlapWarning", &COptionsProd::GetLookAheadOverlapWarning,
     &COptionsProd::SetLookAheadOverlapWarning, 0x800000, true},
    {"SubParserOverlapWarning", &COptionsProd::GetSubParserOverlapWarning,
     &COptionsProd::SetSubParserOverlapWarning, 0x1000000, true},
    {"TestAllLiteralsAlways", &COptionsProd::GetTestAllLiteralsAlways,
     &COptionsProd::SetTestAllLiteralsAlways, 0x8000000, false},
    {"TestAllRegexsAlways", &COptionsProd::GetTestAllRegexsAlways,
     &COptionsProd::SetTestAllRegexsAlways, 0x10000000, false},
};

// The word that belongs to the values SetDefaults stores: 0xDE for the low switches, 0x3400 for
// the literal scanner and the two nullable warnings, and 0x600000 for the attribute mismatch and
// inclusion overlap warnings.
constexpr uint32_t kDefaultedWord = 0x006034DE;
// The OR of the bits of the rows whose absent value is true: 0xDE + 0x3000 + 0x1E00000. Changing
// an absent value in the table means changing this constant too.
constexpr uint32_t kAbsentWord = 0x01E030DE;

// The reader is local and gone on return, so the object has to leave it through readOwned. With
// ENullRef::Refused a null reference raises instead of returning null, which lets callers
// dereference the result at once.
std::unique_ptr<COptionsProd> ReadProd(const std::string& bytes)
{
    auto in = InputOf(bytes);
    CSerReaderBinary reader(in);
    return readOwned<COptionsProd>(reader, ENullRef::Refused);
}
}  // namespace

// SetFromBool writes the key without touching the word, so whatever the word holds afterwards was
// put there by SetFlags.
TEST(OptionsProdTest, SetFlagsReadsEachKeyIntoItsOwnBit)
{
    for (const SOption& o : kOptions) {
        // SetFlags leaves these two bits alone, so storing their keys must not move the word away
        // from the absent values.
        const bool always = o.bit == OptionMask(EProdOption::TestAllLiteralsAlways) ||
                            o.bit == OptionMask(EProdOption::TestAllRegexsAlways);
        for (bool value : {false, true}) {
            COptionsProd prod("P");
            prod.SetFromBool("P", o.key, value);
            prod.SetFlags();
            // One option departs from the absent word at a time. CaseSensitive stored as false
            // gives 0x01E030DE & ~0x4 = 0x01E030DA; stored as true it gives the absent word again.
            // UseIgnoreRegex stored as true gives 0x01E031DE, and the next line takes 0x2 away,
            // leaving 0x01E031DC.
            uint32_t expected = always ? kAbsentWord : (kAbsentWord & ~o.bit) | (value ? o.bit : 0);
            // A regex of ignore characters switches the blanks off.
            if (value && o.bit == OptionMask(EProdOption::UseIgnoreRegex)) expected &= ~0x2u;
            EXPECT_EQ(prod.GetOptionsULong(), expected) << o.key << " " << value;
        }
    }
}

TEST(OptionsProdTest, NewObjectAnswersAbsentValuesAndAZeroWord)
{
    // A name alone must not store anything: both constructors have to leave the object without
    // keys, or the absent values would not show.
    for (const COptionsProd& prod : {COptionsProd(), COptionsProd("Named")}) {
        for (const SOption& o : kOptions) EXPECT_EQ((prod.*o.get)(), o.absent) << o.key;
        EXPECT_EQ(prod.GetIgnoreChars(), "\t\n\r ");
        EXPECT_EQ(prod.GetIgnoreRegex(), "[\t\n\r ]*");
        EXPECT_EQ(prod.GetInclusionProd(), "");
        // The word starts at zero although several getters already answer true. Getters and word
        // agree only after SetFlags or SetDefaults has run, so the word of a new object must not
        // be taken for its options.
        EXPECT_EQ(prod.GetOptionsULong(), 0u);
        EXPECT_FALSE(prod.GetDirty());
    }
}

TEST(OptionsProdTest, SetDefaultsStoresItsValuesAndTheirBits)
{
    COptionsProd prod("P");
    prod.SetDefaults();
    // SetDefaults brings the word up to date itself; no SetFlags call is needed after it.
    EXPECT_EQ(prod.GetOptionsULong(), kDefaultedWord);
    // The ignore characters are stored as escape texts, a backslash and a letter each, and without
    // the blank; expansion happens when they are read.
    EXPECT_EQ(DumpOptions(prod),
              "P: P[CaseSensitive=1 CommentToCode=0 CreateInterface=0 Exportable=1"
              " GlobalLiteralScanner=1 GlobalRegexScanner=0 IgnoreChars=\\t\\n\\r"
              " IgnoreWhiteSpace=1 InclusionOverlapWarning=1 InclusionProd= Interpretable=1"
              " IsNullableWarning=1 LookAheadOverlapWarning=0 Neatless=1"
              " PossibleAttrMismatchWarning=1 Separated=1 StartSuccNullableWarning=1"
              " SubParserOverlapWarning=0 TestAllLiterals=0 TestAllLiteralsAlways=0"
              " TestAllRegexsAlways=0 UseIgnoreRegex=0 UseLocalOptions=0]");
    EXPECT_TRUE(prod.GetDirty());
    EXPECT_EQ(prod.GetIgnoreChars(), "\t\n\r ");  // three expanded escapes and a blank
    // Rebuilding the word from the stored keys must give what SetDefaults had set directly, which
    // shows that the two ways agree.
    prod.SetFlags();
    EXPECT_EQ(prod.GetOptionsULong(), kDefaultedWord);
}

TEST(OptionsProdTest, SetFlagsOnAnEmptySectionMirrorsTheAbsentValues)
{
    COptionsProd prod("P");
    // An existing but empty section has to count the same as missing keys.
    prod.AddNewSection("P");
    prod.SetFlags();
    EXPECT_EQ(prod.GetOptionsULong(), kAbsentWord);
    // The two words differ in three options: the literal scanner, on by default but off when
    // absent, and the look-ahead and sub-parser overlap warnings, off by default but on when
    // absent.
    EXPECT_EQ(kAbsentWord ^ kDefaultedWord, 0x400u | 0x800000u | 0x1000000u);
}

TEST(OptionsProdTest, EachSetterStoresItsKeyAndItsBit)
{
    for (const SOption& o : kOptions) {
        // StateParamRequired and CopyCode have no setter; their bits reach the word through
        // SetFlags.
        if (o.set == nullptr) continue;
        COptionsProd prod("P");
        (prod.*o.set)(true);
        EXPECT_EQ(prod.GetAsString("P", o.key), "1") << o.key;
        // The object starts with a zero word, so after one setter call the word must equal that
        // option's bit alone. A setter that rebuilt the whole word would bring in the absent
        // values and fail here.
        EXPECT_EQ(prod.GetOptionsULong(), o.bit) << o.key;
        EXPECT_TRUE((prod.*o.get)()) << o.key;
        (prod.*o.set)(false);
        EXPECT_EQ(prod.GetAsString("P", o.key), "0") << o.key;
        EXPECT_EQ(prod.GetOptionsULong(), 0u) << o.key;
        EXPECT_FALSE((prod.*o.get)()) << o.key;
    }
}

// Two switches exclude each other, but only in some calls: setting the regex clears the blanks at
// once, while setting the blanks afterwards leaves the regex on until SetFlags settles it.
TEST(OptionsProdTest, IgnoreRegexTurnsIgnoreWhiteSpaceOff)
{
    COptionsProd prod("P");
    prod.SetDefaults();
    prod.SetUseIgnoreRegex(true);
    EXPECT_FALSE(prod.GetIgnoreWhiteSpace());
    // The mask 0x102 joins UseIgnoreRegex (0x100) and IgnoreWhiteSpace (0x2), so 0x100 means regex
    // on and blanks off.
    EXPECT_EQ(prod.GetOptionsULong() & 0x102u, 0x100u);
    prod.SetIgnoreWhiteSpace(true);
    EXPECT_EQ(prod.GetOptionsULong() & 0x102u, 0x102u);
    prod.SetFlags();  // a regex still rules out the blanks
    EXPECT_FALSE(prod.GetIgnoreWhiteSpace());
    EXPECT_EQ(prod.GetOptionsULong() & 0x102u, 0x100u);
    // Turning the regex off does not bring the blanks back; a caller who wants them has to set
    // them again.
    prod.SetUseIgnoreRegex(false);
    EXPECT_FALSE(prod.GetIgnoreWhiteSpace());
}

TEST(OptionsProdTest, IgnoreCharsAndIgnoreRegex)
{
    // The two switches and the stored text decide both answers. With the regex on, the stored text
    // is returned as it is, escapes unexpanded, by both getters. With it off, escapes are
    // expanded, a blank is added if white space is ignored, and the regex getter wraps the result
    // as "[...]*".
    struct SCase {
        bool useRegex;
        bool ignoreWhiteSpace;
        const char* stored;  // null: no "IgnoreChars" key
        std::string chars;
        std::string regex;
    };
    // For the fourth row, the stored backslash-t becomes a tab, the blank is appended, and the
    // regex is "[", tab, blank, "]*". Where the key is missing, the built-in characters already
    // contain the blank, so the second row has it although white space is off.
    const SCase cases[] = {
        {true, false, "[ \\t]+", "[ \\t]+", "[ \\t]+"},
        {true, false, nullptr, "\t\n\r ", "\t\n\r "},
        {false, false, "\\t", "\t", "[\t]*"},
        {false, true, "\\t", "\t ", "[\t ]*"},
        {false, true, nullptr, "\t\n\r ", "[\t\n\r ]*"},
        {false, false, "]^-", "]^-", "[]^-]*"},  // put between brackets unescaped
    };
    for (const SCase& c : cases) {
        COptionsProd prod("P");
        prod.SetFromBool("P", "UseIgnoreRegex", c.useRegex);
        prod.SetFromBool("P", "IgnoreWhiteSpace", c.ignoreWhiteSpace);
        if (c.stored) prod.SetIgnoreCharsToOptions(c.stored);
        // A null text in the failure message is printed by gtest as "(null)".
        EXPECT_EQ(prod.GetIgnoreChars(), c.chars) << c.stored;
        EXPECT_EQ(prod.GetIgnoreRegex(), c.regex) << c.stored;
    }
}

TEST(OptionsProdTest, IgnoreCharsAreStoredTrimmedAndBadEscapesPassTheirError)
{
    COptionsProd prod("P");
    prod.SetIgnoreCharsToOptions("  \\t;  ");
    EXPECT_EQ(prod.GetAsString("P", "IgnoreChars"), "\\t;");
    // The setter stores the text without checking its escapes. The error comes up later, in the
    // getters that expand them, so callers of those getters must expect CWhatError.
    prod.SetIgnoreCharsToOptions("\\x1FF");
    EXPECT_THROW(prod.GetIgnoreChars(), CWhatError);
    EXPECT_THROW(prod.GetIgnoreRegex(), CWhatError);
    // A failed expansion leaves the stored text as it was.
    EXPECT_EQ(prod.GetAsString("P", "IgnoreChars"), "\\x1FF");
}

TEST(OptionsProdTest, InclusionProductionIsStoredTrimmed)
{
    COptionsProd prod("P");
    prod.SetInclusionProd(" Comment ");
    EXPECT_EQ(prod.GetInclusionProd(), "Comment");
    // This text option has no bit, so the word stays zero.
    EXPECT_EQ(prod.GetOptionsULong(), 0u);
}

TEST(OptionsProdTest, SetFlagsOwnsTwoBitsAndNeverTouchesTheAlwaysBits)
{
    COptionsProd prod("P");
    // The setter is what puts an "Always" bit into the word; the stored key alone does not, as the
    // key written for TestAllRegexsAlways below shows.
    prod.SetTestAllLiteralsAlways(true);
    prod.SetFromBool("P", "StateParamRequired", true);
    prod.SetFromBool("P", "CopyCode", true);
    prod.SetFromBool("P", "TestAllRegexsAlways", true);
    // Three keys were written since, but the word still holds just the setter's bit.
    EXPECT_EQ(prod.GetOptionsULong(), 0x8000000u);
    prod.SetFlags();
    // SetFlags picks up StateParamRequired and CopyCode from their keys, keeps the "Always" bit
    // already set and does not add 0x10000000 for the other key. The result is 0x09EC30DE.
    EXPECT_EQ(prod.GetOptionsULong(), kAbsentWord | 0x40000u | 0x80000u | 0x8000000u);
}

TEST(OptionsProdTest, ReadingRenamesToProjectOptionsAndRebuildsTheWord)
{
    CMvpWriter other;
    other.OptionStore(1, COptionsProd::kClassName, "Mine",
                      {{"Mine", {{"CaseSensitive", "0", ""}}}});
    auto prod = ReadProd(other.Bytes());
    EXPECT_EQ(prod->GetName(), "ProjectOptions");
    EXPECT_TRUE(prod->GetDirty());
    // Getters look in the section named like the object. Renaming does not move the keys, so the
    // stored "0" is out of reach and the absent value true is the answer.
    EXPECT_TRUE(prod->GetCaseSensitive());  // the keys stayed in "Mine"
    EXPECT_EQ(prod->GetOptionsULong(), kAbsentWord);

    CMvpWriter both;
    both.OptionStore(
        1, COptionsProd::kClassName, "Mine",
        {{"Mine", {{"CaseSensitive", "0", ""}}},
         {"ProjectOptions", {{"CaseSensitive", "0", ""}, {"TestAllLiteralsAlways", "1", ""}}}});
    prod = ReadProd(both.Bytes());
    EXPECT_FALSE(prod->GetCaseSensitive());
    EXPECT_TRUE(prod->GetTestAllLiteralsAlways());
    // The getter sees the stored "Always" key while the word lacks its bit, so after reading the
    // two disagree for this option. The word is 0x01E030DE & ~0x4 = 0x01E030DA.
    EXPECT_EQ(prod->GetOptionsULong(), kAbsentWord & ~0x4u);  // no "Always" bit from a file
}

TEST(OptionsProdTest, SwapExchangesSectionsNamesAndWords)
{
    COptionsProd a("A");
    a.SetDefaults();
    COptionsProd b("B");
    // Just one key, and a word of zero, to tell this object from the one filled with defaults.
    b.SetCaseSensitive(false);
    a.swap(b);
    // The name has to travel with the sections; under the old name the getters would look in a
    // section that is not there.
    EXPECT_EQ(a.GetName(), "B");
    EXPECT_FALSE(a.GetCaseSensitive());
    EXPECT_EQ(a.GetOptionsULong(), 0u);
    EXPECT_EQ(b.GetOptionsULong(), kDefaultedWord);
    EXPECT_TRUE(b.GetUseGlobalLiteralScanner());
}

TEST(OptionsProdTest, FactoryMakesTheClassByItsExactName)
{
    auto made = dynamic::CreateObject("COptionsProd");
    ASSERT_NE(dynamic_cast<COptionsProd*>(made.get()), nullptr);
    // The factory uses the constructor without arguments, so the object has no name until reading
    // or SetName gives it one.
    EXPECT_EQ(dynamic_cast<COptionsProd*>(made.get())->GetName(), "");
}
