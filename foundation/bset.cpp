#include "foundation/bset.h"

#include <algorithm>
#include <cassert>
#include <cstring>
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

}  // namespace

// The non-zero words of a set in either direction, whatever its form. A
// position counts words of an inline or dense set (zero ones skipped by the
// seeks) and entries of a sparse one.
struct CBSet::Cursor {
    const uint16_t* words = nullptr;    // inline or dense words
    const uint32_t* entries = nullptr;  // sparse entries
    bool sparse = false;
    uint32_t size = 0;  // words or entries

    explicit Cursor(const CBSet& set)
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

CBSet::CBSet() noexcept : m_wordCount(1), m_entries(kDense), m_inline{} {}

CBSet::CBSet(const CBSet& other) : m_wordCount(1), m_entries(kDense), m_inline{}
{
    if (other.IsInline()) {
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
        m_wordCount = other.m_wordCount;
    } else {
        Build(Cursor(other), other.m_wordCount);
    }
}

CBSet::CBSet(CBSet&& other) noexcept : m_wordCount(1), m_entries(kDense), m_inline{}
{
    TakeFrom(other);
}

CBSet::~CBSet() { FreeHeap(); }

CBSet& CBSet::operator=(const CBSet& other)
{
    if (this == &other) return *this;
    // Copy first: a failed allocation leaves this set as it was.
    CBSet copy(other);
    FreeHeap();
    TakeFrom(copy);
    return *this;
}

CBSet& CBSet::operator=(CBSet&& other) noexcept
{
    if (this == &other) return *this;
    FreeHeap();
    TakeFrom(other);
    return *this;
}

void CBSet::TakeFrom(CBSet& other) noexcept
{
    m_wordCount = other.m_wordCount;
    m_entries = other.m_entries;
    // The inline words span the heap pointer too: one copy takes either.
    std::memcpy(m_inline, other.m_inline, sizeof m_inline);
    other.m_wordCount = 1;
    other.m_entries = kDense;
    std::memset(other.m_inline, 0, sizeof other.m_inline);
}

void CBSet::FreeHeap() noexcept
{
    if (IsInline()) return;
    if (m_entries == kDense)
        delete[] m_heap;
    else
        delete[] m_sparse;
    m_wordCount = 1;
    m_entries = kDense;
    std::memset(m_inline, 0, sizeof m_inline);
}

void CBSet::Build(const Cursor& cursor, uint32_t wordCount)
{
    assert(IsInline() && wordCount > kInlineWords);
    const uint32_t count = cursor.NonZeroCount();
    if (WorthSparse(count, wordCount, kMaxSparseWords)) {
        uint32_t* block = nullptr;
        if (count > 0) {
            block = new uint32_t[count + 1];
            block[0] = count;
            uint32_t* entries = block + 1;
            uint32_t out = 0;
            for (uint32_t at = 0; cursor.Seek(at); ++at)
                entries[out++] = Entry(cursor.Index(at), cursor.Word(at));
        }
        m_sparse = block;
        m_entries = count;
    } else {
        auto* words = new uint16_t[wordCount]();
        for (uint32_t at = 0; cursor.Seek(at); ++at) words[cursor.Index(at)] = cursor.Word(at);
        m_heap = words;
        m_entries = kDense;
    }
    m_wordCount = wordCount;
}

void CBSet::MakeDense()
{
    assert(IsSparse());
    auto* words = new uint16_t[m_wordCount]();
    const uint32_t* entries = Entries();
    for (uint32_t i = 0; i < m_entries; ++i) words[EntryIndex(entries[i])] = EntryWord(entries[i]);
    delete[] m_sparse;
    m_heap = words;
    m_entries = kDense;
}

void CBSet::InsertBits(uint32_t index, uint16_t bits)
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
        const uint32_t capacity = std::max(kFirstCapacity, Capacity() * kCapacityGrowth);
        auto* block = new uint32_t[capacity + 1];
        block[0] = capacity;
        if (m_entries > 0) std::memcpy(block + 1, entries, m_entries * sizeof(uint32_t));
        delete[] m_sparse;
        m_sparse = block;
        entries = block + 1;
    }
    std::memmove(entries + at + 1, entries + at, (m_entries - at) * sizeof(uint32_t));
    entries[at] = Entry(index, bits);
    ++m_entries;
}

void CBSet::DropZeroEntries() noexcept
{
    uint32_t* entries = Entries();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_entries; ++i)
        if (EntryWord(entries[i]) != 0) entries[kept++] = entries[i];
    m_entries = kept;
}

void CBSet::Reset() noexcept
{
    FreeHeap();
    Clear();
    m_wordCount = 1;
}

void CBSet::Clear() noexcept
{
    if (IsSparse()) {
        m_entries = 0;
        return;
    }
    std::memset(Words(), 0, m_wordCount * sizeof(uint16_t));
}

void CBSet::Grow(uint32_t wordCount)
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
    CBSet wider;
    wider.Build(Cursor(*this), wordCount);
    FreeHeap();
    TakeFrom(wider);
}

void CBSet::Add(int32_t n)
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

void CBSet::Remove(int32_t n) noexcept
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
        --m_entries;
    }
}

bool CBSet::Contains(int32_t n) const noexcept
{
    if (n < 0) return false;
    uint32_t index = WordIndex(n);
    if (index >= m_wordCount) return false;
    if (!IsSparse()) return (Words()[index] & BitMask(n)) != 0;
    return (Cursor(*this).At(index) & BitMask(n)) != 0;
}

bool CBSet::IsEmpty() const noexcept
{
    if (IsSparse()) return m_entries == 0;
    const uint16_t* words = Words();
    for (uint32_t i = 0; i < m_wordCount; ++i) {
        if (words[i] != 0) return false;
    }
    return true;
}

