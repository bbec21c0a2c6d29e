// How file runs write their targets: whole through a temporary file that
// replaces the target, a failure with the system's reason, the owner and
// permissions of a replaced file kept, and sources that are no regular file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/tests/run_fixture.h"
#include "foundation/boundedread.h"

namespace {

using kiv_run_test::CRunLog;
using kiv_run_test::RunTest;
using Lines = std::vector<std::string>;

// Each "a" echoes in brackets; "b" ends the loop with input left over.
constexpr char kEcho[] = R"([options]
IgnoreChars = " "
[token A]
a
[token B]
b
[production p]
( A {{ out << "<" << xState.str() << ">"; }} )*
)";

class FileReplace : public RunTest {
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        return m_folder.Write(name, bytes);
    }
    std::string Path(const std::string& name) const { return m_folder.File(name); }
    static std::string Bytes(const std::string& path) { return CTempFolder::Read(path); }
    static struct stat Status(const std::string& path)
    {
        struct stat status = {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return status;
    }
    // Every name in the folder.
    Lines Names() const
    {
        Lines names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Failure(const std::string& source, const std::string& target)
    {
        return "fileerror " + source + " " + target + " Transformation failure";
    }
    static std::string Success(const std::string& source, const std::string& target)
    {
        return "filesuccess " + source + " " + target + " successfully transformed";
    }
    static std::string CannotWrite(const std::string& source, const std::string& target,
                                   const std::string& reason)
    {
        return "fileerror " + source + " " + target + " Unable to write file \"" + target +
               "\": " + reason;
    }
};

// A fresh target that exists is replaced by a new file with the old one's
// permissions, after a run that succeeded and after one that did not (which
// leaves its output and the banner).
TEST_F(FileReplace, AFreshTargetIsReplacedByANewFileWithItsPermissions)
{
    Compile(kEcho);
    for (const char* input : {"a a", "a a b"}) {
        const std::string source = Write("in.txt", input);
        const std::string target = Write("out.txt", "old");
        ::chmod(target.c_str(), 0640);
        const ino_t before = Status(target).st_ino;
        m_appl.TransformSource(source, target, true, true, false, "");
        const struct stat after = Status(target);
        EXPECT_NE(after.st_ino, before) << input;
        EXPECT_EQ(after.st_mode & 07777, 0640u) << input;
        EXPECT_EQ(Bytes(target).substr(0, 6), "<a><a>") << input;
        EXPECT_EQ(Names(), (Lines{"in.txt", "out.txt", "p.mvp"})) << input;
    }
}

// A new target gets the permissions of any new file: the umask's.
TEST_F(FileReplace, ANewTargetIsMadeWithTheUmasksPermissions)
{
    Compile(kEcho);
    const mode_t mask = ::umask(027);
    const std::string source = Write("in.txt", "a");
    const std::string target = Path("new.txt");
    EXPECT_TRUE(m_appl.TransformSource(source, target, true, true, false, ""));
    ::umask(mask);
    EXPECT_EQ(Status(target).st_mode & 07777, 0640u);
    EXPECT_EQ(Bytes(target), "<a>");
}

// Names of temporary files that earlier runs left behind never stop a run.
TEST_F(FileReplace, LeftoverTemporaryFilesNeverStopARun)
{
    Compile(kEcho);
    Lines leftovers = {"temporary.tmp"};
    for (int i = 0; i < 100; ++i) leftovers.push_back("temporary" + std::to_string(i) + ".tmp");
    for (const std::string& name : leftovers) Write(name, "");
    for (const bool inPlace : {true, false}) {
        CRunLog::Clear();
        const std::string source = Write("a.txt", "a a");
        const std::string target = inPlace ? source : Path("out.txt");
        EXPECT_TRUE(m_appl.TransformSource(source, target, true, true, false, ""))
            << CRunLog::Joined();
        EXPECT_EQ(Bytes(target), "<a><a>");
    }
    EXPECT_EQ(Names().size(), leftovers.size() + 3);  // a.txt, out.txt, p.mvp
}

std::string g_vanishing;  // the source that the run's first callback deletes

void DeleteTheSource(const char* name)
{
    CRunLog::OnBeginDocument(name);
    std::filesystem::remove(g_vanishing);
}

// A source deleted while it is rewritten in place is not made again.
TEST_F(FileReplace, ASourceThatVanishedDuringItsInPlaceRunFailsTheRun)
{
    Compile(kEcho);
    g_vanishing = Write("a.txt", "a a");
    m_appl.SetOnBeginDocument(&DeleteTheSource);
    EXPECT_FALSE(m_appl.TransformSourceTarget(g_vanishing, g_vanishing, ""));
    EXPECT_EQ(CRunLog::Lines(),
              (Lines{"begin " + g_vanishing, "end",
                     CannotWrite(g_vanishing, g_vanishing, "the source vanished during the run"),
                     Failure(g_vanishing, g_vanishing)}));
    EXPECT_EQ(Names(), Lines{"p.mvp"});
}

// Only root can give a file to another user: the owner, group and
// permissions of a replaced file stay, in place and for a fresh target.
TEST_F(FileReplace, AReplacedFileKeepsItsOwnerAndGroup)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
    Compile(kEcho);
    constexpr uid_t kOwner = 4321;
    constexpr gid_t kGroup = 4322;
    for (const bool inPlace : {true, false}) {
        const std::string source = Write("a.txt", "a");
        const std::string target = inPlace ? source : Write("out.txt", "old");
        ASSERT_EQ(::chown(target.c_str(), kOwner, kGroup), 0);
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        EXPECT_TRUE(m_appl.TransformSource(source, target, true, true, false, ""));
        const struct stat after = Status(target);
        EXPECT_EQ(after.st_uid, kOwner) << inPlace;
        EXPECT_EQ(after.st_gid, kGroup) << inPlace;
        EXPECT_EQ(after.st_mode & 07777, 0640u) << inPlace;
        EXPECT_EQ(Bytes(target), "<a>") << inPlace;
    }
}

