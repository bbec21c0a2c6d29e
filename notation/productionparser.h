// `morva::CProductionParser`: the parser of the rule notation, the text of a
// production's rule, which rebuilds the production's node graph.
//
// A rule text is an expression of alternatives, each a chain of elements:
// identifiers (tokens or calls of productions), quoted and named literals
// with optional parameter texts and symbol actions, parenthesised groups with
// repetitions ("?", "*", "+", "{n}", "{n,}", "{n,m}"), IF and WHILE
// structures, BREAK, EXIT, EOF, SKIP, ANY and code blocks ("{=" "=}",
// "{_" "_}", "{-" "-}", "{{" "}}"). Parsing builds the graph bottom-up under
// the current production head and declares every token, node, called
// production and member function in the compile store.
// Four flags have a default and a current value: Interpretable, Exportable,
// CaseSensitive and PossibleAttrMismatchWarning. The defaults are the
// project's values (the global project options push them); the current
// values govern the text being parsed and follow the production's own
// options at `SetProduction`.
// Invariants: all eight flags are true after construction; setting a default
// of Interpretable, Exportable or CaseSensitive sets its current value too,
// that of PossibleAttrMismatchWarning does not. The BREAK-list stack is
// empty before and after every parse, also one that throws.
// Ownership: the scanners of its tables (through the base); never the
// compile store, the production head or the nodes it makes (registered in
// the store, which owns them from then on).
// Exactly one instance exists per process (`Instance`), from library start-up
// to exit; nobody else creates or deletes one. Not thread-safe: calls must
// not overlap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/ruletextparser.h"
#include "notation/codesectionparser.h"

class CCoData;
class CFunctionScript;
class CProduction;
class CProduction_BR;
class CProduction_LINK;
class CProduction_OREP;

namespace morva {

class CProductionParser : public CCodeSectionParser, public CRuleTextParser {
public:
    // Token numbers of the notation.
    enum Token : int32_t {
        kBar = 7,             // "|"
        kRParen = 8,          // ")"
        kBadString = 9,       // a literal left open at the line end
        kEofKeyword = 10,     // "EOF"
        kBreakKeyword = 11,   // "BREAK"
        kExitKeyword = 12,    // "EXIT"
        kOk = 13,             // "OK"
        kIf = 14,             // "IF"
        kLParen = 15,         // "("
        kElse = 16,           // "ELSE"
        kEnd = 17,            // "END"
        kWhile = 18,          // "WHILE"
        kAnyKeyword = 19,     // "ANY"
        kSkipCondition = 20,  // condition text up to "(" or ")"
        kQuestion = 21,       // "?"
        kStar = 22,           // "*"
        kPlus = 23,           // "+"
        kLBrace = 24,         // "{"
        kNumber = 25,
        kComma = 26,        // ","
        kRBrace = 27,       // "}"
        kSkipKeyword = 28,  // "SKIP"
        kLBracket = 29,     // "["
        kF = 30,            // "F"
        kNfa = 31,          // "NFA"
        kNf = 32,           // "NF"
        kRBracket = 33,     // "]"
        kDot = 34,          // "."
        kIdent = 35,
        kBothOpen = 36,  // "{="
        kSkipBoth = 37,
        kString = 38,      // a double-quoted literal on one line
        kIgnoreCpp = 39,   // white space and comments
        kBothClose = 40,   // "=}"
        kExternOpen = 41,  // "{_"
        kSkipExtern = 42,
        kExternClose = 43,  // "_}"
        kInternOpen = 44,   // "{-"
        kSkipIntern = 45,
        kInternClose = 46,   // "-}"
        kOptionalOpen = 47,  // "{{"
        kSkipOptional = 48,
        kOptionalClose = 49,  // "}}"
        kSkipInnerCondition = 50,
        kNamedLiteral = 51,    // "_word"
        kSkipToIntern = 52,    // everything up to "-}"
        kSkipToBoth = 53,      // everything up to "=}"
        kSkipToExtern = 54,    // everything up to "_}"
        kSkipToOptional = 55,  // everything up to "}}"
        kSkipParameter = 56,   // parameter text up to "]" or a code block
        kTokenCount = 57,
    };

