/*
 * Runs projects whose options name another project as preprocessor, on texts and on files, and
 * then makes backups with and without a transformation after them. A run goes to the innermost
 * preprocessor first, and each level's output is the next level's input. The tests put their files
 * into m_folder, work through m_appl, and judge the outcome by the result, by the diagnostics kept
 * in m_appl and by the callbacks recorded in CRunLog. That log is static and collects across runs,
 * so a test that repeats a run and compares the log clears it in between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "engine/tests/run_fixture.h"
#include "foundation/mverror.h"
#include "foundation/whaterror.h"
#include "persistence/optionsprojectglobal.h"

namespace {

namespace fs = boost::filesystem;
using kiv_appl_test::Dump;
using kiv_appl_test::WriteProject;
using kiv_run_test::CRunLog;
using kiv_run_test::RunTest;

// A chain of three projects, each rewriting one letter: "r" turns x into y,
// "q" (preprocessed by r) y into z, "p" (preprocessed by q) shows each z.
constexpr char kR[] = R"([options]
IgnoreChars = " "
[token X]
x
[production r]
( X {{ out << "y "; }} )+ EOF
)";
// The blank written after each letter is skipped by the next project's IgnoreChars. Traced for "x
// x": r writes "y y ", q turns that into "z z ", and p shows "<z><z>".
constexpr char kQ[] = R"([options]
IgnoreChars = " "
Preprocessor = "r.mvp"
[token Y]
y
[production q]
( Y {{ out << "z "; }} )+ EOF
)";
// This project has no token for x or y, so "<z>" from an input of x can appear only if both lower
// levels ran, in the right order.
constexpr char kP[] = R"([options]
IgnoreChars = " "
Preprocessor = "q.mvp"
[token Z]
z
[production p]
( Z {{ out << "<z>"; }} )+ EOF
)";

// "p" with a preprocessor file that does not exist (yet).
constexpr char kMissing[] = R"([options]
IgnoreChars = " "
Preprocessor = "pre.mvp"
[token Z]
z
[production p]
( Z {{ out << "<z>"; }} )+ EOF
)";
// The preprocessor the missing file is later written with: x becomes z.
constexpr char kPre[] = R"([options]
IgnoreChars = " "
[token X]
x
[production pre]
( X {{ out << "z "; }} )+ EOF
)";

// A project that names itself as its own preprocessor.
constexpr char kSelf[] = R"([options]
IgnoreChars = " "
Preprocessor = "p.mvp"
[token Z]
z
[production p]
( Z {{ out << "<z>"; }} )+ EOF
)";

// Shared by the text run and the file run of kSelf, which must report the refusal in the same
// words. It has no line end: CRunLog::Lines() gives lines without one, while a comparison with
// Joined() has to append it.
constexpr char kFailureMessage[] = "message Error on preprocessing with: p 0 0   4 42";

using Preprocessing = RunTest;

// The diagnostics of `appl` with level 1 and page 24, one per line.
std::string PreprocessingErrors(const CMVAppl_Cl& appl)
{
    std::string text;
    for (int32_t i = 0; i < appl.GetErrorCount(); ++i) {
        const CMVError& e = appl.GetError(i);
        // Other levels and pages are left out, so a test can compare the whole text without
        // depending on unrelated diagnostics. With no match the result is empty.
        if (e.GetDgnLevel() == kDgnLevelError && e.GetPage() == 24)
            text += e.GetErrorString() + " | " + e.GetRulename() + "\n";
    }
    return text;
}

TEST_F(Preprocessing, TwoLevelsRunInOrderAndAreLoadedOnlyOnce)
{
    const std::string r = WriteProject(m_folder, "r.mvp", kR);
    const std::string q = WriteProject(m_folder, "q.mvp", kQ);
    Compile(kP);
    EXPECT_EQ(Run("x x"), "<z><z>");
    // One begin and one end for three projects: the preprocessor levels add nothing to the log
    // when they succeed. Nothing follows "begin " because a text run has no source file to name.
    EXPECT_EQ(CRunLog::Joined(), "begin \nend\n") << Dump(m_appl);
    // Both pointers are kept to compare them after the second run. The ASSERTs end the test before
    // a null level would be dereferenced.
    const CMVAppl_Cl* child = m_appl.GetPreprocessor();
    ASSERT_NE(child, nullptr);
    const CMVAppl_Cl* grandchild = child->GetPreprocessor();
    ASSERT_NE(grandchild, nullptr);
    EXPECT_EQ(child->GetParent(), &m_appl);
    EXPECT_EQ(grandchild->GetParent(), child);

    // Both levels stay compiled: without their files the next run still works.
    fs::remove(r);
    fs::remove(q);
    EXPECT_EQ(Run("x"), "<z>");
    // Equal addresses show that the second run used the objects of the first instead of building
    // new ones.
    EXPECT_EQ(m_appl.GetPreprocessor(), child);
    EXPECT_EQ(child->GetPreprocessor(), grandchild);
}

TEST_F(Preprocessing, AMissingPreprocessorIsReportedAndRetriedByEveryRun)
{
    Compile(kMissing);
    // The expected messages quote the path just as the project options return it, so it is taken
    // from there and not put together from the folder.
    const std::string path = m_appl.GetProjectOptions()->GetPreprocessor(true);
    ASSERT_EQ(fs::path(path).filename().string(), "pre.mvp");
    // A project that could not be read is compiled all the same: the empty
    // project has no start rule, and both failures are reported.
    const std::string expected = "Unable to load preprocessor project: \"" + path + "\" | " + path +
                                 "\nUnable to compile preprocessor project: \"" + path + "\" | " +
                                 path + "\nError on preprocessing with:  | pre\n";
    // Both rounds expect the same three diagnostics. If a run kept those of the run before, the
    // second round would find six.
    for (int run = 0; run < 2; ++run) {
        CRunLog::Clear();
        EXPECT_EQ(Run("z"), "");
        EXPECT_EQ(PreprocessingErrors(m_appl), expected) << "run " << run;
        EXPECT_EQ(m_appl.GetPreprocessor(), nullptr);
        // The log tells more than the diagnostics: the system's reason for the failed open appears
        // only here.
        EXPECT_EQ(CRunLog::Lines(),
                  (std::vector<std::string>{
                      "exception Unable to open file \"" + path + "\": No such file or directory",
                      "exception No start rule set in project: ",
                      "message Error on preprocessing with: pre 0 0   4 42"}))
            << "run " << run;
    }
    // Not kept after the failure: once the file is there, the next run uses it.
    WriteProject(m_folder, "pre.mvp", kPre);
    // Drops the three lines of the last failed round, so that the log compared below is that of
    // the successful run alone.
    CRunLog::Clear();
    EXPECT_EQ(Run("x x"), "<z><z>");
    EXPECT_EQ(CRunLog::Joined(), "begin \nend\n") << Dump(m_appl);
}

TEST_F(Preprocessing, APreprocessorNamingItselfStopsTheTextRun)
{
    // Works only because Compile stores the project in the folder as p.mvp, the name kSelf gives
    // as its preprocessor. The first level is thus loaded from the same file as the top level.
    Compile(kSelf);
    for (int run = 0; run < 2; ++run) {
        CRunLog::Clear();
        EXPECT_EQ(Run("z"), "");
        EXPECT_NE(PreprocessingErrors(m_appl).find("Circular call of the preprocessor \"p\" | p\n"),
                  std::string::npos)
            << Dump(m_appl);
        // The run stopped before it began; the top level says so once.
        EXPECT_EQ(CRunLog::Joined(), std::string(kFailureMessage) + "\n");
    }
    // The first level is a sound project and is kept; only its own
    // preprocessing was refused.
    ASSERT_NE(m_appl.GetPreprocessor(), nullptr);
    // The chain ends after one level. Without the refusal each level would load p.mvp again and
    // the loading would not end.
    EXPECT_EQ(m_appl.GetPreprocessor()->GetPreprocessor(), nullptr);
}

// ---- file runs -----------------------------------------------------------------

TEST_F(Preprocessing, AFileGoesThroughTheChainIntoTheTarget)
{
    WriteProject(m_folder, "r.mvp", kR);
    WriteProject(m_folder, "q.mvp", kQ);
    Compile(kP);
    // Write creates the file and returns its path, while File below only forms a path, so the
    // target does not exist before the run.
    const std::string source = m_folder.Write("in.txt", "x x");
    const std::string target = m_folder.File("out.txt");
    EXPECT_TRUE(m_appl.TransformSource(source, target, true, true, false, "")) << Dump(m_appl);
    EXPECT_EQ(CTempFolder::Read(target), "<z><z>");
    EXPECT_EQ(CRunLog::Joined(), "begin " + source + "\nend\nfilesuccess " + source + " " + target +
                                     " successfully transformed\n");
}

TEST_F(Preprocessing, APreprocessorNamingItselfStopsTheFileRun)
{
    Compile(kSelf);
    const std::string source = m_folder.Write("in.txt", "z");
    // The target exists beforehand with a known text, so the last check can tell that a refused
    // run neither empties nor replaces it.
    const std::string target = m_folder.Write("out.txt", "kept");
    EXPECT_FALSE(m_appl.TransformSource(source, target, true, true, false, ""));
    EXPECT_NE(PreprocessingErrors(m_appl).find("Circular call of the preprocessor \"p\" | p\n"),
              std::string::npos)
        << Dump(m_appl);
    std::vector<std::string> lines = CRunLog::Lines();
    // Guards back() and pop_back(), which must not be called on an empty vector.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "fileerror " + source + " " + target + " Transformation failure");
    // With the closing file error taken off, the rest must be exactly the one message that the
    // text run gives.
    lines.pop_back();
    EXPECT_EQ(lines, std::vector<std::string>{kFailureMessage});
    EXPECT_EQ(CTempFolder::Read(target), "kept");
}

TEST_F(Preprocessing, AnUnreadableSourceIsNamedInTheDiagnostic)
{
    // Written before the run, so kMissing finds its preprocessor here and the source is the only
    // file that cannot be opened.
    WriteProject(m_folder, "pre.mvp", kPre);
    Compile(kMissing);
    const std::string source = m_folder.File("missing.txt");
    const std::string target = m_folder.File("out.txt");
    EXPECT_FALSE(m_appl.TransformSource(source, target, true, true, false, ""));
    const std::string cannotOpen = "Unable to open file \"" + source + "\"";
    // The rule is pre and not p, because the preprocessor is the level that reads the source file.
    EXPECT_EQ(PreprocessingErrors(m_appl), cannotOpen + " | pre\n");
    // Two file errors are expected. The first comes without a target, hence the two blanks after
    // the source; the second is the top level's and names the target.
    EXPECT_EQ(CRunLog::Joined(),
              "fileerror " + source + "  " + cannotOpen + ": No such file or directory" +
                  "\nmessage Error on preprocessing with: pre 0 0   4 42\nfileerror " + source +
                  " " + target + " Transformation failure\n");
}

// ---- backups ------------------------------------------------------------------

class Backups : public RunTest {
protected:
    // The names of the files and folders in the test folder, sorted.
    std::string Entries() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder.Path()))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives its entries in no fixed order, so they are sorted to make the
        // text comparable. A blank follows each name, also the last: "src.bak src.txt ".
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string& name : names) text += name + " ";
        return text;
    }
};

TEST_F(Backups, AnExistingBackupIsReplaced)
{
    const std::string source = m_folder.Write("src.txt", "new");
    const std::string backup = m_folder.Write("src.bak", "old");
    EXPECT_TRUE(m_appl.Backup(source, backup));
    EXPECT_EQ(CTempFolder::Read(backup), "new");
    EXPECT_EQ(CTempFolder::Read(source), "new");
    EXPECT_EQ(CRunLog::Joined(),
              "filesuccess " + source + " " + backup + " the backup was successful\n");
    // Comparing the whole folder also catches a temporary file left behind by the copy.
    EXPECT_EQ(Entries(), "src.bak src.txt ");
}

TEST_F(Backups, TheTransformationFollowsTheBackup)
{
    Compile(kR, "r.mvp");
    const std::string source = m_folder.Write("src.txt", "x x");
    const std::string backup = m_folder.Write("src.bak", "old");
    // Onto its own source: the backup keeps what the run replaced.
    EXPECT_TRUE(m_appl.BackupTransform(source, backup, source, ""));
    EXPECT_EQ(CTempFolder::Read(backup), "x x");
    EXPECT_EQ(CTempFolder::Read(source), "y y ");
    // The order of the lines matters: the backup has to be finished before the run begins, since
    // the run overwrites the very file that was saved.
    EXPECT_EQ(CRunLog::Joined(), "filesuccess " + source + " " + backup +
                                     " the backup was successful\nbegin " + source +
                                     "\nend\nfilesuccess " + source + " " + source +
                                     " successfully transformed\n");
    EXPECT_EQ(Entries(), "r.mvp src.bak src.txt ");
}

TEST_F(Backups, AMissingSourceLeavesTheOldBackupAndRunsNothing)
{
    Compile(kR, "r.mvp");
    const std::string backup = m_folder.Write("src.bak", "old");
    const std::string source = m_folder.File("missing.txt");
    const std::string target = m_folder.File("out.txt");
    // The failure names the backup and the system's reason, not the
    // temporary file the copy went to.
    try {
        // A copy that fails in the system is thrown as CWhatError, unlike the refusals in the next
        // test, which return false and log an exception line.
        m_appl.BackupTransform(source, backup, target, "");
        ADD_FAILURE() << "the copy of a missing source succeeded";
    } catch (const CWhatError& error) {
        EXPECT_EQ(std::string(error.what()), "cannot copy \"" + source + "\" to \"" + backup +
                                                 "\": No such file or directory");
    }
    EXPECT_EQ(CTempFolder::Read(backup), "old");
    // Neither out.txt nor a temporary file is there: the failed backup ended the call before the
    // transformation could create its target.
    EXPECT_EQ(Entries(), "r.mvp src.bak ");
    EXPECT_EQ(CRunLog::Joined(), "");
}

TEST_F(Backups, ABackupOnTheSourceTheTargetOrAFolderIsRefused)
{
    Compile(kR, "r.mvp");
    const std::string source = m_folder.Write("src.txt", "x x");
    const std::string target = m_folder.Write("out.txt", "kept");
    // Serves two cases: it is itself the folder given as backup, and "dir/../src.txt" needs it to
    // exist in order to lead to the source.
    fs::create_directory(m_folder.File("dir"));
    struct Case {
        const char* what;
        std::string backup;
    };
    // The second case differs from the source as a string but names the same file, so comparing
    // the path texts alone would let it pass and endanger the source.
    const Case cases[] = {
        {"the source", source},
        {"the source by another name", m_folder.File("dir/../src.txt")},
        {"the target", target},
        {"a folder", m_folder.File("dir")},
    };
    for (const Case& c : cases) {
        CRunLog::Clear();
        EXPECT_FALSE(m_appl.BackupTransform(source, c.backup, target, "")) << c.what;
        // The message quotes the backup path as it was passed, with "dir/.." still in it, and
        // gives no system reason because no copy was tried.
        EXPECT_EQ(CRunLog::Joined(),
                  "exception cannot copy \"" + source + "\" to \"" + c.backup + "\"\n")
            << c.what;
        EXPECT_EQ(CTempFolder::Read(source), "x x") << c.what;
        EXPECT_EQ(CTempFolder::Read(target), "kept") << c.what;
        EXPECT_TRUE(fs::is_directory(m_folder.File("dir"))) << c.what;
        EXPECT_EQ(Entries(), "dir out.txt r.mvp src.txt ") << c.what;
    }
}

}  // namespace
