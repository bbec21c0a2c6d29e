// Interpreter errors: `itp::CICppError`, the function that raises one and the
// function that words its message.
//
// An interpreter error is a semantic error of the runtime's message family
// whose code is a message id of the interpreter's table `CRestextscpp`. Its
// start and end positions are script-text positions; every read through the
// virtual operations adds the position offset, so a catcher can move an error
// into the user's text without touching the stored positions. The field index
// names the element text that holds the code (2, the element's text, when
// raised). Thrown by value (both the engine and the interpreter plug-in raise
// it; the class is exported so that the two libraries catch the same type),
// caught by reference; it is no standard exception.
// Not for engine faults: those are `CWhatError`s.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/export.h"
#include "runtime/message.h"

namespace itp {

// The field index of an error raised in an element's text.
inline constexpr int32_t kElementTextField = 2;

class KIV_EXPORT CICppError : public morva::CMV_SemError {
public:
    // An error with `text` and message id `code` at `position` (start and end).
    CICppError(const std::string& text, int32_t code, int32_t position);
    CICppError(const CICppError&) = default;
    CICppError& operator=(const CICppError&) = default;
    ~CICppError() override;

    // The stored position plus the position offset.
    int32_t GetStartPos() const override;
    int32_t GetEndPos() const override;
    // Stores `end` as given; the offset is still added when it is read.
    void SetEndPos(int32_t end) override;

    // Moves the stored start position (the graph's type checks put the
    // node's position there).
    void SetStartPos(int32_t start) { m_start = start; }
    int32_t GetPositionOffset() const { return m_positionOffset; }
    void SetPositionOffset(int32_t offset) { m_positionOffset = offset; }
    int32_t GetFieldIndex() const { return m_fieldIndex; }
    void SetFieldIndex(int32_t field) { m_fieldIndex = field; }

    // The script function whose code raised the error while a run called
    // it: the function's element name and the error's positions in that
    // code. Empty when the error did not come out of a function's body.
    const std::string& GetFunctionName() const { return m_function; }
    int32_t GetFunctionStartPos() const { return m_functionStart; }
    int32_t GetFunctionEndPos() const { return m_functionEnd; }
    // Records the function `name` with the positions as they are now; the
    // innermost function keeps its record, an outer call changes nothing.
    void SetFunction(const std::string& name)
    {
        if (!m_function.empty()) return;
        m_function = name;
        m_functionStart = GetStartPos();
        m_functionEnd = GetEndPos();
    }

    // The production whose action raised the error while a run executed it,
    // and the error's span in that production's rule text; empty when the
    // error did not come out of an action. The innermost action keeps it.
    const std::string& GetActionProduction() const { return m_action; }
    int32_t GetActionStartPos() const { return m_actionStart; }
    int32_t GetActionEndPos() const { return m_actionEnd; }
    void SetAction(const std::string& production, int32_t start, int32_t end)
    {
        if (!m_action.empty()) return;
        m_action = production;
        m_actionStart = start;
        m_actionEnd = end;
    }

private:
    int32_t m_positionOffset;  // characters added to both positions when read
    int32_t m_fieldIndex;      // which text field of the element holds the code
    std::string m_function;    // the function that raised it; empty: none
    int32_t m_functionStart = 0;
    int32_t m_functionEnd = 0;
    std::string m_action;  // the production whose action raised it; empty: none
    int32_t m_actionStart = 0;
    int32_t m_actionEnd = 0;
};

// The message of `id`: its text in the current language with its markers
// filled (see the implementation for which parameters count), then
// `appended` when given.
KIV_EXPORT std::string GetICppErrorString(
    int32_t id, const std::string& first, const std::string& second,
    const std::optional<std::string>& appended = std::nullopt);

// Raises the interpreter error `id` at `position` with the message of
// `GetICppErrorString`.
[[noreturn]] KIV_EXPORT void ThrowICppError(
    int32_t id, int32_t position, const std::string& first, const std::string& second,
    const std::optional<std::string>& appended = std::nullopt);

}  // namespace itp
