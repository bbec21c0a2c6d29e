// The token buffer interface and the input range it shares by both kinds.
//
// A token buffer holds the input of one parse state and the tokens around the
// parse position: the last accepted token, the current token (scanned, not yet
// accepted) and the token after it. It answers every question about their
// texts, offsets, symbols and sub-expressions, accepts tokens and counts lines
// and columns up to the end of the last token.
// Invariants: begin <= line cursor <= LastEnd <= end; the cursor only moves
// forward through `CountLines`, and `SetInput` / `SetPosition` put it and all
// token positions at one place. Offsets count characters from the input begin.
// Ownership: the input belongs to the caller and outlives the buffer, except a
// text handed to `SetText`, which the buffer copies and owns. The parse state
// owns exactly one buffer. Kinds: `CMV_BufferLL1ex` (bufferll1ex.h) for
// ordinary parsing, `CMV_BufferAll` (bufferall.h) for replayed look-aheads.
// Not a scanner: it only stores what the parse state's scan found.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/match.h"

namespace morva {

// The virtual operations keep their order: the interpreter plug-in reaches a
// buffer only through the parse state, but both libraries share the layout.
template <class C>
class CMV_BufferAbs {
public:
    using Ptr = const C*;  // a place in the input
    using String = std::basic_string<C>;

    CMV_BufferAbs() = default;
    CMV_BufferAbs(const CMV_BufferAbs&) = delete;
    CMV_BufferAbs& operator=(const CMV_BufferAbs&) = delete;

    virtual ~CMV_BufferAbs() = default;
    // Start and end of a look-ahead: only the look-ahead buffer lends its tokens.
    virtual void LendTokens(CMV_BufferAbs& /*other*/) {}
    virtual void TakeBackTokens(CMV_BufferAbs& /*other*/) {}
    virtual bool Accept() = 0;
    virtual bool AcceptSkip(int32_t skipNumber) = 0;
    virtual void SetInput(Ptr begin, Ptr position, Ptr end) = 0;
    virtual void SetText(const String& text) = 0;
    virtual void SetPosition(int32_t offset) = 0;
    virtual int32_t StoreMatch(CMV_Match<C>& match) = 0;
    virtual int32_t SubExpressionCount() = 0;
    virtual int32_t NextSubExpressionCount() = 0;
    virtual bool IsMatched(int32_t index, bool relative) = 0;
    virtual bool NextIsMatched(int32_t index, bool relative) = 0;
    virtual String SubTextOf(int32_t index) = 0;
    virtual int32_t SubLength(int32_t index, bool relative) = 0;
    virtual int32_t NextSubLength(int32_t index, bool relative) = 0;
    virtual String SubText(int32_t index, bool relative) = 0;
    virtual String NextSubText(int32_t index, bool relative) = 0;
    virtual String TokenText() = 0;
    virtual String NextTokenText() = 0;
    virtual String TextFrom(int32_t offset) = 0;
    virtual String TextBetween(int32_t from, int32_t to) = 0;
    virtual String CopyText() = 0;
    virtual String NextCopyText() = 0;
    virtual bool HasCurrent() = 0;
    virtual int32_t CurrentId() = 0;
    virtual int32_t LastSymbolId() = 0;
    virtual int32_t CurrentSymbolId() = 0;
    virtual int32_t NextSymbolId() = 0;
    virtual bool SymbolChanged() = 0;
    virtual const symbol<C>* LastSymbol() = 0;
    virtual const symbol<C>* CurrentSymbol() = 0;
    virtual const symbol<C>* NextSymbol() = 0;
    virtual int32_t Line() = 0;
    virtual int32_t Col() = 0;
    virtual int32_t Position() = 0;
    virtual int32_t LastSkipPosition() = 0;
    virtual int32_t LastPosition() = 0;
    virtual int32_t NextPosition() = 0;
    virtual int32_t AfterNextPosition() = 0;
    virtual int32_t NextEndPosition() = 0;
    virtual bool IsLastAtEnd() = 0;
    virtual void SetBegin(const Ptr& begin) = 0;
    virtual void SetEnd(const Ptr& end) = 0;
    virtual Ptr End() = 0;
    virtual Ptr Begin() = 0;
    virtual Ptr LastSkipBegin() = 0;
    virtual Ptr LastBegin() = 0;
    virtual Ptr LastEnd() = 0;
    virtual int32_t NextLen() = 0;
    virtual int32_t LastLen() = 0;
    virtual int32_t AfterNextLen() = 0;
    virtual Ptr NextSkipBegin() = 0;
    virtual Ptr NextBegin() = 0;
    virtual Ptr NextEnd() = 0;
    virtual Ptr AfterNextBegin() = 0;
    virtual bool AtEnd() = 0;
    virtual String LastSymbolName() = 0;
    virtual String NextSymbolName() = 0;
    virtual String AfterNextSymbolName() = 0;
    virtual const C* LastSymbolNameText() = 0;
    virtual const C* NextSymbolNameText() = 0;
    virtual const C* AfterNextSymbolNameText() = 0;
    virtual const C* LastSymbolLiteral() = 0;
    virtual const C* NextSymbolLiteral() = 0;
    virtual void CountLines() = 0;
    virtual const CMV_Token<C>* LastToken() { return nullptr; }
    virtual const CMV_Token<C>* CurrentToken() { return nullptr; }
    virtual const CMV_Token<C>* NextToken() { return nullptr; }
};

// The input range, its own copy of a text and the line counting, shared by
// both kinds. Everything about tokens is the kinds' business.
template <class C>
class CMV_BufferBase : public CMV_BufferAbs<C> {
public:
    using typename CMV_BufferAbs<C>::Ptr;
    using typename CMV_BufferAbs<C>::String;

