// The message table of the grammar diagnostics (class name "CMverrortexts").
//
// Texts the notation parsers, the production graph, the grammar analysis and
// the transformation engine put into diagnostics and parse errors, ids 0 to
// `kTextCount` - 1 in English and German. The ids are an interface: other
// subsystems and the help-context map refer to entries by number only, so an
// entry is never renumbered. Every id has a text in both languages with the
// same "%s" markers in the same order; unused ids hold an empty text.
// The one table object is owned by its static factory (see resstringfactory.h)
// and lives from static initialisation to library exit.
// Not for formatting with printf markers: see the shorthand functions below.
#pragma once

#include <string>

#include "foundation/resstringfactory.h"

class CMverrortexts : public CResTexts {
public:
    static constexpr const char* kClassName = "CMverrortexts";
    // Ids run from 0 to kTextCount - 1 in both languages.
    static constexpr int kTextCount = 129;

    CMverrortexts();
    CResTexts* GetTexts() override;
};

// The text of `id` with `param` in its marker; the plain text, "%s" left in
// place, when `param` is null or empty.
std::string GetErrorTextWithParam(int id, const char* param);

// The text of `id` with `first` and `second` in its markers (empty texts fill
// a marker with nothing); the plain text when either pointer is null.
std::string GetErrorTextWithParams(int id, const char* first, const char* second);

// A parse-error text: both markers filled when `second` is not empty; else
// only `first` when that is not empty; else the plain text.
std::string GetParseErrorString(int id, const std::string& first, const std::string& second);
