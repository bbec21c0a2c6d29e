#include "foundation/bset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bset_dump.h"

namespace {

// A set with the given elements and at least `words` words.
CBSet Wide(std::initializer_list<int32_t> elements, uint32_t words)
{
    CBSet set = MakeBSet(elements);
    set.Grow(words);
    return set;
}

// The order the set's contract promises, computed from elements alone: the
// sets read as unsigned numbers, so the larger one holds the highest element
// of their symmetric difference.
bool NumericLess(const CBSet& a, const CBSet& b)
{
    for (int32_t n = std::max(a.Last(), b.Last()); n >= 0; --n) {
        if (a.Contains(n) != b.Contains(n)) return b.Contains(n);
    }
    return false;
}

}  // namespace

TEST(BSetTest, NewSetIsEmptyWithOneWord)
{
    CBSet set;
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(set.WordCount(), 1u);
    EXPECT_EQ(set.First(), -1);
    EXPECT_EQ(set.Last(), -1);
    EXPECT_EQ(set.Count(), 0u);
    EXPECT_EQ(set.Next(-1), -1);
    EXPECT_FALSE(set.Contains(0));
}

TEST(BSetTest, AddGrowsExactlyToTheElementsWord)
{
    struct Row {
        int32_t element;
        uint32_t words;
    };
    // 127 is the last element kept inside the object, 128 the first on the heap.
    const Row rows[] = {{0, 1}, {15, 1}, {16, 2}, {100, 7}, {127, 8}, {128, 9}, {1000, 63}};
    for (const Row& row : rows) {
        CBSet set;
        set.Add(row.element);
        EXPECT_EQ(set.WordCount(), row.words) << row.element;
        EXPECT_TRUE(set.Contains(row.element)) << row.element;
        EXPECT_FALSE(set.Contains(row.element - 1)) << row.element;
        EXPECT_FALSE(set.Contains(row.element + 1)) << row.element;
        EXPECT_EQ(DumpBSet(set), "{" + std::to_string(row.element) + "}");
    }
}

TEST(BSetTest, GrowingKeepsTheElementsAndNeverNarrows)
{
    CBSet set = MakeBSet({3, 20, 127});
    set.Add(300);  // leaves the object's own words for the heap
    EXPECT_EQ(set.WordCount(), 19u);
    EXPECT_EQ(DumpBSet(set), "{3 20 127 300}");
    set.Grow(40);
    EXPECT_EQ(set.WordCount(), 40u);
    set.Grow(2);
    EXPECT_EQ(set.WordCount(), 40u);
    EXPECT_EQ(DumpBSet(set), "{3 20 127 300}");
    EXPECT_FALSE(set.Contains(639));
    EXPECT_FALSE(set.Contains(640));
}

TEST(BSetTest, RemoveAndContainsBeyondTheWordsDoNotGrow)
{
    CBSet set = MakeBSet({4});
    set.Remove(500);
    EXPECT_EQ(set.WordCount(), 1u);
    EXPECT_FALSE(set.Contains(500));
    EXPECT_FALSE(set.Contains(-1));
    set.Remove(4);
    EXPECT_TRUE(set.IsEmpty());
}

TEST(BSetTest, ClearKeepsWordsResetDropsThem)
{
    for (uint32_t words : {7u, 30u}) {
        CBSet set = Wide({1, 99}, words);
        set.Clear();
        EXPECT_TRUE(set.IsEmpty());
        EXPECT_EQ(set.WordCount(), words);
        set.Add(2);
        set.Reset();
        EXPECT_TRUE(set.IsEmpty());
        EXPECT_EQ(set.WordCount(), 1u);
        // A reset set grows again from scratch.
        set.Add(40);
        EXPECT_EQ(set.WordCount(), 3u);
        EXPECT_EQ(DumpBSet(set), "{40}");
    }
}

