/*
 * Supplies the texts behind the numeric ids that token and regular-expression errors carry, in
 * English and German. Two constant arrays, indexed by id, are each wrapped in a small class with a
 * virtual `GetText`; the constructor of `CRestoken` hands one object of each to its base under its
 * language, and a static factory at the end registers the table. An entry's position is its id, so
 * both arrays must stay in step with each other and with numbers used elsewhere, such as those
 * `IDSfromCode` returns. A new text goes at the end of both arrays, together with a higher
 * `kTextCount`.
 */
#include "project/restoken.h"

#include <cstddef>
#include <iterator>
#include <memory>

// Texts of tokens and regular expressions. The entry point is `CRestoken`,
// registered below; the arrays are private.

namespace {

// Texts by id, Windows-1252 bytes; an unused id holds an empty text.
const char* const kTokenEnglish[] = {
    /*  0 */ "blocks res ID : 0",
    /*  1 */ "SKIP token may not match at the actual position; there is no text to skip",
    /*  2 */ "Invalid content of \\{\\}",
    /*  3 */ "Invalid regular expression",
    /*  4 */ "Invalid preceding regular expression",
    /*  5 */ "Invalid contents of a {...} block.",
    /*  6 */ "Mismatched '(' and ')'.",
    /*  7 */ "An invalid or trailing escape was encountered.",
    /*  8 */ "A back-reference to a non-existant marked sub-expression was encountered.",
    /*  9 */ "An invalid character set [...] was encountered.",
    /* 10 */ "Empty expression",
    /* 11 */ "A character range was invalid, for example [d-a].",
    /* 12 */ "Out of memory.",
    /* 13 */ "Mismatched '{' and '}'.",
    /* 14 */ "Regular expression too big",
    /* 15 */ "An attempt to repeat something that can not be repeated - for example a*+",
    /* 16 */ "Invalid back reference",
    /* 17 */ "Unknown error",
    /* 18 */ "Can't compile scanner: ",
    /* 19 */ "&Case sensitive",
    /* 20 */ "Clear edit fields",
    /* 21 */ "&Close",
    /* 22 */ "&Execute",
    /* 23 */ "",
    /* 24 */ "Length",
    /* 25 */ "Literal: ",
    /* 26 */ "not recognized literal",
    /* 27 */ "Matched",
    /* 28 */ "ok",
    /* 29 */ "matches empty string",
    /* 30 */ "No.",
    /* 31 */ "&Compile",
    /* 32 */ "error in regular expression: ",
    /* 33 */ "regular Expression",
    /* 34 */ "&Word boundary",
    /* 35 */ "&SKIP",
    /* 36 */ "Subexpression",
    /* 37 */ "Subexpressions",
    /* 38 */ "error on computing subexpressions: ",
    /* 39 */ "Text",
    /* 40 */ "Empty SKIP token: ",
    /* 41 */ "Standstill",
    /* 42 */ "unknown error",
    /* 43 */ "Token \"%s\" already exist",
    /* 44 */ "ALTERNATIVES:",
    /* 45 */
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message, split to fit the line
    "The regex for the ignored chars either could not be found or could "
    "not be compiled.",
    /* 46 */
    "The regex for the ignored chars of the local options either could not "
    "be found or could not be compiled.",
    /* 47 */ "",
    /* 48 */ "FIRST SET:",
    /* 49 */ "FIRST SET (NOT NEATLESS):",
    /* 50 */ "NEXT SET:",
    /* 51 */ "Subactions aren't implemented until now",
    /* 52 */ "subtoken aren't implemented until now",
    /* 53 */ "Token not found",
    /* 54 */ "error in regular expression: ",
    /* 55 */ "boost::regex error occured : ",
    /* 56 */ "Expression length is out of size",
    /* 57 */ "Compile regular expression",
    /* 58 */ "Execute regular expression",
    /* 59 */ "An invalid collating element was specified in a [[.name.]] block.",
    /* 60 */ "An invalid character class name was specified in a [[:name:]] block.",
    /* 61 */ "The expression became too complex to handle.",
    /* 62 */ "Out of program stack space.",
    /* 63 */ "Error in ignore scanner: ",
    /* 64 */ "Error in regex scanner: ",
    /* 65 */ "Error in SKIP scanner: ",
    /* 66 */ "The word boudaries option isn't taken into account (see help)",
    /* 67 */ "The regular expression is empty!",
    /* 68 */ "Error",
    /* 69 */ "C locale",
    /* 70 */ "&Results",
    /* 71 */ "Re&marks",
    /* 72 */ "&Help",
    /* 73 */ "Help",
    /* 74 */ "testing all literal tokens",
    /* 75 */ "testing all regular expressions",
};

// A literal is broken after a hex escape because `\x` takes in every hex digit that follows: in id
// 1, `\xFC` directly before "berspringenden" would swallow the "b" and "e" too. Adjacent pieces
// are joined only after their escapes are converted, so a comma belongs after the last piece
// alone. Texts used as a prefix end in a blank, since `CMVTokenError::GetString` puts nothing
// between prefix and detail: prefix 18 with detail 6 reads "Scanner kann nicht kompiliert werden:
// Klammerung mit '(' und ')' ...".
const char* const kTokenGerman[] = {
    /*  0 */ "blocks res ID : 0",
    /*  1 */
    "SKIP-Token darf an der aktuellen Position nicht passen; es gibt keinen zu \xFC"
    "berspringenden Text.",
    /*  2 */
    "Der Inhalt von { } ist ung\xFC"
    "ltig",
    /*  3 */
    "Ung\xFC"
    "ltiger regul\xE4"
    "rer Ausdruck",
    /*  4 */
    "Ung\xFC"
    "ltiger vorausgehender regul\xE4"
    "rer Ausdruck",
    /*  5 */
    "Ung\xFC"
    "ltiger Inhalt eines {...} Blocks.",
    /*  6 */
    "Klammerung mit '(' und ')' ist unvollst\xE4"
    "ndig.",
    /*  7 */
    "Ein ung\xFC"
    "ltiges oder angef\xFC"
    "gter Backslash wurde gefunden.",
    /*  8 */
    "Eine R\xFC"
    "ckreferenz auf einen nicht vorhandenen markierten Unterausdruck wurde "
    "gefunden.",
    /*  9 */
    "Eine ung\xFC"
    "ltige Zeichenklasse [...] wurde gefunden.",
    /* 10 */ "Leerer Ausdruck",
    /* 11 */
    "Ein Zeichenbereich ist ung\xFC"
    "ltig, z.B. [d-a].",
    /* 12 */ "Speicherplatz verbraucht.",
    /* 13 */
    "Klammerung mit '{' und '}' ist unvollst\xE4"
    "ndig.",
    /* 14 */
    "Der regul\xE4"
    "re Ausdruck ist zu gro\xDF",
    /* 15 */ "Es wurde versucht, etwas zu wiederholen, was nicht zu wiederholen ist - z.B. a*+",
    /* 16 */
    "Ung\xFC"
    "ltige R\xFC"
    "ckreferenz",
    /* 17 */
    "Unbekannter Fehler im regul\xE4"
    "ren Ausdruck",
    /* 18 */ "Scanner kann nicht kompiliert werden: ",
    /* 19 */ "&Gross-/Kleinschreibung",
    /* 20 */
    "Edit-Felder l\xF6"
    "schen",
    /* 21 */
    "&Schlie\xDF"
    "en",
    /* 22 */
    "&Ausf\xFC"
    "hren",
    /* 23 */ "",
    /* 24 */
    "L\xE4"
    "nge",
    /* 25 */ "Literal: ",
    /* 26 */ "Literal wurde nicht erkannt",
    /* 27 */ "Passt",
    /* 28 */ "ok",
    /* 29 */ "Passt auf Leerstring",
    /* 30 */ "Nr.",
    /* 31 */ "&Kompilieren",
    /* 32 */
    "Fehler im regul\xE4"
    "ren Ausrdruck: ",
    /* 33 */
    "regul\xE4"
    "rer Ausdruck",
    /* 34 */ "&Wortgrenzen",
    /* 35 */ "&SKIP",
    /* 36 */ "Unterausdruck",
    /* 37 */
    "Unterausdr\xFC"
    "cke",
    /* 38 */
    "Fehler bei der Bestimmung der Unterausdr\xFC"
    "cke: ",
    /* 39 */ "Text",
    /* 40 */ "Leerer SKIP-Knoten: ",
    /* 41 */ "Stillstand",
    /* 42 */ "unbekannter Fehler",
    /* 43 */ "Token \"%s\" existiert bereits",
    /* 44 */ "ALTERNATIVMENGE:",
    /* 45 */
    "Der regul\xE4"
    "re Ausdruck f\xFC"
    "r die auszulassenden Zeichen konnte entweder nicht gefunden oder "
    "nicht kompiliert werden.",
    /* 46 */
    "Der regul\xE4"
    "re Ausdruck f\xFC"
    "r die auszulassenden Zeichen in den lokalen Optionen konnte entweder "
    "nicht gefunden oder nicht kompiliert werden.",
    /* 47 */ "",
    /* 48 */
    "ANF\xC4"
    "NGERMENGE:",
    /* 49 */
    "ANF\xC4"
    "NGERMENGE (NICHT NAHTLOS):",
    /* 50 */ "NACHFOLGERMENGE:",
    /* 51 */ "Subaktionen sind bisher noch nicht implementiert",
    /* 52 */ "Subtoken sind bisher noch nicht implementiert",
    /* 53 */ "Token nicht gefunden",
    /* 54 */
    "Fehler im regul\xE4"
    "ren Ausrdruck: ",
    /* 55 */ "boost::regex-Fehler : ",
    /* 56 */ "Der Ausdruck ist zu lang",
    /* 57 */
    "Regul\xE4"
    "ren Ausdruck kompilieren",
    /* 58 */
    "Regul\xE4"
    "ren Ausdruck ausf\xFC"
    "hren",
    /* 59 */
    "In einem [[.name.]]-Block wurde ein ung\xFC"
    "ltiges \"collating\" Element angegeben.",
    /* 60 */
    "In einem [[:name:]]-Block wurde ein ung\xFC"
    "ltiger Name f\xFC"
    "r eine Zeichenklasse angegeben.",
    /* 61 */ "Die Behandlung des Ausdrucks wurde zu komplex.",
    /* 62 */
    "Der Programm-Stack ist ersch\xF6"
    "pft.",
    /* 63 */
    "Fehler im Scanner f\xFC"
    "r auszulassende Zeichen: ",
    /* 64 */ "Fehler in Regex-Scanner: ",
    /* 65 */ "Fehler in SKIP-Scanner: ",
    /* 66 */
    "Die Wortgrenzen-Einstellung wurde nicht ber\xFC"
    "cksichtigt (siehe Hilfe)",
    /* 67 */
    "Der regul\xE4"
    "re Ausdruck ist leer!",
    /* 68 */ "Fehler",
    /* 69 */ "C-Locale",
    /* 70 */ "&Ergebnisse",
    /* 71 */ "&Bemerkungen",
    /* 72 */ "&Hilfe",
    /* 73 */ "Hilfe",
    /* 74 */ "alle literale Token werden getestet",
    /* 75 */
    "alle regul\xE4"
    "ren Ausdr\xFC"
    "cke werden getestet",
};
// The array takes its size from its initialiser, so a forgotten comma, which silently merges two
// texts, leaves 75 entries instead of 76 and stops the build here. Only the number is compared:
// two swapped entries, or a "%s" present in one language alone, pass unnoticed.
static_assert(std::size(kTokenEnglish) == std::size_t{CRestoken::kTextCount},
              "every token message has an English text");
// Checked separately because each array has its own size; with both equal to `kTextCount`, an id
// that exists in one language exists in the other.
static_assert(std::size(kTokenGerman) == std::size_t{CRestoken::kTextCount},
              "every token message has a German text");

// Puts the English array behind the `CResTextsAbs` interface, so a lookup reaches the right
// language through a virtual call. It has no data members, and the texts are literals that last as
// long as the program, so destroying such an object invalidates no text.
class CResTextsRestokenEnglish final : public CResTextsAbs {
public:
    const char* GetText(int id) const override { return resstring::TextAt(kTokenEnglish, id); }
};

// The German counterpart; it differs from the English class only in the array it reads.
class CResTextsRestokenGerman final : public CResTextsAbs {
public:
    // The same id need not say quite the same thing in both languages: 17 is "Unknown error" in
    // English, while the German text also mentions the regular expression. Code that must tell
    // messages apart should therefore compare ids, not texts.
    const char* GetText(int id) const override { return resstring::TextAt(kTokenGerman, id); }
};

}  // namespace

// Can run during static initialisation, whatever the order of the source files: the class name and
// both arrays are constants set up before any constructor runs.
CRestoken::CRestoken() : CResTexts(kClassName)
{
    // Ownership of the new object passes to the table with the `unique_ptr`. A further language
    // needs its own array, a class like the two above and another `Insert` here.
    Insert(ELanguage::English, std::make_unique<CResTextsRestokenEnglish>());
    // Key and class must be paired by hand: both classes share one base, so exchanging them would
    // still compile and show each language's texts under the other.
    Insert(ELanguage::German, std::make_unique<CResTextsRestokenGerman>());
}

// The table is its own set of texts, so callers get a borrowed pointer to the object the factory
// owns and must not delete it.
CResTexts* CRestoken::GetTexts() { return this; }

namespace {
// The table's one registration, made while the library is initialised.
resstring::CResStringFactory<CRestoken> g_restokenFactory;
}  // namespace