// A fifo as its own target is refused before a byte is read: nobody could
// write into it while the run waits.
TEST_F(FileReplace, AnInPlaceRunOnAFifoIsRefused)
{
    Compile(kEcho);
    const std::string fifo = Path("f");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& target : {fifo, m_folder.Path() + "/./f"}) {
        CRunLog::Clear();
        EXPECT_FALSE(m_appl.TransformSource(fifo, target, true, true, false, ""));
        EXPECT_EQ(CRunLog::Lines(),
                  // A test's expected line; speed does not matter.
                  // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
                  (Lines{"fileerror " + fifo + " " + target + " Unable to write file \"" + target +
                             "\": a run onto its own source needs a regular file",
                         Failure(fifo, target)}));
    }
}

// A source that is no regular file is read whole, in either source encoding.
TEST_F(FileReplace, ASourceFromAFifoIsReadWhole)
{
    const std::string fifo = Path("f");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const char* encoding : {"0", "1"}) {
        Compile(std::string("[options]\nSourceEncoding = ") + encoding + "\n" +
                (kEcho + std::string("[options]\n").size()));
        std::thread writer([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd < 0) return;
            const std::string bytes = "a a a";
            (void)!::write(fd, bytes.data(), bytes.size());
            ::close(fd);
        });
        const std::string target = Path("out.txt");
        EXPECT_TRUE(m_appl.TransformSource(fifo, target, true, true, false, ""))
            << CRunLog::Joined();
        writer.join();
        EXPECT_EQ(Bytes(target), "<a><a><a>") << "SourceEncoding " << encoding;
    }
}

// A source of 2 GiB (a sparse file: no disk is used) is refused before it
// is read.
TEST_F(FileReplace, ASourceOf2GiBIsRefused)
{
    Compile(kEcho);
    const std::string source = Write("big.txt", "");
    if (::truncate(source.c_str(), static_cast<off_t>(bounded_read::kMaxInputBytes)) != 0)
        GTEST_SKIP() << "no sparse file of 2 GiB here";
    const std::string target = Path("out.txt");
    EXPECT_FALSE(m_appl.TransformSource(source, target, true, true, false, ""));
    EXPECT_EQ(CRunLog::Lines(),
              (Lines{"fileerror " + source + " " + target + " Could not read \"" + source +
                         "\" (2 GiB or more: the positions of a run would not fit)",
                     Failure(source, target)}));
    EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
