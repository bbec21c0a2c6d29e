#include "foundation/bset.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Lowest and highest set bit of a non-zero word.
int32_t LowBit(uint16_t word) { return __builtin_ctz(word); }
int32_t HighBit(uint16_t word) { return 31 - __builtin_clz(word); }

uint32_t WordIndex(int32_t n) { return static_cast<uint32_t>(n) / 16u; }
uint16_t BitMask(int32_t n)
{
    return static_cast<uint16_t>(1u << (static_cast<uint32_t>(n) % 16u));
}

// A sparse set's entry: the word's index above, the word below.
uint32_t Entry(uint32_t index, uint16_t word) { return index << 16 | word; }
uint32_t EntryIndex(uint32_t entry) { return entry >> 16; }
uint16_t EntryWord(uint32_t entry) { return static_cast<uint16_t>(entry); }

// Position of the first entry with an index at least `index` (below 2^16).
uint32_t LowerBound(const uint32_t* entries, uint32_t count, uint32_t index)
{
    if (count == 0) return 0;
    return static_cast<uint32_t>(std::lower_bound(entries, entries + count, index << 16) - entries);
}

// Entries cost four bytes, words two: sparse pays while the entries take at
// most half the words' bytes, and stays sparse until they would take more
// than all of them, so a set near the line does not switch back and forth.
bool WorthSparse(uint32_t entries, uint32_t wordCount, uint32_t maxWords)
{
    return wordCount <= maxWords && uint64_t{entries} * 4 <= wordCount;
}
bool TooManyEntries(uint32_t entries, uint32_t wordCount)
{
    return uint64_t{entries} * 2 > wordCount;
}

// First capacity of a sparse block, and the factor it grows by.
constexpr uint32_t kFirstCapacity = 4;
constexpr uint32_t kCapacityGrowth = 2;

// A capacity of at least `entries` that fills the heap chunk its block gets
// anyway (16-byte steps, 8 bytes of them the allocator's): the room costs
// nothing, and a set that a union or an addition widens by a word or two
// keeps its block.
uint32_t RoomFor(uint32_t entries) { return entries + (5u - entries % 4u) % 4u; }

}  // namespace

// The non-zero words of a set in either direction, whatever its form. A
// position counts words of an inline or dense set (zero ones skipped by the
// seeks) and entries of a sparse one.
struct CBSetWords::Cursor {
    const uint16_t* words = nullptr;    // inline or dense words
    const uint32_t* entries = nullptr;  // sparse entries
    bool sparse = false;
    uint32_t size = 0;  // words or entries

    explicit Cursor(const CBSetWords& set)
    {
        if (set.IsSparse()) {
            sparse = true;
            entries = set.Entries();
            size = set.m_entries;
        } else {
            words = set.Words();
            size = set.m_wordCount;
        }
    }
    // Moves `at` onto the next non-zero word at or after it; false at the end.
    bool Seek(uint32_t& at) const
    {
        if (!sparse)
            while (at < size && words[at] == 0) ++at;
        return at < size;
    }
    // Moves `at` (one past) onto the next non-zero word below it; false at the start.
    bool SeekBack(uint32_t& at) const
    {
        while (at > 0) {
            --at;
            if (sparse || words[at] != 0) return true;
        }
        return false;
    }
    uint32_t Index(uint32_t at) const { return sparse ? EntryIndex(entries[at]) : at; }
    uint16_t Word(uint32_t at) const { return sparse ? EntryWord(entries[at]) : words[at]; }
    // The word at `index`, zero beyond the set.
    uint16_t At(uint32_t index) const
    {
        if (!sparse) return index < size ? words[index] : 0;
        if (index >= kMaxSparseWords) return 0;
        const uint32_t at = LowerBound(entries, size, index);
        return at < size && EntryIndex(entries[at]) == index ? EntryWord(entries[at]) : 0;
    }
    uint32_t NonZeroCount() const
    {
        if (sparse) return size;
        uint32_t count = 0;
        for (uint32_t i = 0; i < size; ++i) count += words[i] != 0 ? 1 : 0;
        return count;
    }
};

CBSetWords::CBSetWords() noexcept : m_wordCount(1), m_entries(kDense), m_inline{} {}

CBSetWords::CBSetWords(const CBSetWords& other) : m_wordCount(1), m_entries(kDense), m_inline{}
{
    if (other.IsInline()) {
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
        m_wordCount = other.m_wordCount;
    } else {
        Build(Cursor(other), other.m_wordCount);
    }
}

