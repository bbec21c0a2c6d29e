/*
 * Holds the message texts in English and German and hands them out by id. Each language has one
 * array, in which the position of a text is its id, and one small class that reads from it.
 * CUtlres gathers one object of each class under its language when it is constructed, and the
 * factory object at the end registers CUtlres. GetUtlTextWithParams then looks a text up through
 * that class and, where two values are given, fills them in.
 */
#include "foundation/utlres.h"

#include <cstddef>
#include <iterator>
#include <memory>

// Texts of the file and path utilities. The entry points are `CUtlres`,
// registered below, and `GetUtlTextWithParams`; the arrays are private.

namespace {

// Texts by id, Windows-1252 bytes; an unused id holds an empty text.
const char* const kUtlEnglish[] = {
    /*   0 */ "Unknown error",
    /*   1 */ "Invalid handle",
    /*   2 */ "The file or directory does not exist",
    /*   3 */ "Not enough memory",
    /*   4 */ "Access not allowed",
    /*   5 */ "Target ans source drive are not identically",
    /*   6 */ "Device not ready/does not exist",
    /*   7 */ "The name of the directory too long",
    /*   8 */ "Invalid path",
    /*   9 */ "Target file exists and shall not be overwritten",
    /*  10 */ "Source file doesn't exist",
    /*  11 */ "Can't make temporary file of target file (can't rename it)",
    /*  12 */ "Can't copy source to target",
    /*  13 */
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message, split to fit the line
    "Can't copy source to target and can't roll back temporary file to target file "
    "(can't rename i back)",
    /*  14 */ "Can't delete source file",
    /*  15 */ "Can't delete temporary copy of target file",
    /*  16 */ "Can't delete target file",
    /*  17 */ "Can't rename file",
    /*  18 */ "Target file exists",
    /*  19 */ "Cannot generate the absolute path from \"%s\" to \"%s\"",
    /*  20 */ "Cannot rename \"%s\" to \"%s\"",
    /*  21 */ "Cannot generate the relative path from \"%s\" to \"%s\"",
    /*  22 */
    "Can't create new temporary file!\nPossibly there already are more thy 99 "
    "temporary files in the folder.",
};

// Entries must keep the order of the English array, since only the position ties a text to its id.
// Ids 19 to 21 take their two values by position, so both languages name them in the same order.
// The literals are split after a byte such as \xFC because a hexadecimal escape swallows every hex
// digit that follows: unsplit, "\xFCberschrieben" would read the "b" as part of the number.
const char* const kUtlGerman[] = {
    /*   0 */ "Unbekannter Fehler",
    /*   1 */
    "Ung\xFC"
    "ltiges Handle",
    /*   2 */ "Die Datei oder das Verzeichnis existiert nicht",
    /*   3 */
    "Nicht gen\xFC"
    "gend Speicher",
    /*   4 */ "Zugriff nicht erlaubt",
    /*   5 */ "Ziel- und Quelllaufwerk sind nicht identisch",
    /*   6 */
    "Ger\xE4"
    "t nicht bereit/existiert nicht",
    /*   7 */ "Der Name des Verzeichnisses ist zu lang",
    /*   8 */
    "Ung\xFC"
    "ltiger Pfad",
    /*   9 */
    "Zieldatei existiert und soll nicht \xFC"
    "berschrieben werden",
    /*  10 */ "Quelldatei existiert nicht",
    /*  11 */
    "Tempor\xE4"
    "re Kopie der Zieldatei kann nicht angelegt werden (Umbenennen nicht "
    "m\xF6"
    "glich)",
    /*  12 */ "Quelle kann nicht zum Ziel kopiert werden",
    /*  13 */
    "Quelle kann nicht zum Ziel kopiert werden, und die tempor\xE4"
    "re Datei kann "
    "nicht zur Zieldatei zur\xFC"
    "ckbenannt werden (Umbenennen nicht m\xF6"
    "glich)",
    /*  14 */
    "Quelldatei kann nicht gel\xF6"
    "scht werden",
    /*  15 */
    "Tempor\xE4"
    "re Kopie der Zieldatei kann nicht gel\xF6"
    "scht werden",
    /*  16 */
    "Zieldatei kann nicht gel\xF6"
    "scht werden",
    /*  17 */ "Datei kann nicht umbenannt werden",
    /*  18 */ "Zieldatei existiert",
    /*  19 */ "Der absolute Pfad von \"%s\" nach \"%s\" kann nicht erzeugt werden",
    /*  20 */ "\"%s\" kann nicht in \"%s\" umbenannt werden",
    /*  21 */ "Der relative Pfad von \"%s\" nach \"%s\" kann nicht erzeugt werden",
    /*  22 */
    "Tempor\xE4"
    "re Datei kann nicht erzeugt werden!\nM\xF6"
    "glicherweise gibt es "
    "bereits 99 tempor\xE4"
    "re Dateien im Verzeichnis.",
};

// The array sizes follow from their entries, so a new text needs an entry in both arrays and a
// higher kTextCount, or the build stops here. A forgotten comma, which silently joins two
// neighbouring texts, is caught as well, because the count drops by one. Two swapped entries are
// not noticed.
static_assert(std::size(kUtlEnglish) == std::size_t{CUtlres::kTextCount},
              "one English text per id");
static_assert(std::size(kUtlGerman) == std::size_t{CUtlres::kTextCount}, "one German text per id");

class CResTextsUtlresEnglish final : public CResTextsAbs {
public:
    // The id is passed on unchecked; what happens to one outside the array is decided in
    // resstring::TextAt.
    const char* GetText(int id) const override { return resstring::TextAt(kUtlEnglish, id); }
};

class CResTextsUtlresGerman final : public CResTextsAbs {
public:
    const char* GetText(int id) const override { return resstring::TextAt(kUtlGerman, id); }
};

}  // namespace

CUtlres::CUtlres() : CResTexts(kClassName)
{
    // Each language object is created here and handed over as a unique_ptr, so CUtlres keeps no
    // pointer of its own. A further language needs its array, its class and one more Insert.
    Insert(ELanguage::English, std::make_unique<CResTextsUtlresEnglish>());
    Insert(ELanguage::German, std::make_unique<CResTextsUtlresGerman>());
}

// The object is its own set of texts, so the pointer is valid only as long as this object lives,
// and the caller gets no ownership.
CResTexts* CUtlres::GetTexts() { return this; }

std::string GetUtlTextWithParams(int id, const char* first, const char* second)
{
    std::string text = GetResString<CUtlres>(id);
    // Both values are needed: if either is null, the text comes back with its "%s" markers
    // unfilled, which also serves the ids that have none. An empty string is not null and goes on
    // to be filled in.
    if (first == nullptr || second == nullptr) return text;
    return GetStringWithParams(text, first, second);
}

namespace {
// The table's one registration, made while the library is initialised.
resstring::CResStringFactory<CUtlres> g_utlresFactory;
}  // namespace