TEST(BSetTest, FirstLastNextCountOnSparseSets)
{
    struct Row {
        CBSet set;
        int32_t first;
        int32_t last;
        uint32_t count;
        const char* dump;
    };
    const Row rows[] = {
        {CBSet(), -1, -1, 0, "{}"},
        {Wide({}, 20), -1, -1, 0, "{}"},
        {MakeBSet({0}), 0, 0, 1, "{0}"},
        {MakeBSet({15, 16}), 15, 16, 2, "{15 16}"},
        {MakeBSet({31, 200, 0, 16}), 0, 200, 4, "{0 16 31 200}"},
        {Wide({17}, 30), 17, 17, 1, "{17}"},
        {MakeBSet({1000, 999, 128, 127}), 127, 1000, 4, "{127 128 999 1000}"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.set.First(), row.first) << row.dump;
        EXPECT_EQ(row.set.Last(), row.last) << row.dump;
        int32_t first = -2;
        int32_t last = -2;
        row.set.FirstLast(first, last);
        EXPECT_EQ(first, row.first) << row.dump;
        EXPECT_EQ(last, row.last) << row.dump;
        EXPECT_EQ(row.set.Count(), row.count) << row.dump;
        EXPECT_EQ(row.set.IsEmpty(), row.count == 0) << row.dump;
        EXPECT_EQ(DumpBSet(row.set), row.dump);
        EXPECT_EQ(row.set.Next(-1), row.first) << row.dump;
        EXPECT_EQ(row.set.Next(INT32_MIN), row.first) << row.dump;
        EXPECT_EQ(row.set.Next(INT32_MAX), -1) << row.dump;
        if (row.last >= 0) {
            EXPECT_EQ(row.set.Next(row.last), -1) << row.dump;
        }
    }
}

TEST(BSetTest, NextStartsInsideAWordAndSkipsEmptyWords)
{
    CBSet set = MakeBSet({3, 5, 40, 41});
    EXPECT_EQ(set.Next(3), 5);
    EXPECT_EQ(set.Next(4), 5);
    EXPECT_EQ(set.Next(5), 40);
    EXPECT_EQ(set.Next(15), 40);
    EXPECT_EQ(set.Next(40), 41);
}

TEST(BSetTest, AlgebraTable)
{
    struct Row {
        CBSet a;
        CBSet b;
        const char* unite;
        const char* subtract;
        const char* intersect;
    };
    const Row rows[] = {
        {CBSet(), CBSet(), "{}", "{}", "{}"},
        {MakeBSet({1, 2, 3}), CBSet(), "{1 2 3}", "{1 2 3}", "{}"},
        {CBSet(), MakeBSet({1, 2, 3}), "{1 2 3}", "{}", "{}"},
        {MakeBSet({1, 2, 3}), MakeBSet({2, 3, 4}), "{1 2 3 4}", "{1}", "{2 3}"},
        {MakeBSet({0, 20, 100}), MakeBSet({20}), "{0 20 100}", "{0 100}", "{20}"},
        {MakeBSet({5}), MakeBSet({5, 300}), "{5 300}", "{}", "{5}"},
        {MakeBSet({5, 300, 301}), MakeBSet({300, 1000}), "{5 300 301 1000}", "{5 301}", "{300}"},
        {MakeBSet({16, 17}), MakeBSet({15, 16}), "{15 16 17}", "{17}", "{16}"},
    };
    for (const Row& row : rows) {
        const std::string name = DumpBSet(row.a) + " op " + DumpBSet(row.b);
        CBSet unite = row.a;
        unite.Unite(row.b);
        EXPECT_EQ(DumpBSet(unite), row.unite) << name;
        EXPECT_EQ(unite.WordCount(), std::max(row.a.WordCount(), row.b.WordCount())) << name;
        EXPECT_EQ(DumpBSet(row.a + row.b), row.unite) << name;

        CBSet subtract = row.a;
        subtract.Subtract(row.b);
        EXPECT_EQ(DumpBSet(subtract), row.subtract) << name;
        EXPECT_EQ(subtract.WordCount(), row.a.WordCount()) << name;
        EXPECT_EQ(DumpBSet(row.a - row.b), row.subtract) << name;

        CBSet intersect = row.a;
        intersect.Intersect(row.b);
        EXPECT_EQ(DumpBSet(intersect), row.intersect) << name;
        EXPECT_EQ(intersect.WordCount(), row.a.WordCount()) << name;
    }
}

