/*
 * Supplies the application's messages in English and German, picked by number. An id is simply a
 * position in one of two parallel arrays, and a small stateless object per language puts its array
 * behind the common `CResTextsAbs` interface. The `CApplrestexts` constructor files both objects
 * under their language, and the static factory at the end registers the table.
 * `GetApplTextWithParams` fetches a text through that table and then fills in two values. The
 * order of static initialisation across source files is not fixed, so static initialisers
 * elsewhere cannot count on the table being registered yet.
 */
#include "foundation/applrestexts.h"

#include <cstddef>
#include <iterator>
#include <memory>

// Texts of the application. The entry points are `CApplrestexts`, registered
// below, and `GetApplTextWithParams`; the arrays are private.

namespace {

// Texts by id, Windows-1252 bytes; an unused id holds an empty text.
const char* const kApplEnglish[] = {
    /*   0 */ "No startrule selected",
    /*   1 */ "Generating code",
    /*   2 */ "Generating code for startrule: ",
    /*   3 */ "Generating c++ code",
    /*   4 */ "Generating c++ code for startrule: ",
    /*   5 */ "Selected rule: ",
    /*   6 */ "Parsing",
    /*   7 */ "Building tree",
    /*   8 */ "Building rule: ",
    /*   9 */ "Parse interpreter code",
    /*  10 */ "Running to next breakpoint",
    /*  11 */ "Selected: ",
    /*  12 */ "User abort",
    /*  13 */ "Transforming",
    /*  14 */ "Error in rule \"%s\": \"%s\"",
    /*  15 */ "Production: ",
    /*  16 */ "Circular regex definition: ",
    /*  17 */ "regex definition failure: ",
    /*  18 */ "Computing symbol sets",
    /*  19 */ "Parsing productions",
    /*  20 */ "Read error!",
    /*  21 */ "Macro \"%s\" is not defined",
    /*  22 */ "Unknown error while computing token text",
    /*  23 */ "Unknown project version",
    /*  24 */ "Code generation error!",
    /*  25 */ "Code generation aborted!",
    /*  26 */ "Press the ESC-key to abort, in case of an endless loop",
    /*  27 */ "Parse error",
    /*  28 */
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message, split to fit the line
    "Propably the version of the Morvane is obsolete. \nThe version of the project "
    "is: ",
    /*  29 */ "Could not load import bpl \"mvimport.bpl\"",
    /*  30 */ "The version of the bpl \"%s\" is \"%s\", required is the version \"%s\"!",
    /*  31 */ "Unable to open file \"%s\"",
    /*  32 */ "No start rule set in project: ",
    /*  33 */ "Backup failure",
    /*  34 */ "the backup was successful",
    /*  35 */ "cannot copy \"%s\" to \"%s\"",
    /*  36 */ "Transformation failure",
    /*  37 */ "successfully transformed",
    /*  38 */ "Parsing production: ",
    /*  39 */
    "Compile error!\nTo get more information, parse the start-rule on the production "
    "page.",
    /*  40 */ "Unable to write file \"%s\"",
    /*  41 */ "Preprocessing: ",
    /*  42 */ "Error on preprocessing with: ",
    /*  43 */ "Unable to load preprocessor project: \"%s\"",
    /*  44 */ "Unable to compile preprocessor project: \"%s\"",
    /*  45 */ "Circular call of the preprocessor \"%s\"",
    /*  46 */
    "Morvane is out-of-date!\nThe project was made with Morvane %s,\nthe version "
    "number of your application is %s.\nPlease update Morvane!",
    /*  47 */
    "Not all tokens from \"%s\" were reused.\nThe project is compiled again and "
    "\"%s\" is rewritten.",
    /*  48 */
    "Not all productions from \"%s\" were reused.\nThe project is compiled again and "
    "\"%s\" is rewritten.",
    /*  49 */ "Invalid path: ",
    /*  50 */ "Could not read \"%s\" ",
    /*  51 */ "Untitled",
    /*  52 */ "Maximum number of backup directories exhausted!",
    /*  53 */ "Cannot create backup directory.",
    /*  54 */ "Error on reading the enum values from \"%s\": ",
    /*  55 */ "Error on writing the enum values: ",
    /*  56 */
    "Not all branchs from \"%s\" were reused.\nThe project is compiled again and "
    "\"%s\" is rewritten.",
    /*  57 */ "unknown position",
    /*  58 */ "",
    /*  59 */ "",
    /*  60 */ "At least one frame-path is missing in the Morva.ini",
    /*  61 */ "Unable to make a backup of \"%s\"\n",
    /*  62 */ "The file \"%s\" doesn't exist. Please update your user data.",
};

// Same ids as the English array, so a text added, removed or moved there needs the same change
// here. Literals are split after a hex escape because such an escape takes in every hex digit that
// follows: in id 31 an unsplit "ge\xF6ffnet" would read as the single escape \xF6ff, too large for
// a char. Neighbouring literals join into one, so only a comma ends an entry.
const char* const kApplGerman[] = {
    /*   0 */
    "Keine Startregel ausgew\xE4"
    "hlt",
    /*   1 */ "Code wird erzeugt",
    /*   2 */
    "Code wird erzeugt f\xFC"
    "r Startregel: ",
    /*   3 */ "C++-Code wird erzeugt",
    /*   4 */
    "C++-Code wird erzeugt f\xFC"
    "r Startregel: ",
    /*   5 */
    "Ausgew\xE4"
    "hlte Regel: ",
    /*   6 */ "Parsen",
    /*   7 */ "Baum wird aufgebaut",
    /*   8 */ "Regel wird aufgebaut: ",
    /*   9 */ "Interpreter-Code wird geparst",
    /*  10 */
    "Lauf bis zum n\xE4"
    "chsten Haltepunkt",
    /*  11 */
    "Ausgew\xE4"
    "hlt: ",
    /*  12 */ "Abbruch durch Benutzer",
    /*  13 */ "Transformation",
    /*  14 */ "Fehler in Regel \"%s\": \"%s\"",
    /*  15 */ "Produktion: ",
    /*  16 */
    "Zirkul\xE4"
    "re Definition des regul\xE4"
    "ren Ausdrucks: ",
    /*  17 */
    "Fehler in der Definition des regul\xE4"
    "ren Ausdrucks: ",
    /*  18 */ "Symbolmengen werden berechnet",
    /*  19 */ "Produktionen werden geparst",
    /*  20 */ "Lesefehler!",
    /*  21 */ "Makro \"%s\" ist nicht definiert",
    /*  22 */ "Unbekannter Fehler bei der Ermittlung der Token-Texte",
    /*  23 */ "Unbekannte Projektversion",
    /*  24 */ "Fehler bei der Code-Erzeugung!",
    /*  25 */ "Code-Erzeugung abgebrochen!",
    /*  26 */
    "Dr\xFC"
    "cken Sie die ESC-Taste, um im Falle einer Endlosschleife abzubrechen",
    /*  27 */ "Parse-Fehler",
    /*  28 */
    "M\xF6"
    "glicherweise ist die Version des Morvanes veraltet.\nDie Projektversion "
    "ist: ",
    /*  29 */ "Die Import-bpl \"mvimport.bpl\" konnte nicht geladen werden",
    /*  30 */
    "Die Version der bpl \"%s\" ist \"%s\", ben\xF6"
    "tigt wird die Version \"%s\"!",
    /*  31 */
    "Die Datei \"%s\" kann nicht ge\xF6"
    "ffnet werden",
    /*  32 */ "Keine Startregel im Projekt gesetzt: ",
    /*  33 */ "Sicherung fehlgeschlagen",
    /*  34 */ "die Sicherung war erfolgreich",
    /*  35 */ "\"%s\" kann nicht nach \"%s\" kopiert werden",
    /*  36 */ "Transformation nicht erfolgreich",
    /*  37 */ "erfolgreich transformiert",
    /*  38 */ "Produktion wird geparst: ",
    /*  39 */
    "\xDC"
    "bersetzungsfehler!\nF\xFC"
    "r weitere Informationen parsen Sie die "
    "Startregel auf der Produktionsseite.",
    /*  40 */ "Die Datei \"%s\" kann nicht geschrieben werden",
    /*  41 */ "Vorverarbeitung: ",
    /*  42 */ "Fehler bei der Vorverarbeitung mit: ",
    /*  43 */
    "Pr\xE4"
    "prozessor-Projekt kann nicht geladen werden: \"%s\"",
    /*  44 */
    "Pr\xE4"
    "prozessor-Projekt kann nicht kompiliert werden: \"%s\"",
    /*  45 */
    "Zirkul\xE4"
    "rer Aufruf des Pr\xE4"
    "prozessors \"%s\"",
    /*  46 */
    "Der Morvane ist veraltet!\nDas Projekt wurde mit Morvane %s erstellt,\ndie "
    "Versionsnummer Ihrer Anwendung ist %s.\nBitte aktualisieren Sie den Morvane!",
    /*  47 */
    "Nicht alle Token aus \"%s\" wurden wiederverwendet.\nDas Projekt wird erneut "
    "kompiliert und \"%s\" wird neu geschrieben.",
    /*  48 */
    "Nicht alle Produktionen aus \"%s\" wurden wiederverwendet.\nDas Projekt wird "
    "erneut kompiliert und \"%s\" wird neu geschrieben.",
    /*  49 */
    "Ung\xFC"
    "ltiger Pfad: ",
    /*  50 */ "\"%s\" konnte nicht gelesen werden ",
    /*  51 */ "Unbenannt",
    /*  52 */
    "Maximale Anzahl an Sicherungsverzeichnissen ersch\xF6"
    "pft!",
    /*  53 */ "Sicherungsverzeichnis kann nicht angelegt werden.",
    /*  54 */
    "Fehler beim Lesen der Aufz\xE4"
    "hlungswerte aus \"%s\": ",
    /*  55 */
    "Fehler beim Schreiben der Aufz\xE4"
    "hlungswerte: ",
    /*  56 */
    "Nicht alle Zweige aus \"%s\" wurden wiederverwendet.\nDas Projekt wird erneut "
    "kompiliert und \"%s\" wird neu geschrieben.",
    /*  57 */ "unbekannte Position",
    /*  58 */ "",
    /*  59 */ "",
    /*  60 */ "Mindestens ein Frame-Pfad fehlt in der Morva.ini",
    /*  61 */ "Von \"%s\" kann keine Sicherung angelegt werden\n",
    /*  62 */ "Die Datei \"%s\" existiert nicht. Bitte aktualisieren Sie Ihre Benutzerdaten.",
};

// The array takes its length from its initialiser, so this counts the entries actually written:
// ids 0 to 62 make 63. Only the count is compared; two swapped texts still compile, so the order
// rests on the numbers in the comments.
static_assert(std::size(kApplEnglish) == std::size_t{CApplrestexts::kTextCount},
              "one English text per id");
// The English check says nothing about this array's length. A comma lost after id 33 here would
// join texts 33 and 34, move every later text down by one and leave 62 entries, which stops the
// build at this line.
static_assert(std::size(kApplGerman) == std::size_t{CApplrestexts::kTextCount},
              "one German text per id");

// Holds no data of its own: the texts sit in a static array, so an object costs next to nothing
// and has nothing to keep in step.
class CResTextsApplrestextsEnglish final : public CResTextsAbs {
public:
    // The id goes on as it came; what an id outside 0 to 62 yields is decided in `TextAt`, not
    // here.
    const char* GetText(int id) const override { return resstring::TextAt(kApplEnglish, id); }
};

// Differs from the English class only in the array it reads, so an id means the same message
// whichever object answers.
class CResTextsApplrestextsGerman final : public CResTextsAbs {
public:
    // Umlauts come back as single Windows-1252 bytes, \xFC for instance, which are not valid
    // UTF-8; a caller that needs another encoding has to convert.
    const char* GetText(int id) const override { return resstring::TextAt(kApplGerman, id); }
};

}  // namespace

