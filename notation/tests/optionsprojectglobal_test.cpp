// The global project options reach the notation parsers' default flags
// through the receiver this layer registers.
#include "persistence/optionsprojectglobal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "notation/edittextparser.h"
#include "notation/parserdefaults.h"
#include "notation/productionparser.h"
#include "persistence/serreaderbinary.h"
#include "tests/support/mvp_writer.h"

namespace {
using morva::CEditTextParser;
using morva::CProductionParser;

// Default and current value of each parser flag as 0/1, defaults first:
// "rule: II EE CC PP / code: II EE".
std::string Parsers()
{
    auto b = [](bool v) { return v ? '1' : '0'; };
    const CProductionParser& r = CProductionParser::Instance();
    const CEditTextParser& c = CEditTextParser::Instance();
    // The string comes first so that each plus appends a character. Adding a char to the bare
    // literal would move the pointer instead.
    return std::string("rule: ") + b(r.GetDefaultInterpretable()) + b(r.GetInterpretable()) + ' ' +
           b(r.GetDefaultExportable()) + b(r.GetExportable()) + ' ' +
           b(r.GetDefaultCaseSensitive()) + b(r.GetCaseSensitive()) + ' ' +
           b(r.GetDefaultPossibleAttrMismatchWarning()) + b(r.GetPossibleAttrMismatchWarning()) +
           " / code: " + b(c.GetDefaultInterpretable()) + b(c.GetInterpretable()) + ' ' +
           b(c.GetDefaultExportable()) + b(c.GetExportable());
}

// Puts the shared parsers into a known state, since their flags outlive a test. The current flags
// follow the defaults, with one exception: the current mismatch warning stays as it was. That is
// why expected dumps end the rule part with "01" after the default went off.
void AllParserDefaults(bool value)
{
    CProductionParser& r = CProductionParser::Instance();
    r.SetDefaultInterpretable(value);
    r.SetDefaultExportable(value);
    r.SetDefaultCaseSensitive(value);
    r.SetDefaultPossibleAttrMismatchWarning(value);
    CEditTextParser::Instance().SetDefaultInterpretable(value);
    CEditTextParser::Instance().SetDefaultExportable(value);
}

// Writes an option store with the given keys to memory and reads it back, so the options arrive by
// the reader and not through setters, which would tell the parsers at once. The caller owns the
// result.
std::unique_ptr<COptionsProject> ReadProject(const std::vector<SOptionFields>& keys)
{
    CMvpWriter w;
    w.OptionStore(1, COptionsProject::kClassName, "ProjectOptions", {{"ProjectOptions", keys}});
    auto in = InputOf(w.Bytes());
    CSerReaderBinary reader(in);
    return readOwned<COptionsProject>(reader, ENullRef::Refused);
}
}  // namespace

TEST(OptionsProjectGlobalTest, TheParsersReceiverIsRegisteredWhenTheProgramStarts)
{
    // Nothing in the test registers a receiver, so it must be there already. The cast gives null
    // both for a receiver of another type and for none at all.
    EXPECT_NE(dynamic_cast<morva::CParserDefaults*>(CNotationDefaults::Current()), nullptr);
}

TEST(OptionsProjectGlobalTest, ConstructionLeavesTheParsersAndDefaultsSetThemTrue)
{
    // Set to false first, since the options themselves start as on; a dispatch by the constructor
    // would show up as ones.
    AllParserDefaults(false);
    COptionsProjectGlobal global("ProjectOptions");
    EXPECT_EQ(Parsers(), "rule: 00 00 00 01 / code: 00 00");
    // The word already has the bits 0x40 and 0x80 set while the parsers still read 0, so options
    // and parsers may differ until something dispatches.
    EXPECT_EQ(global.GetOptionsULong(), 0x006034DEu);
    global.SetDefaults();
    EXPECT_EQ(Parsers(), "rule: 11 11 11 11 / code: 11 11");
    // The global options give the class name of the plain project options, not one of their own.
    EXPECT_STREQ(global.GetClassName(), "COptionsProject");
}