TEST(BSetTest, IntersectWithShorterSetZeroesTheUpperWordsAndKeepsTheCount)
{
    CBSet set = MakeBSet({1, 2, 100});
    ASSERT_EQ(set.WordCount(), 7u);
    set.Intersect(MakeBSet({2}));
    EXPECT_EQ(set.WordCount(), 7u);
    EXPECT_EQ(DumpBSet(set), "{2}");
    for (int32_t n = 16; n < 7 * 16; ++n) EXPECT_FALSE(set.Contains(n)) << n;
}

TEST(BSetTest, OperatorsLeaveTheirOperandsUnchanged)
{
    const CBSet a = MakeBSet({1, 200});
    const CBSet b = MakeBSet({1, 2, 500});
    CBSet sum = a + b;
    CBSet difference = b - a;
    EXPECT_EQ(DumpBSet(sum), "{1 2 200 500}");
    EXPECT_EQ(DumpBSet(difference), "{2 500}");
    EXPECT_EQ(DumpBSet(a), "{1 200}");
    EXPECT_EQ(DumpBSet(b), "{1 2 500}");
    EXPECT_EQ(a.WordCount(), 13u);
    EXPECT_EQ(b.WordCount(), 32u);
}

TEST(BSetTest, SelfOperationsAreSound)
{
    CBSet set = MakeBSet({3, 300});
    const CBSet& alias = set;
    set = alias;
    EXPECT_EQ(DumpBSet(set), "{3 300}");
    set.Unite(alias);
    EXPECT_EQ(DumpBSet(set), "{3 300}");
    set.Intersect(alias);
    EXPECT_EQ(DumpBSet(set), "{3 300}");
    set.Subtract(alias);
    EXPECT_TRUE(set.IsEmpty());
}

TEST(BSetTest, CopyAndAssignmentTakeWordsAndCount)
{
    // Every pairing of small (inside the object) and large (heap) sets.
    const CBSet sources[] = {MakeBSet({1}), MakeBSet({1, 100}), MakeBSet({2, 300}),
                             MakeBSet({7, 301}), MakeBSet({900})};
    for (const CBSet& from : sources) {
        CBSet copy(from);
        EXPECT_EQ(copy.WordCount(), from.WordCount());
        EXPECT_EQ(DumpBSet(copy), DumpBSet(from));
        for (const CBSet& to : sources) {
            CBSet target = to;
            target = from;
            EXPECT_EQ(target.WordCount(), from.WordCount())
                << DumpBSet(from) << " over " << DumpBSet(to);
            EXPECT_EQ(DumpBSet(target), DumpBSet(from))
                << DumpBSet(from) << " over " << DumpBSet(to);
        }
        // A copy is independent of its source.
        copy.Add(5);
        EXPECT_FALSE(from.Contains(5));
    }
}

TEST(BSetTest, MovedFromSetIsEmptyWithOneWord)
{
    for (CBSet source : {MakeBSet({4}), MakeBSet({4, 400})}) {
        const std::string dump = DumpBSet(source);
        CBSet moved(std::move(source));
        EXPECT_EQ(DumpBSet(moved), dump);
        // The moved-from state is what the test reads.
        // NOLINTNEXTLINE(bugprone-use-after-move, clang-analyzer-cplusplus.Move)
        EXPECT_EQ(source.WordCount(), 1u);
        EXPECT_TRUE(source.IsEmpty());
        CBSet assigned;
        assigned = std::move(moved);
        EXPECT_EQ(DumpBSet(assigned), dump);
        EXPECT_TRUE(moved.IsEmpty());  // NOLINT(bugprone-use-after-move)
    }
}

