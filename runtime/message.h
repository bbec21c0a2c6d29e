// The runtime's message family: plain messages, warnings, errors, parse
// errors, semantic errors and the exit requests of a rule.
//
// A message is a small value: its text lives in a fixed buffer of
// `kMessageBufferSize` characters (at most `kMaxMessageLength` kept, always
// zero-terminated), so copying one never allocates and a copy thrown by value
// or recorded in a plug-in's message list keeps the whole (cut) text.
// The symbol and production names are borrowed pointers: the texts belong to
// a generated parser or to the parse state's name callbacks, and a message
// must not outlive them. The same objects are thrown (by value, caught by
// reference) and recorded (as plain `CMV_Message` copies; the kind still
// tells what they were). No standard exceptions: `std::exception` misses them.
// The interpreter plug-in derives its own error from `CMV_SemError`, so the
// order of the virtual operations is part of the interface between libraries.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/export.h"

namespace morva {

// What a message reports; the numbers are stored in the message and handed
// to hosts unchanged.
enum class EMessageKind : uint8_t {
    Message = 0,     // plain message
    ExitOk = 1,      // a rule asked to end the parse successfully (CMV_Exit)
    ExitFailed = 2,  // a rule asked to end the parse with failure (CMV_Exit)
    Warning = 3,     // CMV_Warning
    Error = 4,       // CMV_Error
    ParseError = 5,  // CMV_ParseError and its four subclasses
    SemError = 6,    // CMV_SemError, CMV_NodeError, the interpreter's error
};

// Size of every text buffer of the family, terminating zero included.
inline constexpr std::size_t kMessageBufferSize = 256;
// The longest text a buffer keeps.
inline constexpr std::size_t kMaxMessageLength = kMessageBufferSize - 1;

class KIV_EXPORT CMV_Message {
public:
    CMV_Message(const std::string& text, EMessageKind kind);
    CMV_Message(const std::string& text, int32_t start, int32_t end, const char* productionName,
                const char* symbolName, EMessageKind kind, int32_t code);
    CMV_Message(const CMV_Message&) = default;
    CMV_Message& operator=(const CMV_Message&) = default;

    // The virtual operations, in the order the interpreter plug-in relies on.
    virtual ~CMV_Message();
    virtual EMessageKind GetKind() const;
    virtual int32_t GetStartPos() const;
    virtual int32_t GetEndPos() const;
    virtual void SetSymbolName(const char* name);
    // The symbol name, or "unknown symbol" when none was given.
    virtual const char* GetSymbolName() const;
    virtual void SetProductionName(const char* name);
    // The production name, or "unknown production" when none was given.
    virtual const char* GetProductionName() const;
    virtual void SetEndPos(int32_t end);

    const char* GetText() const { return m_text; }

protected:
    char m_text[kMessageBufferSize];  // zero-terminated, at most kMaxMessageLength characters
    const char* m_symbolName;         // borrowed, may be null
    const char* m_productionName;     // borrowed, may be null
    EMessageKind m_kind;

public:
    int32_t m_code;  // meaning belongs to the sender: 0 thrown / 5 recorded parse error, message
                     // id, ...

protected:
    int32_t m_start;  // character offset where the reported text begins
    int32_t m_end;    // character offset where the reported text ends
};

class KIV_EXPORT CMV_Warning : public CMV_Message {
public:
    CMV_Warning(const std::string& text, int32_t start, int32_t end, const char* productionName,
                const char* symbolName, int32_t code);
    CMV_Warning(const CMV_Warning&) = default;
    ~CMV_Warning() override;
};

class KIV_EXPORT CMV_Error : public CMV_Message {
public:
    CMV_Error(const std::string& text, int32_t start, int32_t end, const char* productionName,
              const char* symbolName, int32_t code);
    CMV_Error(const CMV_Error&) = default;
    ~CMV_Error() override;
};

class KIV_EXPORT CMV_ParseError : public CMV_Message {
public:
    CMV_ParseError(const std::string& text, int32_t start, int32_t end, const char* productionName,
                   const char* symbolName, int32_t code);
    CMV_ParseError(const CMV_ParseError&) = default;
    ~CMV_ParseError() override;
};

// The four parse-error situations, distinct only so that a handler can catch
// one of them by type.
class KIV_EXPORT CMV_ErrorExpected : public CMV_ParseError {
public:
    using CMV_ParseError::CMV_ParseError;
    CMV_ErrorExpected(const CMV_ErrorExpected&) = default;
    ~CMV_ErrorExpected() override;
};

class KIV_EXPORT CMV_ErrorUnexpected : public CMV_ParseError {
public:
    using CMV_ParseError::CMV_ParseError;
    CMV_ErrorUnexpected(const CMV_ErrorUnexpected&) = default;
    ~CMV_ErrorUnexpected() override;
};

class KIV_EXPORT CMV_ErrorStandstill : public CMV_ParseError {
public:
    using CMV_ParseError::CMV_ParseError;
    CMV_ErrorStandstill(const CMV_ErrorStandstill&) = default;
    ~CMV_ErrorStandstill() override;
};

class KIV_EXPORT CMV_ErrorIncomplete : public CMV_ParseError {
public:
    using CMV_ParseError::CMV_ParseError;
    CMV_ErrorIncomplete(const CMV_ErrorIncomplete&) = default;
    ~CMV_ErrorIncomplete() override;
};

class KIV_EXPORT CMV_SemError : public CMV_Message {
public:
    CMV_SemError(const std::string& text, int32_t code);
    CMV_SemError(const std::string& text, int32_t start, int32_t end, int32_t code);
    CMV_SemError(const CMV_SemError&) = default;
    ~CMV_SemError() override;
};

// A semantic error raised by a parse-tree node; carries the node's label.
class KIV_EXPORT CMV_NodeError : public CMV_SemError {
public:
    CMV_NodeError(const std::string& text, const std::string& nodeLabel, int32_t code);
    // Wide labels are narrowed to Windows-1252; a character that code page
    // cannot hold becomes '?'.
    CMV_NodeError(const std::string& text, const std::wstring& nodeLabel, int32_t code);
    // A copy keeps every field, the code included.
    CMV_NodeError(const CMV_NodeError&) = default;
    ~CMV_NodeError() override;

    const char* GetNodeLabel() const { return m_nodeLabel; }

protected:
    char m_nodeLabel[kMessageBufferSize];  // zero-terminated, at most kMaxMessageLength characters
};

// A rule's request to end the parse; its message text is "exit" and its own
// exit text stands in the place of the symbol name.
class KIV_EXPORT CMV_Exit : public CMV_Message {
public:
    CMV_Exit(const std::string& exitText, bool success);
    CMV_Exit(const std::string& exitText, bool success, int32_t start, int32_t end,
             const char* productionName, const char* symbolName, int32_t code);
    CMV_Exit(const CMV_Exit&) = default;
    ~CMV_Exit() override;

    // The exit text.
    const char* GetSymbolName() const override;
    bool GetSuccess() const { return m_success; }

protected:
    char m_exitText[kMessageBufferSize];  // zero-terminated, at most kMaxMessageLength characters
    bool m_success;
};

}  // namespace morva
