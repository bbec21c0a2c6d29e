#include "foundation/utlpath.h"

#include <gtest/gtest.h>

#include "foundation/utlfilesystem.h"

namespace {

TEST(UtlPathTest, Rel2AbsResolvesElementByElement)
{
    struct Row {
        const char* relative;
        const char* base;
        const char* absolute;
    };
    const Row rows[] = {
        {"../data/p.mvp", "/prog", "/data/p.mvp"},
        {"../../../x", "/a", "/x"},  // ".." at the root stays at the root
        {"..\\x", "/a", "/x"},       // a backslash separates too
        {"./sub/./f", "/a/b/", "/a/b/sub/f"},
        {"./../x", "/a/b", "/a/x"},  // "." is no element that ".." could remove
        {"", "", ""},
        {"", "/", "/"},
        {"x", "", "x"},
        {"../../x", "a", "../x"},  // above a relative base ".." is kept
        {"../../../x", "", "../../../x"},
        {"/etc/f", "/prog", "/etc/f"},  // a rooted path ignores the base
        {"f", "//srv//share/", "/srv/share/f"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(utl::Rel2Abs(row.relative, row.base), row.absolute)
            << "[" << row.relative << "] against [" << row.base << "]";

    // No length limit.
    const std::string deep(3000, 'd');
    EXPECT_EQ(utl::Rel2Abs(deep + "/f", "/" + deep), "/" + deep + "/" + deep + "/f");
}

TEST(UtlPathTest, SeparatorEnd)
{
    struct Row {
        const char* path;
        const char* ended;
    };
    const Row rows[] = {{"", "/"}, {"/dir", "/dir/"}, {"/dir/", "/dir/"}, {"dir\\", "dir\\"}};
    for (const Row& row : rows) {
        std::string path = row.path;
        utl::SeparatorEnd(path);
        EXPECT_EQ(path, row.ended);
    }
}

TEST(UtlPathTest, FileSystemValue)
{
    const CFileSystem file("/dir/proj.mvp", true);
    EXPECT_TRUE(file.IsAbsPath());
    EXPECT_EQ(file.GetBasename(), "proj");
    EXPECT_EQ(file.GetPath(false), "/dir");
    EXPECT_EQ(file.GetPath(true), "/dir/");
    EXPECT_EQ(file.GetDrive(), "");

    const CFileSystem folder("/dir/proj.mvp", false);
    EXPECT_EQ(folder.GetBasename(), "");
    EXPECT_EQ(folder.GetPath(false), "/dir/proj.mvp");
    EXPECT_EQ(folder.GetPath(true), "/dir/proj.mvp/");

    struct Row {
        const char* path;
        bool absolute;
        const char* basename;
        const char* folder;
    };
    const Row rows[] = {
        {"archive.tar.gz", false, "archive.tar", ""},
        {"noextension", false, "noextension", ""},
        {"/file", true, "file", "/"},
        {"dir/", false, "", "dir"},
        {"a//b.c", false, "b", "a"},
        {"\\dir\\sub\\f.txt", true, "f", "/dir/sub"},  // from a project file
        {"", false, "", ""},
    };
    for (const Row& row : rows) {
        const CFileSystem path(row.path, true);
        EXPECT_EQ(path.IsAbsPath(), row.absolute) << row.path;
        EXPECT_EQ(path.GetBasename(), row.basename) << row.path;
        EXPECT_EQ(path.GetPath(false), row.folder) << row.path;
    }
}

TEST(UtlPathTest, FolderWithSeparatorIsReadyForANameToBeAppended)
{
    struct Row {
        const char* path;
        bool namesFile;
        const char* withSeparator;
    };
    const Row rows[] = {
        {"a.txt", true, ""},  // the current folder, not the root
        {"", true, ""},
        {"", false, ""},
        {"dir/a.txt", true, "dir/"},
        {"/dir/sub/a.txt", true, "/dir/sub/"},
        {"/a.txt", true, "//"},  // the root keeps its separator and gets one more: still the root
        {"dir", false, "dir/"},
        {"dir/", false, "dir//"},
    };
    for (const Row& row : rows) {
        const CFileSystem path(row.path, row.namesFile);
        EXPECT_EQ(path.GetPath(true), row.withSeparator) << row.path;
    }
}

TEST(UtlPathTest, GetAbsolutePath)
{
    EXPECT_EQ(utl::GetAbsolutePath("/prog", "../data/p.mvp"), "/data/p.mvp");
    EXPECT_EQ(utl::GetAbsolutePath("/prog", "/x"), "/x");
    EXPECT_EQ(utl::GetAbsolutePath("/prog", "x"), "/prog/x");
    EXPECT_EQ(utl::GetAbsolutePath("/prog/", "sub\\p.mvp"), "/prog/sub/p.mvp");
    // A rooted path from a project file keeps its elements and gets '/' as
    // separator, as a resolved relative one does.
    EXPECT_EQ(utl::GetAbsolutePath("/prog", "\\x\\p.mvp"), "/x/p.mvp");
    EXPECT_EQ(utl::GetAbsolutePath("/prog", "/x/../y"), "/x/../y");
}

}  // namespace
