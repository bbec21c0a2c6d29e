// The interpreter's message table (class name "CRestextscpp").
//
// Texts of the interpreter errors (`itp::CICppError`), ids 0 to
// `kTextCount` - 1 in English and German. The ids are an interface shared
// with the interpreter plug-in, which raises most of them, and with the
// help-context map (kind 3): an entry is never renumbered. Every id has a text
// in both languages with the same "%s" markers in the same order; ids 6 and 11
// and the unused ids hold an empty text.
// The one table object is owned by its static factory (see
// foundation/resstringfactory.h) and lives from static initialisation to
// library exit. Texts are Windows-1252 bytes.
// Not for building messages: see `itp::GetICppErrorString`.
#pragma once

#include <cstdint>

#include "foundation/resstringfactory.h"

class CRestextscpp : public CResTexts {
public:
    static constexpr const char* kClassName = "CRestextscpp";
    // Ids run from 0 to kTextCount - 1 in both languages.
    static constexpr int kTextCount = 103;

    CRestextscpp();
    CResTexts* GetTexts() override;
};

// The ids the engine itself raises.
namespace restextscpp {
inline constexpr int32_t kCannotConvert = 18;             // from type, to type
inline constexpr int32_t kIncompatibleReturns = 19;       // first type, second type
inline constexpr int32_t kOperatorOnOperands = 22;        // operator, type; other type appended
inline constexpr int32_t kOperatorOnValue = 25;           // operation, type
inline constexpr int32_t kMstrfunParameter = 29;          // no parameters
inline constexpr int32_t kCannotWriteToOut = 35;          // type
inline constexpr int32_t kRedeclaration = 45;             // name
inline constexpr int32_t kTypeCheckImpossible = 55;       // no parameters
inline constexpr int32_t kUnknownMember = 60;             // type "::" member
inline constexpr int32_t kValueHasNoParameters = 69;      // no parameters
inline constexpr int32_t kWrongArgumentCount = 72;        // callee name
inline constexpr int32_t kReferenceRequired = 77;         // no parameters
inline constexpr int32_t kWrongInterpreterVersion = 102;  // found version
}  // namespace restextscpp
