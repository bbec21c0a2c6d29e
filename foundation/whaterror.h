// The engine's exception classes.
//
// `CWhatError` ends the current operation with one message text; the others
// refine it: a broken internal assumption, a type-check failure that carries
// a message id of the engine's table, and the user's request to stop.
// Every text is cut to its first `kMaxWhatLength` characters, so a message
// that reaches a host always fits the host's fixed buffers.
//
// Thrown by value, caught by reference, rethrown unchanged (`throw;`) by the
// catch-log-rethrow convention of foundation/trace.h.
// Faults in a user's grammar or script are diagnostics, not exceptions.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "foundation/export.h"

class KIV_EXPORT CWhatError : public std::runtime_error {
public:
    // The longest text `what()` gives back, in bytes.
    static constexpr std::size_t kMaxWhatLength = 255;

    explicit CWhatError(const std::string& text);
    CWhatError(const CWhatError&) = default;
    CWhatError& operator=(const CWhatError&) = default;
    ~CWhatError() override;
};

// A broken internal assumption; the detail names the violated condition.
class KIV_EXPORT CWhatErrorInternal : public CWhatError {
public:
    explicit CWhatErrorInternal(const std::string& detail);
    CWhatErrorInternal(const CWhatErrorInternal&) = default;
    ~CWhatErrorInternal() override;
};

// Raised by the engine's type check; its catcher turns the engine text of
// `GetId()` into a diagnostic.
class KIV_EXPORT CWhatErrorSystem : public CWhatError {
public:
    CWhatErrorSystem(const std::string& text, int32_t id);
    CWhatErrorSystem(const CWhatErrorSystem&) = default;
    ~CWhatErrorSystem() override;

    int32_t GetId() const { return m_id; }

private:
    int32_t m_id;  // message id of the engine's message table
};

// The user stopped a compilation or a run. The text follows the current
// language at construction: "Benutzerabbruch" in German, else "User abort".
class KIV_EXPORT CUserAbort : public CWhatError {
public:
    CUserAbort();
    CUserAbort(const CUserAbort&) = default;
    ~CUserAbort() override;
};
