// The one-token buffer: the last, current and next token as three plain
// token slots, their sub-expression results kept beside them.
//
// It serves ordinary parsing. A match is copied into a slot (a scanner's
// short way writes straight into it); its results (or owed search) are handed
// to the slot's cache by one exchange, so storing a token moves no results
// and allocates nothing once warm. Accepting a token turns the three slots
// round (last, current, next name other slots), which copies nothing. A skip
// match is split in two: the skipped text (kind Skipped, numbered by its
// skip number) as the current token and the stop text as the next one.
// Lines and columns are counted only when asked for (or before the position
// moves), not at every accepted token.
// Invariants: a slot of kind None holds no token, but its positions still mark
// where a token would begin; the next slot is empty unless a skip match was
// split; a slot's cache is read only while the slot holds a token of kind
// Regex or Skip, and then belongs to that very token.
// Ownership: the slots and their caches; the input and the symbol records
// belong to others (tokenbuffer.h).
// Not for look-aheads that must hand their tokens back (see bufferall.h).
// Made "plain" it answers the sub-expression questions as the look-ahead
// buffer does (only the token, the text in front of it and the rest of the
// input; a group number raises the same message): the engine takes it in
// the look-ahead buffer's place for a project that never looks ahead, and a
// script then sees what the option it set promises.
#pragma once

#include <cstdint>

#include "runtime/message.h"
#include "runtime/tokenbuffer.h"

namespace morva {

template <class C>
class CMV_BufferLL1ex final : public CMV_BufferBase<C> {
public:
    using Base = CMV_BufferBase<C>;
    using typename Base::Ptr;
    using typename Base::String;
    using Match = CMV_Match<C>;
    using Token = CMV_Token<C>;
    using Cache = CMV_SubMatchCache<C>;