CBSetWords::CBSetWords(CBSetWords&& other) noexcept : m_wordCount(1), m_entries(kDense), m_inline{}
{
    TakeFrom(other);
}

CBSetWords::~CBSetWords() { FreeHeap(); }

CBSetWords& CBSetWords::operator=(const CBSetWords& other)
{
    if (this == &other) return *this;
    // Copy first: a failed allocation leaves this set as it was.
    CBSetWords copy(other);
    FreeHeap();
    TakeFrom(copy);
    return *this;
}

CBSetWords& CBSetWords::operator=(CBSetWords&& other) noexcept
{
    if (this == &other) return *this;
    FreeHeap();
    TakeFrom(other);
    return *this;
}

void CBSetWords::TakeFrom(CBSetWords& other) noexcept
{
    m_wordCount = other.m_wordCount;
    m_entries = other.m_entries;
    // The inline words span the heap pointer too: one copy takes either.
    std::memcpy(m_inline, other.m_inline, sizeof m_inline);
    other.m_wordCount = 1;
    other.m_entries = kDense;
    std::memset(other.m_inline, 0, sizeof other.m_inline);
}

void CBSetWords::FreeHeap() noexcept
{
    assert(m_entries != kShared && "a shared block is the CBSet's to let go");
    if (IsInline()) return;
    if (m_entries == kDense)
        delete[] m_heap;
    else if (!EntriesInside())
        delete[] m_sparse;
    m_wordCount = 1;
    m_entries = kDense;
    std::memset(m_inline, 0, sizeof m_inline);
}

void CBSetWords::Build(const Cursor& cursor, uint32_t wordCount)
{
    assert(IsInline() && wordCount > kInlineWords);
    const uint32_t count = cursor.NonZeroCount();
    if (WorthSparse(count, wordCount, kMaxSparseWords)) {
        uint32_t* block = nullptr;
        uint32_t* entries = m_inlineEntries;
        if (count > kInlineEntries) {
            const uint32_t capacity = RoomFor(count);
            block = new uint32_t[capacity + 1];
            block[0] = capacity;
            entries = block + 1;
        }
        uint32_t out = 0;
        for (uint32_t at = 0; cursor.Seek(at); ++at)
            entries[out++] = Entry(cursor.Index(at), cursor.Word(at));
        if (block != nullptr) m_sparse = block;
        m_entries = count;
    } else {
        auto* words = new uint16_t[wordCount]();
        for (uint32_t at = 0; cursor.Seek(at); ++at) words[cursor.Index(at)] = cursor.Word(at);
        m_heap = words;
        m_entries = kDense;
    }
    m_wordCount = wordCount;
}

void CBSetWords::MakeDense()
{
    assert(IsSparse());
    auto* words = new uint16_t[m_wordCount]();
    const uint32_t* entries = Entries();
    for (uint32_t i = 0; i < m_entries; ++i) words[EntryIndex(entries[i])] = EntryWord(entries[i]);
    if (!EntriesInside()) delete[] m_sparse;
    m_heap = words;
    m_entries = kDense;
}

void CBSetWords::InsertBits(uint32_t index, uint16_t bits)
{
    assert(IsSparse() && index < m_wordCount);
    uint32_t* entries = Entries();
    const uint32_t at = LowerBound(entries, m_entries, index);
    if (at < m_entries && EntryIndex(entries[at]) == index) {
        entries[at] |= bits;
        return;
    }
    if (TooManyEntries(m_entries + 1, m_wordCount)) {
        MakeDense();
        m_heap[index] |= bits;
        return;
    }
    if (m_entries == Capacity()) {
        const uint32_t capacity = RoomFor(std::max(kFirstCapacity, Capacity() * kCapacityGrowth));
        auto* block = new uint32_t[capacity + 1];
        block[0] = capacity;
        std::memcpy(block + 1, entries, m_entries * sizeof(uint32_t));
        if (!EntriesInside()) delete[] m_sparse;
        // Only the count read past this point tells where the entries are:
        // it rises beyond the inside ones below.
        m_sparse = block;
        entries = block + 1;
    }
    std::memmove(entries + at + 1, entries + at, (m_entries - at) * sizeof(uint32_t));
    entries[at] = Entry(index, bits);
    ++m_entries;
}

