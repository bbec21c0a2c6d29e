// The object-id table: maps the object ids of one object stream to the objects
// already created from it, so that a repeated id finds its object again.
//
// A separately chained hash table keyed by unsigned 32-bit ids, with a prime
// bucket count from a fixed list. Invariants: an entry with key k lies in the
// chain of bucket k mod bucket count; each key occurs at most once; chains keep
// insertion order; used <= items; items counts every cell. The bucket count is
// never 0: a failed allocation propagates as `std::bad_alloc` instead of
// leaving a table without buckets.
// The table owns its bucket array and cells, never the objects. It is not a
// general container: the object reader is its only user, on one thread.
#pragma once

#include <cstdint>

class CSerObject;

// One cell of a chain.
struct CHashCons {
    uint32_t key;        // the object id
    CSerObject* object;  // not owned
    CHashCons* next;     // null at the end of the chain
};

class CHashtable {
public:
    // The bucket count is `findTableSize(requestedSize)`.
    explicit CHashtable(uint32_t requestedSize);
    CHashtable(const CHashtable&) = delete;
    CHashtable& operator=(const CHashtable&) = delete;

    virtual bool isEmpty() const;
    virtual uint32_t count() const;
    // The object stored under `key`, or null.
    virtual CSerObject* item(uint32_t key) const;
    // Adds the pair when the key is absent; a present key is reported and kept.
    virtual bool insert(uint32_t key, CSerObject* object);
    virtual bool remove(uint32_t key);
    virtual bool contains(uint32_t key) const;
    virtual ~CHashtable();

    // Positional iteration: x is a bucket number, y a place in its chain.
    // `start` moves to the first entry; `advance` to the next one. Both answer
    // the object there, or null (with x = bucket count) when there is none.
    virtual CSerObject* start(uint32_t& x, uint32_t& y) const;
    // The object at (x, y), or null when no entry is there.
    virtual CSerObject* item(uint32_t x, uint32_t y) const;
    // Removes the entry at (x, y); false when no entry is there.
    virtual bool remove(uint32_t x, uint32_t y);
    virtual CSerObject* advance(uint32_t& x, uint32_t& y) const;

    virtual uint32_t getIndex(uint32_t key) const;
    // The first prime of the list above `requestedSize`; the largest one when
    // no prime of the list is larger.
    virtual uint32_t findTableSize(uint32_t requestedSize) const;

    uint32_t bucketCount() const { return m_bucketCount; }
    // Buckets whose chain is not empty.
    uint32_t usedBuckets() const { return m_used; }

private:
    void rehashInsert(CHashCons* cell);
    void rehashTest();
    void rehash();
    // The cell at (x, y), or null.
    CHashCons* cellAt(uint32_t x, uint32_t y) const;

    uint32_t m_bucketCount;  // number of buckets, never 0
    uint32_t m_items = 0;    // number of cells
    uint32_t m_used = 0;     // buckets with a non-empty chain
    CHashCons** m_buckets;   // m_bucketCount chain heads, owned
};
