// The visited set of the analysis walks answers as an ordered set of
// addresses does: whether a node is new, whether it is held, how many are
// held, across the step from the addresses kept inside to a table, its
// growth and the emptying between walks.
// A node's generated name reads back as it was set, as a text and as a C
// string, also after it was set again, emptied or given a zero byte.
// (One file: the test program compiles its sources in batches of eight,
// and this one comes last in its folder, leaving the others' batches as
// they were.)
#include "grammar/visitedset.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "grammar/compactname.h"

namespace {

// Addresses to stand for nodes: only compared, never read through.
struct SAddresses {
    explicit SAddresses(std::size_t count, std::size_t stride) : bytes(count * stride + 64)
    {
        for (std::size_t i = 0; i < count; ++i)
            at.push_back(reinterpret_cast<const CProduction*>(bytes.data() + i * stride));
    }
    std::vector<char> bytes;
    std::vector<const CProduction*> at;
};

struct SRow {
    const char* what;
    std::size_t distinct;  // addresses in play
    std::size_t stride;    // bytes between two addresses
    std::size_t inserts;   // inserts, many of them repeats
    bool withNull;
};

const SRow kRows[] = {
    {"a few, inside the object", 5, 8, 20, false},
    {"exactly the inline room", 8, 16, 40, false},
    {"one past it", 9, 16, 40, true},
    {"a table grown many times", 5000, 8, 20000, true},
    {"far apart addresses", 3000, 4096, 9000, false},
};

TEST(VisitedSetTest, AnswersAsAnOrderedSetOfAddresses)
{
    for (const SRow& row : kRows) {
        SCOPED_TRACE(row.what);
        SAddresses nodes(row.distinct, row.stride);
        CProdVisitedSet visited;
        // Two rounds: the second after emptying, which keeps or drops the table.
        for (int round = 0; round < 2; ++round) {
            std::set<const CProduction*> expected;
            uint64_t state = 12345 + round;
            for (std::size_t i = 0; i < row.inserts; ++i) {
                state = state * 6364136223846793005ull + 1442695040888963407ull;
                const std::size_t pick = (state >> 33) % (row.distinct + (row.withNull ? 1 : 0));
                const CProduction* node = pick < row.distinct ? nodes.at[pick] : nullptr;
                const bool wasHeld = expected.count(node) != 0;
                ASSERT_EQ(visited.Contains(node), wasHeld) << "insert " << i;
                ASSERT_EQ(visited.Insert(node), expected.insert(node).second) << "insert " << i;
                ASSERT_TRUE(visited.Contains(node));
                ASSERT_EQ(visited.Size(), expected.size());
            }
            for (const CProduction* node : nodes.at)
                EXPECT_EQ(visited.Contains(node), expected.count(node) != 0);
            EXPECT_EQ(visited.Contains(nullptr), expected.count(nullptr) != 0);
            visited.Clear();
            EXPECT_TRUE(visited.IsEmpty());
            for (const CProduction* node : nodes.at) ASSERT_FALSE(visited.Contains(node));
            EXPECT_FALSE(visited.Contains(nullptr));
        }
    }
}

// Emptying after a large walk and then holding a few keeps the answers
// right whether the table stayed or went.
TEST(VisitedSetTest, EmptyingBetweenWalksOfDifferentSizes)
{
    SAddresses nodes(4000, 8);
    CProdVisitedSet visited;
    for (const std::size_t size : {4000u, 3u, 3u, 1500u, 9u, 0u, 4000u}) {
        for (std::size_t i = 0; i < size; ++i) ASSERT_TRUE(visited.Insert(nodes.at[i]));
        for (std::size_t i = 0; i < size; ++i) ASSERT_FALSE(visited.Insert(nodes.at[i]));
        EXPECT_EQ(visited.Size(), size);
        EXPECT_EQ(size < nodes.at.size() && visited.Contains(nodes.at[size]), false);
        visited.Clear();
    }
}

TEST(CompactNameTest, ReadsBackWhatWasSet)
{
    const std::string kNames[] = {
        "x",
        "kw0_T0_of_R0",
        "Id_T123456_of_Production_With_A_Long_Name_99999",
        std::string("a\0b", 3),
        std::string(5000, 'n'),
    };
    CCompactName name;
    EXPECT_EQ(name.Str(), "");
    EXPECT_STREQ(name.CStr(), "");
    for (const std::string& text : kNames) {
        SCOPED_TRACE(text.size());
        name.Assign(text);
        EXPECT_EQ(name.Str(), text);
        EXPECT_EQ(std::strlen(name.CStr()), std::strlen(text.c_str()));
        EXPECT_EQ(std::memcmp(name.CStr(), text.c_str(), text.size() + 1), 0);
    }
    name.Assign("");
    EXPECT_EQ(name.Str(), "");
    EXPECT_STREQ(name.CStr(), "");
    name.Assign("again");
    name.Clear();
    EXPECT_EQ(name.Str(), "");
}

}  // namespace
