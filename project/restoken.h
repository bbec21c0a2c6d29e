// The message table of tokens and regular expressions (class name "CRestoken").
//
// Texts of token errors (the detail and prefix ids of `CMVTokenError`), of
// the scanner information lines and of the regular-expression computation,
// ids 0 to `kTextCount` - 1 in English and German. The ids are an interface:
// `IDSfromCode`, the scanner builders and the help-context map refer to
// entries by number only, so an entry is never renumbered. Every id has a
// text in both languages with the same "%s" markers; unused ids hold an empty
// text. The one table object is owned by its static factory (see
// foundation/resstringfactory.h) and lives from static initialisation to
// library exit. Diagnostics made from these ids take their help page from
// the token kind of the help-context map (`kHlpCtxKind`).
#pragma once

#include "foundation/ids_hlpctx_map.h"
#include "foundation/resstringfactory.h"

class CRestoken : public CResTexts {
public:
    static constexpr const char* kClassName = "CRestoken";
    // Ids run from 0 to kTextCount - 1 in both languages.
    static constexpr int kTextCount = 76;
    // The help-context kind of a diagnostic that carries one of these ids.
    static constexpr EHlpCtxKind kHlpCtxKind = EHlpCtxKind::Token;

    CRestoken();
    CResTexts* GetTexts() override;
};
