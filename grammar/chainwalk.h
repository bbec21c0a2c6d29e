// The nodes of one chain of a production graph (a rule body, a loop or
// option body, one alternative, one IF branch), walked in a loop.
//
// A chain can be as long as its rule text allows (tens of thousands of
// nodes), so no walk may spend a stack frame per node: the node operations
// and the analysis visitors take the nodes through this range, forwards, or
// backwards where a node's answer needs the one of the node after it. Only
// nesting (a child chain) deepens the stack, and that is bounded by the
// nesting guards.
// The range borrows the nodes; it must not outlive a change of the links.
#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

class CProduction;

class CProductionChain {
public:
    class CIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CProduction*;
        using difference_type = std::ptrdiff_t;
        using pointer = CProduction* const*;
        using reference = CProduction* const&;

        explicit CIterator(CProduction* node) : m_pNode(node) {}
        reference operator*() const { return m_pNode; }
        // To the next sibling.
        CIterator& operator++();
        CIterator operator++(int)
        {
            CIterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const CIterator& other) const { return m_pNode == other.m_pNode; }
        bool operator!=(const CIterator& other) const { return m_pNode != other.m_pNode; }

    private:
        CProduction* m_pNode;
    };

    // The chain from `first` on (none for null).
    explicit CProductionChain(CProduction* first) : m_pFirst(first) {}
    CIterator begin() const { return CIterator(m_pFirst); }
    CIterator end() const { return CIterator(nullptr); }

    // The nodes from `first` on, last first.
    std::vector<CProduction*> Backwards() const;
    // The same into `nodes`, whose room is kept for the next chain.
    void Backwards(std::vector<CProduction*>& nodes) const;

private:
    CProduction* m_pFirst;
};

// The nodes of a chain from `first` on, last first, for one backward walk.
// A node's answer in such a walk may need a nested chain walked backwards
// first, and the walks come by the hundred thousand in a large grammar, so
// they take no block each: the walks on a thread keep their nodes in one
// buffer, a nested walk behind the walk it is nested in, and each gives its
// part back when it ends (also when an exception passes). The nodes are
// taken when the walk begins, so the walk may change links as it goes.
class [[nodiscard]] CBackwardChain {
public:
    explicit CBackwardChain(CProduction* first);
    ~CBackwardChain();
    CBackwardChain(const CBackwardChain&) = delete;
    CBackwardChain& operator=(const CBackwardChain&) = delete;

    // Runs `visit` on each node, the chain's last first.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        // By index: a nested walk may move the buffer.
        for (std::size_t i = m_nEnd; i-- > m_nBegin;) visit(*m_Buffer[i]);
    }

private:
    std::vector<CProduction*>& m_Buffer;
    std::size_t m_nBegin;  // this walk's nodes, first to last
    std::size_t m_nEnd;
};
