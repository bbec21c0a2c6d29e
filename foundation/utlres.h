// The message table of the file and path utilities (class name "CUtlres").
//
// Errors of file operations (copy, rename, delete, temporary files, path
// computations), ids 0 to `kTextCount` - 1 in English and German. The ids are
// an interface: the utilities refer to entries by number only. Every id has a
// text in both languages with the same "%s" markers in the same order.
// The one table object is owned by its static factory (see resstringfactory.h)
// and lives from static initialisation to library exit.
// Not for messages of the engine or the grammar: those have their own tables.
#pragma once

#include <string>

#include "foundation/resstringfactory.h"

class CUtlres : public CResTexts {
public:
    static constexpr const char* kClassName = "CUtlres";
    // Ids run from 0 to kTextCount - 1 in both languages.
    static constexpr int kTextCount = 23;

    CUtlres();
    CResTexts* GetTexts() override;
};

// The text of `id` with `first` and `second` in its markers; the plain text,
// markers left in place, when either pointer is null.
std::string GetUtlTextWithParams(int id, const char* first, const char* second);