void CBSetWords::DropZeroEntries() noexcept
{
    uint32_t* entries = Entries();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_entries; ++i)
        if (EntryWord(entries[i]) != 0) entries[kept++] = entries[i];
    ShrinkEntries(kept);
}

void CBSetWords::ShrinkEntries(uint32_t count) noexcept
{
    assert(IsSparse() && count <= m_entries);
    if (!EntriesInside() && count <= kInlineEntries) {
        uint32_t* block = m_sparse;
        std::memcpy(m_inlineEntries, block + 1, count * sizeof(uint32_t));
        delete[] block;
    }
    m_entries = count;
}

void CBSetWords::Reset() noexcept
{
    FreeHeap();
    Clear();
    m_wordCount = 1;
}

void CBSetWords::Clear() noexcept
{
    if (IsSparse()) {
        ShrinkEntries(0);
        return;
    }
    std::memset(Words(), 0, m_wordCount * sizeof(uint16_t));
}

void CBSetWords::Grow(uint32_t wordCount)
{
    if (wordCount <= m_wordCount) return;
    if (wordCount <= kInlineWords) {
        // The inline words above the count are zero already.
        m_wordCount = wordCount;
        return;
    }
    if (IsSparse() && wordCount <= kMaxSparseWords) {
        m_wordCount = wordCount;
        return;
    }
    CBSetWords wider;
    wider.Build(Cursor(*this), wordCount);
    FreeHeap();
    TakeFrom(wider);
}

void CBSetWords::Add(int32_t n)
{
    assert(n >= 0 && "set elements are non-negative");
    if (n < 0) return;
    uint32_t index = WordIndex(n);
    if (index >= m_wordCount) Grow(index + 1);
    if (IsSparse())
        InsertBits(index, BitMask(n));
    else
        Words()[index] |= BitMask(n);
}

void CBSetWords::Remove(int32_t n) noexcept
{
    if (n < 0) return;
    uint32_t index = WordIndex(n);
    if (index >= m_wordCount) return;
    if (!IsSparse()) {
        Words()[index] &= static_cast<uint16_t>(~BitMask(n));
        return;
    }
    uint32_t* entries = Entries();
    const uint32_t at = LowerBound(entries, m_entries, index);
    if (at == m_entries || EntryIndex(entries[at]) != index) return;
    entries[at] &= ~uint32_t{BitMask(n)};
    if (EntryWord(entries[at]) == 0) {
        std::memmove(entries + at, entries + at + 1, (m_entries - at - 1) * sizeof(uint32_t));
        ShrinkEntries(m_entries - 1);
    }
}

bool CBSetWords::Contains(int32_t n) const noexcept
{
    if (n < 0) return false;
    uint32_t index = WordIndex(n);
    if (index >= m_wordCount) return false;
    if (!IsSparse()) return (Words()[index] & BitMask(n)) != 0;
    return (Cursor(*this).At(index) & BitMask(n)) != 0;
}

bool CBSetWords::IsEmpty() const noexcept
{
    if (IsSparse()) return m_entries == 0;
    const uint16_t* words = Words();
    for (uint32_t i = 0; i < m_wordCount; ++i) {
        if (words[i] != 0) return false;
    }
    return true;
}

int32_t CBSetWords::First() const noexcept
{
    const Cursor cursor(*this);
    uint32_t at = 0;
    if (!cursor.Seek(at)) return -1;
    return static_cast<int32_t>(cursor.Index(at)) * kBitsPerWord + LowBit(cursor.Word(at));
}

int32_t CBSetWords::Last() const noexcept
{
    const Cursor cursor(*this);
    uint32_t at = cursor.size;
    if (!cursor.SeekBack(at)) return -1;
    return static_cast<int32_t>(cursor.Index(at)) * kBitsPerWord + HighBit(cursor.Word(at));
}

void CBSetWords::FirstLast(int32_t& first, int32_t& last) const noexcept
{
    first = First();
    last = Last();
}

