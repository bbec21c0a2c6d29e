// The look-ahead buffer: every token read since the outermost look-ahead
// began, so that a look-ahead's tokens are replayed without scanning again.
//
// Tokens are plain records (no sub-expression results) in input order. The
// last, current and next token are list indexes. Outside a look-ahead the
// list holds at most those three; lending the buffer to a look-ahead's
// buffer (`LendTokens`) moves the whole list there, and `TakeBackTokens`
// moves it back with every token the look-ahead read still in it, after the
// restored position. Only at depth 0 are tokens dropped and lines counted;
// lines and columns are counted when asked for, from the last counted place
// up to the last token's end, so that the answer is the one counting at
// every accepted token would give.
// Invariants: -1 <= position index < list size; last = position index,
// current and next follow it where they lie inside the list, else -1; where
// no token is held, positions answer the input position (the line cursor).
// Ownership: the records, in one flat vector reused from its front, so that
// reading and accepting tokens allocates nothing once the vector is warm.
// Not for sub-expressions above 0: they raise a message (tokenbuffer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/message.h"
#include "runtime/tokenbuffer.h"

namespace morva {

template <class C>
class CMV_BufferAll : public CMV_BufferBase<C> {
public:
    using Base = CMV_BufferBase<C>;
    using typename Base::Ptr;
    using typename Base::String;
    using Token = CMV_Token<C>;

    // Line then column, as every position reads.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    CMV_BufferAll(Ptr begin, Ptr position, Ptr end, int32_t line, int32_t column)
    {
        Restart(begin, position, end);
        this->m_line = line;
        this->m_column = column;
    }
    ~CMV_BufferAll() override = default;

    // Starts a look-ahead: the other buffer continues from this one's
    // position with this one's tokens; this one is left with the other's.
    void LendTokens(CMV_BufferAbs<C>& other) override
    {
        auto* lookAhead = dynamic_cast<CMV_BufferAll*>(&other);
        if (!lookAhead) return;
        // The look-ahead takes the counts along: they must stand at the last
        // token's end, as they would if every accept had counted.
        if (m_depth == 0) this->CountLines();
        m_saved.push_back(m_position);
        ++m_depth;
        Exchange(*lookAhead);
    }

    // Ends a look-ahead: the tokens it read stay after the restored position.
    void TakeBackTokens(CMV_BufferAbs<C>& other) override
    {
        auto* lookAhead = dynamic_cast<CMV_BufferAll*>(&other);
        if (!lookAhead) return;
        Exchange(*lookAhead);
        --m_depth;
        if (!m_saved.empty()) {
            m_position = m_saved.back();
            m_saved.pop_back();
        }
        Reindex();
    }

    bool Accept() override
    {
        if (this->AtEnd() || m_currentIdx < 0) return true;
        bool result = true;
        if (m_lastIdx >= 0 && LastEnd() == NextEnd()) result = CurrentSymbolId() == kTokenEof;
        Advance();
        return result;
    }

    // With no token read (the skip scanner found no stop text) a SKIP is
    // refused, as in the one-token buffer: only the end of input passes.
    bool AcceptSkip(int32_t skipNumber) override
    {
        if (this->AtEnd()) return true;
        if (m_currentIdx < 0) return false;
        const int32_t skip = At(m_currentIdx)->m_skipNo;
        if (skip != skipNumber && skip != kTokenAny) return false;
        Advance();
        return true;
    }

    void SetInput(Ptr begin, Ptr position, Ptr end) override { Restart(begin, position, end); }

    void SetPosition(int32_t offset) override
    {
        if (m_depth == 0) this->CountLines();
        Base::SetPosition(offset);
        ClearTokens();
    }

    // Counted only outside look-aheads: inside one the counts stay where the
    // look-ahead began.
    int32_t Line() override
    {
        if (m_depth == 0) this->CountLines();
        return Base::Line();
    }
    int32_t Col() override
    {
        if (m_depth == 0) this->CountLines();
        return Base::Col();
    }

    int32_t StoreMatch(CMV_Match<C>& match) override
    {
        match.m_skipBegin = LastEnd();
        if (match.m_skipNo == -1) {
            Token& token = Append(match);
            token.m_end = TokenEnd(match);
            m_currentIdx = Size() - 1;
            return token.m_symbol ? token.m_symbol->id : kTokenUnrecognized;
        }
        const auto& stop = match.SubMatches()[0];
        Token& skipped = Append(match);
        skipped.m_end = stop.first;
        skipped.m_kind = EMatchKind::Skipped;
        skipped.m_symbol = nullptr;
        skipped.m_length = static_cast<int32_t>(skipped.m_end - skipped.m_begin);
        skipped.m_group = 0;
        Token& stopToken = Append(match);
        stopToken.m_skipBegin = stop.first;
        stopToken.m_begin = stop.first;
        stopToken.m_end = stop.second;
        stopToken.m_kind = EMatchKind::Skip;
        stopToken.m_skipNo = -1;
        m_currentIdx = Size() - 2;
        m_nextIdx = Size() - 1;
        return match.m_skipNo;
    }