TEST(BSetTest, EqualityIgnoresHighZeroWords)
{
    CBSet addedAndRemoved;
    addedAndRemoved.Add(100);
    addedAndRemoved.Remove(100);
    ASSERT_EQ(addedAndRemoved.WordCount(), 7u);
    CBSet fresh;
    EXPECT_TRUE(addedAndRemoved == fresh);
    EXPECT_FALSE(addedAndRemoved != fresh);
    EXPECT_FALSE(addedAndRemoved < fresh);
    EXPECT_FALSE(fresh < addedAndRemoved);

    EXPECT_EQ(MakeBSet({3, 20}), Wide({3, 20}, 50));
    EXPECT_EQ(MakeBSet({3, 20}).Hash(), Wide({3, 20}, 50).Hash());
    EXPECT_EQ(addedAndRemoved.Hash(), fresh.Hash());
    EXPECT_NE(MakeBSet({3, 20}), Wide({3, 21}, 50));
    EXPECT_NE(MakeBSet({3}), MakeBSet({3, 16}));
    EXPECT_NE(MakeBSet({0}), CBSet());
}

TEST(BSetTest, OrderReadsTheSetsAsNumbers)
{
    EXPECT_LT(MakeBSet({0}), MakeBSet({1}));
    EXPECT_LT(MakeBSet({1}), MakeBSet({0, 1}));
    EXPECT_LT(MakeBSet({0, 1}), MakeBSet({2}));
    EXPECT_LT(MakeBSet({1, 2, 3}), MakeBSet({5}));
    CBSet fullWord0;
    for (int32_t n = 0; n < 16; ++n) fullWord0.Add(n);
    EXPECT_LT(fullWord0, MakeBSet({16}));
    EXPECT_FALSE(MakeBSet({16}) < fullWord0);
    // Bit 15 must compare as an unsigned word, above bits 0 to 14.
    EXPECT_LT(MakeBSet({0, 1, 14}), MakeBSet({15}));
}

TEST(BSetTest, OrderIsAStrictTotalOrderAgreeingWithTheNumericReading)
{
    const std::vector<CBSet> sets = {
        CBSet(),          Wide({}, 9),        MakeBSet({0}),       MakeBSet({1}),
        MakeBSet({0, 1}), MakeBSet({2}),      MakeBSet({1, 2, 3}), MakeBSet({5}),
        MakeBSet({15}),   MakeBSet({16}),     Wide({16}, 20),      MakeBSet({0, 16}),
        MakeBSet({200}),  MakeBSet({0, 200}), Wide({0, 200}, 40),  MakeBSet({17, 200}),
    };
    for (const CBSet& a : sets) {
        for (const CBSet& b : sets) {
            const std::string pair = DumpBSet(a) + "/" + std::to_string(a.WordCount()) + " vs " +
                                     DumpBSet(b) + "/" + std::to_string(b.WordCount());
            EXPECT_EQ(a < b, NumericLess(a, b)) << pair;
            // Exactly one of less, greater and equal holds.
            EXPECT_EQ(int(a < b) + int(b < a) + int(a == b), 1) << pair;
            EXPECT_EQ(a == b, DumpBSet(a) == DumpBSet(b)) << pair;
            for (const CBSet& c : sets) {
                if (a < b && b < c) {
                    EXPECT_TRUE(a < c) << pair << " vs " << DumpBSet(c);
                }
            }
        }
    }
}

namespace {

// The elements of a set, read through First and Next.
std::vector<int32_t> Elements(const CBSet& set)
{
    std::vector<int32_t> elements;
    for (int32_t n = set.First(); n >= 0; n = set.Next(n)) elements.push_back(n);
    return elements;
}

// The order of the sets as numbers, from the models: the larger set holds
// the highest element of the symmetric difference.
bool ModelLess(const std::set<int32_t>& a, const std::set<int32_t>& b)
{
    auto itA = a.rbegin();
    auto itB = b.rbegin();
    for (; itA != a.rend() && itB != b.rend(); ++itA, ++itB)
        if (*itA != *itB) return *itA < *itB;
    return itA == a.rend() && itB != b.rend();
}

CBSet FromModel(const std::set<int32_t>& model)
{
    CBSet set;
    for (int32_t n : model) set.Add(n);
    return set;
}

// Sets of every storage: inside the object, a few members far apart (kept
// as entries), many members (kept as words), and wider than entries can
// index (always words).
std::vector<std::set<int32_t>> Models()
{
    std::set<int32_t> many;
    for (int32_t n = 0; n < 3000; n += 2) many.insert(n);
    std::set<int32_t> manyShifted;
    for (int32_t n = 1; n < 4000; n += 3) manyShifted.insert(n);
    std::set<int32_t> blockAndFar;
    for (int32_t n = 100; n < 300; ++n) blockAndFar.insert(n);
    blockAndFar.insert(9000);
    return {
        {},   {0, 5, 127}, {3, 5000},   {5000, 5001, 20000}, {3, 130, 2999, 5000},
        many, manyShifted, blockAndFar, {7, 1100000},        {1100000},
    };
}

}  // namespace