    // Message ids of the grammar message table the actions report.
    enum Message : int {
        kMsgParamMismatch = 1,
        kMsgEmptyLiteral = 11,
        kMsgBadAlternative = 26,
        kMsgBreakOutsideLoop = 30,
        kMsgNotParsed = 40,
        kMsgEmptyAlternative = 42,
        kMsgEmptyNode = 51,
        kMsgUnknownSymbol = 73,
        kMsgLiteralWithAction = 75,
        kMsgNeedParenthesis = 76,
        kMsgNestedCode = 79,
        kMsgOpenLiteral = 80,
        kMsgParamMismatchLookAhead = 92,
        kMsgNoNamedLiteral = 101,
        kMsgMismatchedParenthesis = 116,
        kMsgSkipAny = 125,
    };

    // Builds the scanner tables; a failure throws a plain `CMV_Message`.
    // Use `Instance`; the constructor is public only for the lifetime holder.
    CProductionParser();
    ~CProductionParser() override;
    CProductionParser(const CProductionParser&) = delete;
    CProductionParser& operator=(const CProductionParser&) = delete;

    // The process-wide instance. Asking after it was destroyed at exit throws
    // std::logic_error "Dead Reference Detected".
    static CProductionParser& Instance();

    // Sets the default and the current Interpretable flag.
    void SetDefaultInterpretable(bool value);
    // Sets the default and the current Exportable flag.
    void SetDefaultExportable(bool value);
    // Sets the default and the current CaseSensitive flag.
    void SetDefaultCaseSensitive(bool value);
    // Sets only the default; the current flag follows the next production parsed.
    void SetDefaultPossibleAttrMismatchWarning(bool value);

    bool GetDefaultInterpretable() const { return m_bDefaultInterpretable; }
    bool GetDefaultExportable() const { return m_bDefaultExportable; }
    bool GetDefaultCaseSensitive() const { return m_bDefaultCaseSensitive; }
    bool GetDefaultPossibleAttrMismatchWarning() const
    {
        return m_bDefaultPossibleAttrMismatchWarning;
    }
    bool GetInterpretable() const { return m_bInterpretable; }
    bool GetExportable() const { return m_bExportable; }
    bool GetCaseSensitive() const { return m_bCaseSensitive; }
    bool GetPossibleAttrMismatchWarning() const { return m_bPossibleAttrMismatchWarning; }

    // The compile store the actions declare and register in; not owned.
    void SetCoData(CCoData* store) { m_pCoData = store; }
    CCoData* GetCoData() const { return m_pCoData; }
    // The production whose text is parsed next; its own options set the four
    // current flags (the defaults where it has none). Not owned.
    void SetProduction(CProduction_LINK* head);
    CProduction_LINK* GetProduction() const { return m_pProduction; }
    // Whether the production is parsed for a look-ahead: a parameter
    // mismatch is then a warning (or nothing) instead of an error.
    void SetIsLookAhead(bool value) { m_bIsLookAhead = value; }
    bool GetIsLookAhead() const { return m_bIsLookAhead; }

    // Parses [begin, end) as the text of the current production and makes
    // the graph its first child. Warnings and errors that do not end the
    // parse are recorded in `plugin` (a null plug-in: one made for this call,
    // and what it recorded is lost); anything that ends it is thrown as a
    // runtime message, offsets counted from `begin`. Needs a compile store
    // with an actual sub-grammar and a production.
    void Parse(const char* begin, const char* end, Plugin* plugin);
    // Parses `head`'s rule text [begin, end) as above, with a plug-in of its
    // own that throws; whatever ends the parse and whatever the plug-in
    // recorded become diagnostics of `rulename` (notation/productionparser_text.cpp).
    bool ParseText(CProduction_LINK* head, const char*& begin, const char* end,
                   const std::string& rulename, bool lookAhead, uint8_t page,
                   CMVErrorData& errors) override;

    // Record a warning or an error of message `id` of the grammar table in
    // the state's plug-in at the last accepted token; parsing goes on.
    void ReportWarning(State& state, int id, const std::string& first = std::string(),
                       const std::string& second = std::string());
    void ReportError(State& state, int id, const std::string& first = std::string(),
                     const std::string& second = std::string());
    // Ends the parse with message `id` as a parse error at the last token.
    [[noreturn]] void ThrowParseError(State& state, int id,
                                      const std::string& first = std::string(),
                                      const std::string& second = std::string());

    static const symbol<char>* Symbol(int32_t id);

    // How many BREAK lists are open; 0 between parses.
    std::size_t BreakListDepth() const { return m_BreakLists.size(); }

private:
    // The interpreted and the exported text of a parameter in brackets.
    struct SParams {
        std::string interpreted;
        std::string exported;
    };

    // The parse state of a rule text, made once and taken up again by every
    // parse (see productionparser.cpp).
    class CTextState;