int32_t CBSet::First() const noexcept
{
    const Cursor cursor(*this);
    uint32_t at = 0;
    if (!cursor.Seek(at)) return -1;
    return static_cast<int32_t>(cursor.Index(at)) * kBitsPerWord + LowBit(cursor.Word(at));
}

int32_t CBSet::Last() const noexcept
{
    const Cursor cursor(*this);
    uint32_t at = cursor.size;
    if (!cursor.SeekBack(at)) return -1;
    return static_cast<int32_t>(cursor.Index(at)) * kBitsPerWord + HighBit(cursor.Word(at));
}

void CBSet::FirstLast(int32_t& first, int32_t& last) const noexcept
{
    first = First();
    last = Last();
}

int32_t CBSet::Next(int32_t n) const noexcept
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

uint32_t CBSet::Count() const noexcept
{
    const Cursor cursor(*this);
    uint32_t count = 0;
    for (uint32_t at = 0; cursor.Seek(at); ++at)
        count += static_cast<uint32_t>(__builtin_popcount(cursor.Word(at)));
    return count;
}

bool CBSet::IsSubsetOf(const CBSet& other) const noexcept
{
    const Cursor mine(*this);
    const Cursor theirs(other);
    for (uint32_t at = 0; mine.Seek(at); ++at)
        if ((mine.Word(at) & ~theirs.At(mine.Index(at))) != 0) return false;
    return true;
}

std::size_t CBSet::Hash() const noexcept
{
    const Cursor cursor(*this);
    std::size_t seed = 0;
    for (uint32_t at = 0; cursor.Seek(at); ++at) {
        const std::size_t value = std::size_t{cursor.Index(at)} << 16 | cursor.Word(at);
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
}

void CBSet::Unite(const CBSet& other)
{
    Grow(other.m_wordCount);
    const Cursor theirs(other);
    if (!IsSparse()) {
        uint16_t* words = Words();
        // The heap words stay owned; the analyzer loses them through the union.
        // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
        for (uint32_t at = 0; theirs.Seek(at); ++at) words[theirs.Index(at)] |= theirs.Word(at);
        return;
    }
    // A union that brings no new word ORs in place; one that does merges
    // both lists into a new block (or into words, when they got too many).
    uint32_t* entries = Entries();
    uint32_t fresh = 0;
    uint32_t mine = 0;
    for (uint32_t at = 0; theirs.Seek(at); ++at) {
        const uint32_t index = theirs.Index(at);
        while (mine < m_entries && EntryIndex(entries[mine]) < index) ++mine;
        if (mine == m_entries || EntryIndex(entries[mine]) != index) ++fresh;
    }
    if (fresh == 0) {
        mine = 0;
        for (uint32_t at = 0; theirs.Seek(at); ++at) {
            const uint32_t index = theirs.Index(at);
            while (EntryIndex(entries[mine]) < index) ++mine;
            entries[mine] |= theirs.Word(at);
        }
        return;
    }
    std::vector<uint32_t> merged;
    merged.reserve(m_entries + fresh);
    mine = 0;
    for (uint32_t at = 0; theirs.Seek(at); ++at) {
        const uint32_t index = theirs.Index(at);
        while (mine < m_entries && EntryIndex(entries[mine]) < index)
            merged.push_back(entries[mine++]);
        if (mine < m_entries && EntryIndex(entries[mine]) == index)
            merged.push_back(entries[mine++] | theirs.Word(at));
        else
            merged.push_back(Entry(index, theirs.Word(at)));
    }
    while (mine < m_entries) merged.push_back(entries[mine++]);
    const auto count = static_cast<uint32_t>(merged.size());
    if (TooManyEntries(count, m_wordCount)) {
        auto* words = new uint16_t[m_wordCount]();
        for (uint32_t entry : merged) words[EntryIndex(entry)] = EntryWord(entry);
        delete[] m_sparse;
        m_heap = words;
        m_entries = kDense;
        return;
    }
    auto* block = new uint32_t[count + 1];
    block[0] = count;
    std::memcpy(block + 1, merged.data(), count * sizeof(uint32_t));
    delete[] m_sparse;
    m_sparse = block;
    m_entries = count;
}

void CBSet::Subtract(const CBSet& other) noexcept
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

void CBSet::Intersect(const CBSet& other) noexcept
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

uint32_t CBSet::TopIndex() const noexcept
{
    const uint16_t* words = Words();
    uint32_t top = m_wordCount - 1;
    while (top > 0 && words[top] == 0) --top;
    return top;
}

bool operator==(const CBSet& a, const CBSet& b) noexcept
{
    if (!a.IsSparse() && !b.IsSparse()) {
        uint32_t top = a.TopIndex();
        if (top != b.TopIndex()) return false;
        return std::memcmp(a.Words(), b.Words(), (top + 1) * sizeof(uint16_t)) == 0;
    }
    const CBSet::Cursor ca(a);
    const CBSet::Cursor cb(b);
    uint32_t atA = 0;
    uint32_t atB = 0;
    for (;; ++atA, ++atB) {
        const bool moreA = ca.Seek(atA);
        const bool moreB = cb.Seek(atB);
        if (!moreA || !moreB) return moreA == moreB;
        if (ca.Index(atA) != cb.Index(atB) || ca.Word(atA) != cb.Word(atB)) return false;
    }
}

bool operator<(const CBSet& a, const CBSet& b) noexcept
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
    // From the top down: the first difference decides, and a set whose
    // highest remaining word lies higher is the larger.
    const CBSet::Cursor ca(a);
    const CBSet::Cursor cb(b);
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