int32_t CBSetWords::Next(int32_t n) const noexcept
{
    // Any n below -1 asks for the first element as n = -1 does; the start is
    // computed in 64 bits so that n = INT32_MAX does not overflow.
    int64_t start = std::max<int64_t>(int64_t{n} + 1, 0);
    uint64_t index = static_cast<uint64_t>(start) / kBitsPerWord;
    if (index >= m_wordCount) return -1;
    uint32_t shift = static_cast<uint32_t>(start % kBitsPerWord);
    if (IsSparse()) {
        const uint32_t* entries = Entries();
        for (uint32_t at = LowerBound(entries, m_entries, static_cast<uint32_t>(index));
             at < m_entries; ++at) {
            uint16_t word = EntryWord(entries[at]);
            if (EntryIndex(entries[at]) == index)
                word = static_cast<uint16_t>(word >> shift << shift);
            if (word != 0)
                return static_cast<int32_t>(EntryIndex(entries[at])) * kBitsPerWord + LowBit(word);
        }
        return -1;
    }
    const uint16_t* words = Words();
    uint16_t rest = static_cast<uint16_t>(words[index] >> shift << shift);
    for (uint32_t i = static_cast<uint32_t>(index); i < m_wordCount; ++i) {
        uint16_t word = i == index ? rest : words[i];
        if (word != 0) return static_cast<int32_t>(i) * kBitsPerWord + LowBit(word);
    }
    return -1;
}

uint32_t CBSetWords::Count() const noexcept
{
    const Cursor cursor(*this);
    uint32_t count = 0;
    for (uint32_t at = 0; cursor.Seek(at); ++at)
        count += static_cast<uint32_t>(__builtin_popcount(cursor.Word(at)));
    return count;
}

bool CBSetWords::IsSubsetOf(const CBSetWords& other) const noexcept
{
    if (!IsSparse() && !other.IsSparse()) {
        const uint16_t* words = Words();
        const uint16_t* theirs = other.Words();
        const uint32_t both = std::min(m_wordCount, other.m_wordCount);
        for (uint32_t i = 0; i < both; ++i)
            if ((words[i] & ~theirs[i]) != 0) return false;
        for (uint32_t i = both; i < m_wordCount; ++i)
            if (words[i] != 0) return false;
        return true;
    }
    const Cursor mine(*this);
    const Cursor theirs(other);
    for (uint32_t at = 0; mine.Seek(at); ++at)
        if ((mine.Word(at) & ~theirs.At(mine.Index(at))) != 0) return false;
    return true;
}

std::size_t CBSetWords::Hash() const noexcept
{
    const Cursor cursor(*this);
    std::size_t seed = 0;
    for (uint32_t at = 0; cursor.Seek(at); ++at) {
        const std::size_t value = std::size_t{cursor.Index(at)} << 16 | cursor.Word(at);
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
}

void CBSetWords::Unite(const CBSetWords& other)
{
    Grow(other.m_wordCount);
    if (!IsSparse()) {
        uint16_t* words = Words();
        if (!other.IsSparse()) {
            OrWords(words, other.Words(), other.m_wordCount);
            return;
        }
        const uint32_t* theirs = other.Entries();
        for (uint32_t i = 0; i < other.m_entries; ++i)
            words[EntryIndex(theirs[i])] |= EntryWord(theirs[i]);
        return;
    }
    if (other.IsSparse())
        UniteEntries(other.Entries(), other.m_entries);
    else
        UniteWords(other.Words(), other.m_wordCount);
}

void CBSetWords::OrWords(uint16_t* words, const uint16_t* theirs, uint32_t count) noexcept
{
    // Four words at a time: a union of wide sets is the analysis' commonest
    // step (a rule's FOLLOW set gathered along a chain of calls at ends).
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint64_t mine = 0;
        uint64_t add = 0;
        std::memcpy(&mine, words + i, sizeof mine);
        std::memcpy(&add, theirs + i, sizeof add);
        mine |= add;
        std::memcpy(words + i, &mine, sizeof mine);
    }
    for (; i < count; ++i) words[i] |= theirs[i];
}

void CBSetWords::UniteWords(const uint16_t* theirs, uint32_t count)
{
    // The other set's non-zero words as entries, then merged as entries
    // are: a sparse set's union costs its entries and the other's words.
    uint32_t nonZero = 0;
    for (uint32_t i = 0; i < count; ++i) nonZero += theirs[i] != 0 ? 1 : 0;
    if (nonZero == 0) return;
    if (TooManyEntries(nonZero, m_wordCount)) {
        MakeDense();
        OrWords(m_heap, theirs, count);
        return;
    }
    std::vector<uint32_t> entries;
    entries.reserve(nonZero);
    for (uint32_t i = 0; i < count; ++i)
        if (theirs[i] != 0) entries.push_back(Entry(i, theirs[i]));
    UniteEntries(entries.data(), nonZero);
}

