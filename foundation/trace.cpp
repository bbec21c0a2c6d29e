#include "foundation/trace.h"

#include <algorithm>
#include <ctime>
#include <fstream>

int32_t TraceLevel = 100;
bool ErrorLogEnabled = false;
bool LogToFile = false;
std::vector<std::string> LogLines;
std::string LogHeader;
bool FirstLogLine = true;

namespace {
constexpr int32_t kIndentCeiling = 100;       // levels at or above it are not indented
constexpr int32_t kLevelsPerIndentStep = 10;  // each step below the ceiling ...
constexpr int kBlanksPerIndentStep = 2;       // ... indents by two blanks
constexpr const char* kLogFileName = "error.log";
constexpr std::size_t kTimeStampCapacity = 80;  // bytes, the terminating zero included

const char* OrNull(const char* text) { return text ? text : "<NULL>"; }

std::string TimeStamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[kTimeStampCapacity];
    std::size_t n = std::strftime(buffer, sizeof buffer, "%H:%M:%S %d.%m.%Y", &local);
    return std::string(buffer, n);
}
}  // namespace

const std::string& UnknownErrorText()
{
    static const std::string text = ": unknown error";
    return text;
}

void TraceEnter(const char* name, const char* extra, int32_t level)
{
    if (level <= TraceLevel) return;
    int32_t steps = (kIndentCeiling - std::min(level, kIndentCeiling)) / kLevelsPerIndentStep;
    std::string indentation(static_cast<std::size_t>(steps * kBlanksPerIndentStep), ' ');
    WriteLogLine(0, indentation.c_str(), name, extra, nullptr);
}

void LogError(const char* name, const char* extra, const std::string& detail)
{
    if (!ErrorLogEnabled) return;
    WriteLogLine(1, nullptr, name, extra, detail.empty() ? nullptr : detail.c_str());
}

// The parts in the order the log line shows them.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void WriteLogLine(int kind, const char* indentation, const char* name, const char* extra,
                  const char* detail)
{
    std::string line = kind == 0 ? "trace " : kind == 1 ? "error " : "";
    if (FirstLogLine) tzset();
    line += TimeStamp();
    line += ": ";
    if (indentation) line += indentation;
    line += OrNull(name);
    line += ' ';
    line += OrNull(extra);
    if (detail) {
        line += ' ';
        line += detail;
    }
    line += '\n';

    const bool writeHeader = FirstLogLine && !LogHeader.empty();
    FirstLogLine = false;
    if (LogToFile) {
        // A log that cannot be written loses the line silently: logging must
        // never turn into a failure of the operation being logged.
        std::ofstream file(kLogFileName, std::ios::app);
        if (!file) return;
        if (writeHeader) file << LogHeader << '\n';
        file << line;
    } else {
        if (writeHeader) LogLines.push_back(LogHeader + '\n');
        LogLines.push_back(std::move(line));
    }
}
