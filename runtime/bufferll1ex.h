// The one-token buffer: the last, current and next token as three full
// matches, sub-expression results included.
//
// It serves ordinary parsing. A scanned match is exchanged into a slot, never
// copied, so storing and accepting a token moves no sub-match results and
// allocates nothing once the slots are warm. A skip match is split in two: the
// skipped text (kind Skipped, numbered by its skip number) as the current
// token and the stop text as the next one.
// Lines and columns are counted only when asked for (or before the position
// moves), not at every accepted token.
// Invariants: a slot of kind None holds no token, but its positions still mark
// where a token would begin; the next slot is empty unless a skip match was
// split; sub-match results are read only from slots of kind Regex or Skip,
// whose results belong to that very token.
// Ownership: the slots and their results; the input and the symbol records
// belong to others (tokenbuffer.h).
// Not for look-aheads that must hand their tokens back (see bufferall.h).
#pragma once

#include <cstdint>

#include "runtime/tokenbuffer.h"

namespace morva {

template <class C>
class CMV_BufferLL1ex final : public CMV_BufferBase<C> {
public:
    using Base = CMV_BufferBase<C>;
    using typename Base::Ptr;
    using typename Base::String;
    using Match = CMV_Match<C>;

    CMV_BufferLL1ex(Ptr begin, Ptr position, Ptr end, int32_t line, int32_t column)
    {
        Restart(begin, position, end);
        this->m_line = line;
        this->m_column = column;
    }
    ~CMV_BufferLL1ex() override = default;

    bool Accept() override
    {
        if (AtEnd()) return true;
        bool result = true;
        // An empty token is refused unless it is the end of input; it is
        // shifted all the same.
        if (m_last.m_end == m_current.m_end) result = CurrentSymbolId() == kTokenEof;
        Shift();
        return result;
    }

    bool AcceptSkip(int32_t skipNumber) override
    {
        if (AtEnd()) return true;
        if (m_current.m_skipNo != skipNumber && m_current.m_skipNo != kTokenAny) return false;
        Shift();
        return true;
    }

    void SetInput(Ptr begin, Ptr position, Ptr end) override { Restart(begin, position, end); }

    // The counts go on from the new place with what they were at the last
    // token's end, as if every accepted token had been counted at once.
    void SetPosition(int32_t offset) override
    {
        this->CountLines();
        Base::SetPosition(offset);
        ResetSlots(this->m_cursor);
    }

    // Lines and columns are counted when asked for: up to the last token's
    // end, which only grows between two moves of the position, so the answer
    // is the one counting at every accepted token would give.
    int32_t Line() override
    {
        this->CountLines();
        return Base::Line();
    }
    int32_t Col() override
    {
        this->CountLines();
        return Base::Col();
    }

    int32_t StoreMatch(Match& match) override
    {
        match.m_skipBegin = m_last.m_end;
        if (match.m_skipNo == -1) {
            m_current.swap(match);
            m_current.m_end = TokenEnd(m_current);
            m_next.Reset(m_current.m_end);
            return m_current.m_symbol ? m_current.m_symbol->id : kTokenUnrecognized;
        }
        // The stop text becomes the next token, the text passed over the current one.
        m_next.swap(match);
        const auto& stop = m_next.SubMatches()[0];
        m_current.Reset(m_next.m_begin);
        m_current.m_skipBegin = m_next.m_skipBegin;
        m_current.m_end = stop.first;
        m_current.m_matched = true;
        m_current.m_kind = EMatchKind::Skipped;
        m_current.m_skipNo = m_next.m_skipNo;
        m_current.m_length = static_cast<int32_t>(m_current.m_end - m_current.m_begin);
        m_next.m_skipBegin = stop.first;
        m_next.m_begin = stop.first;
        m_next.m_end = stop.second;
        m_next.m_skipNo = -1;
        return m_current.m_skipNo;
    }

