// Temporary files that a signal must not leave behind.
//
// A run that replaces a file writes a temporary file beside it first. When a
// signal whose default action ends the process arrives while such a file
// exists, the file is removed and the signal then takes its default course.
// Only signals that still have their default action are taken over, and only
// while a registered file exists: a host that handles or ignores a signal
// itself keeps it (and stops its run as it likes, which removes the file the
// ordinary way).
// Thread-safe; the handler only unlinks, which is async-signal-safe. A fixed
// number of files can be registered at once; one beyond that is removed only
// the ordinary way.
#pragma once

#include <string>

namespace tempfiles {

// Registers `path` for its lifetime.
class CSignalCleanup {
public:
    explicit CSignalCleanup(const std::string& path);
    ~CSignalCleanup();
    CSignalCleanup(const CSignalCleanup&) = delete;
    CSignalCleanup& operator=(const CSignalCleanup&) = delete;

private:
    int m_slot;  // -1: not registered
};

}  // namespace tempfiles
