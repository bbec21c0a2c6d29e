/*
 * Supplies the engine's messages in English and German, looked up by a numeric id. Two parallel
 * arrays hold the texts, a small class per language reads its array, and the CEnginetexts
 * constructor enters one object of each class under its language. GetEngineTextWithParam fetches a
 * text through GetResString and puts a parameter into it where one is given. Lookup relies on the
 * factory object at the end having registered the table, so texts are to be asked for after static
 * initialisation. A new message needs an entry at the same position in both arrays and a matching
 * kTextCount.
 */
#include "foundation/enginetexts.h"

#include <cstddef>
#include <iterator>
#include <memory>

// Texts of the run-time engine and the grammar analysis. The entry points are
// `CEnginetexts`, registered below, and `GetEngineTextWithParam`; the arrays
// are private.

namespace {

// Texts by id, Windows-1252 bytes; an unused id holds an empty text.
const char* const kEngineEnglish[] = {
    /*   0 */ "Unknown error",
    /*   1 */ "Interpreter is not initialized",
    /*   2 */ "The rest of the text consists of ignored chars",
    /*   3 */ "The whole text matched",
    /*   4 */ "Parse stopped at: ",
    /*   5 */ "Not finished",
    /*   6 */ "Rule is not parsed",
    /*   7 */ "Unknown error while checking types",
    /*   8 */ "No startrule selected",
    /*   9 */ "The stack of productions is empty",
    /*  10 */ "Can't recognize token beginning with: ",
    /*  11 */ "Maximum stack size of \"%u\"exceeded!\nYou can increase it in the project options",
    /*  12 */ "INFO OF THE LAST NODE: ",
    /*  13 */ " : token with this symno not found",
    /*  14 */ "follow nodes",
    /*  15 */ "Token %s not found; symno: ",
    /*  16 */ "Matching but not acceptet token: ",
    /*  17 */ "Error output programmed from the user : ",
    /*  18 */ "Skip token %s not found",
    /*  19 */ "User abort",
    /*  20 */ "FOLLOWERS IN ACTUAL CALLING PRODUCTIONS\n\n",
    /*  21 */ "No followers\n\n",
    /*  22 */ "FOLLOWERS IN ALL CALLING PRODUCTIONS\n",
    /*  23 */ "Production: ",
    /*  24 */ "\nSCANNER FOR NEXT TOKEN\n",
    /*  25 */ "No scanner information\n",
    /*  26 */ "The node is nullable",
    /*  27 */ "The node is not nullable",
    /*  28 */ "+ token which are following the specific call of the production",
    /*  29 */ "Error in the regular expression for the ignorable characters.",
    /*  30 */
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message, split to fit the line
    "The addition of a node to a tree would create a cycle, or the node already has a "
    "parent",
    /*  31 */ "\nExececution time : %f s",
    /*  32 */ "message : ",
    /*  33 */ "warning : ",
    /*  34 */ "error : ",
    /*  35 */ "IF and WHILE conditions will not be evaluated, because the actions are disabled!",
    /*  36 */ "\"%s\" is called in the interpreter, but uses the token set of \"%s\"!",
    /*  37 */ "The inclusion \"%s\" uses the token set of \"%s\"!",
    /*  38 */
    "The look-ahead production \"%s\" uses the token set of \"%s\". This is wanted in "
    "most cases.",
    /*  39 */
    "The production \"%s\" is used as start of an inclusion and therefore may not "
    "have parameters!",
    /*  40 */
    "The production: \"%s\", cannot be used as an inclusion!\r\nPresumably it is used "
    "by another production.",
    /*  41 */ "Creating scanner",
    /*  42 */ "Scanner for inclusions",
    /*  43 */ "Scanner for global inclusions",
    /*  44 */ "checking for circular look-aheads",
    /*  45 */ "checking derivation to terminals",
    /*  46 */ "computing follow nodes",
    /*  47 */ "checking whether non-terminals are nullable",
    /*  48 */ "checking circularity",
    /*  49 */ "computing first sets",
    /*  50 */ "computing follow sets",
    /*  51 */ "checking LL(1) condition",
    /*  52 */ "Parameters and local variables may not be used in a look-ahead production",
    /*  53 */ "Only code for initializations is allowed here!",
    /*  54 */ "\"%s\" cannot be written into the output window of the IDE",
    /*  55 */ "Matching token not in first set: ",
    /*  56 */ "FIRST SET:",
    /*  57 */ "Inclusion \"%s\" not found!",
    /*  58 */ "Adding elements to start scope",
    /*  59 */ "Local inclusion \"%s\" of production \"%s\" not found!",
};

// Same ids and order as the English array, and the same placeholders in the same order, because a
// caller passes its values without knowing the language: in text 59 the inclusion comes first and
// the production second in both. Literals are split after an escape because a hex escape takes in
// every hex digit that follows. Written in one piece, the "\xFC" and "fung" of text 7 would be
// read as the single escape \xFCf, too large for a char. Escapes are converted before neighbouring
// literals are joined, so the split leaves no trace in the text.
const char* const kEngineGerman[] = {
    /*   0 */ "Unbekannter Fehler",
    /*   1 */ "Der Interpreter ist nicht initialisiert",
    /*   2 */ "Der Rest des Textes besteht aus ignorierten Zeichen",
    /*   3 */ "Der gesamte Text wurde erkannt",
    /*   4 */ "Parsen angehalten bei: ",
    /*   5 */ "Nicht beendet",
    /*   6 */ "Regel ist nicht geparst",
    /*   7 */
    "Unbekannter Fehler bei der Typpr\xFC"
    "fung",
    /*   8 */
    "Keine Startregel ausgew\xE4"
    "hlt",
    /*   9 */ "Der Stapel der Produktionen ist leer",
    /*  10 */ "Token kann nicht erkannt werden, es beginnt mit: ",
    /*  11 */
    "Maximale Stack-Gr\xF6"
    "\xDF"
    "e von \"%u\" \xFC"
    "berschritten!\nSie "
    "k\xF6"
    "nnen sie in den Projektoptionen erh\xF6"
    "hen",
    /*  12 */ "INFO ZUM LETZTEN KNOTEN: ",
    /*  13 */ " : Token mit dieser Symbolnummer nicht gefunden",
    /*  14 */ "Folgeknoten",
    /*  15 */ "Token %s nicht gefunden; Symbolnummer: ",
    /*  16 */ "Passendes, aber nicht akzeptiertes Token: ",
    /*  17 */ "Vom Benutzer programmierte Fehlerausgabe : ",
    /*  18 */ "Skip-Token %s nicht gefunden",
    /*  19 */ "Benutzerabbruch",
    /*  20 */ "NACHFOLGER IN DEN AKTUELL AUFRUFENDEN PRODUKTIONEN\n\n",
    /*  21 */ "Keine Nachfolger\n\n",
    /*  22 */ "NACHFOLGER IN ALLEN AUFRUFENDEN PRODUKTIONEN\n",
    /*  23 */ "Produktion: ",
    /*  24 */
    "\nSCANNER F\xDC"
    "R DAS N\xC4"
    "CHSTE TOKEN\n",
    /*  25 */ "Keine Scanner-Information\n",
    /*  26 */
    "Der Knoten ist l\xF6"
    "schbar",
    /*  27 */
    "Der Knoten ist nicht l\xF6"
    "schbar",
    /*  28 */ "+ Token, die auf den speziellen Aufruf der Produktion folgen",
    /*  29 */
    "Fehler im regul\xE4"
    "ren Ausdruck f\xFC"
    "r die ignorierbaren Zeichen.",
    /*  30 */
    "Das Hinzuf\xFC"
    "gen eines Knotens zu einem Baum w\xFC"
    "rde einen Zyklus "
    "erzeugen, oder der Knoten hat bereits einen Elternknoten",
    /*  31 */
    "\nAusf\xFC"
    "hrungszeit : %f s",
    /*  32 */ "Meldung : ",
    /*  33 */ "Warnung : ",
    /*  34 */ "Fehler : ",
    /*  35 */
    "IF- und WHILE-Bedingungen werden nicht ausgewertet, weil die Aktionen "
    "abgeschaltet sind!",
    /*  36 */ "\"%s\" wird im Interpreter aufgerufen, verwendet aber die Token-Menge von \"%s\"!",
    /*  37 */ "Der Einschluss \"%s\" verwendet die Token-Menge von \"%s\"!",
    /*  38 */
    "Die Vorausschau-Produktion \"%s\" verwendet die Token-Menge von \"%s\". Das ist "
    "meistens gewollt.",
    /*  39 */
    "Die Produktion \"%s\" wird als Anfang eines Einschlusses verwendet und darf "
    "deshalb keine Parameter haben!",
    /*  40 */
    "Die Produktion: \"%s\", kann nicht als Einschluss verwendet werden!\r\n"
    "Vermutlich wird sie von einer anderen Produktion verwendet.",
    /*  41 */ "Scanner wird erzeugt",
    /*  42 */
    "Scanner f\xFC"
    "r Einschl\xFC"
    "sse",
    /*  43 */
    "Scanner f\xFC"
    "r globale Einschl\xFC"
    "sse",
    /*  44 */
    "pr\xFC"
    "fe auf zirkul\xE4"
    "re Vorausschauen",
    /*  45 */
    "pr\xFC"
    "fe die Ableitung zu Terminalen",
    /*  46 */ "berechne die Folgeknoten",
    /*  47 */
    "pr\xFC"
    "fe, ob Nichtterminale l\xF6"
    "schbar sind",
    /*  48 */
    "pr\xFC"
    "fe auf Zirkularit\xE4"
    "t",
    /*  49 */ "berechne die FIRST-Mengen",
    /*  50 */ "berechne die FOLLOW-Mengen",
    /*  51 */
    "pr\xFC"
    "fe die LL(1)-Bedingung",
    /*  52 */
    "Parameter und lokale Variablen d\xFC"
    "rfen in einer Vorausschau-Produktion "
    "nicht verwendet werden",
    /*  53 */
    "Hier ist nur Code f\xFC"
    "r Initialisierungen erlaubt!",
    /*  54 */ "\"%s\" kann nicht in das Ausgabefenster der IDE geschrieben werden",
    /*  55 */ "Passendes Token nicht in der FIRST-Menge: ",
    /*  56 */ "FIRST-MENGE:",
    /*  57 */ "Einschluss \"%s\" nicht gefunden!",
    /*  58 */
    "Elemente werden dem Start-Scope hinzugef\xFC"
    "gt",
    /*  59 */ "Lokaler Einschluss \"%s\" der Produktion \"%s\" nicht gefunden!",
};

// The arrays are declared without a size, so std::size counts the entries really written. That
// catches a lost comma: two neighbouring literals would silently join, leaving 59 entries instead
// of 60 and moving each later text down by one id. It does not notice two swapped entries or a
// wrong number in the comment beside a text; those numbers are for the reader only.
static_assert(std::size(kEngineEnglish) == std::size_t{CEnginetexts::kTextCount},
              "one English text per id");
// Measured against the same constant, so the two arrays cannot differ in length. Whether a German
// text matches the meaning and placeholders of its English one is not checked and has to be
// compared by hand.
static_assert(std::size(kEngineGerman) == std::size_t{CEnginetexts::kTextCount},
              "one German text per id");

// Binds the English array to the CResTextsAbs interface, so that the table can hold the languages
// side by side without knowing their arrays. It has no state of its own.
class CResTextsEnginetextsEnglish final : public CResTextsAbs {
public:
    // The id is passed on unchecked; what an id outside 0 to 59 yields is decided in TextAt.
    const char* GetText(int id) const override { return resstring::TextAt(kEngineEnglish, id); }
};

// The German counterpart: for id 19 it leads to "Benutzerabbruch" where the English class leads to
// "User abort". The bytes are Windows-1252, with one byte for each umlaut, so code that expects
// UTF-8 has to convert them first.
class CResTextsEnginetextsGerman final : public CResTextsAbs {
public:
    const char* GetText(int id) const override { return resstring::TextAt(kEngineGerman, id); }
};

}  // namespace