void CBSetWords::UniteEntries(const uint32_t* theirs, uint32_t count)
{
    assert(IsSparse());
    uint32_t* entries = Entries();
    // The other set's words that this set has are ORed in place, and those
    // it lacks counted: most unions bring none (the merge below ORs again,
    // which changes nothing).
    uint32_t fresh = 0;
    for (uint32_t mine = 0, at = 0; at < count; ++at) {
        const uint32_t index = EntryIndex(theirs[at]);
        while (mine < m_entries && EntryIndex(entries[mine]) < index) ++mine;
        if (mine < m_entries && EntryIndex(entries[mine]) == index)
            entries[mine] |= EntryWord(theirs[at]);
        else
            ++fresh;
    }
    if (fresh == 0) return;
    const uint32_t total = m_entries + fresh;
    if (TooManyEntries(total, m_wordCount)) {
        MakeDense();
        for (uint32_t at = 0; at < count; ++at)
            m_heap[EntryIndex(theirs[at])] |= EntryWord(theirs[at]);
        return;
    }
    // Merged from the top down, into the block itself when it has room (a
    // set that grows by unions keeps the room its last growth made), else
    // into a new block with room for a few more.
    uint32_t* block = nullptr;
    uint32_t* merged = entries;
    if (total > Capacity()) {
        const uint32_t capacity =
            RoomFor(std::max(total, std::min(m_entries * kCapacityGrowth, total + total / 4)));
        block = new uint32_t[capacity + 1];
        block[0] = capacity;
        merged = block + 1;
    }
    uint32_t mine = m_entries;
    uint32_t at = count;
    uint32_t out = total;
    while (at > 0) {
        const uint32_t index = EntryIndex(theirs[at - 1]);
        while (mine > 0 && EntryIndex(entries[mine - 1]) > index) merged[--out] = entries[--mine];
        if (mine > 0 && EntryIndex(entries[mine - 1]) == index)
            merged[--out] = entries[--mine] | EntryWord(theirs[--at]);
        else
            merged[--out] = theirs[--at];
    }
    while (mine > 0) merged[--out] = entries[--mine];
    if (block != nullptr) {
        if (!EntriesInside()) delete[] m_sparse;
        m_sparse = block;
    }
    m_entries = total;
}

void CBSetWords::Subtract(const CBSetWords& other) noexcept
{
    const Cursor theirs(other);
    if (IsSparse()) {
        uint32_t* entries = Entries();
        for (uint32_t i = 0; i < m_entries; ++i)
            entries[i] &= ~uint32_t{theirs.At(EntryIndex(entries[i]))};
        DropZeroEntries();
        return;
    }
    uint16_t* words = Words();
    for (uint32_t at = 0; theirs.Seek(at); ++at) {
        const uint32_t index = theirs.Index(at);
        if (index >= m_wordCount) break;
        words[index] &= static_cast<uint16_t>(~theirs.Word(at));
    }
}

void CBSetWords::Intersect(const CBSetWords& other) noexcept
{
    const Cursor theirs(other);
    if (IsSparse()) {
        uint32_t* entries = Entries();
        for (uint32_t i = 0; i < m_entries; ++i)
            entries[i] &= 0xffff0000u | theirs.At(EntryIndex(entries[i]));
        DropZeroEntries();
        return;
    }
    uint16_t* words = Words();
    if (!theirs.sparse) {
        uint32_t common = std::min(m_wordCount, other.m_wordCount);
        for (uint32_t i = 0; i < common; ++i) words[i] &= theirs.words[i];
        for (uint32_t i = common; i < m_wordCount; ++i) words[i] = 0;
    } else {
        // Walk both in step: a word without an entry of the other set is gone.
        uint32_t at = 0;
        for (uint32_t i = 0; i < m_wordCount; ++i) {
            while (at < theirs.size && theirs.Index(at) < i) ++at;
            words[i] &= at < theirs.size && theirs.Index(at) == i ? theirs.Word(at) : 0;
        }
    }
}

CBSetWords CBSetWords::operator+(const CBSetWords& other) const
{
    CBSetWords result(*this);
    result.Unite(other);
    return result;
}

CBSetWords CBSetWords::operator-(const CBSetWords& other) const
{
    CBSetWords result(*this);
    result.Subtract(other);
    return result;
}

