// Ternary search tree of literal texts, for the longest literal at a position.
//
// Each node holds one split character and three children (below, equal,
// above); a node where a stored text ends points to that text's record. The
// search walks the input once, without backtracking, and remembers the last
// accepted node, so the longest stored text is found in one pass.
// Invariants: characters compare as signed values of C; when the tree ignores
// case every character is upper-cased (C library `toupper`, as unsigned char)
// before it is stored or compared; a text is stored at most once (a second
// insertion replaces the record).
// Ownership: the tree owns its nodes (freed by `Clear` and by the destructor);
// the records belong to the caller's tables and are never freed here.
// Not a scanner: `CMV_LiteralScanner` wraps it as a scanner part.
#pragma once

#include <cctype>
#include <cstdint>
#include <cwctype>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/message.h"

namespace morva {

// True for the characters that make up words in the whole-word test: those
// for which `isalnum` holds, and the underscore.
template <class C>
inline bool IsWordChar(C c)
{
    if constexpr (sizeof(C) == 1)
        return c == '_' || std::isalnum(static_cast<unsigned char>(c)) != 0;
    else
        return c == '_' || std::iswalnum(static_cast<std::wint_t>(c)) != 0;
}

// Upper case by the C library, for case-insensitive literals.
template <class C>
inline C FoldUpper(C c)
{
    if constexpr (sizeof(C) == 1)
        return static_cast<C>(std::toupper(static_cast<unsigned char>(c)));
    else
        return static_cast<C>(std::towupper(static_cast<std::wint_t>(c)));
}

template <class R, class C>
class CMV_Tst {
public:
    struct SNode {
        R* record = nullptr;  // set where a stored text ends; owned by the caller
        C split;              // this node's character, folded when ignoring case
        SNode* low = nullptr;
        SNode* equal = nullptr;
        SNode* high = nullptr;
    };

    explicit CMV_Tst(bool ignoreCase) : m_ignoreCase(ignoreCase) {}
    CMV_Tst(const CMV_Tst&) = delete;
    CMV_Tst& operator=(const CMV_Tst&) = delete;
    virtual ~CMV_Tst() { Clear(); }

    bool IgnoresCase() const { return m_ignoreCase; }
    bool IsEmpty() const { return m_root == nullptr; }

    // Deletes every node; the records stay with their owner.
    void Clear()
    {
        // An explicit stack: the low/high chains grow with the number of
        // stored texts, which the user controls.
        std::vector<SNode*> pending;
        if (m_root) pending.push_back(m_root);
        m_root = nullptr;
        while (!pending.empty()) {
            SNode* node = pending.back();
            pending.pop_back();
            for (SNode* child : {node->low, node->equal, node->high})
                if (child) pending.push_back(child);
            delete node;
        }
    }

    // The node of the text's last character, created with its path when
    // absent; `record` replaces any record stored for the same text.
    SNode* Insert(std::basic_string_view<C> text, R* record)
    {
        if (text.empty())
            throw CMV_Message("attempt to get or create node with NULL key", EMessageKind::Message);
        SNode** link = &m_root;
        std::size_t i = 0;
        for (;;) {
            const C c = Fold(text[i]);
            if (!*link) *link = NewNode(c);
            SNode* node = *link;
            if (Less(c, node->split)) {
                link = &node->low;
            } else if (Less(node->split, c)) {
                link = &node->high;
            } else if (i + 1 == text.size()) {
                node->record = record;
                return node;
            } else {
                ++i;
                link = &node->equal;
            }
        }
    }

    // The node reached by following the text exactly, record or not; null
    // for an empty text, an empty tree or a path that leaves the tree.
    const SNode* Find(std::basic_string_view<C> text) const
    {
        if (text.empty()) return nullptr;
        const SNode* node = m_root;
        std::size_t i = 0;
        while (node) {
            const C c = Fold(text[i]);
            if (Less(c, node->split)) {
                node = node->low;
            } else if (Less(node->split, c)) {
                node = node->high;
            } else {
                if (++i == text.size()) return node;
                node = node->equal;
            }
        }
        return nullptr;
    }

    // The node of the longest stored text at `cursor` that passes the
    // whole-word test; on success `cursor` moves behind it.
    const SNode* LongestMatch(const C*& cursor, const C* end, bool wholeWord) const
    {
        return Walk(cursor, end, wholeWord, [](const SNode*) { return true; });
    }

    // The same, accepting only records whose number is in `admissible`
    // (a set of numbers: anything with `count`).
    template <class Numbers>
    const SNode* LongestMatchIn(const C*& cursor, const C* end, bool wholeWord,
                                const Numbers& admissible) const
    {
        return Walk(cursor, end, wholeWord, [&admissible](const SNode* node) {
            return admissible.count(node->record->id) != 0;
        });
    }

    // Calls `visit(text, record)` for every stored text, as stored (folded
    // when the tree ignores case); the order follows the tree, so it is the
    // same for trees filled alike.
    template <class Visit>
    void ForEachText(Visit visit) const
    {
        struct SPending {
            const SNode* node;
            std::size_t depth;  // characters of the text before this node's
        };
        std::vector<SPending> pending;
        std::basic_string<C> text;
        if (m_root) pending.push_back({m_root, 0});
        while (!pending.empty()) {
            const SPending item = pending.back();
            pending.pop_back();
            text.resize(item.depth);
            text.push_back(item.node->split);
            if (item.node->record) visit(std::basic_string_view<C>(text), item.node->record);
            if (item.node->high) pending.push_back({item.node->high, item.depth});
            if (item.node->low) pending.push_back({item.node->low, item.depth});
            if (item.node->equal) pending.push_back({item.node->equal, item.depth + 1});
        }
    }

private:
    using Signed = std::make_signed_t<C>;

    static bool Less(C a, C b) { return static_cast<Signed>(a) < static_cast<Signed>(b); }
    C Fold(C c) const { return m_ignoreCase ? FoldUpper(c) : c; }

    static SNode* NewNode(C split)
    {
        SNode* node = new SNode;
        node->split = split;
        return node;
    }

    // Whether a stored text ending in `last`, with the input going on at
    // `next`, passes the whole-word test.
    static bool IsWordBreak(C last, const C* next, const C* end, bool wholeWord)
    {
        return !wholeWord || next == end || !IsWordChar(last) || !IsWordChar(*next);
    }

    template <class Accept>
    const SNode* Walk(const C*& cursor, const C* end, bool wholeWord, Accept accept) const
    {
        if (cursor == end || !m_root) return nullptr;
        const C* p = cursor;
        const SNode* node = m_root;
        const SNode* result = nullptr;
        while (node) {
            const C c = Fold(*p);
            if (c == node->split) {
                ++p;
                // The whole-word test calls into the C library: only where a
                // stored text ends.
                if (node->record && IsWordBreak(node->split, p, end, wholeWord) && accept(node)) {
                    result = node;
                    cursor = p;
                }
                node = node->equal;
            } else {
                node = Less(c, node->split) ? node->low : node->high;
            }
            if (p == end) break;
        }
        return result;
    }

    SNode* m_root = nullptr;  // null while the tree is empty
    bool m_ignoreCase;        // fixed at construction
};

}  // namespace morva
