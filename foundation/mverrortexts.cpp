/*
 * Supplies the wording of the grammar diagnostics in English and German and fills names into it.
 * Two parallel arrays hold the texts, with the id as the index, and two small adapter classes put
 * them behind the `CResTextsAbs` interface. The `CMverrortexts` constructor inserts one adapter
 * per language, and the factory object at the end registers the table. The shorthand functions
 * fetch a text with `GetResString` and, when values are given, pass both to `GetStringWithParams`.
 * Ids and placeholders therefore have to agree between the arrays and with the callers.
 */
#include "foundation/mverrortexts.h"

#include <cstddef>
#include <iterator>
#include <memory>

#include "foundation/trace.h"

// Texts of the grammar diagnostics. The entry points are `CMverrortexts`,
// registered below, and the shorthand functions; the arrays are private.

namespace {

// Texts by id, Windows-1252 bytes; an unused id holds an empty text.
const char* const kErrorEnglish[] = {
    /*   0 */ "unknown IDS",
    /*   1 */ "Mismatch between declaration and use of parameters",
    /*   2 */ "Character set contains more than one character",
    /*   3 */ "Comment delimiter must be 1 or 2 characters long",
    /*   4 */ "Unexpected symbol in declaration",
    /*   5 */ "User error number clash",
    /*   6 */ "Token action or member function cannot be exported",
    /*   7 */ "Error on parsing parameters of the parser call: ",
    /*   8 */ "Grammar symbol must not have attributes",
    /*   9 */ "A literal must not have attributes",
    /*  10 */ "A literal must not be declared with a structure",
    /*  11 */ "Literal tokens may not be empty",
    /*  12 */ "No production found for grammar name",
    /*  13 */ "Name %s declared twice",
    /*  14 */ "Semantic action not allowed here",
    /*  15 */ "Attributes not allowed in token declaration",
    /*  16 */ "Unacceptable constant value",
    /*  17 */ "Token may not be empty",
    /*  18 */ "This type not allowed on left side of production",
    /*  19 */ "Name does not match name in heading",
    /*  20 */ "Token must not start with an iteration",
    /*  21 */ "Literal tokens may not contain white space",
    /*  22 */ "Could not make deterministic automaton, check previous token errors",
    /*  23 */ "Only characters allowed in comment declaration",
    /*  24 */ "Only terminals may be weak",
    /*  25 */ "Error after: \"%s\"",
    /*  26 */ "Error in an alternative of : %s",
    /*  27 */ "%s is a SKIP node with SKIP neighbors",
    /*  28 */ " behind the %s. char of the interpretable text",
    /*  29 */ "BREAK or EXIT may not be followed by another node",
    /*  30 */ "BREAK outside of a loop",
    /*  31 */ "can't derive to terminals",
    /*  32 */ "Circular derivation: %s . %s",
    /*  33 */ "Multiline regular expression error",
    /*  34 */ "Exit by user",
    /*  35 */ "%s expected",
    /*  36 */ "Other token expected in %s",
    /*  37 */ "Error in IF-structure of \"%s\":\n%s",
    /*  38 */ "Incomplete parse",
    /*  39 */ "Unknown internal parser exception: ",
    /*  40 */ "Production could not be parsed",
    /*  41 */ "\"%s\" recognized, but not accepted in \"%s\"",
    /*  42 */ "Empty alternatives must be combined with a semantical action",
    /*  43 */ "Standstill in look ahead",
    /*  44 */ "There is no interface method for production \"%s\"",
    /*  45 */ "In the %s. loop no token was found, that matches the repetition \"%s\"",
    /*  46 */ "No matching next token found ",
    /*  47 */ "No matching next token found in \"%s\"",
    /*  48 */ "No matching next token found in \"%s\" after \"%s\"",
    /*  49 */ "Next token after \"%s\" not found",
    /*  50 */ "Standstill",
    /*  51 */
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message, split to fit the line
    "Caution! An empty node was found in \"%s\".\r\nOn execution of the program "
    "serious errors could occur!",
    /*  52 */ "LL(1) Error: %s is an empty ANY node",
    /*  53 */ "LL(1) Error: %s is an empty SKIP node",
    /*  54 */ "The alternatives don't contain: ",
    /*  55 */
    "Only literals may be defined directly inside of productions;\r\n\"%s\" is not a "
    "literal",
    /*  56 */ "%s declared but not used",
    /*  57 */ "Nullable structure in a repetition",
    /*  58 */ " contains competing SKIP nodes",
    /*  59 */ "expected text to skip in \"%s\"",
    /*  60 */ "LL(1) Warning: %s is the start and successor of a nullable structure",
    /*  61 */ "LL(1) Warning: %s are start and successor of a nullable structure",
    /*  62 */ "LL(1) Error: %s is the start of several alternatives",
    /*  63 */ "LL(1) Error: %s are start of several alternatives",
    /*  64 */ "\"%s\" expected",
    /*  65 */ "\"%s\" expected in \"%s\"",
    /*  66 */ "Token not found in symbol list",
    /*  67 */ " different SKIP-nodes are following",
    /*  68 */ "Undeclared rule: %s",
    /*  69 */ "An unexpected symbol is following",
    /*  70 */ "Unexpected symbol in %s",
    /*  71 */ "Unknown exception while parsing",
    /*  72 */ "Unknown production: %s",
    /*  73 */ "Unknown symbol: \"%s\"",
    /*  74 */ "",
    /*  75 */ "Literal \"%s\" is defined as string and as token with action",
    /*  76 */
    "Parenthesis are needed, if the first semantic action contains a variable "
    "declaration for the whole production",
    /*  77 */ "LL(1) Warning : %s is nullable",
    /*  78 */ "Semantic actions cannot be nested",
    /*  79 */ "Continuation with c++ code expected",
    /*  80 */ "Missing closing quotation mark\r\n(Literals may not exceed one line)",
    /*  81 */ "Incomplete computation of follow sets",
    /*  82 */ "Incomplete computation of nullability",
    /*  83 */ "this symbol kind not allowed in production",
    /*  84 */ "token error :",
    /*  85 */ "Incompatible return types: \"%s\" and \"%s\"",
    /*  86 */ "No return type declared",
    /*  87 */ "There is at least one path on which no %s value is returned",
    /*  88 */ "Unknown typecheck error",
    /*  89 */ "undefined name",
    /*  90 */ "Unknown error",
    /*  91 */ "Confilict between token \"%s\" and the start of an inclusion!",
    /*  92 */
    "Mismatch between declaration and use of parameters, if used outside of a look "
    "ahead production",
    /*  93 */ "Unable to open file \"%s\"",
    /*  94 */ "expected: \"%s\", found: \"%s\"",
    /*  95 */ "Member: \"%s\" already exists",
    /*  96 */ "Production: \"%s\" already exists",
    /*  97 */ "Test: \"%s\" already exists",
    /*  98 */ "Token: \"%s\" already exists",
    /*  99 */ "\"%s\" is written in an old format, which isn't supportet any longer!",
    /* 100 */ "%s is ncomplete",
    /* 101 */ "Named literal doesn't exist!",
    /* 102 */ "SKIP token may not match at the actual position; there is no text to skip",
    /* 103 */ "\"%s\" is used circulary in the look-ahead",
    /* 104 */ "\"%s\" is used circulary in a look-ahead",
    /* 105 */ "Different first sets of the if-branch and the else-branch of \"%s\"",
    /* 106 */
    "The first set of the ELSE-branch doesn't contain the tokens \"%s\" of the "
    "IF-branch",
    /* 107 */ "The first set of the IF-branch doesn't contain the tokens \"%s\" of the IF-branch",
    /* 108 */ "The Condition is %s.\n",
    /* 109 */ "not tested",
    /* 110 */ "matches the ",
    /* 111 */ "doesn't match the ",
    /* 112 */ "ELSE-branch",
    /* 113 */ "IF-branch",
    /* 114 */ "The expected token ",
    /* 115 */ " and ",
    /* 116 */ "Mismatched '(' and ')'.",
    /* 117 */ "A function cannot be used as transitional action",
    /* 118 */ "You may nor define a normal action and a transitional action for a token at once",
    /* 119 */ "Matching look-ahead \"%s\" cannot start with \"%s\"",
    /* 120 */ "ANY set is empty!",
    /* 121 */ "Probably infinite regress in sub-parser (stack site exceeded)",
    /* 122 */ "Nullable structure in an option",
    /* 123 */ "ANY at the end of \"%s\" has different impilcit alternatives!",
    /* 124 */ "SKIP at the end of \"%s\" has different impilcit alternatives!",
    /* 125 */ "\"SKIP ANY\" is not possible",
    /* 126 */ "Inclusions don't work with a la-buffer",
    /* 127 */ "",
    /* 128 */ "",
};

// The German texts sit at the same index as their English counterparts and keep the placeholders
// in the same order, because callers pass the same values for either language. A literal is split
// after a hex escape because such an escape takes in as many hex digits as follow: unsplit, `\xFC`
// before "berein" would swallow the "b" and "e" too. Some ids are sentence pieces and must be
// translated as a pair: ids 108 and 109 read "The Condition is" with "not tested", but in German
// the verb has moved from id 108 into id 109.
const char* const kErrorGerman[] = {
    /*   0 */ "blocks res ID : 0",
    /*   1 */
    "Deklaration und Verwendung der Parameter stimmen nicht \xFC"
    "berein",
    /*   2 */
    "Zeichenmenge enth\xE4"
    "lt mehr als ein Zeichen",
    /*   3 */ "Kommentarbegrenzer muss 1 oder 2 Zeichen lang sein",
    /*   4 */ "Unerwartetes Symbol in der Deklaration",
    /*   5 */ "Konflikt bei Benutzerfehlernummern",
    /*   6 */ "Token-Aktion oder Memberfunktion kann nicht exportiert werden",
    /*   7 */ "Fehler beim Parsen der Parameter des Parseraufrufs: ",
    /*   8 */ "Grammatiksymbol darf keine Attribute haben",
    /*   9 */ "Ein Literal darf keine Attribute haben",
    /*  10 */ "Ein Literal darf nicht mit einer Struktur deklariert werden",
    /*  11 */
    "Literal-Token d\xFC"
    "rfen nicht leer sein",
    /*  12 */
    "Keine Produktion f\xFC"
    "r den Grammatiknamen gefunden",
    /*  13 */ "Name %s wurde zweimal deklariert",
    /*  14 */ "Semantische Aktion ist hier nicht erlaubt",
    /*  15 */ "Attribute sind in der Token-Deklaration nicht erlaubt",
    /*  16 */
    "Unzul\xE4"
    "ssiger konstanter Wert",
    /*  17 */ "Token darf nicht leer sein",
    /*  18 */ "Dieser Typ ist auf der linken Seite einer Produktion nicht erlaubt",
    /*  19 */ "name does not match name in heading",
    /*  20 */ "Token darf nicht mit einer Wiederholung beginnen",
    /*  21 */
    "Literal-Token d\xFC"
    "rfen keine Leerzeichen enthalten",
    /*  22 */
    "Deterministischer Automat konnte nicht erzeugt werden, pr\xFC"
    "fen Sie die "
    "vorherigen Token-Fehler",
    /*  23 */ "In der Kommentardeklaration sind nur Zeichen erlaubt",
    /*  24 */
    "Nur Terminale d\xFC"
    "rfen schwach sein",
    /*  25 */ "Fehler nach: \"%s\"",
    /*  26 */ "Fehler in einer Alternative von : %s",
    /*  27 */ "%s ist ein SKIP-Knoten mit SKIP-Nachbarn",
    /*  28 */ " hinter dem %s. Zeichen des interpretierbaren Textes",
    /*  29 */ "Auf BREAK oder EXIT darf kein weiterer Knoten folgen",
    /*  30 */
    "BREAK au\xDF"
    "erhalb einer Schleife",
    /*  31 */ "kann nicht zu Terminalen abgeleitet werden",
    /*  32 */
    "Zirkul\xE4"
    "re Ableitung: %s . %s",
    /*  33 */
    "Fehler in mehrzeiligem regul\xE4"
    "rem Ausdruck",
    /*  34 */ "Abbruch durch Benutzer",
    /*  35 */ "%s erwartet",
    /*  36 */ "Anderes Token erwartet in %s",
    /*  37 */ "Fehler in der IF-Struktur von \"%s\":\n%s",
    /*  38 */
    "Parsen unvollst\xE4"
    "ndig",
    /*  39 */ "Unbekannte interne Parser-Ausnahme: ",
    /*  40 */ "Produktion konnte nicht geparst werden",
    /*  41 */ "\"%s\" erkannt, aber nicht akzeptiert in \"%s\"",
    /*  42 */
    "Leere Alternativen m\xFC"
    "ssen mit einer semantischen Aktion verbunden werden",
    /*  43 */ "Stillstand bei der Vorausschau",
    /*  44 */
    "Es gibt keine Schnittstellenmethode f\xFC"
    "r die Produktion \"%s\"",
    /*  45 */ "In der %s. Schleife wurde kein Token gefunden, das zur Wiederholung \"%s\" passt",
    /*  46 */
    "Kein passendes n\xE4"
    "chstes Token gefunden ",
    /*  47 */
    "Kein passendes n\xE4"
    "chstes Token gefunden in \"%s\"",
    /*  48 */
    "Kein passendes n\xE4"
    "chstes Token gefunden in \"%s\" nach \"%s\"",
    /*  49 */
    "N\xE4"
    "chstes Token nach \"%s\" nicht gefunden",
    /*  50 */ "Stillstand",
    /*  51 */
    "Achtung! In \"%s\" wurde ein leerer Knoten gefunden.\r\nBei der Ausf\xFC"
    "hrung "
    "des Programms k\xF6"
    "nnten schwere Fehler auftreten!",
    /*  52 */ "LL(1) Fehler: %s ist ein leerer ANY-Knoten",
    /*  53 */ "LL(1) Fehler: %s ist ein leerer SKIP-Knoten",
    /*  54 */ "Die Alternativen enthalten nicht: ",
    /*  55 */
    "Nur Literale d\xFC"
    "rfen direkt innerhalb von Produktionen definiert werden;\r\n"
    "\"%s\" ist kein Literal",
    /*  56 */ "%s deklariert, aber nicht verwendet",
    /*  57 */
    "L\xF6"
    "schbare Struktur in einer Wiederholung",
    /*  58 */
    " enth\xE4"
    "lt konkurrierende SKIP-Knoten",
    /*  59 */
    "zu \xFC"
    "berspringender Text erwartet in \"%s\"",
    /*  60 */
    "LL(1) Warnung: %s ist Anfang und Nachfolger einer l\xF6"
    "schbaren Struktur",
    /*  61 */
    "LL(1) Warnung: %s sind Anfang und Nachfolger einer l\xF6"
    "schbaren Struktur",
    /*  62 */
    "LL(1) Fehler: %s ist Anf\xE4"
    "nger mehrerer Alternativen",
    /*  63 */
    "LL(1) Fehler: %s sind Anf\xE4"
    "nger mehrerer Alternativen",
    /*  64 */ "\"%s\" erwartet",
    /*  65 */ "\"%s\" erwartet in \"%s\"",
    /*  66 */ "Token nicht in der Symbolliste gefunden",
    /*  67 */ " verschiedene SKIP-Knoten folgen",
    /*  68 */ "Nicht deklarierte Regel: %s",
    /*  69 */ "Ein unerwartetes Symbol folgt",
    /*  70 */ "Unerwartetes Symbol in %s",
    /*  71 */ "Unbekannte Ausnahme beim Parsen",
    /*  72 */ "Unbekannte Produktion: %s",
    /*  73 */ "Unbekanntes Symbol: \"%s\"",
    /*  74 */ "",
    /*  75 */ "Literal \"%s\" ist als String und als Token mit Aktion definiert",
    /*  76 */
    "Klammern sind n\xF6"
    "tig, wenn die erste semantische Aktion eine "
    "Variablendeklaration f\xFC"
    "r die ganze Produktion enth\xE4"
    "lt",
    /*  77 */
    "LL(1) Warnung : %s ist l\xF6"
    "schbar",
    /*  78 */
    "Semantische Aktionen k\xF6"
    "nnen nicht verschachtelt werden",
    /*  79 */ "Fortsetzung mit C++-Code erwartet",
    /*  80 */
    "Schlie\xDF"
    "endes Anf\xFC"
    "hrungszeichen fehlt\r\n(Literale d\xFC"
    "rfen nicht "
    "\xFC"
    "ber eine Zeile hinausgehen)",
    /*  81 */
    "Unvollst\xE4"
    "ndige Berechnung der Follow-Mengen",
    /*  82 */
    "Unvollst\xE4"
    "ndige Berechnung der L\xF6"
    "schbarkeit",
    /*  83 */ "diese Symbolart ist in einer Produktion nicht erlaubt",
    /*  84 */ "Token-Fehler :",
    /*  85 */
    "Inkompatible R\xFC"
    "ckgabetypen: \"%s\" und \"%s\"",
    /*  86 */
    "Kein R\xFC"
    "ckgabetyp deklariert",
    /*  87 */
    "Es gibt mindestens einen Pfad, auf dem kein %s-Wert zur\xFC"
    "ckgegeben wird",
    /*  88 */
    "Unbekannter Fehler bei der Typpr\xFC"
    "fung",
    /*  89 */ "undefinierter Name",
    /*  90 */ "Unbekannter Fehler",
    /*  91 */ "Konflikt zwischen dem Token \"%s\" und dem Anfang eines Einschlusses!",
    /*  92 */
    "Deklaration und Verwendung der Parameter stimmen nicht \xFC"
    "berein, wenn "
    "au\xDF"
    "erhalb einer Vorausschau-Produktion verwendet",
    /*  93 */
    "Die Datei \"%s\" kann nicht ge\xF6"
    "ffnet werden",
    /*  94 */ "erwartet: \"%s\", gefunden: \"%s\"",
    /*  95 */ "Member: \"%s\" existiert bereits",
    /*  96 */ "Produktion: \"%s\" existiert bereits",
    /*  97 */ "Test: \"%s\" existiert bereits",
    /*  98 */ "Token: \"%s\" existiert bereits",
    /*  99 */
    "\"%s\" ist in einem alten Format geschrieben, das nicht mehr unterst\xFC"
    "tzt "
    "wird!",
    /* 100 */
    "%s ist unvollst\xE4"
    "ndig",
    /* 101 */ "Benanntes Literal existiert nicht!",
    /* 102 */
    "SKIP-Token darf an der aktuellen Position nicht passen; es gibt keinen zu "
    "\xFC"
    "berspringenden Text",
    /* 103 */
    "\"%s\" wird in der Vorausschau zirkul\xE4"
    "r verwendet",
    /* 104 */
    "\"%s\" wird in einer Vorausschau zirkul\xE4"
    "r verwendet",
    /* 105 */ "Unterschiedliche FIRST-Mengen von IF-Zweig und ELSE-Zweig von \"%s\"",
    /* 106 */
    "Die FIRST-Menge des ELSE-Zweigs enth\xE4"
    "lt nicht die Token \"%s\" des "
    "IF-Zweigs",
    /* 107 */
    "Die FIRST-Menge des IF-Zweigs enth\xE4"
    "lt nicht die Token \"%s\" des IF-Zweigs",
    /* 108 */ "Die Bedingung %s.\n",
    /* 109 */
    "ist nicht gepr\xFC"
    "ft",
    /* 110 */ "passt zum ",
    /* 111 */ "passt nicht zum ",
    /* 112 */ "ELSE-Zweig",
    /* 113 */ "IF-Zweig",
    /* 114 */ "Das erwartete Token ",
    /* 115 */ " und ",
    /* 116 */
    "Klammerung mit '(' und ')' ist unvollst\xE4"
    "ndig.",
    /* 117 */
    "Eine Funktion kann nicht als \xDC"
    "bergangsaktion verwendet werden",
    /* 118 */
    "F\xFC"
    "r ein Token d\xFC"
    "rfen nicht gleichzeitig eine normale Aktion und eine "
    "\xDC"
    "bergangsaktion definiert werden",
    /* 119 */ "Passende Vorausschau \"%s\" kann nicht mit \"%s\" beginnen",
    /* 120 */ "ANY-Menge ist leer!",
    /* 121 */
    "Wahrscheinlich infiniter Regre\xDF"
    " im Unterparser (Stack-Gr\xF6"
    "\xDF"
    "e "
    "ist \xFC"
    "berschritten)",
    /* 122 */
    "L\xF6"
    "schbare Struktur in einer Option",
    /* 123 */ "ANY am Ende von \"%s\" hat unterschiedliche implizite Alternativen!",
    /* 124 */ "SKIP am Ende von \"%s\" hat unterschiedliche implizite Alternativen!",
    /* 125 */
    "\"SKIP ANY\" ist nicht m\xF6"
    "glich",
    /* 126 */
    "Einschl\xFC"
    "sse funktionieren nicht mit einem LA-Puffer",
    /* 127 */ "",
    /* 128 */ "",
};

// The array length comes from the number of initialisers, and the numbers in the table's comments
// have no effect on it. The last id is 128, so the count must be 129. A comma lost after id 64
// would join the texts of 64 and 65 and move each later text down by one id; the count would fall
// to 128 and the build would stop here. Two texts that trade places are not noticed, since the
// count stays the same. An id that falls out of use keeps an empty string, as id 74 does, so that
// later ids do not move.
static_assert(std::size(kErrorEnglish) == std::size_t{CMverrortexts::kTextCount},
              "one English text per id");
// Together with the check above, this ties both tables to one constant. A new id therefore needs
// three changes at once: an English text, a German text and a larger `kTextCount`. The many split
// German literals make this check useful, because a comma put inside a split message would add an
// entry and shift the ones after it. The braces around the constant also refuse a negative count,
// as that would be a narrowing conversion.
static_assert(std::size(kErrorGerman) == std::size_t{CMverrortexts::kTextCount},
              "one German text per id");

// Adapter that lets the table class hold the English array through the `CResTextsAbs` interface,
// next to adapters for other languages. It has no data members of its own, so an instance costs
// little and has no state to set up. The class lives in the unnamed namespace, so code in other
// source files cannot name it and reaches the texts through `CMverrortexts`.
class CResTextsMverrortextsEnglish final : public CResTextsAbs {
public:
    // The id goes on without a check here, so an id outside 0 to 128 is a matter for
    // `resstring::TextAt`. The result is a plain pointer that the caller must not free or write
    // to. The array itself is built from string literals and needs no code to run at startup, so
    // its entries are ready even when a lookup happens during static initialisation.
    const char* GetText(int id) const override { return resstring::TextAt(kErrorEnglish, id); }
};

// German counterpart of the adapter above. It is a separate class because each adapter is bound to
// one array at compile time; a further language needs its own array, length check, adapter and
// `Insert` call.
class CResTextsMverrortextsGerman final : public CResTextsAbs {
public:
    // The bytes are Windows-1252, not UTF-8: an umlaut such as the one in id 1 is the single byte
    // `\xFC`. Code that shows or stores the text as UTF-8 has to convert it first.
    const char* GetText(int id) const override { return resstring::TextAt(kErrorGerman, id); }
};

}  // namespace