    void SetInput(Ptr begin, Ptr position, Ptr end) override
    {
        m_begin = begin;
        m_cursor = position;
        m_end = end;
        m_line = 0;
        m_column = 0;
    }

    void SetText(const String& text) override
    {
        m_text = text;
        SetInput(m_text.data(), m_text.data(), m_text.data() + m_text.size());
    }

    // Moves the cursor only; the counts go on from the new place unchanged.
    // An offset beyond the input, or a negative one, is the input end.
    void SetPosition(int32_t offset) override { m_cursor = At(offset); }

    int32_t Line() override { return m_line + 1; }
    int32_t Col() override { return m_column + 1; }

    String TextFrom(int32_t offset) override
    {
        const auto lastEnd = static_cast<uint32_t>(this->Position());
        if (static_cast<uint32_t>(offset) >= lastEnd) return String();
        return String(m_begin + offset, this->LastEnd());
    }

    // A negative `from` would point before the input: it gives an empty text.
    String TextBetween(int32_t from, int32_t to) override
    {
        if (from < 0 || from >= to || from >= Length()) return String();
        const int32_t stop = to < Length() ? to : Length();
        return String(m_begin + from, m_begin + stop);
    }

    void SetBegin(const Ptr& begin) override { m_begin = begin; }
    void SetEnd(const Ptr& end) override { m_end = end; }
    Ptr End() override { return m_end; }
    Ptr Begin() override { return m_begin; }

    int32_t Position() override { return Offset(this->LastEnd()); }
    int32_t LastSkipPosition() override { return Offset(this->LastSkipBegin()); }
    int32_t LastPosition() override { return Offset(this->LastBegin()); }
    int32_t NextPosition() override { return Offset(this->NextBegin()); }
    int32_t AfterNextPosition() override { return Offset(this->AfterNextBegin()); }
    int32_t NextEndPosition() override { return Offset(this->NextEnd()); }
    bool IsLastAtEnd() override { return this->LastEnd() == m_end; }
    bool AtEnd() override { return this->LastBegin() == m_end; }

    // A line feed starts a new line; a carriage return counts as nothing.
    void CountLines() override
    {
        const Ptr target = this->LastEnd();
        for (; m_cursor < target; ++m_cursor) {
            if (*m_cursor == C('\n')) {
                ++m_line;
                m_column = 0;
            } else if (*m_cursor != C('\r')) {
                ++m_column;
            }
        }
    }

protected:
    int32_t Offset(Ptr position) const { return static_cast<int32_t>(position - m_begin); }
    int32_t Length() const { return static_cast<int32_t>(m_end - m_begin); }
    // The place of an offset; not below the length (or negative): the end.
    Ptr At(int32_t offset) const
    {
        return static_cast<uint32_t>(offset) < static_cast<uint32_t>(Length()) ? m_begin + offset
                                                                               : m_end;
    }
    static String Text(Ptr from, Ptr to) { return from < to ? String(from, to) : String(); }
    static String NameOf(const symbol<C>* record)
    {
        return record && record->name ? String(record->name) : String();
    }

    String m_text;           // own copy of a text given to SetText
    Ptr m_begin = nullptr;   // first character of the input
    Ptr m_cursor = nullptr;  // lines and columns are counted up to here
    Ptr m_end = nullptr;     // one past the last character of the input
    int32_t m_line = 0;      // line feeds passed, counted from 0
    int32_t m_column = 0;    // characters since the last line feed, counted from 0
};

}  // namespace morva