    int32_t SubExpressionCount() override { return CountOf(m_last); }
    int32_t NextSubExpressionCount() override { return CountOf(m_current); }
    bool IsMatched(int32_t index, bool relative) override { return Matched(m_last, index, relative); }
    bool NextIsMatched(int32_t index, bool relative) override
    {
        return Matched(m_current, index, relative);
    }
    String SubTextOf(int32_t index) override { return SubText(index, true); }
    int32_t SubLength(int32_t index, bool relative) override
    {
        return Sub(m_last, index, relative).Length();
    }
    int32_t NextSubLength(int32_t index, bool relative) override
    {
        return Sub(m_current, index, relative).Length();
    }
    String SubText(int32_t index, bool relative) override { return Sub(m_last, index, relative).Text(); }
    String NextSubText(int32_t index, bool relative) override
    {
        return Sub(m_current, index, relative).Text();
    }
    String TokenText() override { return Base::Text(m_last.m_begin, m_last.m_end); }
    String NextTokenText() override { return Base::Text(m_current.m_begin, m_current.m_end); }
    String CopyText() override { return Base::Text(m_last.m_skipBegin, m_last.m_end); }
    String NextCopyText() override { return Base::Text(m_current.m_skipBegin, m_current.m_end); }

    bool HasCurrent() override { return m_current.m_kind != EMatchKind::None || AtEnd(); }

    int32_t CurrentId() override
    {
        if (m_current.m_kind == EMatchKind::None) return AtEnd() ? kTokenEof : -1;
        if (m_current.m_symbol) return m_current.m_symbol->id;
        return m_current.m_kind == EMatchKind::Skipped ? m_current.m_skipNo : -1;
    }

    int32_t LastSymbolId() override { return IdOf(m_last); }
    int32_t CurrentSymbolId() override { return IdOf(m_current); }
    int32_t NextSymbolId() override { return IdOf(m_next); }
    bool SymbolChanged() override { return LastSymbolId() != CurrentSymbolId(); }
    const symbol<C>* LastSymbol() override { return m_last.m_symbol; }
    const symbol<C>* CurrentSymbol() override { return m_current.m_symbol; }
    const symbol<C>* NextSymbol() override { return m_next.m_symbol; }

    Ptr LastSkipBegin() override { return m_last.m_skipBegin; }
    Ptr LastBegin() override { return m_last.m_begin; }
    Ptr LastEnd() override { return m_last.m_end; }
    int32_t NextLen() override { return Len(m_current); }
    int32_t LastLen() override { return Len(m_last); }
    int32_t AfterNextLen() override { return Len(m_next); }
    Ptr NextSkipBegin() override { return m_current.m_skipBegin; }
    Ptr NextBegin() override { return m_current.m_begin; }
    Ptr NextEnd() override { return m_current.m_end; }
    Ptr AfterNextBegin() override { return m_next.m_begin; }
    bool AtEnd() override { return m_last.m_begin == this->m_end; }

    String LastSymbolName() override { return Base::NameOf(m_last.m_symbol); }
    String NextSymbolName() override { return Base::NameOf(m_current.m_symbol); }
    String AfterNextSymbolName() override { return Base::NameOf(m_next.m_symbol); }
    const C* LastSymbolNameText() override { return m_last.m_symbol ? m_last.m_symbol->name : nullptr; }
    const C* NextSymbolNameText() override
    {
        return m_current.m_symbol ? m_current.m_symbol->name : nullptr;
    }
    const C* AfterNextSymbolNameText() override
    {
        return m_next.m_symbol ? m_next.m_symbol->name : nullptr;
    }
    const C* LastSymbolLiteral() override { return m_last.m_symbol ? m_last.m_symbol->text : nullptr; }
    const C* NextSymbolLiteral() override
    {
        return m_current.m_symbol ? m_current.m_symbol->text : nullptr;
    }

    const CMV_Token<C>* LastToken() override { return &m_last; }
    const CMV_Token<C>* CurrentToken() override { return &m_current; }
    const CMV_Token<C>* NextToken() override { return &m_next; }

private:
    // A part of the input a sub-expression selects; unmatched when it did
    // not take part (or does not exist).
    struct Span {
        Ptr first = nullptr;
        Ptr second = nullptr;
        bool matched = false;
        int32_t Length() const { return matched ? static_cast<int32_t>(second - first) : 0; }
        String Text() const { return matched ? Base::Text(first, second) : String(); }
    };

