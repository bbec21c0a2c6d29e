// The standard streams as a file run's source and target.
//
// A run from standard input or into standard output goes the road of a run
// from a file into a file: the engine maps its source and streams its output
// into its target as the run writes it, so that neither the input nor the
// output is ever held twice. The engine takes both by path:
// - Standard input that is a regular file not read yet is the source itself,
//   by the path /dev/stdin, and is mapped as any file is. Anything else (a
//   pipe, a terminal, a socket, a file read part way) is read once, from
//   where it stands, into an unnamed memory file, which then takes the place
//   of standard input and which the run maps by the same path: the bytes are
//   copied from the system once and never again, and a NUL byte is a byte
//   like any other. The input's bound (2 GiB, see foundation/boundedread.h)
//   holds.
// - Standard output is reached through a pipe that takes its place while
//   the run lasts: the run writes into it by the path /dev/stdout, and a
//   thread of the relay copies what arrives to standard output as it comes.
//   Standard output itself is never opened again by a path, which would
//   start a regular file afresh (losing what a shell wrote before, or the
//   appending of `>>`) and cannot open a socket; it is written as it stands,
//   at its own offset and in its own mode.
// (Where /dev has no such names, /proc/self/fd/0 and /proc/self/fd/1 serve.)
#pragma once

#include <optional>
#include <string>
#include <thread>

// Standard input as a file run's source. A memory file made of it stays
// standard input for the rest of the process.
class CStandardInputFile {
public:
    CStandardInputFile() = default;
    ~CStandardInputFile();
    CStandardInputFile(const CStandardInputFile&) = delete;
    CStandardInputFile& operator=(const CStandardInputFile&) = delete;

    // The path a run reads standard input by, or empty with the reason in
    // `error` (the system's reason, or that the input is too large for a run).
    std::optional<std::string> Open(std::string& error);

private:
    int m_fd = -1;  // the memory file while it is filled
};

// Standard output as a file run's target.
class CStandardOutputRelay {
public:
    CStandardOutputRelay() = default;
    ~CStandardOutputRelay();
    CStandardOutputRelay(const CStandardOutputRelay&) = delete;
    CStandardOutputRelay& operator=(const CStandardOutputRelay&) = delete;

    // The path a run writes standard output by, or empty with the system's
    // reason in `error`.
    std::optional<std::string> Open(std::string& error);
    // After the run has closed its target: puts standard output back and
    // waits until everything the run wrote has reached it. "" or the system's reason why standard
    // output failed (what came after the failure was dropped, so that the run
    // never waits for a reader).
    std::string Close();

private:
    int m_read = -1;    // the pipe's reading end
    int m_output = -1;  // standard output as it stood
    int m_error = 0;    // the errno value of the first failed write, set by the thread
    std::thread m_copier;
};

// Whether `word` names a standard stream in place of a file ("-").
bool NamesStandardStream(const std::string& word);
