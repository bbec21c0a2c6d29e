/*
 * Stores objects under numeric keys in chained buckets and grows the bucket array as entries are
 * added. Lookups, insertion and removal by key all pick the chain through `getIndex`, which
 * depends on the current bucket count. Insertion and removal keep the entry and used-bucket
 * counters in step and then call `rehashTest`, which may move all cells to a larger array.
 * Positions (x, y) used for iteration are therefore good only until the table changes.
 */
#include "persistence/hashtable.h"

#include <array>
#include <new>
#include <string>

#include "foundation/trace.h"

namespace {
// Bucket counts, in increasing order.
constexpr std::array<uint32_t, 12> kPrimes = {23,   53,   101,   211,   503,   1009,
                                              2003, 5003, 10007, 20011, 50021, 100003};
// The table grows once it holds more than this many entries per bucket.
constexpr uint32_t kMaxLoadFactor = 2;

constexpr const char* kInsertName =
    "CHashtable::insert( unsigned long Key, CSerObject* CSerObject )";

// The trailing parentheses zero the array. Each chain head must start null, because every walk
// stops at a null pointer.
CHashCons** NewBuckets(uint32_t count) { return new CHashCons*[count](); }
}  // namespace

CHashtable::CHashtable(uint32_t requestedSize) : m_bucketCount(0), m_buckets(nullptr)
{
    Traced("CHashtable::CHashtable( unsigned long Size )", trace::kMethod, [&] {
        m_bucketCount = CHashtable::findTableSize(requestedSize);
        try {
            m_buckets = NewBuckets(m_bucketCount);
        } catch (const std::bad_alloc&) {
            TraceEnter("CHashtable::CHashtable( unsigned long Size )",
                       "Kein Speicher fuer Tabelle vorhanden\n", trace::kAlways);
            // The destructor does not run when a constructor throws; nothing is left behind, as
            // the array is the only thing allocated here.
            throw;
        }
    });
}

CHashtable::~CHashtable()
{
    Traced("CHashtable::~CHashtable", trace::kMethod, [&] {
        for (uint32_t i = 0; i < m_bucketCount; ++i) {
            for (CHashCons* cell = m_buckets[i]; cell != nullptr;) {
                // Read before the delete, because the cell's memory is gone afterwards.
                CHashCons* next = cell->next;
                delete cell;
                cell = next;
            }
        }
        delete[] m_buckets;
    });
}

bool CHashtable::isEmpty() const { return m_items == 0; }

uint32_t CHashtable::count() const { return m_items; }

uint32_t CHashtable::findTableSize(uint32_t requestedSize) const
{
    return Traced("CHashtable::findTableSize( unsigned long Size )", trace::kMethod, [&] {
        for (uint32_t prime : kPrimes) {
            // Strictly above: a request of 100 gives 101, but 101 gives 211. From 100003 upwards
            // the loop finds nothing and the last entry is used.
            if (prime > requestedSize) return prime;
        }
        return kPrimes.back();
    });
}

uint32_t CHashtable::getIndex(uint32_t key) const
{
    return Traced("CHashtable::getIndex( unsigned long Key )", trace::kMethod,
                  [&] { return key % m_bucketCount; });
}

bool CHashtable::contains(uint32_t key) const
{
    return Traced("CHashtable::contains( unsigned long Key )", trace::kMethod, [&] {
        for (CHashCons* cell = m_buckets[getIndex(key)]; cell != nullptr; cell = cell->next) {
            if (cell->key == key) return true;
        }
        return false;
    });
}

CSerObject* CHashtable::item(uint32_t key) const
{
    return Traced("CHashtable::item( unsigned long Key )", trace::kMethod, [&]() -> CSerObject* {
        for (CHashCons* cell = m_buckets[getIndex(key)]; cell != nullptr; cell = cell->next) {
            if (cell->key == key) return cell->object;
        }
        // Null can also mean that a null object was stored under the key; `contains` tells the two
        // cases apart.
        return nullptr;
    });
}

bool CHashtable::insert(uint32_t key, CSerObject* object)
{
    return Traced(kInsertName, trace::kMethod, [&] {
        // `link` addresses the pointer to the current cell, not the cell itself. At the end of the
        // walk it addresses the null where the new cell belongs, so an empty bucket and the tail
        // of a chain need no separate handling.
        CHashCons** link = &m_buckets[getIndex(key)];
        // Taken before the walk, which moves `link` away from the chain head.
        const bool bucketWasEmpty = *link == nullptr;
        for (; *link != nullptr; link = &(*link)->next) {
            if ((*link)->key == key) {
                const std::string report = "Key " + std::to_string(key) + " existiert schon!\n";
                TraceEnter(kInsertName, report.c_str(), trace::kAlways);
                return false;
            }
        }
        *link = new CHashCons{key, object, nullptr};
        // Counted only after the allocation has succeeded, so a throwing `new` leaves counters and
        // chains as they were.
        ++m_items;
        if (bucketWasEmpty) ++m_used;
        rehashTest();
        return true;
    });
}

