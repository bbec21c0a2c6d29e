// The notation parsers' defaults as the global project options hand them on,
// seen through a recording receiver: which flags, which values, in what order.
#include "persistence/notationdefaults.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "persistence/optionsprojectglobal.h"
#include "persistence/serreaderbinary.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/recording_defaults.h"

namespace {

// Builds a stored project whose one section holds just the given keys and reads it back, so a test
// can leave flags out of the stream.
std::unique_ptr<COptionsProject> ReadProject(const std::vector<SOptionFields>& keys)
{
    CMvpWriter w;
    w.OptionStore(1, COptionsProject::kClassName, "ProjectOptions", {{"ProjectOptions", keys}});
    auto in = InputOf(w.Bytes());
    CSerReaderBinary reader(in);
    return readOwned<COptionsProject>(reader, ENullRef::Refused);
}

TEST(NotationDefaultsTest, RegistrationsNestAndPutBackTheReceiverTheyReplaced)
{
    // The earlier receiver is remembered instead of assumed to be null, so the test holds whatever
    // was registered before it.
    CNotationDefaults* const before = CNotationDefaults::Current();
    CRecordingDefaults outer;
    CRecordingDefaults inner;
    {
        const CNotationDefaultsRegistration first(outer);
        EXPECT_EQ(CNotationDefaults::Current(), &outer);
        {
            const CNotationDefaultsRegistration second(inner);
            EXPECT_EQ(CNotationDefaults::Current(), &inner);
        }
        EXPECT_EQ(CNotationDefaults::Current(), &outer);
    }
    EXPECT_EQ(CNotationDefaults::Current(), before);
}

TEST(NotationDefaultsTest, EachOperationHandsItsFlagsInItsOrder)
{
    CRecordingDefaults parsers;
    // Declared after the receiver, the registration is destroyed first and never refers to a dead
    // one.
    const CNotationDefaultsRegistration registration(parsers);

    COptionsProjectGlobal global("ProjectOptions");
    EXPECT_EQ(parsers.Take(), "");  // construction tells nobody

    // The interpretable and exportable flags go out first, to rule and code; then the rule parser
    // gets both again with C and P.
    global.SetDefaults();
    EXPECT_EQ(parsers.Take(),
              "rule.I=1 code.I=1 rule.E=1 code.E=1 rule.I=1 rule.E=1 rule.C=1 rule.P=1");

    global.SetInterpretable(false);
    EXPECT_EQ(parsers.Take(), "rule.I=0 code.I=0");
    global.SetExportable(true);
    EXPECT_EQ(parsers.Take(), "rule.E=1 code.E=1");

    auto read = ReadProject({{"Exportable", "0", ""}, {"CaseSensitive", "0", ""}});
    global.swap(*read);
    EXPECT_EQ(parsers.Take(), "");  // swapping tells nobody
    // The swapped-in values are handed on here, with P before C, the reverse of SetDefaults.
    global.DispatchGlobalOptions();
    EXPECT_EQ(parsers.Take(), "rule.I=1 code.I=1 rule.E=0 code.E=0 rule.P=1 rule.C=0");

    COptionsProd& plain = *read;  // a plain COptionsProject dispatches nothing
    plain.DispatchGlobalOptions();
    plain.SetInterpretable(false);
    EXPECT_EQ(parsers.Take(), "");
}

}  // namespace
