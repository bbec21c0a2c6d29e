// The parser object: its flags, its token, name and scanner tables, the
// parse entry, the reports of the actions and the BREAK bookkeeping. The
// rule functions are in productionparser_structure.cpp (productions down to
// loops and conditions) and productionparser_elements.cpp (symbols,
// parameters, SKIP, ANY and code blocks).
#include "notation/productionparser.h"

#include <loki/Singleton.h>

#include "foundation/mverrortexts.h"
#include "grammar/production_br.h"
#include "grammar/production_link.h"
#include "grammar/production_orep.h"
#include "notation/productionparser_tables.h"
#include "persistence/optionsprod.h"

namespace morva {

namespace {
using CProductionParserHolder = Loki::SingletonHolder<CProductionParser>;

// Creates the instance at library start-up, so that it exists before any call.
[[maybe_unused]] CProductionParser& g_instanceAtLoad = CProductionParser::Instance();

using P = CProductionParser;

// A double-quoted literal on one line; a backslash takes the next character.
#define KIV_STR KIV_CODE_STRING
// White space, "//" comments to the line end and "/*" comments.
#define KIV_IGN KIV_CODE_IGNORE
// A quote with a line feed before the next quote, that is, a string left open at the line end. A
// closed string on one line cannot match, because `[^"]*` stops at its closing quote and no line
// feed follows inside the match.
#define KIV_BAD "\"[^\"]*\\n"
// Starts with a letter, so a word with a leading underscore is never an identifier but falls to
// KIV_NAMED.
#define KIV_IDENT "[[:alpha:]]\\w*"
#define KIV_LPE KIV_CODE_LPE
// Needs at least one word character after the underscore; a lone "_" matches neither this nor
// KIV_IDENT.
#define KIV_NAMED "_\\w+"

// `Symbol` uses the token number as the index, so each row has to stand at the position of its
// number: the runtime's fixed tokens fill 0 to 6, "|" is 7 and SKIP56 is 56. The names also appear
// in messages, where "{_" is therefore shown as LPE and "_}" as RPE. The skip tokens have an empty
// pattern here, because their stop patterns are given to the skip scanners in the constructor.
const symbol<char> kSymbols[] = {
    kFixedSymbols<char>[0],
    kFixedSymbols<char>[1],
    kFixedSymbols<char>[2],
    kFixedSymbols<char>[3],
    kFixedSymbols<char>[4],
    kFixedSymbols<char>[5],
    kFixedSymbols<char>[6],
    { P::kBar, true, "|", "|", 1 },
    { P::kRParen, true, ")", ")", 1 },
    { P::kBadString, false, "BADSTRING", KIV_BAD, 1 },
    { P::kEofKeyword, true, "EOF", "EOF", 1 },
    { P::kBreakKeyword, true, "BREAK", "BREAK", 1 },
    { P::kExitKeyword, true, "EXIT", "EXIT", 1 },
    { P::kOk, true, "OK", "OK", 1 },
    {P::kIf, true, "IF", "IF", 1},
    {P::kLParen, true, "(", "(", 1},
    {P::kElse, true, "ELSE", "ELSE", 1},
    {P::kEnd, true, "END", "END", 1},
    {P::kWhile, true, "WHILE", "WHILE", 1},
    {P::kAnyKeyword, true, "ANY", "ANY", 1},
    {P::kSkipCondition, false, "SKIP20", "", 1},
    {P::kQuestion, true, "?", "?", 1},
    {P::kStar, true, "*", "*", 1},
    {P::kPlus, true, "+", "+", 1},
    {P::kLBrace, true, "{", "{", 1},
    {P::kNumber, false, "NUMBER", "\\d+", 1},
    {P::kComma, true, ",", ",", 1},
    {P::kRBrace, true, "}", "}", 1},
    {P::kSkipKeyword, true, "SKIP", "SKIP", 1},
    {P::kLBracket, true, "[", "[", 1},
    {P::kF, true, "F", "F", 1},
    {P::kNfa, true, "NFA", "NFA", 1},
    {P::kNf, true, "NF", "NF", 1},
    {P::kRBracket, true, "]", "]", 1},
    {P::kDot, true, ".", ".", 1},
    {P::kIdent, false, "IDENT", KIV_IDENT, 1},
    {P::kBothOpen, true, "{=", "{=", 1},
    {P::kSkipBoth, false, "SKIP37", "", 1},
    {P::kString, false, "STRING", KIV_STR, 3},
    {P::kIgnoreCpp, false, "IGNORE_CPP", KIV_IGN, 4},
    {P::kBothClose, true, "=}", "=}", 1},
    {P::kExternOpen, false, "LPE", KIV_LPE, 1},
    {P::kSkipExtern, false, "SKIP42", "", 1},
    {P::kExternClose, true, "RPE", "_}", 1},
    {P::kInternOpen, true, "{-", "{-", 1},
    {P::kSkipIntern, false, "SKIP45", "", 1},
    {P::kInternClose, true, "-}", "-}", 1},
    {P::kOptionalOpen, true, "{{", "{{", 1},
    {P::kSkipOptional, false, "SKIP48", "", 1},
    {P::kOptionalClose, true, "}}", "}}", 1},
    {P::kSkipInnerCondition, false, "SKIP50", "", 1},
    {P::kNamedLiteral, false, "NAMED_LITERAL", KIV_NAMED, 1},
    {P::kSkipToIntern, false, "SKIP52", "", 1},
    {P::kSkipToBoth, false, "SKIP53", "", 1},
    {P::kSkipToExtern, false, "SKIP54", "", 1},
    {P::kSkipToOptional, false, "SKIP55", "", 1},
    {P::kSkipParameter, false, "SKIP56", "", 1},
    {0, false, "", "", 0},
};
// Counts the rows only: 57 tokens, 0 to 56, and the closing row at index 57. Two swapped rows
// would still compile and give both tokens the wrong name and pattern.
static_assert(sizeof kSymbols / sizeof kSymbols[0] == P::kTokenCount + 1,
              "one row per token and the closing row");

// Indexed by the state's rule index. Entry 0 repeats the start rule's name, so that a message
// raised while the index is still the 0 of a fresh state names "Production" too.
const char* const kRuleNames[] = {"Production",
                                  "Production",
                                  "Expression",
                                  "Incomplete",
                                  "Alternative",
                                  "Chain",
                                  "IfExpression",
                                  "WhileExpression",
                                  "Any",
                                  "Condition",
                                  "Repeat",
                                  "SemText",
                                  "Skip",
                                  "Subexpression",
                                  "Symbol",
                                  "SymbolAction",
                                  "CodeBoth",
                                  "CodeExtern",
                                  "CodeIntern",
                                  "CodeOptional",
                                  "Condition_Internals",
                                  "Ident",
                                  "NamedLiteral",
                                  "String",
                                  "NestedSemText",
                                  "Parameter",
                                  "ParamText",
                                  ""};
// The index is the rule's number, so a name put in the middle renumbers all the rules behind it.
static_assert(sizeof kRuleNames / sizeof kRuleNames[0] == 28, "rules 0 to 27");

// Each rule's names are joined by the macro, not missing a comma.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
const char* const kBranchNames[] = {"EOF",
                                    "EPS",
                                    "EXIT OK",
                                    "EXIT ERROR",
                                    "BREAK",
                                    "Sem0_of_Production",
                                    "Opt0_of_Production",
                                    "Sem1_of_Production",
                                    "Sem0_of_Expression",
                                    "Sem1_of_OptRep0_of_Expression",
                                    "Sem2_of_OptRep0_of_Expression",
                                    "OptRep0_of_Expression",
                                    "Sem3_of_Expression",
                                    "Sem0_of_Incomplete",
                                    "Sem0_of_Alternative",
                                    "Sem1_of_Alt0_of_Rep0_of_Alternative",
                                    "Alt0_of_Rep0_of_Alternative",
                                    "Sem2_of_Alt0_of_Rep0_of_Alternative",
                                    "Sem3_of_Alt0_of_Rep0_of_Alternative",
                                    "Sem4_of_Rep0_of_Alternative",
                                    "Rep0_of_Alternative",
                                    "Sem5_of_Alternative",
                                    "Sem0_of_Chain",
                                    "Sem1_of_Chain",
                                    "Sem2_of_Alt0_of_Chain",
                                    "Alt0_of_Chain",
                                    "Sem3_of_Alt1_of_Alt0_of_Chain",
                                    "Sem4_of_OptRep0_of_Alt1_of_Alt0_of_Chain",
                                    "Sem5_of_OptRep0_of_Alt1_of_Alt0_of_Chain",
                                    "OptRep0_of_Alt1_of_Alt0_of_Chain",
                                    "Sem6_of_Alt1_of_Alt0_of_Chain",
                                    "Alt1_of_Alt0_of_Chain",
                                    "Sem7_of_Alt1_of_Alt0_of_Chain",
                                    "Sem8_of_Alt1_of_Alt0_of_Chain",
                                    "Sem9_of_Alt1_of_Alt0_of_Chain",
                                    "Sem10_of_Alt1_of_Alt0_of_Chain",
                                    "Sem11_of_Alt0_of_Chain",
                                    "Sem12_of_Alt0_of_Chain",
                                    "Sem13_of_Alt0_of_Chain",
                                    "Sem14_of_Alt0_of_Chain",
                                    "Sem15_of_Alt0_of_Chain",
                                    "Sem16_of_Opt0_of_Alt0_of_Chain",
                                    "Opt0_of_Alt0_of_Chain",
                                    "Sem17_of_Chain",
                                    "Sem0_of_IfExpression",
                                    "Sem1_of_IfExpression",
                                    "Sem2_of_IfExpression",
                                    "Sem3_of_IfExpression",
                                    "Sem4_of_Opt0_of_IfExpression",
                                    "Opt0_of_IfExpression",
                                    "Sem5_of_IfExpression",
                                    "Sem0_of_WhileExpression",
                                    "Sem1_of_WhileExpression",
                                    "Sem2_of_WhileExpression",
                                    "Sem3_of_WhileExpression",
                                    "Sem4_of_WhileExpression",
                                    "Sem0_of_Any",
                                    "Alt0_of_Rep0_of_Condition",
                                    "Rep0_of_Condition",
                                    "Sem0_of_Repeat",
                                    "Sem1_of_Alt0_of_Repeat",
                                    "Alt0_of_Repeat",
                                    "Sem2_of_Alt0_of_Repeat",
                                    "Sem3_of_Alt0_of_Repeat",
                                    "Sem4_of_Alt0_of_Repeat",
                                    "Sem5_of_Opt0_of_Alt0_of_Repeat",
                                    "Sem6_of_Opt1_of_Opt0_of_Alt0_of_Repeat",
                                    "Opt1_of_Opt0_of_Alt0_of_Repeat",
                                    "Opt0_of_Alt0_of_Repeat",
                                    "Sem7_of_Alt0_of_Repeat",
                                    "Sem8_of_Alt0_of_Repeat",
                                    "Sem9_of_Repeat",
                                    "Sem0_of_Alt0_of_SemText",
                                    "Alt0_of_SemText",
                                    "Sem1_of_Alt0_of_SemText",
                                    "Sem2_of_Alt0_of_SemText",
                                    "Sem3_of_Alt0_of_SemText",
                                    "Sem0_of_Skip",
                                    "Sem1_of_Alt0_of_Opt0_of_Skip",
                                    "Alt0_of_Opt0_of_Skip",
                                    "Sem2_of_Alt0_of_Opt0_of_Skip",
                                    "Sem3_of_Alt0_of_Opt0_of_Skip",
                                    "Opt0_of_Skip",
                                    "Sem4_of_Opt1_of_Skip",
                                    "Opt1_of_Skip",
                                    "Sem5_of_Skip",
                                    "Sem0_of_Subexpression",
                                    "Sem1_of_Subexpression",
                                    "Sem2_of_Subexpression",
                                    "Sem0_of_Symbol",
                                    "Sem1_of_Alt0_of_Symbol",
                                    "Alt0_of_Symbol",
                                    "Sem2_of_Alt0_of_Symbol",
                                    "Sem3_of_Alt0_of_Symbol",
                                    "Sem4_of_Symbol",
                                    "Sem0_of_SymbolAction",
                                    "Sem1_of_SymbolAction",
                                    "Sem2_of_SymbolAction",
#define KIV_CODE_NAMES(rule)                                                         \
    "Sem0_of_" rule, "Sem1_of_Alt0_of_OptRep0_of_" rule, "Alt0_of_OptRep0_of_" rule, \
        "Sem2_of_Alt0_of_OptRep0_of_" rule, "Sem3_of_Alt0_of_OptRep0_of_" rule, "OptRep0_of_" rule
                                    KIV_CODE_NAMES("CodeBoth"),
                                    KIV_CODE_NAMES("CodeExtern"),
                                    KIV_CODE_NAMES("CodeIntern"),
                                    KIV_CODE_NAMES("CodeOptional"),
#undef KIV_CODE_NAMES
                                    "Alt0_of_OptRep0_of_Condition_Internals",
                                    "OptRep0_of_Condition_Internals",
                                    "Sem0_of_Ident",
                                    "Sem1_of_Ident",
                                    "Sem2_of_Ident",
                                    "Opt0_of_Ident",
                                    "Sem3_of_Ident",
                                    "Sem0_of_NamedLiteral",
                                    "Sem1_of_NamedLiteral",
                                    "Sem2_of_NamedLiteral",
                                    "Opt0_of_NamedLiteral",
                                    "Sem3_of_NamedLiteral",
                                    "Sem0_of_String",
                                    "Sem1_of_String",
                                    "Sem0_of_Alt0_of_NestedSemText",
                                    "Sem1_of_Alt0_of_NestedSemText",
                                    "Alt0_of_NestedSemText",
                                    "Sem2_of_Alt0_of_NestedSemText",
                                    "Sem3_of_Alt0_of_NestedSemText",
                                    "Sem4_of_Alt0_of_NestedSemText",
                                    "Sem5_of_Alt0_of_NestedSemText",
                                    "Sem6_of_Alt0_of_NestedSemText",
                                    "Sem7_of_Alt0_of_NestedSemText",
                                    "Sem0_of_ParamText",
                                    "Sem1_of_Alt0_of_OptRep0_of_ParamText",
                                    "Sem2_of_Alt0_of_OptRep0_of_ParamText",
                                    "Alt0_of_OptRep0_of_ParamText",
                                    "Sem3_of_Alt0_of_OptRep0_of_ParamText",
                                    "OptRep0_of_ParamText",
                                    ""};
// NOLINTEND(bugprone-suspicious-missing-comma)
static_assert(sizeof kBranchNames / sizeof kBranchNames[0] == 152, "structures 0 to 151");

// Given to the parse state as a callback, which turns its rule index into text for messages; an
// index outside the table gives "" and not a null pointer.
const char* RuleName(int32_t index) { return CNotationParser::NameAt(kRuleNames, index); }
// The same for structures. The positions matter beyond messages: the six names of "CodeBoth" begin
// at 98, so its "Alt0_of_OptRep0" is 98 + 2 = 100, and the other three blocks follow at steps of
// six with 106, 112 and 118. These are the numbers written out in `kCodeGrammar`, so a name
// inserted before them means changing that table as well.
const char* BranchName(int32_t index) { return CNotationParser::NameAt(kBranchNames, index); }

// Shared by the warning, the error and the thrown parse error, so that one id is worded alike in
// all three.
std::string MessageText(int id, const std::string& first, const std::string& second)
{
    return GetParseErrorString(id, first, second);
}
}  // namespace

const symbol<char>* CProductionParser::Symbol(int32_t id)
{
    // The closing row may be asked for: 57 gives a record with an empty name, while -1 and 58 give
    // null.
    return id >= 0 && id <= kTokenCount ? &kSymbols[id] : nullptr;
}

namespace {
using namespace rulescan;

// The code-block sub-grammar in this notation's numbers.
const CCodeSectionParser::SGrammar kCodeGrammar = {
    {
        {kRuleCodeBoth, "CodeBoth", P::kBothOpen, "{=", kInBoth, kSkipScanBoth, P::kSkipBoth,
         "SKIP37", P::kBothClose, "=}", 100, "Alt0_of_OptRep0_of_CodeBoth", kSkipScanToBoth,
         P::kSkipToBoth},
        {kRuleCodeExtern, "CodeExtern", P::kExternOpen, "LPE", kInExtern, kSkipScanExtern,
         P::kSkipExtern, "SKIP42", P::kExternClose, "RPE", 106, "Alt0_of_OptRep0_of_CodeExtern",
         kSkipScanToExtern, P::kSkipToExtern},
        {kRuleCodeIntern, "CodeIntern", P::kInternOpen, "{-", kInIntern, kSkipScanIntern,
         P::kSkipIntern, "SKIP45", P::kInternClose, "-}", 112, "Alt0_of_OptRep0_of_CodeIntern",
         kSkipScanToIntern, P::kSkipToIntern},
        {kRuleCodeOptional, "CodeOptional", P::kOptionalOpen, "{{", kInOptional, kSkipScanOptional,
         P::kSkipOptional, "SKIP48", P::kOptionalClose, "}}", 118,
         "Alt0_of_OptRep0_of_CodeOptional", kSkipScanToOptional, P::kSkipToOptional},
    },
    P::kString,
    P::kIgnoreCpp,
    kEnclosing,
    kRuleSemText,
    kBrSemText,
    kRuleNestedSemText,
    kBrNestedSemText,
};
}  // namespace

// The instance made at load time is constructed before any dynamic initializer further down this
// file has run. `kCodeGrammar`, which goes to the base class here, must therefore stay a table of
// constants that needs no code to run for it.
CProductionParser::CProductionParser() : CCodeSectionParser(kCodeGrammar)
{
    using namespace rulescan;
    // The scanners are known by number, and the numbers come from the order of the calls below.
    // Moving, inserting or dropping a call renumbers the scanners behind it, and with them the
    // references in the `composed` table.
    BuildTables([this] {
        InitScanners(kComposedCount);
        SetTokenLookup(&CProductionParser::Symbol);
        AddCodeIgnoreScanner();
        AddLiteralScanner(/*ignoreCase=*/false, true);
        // Exactly the rows marked true in `kSymbols`. "{_" (41) is missing although it looks like
        // a literal: its row is marked false, and the regex scanners find it. A new literal token
        // needs both its row and a place in this list.
        AddLiteralTokens(0, "7, 8, 10-19, 21-24, 26-34, 36, 40, 43, 44, 46, 47, 49");
        // Adds one regex scanner and gives it its list at once; the count minus one is the index
        // of the scanner just added. The list holds pairs of capture group and token number.
        const auto regex = [this](const char* pattern, const char* groups) {
            AddRegexScannerWhenUsed(pattern, /*ignoreCase=*/false, /*separated=*/true);
            AddRegexTokens(RegexScannerCount() - 1, groups);
        };
        // Regex scanner 0. Group 1 is the bracket around the whole choice, so the tokens begin at
        // group 2 with the string (38). The next pair is 5 and 9, because the string pattern has
        // two groups of its own, 3 and 4. Then 6 is the identifier (35), 7 "{_" (41) and 8 the
        // named literal (51). A group added to one of the patterns shifts all the numbers behind
        // it.
        regex("\\A((" KIV_STR ")|(" KIV_BAD ")|(" KIV_IDENT ")|(" KIV_LPE ")|(" KIV_NAMED "))",
              "2, 38, 5, 9, 6, 35, 7, 41, 8, 51");
        // Regex scanner 1, for places where "{_" may follow but a string or an identifier may not.
        regex("\\A((" KIV_LPE "))", "2, 41");
        // Takes the place of regex scanner 2. The rows for the inside of code blocks refer to it
        // by that number, and the identifier and number scanners after it count on being 3 and 4.
        AddInnerRegexScanner();
        regex("\\A((" KIV_IDENT "))", "2, 35");
        regex("\\A((\\d+))", "2, 25");
        // The counterpart of `regex` for skip scanners. The patterns have no bracket around the
        // whole choice, so their pairs begin at group 1.
        const auto skip = [this](const char* pattern, int32_t token, const char* groups) {
            AddSkipScannerWhenUsed(pattern, token, /*ignoreCase=*/false, /*separated=*/true,
                                   /*noFailAlt=*/false);
            AddSkipTokens(SkipScannerCount() - 1, groups);
        };
        // Skipping stops at either parenthesis, not just at the closing one: "(" is reported as
        // token 15 and ")" as 8, so the rules can follow nested parentheses and find the one that
        // ends the condition.
        skip("(\\()|(\\))", kSkipCondition, "1, 15, 2, 8");
        // The same pattern under its own skip token, 50 in place of 20, for the text inside inner
        // parentheses.
        skip("(\\()|(\\))", kSkipInnerCondition, "1, 15, 2, 8");
        AddInnerSkipScanner(kBlockOptional);
        // Parameter text runs up to "]" or the opening of a code block. A comma does not stop it:
        // in `a, b {= x =}]` the first stop is "{=", reported through group 3 as token 36. Each
        // alternative must keep exactly one group, or the pairs no longer fit.
        skip("(\\])|(\\{-)|(\\{=)|(\\{\\{)|(" KIV_LPE ")", kSkipParameter,
             "1, 33, 2, 44, 3, 36, 4, 47, 5, 41");
        AddInnerSkipScanner(kBlockIntern);
        AddPassOverSkipScanner(kBlockIntern);
        AddPassOverSkipScanner(kBlockBoth);
        AddPassOverSkipScanner(kBlockExtern);
        AddPassOverSkipScanner(kBlockOptional);
        AddInnerSkipScanner(kBlockExtern);
        AddInnerSkipScanner(kBlockBoth);
        // One scanner put together from parts: `literal` and `regex` are the indexes of the
        // scanners added above, and `tokens` names those of their tokens that are accepted at this
        // place.
        struct Composed {
            int32_t literal;
            int32_t regex;
            const char* tokens;  // null: no list of its own
        };
        // Marks a part that the scanner does without.
        constexpr int32_t kNo = -1;
        // Row i becomes scanner i, so the rows must keep their order. An example is the third row,
        // "33, 36, 41, 44, 47": "]" or the opening of a block, with 41 from regex scanner 1 and
        // the rest from the literals. The four rows with regex scanner 2 and token 39 serve the
        // inside of the blocks. Each accepts only its own closing bracket, 46, 43, 40 or 49, but
        // all four openings, so that a nested block is recognized as a token and not taken for
        // text.
        const Composed composed[kComposedCount] = {
            {0, 0, "9-12, 14, 15, 18, 19, 28, 35, 36, 38, 41, 44, 47, 51"},
            {0, kNo, "29"},
            {0, 1, "33, 36, 41, 44, 47"},
            {0, kNo, "33"},
            {0, 1, "36, 41, 44, 47"},
            {0, 2, "36, 38, 39, 41, 44, 46, 47"},
            {0, 2, "36, 38, 39, 41, 43, 44, 47"},
            {0, 2, "36, 38-41, 44, 47"},
            {0, 2, "36, 38, 39, 41, 44, 47, 49"},
            {kNo, 3, "35"},
            {0, kNo, "21-24"},
            {0, kNo, "8"},
            {0, kNo, "19, 29"},
            {0, kNo, "30-32"},
            {0, kNo, "19"},
            {kNo, 4, "25"},
            {0, kNo, "26, 27"},
            {0, 4, "25, 27"},
            {0, kNo, "27"},
            {0, kNo, "13"},
            {0, kNo, "7"},
            {0, kNo, "15"},
            {0, kNo, "8, 15"},
            {kNo, kNo, nullptr},
            {0, kNo, "16, 17"},
            {0, kNo, "17"},
            {0, kNo, "21-24, 34"},
        };
        // Runs after all the parts have been added, since each scanner refers to them by index.
        for (int32_t i = 0; i < kComposedCount; ++i) {
            AddScanner(i, /*ignoreCase=*/false, /*separated=*/true, /*testAllLiterals=*/false, 0,
                       composed[i].literal, composed[i].regex, kNo);
            // The one row without parts has no tokens to list either.
            if (composed[i].tokens) AddScannerTokens(i, composed[i].tokens);
        }
    });
}

#undef KIV_NAMED
#undef KIV_LPE
#undef KIV_IDENT
#undef KIV_BAD
#undef KIV_IGN
#undef KIV_STR

// A parse state that can start over on another text, left as a state made
// for that text and plug-in is, but with the room its stacks have grown.
class CProductionParser::CTextState final : public CMV_ParseState<char> {
public:
    CTextState(CMV_ParseStatePlugin<char>* plugin, const char* begin, const char* end)
        : CMV_ParseState<char>(plugin, begin, end)
    {}

