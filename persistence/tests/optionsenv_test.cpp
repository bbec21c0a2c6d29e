// The environment options: fixed sections, defaults stored at construction.
#include "persistence/optionsenv.h"

#include <gtest/gtest.h>

#include "foundation/whaterror.h"
#include "tests/support/options_dump.h"

namespace {
// In the form DumpOptions gives, with sections and keys sorted. The leading blank lets the text
// follow directly after the name and its colon.
constexpr char kDefaults[] =
    " CONFIG[Language=English]"
    " EXTENSIONS[ComponentSupport_Extension=pas Cpp_Header_Extension=h Cpp_Source_Extension=cpp]"
    " FRAMES[ComponentSupport=enums.frm Cpp_MainSource=mvmain_c.frm"
    " Cpp_ParserHeader=mvparser_h.frm Cpp_ParserSource=mvparser_c.frm]";
}  // namespace

TEST(OptionsEnvTest, NewObjectHoldsTheEightDefaultsAndIsDirty)
{
    COptionsEnv env("EnvironmentOptions", "/usr/bin/host");
    EXPECT_EQ(DumpOptions(env), std::string("EnvironmentOptions:") + kDefaults);
    // The constructor stores the defaults through the options, so a new object already counts as
    // changed.
    EXPECT_TRUE(env.GetDirty());
    EXPECT_STREQ(env.GetClassName(), "COptionsEnv");
}

TEST(OptionsEnvTest, ProjectPathIsEmptyWithoutTheSectionAndTheStoredValueWithIt)
{
    COptionsEnv env("EnvironmentOptions", "");
    // A missing PATH section is answered with an empty path, not an exception, and the dump below
    // shows that asking does not create it.
    EXPECT_EQ(env.GetProjectPath(), "");  // nothing ever stores "PATH"
    EXPECT_EQ(DumpOptions(env), std::string("EnvironmentOptions:") + kDefaults);

    // Once the section exists, the missing key is no longer excused and the read throws.
    env.AddNewSection("PATH");
    try {
        env.GetProjectPath();
        FAIL();
    } catch (const CWhatError& e) {
        EXPECT_STREQ(e.what(), "Projects not found");
    }
    // The store trims the value, so the path comes back without its outer blanks.
    env.SetFromString("PATH", "Projects", " /home/me/projects ", "");
    EXPECT_EQ(env.GetProjectPath(), "/home/me/projects");
}

TEST(OptionsEnvTest, DefaultsRewriteTheirKeysOnlyAndSectionsKeepTheirNames)
{
    COptionsEnv env("EnvironmentOptions", "");
    // Language is one of the default keys and must return to English, while the PATH entry, which
    // has no default, has to survive.
    env.SetFromString("CONFIG", "Language", "German", "");
    env.SetFromString("PATH", "Projects", "p", "");
    env.SetName("Renamed");
    env.SetDefaults();
    // PATH sorts after FRAMES, so it follows the defaults.
    EXPECT_EQ(DumpOptions(env), std::string("Renamed:") + kDefaults + " PATH[Projects=p]");
}
