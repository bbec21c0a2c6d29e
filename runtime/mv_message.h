// MINIMAL STAND-IN for the runtime's message family: only the few members
// that the parse-tree nodes and the XML document holder throw and their tests
// read. It is meant to be replaced as a whole by the full family (every
// class, the nine virtual operations, names, positions, exit messages).
//
// Invariants: the text is zero-terminated and holds at most
// `kMaxMessageLength` characters; a node label likewise.
// Ownership: a message owns nothing outside itself; it is thrown by value and
// caught by reference. It has no common base with the standard exceptions.
// Not for: anything beyond the constructors and readers declared here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace morva {

// Longest text a message keeps, in characters; the buffers hold one more.
inline constexpr std::size_t kMaxMessageLength = 255;

// Kinds used here: 0 plain message, 6 semantic error.
inline constexpr uint8_t kMessageKindPlain = 0;
inline constexpr uint8_t kMessageKindSemantic = 6;

class CMV_Message {
public:
    CMV_Message(const std::string& text, uint8_t kind) : m_kind(kind)
    {
        Store(m_text, text);
    }
    virtual ~CMV_Message() = default;

    virtual uint8_t GetKind() const { return m_kind; }
    const char* GetText() const { return m_text; }

    int32_t code = 0;  // meaning belongs to the sender

protected:
    // Copies at most `kMaxMessageLength` characters and terminates the buffer.
    static void Store(char (&buffer)[kMaxMessageLength + 1], const std::string& text)
    {
        std::size_t n = text.copy(buffer, kMaxMessageLength);
        buffer[n] = '\0';
    }

private:
    char m_text[kMaxMessageLength + 1];
    uint8_t m_kind;
};

class CMV_SemError : public CMV_Message {
public:
    CMV_SemError(const std::string& text, int32_t errorCode)
        : CMV_Message(text, kMessageKindSemantic)
    {
        code = errorCode;
    }
};

class CMV_NodeError : public CMV_SemError {
public:
    CMV_NodeError(const std::string& text, const std::string& nodeLabel, int32_t errorCode)
        : CMV_SemError(text, errorCode)
    {
        Store(m_nodeLabel, nodeLabel);
    }
    // Minimal narrowing: ASCII passes, anything else becomes '?'.
    CMV_NodeError(const std::string& text, const std::wstring& nodeLabel, int32_t errorCode)
        : CMV_SemError(text, errorCode)
    {
        std::string narrow;
        for (wchar_t c : nodeLabel) narrow += (c >= 0 && c < 0x80) ? static_cast<char>(c) : '?';
        Store(m_nodeLabel, narrow);
    }

private:
    char m_nodeLabel[kMaxMessageLength + 1];
};

}  // namespace morva
