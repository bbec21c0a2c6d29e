// The entry points are `CEditTextParser::Parse` and, for plain code alone,
// `ParsePlain` (besides the flags); the rule functions below are the parse's
// recursive descent, one per rule. The code pieces of the interpreter layer
// reach it through the splitter registered below.
#include "notation/edittextparser.h"

#include <loki/Singleton.h>

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "interpreter/codesectionsplitter.h"

namespace morva {

namespace {
using CEditTextParserHolder = Loki::SingletonHolder<CEditTextParser>;

// Creates the instance at library start-up, so that it exists before any call.
[[maybe_unused]] CEditTextParser& g_instanceAtLoad = CEditTextParser::Instance();

// What the code pieces split their texts with: the process-wide parser.
class CEditTextSplitter final : public CCodeSectionSplitter {
public:
    // Changes the flags on the one shared parser, so they stay in force for whichever text is
    // split next, until they are set again or reset. The defaults are separate fields with setters
    // of their own.
    void SetFlags(bool interpretable, bool exportable) override
    {
        CEditTextParser::Instance().SetInterpretable(interpretable);
        CEditTextParser::Instance().SetExportable(exportable);
    }
    void ResetFlags() override
    {
        CEditTextParser::Instance().ResetInterpretable();
        CEditTextParser::Instance().ResetExportable();
    }
    void Split(const char* begin, const char* end, CodePiecePositions& positions,
               std::string& interpreted, std::vector<std::string>& pieces,
               CMV_ParseStatePlugin<char>& plugin) override
    {
        CEditTextParser::Instance().Parse(begin, end, positions, interpreted, pieces, &plugin);
    }
    // A false result means the text needs the full parse and that none of the output arguments
    // were touched, so the same arguments can then go to `Split`.
    bool SplitPlain(const char* begin, const char* end, CodePiecePositions& positions,
                    std::string& interpreted, std::vector<std::string>& pieces) override
    {
        return CEditTextParser::Instance().ParsePlain(begin, end, positions, interpreted, pieces);
    }
    // Tells about the last text that was read to a result. A `SplitPlain` that returned false
    // leaves the earlier value standing, while a `Split` resets it before it starts.
    int32_t FirstLeftOutPlainCode() const override
    {
        return CEditTextParser::Instance().FirstLeftOutPlainCode();
    }
};
// Registered while the library is loaded; the object file is always linked
// whole, so the registration is never dropped.
CEditTextSplitter g_splitter;
// Must stay below `g_splitter`: objects of one source file are initialised in the order of their
// definitions, so the splitter is constructed before it is registered.
const CCodeSectionSplitterRegistration g_splitterRegistration(g_splitter);

using P = CEditTextParser;

constexpr int32_t kNone = -1;  // no composed or skip scanner
constexpr uint8_t kCannotEnd = Code(ERuleEnd::CannotEnd);
constexpr uint8_t kCanEnd = Code(ERuleEnd::CanEnd);

// The plain text's skip pattern, "(\{-)|(\{=)|(\{\{)|(\z)|(\{_)": its
// openings in the order of their groups, the groups, and the group of the
// text's end.
constexpr std::string_view kPlainStops = "{-{={{{_";
constexpr std::size_t kPlainOpenings = 4;
// Indexed like the pairs in `kPlainStops`. The last entry is 5 and not 4 because the alternative
// for the text's end stands before "{_" in the pattern and takes group 4.
constexpr int32_t kPlainOpeningGroup[kPlainOpenings] = {1, 2, 3, 5};
constexpr int32_t kPlainEndGroup = 4;
constexpr int32_t kPlainStopGroups = 5;

// Composed scanners.
constexpr int32_t kScanText = 0;      // an opening bracket or plain text
// Its row in the constructor's table has neither literal nor regex scanner and no token list, so
// it adds no token of its own.
constexpr int32_t kScanNothing = 1;   // only what the enclosing rules admit
constexpr int32_t kScanIntern = 2;    // inside "{-" ... "-}"
constexpr int32_t kScanExtern = 3;    // inside "{_" ... "_}"
constexpr int32_t kScanBoth = 4;      // inside "{=" ... "=}"
constexpr int32_t kScanOptional = 5;  // inside "{{" ... "}}"
constexpr int32_t kScannerCount = 6;
// Skip scanners, in the order the constructor makes them.
enum SkipScanner : int32_t {
    // These values are positions, not free choices: the constructor's calls that add skip scanners
    // must come in exactly this order, or a rule would search with the pattern of another block.
    kSkipScanText = 0,
    kSkipScanIntern = 1,
    kSkipScanToIntern = 2,
    kSkipScanToBoth = 3,
    kSkipScanToExtern = 4,
    kSkipScanToOptional = 5,
    kSkipScanExtern = 6,
    kSkipScanBoth = 7,
    kSkipScanOptional = 8,
};

// Each value is the rule's index in `kRuleNames`. Element 0 there repeats the start rule's name,
// so the numbered rules begin at 1.
enum Rule : int32_t {
    kRuleEditText = 1,
    kRuleSemText = 2,
    kRuleCodeBoth = 3,
    kRuleCodeExtern = 4,
    kRuleCodeIntern = 5,
    kRuleCodeOptional = 6,
    kRuleNestedSemText = 7,
};
const char* const kRuleNames[] = {"EditText",     "EditText",      "SemText",
                                  "CodeBoth",     "CodeExtern",    "CodeIntern",
                                  "CodeOptional", "NestedSemText", ""};

// Looked up by position: a name added or removed in the middle shifts all those behind it and
// makes the `Branch` values below wrong.
const char* const kBranchNames[] = {"EOF",
                                    "EPS",
                                    "EXIT OK",
                                    "EXIT ERROR",
                                    "BREAK",
                                    "Sem0_of_EditText",
                                    "Sem1_of_OptRep0_of_EditText",
                                    "Sem2_of_Alt0_of_OptRep0_of_EditText",
                                    "Sem3_of_Alt0_of_OptRep0_of_EditText",
                                    "Alt0_of_OptRep0_of_EditText",
                                    "Sem4_of_Alt0_of_OptRep0_of_EditText",
                                    "OptRep0_of_EditText",
                                    "Sem0_of_Alt0_of_SemText",
                                    "Alt0_of_SemText",
                                    "Sem1_of_Alt0_of_SemText",
                                    "Sem2_of_Alt0_of_SemText",
                                    "Sem3_of_Alt0_of_SemText",
                                    "Sem0_of_CodeBoth",
                                    "Sem1_of_Alt0_of_OptRep0_of_CodeBoth",
                                    "Alt0_of_OptRep0_of_CodeBoth",
                                    "Sem2_of_Alt0_of_OptRep0_of_CodeBoth",
                                    "Sem3_of_Alt0_of_OptRep0_of_CodeBoth",
                                    "OptRep0_of_CodeBoth",
                                    "Sem0_of_CodeExtern",
                                    "Sem1_of_Alt0_of_OptRep0_of_CodeExtern",
                                    "Alt0_of_OptRep0_of_CodeExtern",
                                    "Sem2_of_Alt0_of_OptRep0_of_CodeExtern",
                                    "Sem3_of_Alt0_of_OptRep0_of_CodeExtern",
                                    "OptRep0_of_CodeExtern",
                                    "Sem0_of_CodeIntern",
                                    "Sem1_of_Alt0_of_OptRep0_of_CodeIntern",
                                    "Alt0_of_OptRep0_of_CodeIntern",
                                    "Sem2_of_Alt0_of_OptRep0_of_CodeIntern",
                                    "Sem3_of_Alt0_of_OptRep0_of_CodeIntern",
                                    "OptRep0_of_CodeIntern",
                                    "Sem0_of_CodeOptional",
                                    "Sem1_of_Alt0_of_OptRep0_of_CodeOptional",
                                    "Alt0_of_OptRep0_of_CodeOptional",
                                    "Sem2_of_Alt0_of_OptRep0_of_CodeOptional",
                                    "Sem3_of_Alt0_of_OptRep0_of_CodeOptional",
                                    "OptRep0_of_CodeOptional",
                                    "Sem0_of_Alt0_of_NestedSemText",
                                    "Sem1_of_Alt0_of_NestedSemText",
                                    "Alt0_of_NestedSemText",
                                    "Sem2_of_Alt0_of_NestedSemText",
                                    "Sem3_of_Alt0_of_NestedSemText",
                                    "Sem4_of_Alt0_of_NestedSemText",
                                    "Sem5_of_Alt0_of_NestedSemText",
                                    "Sem6_of_Alt0_of_NestedSemText",
                                    "Sem7_of_Alt0_of_NestedSemText",
                                    ""};
// Indices into `kBranchNames` of the choices the rule functions decide on. Counting from 0, entry
// 9 is "Alt0_of_OptRep0_of_EditText" and entry 19 is "Alt0_of_OptRep0_of_CodeBoth". The gaps are
// names that no constant here needs.
enum Branch : int32_t {
    kAltEditText = 9,
    kAltSemText = 13,
    kAltCodeBoth = 19,
    kAltCodeExtern = 25,
    kAltCodeIntern = 31,
    kAltCodeOptional = 37,
    kAltNestedSemText = 43,
};

const char* RuleName(int32_t index) { return CNotationParser::NameAt(kRuleNames, index); }
const char* BranchName(int32_t index) { return CNotationParser::NameAt(kBranchNames, index); }

const symbol<char> kSymbols[] = {
    kFixedSymbols<char>[0],
    kFixedSymbols<char>[1],
    kFixedSymbols<char>[2],
    kFixedSymbols<char>[3],
    kFixedSymbols<char>[4],
    kFixedSymbols<char>[5],
    kFixedSymbols<char>[6],
    { P::kSkipPlain, false, "SKIP7", "", 1 },
    { P::kBothOpen, true, "{=", "{=", 1 },
    { P::kSkipBoth, false, "SKIP9", "", 1 },
    { P::kString, false, "STRING", KIV_CODE_STRING, 3 },
    { P::kIgnoreCpp, false, "IGNORE_CPP", KIV_CODE_IGNORE, 4 },
    { P::kBothClose, true, "=}", "=}", 1 },
    { P::kExternOpen, false, "LPE", "\\{_{1,1}", 1 },
    {P::kSkipExtern, false, "SKIP14", "", 1},
    {P::kExternClose, true, "RPE", "_}", 1},
    {P::kInternOpen, true, "{-", "{-", 1},
    {P::kSkipIntern, false, "SKIP17", "", 1},
    {P::kInternClose, true, "-}", "-}", 1},
    {P::kOptionalOpen, true, "{{", "{{", 1},
    {P::kSkipOptional, false, "SKIP20", "", 1},
    {P::kOptionalClose, true, "}}", "}}", 1},
    {P::kSkipToIntern, false, "SKIP22", "", 1},
    {P::kSkipToBoth, false, "SKIP23", "", 1},
    {P::kSkipToExtern, false, "SKIP24", "", 1},
    {P::kSkipToOptional, false, "SKIP25", "", 1},
    {P::kTokenCount, false, "", "", 0},
};
// Checks the number of rows only. `Symbol` uses the token number as the index, so the rows must
// also stand in token order: seven fixed ones at 0 to 6, then SKIP7 at 7, "{=" at 8 and so on up
// to SKIP25 at 25.
static_assert(sizeof kSymbols / sizeof kSymbols[0] == P::kTokenCount + 1,
              "one row per token and the closing row");

}  // namespace

// One parse's results and the export step's place in the pieces.
struct CEditTextParser::SResults {
    // The three references are the caller's own containers, filled as the parse goes on, so after
    // a parse that ends in an error they may hold the part read so far.
    TextPositions& positions;
    std::string& interpreted;
    std::vector<std::string>& pieces;
    std::size_t index = 0;   // the element exported text goes to
    bool exportOnly = true;  // whether that element holds export-only text

