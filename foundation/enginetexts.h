// The message table of the run-time engine and the grammar analysis (class
// name "CEnginetexts").
//
// Parse-state reports, progress texts of the analysis steps and warnings about
// the token sets of inclusions and look-ahead productions, ids 0 to
// `kTextCount` - 1 in English and German. The ids are an interface: other
// subsystems refer to entries by number only. Every id has a text in both
// languages with the same markers in the same order. Two texts carry printf
// markers ("%u" in 11, "%f" in 31) that only `format` fills.
// The one table object is owned by its static factory (see resstringfactory.h)
// and lives from static initialisation to library exit.
#pragma once

#include <string>

#include "foundation/resstringfactory.h"

class CEnginetexts : public CResTexts {
public:
    static constexpr const char* kClassName = "CEnginetexts";
    // Ids run from 0 to kTextCount - 1 in both languages.
    static constexpr int kTextCount = 60;

    CEnginetexts();
    CResTexts* GetTexts() override;
};

// The text of `id` with `param` in its marker; the plain text, "%s" left in
// place, when `param` is null or empty.
std::string GetEngineTextWithParam(int id, const char* param);
