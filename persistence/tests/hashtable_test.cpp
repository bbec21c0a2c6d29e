/*
 * Exercises a hash table from 32-bit keys to object pointers: choice of bucket count, keys sharing
 * a bucket, refused duplicates, growth, and removal by key or by position. Stored objects are told
 * apart purely by address. Walking the table uses a position pair that start sets and advance
 * moves on.
 */
#include "persistence/hashtable.h"

#include <gtest/gtest.h>

#include <set>

#include "persistence/script.h"
#include "tests/support/log_capture.h"

namespace {
// Distinct addresses to store; the table never dereferences them.
CSerObject* Object(std::size_t i)
{
    static CScript objects[4];
    return &objects[i];
}
}  // namespace

TEST(HashtableTest, BucketCountIsTheFirstListedPrimeAboveTheRequest)
{
    // The prime must lie strictly above the request, so 22 gives 23 but 23 already gives 53; only
    // at the top of the list does 100003 give itself.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 23},
        {22, 23},
        {23, 53},
        {127, 211},
        {100002, 100003},
        {100003, 100003},
        {0xFFFFFFFFu, 100003},  // capped at the largest prime
    };
    for (const auto& [requested, buckets] : cases) {
        EXPECT_EQ(CHashtable(requested).bucketCount(), buckets) << requested;
    }
}

TEST(HashtableTest, KeysSharingABucketStayFindable)
{
    CHashtable table(127);
    // A request of 127 gives 211 buckets, and 216 - 211 = 5, so both keys fall into bucket 5. The
    // rest of the test depends on that.
    ASSERT_EQ(table.getIndex(5), table.getIndex(216));
    EXPECT_TRUE(table.insert(5, Object(0)));
    EXPECT_TRUE(table.insert(216, Object(1)));
    EXPECT_EQ(table.usedBuckets(), 1u);
    EXPECT_EQ(table.count(), 2u);
    EXPECT_TRUE(table.remove(5));
    EXPECT_FALSE(table.contains(5));
    EXPECT_EQ(table.item(216), Object(1));
    // The bucket counts as used until its last key is gone.
    EXPECT_EQ(table.usedBuckets(), 1u);
    EXPECT_TRUE(table.remove(216));
    EXPECT_EQ(table.usedBuckets(), 0u);
    EXPECT_TRUE(table.isEmpty());
}

TEST(HashtableTest, DuplicateKeyKeepsTheFirstObjectAndIsReported)
{
    CLogCapture log(/*errorLog=*/false);
    CHashtable table(0);
    EXPECT_TRUE(table.insert(42, Object(0)));
    EXPECT_FALSE(table.insert(42, Object(1)));
    // The second insert must not replace the stored pointer.
    EXPECT_EQ(table.item(42), Object(0));
    EXPECT_EQ(table.count(), 1u);
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::string& line = log.Lines()[0];
    EXPECT_NE(line.find("CHashtable::insert( unsigned long Key, CSerObject* CSerObject ) Key 42 "
                        "existiert schon!\n"),
              std::string::npos)
        << line;
}

TEST(HashtableTest, AbsentKeysAndTopBitKeys)
{
    CHashtable table(127);
    EXPECT_FALSE(table.remove(9));
    EXPECT_EQ(table.item(9), nullptr);
    EXPECT_TRUE(table.isEmpty());
    const uint32_t negativeId = static_cast<uint32_t>(int32_t{-1});
    // The key is 4294967295 and must be reduced as unsigned, giving bucket 50; a signed remainder
    // would be negative.
    EXPECT_EQ(table.getIndex(negativeId), negativeId % 211u);
    EXPECT_TRUE(table.insert(negativeId, Object(2)));
    EXPECT_EQ(table.item(negativeId), Object(2));
}

TEST(HashtableTest, GrowthKeepsEveryEntryAndIterationVisitsEachOnce)
{
    CHashtable table(0);
    const uint32_t n = 1000;
    // The largest key is 999 * 7919 = 7911081, so no product wraps and all 1000 keys differ.
    for (uint32_t k = 0; k < n; ++k) ASSERT_TRUE(table.insert(k * 7919u, Object(k % 4)));
    EXPECT_GT(table.bucketCount(), 23u);
    EXPECT_EQ(table.count(), n);
    for (uint32_t k = 0; k < n; ++k) ASSERT_EQ(table.item(k * 7919u), Object(k % 4)) << k;

    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t visited = 0;
    for (CSerObject* o = table.start(x, y); o != nullptr; o = table.advance(x, y)) {
        EXPECT_EQ(table.item(x, y), o);
        ++visited;
    }
    EXPECT_EQ(visited, n);
    // Positions past the last bucket answer null.
    EXPECT_EQ(table.item(table.bucketCount(), 0), nullptr);
}

TEST(HashtableTest, PositionalRemoveRemovesTheEntryThere)
{
    CHashtable table(0);
    table.insert(1, Object(0));
    uint32_t x = 0;
    uint32_t y = 0;
    ASSERT_EQ(table.start(x, y), Object(0));
    EXPECT_TRUE(table.remove(x, y));
    EXPECT_TRUE(table.isEmpty());
    // The entry at this position is already gone, so a second removal reports false.
    EXPECT_FALSE(table.remove(x, y));
}
