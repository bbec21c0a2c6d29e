// The option flags of the two notation parsers and their process-wide instances.
#include "notation/edittextparser.h"
#include "notation/productionparser.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using morva::CEditTextParser;
using morva::CProductionParser;

// "II EE CC PP": default and current of each flag as 0/1, defaults first.
std::string Dump(const CProductionParser& p)
{
    // Both branches are chars, so the braced list in the return builds a string with one character
    // per entry, blanks included.
    auto b = [](bool v) { return v ? '1' : '0'; };
    return {b(p.GetDefaultInterpretable()),
            b(p.GetInterpretable()),
            ' ',
            b(p.GetDefaultExportable()),
            b(p.GetExportable()),
            ' ',
            b(p.GetDefaultCaseSensitive()),
            b(p.GetCaseSensitive()),
            ' ',
            b(p.GetDefaultPossibleAttrMismatchWarning()),
            b(p.GetPossibleAttrMismatchWarning())};
}

// The same format cut down to "II EE", since this dump covers just the two flags.
std::string Dump(const CEditTextParser& p)
{
    auto b = [](bool v) { return v ? '1' : '0'; };
    return {b(p.GetDefaultInterpretable()), b(p.GetInterpretable()), ' ',
            b(p.GetDefaultExportable()), b(p.GetExportable())};
}
}  // namespace

// The two parsers differ at construction: the rule parser starts with defaults and current flags
// on, the code parser with its defaults off and its current flags on.
TEST(NotationFlagsTest, ConstructionStates)
{
    EXPECT_EQ(Dump(CProductionParser()), "11 11 11 11");
    EXPECT_EQ(Dump(CEditTextParser()), "01 01");
}

// Each step changes one pair and leaves the others, so the dump shows which flags a setter
// reaches. The last pair goes from "11" to "01": the setter for the mismatch warning moves the
// default and leaves the current flag on.
TEST(NotationFlagsTest, ProductionParserSettersSetDefaultAndCurrentExceptAttrMismatch)
{
    CProductionParser p;
    p.SetDefaultInterpretable(false);
    EXPECT_EQ(Dump(p), "00 11 11 11");
    p.SetDefaultExportable(false);
    EXPECT_EQ(Dump(p), "00 00 11 11");
    p.SetDefaultCaseSensitive(false);
    EXPECT_EQ(Dump(p), "00 00 00 11");
    p.SetDefaultPossibleAttrMismatchWarning(false);
    EXPECT_EQ(Dump(p), "00 00 00 01");
    p.SetDefaultInterpretable(true);
    EXPECT_EQ(Dump(p), "11 00 00 01");
}

// From "01 01" the first call shows only the default moving, as the current flag is on already.
// The calls with false prove that the current flag follows too.
TEST(NotationFlagsTest, EditTextParserSettersSetDefaultAndCurrent)
{
    CEditTextParser p;
    p.SetDefaultInterpretable(true);
    EXPECT_EQ(Dump(p), "11 01");
    p.SetDefaultExportable(false);
    EXPECT_EQ(Dump(p), "11 00");
    p.SetDefaultInterpretable(false);
    EXPECT_EQ(Dump(p), "00 00");
}

// Compares addresses, then writes through one reference and reads through a new call. The flag
// stays set for later tests in the process, so a test that depends on the instance's flags has to
// set them itself.
TEST(NotationFlagsTest, OneInstancePerProcess)
{
    CProductionParser& rule = CProductionParser::Instance();
    EXPECT_EQ(&rule, &CProductionParser::Instance());
    CEditTextParser& code = CEditTextParser::Instance();
    EXPECT_EQ(&code, &CEditTextParser::Instance());
    code.SetDefaultExportable(true);
    EXPECT_TRUE(CEditTextParser::Instance().GetDefaultExportable());
}
