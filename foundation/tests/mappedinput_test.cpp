// A run's input mapped where it can be and read where it cannot: the same
// bytes and the same bound either way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "foundation/mappedinput.h"
#include "tests/support/temp_folder.h"

namespace {

using bounded_read::EResult;

// A regular file of some bytes is mapped unless the caller needs bytes of
// its own; an empty file cannot be mapped and reads as empty. Every way
// gives the file's bytes, and a bound at the size refuses the file.
TEST(MappedInput, ARegularFileIsMappedOrReadWithTheSameBytesAndBound)
{
    CTempFolder folder;
    const std::string big(100000, 'q');
    constexpr std::uint64_t kBound = bounded_read::kMaxInputBytes;
    struct {
        std::string bytes;
        std::uint64_t limit;
        EResult result;
        bool mayMap;
        bool mapped;
    } rows[] = {
        {"abc", kBound, EResult::Read, true, true},  {"abc", kBound, EResult::Read, false, false},
        {big, kBound, EResult::Read, true, true},    {big, kBound, EResult::Read, false, false},
        {"", kBound, EResult::Read, true, false},    {"abc", 3, EResult::TooLarge, true, false},
        {"abc", 3, EResult::TooLarge, false, false}, {"abc", 4, EResult::Read, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.bytes.size()) + " bytes, limit " +
                     std::to_string(row.limit) + (row.mayMap ? ", may map" : ", read"));
        const std::string path = folder.Write("f.txt", row.bytes);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        CMappedInput input;
        int error = -1;
        EXPECT_EQ(input.Fill(fd, error, row.mayMap, row.limit), row.result);
        ::close(fd);  // a mapping outlives its descriptor
        EXPECT_EQ(error, 0);
        EXPECT_EQ(input.IsMapped(), row.mapped);
        EXPECT_EQ(input.View(), row.result == EResult::Read ? row.bytes : std::string());
        if (!row.mapped && row.result == EResult::Read) {
            EXPECT_EQ(input.Bytes(), row.bytes);
        }
    }
}

// A pipe cannot be mapped: it is read up to its end, under the bound.
TEST(MappedInput, APipeIsReadUpToItsEnd)
{
    for (const std::uint64_t limit : {std::uint64_t{100}, std::uint64_t{5}}) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ASSERT_EQ(::write(ends[1], "hello", 5), 5);
        ::close(ends[1]);
        CMappedInput input;
        int error = -1;
        EXPECT_EQ(input.Fill(ends[0], error, true, limit),
                  limit > 5 ? EResult::Read : EResult::TooLarge);
        ::close(ends[0]);
        EXPECT_FALSE(input.IsMapped());
        EXPECT_EQ(input.View(), limit > 5 ? "hello" : "");
    }
}

// Filled again, the object gives up what it held before: a mapping for a
// copy and the other way round.
TEST(MappedInput, FillingAgainReplacesWhatWasHeld)
{
    CTempFolder folder;
    const std::string first = folder.Write("a.txt", "first");
    const std::string second = folder.Write("b.txt", "second");
    CMappedInput input;
    int error = 0;
    const char* paths[] = {first.c_str(), second.c_str(), first.c_str()};
    const bool mayMap[] = {true, false, true};
    const char* expected[] = {"first", "second", "first"};
    for (int i = 0; i < 3; ++i) {
        const int fd = ::open(paths[i], O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(input.Fill(fd, error, mayMap[i]), EResult::Read);
        ::close(fd);
        EXPECT_EQ(input.IsMapped(), mayMap[i]);
        EXPECT_EQ(input.View(), expected[i]);
    }
    input.Release();
    EXPECT_EQ(input.View(), "");
    EXPECT_FALSE(input.IsMapped());
}

}  // namespace
