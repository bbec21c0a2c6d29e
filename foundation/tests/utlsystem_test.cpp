/*
 * Checks renaming, the choice of temporary names and file identity against real files in a
 * temporary folder. Failures arrive as CWhatError with a message in the current language, so the
 * tests compare the text as well as the type. After a rename, refused or done, the files are read
 * back to show which content survived.
 */
#include "foundation/utlsystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <boost/filesystem.hpp>

#include "foundation/language.h"
#include "foundation/utlfilesystem.h"
#include "foundation/whaterror.h"
#include "tests/support/language_guard.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = boost::filesystem;

TEST(UtlSystemTest, RenameWithoutOverwriteRefusesAnExistingTarget)
{
    CTempFolder folder;
    const std::string from = folder.Write("from.txt", "new");
    const std::string to = folder.Write("to.txt", "old");
    // ADD_FAILURE records an error without leaving the test, so the content checks below run even
    // if the rename wrongly succeeds.
    try {
        utl::rename(from, to, /*overwrite=*/false);
        ADD_FAILURE() << "existing target replaced";
    } catch (const CWhatError& e) {
        EXPECT_EQ(e.what(), "Cannot rename \"" + from + "\" to \"" + to + "\"");
    }
    EXPECT_EQ(CTempFolder::Read(from), "new");
    EXPECT_EQ(CTempFolder::Read(to), "old");

    const std::string free = folder.File("free.txt");
    EXPECT_TRUE(utl::rename(from, free, /*overwrite=*/false));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(CTempFolder::Read(free), "new");
}

TEST(UtlSystemTest, RenameWithOverwriteReplacesTheTarget)
{
    CTempFolder folder;
    const std::string from = folder.Write("from.txt", "new");
    const std::string to = folder.Write("to.txt", "old");
    EXPECT_TRUE(utl::rename(from, to, /*overwrite=*/true));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(CTempFolder::Read(to), "new");

    // Onto a free name as well.
    const std::string other = folder.File("other.txt");
    EXPECT_TRUE(utl::rename(to, other, /*overwrite=*/true));
    EXPECT_EQ(CTempFolder::Read(other), "new");
}

TEST(UtlSystemTest, RenameOfAMissingFileFailsInsteadOfAnsweringFalse)
{
    CTempFolder folder;
    const std::string missing = folder.File("missing.txt");
    const std::string to = folder.Write("to.txt", "old");
    // Asking to overwrite must not cost the target its content when the source is missing: "old"
    // has to survive both rounds.
    for (bool overwrite : {false, true}) {
        EXPECT_THROW(utl::rename(missing, to, overwrite), CWhatError) << overwrite;
        EXPECT_EQ(CTempFolder::Read(to), "old");
    }
    CLanguageGuard language;
    // The message is put together in the language set at the time of the failure, here the German
    // text of id 20.
    SetCurrentLanguage(ELanguage::German);
    try {
        utl::rename(missing, to, true);
        ADD_FAILURE() << "no failure";
    } catch (const CWhatError& e) {
        EXPECT_EQ(e.what(), "\"" + missing + "\" kann nicht in \"" + to + "\" umbenannt werden");
    }
}

TEST(UtlSystemTest, TemporaryNamesInAFolder)
{
    CTempFolder folder;
    EXPECT_EQ(utl::temp_filename_in_path(folder.Path()), folder.File("temporary.tmp"));
    // A trailing separator on the folder makes no difference to the resulting name.
    EXPECT_EQ(utl::temp_filename_in_path(folder.Path() + "/"), folder.File("temporary.tmp"));
    folder.Write("temporary.tmp", "");
    EXPECT_EQ(utl::temp_filename_in_path(folder.Path()), folder.File("temporary0.tmp"));
    folder.Write("temporary0.tmp", "");
    folder.Write("temporary2.tmp", "");
    // The lowest free number wins: with 0 and 2 taken the answer is 1, not 3.
    EXPECT_EQ(utl::temp_filename_in_path(folder.Path()), folder.File("temporary1.tmp"));

    // An empty folder is the current folder.
    EXPECT_EQ(utl::temp_filename_in_path("").rfind("temporary", 0), 0u);
}

TEST(UtlSystemTest, TemporaryNamesRunOut)
{
    CTempFolder folder;
    folder.Write("temporary.tmp", "");
    // Together with the unnumbered name this takes 1 + 99 = 100 names, the last being
    // temporary98.tmp.
    for (int n = 0; n < 99; ++n) folder.Write("temporary" + std::to_string(n) + ".tmp", "");
    folder.Write("temporary99.tmp", "");  // would be the hundred-and-first: never tried
    try {
        utl::temp_filename_in_path(folder.Path());
        ADD_FAILURE() << "no failure";
    } catch (const CWhatError& e) {
        EXPECT_STREQ(e.what(),
                     "Can't create new temporary file!\nPossibly there already are more thy 99 "
                     "temporary files in the folder.");
    }
    // Freeing the last candidate is enough for the next call to succeed, so the search does reach
    // number 98.
    fs::remove(folder.File("temporary98.tmp"));
    EXPECT_EQ(utl::temp_filename_in_path(folder.Path()), folder.File("temporary98.tmp"));
}

// One file, however its path is spelt; a path of a file not made yet only
// names itself.
TEST(UtlSystemTest, SameFileComparesFilesNotSpellings)
{
    CTempFolder folder;
    const std::string a = folder.Write("a.txt", "a");
    folder.Write("b.txt", "b");
    fs::create_symlink(a, folder.File("link.txt"));
    fs::create_hard_link(a, folder.File("hard.txt"));
    const std::string fifo = folder.File("fifo");
    // Opening a FIFO for reading normally waits for a writer, so a comparison that opened its
    // arguments could hang on these rows.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(folder.File("fifo2").c_str(), 0600), 0);
    struct Row {
        std::string first, second;
        bool same;
    };
    // The folder "sub" is not created here, so the system cannot resolve "sub/.." itself; the path
    // has to be simplified as text first. The rows with new.txt name a file that does not exist
    // and can be compared by path alone.
    const Row rows[] = {
        {a, a, true},
        {a, folder.Path() + "/./a.txt", true},
        {a, folder.Path() + "/sub/../a.txt", true},
        {a, folder.File("link.txt"), true},
        {a, folder.File("b.txt"), false},
        {a, folder.File("new.txt"), false},
        {folder.File("new.txt"), folder.Path() + "/./new.txt", true},
        {folder.File("new.txt"), folder.File("other.txt"), false},
        {a, folder.File("hard.txt"), true},
        // Files of every kind are compared by device and inode.
        {fifo, fifo, true},
        {fifo, folder.Path() + "/./fifo", true},
        {fifo, folder.File("fifo2"), false},
        {fifo, a, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(utl::same_file(row.first, row.second), row.same)
            << row.first << " ~ " << row.second;
}

}  // namespace
