// The packer's command line: `morvane-pack SOURCE [-o OUTPUT]` turns a
// project source into the project file that the engine reads.
//
// Exit codes: 0 packed, 1 a source error or a file that cannot be read or
// written, 2 wrong usage. Every error is one line on the error stream:
// "SOURCE:LINE: text" for a fault of the source, "PATH: text" for a file
// that cannot be read or written, "morvane-pack: text (usage: ...)" for
// wrong usage. Nothing is printed on success; `--help` (`-h`) and
// `--version` print their text on the output stream and exit with 0.
// Invariants: the output is written only from a source without errors and
// only as a whole (tools/atomicfile.h); the source is never overwritten.
// Not a compiler: the texts of rules, tokens and code are checked by the
// engine when it compiles.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

enum class EPackResult {
    Packed = 0,      // the output holds the packed project
    Failed = 1,      // a source error, or a file could not be read or written
    WrongUsage = 2,  // the arguments do not fit the usage line
};

// Runs the packer on the arguments after the program name; errors go to `err`.
EPackResult RunPacker(const std::vector<std::string>& arguments, std::ostream& err,
                      std::ostream& out);
// As above, `--help` and `--version` printed on standard output.
EPackResult RunPacker(const std::vector<std::string>& arguments, std::ostream& err);