// Every operation answers as the model of plain element sets does, whatever
// the storage of either operand, and the word counts follow the contract.
TEST(BSetTest, OperationsAgreeWithAModelAcrossStorages)
{
    const std::vector<std::set<int32_t>> models = Models();
    for (const std::set<int32_t>& modelA : models) {
        const CBSet a = FromModel(modelA);
        ASSERT_EQ(Elements(a), std::vector<int32_t>(modelA.begin(), modelA.end()));
        EXPECT_EQ(a.Count(), modelA.size());
        EXPECT_EQ(a.First(), modelA.empty() ? -1 : *modelA.begin());
        EXPECT_EQ(a.Last(), modelA.empty() ? -1 : *modelA.rbegin());
        for (int32_t probe : {0, 4, 5, 6, 127, 128, 2998, 2999, 5000, 9000, 1100000})
            EXPECT_EQ(a.Contains(probe), modelA.count(probe) == 1) << probe;
        for (const std::set<int32_t>& modelB : models) {
            const CBSet b = FromModel(modelB);
            const std::string name = DumpBSet(a).substr(0, 40) + " op " + DumpBSet(b).substr(0, 40);
            std::set<int32_t> unite = modelA;
            unite.insert(modelB.begin(), modelB.end());
            std::set<int32_t> subtract;
            std::set<int32_t> intersect;
            for (int32_t n : modelA) (modelB.count(n) ? intersect : subtract).insert(n);

            CBSet united = a;
            united.Unite(b);
            EXPECT_EQ(Elements(united), std::vector<int32_t>(unite.begin(), unite.end())) << name;
            EXPECT_EQ(united.WordCount(), std::max(a.WordCount(), b.WordCount())) << name;
            CBSet subtracted = a;
            subtracted.Subtract(b);
            EXPECT_EQ(Elements(subtracted), std::vector<int32_t>(subtract.begin(), subtract.end()))
                << name;
            EXPECT_EQ(subtracted.WordCount(), a.WordCount()) << name;
            CBSet intersected = a;
            intersected.Intersect(b);
            EXPECT_EQ(Elements(intersected),
                      std::vector<int32_t>(intersect.begin(), intersect.end()))
                << name;
            EXPECT_EQ(intersected.WordCount(), a.WordCount()) << name;

            EXPECT_EQ(a == b, modelA == modelB) << name;
            EXPECT_EQ(a < b, ModelLess(modelA, modelB)) << name;
            EXPECT_EQ(a.IsSubsetOf(b), subtract.empty()) << name;
            // Results compare with sets built afresh from their elements.
            EXPECT_EQ(united, FromModel(unite)) << name;
            EXPECT_EQ(subtracted, FromModel(subtract)) << name;
            EXPECT_EQ(intersected, FromModel(intersect)) << name;
            EXPECT_EQ(united.Hash(), FromModel(unite).Hash()) << name;
            EXPECT_EQ(subtracted.Hash(), FromModel(subtract).Hash()) << name;
        }
    }
}

// Adding and removing in a scattered order keeps the elements, through a
// set's change from a few entries to all words: a pseudo-random walk over a
// wide range, checked against the model at every step's end.
TEST(BSetTest, ScatteredAddsAndRemovesAgreeWithAModel)
{
    CBSet set;
    std::set<int32_t> model;
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<int32_t>((state >> 8) % 6000);
    };
    for (int step = 0; step < 6000; ++step) {
        const int32_t n = next();
        // Adds outnumber removes, so the set fills until it keeps all words.
        if (step % 3 == 2) {
            set.Remove(n);
            model.erase(n);
        } else {
            set.Add(n);
            model.insert(n);
        }
        if (step % 500 == 499) {
            ASSERT_EQ(Elements(set), std::vector<int32_t>(model.begin(), model.end())) << step;
            // A copy picks its own storage; it must still equal the set.
            // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
            const CBSet copy(set);
            ASSERT_EQ(copy, set) << step;
            ASSERT_FALSE(copy < set || set < copy) << step;
        }
    }
    // Emptied again element by element, the set equals a new one.
    for (int32_t n : model) set.Remove(n);
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(set, CBSet());
    EXPECT_EQ(set.Next(-1), -1);
}

