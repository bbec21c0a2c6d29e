// `CProdVisitedSet`: the nodes one analysis walk has entered.
//
// A walk asks only whether it entered a node before (`Insert` answers
// whether the node is new), so the set is a table of addresses that is never
// listed: no result and no order can depend on where the nodes lie in
// memory. A large grammar makes hundreds of thousands of such entries, most
// walks only a few: the first few addresses stay inside the object, more go
// to one open-addressed table (linear probing, grown at half full) instead
// of a tree node and an allocation each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CProduction;

class CProdVisitedSet {
public:
    CProdVisitedSet() = default;
    CProdVisitedSet(const CProdVisitedSet&) = delete;
    CProdVisitedSet& operator=(const CProdVisitedSet&) = delete;
    CProdVisitedSet(CProdVisitedSet&&) noexcept = default;
    CProdVisitedSet& operator=(CProdVisitedSet&&) noexcept = default;
    ~CProdVisitedSet() = default;

    // Adds `node`; true when it was not in the set.
    bool Insert(const CProduction* node)
    {
        if (node == nullptr) {
            const bool added = !m_bHasNull;
            m_bHasNull = true;
            m_count += added ? 1 : 0;
            return added;
        }
        if (!m_table) {
            for (std::size_t i = 0; i < m_count - (m_bHasNull ? 1 : 0); ++i)
                if (m_inline[i] == node) return false;
            const std::size_t held = m_count - (m_bHasNull ? 1 : 0);
            if (held < kInline) {
                m_inline[held] = node;
                ++m_count;
                return true;
            }
            Grow();
        }
        std::size_t at = Slot(node);
        while (m_table[at] != nullptr) {
            if (m_table[at] == node) return false;
            at = (at + 1) & m_mask;
        }
        m_table[at] = node;
        ++m_count;
        if (2 * (m_count + 1) > m_mask + 1) Grow();
        return true;
    }
    bool Contains(const CProduction* node) const
    {
        if (node == nullptr) return m_bHasNull;
        if (!m_table) {
            for (std::size_t i = 0; i < m_count - (m_bHasNull ? 1 : 0); ++i)
                if (m_inline[i] == node) return true;
            return false;
        }
        for (std::size_t at = Slot(node); m_table[at] != nullptr; at = (at + 1) & m_mask)
            if (m_table[at] == node) return true;
        return false;
    }
    // Number of nodes in the set.
    std::size_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    // Empties the set. A table at least a quarter full is kept for the next
    // walk; a sparser one goes, so that emptying costs what was held.
    void Clear()
    {
        if (m_table && m_mask + 1 <= 4 * m_count) {
            for (std::size_t i = 0; i <= m_mask; ++i) m_table[i] = nullptr;
        } else {
            m_table.reset();
            m_mask = 0;
        }
        m_count = 0;
        m_bHasNull = false;
    }

private:
    // Addresses kept inside the object before a table is made.
    static constexpr std::size_t kInline = 8;

    std::size_t Slot(const CProduction* node) const
    {
        // Nodes are at least 8-byte aligned: the low bits say nothing.
        const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node) >> 3);
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
    }
    // Moves the entries into a table twice as large (the first one holds
    // the inline addresses at a quarter full).
    void Grow()
    {
        const std::size_t oldSize = m_table ? m_mask + 1 : 0;
        const std::size_t newSize = oldSize == 0 ? 4 * kInline : 2 * oldSize;
        std::unique_ptr<const CProduction*[]> old = std::move(m_table);
        m_table = std::make_unique<const CProduction*[]>(newSize);
        m_mask = newSize - 1;
        const auto put = [&](const CProduction* node) {
            std::size_t at = Slot(node);
            while (m_table[at] != nullptr) at = (at + 1) & m_mask;
            m_table[at] = node;
        };
        if (oldSize == 0) {
            for (std::size_t i = 0; i < m_count - (m_bHasNull ? 1 : 0); ++i) put(m_inline[i]);
        } else {
            for (std::size_t i = 0; i < oldSize; ++i)
                if (old[i] != nullptr) put(old[i]);
        }
    }

    const CProduction* m_inline[kInline] = {};
    std::unique_ptr<const CProduction*[]> m_table;  // null until more than kInline addresses
    std::size_t m_mask = 0;                         // table size - 1
    std::size_t m_count = 0;                        // addresses held, null included
    bool m_bHasNull = false;
};