uint32_t CBSetWords::TopIndex() const noexcept
{
    const uint16_t* words = Words();
    uint32_t top = m_wordCount - 1;
    while (top > 0 && words[top] == 0) --top;
    return top;
}

bool operator==(const CBSetWords& a, const CBSetWords& b) noexcept
{
    if (!a.IsSparse() && !b.IsSparse()) {
        uint32_t top = a.TopIndex();
        if (top != b.TopIndex()) return false;
        return std::memcmp(a.Words(), b.Words(), (top + 1) * sizeof(uint16_t)) == 0;
    }
    if (a.IsSparse() && b.IsSparse())
        return a.m_entries == b.m_entries &&
               (a.m_entries == 0 ||
                std::memcmp(a.Entries(), b.Entries(), a.m_entries * sizeof(uint32_t)) == 0);
    const CBSetWords::Cursor ca(a);
    const CBSetWords::Cursor cb(b);
    uint32_t atA = 0;
    uint32_t atB = 0;
    for (;; ++atA, ++atB) {
        const bool moreA = ca.Seek(atA);
        const bool moreB = cb.Seek(atB);
        if (!moreA || !moreB) return moreA == moreB;
        if (ca.Index(atA) != cb.Index(atB) || ca.Word(atA) != cb.Word(atB)) return false;
    }
}

bool operator<(const CBSetWords& a, const CBSetWords& b) noexcept
{
    if (!a.IsSparse() && !b.IsSparse()) {
        uint32_t topA = a.TopIndex();
        uint32_t topB = b.TopIndex();
        if (topA != topB) return topA < topB;
        const uint16_t* wa = a.Words();
        const uint16_t* wb = b.Words();
        for (uint32_t i = topA + 1; i-- > 0;) {
            if (wa[i] != wb[i]) return wa[i] < wb[i];
        }
        return false;
    }
    if (a.IsSparse() && b.IsSparse()) {
        // An entry reads as its index above its word: from the top down the
        // first unequal entry decides as the words would, and the set that
        // runs out first is the smaller (its next word down is zero).
        const uint32_t* ea = a.Entries();
        const uint32_t* eb = b.Entries();
        for (uint32_t atA = a.m_entries, atB = b.m_entries;; --atA, --atB) {
            if (atA == 0 || atB == 0) return atA == 0 && atB != 0;
            if (ea[atA - 1] != eb[atB - 1]) return ea[atA - 1] < eb[atB - 1];
        }
    }
    // From the top down: the first difference decides, and a set whose
    // highest remaining word lies higher is the larger.
    const CBSetWords::Cursor ca(a);
    const CBSetWords::Cursor cb(b);
    uint32_t atA = ca.size;
    uint32_t atB = cb.size;
    for (;;) {
        const bool moreA = ca.SeekBack(atA);
        const bool moreB = cb.SeekBack(atB);
        if (!moreA || !moreB) return moreB && !moreA;
        if (ca.Index(atA) != cb.Index(atB)) return ca.Index(atA) < cb.Index(atB);
        if (ca.Word(atA) != cb.Word(atB)) return ca.Word(atA) < cb.Word(atB);
    }
}

// ---- Shared blocks -------------------------------------------------------

// A set is no larger than its words: the shared block takes their place.
static_assert(sizeof(CBSet) == sizeof(CBSetWords), "CBSet keeps its block in its words");

struct CBSet::SShared {
    // The content's hash, then the key filed under (made from that hash).
    template <class Words>
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    SShared(Words&& content, std::size_t contentHash, std::size_t hashKey)
        : words(std::forward<Words>(content)), hash(contentHash), key(hashKey)
    {}

    CBSetWords words;  // never changed while shared
    // The content's hash as `CBSetWords::Hash` has it: kept, since a set
    // shared by thousands of nodes is hashed again wherever it is looked up.
    std::size_t hash;
    std::size_t key;      // hash of the content and the word count
    uint64_t number = 0;  // in order of making; never used again
    // Holders: sets pointing here and unions remembered elsewhere. Rises
    // without the lock (a holder is there already) and falls under it, so a
    // block found in the table is never one being freed.
    std::atomic<uint32_t> holders{1};
    // Unions remembered: the other block's number and the result (holding
    // one count; null when the union is this block itself). Read and
    // written under the lock.
    std::vector<std::pair<uint64_t, SShared*>> unions;
};

