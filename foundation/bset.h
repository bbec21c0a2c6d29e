// CBSet: a growable set of small non-negative integers (token numbers).
//
// Element n is bit n % 16 (bit 0 least significant) of 16-bit word n / 16.
// Invariants: the word count is at least 1; it rises only as far as an
// element or a union needs (exactly, no reserve) and falls only by `Reset`
// or by assignment. Words above the highest non-zero word carry no meaning:
// equality and the total order ignore them, so two sets with the same
// elements compare equal whatever their word counts.
//
// A set owns its words. Up to `kInlineWords` words live inside the object, so
// small sets never allocate; larger ones own a heap array of `WordCount()`.
//
// Hot path of the analysis and the scanners: no tracing, no catch blocks; the
// only failure is an exhausted allocation. Not a general container: elements
// are non-negative and small.
#pragma once

#include <cstdint>

class CBSet {
public:
    CBSet() noexcept;
    CBSet(const CBSet& other);
    // A moved-from set is empty with one word.
    CBSet(CBSet&& other) noexcept;
    ~CBSet();
    CBSet& operator=(const CBSet& other);
    CBSet& operator=(CBSet&& other) noexcept;

    // Empties the set and shrinks it back to one word.
    void Reset() noexcept;
    // Empties the set, keeping the word count.
    void Clear() noexcept;
    // Widens the set to `wordCount` words (the new ones zero); never narrows.
    void Grow(uint32_t wordCount);
    uint32_t WordCount() const { return m_wordCount; }

    // Adds n, widening the set to n / 16 + 1 words when needed.
    void Add(int32_t n);
    // Removes n; an element beyond the words is absent already (no growth).
    void Remove(int32_t n) noexcept;
    bool Contains(int32_t n) const noexcept;
    bool IsEmpty() const noexcept;

    // Smallest and largest element, or -1 for an empty set.
    int32_t First() const noexcept;
    int32_t Last() const noexcept;
    void FirstLast(int32_t& first, int32_t& last) const noexcept;
    // Smallest element greater than n, or -1 when there is none.
    int32_t Next(int32_t n) const noexcept;
    // Number of elements.
    uint32_t Count() const noexcept;

    // In-place union; widens to the other set's word count first.
    void Unite(const CBSet& other);
    // In-place difference over the words both sets have; higher words stay.
    void Subtract(const CBSet& other) noexcept;
    // In-place intersection; the word count stays, words beyond the other
    // set's count become zero.
    void Intersect(const CBSet& other) noexcept;

    // Union and difference as new sets; both operands stay unchanged.
    CBSet operator+(const CBSet& other) const;
    CBSet operator-(const CBSet& other) const;

    // Same elements.
    friend bool operator==(const CBSet& a, const CBSet& b) noexcept;
    friend bool operator!=(const CBSet& a, const CBSet& b) noexcept { return !(a == b); }
    // Strict total order: the sets read as unsigned numbers with bit n set
    // for each element n, so {0} < {1} < {0, 1} < {2}. Used for map keys.
    friend bool operator<(const CBSet& a, const CBSet& b) noexcept;

private:
    // Words kept inside the object: 128 elements without allocation.
    static constexpr uint32_t kInlineWords = 8;
    static constexpr int32_t kBitsPerWord = 16;

    bool IsInline() const { return m_wordCount <= kInlineWords; }
    uint16_t* Words() { return IsInline() ? m_inline : m_heap; }
    const uint16_t* Words() const { return IsInline() ? m_inline : m_heap; }
    // Index of the highest non-zero word, or 0 when only word 0 may be set.
    uint32_t TopIndex() const noexcept;
    // Frees a heap array; the set is then empty with one word.
    void FreeHeap() noexcept;
    // Takes the other set's words (this set holds no heap array); the other
    // set is left empty with one word.
    void TakeFrom(CBSet& other) noexcept;

    // Number of 16-bit words; at least 1. Up to kInlineWords the words are
    // `m_inline`, and inline words at or above the count are always zero;
    // beyond it `m_heap` owns exactly this many words.
    uint32_t m_wordCount;
    union {
        uint16_t m_inline[kInlineWords];
        uint16_t* m_heap;
    };
};
