// CBSet: a growable set of small non-negative integers (token numbers).
//
// Element n is bit n % 16 (bit 0 least significant) of 16-bit word n / 16.
// Invariants: the word count is at least 1; it rises only as far as an
// element or a union needs (exactly, no reserve) and falls only by `Reset`
// or by assignment. Words above the highest non-zero word carry no meaning:
// equality, order and hash ignore them, and the storage never shows.
// `CBSetWords` holds the words: up to `kInlineWords` inside the object; a
// wider set keeps either all of them or only the non-zero ones as sorted
// entries, whichever takes less memory (chosen on copy and widening), so a
// few late token numbers cost bytes per member, not per token of the table.
// `CBSet` keeps a small set's words itself; a set whose words take a few
// hundred bytes or more (thousands of tokens) is shared once copied (into a
// node, a table, a temporary): one immutable block per distinct content and
// word count, counted by its holders, which every copy points at (from the
// bytes its own words would take: a set is 24 bytes either way) and which a
// change to a holder copies first. A union of two shared sets is remembered
// by the first one under the second one's number, so the same union asked
// again (the same FOLLOW set passed to every callee of a wide repetition)
// costs a lookup. Shared blocks are told apart by content, never by address:
// sharing changes no result and no order.
// Hot path of the analysis and the scanners: no tracing, no catch blocks; the
// only failure is an exhausted allocation. Not a general container: elements
// are non-negative and small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <utility>

// The words of a set, owned by the object (see the top of the file).
class CBSetWords {
public:
    CBSetWords() noexcept;
    CBSetWords(const CBSetWords& other);
    // A moved-from set is empty with one word.
    CBSetWords(CBSetWords&& other) noexcept;
    ~CBSetWords();
    CBSetWords& operator=(const CBSetWords& other);
    CBSetWords& operator=(CBSetWords&& other) noexcept;

    // Empties the set and shrinks it back to one word.
    void Reset() noexcept;
    // Empties the set, keeping the word count.
    void Clear() noexcept;
    // Widens the set to `wordCount` words (the new ones zero); never narrows.
    void Grow(uint32_t wordCount);
    uint32_t WordCount() const { return m_wordCount; }
    // Whether a copy of the words would take a heap block large enough
    // (`kShareBytes`) that sharing one block pays for finding it.
    bool IsWorthSharing() const
    {
        if (IsInline()) return false;
        const uint64_t bytes = IsSparse() ? uint64_t{m_entries} * 4 : uint64_t{m_wordCount} * 2;
        return bytes >= kShareBytes;
    }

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
    // Whether every element of this set is in `other`.
    bool IsSubsetOf(const CBSetWords& other) const noexcept;
    // A hash of the elements, read a word at a time: equal sets (as `==`
    // has it) hash alike whatever their word counts and storage.
    std::size_t Hash() const noexcept;

    // In-place union; widens to the other set's word count first.
    void Unite(const CBSetWords& other);
    // In-place difference over the words both sets have; higher words stay.
    void Subtract(const CBSetWords& other) noexcept;
    // In-place intersection; the word count stays, words beyond the other
    // set's count become zero.
    void Intersect(const CBSetWords& other) noexcept;

    // Union and difference as new sets; both operands stay unchanged.
    CBSetWords operator+(const CBSetWords& other) const;
    CBSetWords operator-(const CBSetWords& other) const;

    // Same elements.
    friend bool operator==(const CBSetWords& a, const CBSetWords& b) noexcept;
    friend bool operator!=(const CBSetWords& a, const CBSetWords& b) noexcept { return !(a == b); }
    // Strict total order: the sets read as unsigned numbers with bit n set
    // for each element n, so {0} < {1} < {0, 1} < {2}. Used for map keys.
    friend bool operator<(const CBSetWords& a, const CBSetWords& b) noexcept;

private:
    // `CBSet` keeps its shared block in these bytes (see `MarkShared`).
    friend class CBSet;
    // Reads the non-zero words of a set of any form (defined with the set).
    struct Cursor;

    // Words kept inside the object: 128 elements without allocation.
    static constexpr uint32_t kInlineWords = 8;
    // Entries of a sparse set kept inside the object in the same bytes: most
    // sets of a large grammar are a few tokens far apart, and a heap block
    // for each cost an allocation at every copy and union.
    static constexpr uint32_t kInlineEntries = kInlineWords / 2;
    static constexpr int32_t kBitsPerWord = 16;
    // `m_entries` of a set that keeps every word.
    static constexpr uint32_t kDense = UINT32_MAX;
    // `m_entries` of the words of a `CBSet` that points at a shared block
    // instead: they hold no words of their own, and only `CBSet` reads them.
    static constexpr uint32_t kShared = UINT32_MAX - 1;
    // An entry holds its word's index in 16 bits: wider sets stay dense.
    static constexpr uint32_t kMaxSparseWords = 1u << 16;
    // Heap bytes from which a copied set shares its words (see `CBSet`).
    static constexpr uint64_t kShareBytes = 256;

