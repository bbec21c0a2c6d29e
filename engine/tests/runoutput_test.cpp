// The run output's bytes: every piece length, short ones and long ones, in
// both modes, and across the streaming block's end.
#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>

#include "engine/runoutput.h"

namespace {

// Pieces of every length from 1 to `longest`, each of distinct bytes, written
// `rounds` times; answers what was written.
std::string WritePieces(std::ostream& out, std::size_t longest, int rounds)
{
    std::string written;
    char next = 'a';
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t length = 1; length <= longest; ++length) {
            std::string piece;
            for (std::size_t i = 0; i < length; ++i) {
                piece += next;
                next = next == 'z' ? 'A' : next == 'Z' ? '0' : next == '9' ? 'a' : char(next + 1);
            }
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            written += piece;
        }
    }
    return written;
}

TEST(RunOutputTest, CollectedTextHoldsEveryPieceAsWritten)
{
    for (const std::size_t longest : {std::size_t{1}, std::size_t{3}, std::size_t{8},
                                      std::size_t{17}, std::size_t{40}, std::size_t{300}}) {
        CRunOutput out;
        const std::string written = WritePieces(out, longest, 3);
        EXPECT_TRUE(out.good()) << longest;
        EXPECT_EQ(out.str(), written) << "pieces up to " << longest;
    }
}

TEST(RunOutputTest, StreamedTextReachesTheTargetAsWrittenAcrossBlocks)
{
    // 600 rounds of pieces up to 24 bytes: about 180 KB, so pieces end and
    // begin at the 64 KiB block's end.
    for (const std::size_t longest : {std::size_t{2}, std::size_t{16}, std::size_t{24}}) {
        std::ostringstream target;
        CRunOutput out;
        out.StreamInto(target);
        const std::string written = WritePieces(out, longest, 600);
        out.EndStreaming(true);
        EXPECT_EQ(target.str(), written) << "pieces up to " << longest;
    }
}

}  // namespace
