/*
 * Supplies the wording of the interpreter errors in English and German, looked up by message id.
 * The place of a text in its array is its id, so both arrays run in step. Two small classes put
 * one array each behind GetText, and the constructor of CRestextscpp files them under their
 * language. A static factory object at the end registers that class; the arrays hold only pointers
 * to literals and are constant-initialised, so they are ready before it runs. GetICppErrorString
 * asks for a text by id and then has its markers filled.
 */
#include "interpreter/restextscpp.h"

#include <cstddef>
#include <iterator>
#include <memory>

// Texts of the interpreter errors. The entry point is `CRestextscpp`,
// registered below; the arrays are private.

namespace {

// Texts by id, Windows-1252 bytes; an unused id holds an empty text.
const char* const kInterpreterEnglish[] = {
    /*   0 */ "unknown IDS",
    /*   1 */ "Bad cast from \"%s\" to \"%s\"",
    /*   2 */ "Cannot add branch \"%s\" to tree \"%s\" ",
    /*   3 */ "Cannot convert",
    /*   4 */ "Can't be assigned : ",
    /*   5 */ "Cannot open file",
    /*   6 */ "",
    /*   7 */ "Cycle in tree at : ",
    /*   8 */ "Declaration of \"%s\" differs from the definition",
    /*   9 */ "Division by zero",
    /*  10 */ "In a const parser you have to call the according method of xState",
    /*  11 */ "",
    /*  12 */ "First parameter out of range ",
    /*  13 */ "Format-string is ill-formed",
    /*  14 */ "Format generic failure",
    /*  15 */
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one message, split to fit the line
    "Tried to refer to an argument (or item) number which is out of range, according "
    "to the format string.",
    /*  16 */ "format-string refered to more arguments than were passed",
    /*  17 */ "format-string refered to less arguments than were passed",
    /*  18 */ "It's not possible to convert \"%s\" to \"%s\"",
    /*  19 */ "Incompatible return types: \"%s\" and \"%s\"",
    /*  20 */ "",
    /*  21 */ "Invalid assignment to const : ",
    /*  22 */ "\"%s\" cannot be applied on %s and ",
    /*  23 */ "break instructions at invalid position",
    /*  24 */ "continue instruction at invalid position",
    /*  25 */ "\"%s\" cannot be applied on \"%s\" ",
    /*  26 */ "\"%s\" cannot be applied on const \"%s\" ",
    /*  27 */ "Called with too few (interpreatable) parameters",
    /*  28 */ "Not const method \"%s\" called for const object \"%s\"",
    /*  29 */ "mstrfun cannot be used as parameter",
    /*  30 */ "The return type of a function used in a function table must be \"int\"",
    /*  31 */ "No default function is defined for function-table",
    /*  32 */ "Subscript operator cannot be applied on %s",
    /*  33 */ "Functions of function-tables must be called with a node as first parameter",
    /*  34 */ "not implemented : ",
    /*  35 */ "\"%s\" cannot be written to out",
    /*  36 */ "Functions may be added to a function table only in its init procedure",
    /*  37 */ "Index is out of range ",
    /*  38 */ "parameter declaration incomplete parsed",
    /*  39 */ "parameter incomplete parsed",
    /*  40 */ "Cannot print parameter",
    /*  41 */ "Parseerror \"%s\" ",
    /*  42 */ "Error while parsing parameters \"%s\" ",
    /*  43 */ "Error in the declaration of the parameters \"%s\" at: ",
    /*  44 */ "Cannot print value",
    /*  45 */ "Redeclaration of identifier : ",
    /*  46 */ "To return a %s is not allowed (use a reference parameter instead)",
    /*  47 */ "It's not possible to convert the returned type: \"%s\" into type: \"%s\"",
    /*  48 */ "Second parameter out of range ",
    /*  49 */
    "The method was shifted from the parser state to the parser itself (from version "
    "0.9.7.7 on)",
    /*  50 */ "State parameter is required",
    /*  51 */ "",
    /*  52 */ "index is greater than the maximal index for subexpressions: ",
    /*  53 */ "Third parameter out of range ",
    /*  54 */ "Token not found in symbol list",
    /*  55 */ "Type check is not possible",
    /*  56 */ "Unexpected method (also might be member-function, which returns a value)",
    /*  57 */ "Unknown command ",
    /*  58 */ "Unknown interpreter error",
    /*  59 */ "Unknown identifier ",
    /*  60 */ "Unknown member ",
    /*  61 */ "Unknown node error ",
    /*  62 */ "Unknown operator ",
    /*  63 */ "Unknown type ",
    /*  64 */ "Unknown variable ",
    /*  65 */ "Unterminated comment ",
    /*  66 */ "Use replace method to change characters of strings",
    /*  67 */ "Useless redeclaration of \"%s\", which can't be executed in debug modus",
    /*  68 */ "User abort!",
    /*  69 */ "A value has no parameters",
    /*  70 */ "The type of the function \"%s\" doesn't match the function table",
    /*  71 */
    "Wrong version of \"ivalrun.dll\" : %s - The ivalrun.dll and the morva_engine.dll "
    "are installed in the WINDOWS system directory.",
    /*  72 */ "Wrong number of (interpretable) arguments for : ",
    /*  73 */ "Wrong use of State or xState",
    /*  74 */ "This command is not implemented for UTF-8 ",
    /*  75 */ "Cannot be written in binary format : ",
    /*  76 */ "Error on morva::find_file: boost::filesystem error \"%s\": \"%s\"",
    /*  77 */ "A variable reference is required",
    /*  78 */ "Error on morva::extension: boost::filesystem error \"%s\": \"%s\"",
    /*  79 */ "Error on morva::basename: boost::filesystem error \"%s\": \"%s\"",
    /*  80 */ "Error on morva::system_complete: boost::filesystem error \"%s\": \"%s\"",
    /*  81 */ "Error on morva::change_extension: boost::filesystem error \"%s\": \"%s\"",
    /*  82 */ "Error on morva::complete: boost::filesystem error \"%s\": \"%s\"",
    /*  83 */ "Error on morva::file_size: boost::filesystem error \"%s\": \"%s\"",
    /*  84 */ "Error on morva::exists: boost::filesystem error \"%s\": \"%s\"",
    /*  85 */ "Error on morva::is_directory: boost::filesystem error \"%s\": \"%s\"",
    /*  86 */ "Error on morva::current_path: boost::filesystem error \"%s\": \"%s\"",
    /*  87 */ "An empty path parameter is not allowed",
    /*  88 */ "A path parameter has to be incomplete",
    /*  89 */ "A path parameter has to be complete",
    /*  90 */ "File does not exist",
    /*  91 */ "Path is a directory",
    /*  92 */ "Please use \"%s\" as right side of an assignment!",
    /*  93 */ "xerces XML DOM out of memory",
    /*  94 */ "xerces: An error occurred during creation of output transcoder. Msg is:",
    /*  95 */ "xerces XML DOM exception code is:  ",
    /*  96 */ "xerces XML DOM is not accessible",
    /*  97 */ "Cannot change npos",
    /*  98 */ "double click",
    /*  99 */ "",
    /* 100 */ "",
    /* 101 */ "Sub-expressions (> 0) are not stored in the la-buffer",
    /* 102 */
    "Wrong version of \"kiv_ivalrun.dll\" : %s - The kiv_ivalrun.dll and the "
    "kiv_engine.dll are installed in the WINDOWS system directory.",
};

// The break after an escape such as \xFC has a reason. A hex escape takes in every hex digit that
// follows it, and the letters a to f count as digits: in id 16, \xFC and "bergeben" written in one
// piece would start with the escape \xFCbe, which does not fit into a char. The closing quote ends
// the escape after one byte, and the compiler joins the pieces afterwards. Before a letter such as
// the s in id 1 the break is not needed but does no harm. In id 52, \xF6 needs none because the
// next backslash ends it.
const char* const kInterpreterGerman[] = {
    /*   0 */ "blocks res ID : 0",
    /*   1 */
    "Unzul\xE4"
    "ssiger Cast von \"%s\" auf \"%s\"",
    /*   2 */
    "Der Zweig \"%s\" kann nicht an den Baum \"%s\" angef\xFC"
    "gt werden ",
    /*   3 */ "Cannot convert",
    /*   4 */ "Kann nicht zugewiesen werden : ",
    /*   5 */
    "Die Datei kann nicht ge\xF6"
    "ffnet werden",
    /*   6 */ "",
    /*   7 */ "Zyklus im Baum bei : ",
    /*   8 */ "Die Deklaration von \"%s\" weicht von der Definition ab",
    /*   9 */ "Division durch Null",
    /*  10 */
    "In einem konstanten Parser muss die entsprechende Methode von xState aufgerufen "
    "werden",
    /*  11 */ "",
    /*  12 */
    "Erster Parameter au\xDF"
    "erhalb des Bereichs ",
    /*  13 */ "Der Format-String ist fehlerhaft",
    /*  14 */ "Allgemeiner Formatierungsfehler",
    /*  15 */
    "Es wurde auf ein Argument (oder Element) verwiesen, dessen Nummer laut "
    "Format-String au\xDF"
    "erhalb des Bereichs liegt.",
    /*  16 */
    "Der Format-String verweist auf mehr Argumente als \xFC"
    "bergeben wurden",
    /*  17 */
    "Der Format-String verweist auf weniger Argumente als \xFC"
    "bergeben wurden",
    /*  18 */
    "Konvertierung von \"%s\" nach \"%s\" ist nicht m\xF6"
    "glich",
    /*  19 */
    "Inkompatible R\xFC"
    "ckgabetypen: \"%s\" and \"%s\"",
    /*  20 */ "",
    /*  21 */
    "Unzul\xE4"
    "ssige Zuweisung an eine Konstante : ",
    /*  22 */ "\"%s\" kann nicht angewendet werden auf %s und ",
    /*  23 */
    "break-Anweisung an unzul\xE4"
    "ssiger Stelle",
    /*  24 */
    "continue-Anweisung an unzul\xE4"
    "ssiger Stelle",
    /*  25 */ "\"%s\" kann nicht auf \"%s\" angewendet werden",
    /*  26 */ "\"%s\" kann nicht auf das konstante \"%s\" angewendet werden ",
    /*  27 */ "Mit zu wenigen (interpretierbaren) Parametern aufgerufen",
    /*  28 */
    "Nicht konstante Methode \"%s\" f\xFC"
    "r konstantes Objekt \"%s\" aufgerufen",
    /*  29 */ "mstrfun kann nicht als Parameter verwendet werden",
    /*  30 */
    "Der R\xFC"
    "ckgabetyp einer Funktion in einer Funktionstabelle muss \"int\" sein",
    /*  31 */
    "F\xFC"
    "r die Funktionstabelle ist keine Standardfunktion definiert",
    /*  32 */ "Der Index-Operator kann nicht auf %s angewendet werden",
    /*  33 */
    "Funktionen von Funktionstabellen m\xFC"
    "ssen mit einem Knoten als erstem "
    "Parameter aufgerufen werden",
    /*  34 */ "nicht implementiert : ",
    /*  35 */ "\"%s\" kann nicht nach out geschrieben werden",
    /*  36 */
    "Funktionen k\xF6"
    "nnen einer Funktionstabelle nur in ihrer Init-Prozedur "
    "hinzugef\xFC"
    "gt werden",
    /*  37 */
    "Der Index liegt au\xDF"
    "erhalb des Bereichs ",
    /*  38 */
    "Parameterdeklaration unvollst\xE4"
    "ndig geparst",
    /*  39 */
    "Parameter unvollst\xE4"
    "ndig geparst",
    /*  40 */ "Der Parameter kann nicht ausgegeben werden",
    /*  41 */ "Parse-Fehler \"%s\" ",
    /*  42 */ "Fehler beim Parsen der Parameter \"%s\" ",
    /*  43 */ "Fehler in der Deklaration der Parameter \"%s\" bei: ",
    /*  44 */ "Der Wert kann nicht ausgegeben werden",
    /*  45 */ "Neudeklaration des Bezeichners : ",
    /*  46 */
    "Ein %s darf nicht zur\xFC"
    "ckgegeben werden (verwenden Sie stattdessen einen "
    "Referenz-Parameter)",
    /*  47 */
    "Der zur\xFC"
    "ckgegebene Typ \"%s\" kann nicht in den Typ \"%s\" konvertiert werden",
    /*  48 */
    "Zweiter Parameter au\xDF"
    "erhalb des Bereichs ",
    /*  49 */
    "Die Methode wurde vom Parser-Zustand in den Parser selbst verschoben (ab Version "
    "0.9.7.7)",
    /*  50 */ "Der State-Parameter ist erforderlich",
    /*  51 */ "",
    /*  52 */
    "Der Index ist gr\xF6\xDF"
    "er als der gr\xF6\xDF"
    "te Index der Teilausdr\xFC"
    "cke: ",
    /*  53 */
    "Dritter Parameter au\xDF"
    "erhalb des Bereichs ",
    /*  54 */ "Token nicht in der Symbolliste gefunden",
    /*  55 */
    "Typpr\xFC"
    "fung ist nicht m\xF6"
    "glich",
    /*  56 */
    "Unerwartete Methode (m\xF6"
    "glicherweise auch eine Member-Funktion, die einen "
    "Wert zur\xFC"
    "ckgibt)",
    /*  57 */ "Unbekannter Befehl ",
    /*  58 */ "Unbekannter Interpreter-Fehler",
    /*  59 */ "Unbekannter Bezeichner ",
    /*  60 */ "Unbekanntes Element ",
    /*  61 */ "Unbekannter Knotenfehler ",
    /*  62 */ "Unbekannter Operator ",
    /*  63 */ "Unbekannter Typ ",
    /*  64 */ "Unbekannte Variable ",
    /*  65 */ "Nicht abgeschlossener Kommentar ",
    /*  66 */
    "Verwenden Sie die replace-Methode, um Zeichen von Strings zu \xE4"
    "ndern",
    /*  67 */
    "Nutzlose Neudeklaration von \"%s\", die im Debug-Modus nicht ausgef\xFC"
    "hrt werden kann",
    /*  68 */ "Benutzerabbruch!",
    /*  69 */ "Ein Wert hat keine Parameter",
    /*  70 */ "Der Typ der Funktion \"%s\" passt nicht zur Funktionstabelle",
    /*  71 */
    "Falsche Version der \"ivalrun.dll\" : %s - Die ivalrun.dll und die "
    "morva_engine.dll sind in dem WINDOWS System-Verzeichnis installiert.",
    /*  72 */
    "Falsche Anzahl (interpretierbarer) Argumente f\xFC"
    "r : ",
    /*  73 */ "Falsche Verwendung von State oder xState",
    /*  74 */
    "Dieser Befehl ist f\xFC"
    "r UTF-8 nicht implementiert ",
    /*  75 */
    "Kann nicht im Bin\xE4"
    "rformat geschrieben werden : ",
    /*  76 */ "Fehler bei morva::find_file: boost::filesystem-Fehler \"%s\": \"%s\"",
    /*  77 */ "Eine Variablen-Referenz ist erforderlich",
    /*  78 */ "Fehler bei morva::extension: boost::filesystem-Fehler \"%s\": \"%s\"",
    /*  79 */ "Fehler bei morva::basename: boost::filesystem-Fehler \"%s\": \"%s\"",
    /*  80 */ "Fehler bei morva::system_complete: boost::filesystem-Fehler \"%s\": \"%s\"",
    /*  81 */ "Fehler bei morva::change_extension: boost::filesystem-Fehler \"%s\": \"%s\"",
    /*  82 */ "Fehler bei morva::complete: boost::filesystem-Fehler \"%s\": \"%s\"",
    /*  83 */ "Fehler bei morva::file_size: boost::filesystem-Fehler \"%s\": \"%s\"",
    /*  84 */ "Fehler bei morva::exists: boost::filesystem-Fehler \"%s\": \"%s\"",
    /*  85 */ "Fehler bei morva::is_directory: boost::filesystem-Fehler \"%s\": \"%s\"",
    /*  86 */ "Fehler bei morva::current_path: boost::filesystem-Fehler \"%s\": \"%s\"",
    /*  87 */ "Ein leerer Pfad-Parameter ist nicht erlaubt",
    /*  88 */
    "Ein Pfad-Parameter muss unvollst\xE4"
    "ndig sein",
    /*  89 */
    "Ein Pfad-Parameter muss vollst\xE4"
    "ndig sein",
    /*  90 */ "Die Datei existiert nicht",
    /*  91 */ "Der Pfad ist ein Verzeichnis",
    /*  92 */ "Bitte verwenden Sie \"%s\" als rechte Seite einer Zuweisung!",
    /*  93 */ "xerces XML DOM: kein Speicher mehr",
    /*  94 */
    "xerces: Beim Erzeugen des Ausgabe-Transcoders ist ein Fehler aufgetreten. "
    "Meldung:",
    /*  95 */ "xerces XML DOM Ausnahme-Code:  ",
    /*  96 */ "xerces XML DOM ist nicht zugreifbar",
    /*  97 */
    "npos kann nicht ge\xE4"
    "ndert werden",
    /*  98 */ "Doppelklick",
    /*  99 */ "",
    /* 100 */ "",
    /* 101 */
    "Teilausdr\xFC"
    "cke (> 0) werden nicht im Vorausschau-Puffer gespeichert",
    /* 102 */
    "Falsche Version der \"kiv_ivalrun.dll\" : %s - Die kiv_ivalrun.dll und die "
    "kiv_engine.dll sind in dem WINDOWS System-Verzeichnis installiert.",
};

// The array takes its length from its initialiser, so this compares the number of texts written
// with kTextCount. Ids 0 to 102 make 103 texts. A new message therefore needs one more text at the
// end of both arrays and a kTextCount raised by one. A comma left out between two entries also
// stops the build, because the two literals join into one and only 102 texts remain. Two texts in
// swapped places go unnoticed, since only the number is compared.
static_assert(std::size(kInterpreterEnglish) == std::size_t{CRestextscpp::kTextCount},
              "one English text per id");
// Each array has its own initialiser, so each needs its own check; a German array one text short
// would otherwise compile and leave id 102 past its end. The ids without a message, 6, 11, 20, 51,
// 99 and 100, are empty in both arrays but count as well. Dropping the empty text of id 6 would
// move all later texts down, and id 9 would give the text of id 10 instead of the one for a
// division by zero.
static_assert(std::size(kInterpreterGerman) == std::size_t{CRestextscpp::kTextCount},
              "one German text per id");

// Has no fields, since the texts live in the array; an object of this class only lets the English
// array be inserted as the table of one language. A further language needs the same set: an array,
// its size check, a class like this one and an Insert call in the constructor of CRestextscpp.
class CResTextsRestextscppEnglish final : public CResTextsAbs {
public:
    // The id is the message code that ThrowICppError also stores in the error, so 9 stands for
    // "Division by zero". Texts are kept with their markers unfilled: id 1 still contains two %s,
    // which GetICppErrorString has replaced after the lookup. Others, such as id 45, end in a
    // colon and a space, so that an appended text reads straight on.
    const char* GetText(int id) const override
    {
        // No range check is made here, so TextAt decides what an id below 0 or above 102 yields.
        // The texts are string literals with static storage, so nobody has to free them.
        return resstring::TextAt(kInterpreterEnglish, id);
    }
};

// The German texts must match the English ones marker for marker. ThrowICppError passes first and
// second in the same order whatever the language, and a bare %s carries no number that could
// reorder them. A German sentence is therefore worded to name the values in the English order: id
// 2 names the branch first and the tree second in both arrays.
class CResTextsRestextscppGerman final : public CResTextsAbs {
public:
    // An umlaut in this array is a single Windows-1252 byte, such as \xE4, where UTF-8 would take
    // two. Code that shows these texts or joins them with others has to reckon with that encoding;
    // the English texts are plain ASCII and do not reveal a mix-up.
    const char* GetText(int id) const override { return resstring::TextAt(kInterpreterGerman, id); }
};

}  // namespace

// The base class is constructed with kClassName before this body runs, so Insert works on a
// finished CResTexts. Both languages are inserted here and no other method in this class adds one,
// so an object has its two tables as soon as it is built.
CRestextscpp::CRestextscpp() : CResTexts(kClassName)
{
    // The table object is made on the heap and handed over as a temporary unique_ptr. This class
    // keeps no pointer of its own, so it has nothing to delete later.
    Insert(ELanguage::English, std::make_unique<CResTextsRestextscppEnglish>());
    // The language and the class have to agree by hand: with the two classes swapped, both calls
    // would still compile, and German would be filed with the English texts.
    Insert(ELanguage::German, std::make_unique<CResTextsRestextscppGerman>());
}

// Nothing is built or searched here: CRestextscpp derives from CResTexts, so the object is itself
// the set of texts. The caller gets a plain pointer to this same object, which is valid only as
// long as the object lives.
CResTexts* CRestextscpp::GetTexts() { return this; }

namespace {
// The table's one registration, made while the library is initialised.
resstring::CResStringFactory<CRestextscpp> g_restextscppFactory;
}  // namespace