    // ---- structure: productions, alternatives, chains, loops ----
    void Production(State& state);
    void Incomplete(State& state);
    CProduction* Expression(State& state, uint8_t ruleEnd);
    CProduction* Alternative(State& state, int32_t scanner, uint8_t ruleEnd);
    CProduction* Chain(State& state);
    CProduction* Subexpression(State& state);
    CProduction* Repeat(State& state, CProduction* factor, bool isGroup);
    CProduction* IfExpression(State& state);
    CProduction* IfExpressionRest(State& state, int32_t position);
    CProduction* WhileExpression(State& state);
    CProduction* WhileExpressionRest(State& state, int32_t position);
    // Condition parses a condition from after its "(" through its ")";
    // the result is the text between the parentheses.
    std::string Condition(State& state, int32_t scanner, uint8_t ruleEnd);
    void ConditionInternals(State& state, int32_t skip);
    void ConditionInternalsRest(State& state);
    // Reads one level of the text's nesting (`read()`) within the nesting
    // count. Each level costs a few of the reader's frames, so a text nested
    // to the limit needs more stack than a small host thread has: where the
    // thread's stack runs low the level goes on on a stack segment of the
    // heap, and only the count bounds the nesting.
    template <class Read>
    decltype(auto) ReadNested(State& state, Read&& read);
    uint32_t RepeatNumber(State& state, int32_t nextScanner);

    // ---- elements: symbols, parameters, SKIP, ANY, code blocks ----
    CProduction* Symbol(State& state);
    CProduction* Ident(State& state);
    CProduction* NamedLiteral(State& state);
    CProduction* String(State& state);
    std::string SymbolAction(State& state);
    SParams Parameter(State& state);
    SParams ParamText(State& state);
    // A code block inside another: message 79.
    [[noreturn]] void RaiseNestedBlock(State& state) override;
    CProduction* Any(State& state);
    CProduction* Skip(State& state);
    // Stores the parameter texts on a call or a terminal and checks them
    // against the declaration of `declared` (the called head or the token).
    // `called` is the called head for a call, null for a terminal.
    void SetCallParams(State& state, CProduction* node, const SParams& params,
                       const CFunctionScript& declared, CProduction_LINK* called);
    // A parse error of code 0 at the last token: a limit or a malformed number.
    [[noreturn]] static void ThrowAtLastToken(State& state, const std::string& text);

    // ---- BREAK bookkeeping ----
    // The top list's BREAKs leave `loop`; the list is popped and the loop
    // marked as having a BREAK. Nothing with an empty stack.
    void AssignBreakLoop(CProduction_OREP* loop);
    // Pops the top list into the one below; error 30 when none is below and
    // the popped list held BREAKs.
    void MergeBreakList(State& state);
    bool TopListHasBreak() const;
    static bool StartsWithAction(const CProduction* node);

    CCoData& Store() const;

    // Defaults: the project's values, used for productions without local
    // options. Current: the values that govern the production being parsed.
    bool m_bDefaultInterpretable = true;
    bool m_bDefaultExportable = true;
    bool m_bDefaultCaseSensitive = true;
    bool m_bCaseSensitive = true;
    bool m_bDefaultPossibleAttrMismatchWarning = true;
    bool m_bPossibleAttrMismatchWarning = true;
    bool m_bInterpretable = true;
    bool m_bExportable = true;
    CCoData* m_pCoData = nullptr;               // borrowed; the engine's
    CProduction_LINK* m_pProduction = nullptr;  // borrowed; the project's
    // One list per open group or WHILE body; the nodes are the store's.
    std::vector<std::vector<CProduction_BR*>> m_BreakLists;
    bool m_bIsLookAhead = false;
    int m_nNesting = 0;  // groups, IF/WHILE bodies and condition parentheses open
    // The plug-in of `ParseText`, made at its first call and kept for the
    // next: a compile parses every production's text, and a plug-in (with
    // its dynamic scanner) costs more to make than a short rule to read.
    // Busy while a parse uses it; its messages are emptied before each one.
    std::unique_ptr<Plugin> m_textPlugin;
    bool m_bTextPluginBusy = false;
    // The parse state of `Parse`, made at its first call and taken up again
    // by the next as a new one would start: a compile parses every
    // production's text, and a state made afresh grows its stacks again from
    // nothing. Busy while a parse uses it; a parse begun meanwhile makes its own.
    std::unique_ptr<CTextState> m_textState;
    bool m_bTextStateBusy = false;
};

}  // namespace morva