// A wide set of a few members keeps them inside the object up to a handful
// of words and in a block beyond; every operation that adds or drops words
// moves it across that line in both directions. A pseudo-random walk of
// additions, removals, unions, differences, intersections, copies and moves
// over ten far-apart words (one of them below 128) must answer as the model
// does after every step, and the results must equal sets made afresh.
TEST(BSetTest, AFewWordsFarApartAgreeWithAModelAcrossEveryChangeOfTheirCount)
{
    const auto member = [](uint32_t pick) {
        const auto word = static_cast<int32_t>(pick % 10);
        const auto bit = static_cast<int32_t>(pick / 10 % 3);
        return word == 0 ? 5 + bit : 1600 + 1552 * word + bit;
    };
    uint32_t state = 2024;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    // A small operand: up to four members of the ten words.
    const auto operand = [&](std::set<int32_t>& model) {
        CBSet set;
        const uint32_t count = next() % 5;
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t n = member(next());
            set.Add(n);
            model.insert(n);
        }
        return set;
    };
    CBSet set;
    std::set<int32_t> model;
    for (int step = 0; step < 4000; ++step) {
        const uint32_t kind = next() % 8;
        std::set<int32_t> theirs;
        switch (kind) {
        case 0:
        case 1: {
            const int32_t n = member(next());
            set.Add(n);
            model.insert(n);
            break;
        }
        case 2: {
            const int32_t n = member(next());
            set.Remove(n);
            model.erase(n);
            break;
        }
        case 3:
            set.Unite(operand(theirs));
            model.insert(theirs.begin(), theirs.end());
            break;
        case 4: {
            set.Subtract(operand(theirs));
            for (int32_t n : theirs) model.erase(n);
            break;
        }
        case 5: {
            // Intersected with the model's own members plus a few: keeps most.
            CBSet other = operand(theirs);
            for (int32_t n : model)
                if (next() % 4 != 0) {
                    other.Add(n);
                    theirs.insert(n);
                }
            set.Intersect(other);
            std::set<int32_t> kept;
            for (int32_t n : model)
                if (theirs.count(n) != 0) kept.insert(n);
            model = kept;
            break;
        }
        case 6: {
            CBSet copy;
            copy = set;
            set = std::move(copy);
            break;
        }
        default: {
            CBSet moved(std::move(set));
            set = CBSet(moved);
            break;
        }
        }
        ASSERT_EQ(Elements(set), std::vector<int32_t>(model.begin(), model.end()))
            << "step " << step << " kind " << kind;
        ASSERT_EQ(set.Count(), model.size()) << step;
        ASSERT_EQ(set, FromModel(model)) << step;
        ASSERT_EQ(set.Hash(), FromModel(model).Hash()) << step;
        ASSERT_EQ(set.IsEmpty(), model.empty()) << step;
        for (int32_t probe : {5, 6, 7, 3152, 3153, 3154, 15568, 15569, 15570, 15571})
            ASSERT_EQ(set.Contains(probe), model.count(probe) == 1) << step << " " << probe;
    }
}

// Next from inside, between and past the members of a wide set of few members.
TEST(BSetTest, NextAndRemoveInAWideSetOfFewMembers)
{
    CBSet set = MakeBSet({17, 4000, 4001, 4015, 4016, 70000});
    const struct {
        int32_t from;
        int32_t next;
    } rows[] = {{-1, 17},     {17, 4000},    {3999, 4000}, {4000, 4001},  {4001, 4015},
                {4015, 4016}, {4016, 70000}, {70000, -1},  {69999, 70000}};
    for (const auto& row : rows) EXPECT_EQ(set.Next(row.from), row.next) << row.from;
    set.Remove(4000);
    set.Remove(4016);
    set.Remove(5000);
    EXPECT_EQ(DumpBSet(set), "{17 4001 4015 70000}");
    set.Grow(200000);
    EXPECT_EQ(set.WordCount(), 200000u);
    EXPECT_EQ(DumpBSet(set), "{17 4001 4015 70000}");
    set.Add(3000000);
    EXPECT_EQ(DumpBSet(set), "{17 4001 4015 70000 3000000}");
    set.Clear();
    EXPECT_TRUE(set.IsEmpty());
}

