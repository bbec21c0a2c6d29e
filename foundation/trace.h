// Trace and error log, and the catch-log-rethrow convention. Every method of
// the engine's own classes runs its body through `Traced`:
//     int CFoo::Bar(int x)
//     {
//         return Traced("CFoo::Bar", trace::kMethod, [&] { ...body... });
//     }
// A trace line is written only when the method's level is strictly above
// `TraceLevel`; with tracing off this costs one integer comparison and builds
// no text. An exception leaving the body is logged with the method's name
// (when error logging is on) and rethrown unchanged: the caller receives the
// very same object. Free functions are named "file: function"; overloads carry
// a short parameter hint ("CCoData::Register(CProduction*"). The names are
// fixed texts that logs are read and compared by, odd blanks and cut-off
// hints included ("utlcvt : is_utf8 ", "CFileSystem::CFileSystem(const
// std::string& str, bool"): never tidy, re-space or complete them. The parser
// runtime templates are not traced. The log state is process-wide and
// unguarded (the engine runs on its caller's thread only); nothing in the
// engine changes it, tests may.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace trace {
inline constexpr int32_t kAccessor = 10;  // the smallest accessors
inline constexpr int32_t kQuery = 20;     // frequent queries
inline constexpr int32_t kStep = 30;      // graph building, steps, token registration
inline constexpr int32_t kMethod = 50;    // ordinary methods
inline constexpr int32_t kTopLevel = 70;  // a few top-level selections
inline constexpr int32_t kAlways = 999;   // reports that are written even with tracing off
}  // namespace trace

// Trace lines are written for entries whose level is strictly greater. Start value 100.
extern int32_t TraceLevel;
// Error lines are written only while true. Start value false.
extern bool ErrorLogEnabled;
// True: lines are appended to "error.log" in the current folder; false: to `LogLines`.
extern bool LogToFile;
// Lines kept in memory while `LogToFile` is false, one entry per line (with its line feed).
extern std::vector<std::string> LogLines;
// When not empty, written as a line of its own before the first line of the process.
extern std::string LogHeader;
// True until the first line of the process has been written.
extern bool FirstLogLine;

// Writes a trace line when `level` > `TraceLevel`. A null text is written as "<NULL>".
void TraceEnter(const char* name, const char* extra, int32_t level);

// Writes an error line when error logging is on; an empty detail is left out.
void LogError(const char* name, const char* extra, const std::string& detail);

// The detail logged for an exception that is no standard exception.
const std::string& UnknownErrorText();

// The shared line writer. kind 0 writes a trace line, 1 an error line;
// `indentation` and `detail` may be null (absent).
void WriteLogLine(int kind, const char* indentation, const char* name, const char* extra,
                  const char* detail);

// Runs `body` as a traced method named `name` with the given trace level.
template <typename Body>
decltype(auto) Traced(const char* name, int32_t level, Body&& body)
{
    if (level > TraceLevel) TraceEnter(name, "", level);
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& e) {
        LogError(name, "", e.what());
        throw;
    } catch (...) {
        LogError(name, "", UnknownErrorText());
        throw;
    }
}