    // Line then column, as every position reads.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    CMV_BufferLL1ex(Ptr begin, Ptr position, Ptr end, int32_t line, int32_t column,
                    bool plain = false)
        : m_plain(plain)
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
        if (Last().m_end == Current().m_end) result = CurrentSymbolId() == kTokenEof;
        Shift();
        return result;
    }

    bool AcceptSkip(int32_t skipNumber) override
    {
        if (AtEnd()) return true;
        if (Current().m_skipNo != skipNumber && Current().m_skipNo != kTokenAny) return false;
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

    // The match's token fields are copied into the current slot; its
    // results go to the slot's cache. The match is reset before its next use.
    // Inlined where the buffer's class is known: the parse state stores
    // every token it scans this way.
    [[gnu::always_inline]] int32_t StoreMatch(Match& match) override
    {
        match.m_skipBegin = Last().m_end;
        if (match.m_skipNo != -1) return StoreSplit(match);
        Token& current = Current();
        current = match;
        // Scanners leave the end to the buffer: literal and end-of-input
        // tokens end after their length, pattern and stop tokens where their
        // search did.
        if (match.m_kind == EMatchKind::Regex || match.m_kind == EMatchKind::Skip) {
            match.HandSubMatchesTo(m_current->cache);
            current.m_end = m_current->cache.WholeMatchEnd(current.m_begin, current.m_length);
        } else if (match.m_kind == EMatchKind::Literal || match.m_kind == EMatchKind::Eof) {
            current.m_end = current.m_begin + current.m_length;
        }
        // An empty next slot differs from a fresh one only in its place.
        Token& next = Next();
        if (m_nextHoldsStop) {
            next.Reset(current.m_end);
            m_nextHoldsStop = false;
        } else {
            next.m_skipBegin = next.m_begin = next.m_end = current.m_end;
        }
        return current.m_symbol ? current.m_symbol->id : kTokenUnrecognized;
    }

    // The number of the current token when one is held and the input has
    // not ended, else kTokenAbsent: `GetNext` answers from it without a scan.
    // The same as `CurrentId` in that case.
    static constexpr int32_t kTokenAbsent = INT32_MIN;
    int32_t HeldTokenId() const
    {
        const Token& current = m_current->token;
        if (current.m_kind == EMatchKind::None || m_last->token.m_begin == this->m_end)
            return kTokenAbsent;
        if (current.m_symbol) return current.m_symbol->id;
        return current.m_kind == EMatchKind::Skipped ? current.m_skipNo : -1;
    }

    // `Accept` of a held token (`HeldTokenId` answered it): the input has
    // not ended, so the token is always shifted. Answers what `Accept`
    // answers.
    [[gnu::always_inline]] bool AcceptHeld()
    {
        const bool result = Last().m_end != Current().m_end || CurrentSymbolId() == kTokenEof;
        Shift();
        return result;
    }

    // A scan may write its token straight into the current slot where
    // `HeldTokenId` found none (and the input has not ended): the slot then
    // lies at the last token's end, fresh but for its place (see `Shift`),
    // and its cache belongs to the token written. `TakePlaced` ends it.
    Token& OpenSlot() { return Current(); }
    Cache& OpenCache() { return m_current->cache; }

    // `StoreMatch` for a token written into the open slot, which a scanner
    // leaves without its end: a literal, a pattern token whose search is
    // owed, or the end of input, each ending after its length. The next
    // slot is empty, as no skip match was split.
    [[gnu::always_inline]] int32_t TakePlaced()
    {
        Token& current = Current();
        current.m_end = current.m_begin + current.m_length;
        Token& next = Next();
        next.m_skipBegin = next.m_begin = next.m_end = current.m_end;
        return current.m_symbol ? current.m_symbol->id : kTokenUnrecognized;
    }

    int32_t SubExpressionCount() override { return Count(Last()); }
    int32_t NextSubExpressionCount() override { return Count(Current()); }
    bool IsMatched(int32_t index, bool relative) override
    {
        return Matched(*m_last, index, relative);
    }
    bool NextIsMatched(int32_t index, bool relative) override
    {
        return Matched(*m_current, index, relative);
    }
    String SubTextOf(int32_t index) override
    {
        if (m_plain) return index == 0 ? TokenText() : String();
        return SubText(index, true);
    }
    int32_t SubLength(int32_t index, bool relative) override
    {
        return Sub(*m_last, index, relative).Length();
    }
    int32_t NextSubLength(int32_t index, bool relative) override
    {
        return Sub(*m_current, index, relative).Length();
    }
    String SubText(int32_t index, bool relative) override
    {
        return Sub(*m_last, index, relative).Text();
    }
    String NextSubText(int32_t index, bool relative) override
    {
        return Sub(*m_current, index, relative).Text();
    }
    String TokenText() override { return Base::Text(Last().m_begin, Last().m_end); }
    String NextTokenText() override { return Base::Text(Current().m_begin, Current().m_end); }
    String CopyText() override { return Base::Text(Last().m_skipBegin, Last().m_end); }
    String NextCopyText() override { return Base::Text(Current().m_skipBegin, Current().m_end); }

    bool HasCurrent() override { return Current().m_kind != EMatchKind::None || AtEnd(); }

    int32_t CurrentId() override
    {
        const Token& current = Current();
        if (current.m_kind == EMatchKind::None) return AtEnd() ? kTokenEof : -1;
        if (current.m_symbol) return current.m_symbol->id;
        return current.m_kind == EMatchKind::Skipped ? current.m_skipNo : -1;
    }

    int32_t LastSymbolId() override { return IdOf(Last()); }
    int32_t CurrentSymbolId() override { return IdOf(Current()); }
    int32_t NextSymbolId() override { return IdOf(Next()); }
    bool SymbolChanged() override { return LastSymbolId() != CurrentSymbolId(); }
    const symbol<C>* LastSymbol() override { return Last().m_symbol; }
    const symbol<C>* CurrentSymbol() override { return Current().m_symbol; }
    const symbol<C>* NextSymbol() override { return Next().m_symbol; }

    Ptr LastSkipBegin() override { return Last().m_skipBegin; }
    Ptr LastBegin() override { return Last().m_begin; }
    Ptr LastEnd() override { return Last().m_end; }
    int32_t NextLen() override { return Len(Current()); }
    int32_t LastLen() override { return Len(Last()); }
    int32_t AfterNextLen() override { return Len(Next()); }
    Ptr NextSkipBegin() override { return Current().m_skipBegin; }
    Ptr NextBegin() override { return Current().m_begin; }
    Ptr NextEnd() override { return Current().m_end; }
    Ptr AfterNextBegin() override { return Next().m_begin; }
    bool AtEnd() override { return Last().m_begin == this->m_end; }
    // The base's answers, through the slots directly: a run asks them at
    // every token.
    int32_t Position() override { return this->Offset(Last().m_end); }
    int32_t LastPosition() override { return this->Offset(Last().m_begin); }
    int32_t LastSkipPosition() override { return this->Offset(Last().m_skipBegin); }
    bool IsLastAtEnd() override { return Last().m_end == this->m_end; }

    String LastSymbolName() override { return Base::NameOf(Last().m_symbol); }
    String NextSymbolName() override { return Base::NameOf(Current().m_symbol); }
    String AfterNextSymbolName() override { return Base::NameOf(Next().m_symbol); }
    const C* LastSymbolNameText() override { return NameText(Last()); }
    const C* NextSymbolNameText() override { return NameText(Current()); }
    const C* AfterNextSymbolNameText() override { return NameText(Next()); }
    const C* LastSymbolLiteral() override
    {
        return Last().m_symbol ? Last().m_symbol->text : nullptr;
    }
    const C* NextSymbolLiteral() override
    {
        return Current().m_symbol ? Current().m_symbol->text : nullptr;
    }

    const CMV_Token<C>* LastToken() override { return &Last(); }
    const CMV_Token<C>* CurrentToken() override { return &Current(); }
    const CMV_Token<C>* NextToken() override { return &Next(); }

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

    // A token and the sub-match results that belong to it.
    struct Slot {
        Token token;
        Cache cache;
    };

    Token& Last() { return m_last->token; }
    Token& Current() { return m_current->token; }
    Token& Next() { return m_next->token; }

    void Restart(Ptr begin, Ptr position, Ptr end)
    {
        Base::SetInput(begin, position, end);
        ResetSlots(position);
    }

    void ResetSlots(Ptr position)
    {
        for (Slot& slot : m_slots) slot.token.Reset(position);
        m_nextHoldsStop = false;
    }

    // last := current, current := next, next empty behind the new current:
    // the slots turn round, and the one that held the last token is reset.
    // An empty next slot is always a fresh reset at the current slot's end,
    // so an empty new current already lies at the new last end.
    void Shift()
    {
        Slot* const freed = m_last;
        m_last = m_current;
        m_current = m_next;
        m_next = freed;
        freed->token.Reset(m_current->token.m_end);
        m_nextHoldsStop = false;
    }

    // A skip match is split: the stop text becomes the next token, the text
    // passed over the current one. Out of line: rare, and it keeps
    // `StoreMatch` small.
    [[gnu::noinline]] int32_t StoreSplit(Match& match)
    {
        m_nextHoldsStop = true;
        Token& next = Next();
        next = match;
        match.HandSubMatchesTo(m_next->cache);
        const auto& stop = m_next->cache.Get()[0];
        Token& current = Current();
        current.Reset(next.m_begin);
        current.m_skipBegin = next.m_skipBegin;
        current.m_end = stop.first;
        current.m_matched = true;
        current.m_kind = EMatchKind::Skipped;
        current.m_skipNo = next.m_skipNo;
        current.m_length = static_cast<int32_t>(current.m_end - current.m_begin);
        next.m_skipBegin = stop.first;
        next.m_begin = stop.first;
        next.m_end = stop.second;
        next.m_skipNo = -1;
        return current.m_skipNo;
    }

    static bool HasOwnResults(const Slot& slot)
    {
        const Token& token = slot.token;
        return (token.m_kind == EMatchKind::Regex || token.m_kind == EMatchKind::Skip) &&
               slot.cache.Any();
    }

    static Span Whole(Ptr first, Ptr second) { return Span{first, second, first != second}; }

    // Wide, so that the token's group plus any index a script hands in stays defined.
    static Span Group(const Slot& slot, int64_t group)
    {
        const auto& results = slot.cache.Get();
        if (group < 0 || static_cast<uint64_t>(group) >= results.size()) return {};
        const auto& sub = results[group];
        return Span{sub.first, sub.second, sub.matched};
    }

    // Relative numbering counts from the token's own group; raw numbering is
    // that of the scanner's whole search.
    Span Sub(const Slot& slot, int32_t index, bool relative) const
    {
        const Token& token = slot.token;
        if (m_plain) return PlainSub(token, index, relative);
        if (relative) {
            if (index == -2) return Whole(token.m_end, this->m_end);
            if (index == -1) return Whole(token.m_skipBegin, token.m_begin);
            if (index == 0) return Whole(token.m_begin, token.m_end);
            if (index < -2 || !token.m_symbol || !HasOwnResults(slot)) return {};
            return Group(slot, int64_t{token.m_group} + index);
        }
        if (!HasOwnResults(slot) || index < -2) return {};
        if (index == -1) {
            const auto& prefix = slot.cache.Get().prefix();
            return Span{prefix.first, prefix.second, prefix.matched};
        }
        if (index == -2) {
            const auto& suffix = slot.cache.Get().suffix();
            return Span{suffix.first, suffix.second, suffix.matched};
        }
        return Group(slot, index);
    }

    // The look-ahead buffer's answers: a token it does not hold (none was
    // accepted yet) selects nothing.
    Span PlainSub(const Token& token, int32_t index, bool relative) const
    {
        if (!relative || token.m_kind == EMatchKind::None) return {};
        if (index == -2) return Whole(token.m_end, this->m_end);
        if (index == -1) return Whole(token.m_skipBegin, token.m_begin);
        if (index == 0) return Whole(token.m_begin, token.m_end);
        throw CMV_Message("sub-expressions aren't accessible in LA buffer", EMessageKind::Message);
    }

    bool Matched(const Slot& slot, int32_t index, bool relative) const
    {
        const Token& token = slot.token;
        if (m_plain) return PlainSub(token, index, relative).matched;
        if (relative && index > 0 && (!token.m_symbol || index >= token.m_symbol->groups))
            return false;
        return Sub(slot, index, relative).matched;
    }

    int32_t Count(const Token& token) const
    {
        if (m_plain) return token.m_begin != token.m_end ? 1 : 0;
        return CountOf(token);
    }
    static int32_t CountOf(const Token& token)
    {
        if (token.m_symbol &&
            (token.m_kind == EMatchKind::Regex || token.m_kind == EMatchKind::Skip))
            return token.m_symbol->groups;
        return token.m_begin != token.m_end ? 1 : 0;
    }

    static int32_t IdOf(const Token& token) { return token.m_symbol ? token.m_symbol->id : -1; }
    static int32_t Len(const Token& token)
    {
        return static_cast<int32_t>(token.m_end - token.m_begin);
    }
    static const C* NameText(const Token& token)
    {
        return token.m_symbol ? token.m_symbol->name : nullptr;
    }

    Slot m_slots[3];                // the three tokens, in turn last, current and next
    Slot* m_last = &m_slots[0];     // the last accepted token
    Slot* m_current = &m_slots[1];  // the token scanned, not yet accepted
    Slot* m_next = &m_slots[2];     // the stop text of a split skip match; empty otherwise
    // The next slot holds a stop text; when not, it is a fresh reset but for its place.
    bool m_nextHoldsStop = false;
    bool m_plain;  // sub-expressions answered as the look-ahead buffer answers them
};

}  // namespace morva