// A set grown by many unions, as a rule's FOLLOW set is gathered along a
// chain of calls: each union brings a word the set lacks, lands between the
// words it has, or only ORs bits into them, with operands kept as entries
// and as words, until the set keeps all its words. After every union the
// set holds what the model holds, and equals a copy and a set built afresh.
TEST(BSetTest, ASetGrownByManyUnionsAgreesWithAModel)
{
    CBSet set;
    std::set<int32_t> model;
    for (int32_t step = 0; step < 2400; ++step) {
        std::set<int32_t> part;
        part.insert(9600 - 4 * step);                  // downwards: a word below the others
        part.insert(9600 + 17 * (step % 50));          // bits of words the set has
        if (step % 7 == 0) part.insert(20000 + step);  // a word above them
        if (step % 600 == 599)
            for (int32_t n = 0; n < 800; ++n) part.insert(3 * n);  // all words at once
        CBSet other;
        for (int32_t n : part) other.Add(n);
        set.Unite(other);
        model.insert(part.begin(), part.end());
        if (step % 97 == 0 || step % 600 == 599) {
            ASSERT_EQ(Elements(set), std::vector<int32_t>(model.begin(), model.end())) << step;
            // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
            const CBSet copy(set);
            ASSERT_EQ(copy, set) << step;
            ASSERT_EQ(set, FromModel(model)) << step;
            ASSERT_EQ(set.Hash(), FromModel(model).Hash()) << step;
        }
    }
    set.Unite(set);
    EXPECT_EQ(Elements(set), std::vector<int32_t>(model.begin(), model.end()));
    EXPECT_EQ(set.WordCount(), static_cast<uint32_t>(*model.rbegin() / 16 + 1));
}

// A set of `count` elements from `first` on, one in every fourth word:
// entries enough that a copy shares its words.
CBSet Spread(int32_t first, int32_t count)
{
    CBSet set;
    for (int32_t i = 0; i < count; ++i) set.Add(first + 64 * i);
    return set;
}

TEST(BSetTest, CopiesOfAWideSetShareItsWordsAndAChangeLeavesTheOtherCopiesAlone)
{
    // The set a copy was made from keeps its own words; copies share theirs.
    const CBSet made = Spread(0, 80);
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is the subject
    const CBSet original = made;
    CBSet added = original;
    CBSet removed = original;
    CBSet cleared = original;
    CBSet subtracted = original;
    CBSet intersected = original;
    EXPECT_TRUE(added.SharesWordsWith(original));
    EXPECT_TRUE(removed.SharesWordsWith(added));
    // A shared block answers the hash of the words it holds.
    EXPECT_EQ(added.Hash(), made.Hash());

    added.Add(7);
    removed.Remove(64);
    cleared.Clear();
    subtracted.Subtract(MakeBSet({0}));
    intersected.Intersect(MakeBSet({64, 65}));

    EXPECT_EQ(original, made);
    EXPECT_EQ(original.WordCount(), made.WordCount());
    EXPECT_TRUE(added.Contains(7));
    EXPECT_EQ(added.Count(), 81u);
    EXPECT_FALSE(removed.Contains(64));
    EXPECT_EQ(removed.Count(), 79u);
    EXPECT_TRUE(cleared.IsEmpty());
    EXPECT_EQ(cleared.WordCount(), made.WordCount());
    EXPECT_FALSE(subtracted.Contains(0));
    EXPECT_EQ(subtracted.Count(), 79u);
    EXPECT_EQ(intersected, MakeBSet({64}));
    EXPECT_FALSE(added.SharesWordsWith(original));
    EXPECT_TRUE(original.Contains(64) && original.Contains(0) && !original.Contains(7));
    CBSet madeAdded = Spread(0, 80);
    madeAdded.Add(7);
    EXPECT_EQ(added.Hash(), madeAdded.Hash()) << "the changed copy hashes as its new content";

    // Changes that change nothing keep the sharing.
    CBSet same = original;
    same.Add(64);
    same.Remove(4);
    same.Unite(MakeBSet({0}));
    EXPECT_TRUE(same.SharesWordsWith(original));
}