    void Restart(Ptr begin, Ptr position, Ptr end)
    {
        Base::SetInput(begin, position, end);
        ResetSlots(position);
    }

    void ResetSlots(Ptr position)
    {
        m_last.Reset(position);
        m_current.Reset(position);
        m_next.Reset(position);
    }

    // last := current, current := next, next empty behind the new current.
    // An empty next slot is always a fresh reset at the current end, which is
    // what the current slot becomes, so one exchange serves.
    void Shift()
    {
        m_last.swap(m_current);
        if (m_next.m_kind == EMatchKind::None) {
            m_current.Reset(m_last.m_end);
            return;
        }
        m_current.swap(m_next);
        m_next.Reset(m_current.m_end);
    }

    // Scanners leave the end to the buffer: literal and end-of-input tokens
    // end after their length, pattern and stop tokens where their search did.
    static Ptr TokenEnd(const Match& match)
    {
        switch (match.m_kind) {
        case EMatchKind::Literal:
        case EMatchKind::Eof:
            return match.m_begin + match.m_length;
        case EMatchKind::Regex:
        case EMatchKind::Skip:
            return match.WholeMatchEnd();
        case EMatchKind::Skipped:
        case EMatchKind::None:
            break;
        }
        return match.m_end;
    }

    static bool HasOwnResults(const Match& match)
    {
        return (match.m_kind == EMatchKind::Regex || match.m_kind == EMatchKind::Skip) &&
               (match.SubMatchesOwed() || !match.m_subMatches.empty());
    }

    static Span Whole(Ptr first, Ptr second) { return Span{first, second, first != second}; }

    // Wide, so that the token's group plus any index a script hands in stays defined.
    static Span Group(const Match& match, int64_t group)
    {
        const auto& results = match.SubMatches();
        if (group < 0 || static_cast<uint64_t>(group) >= results.size()) return {};
        const auto& sub = results[group];
        return Span{sub.first, sub.second, sub.matched};
    }

    // Relative numbering counts from the token's own group; raw numbering is
    // that of the scanner's whole search.
    Span Sub(const Match& match, int32_t index, bool relative) const
    {
        if (relative) {
            if (index == -2) return Whole(match.m_end, this->m_end);
            if (index == -1) return Whole(match.m_skipBegin, match.m_begin);
            if (index == 0) return Whole(match.m_begin, match.m_end);
            if (index < -2 || !match.m_symbol || !HasOwnResults(match)) return {};
            return Group(match, int64_t{match.m_group} + index);
        }
        if (!HasOwnResults(match) || index < -2) return {};
        if (index == -1) {
            const auto& prefix = match.SubMatches().prefix();
            return Span{prefix.first, prefix.second, prefix.matched};
        }
        if (index == -2) {
            const auto& suffix = match.SubMatches().suffix();
            return Span{suffix.first, suffix.second, suffix.matched};
        }
        return Group(match, index);
    }

    bool Matched(const Match& match, int32_t index, bool relative) const
    {
        if (relative && index > 0 && (!match.m_symbol || index >= match.m_symbol->groups))
            return false;
        return Sub(match, index, relative).matched;
    }

    static int32_t CountOf(const Match& match)
    {
        if (match.m_symbol &&
            (match.m_kind == EMatchKind::Regex || match.m_kind == EMatchKind::Skip))
            return match.m_symbol->groups;
        return match.m_begin != match.m_end ? 1 : 0;
    }

    static int32_t IdOf(const Match& match) { return match.m_symbol ? match.m_symbol->id : -1; }
    static int32_t Len(const Match& match) { return static_cast<int32_t>(match.m_end - match.m_begin); }

    Match m_last;     // the last accepted token
    Match m_current;  // scanned, not yet accepted
    Match m_next;     // the stop text of a split skip match; empty otherwise
};

}  // namespace morva
