/*
 * Checks WriteFileAtomically on real files, with a new folder for each test. An empty return
 * string means success, any other is the system's reason. Each test then lists the folder, because
 * reading the target back would not reveal a leftover temporary file.
 */
#include "tools/atomicfile.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <unistd.h>

#include <boost/filesystem.hpp>

#include "tests/support/temp_folder.h"

namespace {

// Lists one level only, dot files included; the set makes the unspecified directory order
// irrelevant.
std::set<std::string> FolderNames(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : boost::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(AtomicFileTest, ReplacesTheTargetAndLeavesNoTemporaryFile)
{
    CTempFolder folder;
    const std::string target = folder.Write("p.mvp", "old");
    // The length counts 3 + 1 + 5 bytes; without it the string would stop at the NUL, as "new".
    EXPECT_EQ(WriteFileAtomically(target, std::string("new\0bytes", 9)), "");
    EXPECT_EQ(CTempFolder::Read(target), std::string("new\0bytes", 9));
    EXPECT_EQ(WriteFileAtomically(folder.File("empty"), ""), "");
    EXPECT_EQ(FolderNames(folder.Path()), (std::set<std::string>{"p.mvp", "empty"}));
}

TEST(AtomicFileTest, AFileNamedLikeATemporaryFileIsNeverTouched)
{
    CTempFolder folder;
    // The first temporary names this process would take.
    const std::string prefix = ".p.mvp.tmp" + std::to_string(::getpid()) + "-";
    folder.Write(prefix + "0", "someone else's");
    folder.Write(prefix + "1", "and another");
    EXPECT_EQ(WriteFileAtomically(folder.File("p.mvp"), "project"), "");
    EXPECT_EQ(CTempFolder::Read(folder.File("p.mvp")), "project");
    EXPECT_EQ(CTempFolder::Read(folder.File(prefix + "0")), "someone else's");
    EXPECT_EQ(CTempFolder::Read(folder.File(prefix + "1")), "and another");
    // Two foreign files plus the target; a leftover temporary file would make four.
    EXPECT_EQ(FolderNames(folder.Path()).size(), 3u);
}

TEST(AtomicFileTest, AFailedRenameKeepsTheTargetAndRemovesTheTemporaryFile)
{
    CTempFolder folder;
    // A file cannot be renamed over a directory, which forces the failure.
    boost::filesystem::create_directories(folder.File("target/inside"));
    EXPECT_EQ(WriteFileAtomically(folder.File("target"), "bytes"), "Is a directory");
    EXPECT_EQ(FolderNames(folder.Path()), std::set<std::string>{"target"});
    EXPECT_EQ(FolderNames(folder.File("target")), std::set<std::string>{"inside"});
}