    bool IsInline() const { return m_wordCount <= kInlineWords; }
    bool IsSparse() const { return !IsInline() && m_entries != kDense; }
    // The words of an inline or dense set (never of a sparse one).
    uint16_t* Words() { return IsInline() ? m_inline : m_heap; }
    const uint16_t* Words() const { return IsInline() ? m_inline : m_heap; }
    // Whether a sparse set's entries are inside the object.
    bool EntriesInside() const { return m_entries <= kInlineEntries; }
    // The entries of a sparse set, and how many fit where they are kept.
    uint32_t* Entries() { return EntriesInside() ? m_inlineEntries : m_sparse + 1; }
    const uint32_t* Entries() const { return EntriesInside() ? m_inlineEntries : m_sparse + 1; }
    uint32_t Capacity() const { return EntriesInside() ? kInlineEntries : m_sparse[0]; }
    // Lowers a sparse set's count of entries to `count`, taking the first
    // `count` entries inside the object when they fit there.
    void ShrinkEntries(uint32_t count) noexcept;
    // Index of the highest non-zero word, or 0 when only word 0 may be set.
    uint32_t TopIndex() const noexcept;
    // Frees a heap block; the set is then empty with one word.
    void FreeHeap() noexcept;
    // Takes the other set's words (this set holds no heap block); the other
    // set is left empty with one word.
    void TakeFrom(CBSetWords& other) noexcept;
    // Fills this set (empty, holding no heap block) with the non-zero words
    // `cursor` reads, `wordCount` words wide, in the cheaper form.
    void Build(const Cursor& cursor, uint32_t wordCount);
    // A sparse set keeps every word from now on.
    void MakeDense();
    // ORs `bits` into word `index` (below the word count) of a sparse set.
    void InsertBits(uint32_t index, uint16_t bits);
    // Drops the entries of a sparse set whose words became zero.
    void DropZeroEntries() noexcept;
    // Points these words (empty, holding no heap block) at a shared block,
    // or at another one; the count of holders is the caller's business.
    void MarkShared(void* block) noexcept
    {
        m_wordCount = UINT32_MAX;
        m_entries = kShared;
        m_block = block;
    }
    // The shared block these words point at, or null.
    void* SharedBlock() const noexcept { return m_entries == kShared ? m_block : nullptr; }
    // Forgets the shared block: the words are empty with one word again.
    void ForgetShared() noexcept
    {
        m_wordCount = 1;
        m_entries = kDense;
        std::memset(m_inline, 0, sizeof m_inline);
    }
    // ORs `count` words of `theirs` into `words`.
    static void OrWords(uint16_t* words, const uint16_t* theirs, uint32_t count) noexcept;
    // Unions of a sparse set (as wide as the other already) with the words
    // or the entries of another set.
    void UniteWords(const uint16_t* theirs, uint32_t count);
    void UniteEntries(const uint32_t* theirs, uint32_t count);

    // Number of 16-bit words; at least 1. Up to kInlineWords the words are
    // `m_inline`, and inline words at or above the count are always zero.
    // Beyond it a dense set's `m_heap` owns exactly this many words. A sparse
    // set keeps entries `index << 16 | word`, ascending by index, each word
    // non-zero: up to kInlineEntries of them in `m_inlineEntries`, more in
    // the block `m_sparse` owns (its capacity, then the entries). Whether the
    // entries are inside follows from their count alone, so a set that drops
    // to kInlineEntries takes them back inside and frees its block.
    uint32_t m_wordCount;
    uint32_t m_entries;  // a sparse set's entries in use, or kDense
    // The words of a `CBSet` that points at a shared block keep the block
    // in `m_block`, with `m_entries` kShared and a word count no inline
    // set has; the destructor and every other member leave such words to
    // `CBSet`, which lets go of the block first.
    union {
        uint16_t m_inline[kInlineWords];
        uint32_t m_inlineEntries[kInlineEntries];
        uint16_t* m_heap;
        uint32_t* m_sparse;
        void* m_block;
    };
};

class CBSet {
public:
    CBSet() noexcept = default;
    CBSet(const CBSet& other)
    {
        if (other.Shared() == nullptr && !other.m_words.IsWorthSharing())
            m_words = other.m_words;
        else
            CopyShared(other);
    }
    CBSet(CBSet&& other) noexcept;
    ~CBSet()
    {
        if (Shared() != nullptr) Unshare();
    }
    CBSet& operator=(const CBSet& other);
    CBSet& operator=(CBSet&& other) noexcept;