TEST(OptionsProjectGlobalTest, SettingInterpretableOrExportableTellsBothParsers)
{
    AllParserDefaults(true);
    COptionsProjectGlobal global("ProjectOptions");
    global.SetInterpretable(false);
    EXPECT_EQ(global.GetAsString("ProjectOptions", "Interpretable"), "0");
    // One setter call has to reach three places: the key's text, the bit 0x40 in the flag word,
    // and the default and current flags of both parsers.
    EXPECT_EQ(global.GetOptionsULong() & 0x40u, 0u);
    EXPECT_EQ(Parsers(), "rule: 00 11 11 11 / code: 00 11");
    global.SetExportable(false);
    EXPECT_EQ(Parsers(), "rule: 00 00 11 11 / code: 00 00");
    EXPECT_EQ(global.GetOptionsULong() & 0xC0u, 0u);
}

// Swap and dispatch are separate steps, and until the dispatch the parsers keep their old flags.
// Exportable is not among the keys read, so it stays at "11" in both parsers.
TEST(OptionsProjectGlobalTest, ReadOptionsSwappedInAndDispatchedBecomeTheParserDefaults)
{
    AllParserDefaults(true);
    COptionsProjectGlobal global("ProjectOptions");
    global.SetDefaultCMainFrame("main.frm");
    auto read = ReadProject({{"Interpretable", "0", ""},
                             {"CaseSensitive", "0", ""},
                             {"PossibleAttrMismatchWarning", "0", ""},
                             {"Startrule", "S", ""}});
    read->SetDefaultCMainFrame("other.frm");
    global.swap(*read);
    EXPECT_EQ(Parsers(), "rule: 11 11 11 11 / code: 11 11");  // swapping tells nobody
    global.DispatchGlobalOptions();
    EXPECT_EQ(Parsers(), "rule: 00 11 00 01 / code: 00 11");
    EXPECT_EQ(global.GetStartrule(), "S");
    EXPECT_EQ(global.GetDefaultCMainFrame(), "main.frm");  // in-memory texts stay
    // The swap goes both ways: the object that was read now holds the word a freshly built global
    // object starts with.
    EXPECT_EQ(read->GetOptionsULong(), 0x006034DEu);
}

// Makes keys and flag word disagree, with the keys on and the word off. The dispatch follows the
// word.
TEST(OptionsProjectGlobalTest, DispatchReadsTheFlagWordNotTheKeys)
{
    COptionsProjectGlobal global("ProjectOptions");
    auto read = ReadProject({{"Interpretable", "0", ""},
                             {"Exportable", "0", ""},
                             {"CaseSensitive", "0", ""},
                             {"PossibleAttrMismatchWarning", "0", ""}});
    global.swap(*read);
    for (const char* key :
         {"Interpretable", "Exportable", "CaseSensitive", "PossibleAttrMismatchWarning"}) {
        global.SetFromBool("ProjectOptions", key, true);  // behind the word's back
    }
    // Set after the keys are changed, so the zeros below can come only from the dispatch.
    AllParserDefaults(true);
    global.DispatchGlobalOptions();
    EXPECT_EQ(Parsers(), "rule: 00 00 00 01 / code: 00 00");
}

// The setters and the dispatch of the plain class leave the parsers alone, even when the dispatch
// is called through a reference to the base class. Reading or editing other project options
// therefore cannot disturb the flags in use.
TEST(OptionsProjectGlobalTest, PlainProjectOptionsDispatchNothing)
{
    AllParserDefaults(true);
    COptionsProject project("ProjectOptions");
    project.SetCaseSensitive(false);
    project.SetInterpretable(false);
    COptionsProd& prod = project;
    prod.DispatchGlobalOptions();
    EXPECT_EQ(Parsers(), "rule: 11 11 11 11 / code: 11 11");
}
