// The literal scanner part: the longest literal token at a position.
//
// All literal texts of the part sit in one ternary search tree (`CMV_Tst`),
// made on the first insertion with the part's ignore-case setting, so a scan
// is one walk over the input; a derived part may leave the filling to the
// first scan (`DeferTree`). A literal found here replaces a match already
// held when it is longer, or whatever its length when the held match is no
// literal; an equally long literal already held stays.
// Ownership: the part owns its tree; the records belong to the caller's
// tables (a runtime literal's record is its placeholder token's record).
// Not for patterns: regular-expression tokens go to `CMV_RegexScanner`.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/localscanner.h"
#include "runtime/partchanges.h"
#include "runtime/tst.h"

namespace morva {

template <class C>
class CMV_LiteralScanner : public CMV_LocalScanner<C> {
public:
    using Tree = CMV_Tst<const symbol<C>, C>;

    explicit CMV_LiteralScanner(bool ignoreCase) : m_syntaxFlags(SyntaxFlags(ignoreCase)) {}
    ~CMV_LiteralScanner() override = default;

    // Stores the record under its own text; a record without a name is skipped.
    void AddSymbol(const symbol<C>* record)
    {
        if (!record || !record->name) return;
        AddLiteral(record->text, record);
    }

    // Stores `record` under `text`, replacing a record stored for that text.
    void AddLiteral(std::basic_string_view<C> text, const symbol<C>* record)
    {
        // A tree still due is filled first, so that this record replaces
        // the listed one of the same text as it would have.
        FillIfDue();
        InsertLiteral(text, record);
        ++m_generation;
        CMV_PartChanges::Note();
    }

    // Changes with every insertion, so that a scan automaton made from the
    // part can tell it is out of date.
    uint32_t Generation() const { return m_generation; }

    // Whether `text` is stored, or is the beginning of a stored text.
    bool Contains(std::basic_string_view<C> text) const
    {
        const Tree* tree = GetTree();
        return tree && tree->Find(text) != nullptr;
    }

    bool Scan(CMV_Match<C>& match, const C* end, bool wholeWord) override
    {
        const Tree* tree = GetTree();
        if (!tree) return false;
        const C* cursor = match.m_begin;
        const auto* node = tree->LongestMatch(cursor, end, wholeWord);
        if (!node) return false;
        return Take(match, static_cast<int32_t>(cursor - match.m_begin), node->record);
    }

    const Tree* GetTree() const
    {
        FillIfDue();
        return m_tree.get();
    }
    uint32_t GetSyntaxFlags() const { return m_syntaxFlags; }

protected:
    // A part filled from a list of its own may leave the tree to its first
    // reading: most parts of a large grammar are never scanned with by a
    // compile that only checks it, and their trees would be the larger part
    // of its scanners. `DeferTree` drops the tree and counts a change now;
    // the first reading calls `FillTree`, which puts the texts in with
    // `InsertLiteral` and counts no change (the parts it changes were
    // counted here).
    void DeferTree()
    {
        m_tree.reset();
        m_treeDue = true;
        ++m_generation;
        CMV_PartChanges::Note();
    }
    virtual void FillTree() const {}
    // The tree, made empty when there is none yet.
    Tree& OwnTree() const
    {
        if (!m_tree) m_tree = std::make_unique<Tree>((m_syntaxFlags & kIcaseSyntaxFlag) != 0);
        return *m_tree;
    }
    // Inserts into the tree without counting a change.
    void InsertLiteral(std::basic_string_view<C> text, const symbol<C>* record) const
    {
        OwnTree().Insert(text, record);
    }

    // Writes a literal of `length` characters into the match unless an
    // equally long or longer literal is held already.
    static bool Take(CMV_Match<C>& match, int32_t length, const symbol<C>* record)
    {
        if (match.m_matched && length <= match.m_length && match.m_kind <= EMatchKind::Literal)
            return false;
        match.m_matched = true;
        match.m_length = length;
        match.m_kind = EMatchKind::Literal;
        match.m_symbol = record;
        match.m_skipNo = -1;
        return true;
    }

    uint32_t m_syntaxFlags;     // only the icase bit is read, when the tree is made
    uint32_t m_generation = 0;  // counts insertions

private:
    void FillIfDue() const
    {
        if (!m_treeDue) return;
        m_treeDue = false;
        FillTree();
    }

    mutable std::unique_ptr<Tree> m_tree;  // null until the first insertion
    mutable bool m_treeDue = false;        // `FillTree` is still to run
};

}  // namespace morva