// Builds the table with both languages in place, so an object of this class is not seen half
// filled after construction. The class name goes to the base class first, and the `Insert` calls
// can then rely on a constructed base. The constructor touches no other global object of this
// source file except the two arrays, which are initialised before any startup code runs.
CMverrortexts::CMverrortexts() : CResTexts(kClassName)
{
    // The adapter is handed over as a temporary `unique_ptr`, so ownership passes to `Insert` and
    // nothing is left here to release.
    Insert(ELanguage::English, std::make_unique<CResTextsMverrortextsEnglish>());
    // The language key and the adapter type must match. Nothing in the types would reject the
    // German adapter under the English key, and the effect would be messages in the wrong
    // language.
    Insert(ELanguage::German, std::make_unique<CResTextsMverrortextsGerman>());
}

// The object is its own text collection, so it returns itself. The pointer does not transfer
// ownership: it must not be deleted and is valid only as long as this object lives.
CResTexts* CMverrortexts::GetTexts() { return this; }

// Fetches the text for an id and hands it with one value to `GetStringWithParams`. For id 13 and
// the value "Expr" these are "Name %s declared twice" and "Expr". A null or empty value skips that
// step, and the text comes back as stored, with its `%s` still in it. This suits ids without a
// placeholder, such as 50, but a caller using id 13 has to supply a name that is not empty.
std::string GetErrorTextWithParam(int id, const char* param)
{
    // The text is held in a string of its own, so the result stays valid independently of the
    // table. The null test in the next line has to come before the look at the first character,
    // which would otherwise read through a null pointer.
    std::string text = GetResString<CMverrortexts>(id);
    if (param == nullptr || *param == '\0') return text;
    return GetStringWithParams(text, param);
}

