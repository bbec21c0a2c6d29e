// The project source format (".mvs"): a project written as plain text, and
// its reading into the whole project file that the engine reads.
//
// A source is a list of sections. A header line has the form
//   [kind NAME key="value" ...]
// (kind one of options, token, production, function, variable, table;
// `[options]` has no name); every other line is body text of the section
// above it. See tools/README.md for the format with a complete example.
// Invariants: bytes pass unchanged (any code page), except that line ends
// become LF and leading and trailing blank lines of a body are dropped; the
// file's maps are in byte order of their names and no name occurs twice in
// one map; every text fits the project file's string limit; every option
// is one the engine knows, with a value it takes. The file is complete only
// when `errors` is empty.
// Not a check of rule, token or code texts: the engine checks those when it
// compiles, where its errors get their positions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/mvp_writer.h"

// One fault of a source's structure.
struct SSourceError {
    int line = 0;      // counted from 1
    std::string text;  // one line, without the source's name
};

// Where a stored element's texts begin in the source, so that a position
// the engine reports inside such a text can be shown at its source line.
// Each text starts at column 1 of its first line (leading blank lines are
// not stored); a line of a stored text is a line of the source.
struct SSourcePlace {
    std::string kind;  // the section kind: "token", "production", "function", "variable", "table"
    std::string name;
    int headerLine = 0;  // the section header, which holds the attributes
    int textLine = 0;    // the first line of the text; 0 when it is empty
    int actionLine = 0;  // the first line of a token's action code; 0 when it has none
};

struct SProjectSource {
    SProjectFile file;                 // usable only when `errors` is empty
    std::vector<SSourceError> errors;  // in line order
    std::vector<SSourcePlace> places;  // one per stored element, in source order
};

// Reads the source `text`; the file is named `databaseName`, holds the
// engine's version record and an empty test-script map.
SProjectSource ReadProjectSource(std::string_view text, const std::string& databaseName);