TEST(BSetTest, EqualWideSetsMadeApartShareOnceCopiedUnlessTheirWidthsDiffer)
{
    CBSet first;
    CBSet second;
    for (int32_t i = 0; i < 80; ++i) first.Add(64 * i);
    for (int32_t i = 79; i >= 0; --i) second.Add(64 * i);
    const CBSet firstCopy = first;
    const CBSet secondCopy = second;
    EXPECT_TRUE(firstCopy.SharesWordsWith(secondCopy));

    CBSet wider = first;
    wider.Grow(first.WordCount() + 100);
    const CBSet widerCopy = wider;
    EXPECT_FALSE(widerCopy.SharesWordsWith(firstCopy));
    EXPECT_EQ(widerCopy, firstCopy);
    EXPECT_EQ(widerCopy.Hash(), firstCopy.Hash()) << "equal sets hash alike whatever their width";
    EXPECT_EQ(firstCopy.Hash(), first.Hash());
    EXPECT_EQ(widerCopy.WordCount(), first.WordCount() + 100);
    EXPECT_EQ(firstCopy.WordCount(), first.WordCount());

    // Small sets are kept by value.
    const CBSet narrow = Wide({1, 2, 900}, 60);
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is the subject
    const CBSet narrowCopy = narrow;
    EXPECT_FALSE(narrowCopy.SharesWordsWith(narrow));
    EXPECT_EQ(narrowCopy, narrow);
}

TEST(BSetTest, AUnionAskedAgainGivesTheSameContentAndWidth)
{
    const CBSet a = Spread(0, 80);
    CBSet b = Spread(32, 90);
    b.Add(1);
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is the subject
    const CBSet sharedA = a;
    const CBSet sharedB = b;
    CBSet expected = a;
    for (int32_t n = b.First(); n >= 0; n = b.Next(n)) expected.Add(n);
    for (int round = 0; round < 3; ++round) {
        CBSet united = sharedA;
        united.Unite(sharedB);
        EXPECT_EQ(united, expected) << round;
        EXPECT_EQ(united.WordCount(), b.WordCount()) << round;
        united.Add(5);
        EXPECT_TRUE(united.Contains(5));
    }
    CBSet first = sharedA;
    first.Unite(sharedB);
    CBSet again = sharedA;
    again.Unite(sharedB);
    EXPECT_TRUE(again.SharesWordsWith(first));
    EXPECT_EQ(sharedA, a);
    EXPECT_FALSE(again.Contains(5));

    // An empty set takes the other's words and keeps its own larger width.
    CBSet empty;
    empty.Unite(sharedB);
    EXPECT_TRUE(empty.SharesWordsWith(sharedB));
    CBSet emptyWide;
    emptyWide.Grow(b.WordCount() + 50);
    emptyWide.Unite(sharedB);
    EXPECT_EQ(emptyWide, b);
    EXPECT_EQ(emptyWide.WordCount(), b.WordCount() + 50);
}

TEST(BSetTest, SharedSetsCopiedAndChangedOnManyThreadsKeepTheirContent)
{
    const CBSet common = Spread(0, 80);
    std::vector<std::thread> threads;
    threads.reserve(4);
    std::vector<int> faults(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&common, &faults, t] {
            const CBSet own = Spread(1 + t, 80);
            for (int i = 0; i < 300; ++i) {
                CBSet copy = common;
                copy.Unite(own);
                CBSet again(copy);
                again.Remove(64);
                if (!copy.Contains(64) || !copy.Contains(1 + t) || again.Contains(64) ||
                    !common.Contains(64) || common.Contains(1 + t))
                    ++faults[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(faults, std::vector<int>(4, 0));
}