// Two-value form, for texts such as id 48, which names a production and the token before the
// fault. The values are passed on in the order given, so `first` belongs to the first `%s`. If
// either pointer is null, neither value is used and the text is returned with both placeholders.
// An empty string is treated differently from the one-value form: it counts as a value and is
// passed on, so a caller may leave one name blank.
std::string GetErrorTextWithParams(int id, const char* first, const char* second)
{
    // The lookup comes before the null test because the unfilled text is also the fallback result.
    // A diagnostic thus still gets its wording when a name is not available.
    std::string text = GetResString<CMverrortexts>(id);
    if (first == nullptr || second == nullptr) return text;
    return GetStringWithParams(text, first, second);
}

// Chooses the form by which strings are filled, so callers need not pick one themselves. Ids 46,
// 47 and 48 show the three cases: no value, one value and two values for the same kind of fault.
// The id must fit the number of values given; passing only `first` with id 48 sends a text with
// two placeholders down the one-value path. The strings go on as C strings, so anything after an
// embedded zero character is lost.
std::string GetParseErrorString(int id, const std::string& first, const std::string& second)
{
    // `second` is tested first, and the order matters. With an empty `first` and a filled
    // `second`, the two-value form still runs and gets an empty first value, so `second` keeps its
    // place at the second `%s`. Testing `first` beforehand would send a call with both values to
    // the one-value form and drop `second`. Since `c_str()` is not null, the null fallbacks of the
    // helpers do not apply to calls from here. The lambda names no return type, so its three
    // returns must have the same type, `std::string`.
    return Traced("mv_mverror : GetParseErrorString", trace::kMethod, [&] {
        if (!second.empty()) return GetErrorTextWithParams(id, first.c_str(), second.c_str());
        if (!first.empty()) return GetErrorTextWithParam(id, first.c_str());
        return GetResString<CMverrortexts>(id);
    });
}

namespace {
// The table's one registration, made while the library is initialised.
resstring::CResStringFactory<CMverrortexts> g_mverrortextsFactory;
}  // namespace