    // Empties the set and shrinks it back to one word.
    void Reset() noexcept;
    // Empties the set, keeping the word count.
    void Clear()
    {
        if (Shared() == nullptr)
            m_words.Clear();
        else
            ClearShared();
    }
    // Widens the set to `wordCount` words (the new ones zero); never narrows.
    void Grow(uint32_t wordCount);
    uint32_t WordCount() const { return Words().WordCount(); }

    // Adds n, widening the set to n / 16 + 1 words when needed.
    void Add(int32_t n)
    {
        if (Shared() == nullptr)
            m_words.Add(n);
        else if (!SharedWords().Contains(n))
            OwnWords().Add(n);
    }
    // Removes n; an element beyond the words is absent already (no growth).
    void Remove(int32_t n)
    {
        if (Shared() == nullptr)
            m_words.Remove(n);
        else if (SharedWords().Contains(n))
            OwnWords().Remove(n);
    }
    bool Contains(int32_t n) const noexcept { return Words().Contains(n); }
    bool IsEmpty() const noexcept { return Words().IsEmpty(); }

    // Smallest and largest element, or -1 for an empty set.
    int32_t First() const noexcept { return Words().First(); }
    int32_t Last() const noexcept { return Words().Last(); }
    void FirstLast(int32_t& first, int32_t& last) const noexcept { Words().FirstLast(first, last); }
    // Smallest element greater than n, or -1 when there is none.
    int32_t Next(int32_t n) const noexcept { return Words().Next(n); }
    // Number of elements.
    uint32_t Count() const noexcept { return Words().Count(); }
    // Whether every element of this set is in `other`.
    bool IsSubsetOf(const CBSet& other) const noexcept;
    // A hash of the elements, read a word at a time: equal sets (as `==`
    // has it) hash alike whatever their word counts and storage.
    std::size_t Hash() const noexcept;

    // In-place union; widens to the other set's word count first.
    void Unite(const CBSet& other)
    {
        if (Shared() == nullptr && other.Shared() == nullptr)
            m_words.Unite(other.m_words);
        else
            UniteShared(other);
    }
    // In-place difference over the words both sets have; higher words stay.
    void Subtract(const CBSet& other)
    {
        if (Shared() == nullptr)
            m_words.Subtract(other.Words());
        else
            SubtractShared(other);
    }
    // In-place intersection; the word count stays, words beyond the other
    // set's count become zero.
    void Intersect(const CBSet& other)
    {
        if (Shared() == nullptr)
            m_words.Intersect(other.Words());
        else if (Shared() != other.Shared())
            OwnWords().Intersect(other.Words());
    }

    // Union and difference as new sets; both operands stay unchanged.
    CBSet operator+(const CBSet& other) const;
    CBSet operator-(const CBSet& other) const;

    // Same elements.
    friend bool operator==(const CBSet& a, const CBSet& b) noexcept;
    friend bool operator!=(const CBSet& a, const CBSet& b) noexcept { return !(a == b); }
    // Strict total order: the sets read as unsigned numbers with bit n set
    // for each element n, so {0} < {1} < {0, 1} < {2}. Used for map keys.
    friend bool operator<(const CBSet& a, const CBSet& b) noexcept { return a.Words() < b.Words(); }

    // Whether this set and `other` point at one shared block (for tests).
    bool SharesWordsWith(const CBSet& other) const
    {
        return Shared() != nullptr && Shared() == other.Shared();
    }

private:
    friend class CBSetSharing;
    // A shared block: the words, their hash and the block's number.
    struct SShared;

    const CBSetWords& Words() const { return Shared() != nullptr ? SharedWords() : m_words; }
    const CBSetWords& SharedWords() const;
    void CopyShared(const CBSet& other);
    void ClearShared();
    void UniteShared(const CBSet& other);
    void SubtractShared(const CBSet& other);
    // The words to change: a shared block is left (copied, or taken over
    // when this set is its only holder) first.
    CBSetWords& OwnWords();
    // Points this set at the shared block of `words`' content.
    void ShareWords(const CBSetWords& words);
    void ShareWords(CBSetWords&& words);
    // Lets go of the shared block, if any.
    void Unshare() noexcept;

    // The shared block (counted) that holds the words, or null while the
    // words are this set's own.
    SShared* Shared() const { return static_cast<SShared*>(m_words.SharedBlock()); }
    // Points this set, holding no words of its own, at `block`.
    void SetShared(SShared* block) noexcept { m_words.MarkShared(block); }

    // The words, or in their place the shared block that holds them.
    CBSetWords m_words;
};