    // Every field as the constructor sets it: the rule and branch indexes
    // name the messages, the texts and counters are the scripts' to read.
    void Restart(CMV_ParseStatePlugin<char>* plugin, const char* begin, const char* end)
    {
        // A field added to the base state needs a line here as well. Otherwise the first parse
        // would see the constructor's value and a later one whatever the parse before it left.
        Reset(begin, begin, end);
        SetPlugin(plugin);
        m_match.Reset(begin);
        m_trial.Reset(begin);
        m_stackWatch = utl::CStackWatch();
        m_ruleEnd = morva::Code(ERuleEnd::CannotEnd);
        m_ruleIndex = 0;
        m_branchIndex = 0;
        // Both groups become empty ranges at the start of the new text. Left alone, the six
        // pointers would still refer to the previous text, which belongs to the caller of that
        // parse and may be gone.
        m_laCopyBegin = m_laBegin = m_laEnd = begin;
        m_lpCopyBegin = m_lpBegin = m_lpEnd = begin;
        m_lookAheadMark = 0;
        m_lookAheadDepth = 0;
        // `Parse` sets the three callbacks again after each restart.
        m_symbolCallback = nullptr;
        m_ruleNameCallback = nullptr;
        m_branchNameCallback = nullptr;
        m_counter = 0;
    }
};

// The BREAK lists only point to nodes of the compile store.
CProductionParser::~CProductionParser() = default;

// The Loki holder creates the object on the first call and destroys it at exit; with its default
// lifetime policy, a call after that throws std::logic_error.
CProductionParser& CProductionParser::Instance() { return CProductionParserHolder::Instance(); }

// Changes the current flag too, even while a production is set whose own option says otherwise;
// the next `SetProduction` with a head reads that option again.
void CProductionParser::SetDefaultInterpretable(bool value)
{
    m_bDefaultInterpretable = value;
    m_bInterpretable = value;
}

void CProductionParser::SetDefaultExportable(bool value)
{
    m_bDefaultExportable = value;
    m_bExportable = value;
}

void CProductionParser::SetDefaultCaseSensitive(bool value)
{
    m_bDefaultCaseSensitive = value;
    m_bCaseSensitive = value;
}

void CProductionParser::SetDefaultPossibleAttrMismatchWarning(bool value)
{
    // Only the default changes here, unlike in the three setters above; the current value follows
    // when `SetProduction` is next called with a head.
    m_bDefaultPossibleAttrMismatchWarning = value;
}

// Chooses the production that the next `Parse` fills and takes the flags from its options. The
// pointer is only borrowed, so the head must stay alive until the parse is over.
void CProductionParser::SetProduction(CProduction_LINK* head)
{
    m_pProduction = head;
    // Null just deselects: the flags keep their last values, and `Parse` refuses to run until a
    // head is set.
    if (!head) return;
    const auto option = [head](EProdOption bit, bool fallback) {
        return head->TestTotalOption(static_cast<uint32_t>(bit), fallback);
    };
    // The project's default is passed along as the answer for a head that does not settle the
    // option itself. Call this after the defaults have arrived, because a later change of a
    // default does not look at the head's options.
    m_bInterpretable = option(EProdOption::Interpretable, m_bDefaultInterpretable);
    m_bExportable = option(EProdOption::Exportable, m_bDefaultExportable);
    m_bCaseSensitive = option(EProdOption::CaseSensitive, m_bDefaultCaseSensitive);
    m_bPossibleAttrMismatchWarning =
        option(EProdOption::PossibleAttrMismatchWarning, m_bDefaultPossibleAttrMismatchWarning);
}

// Reads the text into the compile store for the production set before. The guards below are
// declared in a deliberate order, as they are destroyed in reverse: first the kept state lets go
// of the plug-in, then a state made for this call goes, then the run with its plug-in, and last
// the BREAK lists are cleared. This holds for a normal return as well as for a thrown parse error.
void CProductionParser::Parse(const char* begin, const char* end, Plugin* plugin)
{
    // Tested before anything is changed, so a refused call leaves the parser as it was.
    if (!m_pCoData || !m_pProduction)
        throw CMV_Message("rule parser without compile store or production", EMessageKind::Message);
    // Lists left by an earlier parse point to nodes that may be gone: a
    // parse starts and ends with an empty stack, whatever happens inside.
    m_BreakLists.clear();
    m_nNesting = 0;
    struct SBreakListReset {
        CProductionParser& parser;
        ~SBreakListReset()
        {
            parser.m_BreakLists.clear();
            parser.m_nNesting = 0;
        }
    } reset{*this};

    // Must stay above the states: a plug-in made here has to outlive the state that points to it.
    CParseRun run(*this, plugin);
    std::unique_ptr<CTextState> own;
    // The kept state is in use by a parse that has not returned yet. Restarting it would pull the
    // text and the stacks away from that parse, so this call gets a state of its own.
    if (m_bTextStateBusy) {
        own = std::make_unique<CTextState>(run.Get(), begin, end);
    } else if (m_textState) {
        // The usual case from the second parse on; it saves building the stacks again.
        m_textState->Restart(run.Get(), begin, end);
    } else {
        m_textState = std::make_unique<CTextState>(run.Get(), begin, end);
    }
    CTextState& state = own ? *own : *m_textState;
    // The kept state lets go of the plug-in, which may end with the run.
    struct SRelease {
        bool& busy;
        CTextState* kept;
        ~SRelease()
        {
            // With a state of its own, this call did not take the busy mark. The mark belongs to
            // the outer parse and must stay set until that one ends.
            if (!kept) return;
            kept->SetPlugin(nullptr);
            busy = false;
        }
    } release{m_bTextStateBusy, own ? nullptr : &state};
    // Set only when the guard that clears it already exists, so an exception cannot leave the kept
    // state marked as busy for good.
    if (!own) m_bTextStateBusy = true;
    // Has to come after `Restart`, which clears the callbacks; without them the reports have no
    // names for tokens, rules and structures.
    state.SetSymbolCallback(&CProductionParser::Symbol);
    state.SetRuleNameCallback(&RuleName);
    state.SetBranchNameCallback(&BranchName);
    // Reads the first token before any rule runs, since `Production` starts from a current token.
    // The scanner chosen is the one for the start of a chain.
    GetNext(state, 1, rulescan::kChainStart, rulescan::kNone, rulescan::kCannotEnd, "Production",
            "");
    Production(state);
    // `Production` can return before the end of the text. What is left then belongs to no rule and
    // is thrown as an incomplete parse.
    if (!AtEnd(state, 0)) ErrorIncomplete(state, "Production", "");
}

// Puts the warning into the state's messages and returns, so the parse goes on. The offsets and
// the current rule and structure names go with it, which is why it has to be called while the rule
// concerned is still the current one.
void CProductionParser::ReportWarning(State& state, int id, const std::string& first,
                                      const std::string& second)
{
    state.AddMessageObject(CMV_Warning(MessageText(id, first, second), state.LastPosition(),
                                       state.Position(), state.ProductionNameText(),
                                       state.BranchNameText(), id));
}

void CProductionParser::ReportError(State& state, int id, const std::string& first,
                                    const std::string& second)
{
    // Only collected as well, though an error: the rest of the text is still parsed and can bring
    // up further messages.
    state.AddMessageObject(CMV_Error(MessageText(id, first, second), state.LastPosition(),
                                     state.Position(), state.ProductionNameText(),
                                     state.BranchNameText(), id));
}

void CProductionParser::ThrowParseError(State& state, int id, const std::string& first,
                                        const std::string& second)
{
    // For errors after which the rule cannot go on. The exception leaves `Parse`, whose guards
    // then clear the BREAK lists and free the kept state.
    throw CMV_ParseError(MessageText(id, first, second), state.LastPosition(), state.Position(),
                         state.ProductionNameText(), state.BranchNameText(), id);
}

// Closes the innermost BREAK list at the end of a loop: its nodes get `loop` as their target and
// the list leaves the stack. With lists {b1} and {b2, b3}, the latter on top, b2 and b3 belong to
// this loop, while b1 waits for an outer one.
void CProductionParser::AssignBreakLoop(CProduction_OREP* loop)
{
    // Without a loop the list stays on the stack, and its nodes keep waiting for one.
    if (m_BreakLists.empty() || !loop) return;
    for (CProduction_BR* node : m_BreakLists.back()) node->SetLoop(loop);
    m_BreakLists.pop_back();
    // The mark does not depend on whether the list held a node; `TopListHasBreak` is the test for
    // that and has to be asked before the list is popped.
    loop->SetHasBreak(true);
}

// Closes a list whose structure is not a loop, so its BREAK nodes pass to the enclosing list: {b1}
// and {b2, b3} become the single list {b1, b2, b3}.
void CProductionParser::MergeBreakList(State& state)
{
    if (m_BreakLists.empty()) return;
    // Taken out before the pop, because afterwards `back()` is the enclosing list, or there is
    // none at all.
    std::vector<CProduction_BR*> popped = std::move(m_BreakLists.back());
    m_BreakLists.pop_back();
    if (m_BreakLists.empty()) {
        // No enclosing list is left, so no loop can take these nodes. One error is reported for
        // the whole list, however many BREAKs it holds, and an empty list passes in silence.
        if (!popped.empty()) ReportError(state, kMsgBreakOutsideLoop);
        return;
    }
    m_BreakLists.back().insert(m_BreakLists.back().end(), popped.begin(), popped.end());
}

bool CProductionParser::TopListHasBreak() const
{
    // The first test is needed because `back()` must not be called on an empty vector.
    return !m_BreakLists.empty() && !m_BreakLists.back().empty();
}

// Does not test the pointer. `Parse` has checked it before any rule runs, so inside a parse the
// reference is valid; a call from elsewhere needs the store to be set first.
CCoData& CProductionParser::Store() const { return *m_pCoData; }

}  // namespace morva