    // Export step: shared text goes to odd elements, export-only text to
    // element 0 or to even ones; a change of kind opens the next element.
    void Export(const std::string& text, bool exported, bool interpreted)
    {
        // Text that is not exported must not change the kind either: shared text on both sides of
        // an interpreter-only block stays in one element.
        if (!exported) return;
        if (interpreted) {
            if (exportOnly) {
                // Done only at the first shared text. With no export-only text before it, this
                // creates the empty element 0, which keeps shared text on odd places. With element
                // 0 already there, it creates element 1, which the text is then appended to.
                if (index == 0) pieces.emplace_back();
                ++index;
                exportOnly = false;
            }
        } else if (!exportOnly) {
            ++index;
            exportOnly = true;
        }
        // The element may be there already, from earlier text of the same kind or from the
        // `emplace_back` above. Otherwise `index` equals the size, and `push_back` creates just
        // that element.
        if (pieces.size() > index)
            pieces[index] += text;
        else
            pieces.push_back(text);
    }
};

// The number `kTokenCount` itself is valid and yields the closing row. Numbers outside the table
// yield null.
const symbol<char>* CEditTextParser::Symbol(int32_t id)
{
    return id >= 0 && id <= kTokenCount ? &kSymbols[id] : nullptr;
}

namespace {
// The code-block sub-grammar in this notation's numbers.
const CCodeSectionParser::SGrammar kCodeGrammar = {
    {
        {kRuleCodeBoth, "CodeBoth", P::kBothOpen, "{=", kScanBoth, kSkipScanBoth, P::kSkipBoth,
         "SKIP9", P::kBothClose, "=}", kAltCodeBoth, "Alt0_of_OptRep0_of_CodeBoth", kSkipScanToBoth,
         P::kSkipToBoth},
        {kRuleCodeExtern, "CodeExtern", P::kExternOpen, "LPE", kScanExtern, kSkipScanExtern,
         P::kSkipExtern, "SKIP14", P::kExternClose, "RPE", kAltCodeExtern,
         "Alt0_of_OptRep0_of_CodeExtern", kSkipScanToExtern, P::kSkipToExtern},
        {kRuleCodeIntern, "CodeIntern", P::kInternOpen, "{-", kScanIntern, kSkipScanIntern,
         P::kSkipIntern, "SKIP17", P::kInternClose, "-}", kAltCodeIntern,
         "Alt0_of_OptRep0_of_CodeIntern", kSkipScanToIntern, P::kSkipToIntern},
        {kRuleCodeOptional, "CodeOptional", P::kOptionalOpen, "{{", kScanOptional,
         kSkipScanOptional, P::kSkipOptional, "SKIP20", P::kOptionalClose, "}}", kAltCodeOptional,
         "Alt0_of_OptRep0_of_CodeOptional", kSkipScanToOptional, P::kSkipToOptional},
    },
    P::kString,
    P::kIgnoreCpp,
    kScanNothing,
    kRuleSemText,
    kAltSemText,
    kRuleNestedSemText,
    kAltNestedSemText,
};
}  // namespace

CEditTextParser::CEditTextParser() : CCodeSectionParser(kCodeGrammar)
{
    // The scanners are known by the order in which they are added here, and the numbers in the
    // token lists are the token numbers of `kSymbols`. A changed token number therefore means
    // going through each of these strings as well.
    BuildTables([this] {
        InitScanners(kScannerCount);
        SetTokenLookup(&CEditTextParser::Symbol);
        AddCodeIgnoreScanner();
        AddLiteralScanner(/*ignoreCase=*/false, true);
        // Exactly the tokens whose row in `kSymbols` is marked true, the fixed texts. The
        // export-only opening, token 13, is missing because it is a pattern and is left to the
        // regex scanners.
        AddLiteralTokens(0, "8, 12, 15, 16, 18, 19, 21");
        // Becomes regex scanner 0, which the four rows for the inside of blocks name below. The
        // one added next is number 1 and serves plain text, where strings and comments are no
        // tokens.
        AddInnerRegexScanner();
        AddRegexScannerWhenUsed("\\A((" KIV_CODE_LPE "))", false, true);
        // Pairs of group and token: group 1 is the outer bracket around all alternatives, so the
        // opening itself is group 2.
        AddRegexTokens(1, "2, 13");
        AddSkipScannerWhenUsed("(\\{-)|(\\{=)|(\\{\\{)|(\\z)|(" KIV_CODE_LPE ")", kSkipPlain,
                               /*ignoreCase=*/false, /*separated=*/true, /*noFailAlt=*/false);
        // Pairs of group and token in the order of the pattern: group 1 is "{-", token 16; group 2
        // is "{=", token 8; group 3 is "{{", token 19; group 4 is the end of the text, token 1;
        // group 5 is "{_", token 13.
        AddSkipTokens(kSkipScanText, "1, 16, 2, 8, 3, 19, 4, 1, 5, 13");
        // The finder answers in place of the pattern above, so the two must agree: a changed
        // alternative there also needs a change in `kPlainStops`, in the group numbers and in the
        // group count given here.
        GetSkipScanner(kSkipScanText)
            ->SetFinder(&CEditTextParser::FindPlainStop, kPlainStops, kPlainStopGroups);
        AddInnerSkipScanner(kBlockIntern);
        AddPassOverSkipScanner(kBlockIntern);
        AddPassOverSkipScanner(kBlockBoth);
        AddPassOverSkipScanner(kBlockExtern);
        AddPassOverSkipScanner(kBlockOptional);
        AddInnerSkipScanner(kBlockExtern);
        AddInnerSkipScanner(kBlockBoth);
        AddInnerSkipScanner(kBlockOptional);
        struct Composed {
            int32_t literal;
            int32_t regex;
            const char* tokens;  // null: no list
        };
        // Rows in the order of the `kScan` constants. Each row but the empty one lists the four
        // openings 8, 13, 16 and 19. The rows for blocks add STRING and IGNORE_CPP, 10 and 11, and
        // their own closing bracket only: 18, 15, 12 and 21. A foreign closing bracket is thus no
        // token of that block. Openings are listed inside blocks too, so that a nested one is
        // recognised and can be reported.
        const Composed composed[kScannerCount] = {
            {0, 1, "8, 13, 16, 19"},
            {kNone, kNone, nullptr},
            {0, 0, "8, 10, 11, 13, 16, 18, 19"},
            {0, 0, "8, 10, 11, 13, 15, 16, 19"},
            {0, 0, "8, 10-13, 16, 19"},
            {0, 0, "8, 10, 11, 13, 16, 19, 21"},
        };
        for (int32_t i = 0; i < kScannerCount; ++i) {
            AddScanner(i, /*ignoreCase=*/false, /*separated=*/true, /*testAllLiterals=*/false, 0,
                       composed[i].literal, composed[i].regex, kNone);
            if (composed[i].tokens) AddScannerTokens(i, composed[i].tokens);
        }
    });
}

CEditTextParser::~CEditTextParser() = default;

// Returns the place of the stop, never null, with the group's offsets counted from that place. In
// "a{b{=" the "{" at 1 is passed because "b" completes no opening, and the result is position 3,
// length 2, group 2. In "{{=" the "{{" at 0 wins, and the "{=" at 1 is not looked at.
const char* CEditTextParser::FindPlainStop(const char* from, const char* end,
                                           const CMV_SkipScanner<char>& part, int32_t& length,
                                           CMV_SkipScanner<char>::SStopGroups& groups)
{
    // The openings are two bytes each, told apart by the second, so the
    // first place where one begins holds exactly one of them; the end of
    // the text is the only other stop, and it is always there.
    const std::string_view stops = part.FixedTexts();
    // An opening needs two bytes, so a lone "{" as the last byte is plain text, and `at[1]` is not
    // read past the end.
    for (const char* at = from; end - at >= 2; ++at) {
        if (at[0] != '{') continue;
        for (std::size_t k = 0; k < kPlainOpenings; ++k) {
            // Pair k of the stop texts has its second byte at 2k + 1, so the bytes compared are at
            // 1, 3, 5 and 7: "-", "=", "{" and "_".
            if (at[1] != stops[2 * k + 1]) continue;
            length = 2;
            groups.count = 1;
            groups.groups[0] = {kPlainOpeningGroup[k], 0, 2};
            return at;
        }
    }
    // The end counts as a match of length 0 in its own group. It is also the answer when `from` is
    // already at the end.
    length = 0;
    groups.count = 1;
    groups.groups[0] = {kPlainEndGroup, 0, 0};
    return end;
}

// One parser serves the whole process, so its flags and the place of the first left-out code are
// shared by all callers.
CEditTextParser& CEditTextParser::Instance() { return CEditTextParserHolder::Instance(); }

// Overwrites the flag in force along with the default, so a value set before for a single text is
// lost. The default has to be set first.
void CEditTextParser::SetDefaultInterpretable(bool value)
{
    m_bDefaultInterpretable = value;
    m_bInterpretable = value;
}

void CEditTextParser::SetDefaultExportable(bool value)
{
    m_bDefaultExportable = value;
    m_bExportable = value;
}

// Adds to `positions` and `pieces` without clearing them, whereas `interpreted` is emptied by
// `EditText`. The caller hands over the first two empty, since `Export` counts its elements from
// 0.
void CEditTextParser::Parse(const char* begin, const char* end, TextPositions& positions,
                            std::string& interpreted, std::vector<std::string>& pieces,
                            Plugin* plugin)
{
    // Declared before the state, which is built on it, so that it is also destroyed after it.
    CParseRun run(*this, plugin);
    CMV_ParseState<char> state(run.Get(), begin, end);
    state.SetSymbolCallback(&CEditTextParser::Symbol);
    state.SetRuleNameCallback(&RuleName);
    state.SetBranchNameCallback(&BranchName);
    SResults results{positions, interpreted, pieces};
    m_firstLeftOutPlain = -1;
    // Reads the first token ahead before the start rule is entered, with the same scanners that
    // the rule's loop uses.
    GetNext(state, 0, kScanText, kSkipScanText, kCannotEnd, "EditText", "");
    EditText(state, results);
    // `EditText` simply leaves its loop at a token it has no branch for, for instance a closing
    // bracket. Only this test tells the regular end of the text from a stop in the middle.
    if (!AtEnd(state, 0)) ErrorIncomplete(state, "EditText", "");
}

bool CEditTextParser::ParsePlain(const char* begin, const char* end, TextPositions& positions,
                                 std::string& interpreted, std::vector<std::string>& pieces)
{
    // The parse would read such a text as one SKIP7 from its first byte to
    // its end: no opening bracket stops it, and nothing is ignored before it.
    if (begin == end || *begin <= ' ' || *begin > '~' || *begin == '/' ||
        std::find(begin, end, '{') != end)
        return false;
    SResults results{positions, interpreted, pieces};
    const std::string text(begin, end);
    // The accepted text begins with code at its first byte, so the place is 0 whenever the text is
    // left out of the interpreted result.
    m_firstLeftOutPlain = m_bInterpretable ? -1 : 0;
    results.interpreted.clear();
    if (m_bInterpretable) results.interpreted += text;
    results.Export(text, m_bExportable, m_bInterpretable);
    // With both flags set, "x = 1;" gives the interpreted text "x = 1;", the position pair (0, 6)
    // and the pieces {"", "x = 1;"}, the same as the full parse.
    if (m_bInterpretable) results.positions.emplace_back(0, static_cast<int32_t>(text.size()));
    return true;
}

// EditText = { SKIP7 | SemText } .
void CEditTextParser::EditText(State& state, SResults& results)
{
    // The guard holds the rule open until the function is left, including when an error ends it.
    auto guard = EnterRule(state, kNone, kNone, kCanEnd, kRuleEditText, "EditText");
    results.interpreted.clear();
    for (;;) {
        // Asked anew in each round, because what follows a stretch or a block may again be either
        // of the two, or the end.
        const int32_t token = GetNext(state, kAltEditText, kScanText, kSkipScanText, kCannotEnd,
                                      "EditText", "Alt0_of_OptRep0_of_EditText");
        if (state.GetBreak()) break;
        if (token == kSkipPlain) {
            MatchSkip(state, kSkipPlain, "EditText", "SKIP7");
            // The ignore part ran before the skip scanner: white space and
            // comments in front of the stretch belong to neither result.
            const int32_t begin = state.LastPosition();
            const std::string text = state.str();
            if (m_bInterpretable) results.interpreted += text;
            results.Export(text, m_bExportable, m_bInterpretable);
            // The pairs are begin and end offsets in the source, one for each stretch added to
            // `interpreted` and in the same order, so that a place in the joined text can be
            // traced back.
            if (m_bInterpretable) results.positions.emplace_back(begin, state.NextPosition());
            // The stretch starts behind white space and comments, so a
            // stretch that is not empty holds code.
            if (!m_bInterpretable && !text.empty() && m_firstLeftOutPlain < 0)
                m_firstLeftOutPlain = begin;
        } else if (IsCodeOpening(token)) {
            // The flags in force reach the block as arguments, but only "{{" takes them over; the
            // other kinds fix their own. What comes back in `code` therefore decides below, not
            // the parser's flags.
            const SCodeText code =
                SemText(state, kScanText, kSkipScanText, m_bInterpretable, m_bExportable);
            if (code.interpretable) {
                // The last token matched is the block's closing bracket, so `LastPosition` is
                // where the code ends. "{=ab=}" at the start of the text gives (2, 4), without the
                // brackets.
                results.positions.emplace_back(code.position, state.LastPosition());
                results.interpreted += code.text;
            }
            results.Export(code.text, code.exportable, code.interpretable);
        } else if (token == kTokenAny) {
            // Reached when the text ahead is none of the tokens admitted here. The tokens without
            // a branch of their own leave the loop below instead and are judged by `Parse`.
            ErrorUnexpected(state, "EditText", "Alt0_of_OptRep0_of_EditText");
        } else {
            break;
        }
    }
    // Takes back a break that ended this loop, so that it does not carry over into whatever reads
    // the state next.
    state.SetBreak(false);
}

// A block inside a section: the nested-section message.
void CEditTextParser::RaiseNestedBlock(State& state)
{
    // The base declares this function as one that does not return, so the error has to leave it as
    // an exception. Code behind the call in the nested-block rule is not reached.
    RaiseActionError(state, kNestedSectionText);
}

}  // namespace morva
