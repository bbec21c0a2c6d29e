// Test-only: switches the process-wide log state for one test and puts it
// back afterwards, so that a test can read the lines it caused.
//
// While it lives: the chosen trace level and error-log switch, lines kept in
// memory (never the file), no header, and an empty `LogLines`. The lines
// written before it are kept aside and restored with every other switch.
// One capture per scope; not copyable. Not for engine code.
#pragma once

#include <string>
#include <vector>

#include "foundation/trace.h"

class CLogCapture {
public:
    explicit CLogCapture(bool errorLog = true, int traceLevel = 100)
        : m_traceLevel(TraceLevel),
          m_errorLog(ErrorLogEnabled),
          m_toFile(LogToFile),
          m_lines(std::move(LogLines)),
          m_header(LogHeader),
          m_first(FirstLogLine)
    {
        TraceLevel = traceLevel;
        ErrorLogEnabled = errorLog;
        LogToFile = false;
        LogLines.clear();
        LogHeader.clear();
    }
    ~CLogCapture()
    {
        TraceLevel = m_traceLevel;
        ErrorLogEnabled = m_errorLog;
        LogToFile = m_toFile;
        LogLines = std::move(m_lines);
        LogHeader = m_header;
        FirstLogLine = m_first;
    }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return LogLines; }

private:
    int m_traceLevel;
    bool m_errorLog;
    bool m_toFile;
    std::vector<std::string> m_lines;
    std::string m_header;
    bool m_first;
};
