#include "foundation/bset.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// Lowest and highest set bit of a non-zero word.
int32_t LowBit(uint16_t word) { return __builtin_ctz(word); }
int32_t HighBit(uint16_t word) { return 31 - __builtin_clz(word); }

uint32_t WordIndex(int32_t n) { return static_cast<uint32_t>(n) / 16u; }
uint16_t BitMask(int32_t n)
{
    return static_cast<uint16_t>(1u << (static_cast<uint32_t>(n) % 16u));
}

}  // namespace

CBSet::CBSet() noexcept : m_wordCount(1), m_inline{} {}

CBSet::CBSet(const CBSet& other) : m_wordCount(other.m_wordCount), m_inline{}
{
    if (other.IsInline()) {
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
    } else {
        m_heap = new uint16_t[m_wordCount];
        std::memcpy(m_heap, other.m_heap, m_wordCount * sizeof(uint16_t));
    }
}

CBSet::CBSet(CBSet&& other) noexcept : m_wordCount(1), m_inline{} { TakeFrom(other); }

CBSet::~CBSet() { FreeHeap(); }

CBSet& CBSet::operator=(const CBSet& other)
{
    if (this == &other) return *this;
    if (other.IsInline()) {
        FreeHeap();
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
    } else if (!IsInline() && m_wordCount == other.m_wordCount) {
        std::memcpy(m_heap, other.m_heap, m_wordCount * sizeof(uint16_t));
    } else {
        // Allocate first: a failed allocation leaves this set as it was.
        uint16_t* words = new uint16_t[other.m_wordCount];
        std::memcpy(words, other.m_heap, other.m_wordCount * sizeof(uint16_t));
        FreeHeap();
        m_heap = words;
    }
    m_wordCount = other.m_wordCount;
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
    if (other.IsInline()) {
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
    } else {
        m_heap = other.m_heap;
    }
    other.m_wordCount = 1;
    std::memset(other.m_inline, 0, sizeof other.m_inline);
}

void CBSet::FreeHeap() noexcept
{
    if (IsInline()) return;
    delete[] m_heap;
    m_wordCount = 1;
    std::memset(m_inline, 0, sizeof m_inline);
}

void CBSet::Reset() noexcept
{
    FreeHeap();
    Clear();
    m_wordCount = 1;
}

void CBSet::Clear() noexcept { std::memset(Words(), 0, m_wordCount * sizeof(uint16_t)); }

void CBSet::Grow(uint32_t wordCount)
{
    if (wordCount <= m_wordCount) return;
    if (wordCount <= kInlineWords) {
        // The inline words above the count are zero already.
        m_wordCount = wordCount;
        return;
    }
    uint16_t* words = new uint16_t[wordCount]();
    std::memcpy(words, Words(), m_wordCount * sizeof(uint16_t));
    FreeHeap();
    m_heap = words;
    m_wordCount = wordCount;
}

void CBSet::Add(int32_t n)
{
    assert(n >= 0 && "set elements are non-negative");
    if (n < 0) return;
    uint32_t index = WordIndex(n);
    if (index >= m_wordCount) Grow(index + 1);
    Words()[index] |= BitMask(n);
}

void CBSet::Remove(int32_t n) noexcept
{
    if (n < 0) return;
    uint32_t index = WordIndex(n);
    if (index < m_wordCount) Words()[index] &= static_cast<uint16_t>(~BitMask(n));
}

bool CBSet::Contains(int32_t n) const noexcept
{
    if (n < 0) return false;
    uint32_t index = WordIndex(n);
    return index < m_wordCount && (Words()[index] & BitMask(n)) != 0;
}

bool CBSet::IsEmpty() const noexcept
{
    const uint16_t* words = Words();
    for (uint32_t i = 0; i < m_wordCount; ++i) {
        if (words[i] != 0) return false;
    }
    return true;
}

int32_t CBSet::First() const noexcept
{
    const uint16_t* words = Words();
    for (uint32_t i = 0; i < m_wordCount; ++i) {
        if (words[i] != 0) return static_cast<int32_t>(i) * kBitsPerWord + LowBit(words[i]);
    }
    return -1;
}

int32_t CBSet::Last() const noexcept
{
    const uint16_t* words = Words();
    for (uint32_t i = m_wordCount; i-- > 0;) {
        if (words[i] != 0) return static_cast<int32_t>(i) * kBitsPerWord + HighBit(words[i]);
    }
    return -1;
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
    const uint16_t* words = Words();
    uint32_t shift = static_cast<uint32_t>(start % kBitsPerWord);
    uint16_t rest = static_cast<uint16_t>(words[index] >> shift << shift);
    for (uint32_t i = static_cast<uint32_t>(index); i < m_wordCount; ++i) {
        uint16_t word = i == index ? rest : words[i];
        if (word != 0) return static_cast<int32_t>(i) * kBitsPerWord + LowBit(word);
    }
    return -1;
}

uint32_t CBSet::Count() const noexcept
{
    const uint16_t* words = Words();
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_wordCount; ++i)
        count += static_cast<uint32_t>(__builtin_popcount(words[i]));
    return count;
}

void CBSet::Unite(const CBSet& other)
{
    Grow(other.m_wordCount);
    uint16_t* words = Words();
    const uint16_t* theirs = other.Words();
    // The heap words stay owned; the analyzer loses them through the union.
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
    for (uint32_t i = 0; i < other.m_wordCount; ++i) words[i] |= theirs[i];
}

void CBSet::Subtract(const CBSet& other) noexcept
{
    uint16_t* words = Words();
    const uint16_t* theirs = other.Words();
    uint32_t common = std::min(m_wordCount, other.m_wordCount);
    for (uint32_t i = 0; i < common; ++i) words[i] &= static_cast<uint16_t>(~theirs[i]);
}

void CBSet::Intersect(const CBSet& other) noexcept
{
    uint16_t* words = Words();
    const uint16_t* theirs = other.Words();
    uint32_t common = std::min(m_wordCount, other.m_wordCount);
    for (uint32_t i = 0; i < common; ++i) words[i] &= theirs[i];
    for (uint32_t i = common; i < m_wordCount; ++i) words[i] = 0;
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
    uint32_t top = a.TopIndex();
    if (top != b.TopIndex()) return false;
    return std::memcmp(a.Words(), b.Words(), (top + 1) * sizeof(uint16_t)) == 0;
}

bool operator<(const CBSet& a, const CBSet& b) noexcept
{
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