    int32_t SubExpressionCount() override { return CountOf(At(m_lastIdx)); }
    int32_t NextSubExpressionCount() override { return CountOf(At(m_currentIdx)); }
    bool IsMatched(int32_t index, bool relative) override
    {
        return Sub(At(m_lastIdx), index, relative).matched;
    }
    bool NextIsMatched(int32_t index, bool relative) override
    {
        return Sub(At(m_currentIdx), index, relative).matched;
    }
    String SubTextOf(int32_t index) override { return index == 0 ? TokenText() : String(); }
    int32_t SubLength(int32_t index, bool relative) override
    {
        return Sub(At(m_lastIdx), index, relative).Length();
    }
    int32_t NextSubLength(int32_t index, bool relative) override
    {
        return Sub(At(m_currentIdx), index, relative).Length();
    }
    String SubText(int32_t index, bool relative) override
    {
        return Sub(At(m_lastIdx), index, relative).Text();
    }
    String NextSubText(int32_t index, bool relative) override
    {
        return Sub(At(m_currentIdx), index, relative).Text();
    }
    String TokenText() override { return Base::Text(LastBegin(), LastEnd()); }
    String NextTokenText() override { return Base::Text(NextBegin(), NextEnd()); }
    String CopyText() override { return Base::Text(LastSkipBegin(), LastEnd()); }
    String NextCopyText() override { return Base::Text(NextSkipBegin(), NextEnd()); }

    bool HasCurrent() override { return m_currentIdx >= 0 || this->AtEnd(); }

    int32_t CurrentId() override
    {
        const Token* current = At(m_currentIdx);
        if (!current) return this->AtEnd() ? kTokenEof : -1;
        return current->m_symbol ? current->m_symbol->id : current->m_skipNo;
    }

    int32_t LastSymbolId() override { return IdOf(At(m_lastIdx)); }
    int32_t CurrentSymbolId() override { return IdOf(At(m_currentIdx)); }
    int32_t NextSymbolId() override { return IdOf(At(m_nextIdx)); }
    bool SymbolChanged() override { return LastSymbolId() != CurrentSymbolId(); }
    const symbol<C>* LastSymbol() override { return SymbolOf(At(m_lastIdx)); }
    const symbol<C>* CurrentSymbol() override { return SymbolOf(At(m_currentIdx)); }
    const symbol<C>* NextSymbol() override { return SymbolOf(At(m_nextIdx)); }

    Ptr LastSkipBegin() override { return Field(m_lastIdx, &Token::m_skipBegin); }
    Ptr LastBegin() override { return Field(m_lastIdx, &Token::m_begin); }
    Ptr LastEnd() override { return Field(m_lastIdx, &Token::m_end); }
    int32_t NextLen() override { return Len(At(m_currentIdx)); }
    int32_t LastLen() override { return Len(At(m_lastIdx)); }
    int32_t AfterNextLen() override { return Len(At(m_nextIdx)); }
    Ptr NextSkipBegin() override { return Field(m_currentIdx, &Token::m_skipBegin); }
    Ptr NextBegin() override { return Field(m_currentIdx, &Token::m_begin); }
    Ptr NextEnd() override { return Field(m_currentIdx, &Token::m_end); }
    Ptr AfterNextBegin() override { return Field(m_nextIdx, &Token::m_begin); }

    String LastSymbolName() override { return Base::NameOf(LastSymbol()); }
    String NextSymbolName() override { return Base::NameOf(CurrentSymbol()); }
    String AfterNextSymbolName() override { return Base::NameOf(NextSymbol()); }
    const C* LastSymbolNameText() override { return NameText(LastSymbol()); }
    const C* NextSymbolNameText() override { return NameText(CurrentSymbol()); }
    const C* AfterNextSymbolNameText() override { return NameText(NextSymbol()); }
    const C* LastSymbolLiteral() override { return LastSymbol() ? LastSymbol()->text : nullptr; }
    const C* NextSymbolLiteral() override
    {
        return CurrentSymbol() ? CurrentSymbol()->text : nullptr;
    }

    const CMV_Token<C>* LastToken() override { return At(m_lastIdx); }
    const CMV_Token<C>* CurrentToken() override { return At(m_currentIdx); }
    const CMV_Token<C>* NextToken() override { return At(m_nextIdx); }

    // Inside a look-ahead: goes back to the place where the innermost one
    // began and keeps every token read since, so that the enclosing parse
    // replays them when the tokens are taken back. False (nothing changed)
    // outside look-aheads.
    bool RewindLookAhead()
    {
        if (m_depth == 0 || m_saved.empty()) return false;
        m_position = m_saved.back();
        Reindex();
        return true;
    }