// The base class receives the class name before the body runs, so the table is ready to take the
// inserts. Both languages are entered here, and no choice between them is made; a further language
// needs its own array, size check and class, and one more Insert.
CEnginetexts::CEnginetexts() : CResTexts(kClassName)
{
    // Ownership of the object passes to Insert with the unique_ptr; nothing here keeps a pointer
    // to it.
    Insert(ELanguage::English, std::make_unique<CResTextsEnginetextsEnglish>());
    Insert(ELanguage::German, std::make_unique<CResTextsEnginetextsGerman>());
}

// Hands out this object itself as its base type, not a copy, so the pointer is valid only as long
// as the table lives and the caller must not delete it.
CResTexts* CEnginetexts::GetTexts() { return this; }

// Meant for texts with a single placeholder, such as 15, 18, 54 and 57, since it takes just one
// value. The result is a string of the caller's own, which stays valid whatever happens to the
// table.
std::string GetEngineTextWithParam(int id, const char* param)
{
    std::string text = GetResString<CEnginetexts>(id);
    // Null is tested before the first character is read. Null and an empty string count alike as
    // "no parameter", and the text then comes back unformatted with its placeholder still in it:
    // id 18 gives "Skip token %s not found".
    if (param == nullptr || *param == '\0') return text;
    return GetStringWithParams(text, param);
}

namespace {
// The table's one registration, made while the library is initialised.
resstring::CResStringFactory<CEnginetexts> g_enginetextsFactory;
}  // namespace
