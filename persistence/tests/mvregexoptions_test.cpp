// The token options: an empty option store with a class identity of its own.
#include "persistence/mvregexoptions.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/whaterror.h"
#include "persistence/serreaderbinary.h"
#include "tests/support/log_capture.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/options_dump.h"

TEST(MVRegexOptionsTest, NewObjectIsEmptyCleanAndStaysSoAfterDefaults)
{
    CMVRegexOptions options("TokenOptions");
    // These options have no defaults of their own, so the call must neither create a section nor
    // set the dirty flag.
    options.SetDefaults();
    EXPECT_EQ(DumpOptions(options), "TokenOptions:");
    EXPECT_FALSE(options.GetDirty());
    EXPECT_FALSE(options.Exists("S", "k"));
    try {
        // Exists answers false for the missing section, but a typed read throws and names it.
        options.GetAsBool("S", "k");
        FAIL();
    } catch (const CWhatError& e) {
        EXPECT_STREQ(e.what(), "S not found in options");
    }
}

TEST(MVRegexOptionsTest, StoredObjectIsRecreatedAsItsOwnClass)
{
    CMvpWriter w;
    w.OptionStore(w.NewId(), CMVRegexOptions::kClassName, "Stored", {{"S", {{"k", "1", ""}}}});
    auto in = InputOf(w.Bytes());
    CSerReaderBinary reader(in);
    // The object is requested as the base class, so the concrete type can come only from the class
    // name in the stream.
    auto options = readOwned<COptions>(reader, ENullRef::Refused);
    ASSERT_NE(dynamic_cast<CMVRegexOptions*>(options.get()), nullptr);
    EXPECT_EQ(DumpOptions(*options), "Stored: S[k=1]");
    EXPECT_STREQ(options->GetClassName(), "CMVRegexOptions");
}

TEST(MVRegexOptionsTest, StreamErrorIsLoggedByTheStoreThenByTheTokenOptions)
{
    CLogCapture log;
    // The map announces one entry and the bytes end there, so reading fails inside the base
    // store's part.
    const std::string cut = CMvpWriter().String("name").MapCount(1).Bytes();
    auto in = InputOf(cut);
    CSerReaderBinary reader(in);
    CMVRegexOptions options;
    EXPECT_THROW(options.SerRead(reader), CObjectEx);
    // Both positions start at the line count, meaning not found.
    std::size_t store = log.Lines().size(), own = log.Lines().size();
    for (std::size_t i = 0; i < log.Lines().size(); ++i) {
        // Only lines that begin with "error" count.
        if (log.Lines()[i].find("error") != 0) continue;
        if (log.Lines()[i].find(": COptions::SerRead(CSerReader& reader)") != std::string::npos)
            store = i;
        if (log.Lines()[i].find(": CMVRegexOptions::SerRead(CSerReader& reader)") !=
            std::string::npos)
            own = i;
    }
    // Once the own line is known to exist, the comparison below also fails if the store's line is
    // missing, since that position would still be the line count.
    ASSERT_LT(own, log.Lines().size());
    EXPECT_LT(store, own);
}