    // Number of look-aheads the tokens are lent to; 0 outside look-aheads.
    int32_t GetLookAheadDepth() const { return m_depth; }
    // Tokens held, the last one included.
    int32_t Size() const { return static_cast<int32_t>(m_tokens.size() - m_head); }

private:
    struct Span {
        Ptr first = nullptr;
        Ptr second = nullptr;
        bool matched = false;
        int32_t Length() const { return matched ? static_cast<int32_t>(second - first) : 0; }
        String Text() const { return matched ? Base::Text(first, second) : String(); }
    };

    // Below this many dropped records the front is not compacted.
    static constexpr std::size_t kCompactThreshold = 64;

    void Restart(Ptr begin, Ptr position, Ptr end)
    {
        Base::SetInput(begin, position, end);
        ClearTokens();
    }

    // Forgets every token and saved position; the depth stays.
    void ClearTokens()
    {
        m_tokens.clear();
        m_head = 0;
        m_saved.clear();
        m_position = m_lastIdx = m_currentIdx = m_nextIdx = -1;
    }

    Token* At(int32_t index)
    {
        if (index < 0 || index >= Size()) return nullptr;
        return &m_tokens[m_head + static_cast<std::size_t>(index)];
    }

    Ptr Field(int32_t index, Ptr Token::*field)
    {
        const Token* token = At(index);
        return token ? token->*field : this->m_cursor;
    }

    Token& Append(const CMV_Token<C>& token)
    {
        m_tokens.push_back(token);
        return m_tokens.back();
    }

    // Drops the first record; the vector's front is reclaimed in bulk.
    void DropFirst()
    {
        ++m_head;
        if (m_head == m_tokens.size()) {
            m_tokens.clear();
            m_head = 0;
        } else if (m_head >= kCompactThreshold && 2 * m_head >= m_tokens.size()) {
            m_tokens.erase(m_tokens.begin(),
                           m_tokens.begin() + static_cast<std::ptrdiff_t>(m_head));
            m_head = 0;
        }
    }

    void Advance()
    {
        if (m_depth > 0) {
            ++m_position;
        } else if (m_lastIdx >= 0) {
            DropFirst();
        } else {
            m_position = 0;
        }
        Reindex();
    }

    void Reindex()
    {
        m_lastIdx = m_position < Size() ? m_position : -1;
        m_currentIdx = m_position + 1 < Size() ? m_position + 1 : -1;
        m_nextIdx = m_currentIdx >= 0 && m_position + 2 < Size() ? m_position + 2 : -1;
    }

    void Exchange(CMV_BufferAll& other)
    {
        std::swap(this->m_begin, other.m_begin);
        std::swap(this->m_cursor, other.m_cursor);
        std::swap(this->m_end, other.m_end);
        std::swap(this->m_line, other.m_line);
        std::swap(this->m_column, other.m_column);
        std::swap(m_position, other.m_position);
        std::swap(m_lastIdx, other.m_lastIdx);
        std::swap(m_currentIdx, other.m_currentIdx);
        std::swap(m_nextIdx, other.m_nextIdx);
        m_saved.swap(other.m_saved);
        m_tokens.swap(other.m_tokens);
        std::swap(m_head, other.m_head);
        std::swap(m_depth, other.m_depth);
    }

    static Ptr TokenEnd(const CMV_Match<C>& match)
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

    // Only the token itself, the text ignored in front of it and the rest
    // of the input are kept.
    Span Sub(const Token* token, int32_t index, bool relative) const
    {
        if (!relative || !token) return {};
        if (index == -2) return Whole(token->m_end, this->m_end);
        if (index == -1) return Whole(token->m_skipBegin, token->m_begin);
        if (index == 0) return Whole(token->m_begin, token->m_end);
        throw CMV_Message("sub-expressions aren't accessible in LA buffer", EMessageKind::Message);
    }

    static Span Whole(Ptr first, Ptr second) { return Span{first, second, first != second}; }
    static int32_t CountOf(const Token* token)
    {
        return token && token->m_begin != token->m_end ? 1 : 0;
    }
    static int32_t IdOf(const Token* token)
    {
        return token && token->m_symbol ? token->m_symbol->id : -1;
    }
    static const symbol<C>* SymbolOf(const Token* token)
    {
        return token ? token->m_symbol : nullptr;
    }
    static const C* NameText(const symbol<C>* record) { return record ? record->name : nullptr; }
    static int32_t Len(const Token* token)
    {
        return token ? static_cast<int32_t>(token->m_end - token->m_begin) : 0;
    }

    int32_t m_position = -1;       // list index of the last accepted token; -1 none
    int32_t m_lastIdx = -1;        // list index of the last token; -1 none
    int32_t m_currentIdx = -1;     // list index of the current token; -1 none
    int32_t m_nextIdx = -1;        // list index of the next token; -1 none
    std::vector<int32_t> m_saved;  // position indexes saved when look-aheads began
    std::vector<Token> m_tokens;   // the list is m_tokens[m_head..], in input order
    std::size_t m_head = 0;        // records before it are dropped
    int32_t m_depth = 0;           // look-aheads the tokens are lent to
};

}  // namespace morva
