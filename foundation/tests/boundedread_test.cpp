// The bounded reading of a run's input: regular files measured before they
// are read, everything else read up to the bound.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>

#include "foundation/boundedread.h"
#include "tests/support/temp_folder.h"

namespace {

using bounded_read::EResult;

// Bytes through a pipe, read with a bound of 100.
TEST(BoundedRead, APipeIsReadUpToTheBound)
{
    struct {
        std::size_t size;
        EResult result;
    } rows[] = {{0, EResult::Read},
                {99, EResult::Read},
                {100, EResult::TooLarge},
                {200000, EResult::TooLarge}};
    // A writer whose reader gave up sees EPIPE, not a signal.
    struct sigaction ignore = {};
    struct sigaction saved = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &saved);
    for (const auto& row : rows) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const std::string sent(row.size, 'x');
        std::thread writer([&] {
            for (std::size_t done = 0; done < sent.size();) {
                const ssize_t count = ::write(ends[1], sent.data() + done, sent.size() - done);
                if (count <= 0) break;  // the reader gave up: the pipe is closed
                done += static_cast<std::size_t>(count);
            }
            ::close(ends[1]);
        });
        std::string bytes = "stale";
        int error = -1;
        EXPECT_EQ(bounded_read::ReadAll(ends[0], bytes, error, 100), row.result) << row.size;
        ::close(ends[0]);
        writer.join();
        EXPECT_EQ(bytes, row.result == EResult::Read ? sent : std::string()) << row.size;
        EXPECT_EQ(error, 0) << row.size;
    }
    ::sigaction(SIGPIPE, &saved, nullptr);
}

// A device without an end stops at the bound.
TEST(BoundedRead, AnEndlessDeviceStopsAtTheBound)
{
    const int fd = ::open("/dev/zero", O_RDONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/zero here";
    std::string bytes;
    int error = 0;
    EXPECT_EQ(bounded_read::ReadAll(fd, bytes, error, 1 << 20), EResult::TooLarge);
    ::close(fd);
    EXPECT_EQ(bytes, "");
}

// A regular file at the bound is refused before a byte is read; one below it
// is read whole. With the real bound the file is sparse: no disk is used.
TEST(BoundedRead, ARegularFileIsMeasuredFirst)
{
    CTempFolder folder;
    const std::string path = folder.Write("f.txt", "abc");
    struct {
        off_t size;
        std::uint64_t limit;
        EResult result;
    } rows[] = {{3, 4, EResult::Read},
                {3, 3, EResult::TooLarge},
                {static_cast<off_t>(bounded_read::kMaxInputBytes), bounded_read::kMaxInputBytes,
                 EResult::TooLarge}};
    for (const auto& row : rows) {
        if (::truncate(path.c_str(), row.size) != 0) GTEST_SKIP() << "no sparse file here";
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        std::string bytes;
        int error = 0;
        EXPECT_EQ(bounded_read::ReadAll(fd, bytes, error, row.limit), row.result) << row.size;
        if (row.result == EResult::TooLarge)
            EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0) << "read before it was refused";
        else
            EXPECT_EQ(bytes, "abc");
        ::close(fd);
    }
}

// A descriptor that cannot be read gives the system's reason.
TEST(BoundedRead, AFailedReadGivesItsErrno)
{
    CTempFolder folder;
    const int fd = ::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::string bytes;
    int error = 0;
    EXPECT_EQ(bounded_read::ReadAll(fd, bytes, error), EResult::Failed);
    EXPECT_EQ(error, EISDIR);
    ::close(fd);
}

}  // namespace