bool CHashtable::remove(uint32_t key)
{
    return Traced("CHashtable::remove( unsigned long Key )", trace::kMethod, [&] {
        CHashCons** head = &m_buckets[getIndex(key)];
        for (CHashCons** link = head; *link != nullptr; link = &(*link)->next) {
            if ((*link)->key != key) continue;
            CHashCons* cell = *link;
            *link = cell->next;
            delete cell;
            --m_items;
            // `head` points into the current bucket array, so this test must come before
            // `rehashTest`, which may replace and free that array.
            if (*head == nullptr) --m_used;
            rehashTest();
            return true;
        }
        return false;
    });
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): bucket, then place in its chain
CHashCons* CHashtable::cellAt(uint32_t x, uint32_t y) const
{
    if (x >= m_bucketCount) return nullptr;
    CHashCons* cell = m_buckets[x];
    // A place past the end of the chain stops at null instead of running on.
    for (uint32_t i = 0; cell != nullptr && i < y; ++i) cell = cell->next;
    return cell;
}

CSerObject* CHashtable::start(uint32_t& x, uint32_t& y) const
{
    return Traced("CHashtable::start( unsigned long& x, unsigned long& y )", trace::kMethod,
                  [&]() -> CSerObject* {
                      for (x = 0, y = 0; x < m_bucketCount; ++x) {
                          if (m_buckets[x] != nullptr) return m_buckets[x]->object;
                      }
                      return nullptr;
                  });
}

CSerObject* CHashtable::item(uint32_t x, uint32_t y) const
{
    return Traced("CHashtable::item( unsigned long x, unsigned long y )", trace::kMethod,
                  [&]() -> CSerObject* {
                      CHashCons* cell = cellAt(x, y);
                      return cell ? cell->object : nullptr;
                  });
}

bool CHashtable::remove(uint32_t x, uint32_t y)
{
    return Traced("CHashtable::remove( unsigned long x, unsigned long y )", trace::kMethod, [&] {
        CHashCons* cell = cellAt(x, y);
        // Keys are unique, so removal by key hits exactly this cell. Unless the table is rehashed,
        // the cell that followed it then stands at (x, y), and calling `advance` from there would
        // skip it.
        return cell != nullptr && remove(cell->key);
    });
}

CSerObject* CHashtable::advance(uint32_t& x, uint32_t& y) const
{
    return Traced("CHashtable::advance( unsigned long& x, unsigned long& y )", trace::kMethod,
                  [&]() -> CSerObject* {
                      CHashCons* cell = cellAt(x, y);
                      if (cell != nullptr && cell->next != nullptr) {
                          ++y;
                          return cell->next->object;
                      }
                      // The chain is finished, so the search goes on from the next bucket at place
                      // 0. With two cells in bucket 2 and one in bucket 5, the positions are (2,
                      // 0), (2, 1), (5, 0).
                      for (++x, y = 0; x < m_bucketCount; ++x) {
                          if (m_buckets[x] != nullptr) return m_buckets[x]->object;
                      }
                      return nullptr;
                  });
}

void CHashtable::rehashTest()
{
    Traced("CHashtable::rehashTest", trace::kMethod, [&] {
        // With 23 buckets, 46 entries still fit and the 47th triggers growth. At 100003 buckets
        // the chains simply get longer.
        if (m_items <= m_bucketCount * kMaxLoadFactor || m_bucketCount >= kPrimes.back()) return;
        // Growth only shortens chains: a table that cannot grow stays correct.
        try {
            rehash();
        } catch (const std::bad_alloc&) {
        }
    });
}

void CHashtable::rehash()
{
    Traced("CHashtable::rehash", trace::kMethod, [&] {
        // Sized by the entries, not by the old array: 47 entries in 23 buckets lead to 53 buckets.
        uint32_t newCount = findTableSize(m_items);
        if (newCount <= m_bucketCount) newCount = findTableSize(m_bucketCount + 1);
        // Allocated first: when it fails, the old array is untouched.
        CHashCons** newBuckets = NewBuckets(newCount);
        CHashCons** oldBuckets = m_buckets;
        const uint32_t oldCount = m_bucketCount;
        m_buckets = newBuckets;
        // The new array and count must be in place before any cell moves, because `rehashInsert`
        // finds its bucket through them.
        m_bucketCount = newCount;
        // Recounted by `rehashInsert`; `m_items` stays, as no cell is added or lost.
        m_used = 0;
        for (uint32_t i = 0; i < oldCount; ++i) {
            for (CHashCons* cell = oldBuckets[i]; cell != nullptr;) {
                // Saved first, because `rehashInsert` clears the cell's own link.
                CHashCons* next = cell->next;
                rehashInsert(cell);
                cell = next;
            }
        }
        // Frees only the old array of heads; the cells now hang in the new one.
        delete[] oldBuckets;
    });
}

void CHashtable::rehashInsert(CHashCons* cell)
{
    Traced("CHashtable::rehashInsert( CHashCons* cell )", trace::kMethod, [&] {
        // Cuts the cell from its old chain, whose remaining cells may belong in other buckets.
        cell->next = nullptr;
        CHashCons** link = &m_buckets[getIndex(cell->key)];
        if (*link == nullptr) ++m_used;
        while (*link != nullptr) link = &(*link)->next;
        *link = cell;
    });
}