// Both languages are in place once the constructor returns, so no separate loading step is needed
// before the first lookup.
CApplrestexts::CApplrestexts() : CResTexts(kClassName)
{
    Insert(ELanguage::English, std::make_unique<CResTextsApplrestextsEnglish>());
    // The language and the class must be paired by hand: both classes share one base, so a mix-up
    // would compile and show the wrong language.
    Insert(ELanguage::German, std::make_unique<CResTextsApplrestextsGerman>());
}

// Hands out the object itself, not a copy: the pointer is good only as long as the table lives,
// and the caller must not delete it.
CResTexts* CApplrestexts::GetTexts() { return this; }

// Meant for ids whose text has two markers, such as 35: with "a" and "b" the English text becomes:
// cannot copy "a" to "b".
std::string GetApplTextWithParams(int id, const char* first, const char* second)
{
    std::string text = GetResString<CApplrestexts>(id);
    // One null is enough to skip the filling, even if the other value is usable, so no null
    // reaches `GetStringWithParams`. An empty string is not null and is filled in as usual.
    if (first == nullptr || second == nullptr) return text;
    // The values go in by position. This works for both languages without a case for either
    // because their markers stand in the same order: in id 35 the source comes before the target
    // in German too.
    return GetStringWithParams(text, first, second);
}

namespace {
// The table's one registration, made while the library is initialised.
resstring::CResStringFactory<CApplrestexts> g_applrestextsFactory;
}  // namespace