namespace {

// Unions a block remembers at most: enough for the few partners a set
// meets again and again, and a bound on what a block keeps alive.
constexpr std::size_t kRememberedUnions = 8;

std::size_t SharedKey(std::size_t hash, const CBSetWords& words)
{
    return hash * 31u + words.WordCount();
}

bool SameWords(const CBSetWords& a, const CBSetWords& b)
{
    return a.WordCount() == b.WordCount() && a == b;
}

}  // namespace

// The table of shared blocks by content, for every thread: sets made on
// one thread (a compiled project) are read and copied on others.
class CBSetSharing {
public:
    using SShared = CBSet::SShared;

    static CBSetSharing& The()
    {
        // Never freed: sets in static storage may outlive any exit order.
        static auto* sharing = new CBSetSharing;  // NOLINT(bugprone-unhandled-exception-at-new)
        return *sharing;
    }

    // The block of `words`' content with one count for the caller; made
    // from `words` (moved when `Words` is an rvalue) when there is none.
    template <class Words>
    SShared* Find(Words&& words)
    {
        const std::size_t hash = words.Hash();
        const std::size_t key = SharedKey(hash, words);
        const std::lock_guard<std::mutex> lock(m_mutex);
        auto [at, end] = m_blocks.equal_range(key);
        for (; at != end; ++at) {
            if (SameWords(at->second->words, words)) {
                at->second->holders.fetch_add(1, std::memory_order_relaxed);
                return at->second;
            }
        }
        auto* block = new SShared(std::forward<Words>(words), hash, key);
        block->number = ++m_lastNumber;
        m_blocks.emplace(key, block);
        return block;
    }

    static void Hold(SShared* block) { block->holders.fetch_add(1, std::memory_order_relaxed); }

    // Drops one count; a block without holders leaves the table and lets go
    // of the unions it remembered (a list, not a recursion: results chain).
    void Release(SShared* block) noexcept
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ReleaseLocked(block);
    }

    // Takes the words of a block whose only holder is the caller, or
    // copies them when there are others; the caller's count is gone.
    void Leave(SShared* block, CBSetWords& into)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (block->holders.load(std::memory_order_relaxed) == 1) {
                into = std::move(block->words);
                ReleaseLocked(block);
                return;
            }
        }
        into = block->words;
        Release(block);
    }

    // The remembered union of `block` with the block numbered `other`, with
    // a count for the caller, or null when not remembered. `found` tells a
    // remembered union that is `block` itself (then null is returned).
    SShared* Remembered(SShared* block, uint64_t other, bool& found)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [number, result] : block->unions) {
            if (number != other) continue;
            found = true;
            if (result != nullptr) Hold(result);
            return result;
        }
        found = false;
        return nullptr;
    }

    // Remembers `result` (null: `block` itself) as the union of `block`
    // with the block numbered `other`.
    void Remember(SShared* block, uint64_t other, SShared* result)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (block->unions.size() >= kRememberedUnions) return;
        for (const auto& entry : block->unions)
            if (entry.first == other) return;
        if (result != nullptr) Hold(result);
        block->unions.emplace_back(other, result);
    }

private:
    void ReleaseLocked(SShared* first) noexcept
    {
        SShared* pending = first;
        std::vector<SShared*> more;
        while (pending != nullptr) {
            if (pending->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                auto [at, end] = m_blocks.equal_range(pending->key);
                for (; at != end; ++at) {
                    if (at->second == pending) {
                        m_blocks.erase(at);
                        break;
                    }
                }
                for (const auto& entry : pending->unions)
                    if (entry.second != nullptr) {
                        try {
                            more.push_back(entry.second);
                        } catch (...) {
                            // Out of memory: the block stays unfreed.
                        }
                    }
                delete pending;
            }
            pending = nullptr;
            if (!more.empty()) {
                pending = more.back();
                more.pop_back();
            }
        }
    }

    std::mutex m_mutex;
    std::unordered_multimap<std::size_t, SShared*> m_blocks;  // by `SShared::key`
    uint64_t m_lastNumber = 0;
};

void CBSet::CopyShared(const CBSet& other)
{
    if (SShared* block = other.Shared()) {
        CBSetSharing::Hold(block);
        SetShared(block);
    } else {
        ShareWords(other.m_words);
    }
}

// The words' move takes a shared block along and leaves the other set empty.
CBSet::CBSet(CBSet&& other) noexcept : m_words(std::move(other.m_words)) {}

