/*
 * Builds the runtime's messages, errors and exit requests and answers what they hold. Each
 * constructor, directly or by delegation, ends in the seven-argument `CMV_Message` one, which
 * stores the kind its subclass chose and cuts the text into the object's own buffer. Names are
 * kept as bare pointers and replaced by a fixed text only when read while null. Node errors and
 * exits fill a second buffer of their own, by the same cutting rule, once their base is built.
 */
#include "runtime/message.h"

#include <algorithm>
#include <cstring>

#include "foundation/utltext.h"

namespace morva {
namespace {

// The name getters hand out pointers to these two fallback texts; being static, they stay valid
// after the message is gone.
const char kUnknownSymbol[] = "unknown symbol";
const char kUnknownProduction[] = "unknown production";
const char kExitText[] = "exit";

// Up to the text's first zero character, at most kMaxMessageLength characters.
void CopyText(char (&buffer)[kMessageBufferSize], const std::string& text)
{
    // The bound leaves room for the terminating zero: of a 300-character text 255 are copied and
    // the zero goes to index 255, the buffer's last. An empty text copies nothing and leaves just
    // the zero.
    const std::size_t length = strnlen(text.c_str(), kMaxMessageLength);
    std::memcpy(buffer, text.c_str(), length);
    buffer[length] = '\0';
}

}  // namespace

CMV_Message::CMV_Message(const std::string& text, EMessageKind kind)
    : CMV_Message(text, 0, 0, nullptr, nullptr, kind, 0)
{}

CMV_Message::CMV_Message(const std::string& text, int32_t start, int32_t end,
                         // Production then symbol, as the message reads.
                         // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
                         const char* productionName, const char* symbolName, EMessageKind kind,
                         int32_t code)
    : m_symbolName(symbolName),
      m_productionName(productionName),
      m_kind(kind),
      m_code(code),
      m_start(start),
      m_end(end)
{
    CopyText(m_text, text);
}

CMV_Message::~CMV_Message() = default;
EMessageKind CMV_Message::GetKind() const { return m_kind; }
int32_t CMV_Message::GetStartPos() const { return m_start; }
int32_t CMV_Message::GetEndPos() const { return m_end; }
// Stores the pointer without copying the name, so the caller's text must stay alive; null brings
// the fallback back.
void CMV_Message::SetSymbolName(const char* name) { m_symbolName = name; }
const char* CMV_Message::GetSymbolName() const
{
    // Only null counts as missing: an empty name is returned as it is.
    return m_symbolName ? m_symbolName : kUnknownSymbol;
}
void CMV_Message::SetProductionName(const char* name) { m_productionName = name; }
const char* CMV_Message::GetProductionName() const
{
    return m_productionName ? m_productionName : kUnknownProduction;
}
void CMV_Message::SetEndPos(int32_t end) { m_end = end; }

CMV_Warning::CMV_Warning(const std::string& text, int32_t start, int32_t end,
                         const char* productionName, const char* symbolName, int32_t code)
    : CMV_Message(text, start, end, productionName, symbolName, EMessageKind::Warning, code)
{}
CMV_Warning::~CMV_Warning() = default;

CMV_Error::CMV_Error(const std::string& text, int32_t start, int32_t end,
                     const char* productionName, const char* symbolName, int32_t code)
    : CMV_Message(text, start, end, productionName, symbolName, EMessageKind::Error, code)
{}
CMV_Error::~CMV_Error() = default;

CMV_ParseError::CMV_ParseError(const std::string& text, int32_t start, int32_t end,
                               const char* productionName, const char* symbolName, int32_t code)
    : CMV_Message(text, start, end, productionName, symbolName, EMessageKind::ParseError, code)
{}
CMV_ParseError::~CMV_ParseError() = default;
CMV_ErrorExpected::~CMV_ErrorExpected() = default;
CMV_ErrorUnexpected::~CMV_ErrorUnexpected() = default;
CMV_ErrorStandstill::~CMV_ErrorStandstill() = default;
CMV_ErrorIncomplete::~CMV_ErrorIncomplete() = default;

CMV_SemError::CMV_SemError(const std::string& text, int32_t code) : CMV_SemError(text, 0, 0, code)
{}
// Passes no names, so both getters answer with their fallbacks until a handler that knows the
// symbol or production sets them.
CMV_SemError::CMV_SemError(const std::string& text, int32_t start, int32_t end, int32_t code)
    : CMV_Message(text, start, end, nullptr, nullptr, EMessageKind::SemError, code)
{}
CMV_SemError::~CMV_SemError() = default;

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): text then label, as the message reads
CMV_NodeError::CMV_NodeError(const std::string& text, const std::string& nodeLabel, int32_t code)
    : CMV_SemError(text, code)
{
    CopyText(m_nodeLabel, nodeLabel);
}

CMV_NodeError::CMV_NodeError(const std::string& text, const std::wstring& nodeLabel, int32_t code)
    : CMV_SemError(text, code)
{
    std::string narrow;
    narrow.reserve(std::min(nodeLabel.size(), kMaxMessageLength));
    for (wchar_t c : nodeLabel) {
        // Ends at the first zero, where `CopyText` would cut anyway, or at 255 characters, so the
        // rest of a very long label is never converted.
        if (c == L'\0' || narrow.size() == kMaxMessageLength) break;
        narrow += utl::WideToAnsi(c);
    }
    CopyText(m_nodeLabel, narrow);
}
CMV_NodeError::~CMV_NodeError() = default;

CMV_Exit::CMV_Exit(const std::string& exitText, bool success)
    : CMV_Exit(exitText, success, 0, 0, nullptr, nullptr, 0)
{}

CMV_Exit::CMV_Exit(const std::string& exitText, bool success, int32_t start, int32_t end,
                   const char* productionName, const char* symbolName, int32_t code)
    : CMV_Message(kExitText, start, end, productionName, symbolName,
                  success ? EMessageKind::ExitOk : EMessageKind::ExitFailed, code),
      m_success(success)
{
    CopyText(m_exitText, exitText);
}
CMV_Exit::~CMV_Exit() = default;
// Points into this object, so it is valid only as long as the exit itself. The symbol name given
// to the constructor or to `SetSymbolName` does not show here, and an empty exit text gives an
// empty string, not the fallback. A copy made as a plain `CMV_Message` loses the exit text and
// answers with the stored symbol name instead.
const char* CMV_Exit::GetSymbolName() const { return m_exitText; }

}  // namespace morva
