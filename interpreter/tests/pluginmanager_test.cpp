/*
 * Runs the plug-in manager against real shared libraries: failed loads must report their text and
 * leave nothing loaded, repeated requests must return the same object, and destruction must follow
 * a fixed order. The libraries count their own calls and report deletion and unloading through an
 * observer function. A last test covers the mapping of Windows library names to native ones.
 */
#include "interpreter/pluginmanager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/plugin.h"
#include "interpreter/sharedlibrary.h"
#include "test_plugins.h"
#include "tests/support/temp_folder.h"

namespace {

using ::testing::HasSubstr;

// The loader's text of a failed request.
std::string FailureText(CPluginManager& manager, const char* name)
{
    try {
        manager.GetPlugin(name);
    } catch (const CSharedLibraryException& error) {
        return error.GetText();
    }
    // Matches no expected text, so a load that succeeds unexpectedly shows up as a failed
    // comparison.
    return "no failure";
}

TEST(PluginManagerTest, FailedRequestsReportTheirTextAndLeaveNothingLoaded)
{
    struct Row {
        std::string kind;
        std::string expected;  // the whole text, or a part of the loader's own text
        bool exact;
    };
    // The init failures have fixed texts; the one for throwinit ends in 1 and does not carry the
    // message of the exception thrown by the library. The other two contain wording of the system
    // loader, so just the symbol or file name is looked for.
    const std::vector<Row> rows = {
        {"nullinit", "plugin_init error", true},
        {"throwinit", "plugin_init error 1", true},
        {"noinit", "plugin_init", false},
        {"missing", "libkiv_testplugin_missing.so", false},
    };
    // One manager serves all rows, so a failed load must not disturb the requests after it.
    CPluginManager manager;
    for (const Row& row : rows) {
        const std::string path = TestPluginPath(row.kind);
        const std::string text = FailureText(manager, path.c_str());
        if (row.exact)
            EXPECT_EQ(text, row.expected) << row.kind;
        else
            EXPECT_THAT(text, HasSubstr(row.expected)) << row.kind;
        EXPECT_FALSE(IsLoaded(path)) << row.kind << ": a failed load is unloaded again";
        // A second request retries the whole load and fails the same way.
        EXPECT_EQ(FailureText(manager, path.c_str()), text) << row.kind;
    }
    EXPECT_EQ(FailureText(manager, nullptr), "Cannot translate libname");
}

TEST(PluginManagerTest, ASecondRequestAnswersTheSameObjectWithoutAnotherInit)
{
    CPluginManager manager;
    const std::string path = TestPluginPath("plain");
    CPlugin* first = manager.GetPlugin(path.c_str());
    // Read after the first request, because the counter lives in the library and reads 0 while
    // that is not loaded. The test compares with this value instead of 1, since an earlier holder
    // may have kept the library and its count alive.
    const int calls = TestPluginCounter(path, "kiv_test_plugin_init_calls");
    CPlugin* second = manager.GetPlugin(path.c_str());
    EXPECT_EQ(first, second);
    EXPECT_EQ(TestPluginCounter(path, "kiv_test_plugin_init_calls"), calls);
    EXPECT_STREQ(first->GetName(), "plain plug-in");
    EXPECT_STREQ(first->GetType(), "plain");
    EXPECT_EQ(first->GetVersionRelease(), 5);
    EXPECT_EQ(first->GetVersionBuild(), 0);  // the base's answer
}

// Global because the observer is a plain function pointer and cannot capture a local list.
std::vector<std::string> g_events;
void Record(const char* event) { g_events.push_back(event); }

TEST(PluginManagerTest, DestructionDeletesEachObjectBeforeUnloadingItsLibrary)
{
    // Private copies, so that no other holder keeps these files loaded.
    const CTempFolder folder;
    const std::string first = folder.File("a.so");
    const std::string second = folder.File("b.so");
    boost::filesystem::copy_file(TestPluginPath("v176"), first);
    boost::filesystem::copy_file(TestPluginPath("plain"), second);
    g_events.clear();
    {
        CPluginManager manager;
        manager.GetPlugin(second.c_str());  // the map orders by name, not by request
        manager.GetPlugin(first.c_str());
        // The observer can be set only once the library is loaded, and each copied file has its
        // own observer variable, so both need the call.
        for (const std::string& path : {first, second})
            TestPluginFunction<void (*)(void (*)(const char*))>(path,
                                                                "kiv_test_set_observer")(&Record);
    }
    // The file a.so comes first although it was requested last. Each object goes before its
    // library, because its destructor's code lives in that library.
    EXPECT_EQ(g_events, (std::vector<std::string>{"deleted v176", "unloaded v176", "deleted plain",
                                                  "unloaded plain"}));
    EXPECT_FALSE(IsLoaded(first));
}

TEST(PluginManagerTest, WindowsLibraryNamesBecomeNativeFileNames)
{
    // A bare name loses .dll and gains lib and .so. A name without .dll, one with a directory, and
    // one with nothing before .dll stay as they are.
    EXPECT_EQ(NativeLibraryName("kiv_ivalrun.dll"), "libkiv_ivalrun.so");
    EXPECT_EQ(NativeLibraryName("libfoo.so"), "libfoo.so");
    EXPECT_EQ(NativeLibraryName("/opt/kiv/kiv_ivalrun.dll"), "/opt/kiv/kiv_ivalrun.dll");
    EXPECT_EQ(NativeLibraryName(".dll"), ".dll");
}

}  // namespace
