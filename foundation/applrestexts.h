// The message table of the application (class name "CApplrestexts").
//
// Progress and status texts of compiling and transforming, errors of project
// loading, preprocessing, backups and file access, and the two result texts
// handed to the host's file callbacks (36 and 37), ids 0 to `kTextCount` - 1
// in English and German. The ids are an interface: other subsystems and the
// help-context map refer to entries by number only. Every id has a text in
// both languages with the same markers in the same order; unused ids hold an
// empty text. Some texts are printf formats (46 has two "%s" for `format`).
// The one table object is owned by its static factory (see resstringfactory.h)
// and lives from static initialisation to library exit.
#pragma once

#include <string>

#include "foundation/resstringfactory.h"

class CApplrestexts : public CResTexts {
public:
    static constexpr const char* kClassName = "CApplrestexts";
    // Ids run from 0 to kTextCount - 1 in both languages.
    static constexpr int kTextCount = 63;

    CApplrestexts();
    CResTexts* GetTexts() override;
};

// The text of `id` with `first` and `second` in its markers; the plain text,
// markers left in place, when either pointer is null.
std::string GetApplTextWithParams(int id, const char* first, const char* second);