CBSet& CBSet::operator=(const CBSet& other)
{
    if (this == &other) return *this;
    if (Shared() == nullptr && other.Shared() == nullptr && !other.m_words.IsWorthSharing()) {
        m_words = other.m_words;
        return *this;
    }
    CBSet copy(other);
    *this = std::move(copy);
    return *this;
}

CBSet& CBSet::operator=(CBSet&& other) noexcept
{
    if (this == &other) return *this;
    Unshare();
    m_words = std::move(other.m_words);
    return *this;
}

const CBSetWords& CBSet::SharedWords() const { return Shared()->words; }

CBSetWords& CBSet::OwnWords()
{
    if (SShared* block = Shared()) {
        m_words.ForgetShared();
        CBSetSharing::The().Leave(block, m_words);
    }
    return m_words;
}

void CBSet::ShareWords(const CBSetWords& words)
{
    SShared* block = CBSetSharing::The().Find(words);
    Unshare();
    m_words.Reset();
    SetShared(block);
}

void CBSet::ShareWords(CBSetWords&& words)
{
    SShared* block = CBSetSharing::The().Find(std::move(words));
    Unshare();
    m_words.Reset();
    SetShared(block);
}

void CBSet::Unshare() noexcept
{
    SShared* block = Shared();
    if (block == nullptr) return;
    m_words.ForgetShared();
    CBSetSharing::The().Release(block);
}

void CBSet::Reset() noexcept
{
    Unshare();
    m_words.Reset();
}

void CBSet::ClearShared()
{
    if (Shared()->words.IsEmpty()) return;
    const uint32_t wordCount = Shared()->words.WordCount();
    Unshare();
    m_words.Reset();
    m_words.Grow(wordCount);
}

void CBSet::Grow(uint32_t wordCount)
{
    if (wordCount <= WordCount()) return;
    OwnWords().Grow(wordCount);
}

bool CBSet::IsSubsetOf(const CBSet& other) const noexcept
{
    if (Shared() != nullptr && Shared() == other.Shared()) return true;
    return Words().IsSubsetOf(other.Words());
}

std::size_t CBSet::Hash() const noexcept
{
    if (const SShared* shared = Shared()) return shared->hash;
    return m_words.Hash();
}

void CBSet::UniteShared(const CBSet& other)
{
    SShared* const shared = Shared();
    SShared* const otherShared = other.Shared();
    if (this == &other || (shared != nullptr && shared == otherShared)) return;
    const CBSetWords& theirs = other.Words();
    if (shared == nullptr) {
        // An empty set no wider than a shared other shares it; a set being
        // built from unshared ones stays unshared until it is copied.
        if (otherShared != nullptr && m_words.IsEmpty() &&
            m_words.WordCount() <= theirs.WordCount()) {
            *this = other;
            return;
        }
        m_words.Unite(theirs);
        return;
    }
    const CBSetWords& mine = shared->words;
    if (theirs.WordCount() <= mine.WordCount() && theirs.IsSubsetOf(mine)) return;
    if (otherShared == nullptr) {
        OwnWords().Unite(theirs);
        return;
    }
    CBSetSharing& sharing = CBSetSharing::The();
    bool found = false;
    if (SShared* known = sharing.Remembered(shared, otherShared->number, found)) {
        SetShared(known);
        sharing.Release(shared);
        return;
    }
    if (found) return;
    CBSetWords united(mine);
    united.Unite(theirs);
    SShared* block = sharing.Find(std::move(united));
    sharing.Remember(shared, otherShared->number, block == shared ? nullptr : block);
    SetShared(block);
    sharing.Release(shared);
}

void CBSet::SubtractShared(const CBSet& other)
{
    if (Shared()->words.IsEmpty()) return;
    if (Shared() == other.Shared()) {
        ClearShared();
        return;
    }
    OwnWords().Subtract(other.Words());
}

CBSet CBSet::operator+(const CBSet& other) const
{
    CBSet result(*this);
    result.Unite(other);
    return result;
}

CBSet CBSet::operator-(const CBSet& other) const
{
    CBSet result(*this);
    result.Subtract(other);
    return result;
}

bool operator==(const CBSet& a, const CBSet& b) noexcept
{
    if (a.Shared() != nullptr && a.Shared() == b.Shared()) return true;
    return a.Words() == b.Words();
}
