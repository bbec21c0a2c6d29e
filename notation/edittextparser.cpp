// The only entry point is `CEditTextParser::Parse` (besides the flags); the
// rule functions below are its recursive descent, one per rule. The code
// pieces of the interpreter layer reach it through the splitter registered
// below.
#include "notation/edittextparser.h"

#include <loki/Singleton.h>

#include "interpreter/codesectionsplitter.h"

namespace morva {

namespace {
using CEditTextParserHolder = Loki::SingletonHolder<CEditTextParser>;

// Creates the instance at library start-up, so that it exists before any call.
[[maybe_unused]] CEditTextParser& g_instanceAtLoad = CEditTextParser::Instance();

// What the code pieces split their texts with: the process-wide parser.
class CEditTextSplitter final : public CCodeSectionSplitter {
public:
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
};
// Registered while the library is loaded; the object file is always linked
// whole, so the registration is never dropped.
CEditTextSplitter g_splitter;
const CCodeSectionSplitterRegistration g_splitterRegistration(g_splitter);

using P = CEditTextParser;

constexpr int32_t kNone = -1;  // no composed or skip scanner
constexpr uint8_t kCannotEnd = Code(ERuleEnd::CannotEnd);
constexpr uint8_t kCanEnd = Code(ERuleEnd::CanEnd);

// Composed scanners.
constexpr int32_t kScanText = 0;      // an opening bracket or plain text
constexpr int32_t kScanNothing = 1;   // only what the enclosing rules admit
constexpr int32_t kScanIntern = 2;    // inside "{-" ... "-}"
constexpr int32_t kScanExtern = 3;    // inside "{_" ... "_}"
constexpr int32_t kScanBoth = 4;      // inside "{=" ... "=}"
constexpr int32_t kScanOptional = 5;  // inside "{{" ... "}}"
constexpr int32_t kScannerCount = 6;
// Skip scanners, in the order the constructor makes them.
enum SkipScanner : int32_t {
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

// A double-quoted string on one line; a backslash takes the next character.
#define KIV_STR "\"([^\"\\\\\\r\\n]*(\\\\.[^\"\\\\\\r\\n]*)*)\""
// White space, "//" comments to the line end and "/*" comments.
#define KIV_IGN "(\\s|/(/[^\\r\\n]*$|\\*[^*]*\\*+([^/*][^*]*\\*+)*/))+"
// What every section's inner skip scanner stops at besides its closing bracket.
#define KIV_INNER "(\\{-)|(\\{=)|(\\{\\{)|(" KIV_IGN ")|(" KIV_STR ")|(\\{_{1,1})"

enum Rule : int32_t {
    kRuleEditText = 1,
    kRuleSemText = 2,
    kRuleCodeBoth = 3,
    kRuleCodeExtern = 4,
    kRuleCodeIntern = 5,
    kRuleCodeOptional = 6,
    kRuleNestedSemText = 7,
};
const char* const kRuleNames[] = {"EditText",   "EditText",     "SemText",
                                  "CodeBoth",   "CodeExtern",   "CodeIntern",
                                  "CodeOptional", "NestedSemText", ""};

const char* const kBranchNames[] = {
    "EOF",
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
    kFixedSymbols<char>[0], kFixedSymbols<char>[1], kFixedSymbols<char>[2],
    kFixedSymbols<char>[3], kFixedSymbols<char>[4], kFixedSymbols<char>[5],
    kFixedSymbols<char>[6],
    {P::kSkipPlain, false, "SKIP7", "", 1},
    {P::kBothOpen, true, "{=", "{=", 1},
    {P::kSkipBoth, false, "SKIP9", "", 1},
    {P::kString, false, "STRING", KIV_STR, 3},
    {P::kIgnoreCpp, false, "IGNORE_CPP", KIV_IGN, 4},
    {P::kBothClose, true, "=}", "=}", 1},
    {P::kExternOpen, false, "LPE", "\\{_{1,1}", 1},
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
static_assert(sizeof kSymbols / sizeof kSymbols[0] == P::kTokenCount + 1,
              "one row per token and the closing row");

bool IsOpening(int32_t token)
{
    return token == P::kBothOpen || token == P::kExternOpen || token == P::kInternOpen ||
           token == P::kOptionalOpen;
}
}  // namespace

// One parse's results and the export step's place in the pieces.
struct CEditTextParser::SResults {
    TextPositions& positions;
    std::string& interpreted;
    std::vector<std::string>& pieces;
    std::size_t index = 0;    // the element exported text goes to
    bool exportOnly = true;   // whether that element holds export-only text

    // Export step: shared text goes to odd elements, export-only text to
    // element 0 or to even ones; a change of kind opens the next element.
    void Export(const std::string& text, bool exported, bool interpreted)
    {
        if (!exported) return;
        if (interpreted) {
            if (exportOnly) {
                if (index == 0) pieces.emplace_back();
                ++index;
                exportOnly = false;
            }
        } else if (!exportOnly) {
            ++index;
            exportOnly = true;
        }
        if (pieces.size() > index)
            pieces[index] += text;
        else
            pieces.push_back(text);
    }
};

// The shape all four section rules share.
struct CEditTextParser::SSection {
    int32_t rule;
    const char* name;
    int32_t open;
    const char* openName;
    int32_t scanner;  // composed scanner inside the section
    int32_t skip;     // skip scanner inside the section
    int32_t skipToken;
    const char* skipName;
    int32_t close;
    const char* closeName;
    int32_t branch;   // the structure of the inner loop's choice
};

const symbol<char>* CEditTextParser::Symbol(int32_t id)
{
    return id >= 0 && id <= kTokenCount ? &kSymbols[id] : nullptr;
}

CEditTextParser::CEditTextParser()
{
    BuildTables([this] {
        InitScanners(kScannerCount);
        SetTokenLookup(&CEditTextParser::Symbol);
        AddIgnoreScanner("\\A(" KIV_IGN ")", /*isRegex=*/true);
        AddLiteralScanner(/*ignoreCase=*/false, true);
        AddLiteralTokens(0, "8, 12, 15, 16, 18, 19, 21");
        AddRegexScanner("\\A((" KIV_IGN ")|(" KIV_STR ")|(\\{_{1,1}))", false, true);
        AddRegexTokens(0, "2, 11, 6, 10, 9, 13");
        AddRegexScanner("\\A((\\{_{1,1}))", false, true);
        AddRegexTokens(1, "2, 13");
        const auto skip = [this](const char* pattern, int32_t token, const char* groups) {
            AddSkipScanner(pattern, token, /*ignoreCase=*/false, /*separated=*/true,
                           /*noFailAlt=*/false);
            AddSkipTokens(SkipScannerCount() - 1, groups);
        };
        skip("(\\{-)|(\\{=)|(\\{\\{)|(\\z)|(\\{_{1,1})", kSkipPlain,
             "1, 16, 2, 8, 3, 19, 4, 1, 5, 13");
        skip("(-\\})|" KIV_INNER, kSkipIntern, "1, 18, 2, 16, 3, 8, 4, 19, 5, 11, 9, 10, 12, 13");
        skip("(-\\})", kSkipToIntern, "1, 18");
        skip("(=\\})", kSkipToBoth, "1, 12");
        skip("(_\\})", kSkipToExtern, "1, 15");
        skip("(\\}\\})", kSkipToOptional, "1, 21");
        skip("(\\{-)|(\\{=)|(\\{\\{)|(_\\})|(" KIV_IGN ")|(" KIV_STR ")|(\\{_{1,1})", kSkipExtern,
             "1, 16, 2, 8, 3, 19, 4, 15, 5, 11, 9, 10, 12, 13");
        skip("(=\\})|" KIV_INNER, kSkipBoth, "1, 12, 2, 16, 3, 8, 4, 19, 5, 11, 9, 10, 12, 13");
        skip("(\\{-)|(\\{=)|(\\{\\{)|(\\}\\})|(" KIV_IGN ")|(" KIV_STR ")|(\\{_{1,1})",
             kSkipOptional, "1, 16, 2, 8, 3, 19, 4, 21, 5, 11, 9, 10, 12, 13");
        struct Composed {
            int32_t literal;
            int32_t regex;
            const char* tokens;  // null: no list
        };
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

#undef KIV_INNER
#undef KIV_IGN
#undef KIV_STR

CEditTextParser::~CEditTextParser() = default;

CEditTextParser& CEditTextParser::Instance() { return CEditTextParserHolder::Instance(); }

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

void CEditTextParser::Parse(const char* begin, const char* end, TextPositions& positions,
                            std::string& interpreted, std::vector<std::string>& pieces,
                            Plugin* plugin)
{
    CParseRun run(*this, plugin);
    CMV_ParseState<char> state(run.Get(), begin, end);
    state.SetSymbolCallback(&CEditTextParser::Symbol);
    state.SetRuleNameCallback(&RuleName);
    state.SetBranchNameCallback(&BranchName);
    SResults results{positions, interpreted, pieces};
    GetNext(state, 0, kScanText, kSkipScanText, kCannotEnd, "EditText", "");
    EditText(state, results);
    if (!AtEnd(state, 0)) ErrorIncomplete(state, "EditText", "");
}

// EditText = { SKIP7 | SemText } .
void CEditTextParser::EditText(State& state, SResults& results)
{
    auto guard = EnterRule(state, kNone, kNone, kCanEnd, kRuleEditText, "EditText");
    results.interpreted.clear();
    for (;;) {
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
            if (m_bInterpretable) results.positions.emplace_back(begin, state.NextPosition());
        } else if (IsOpening(token)) {
            SSectionText section;
            SemText(state, section);
            if (section.interpreted) {
                results.positions.emplace_back(section.begin, state.LastPosition());
                results.interpreted += section.text;
            }
            results.Export(section.text, section.exported, section.interpreted);
        } else if (token == kTokenAny) {
            ErrorUnexpected(state, "EditText", "Alt0_of_OptRep0_of_EditText");
        } else {
            break;
        }
    }
    state.SetBreak(false);
}

// SemText = CodeBoth | CodeExtern | CodeIntern | CodeOptional .
void CEditTextParser::SemText(State& state, SSectionText& section)
{
    auto guard = EnterRule(state, kScanText, kSkipScanText, kCanEnd, kRuleSemText, "SemText");
    switch (GetNext(state, kAltSemText, kNone, kNone, kCanEnd, "SemText", "Alt0_of_SemText")) {
    case kBothOpen:
        CodeBoth(state, section);
        section.interpreted = true;
        section.exported = true;
        break;
    case kExternOpen:
        CodeExtern(state, section);
        section.interpreted = false;
        section.exported = true;
        break;
    case kInternOpen:
        CodeIntern(state, section);
        section.interpreted = true;
        section.exported = false;
        break;
    case kOptionalOpen:
        CodeOptional(state, section);
        section.interpreted = m_bInterpretable;
        section.exported = m_bExportable;
        break;
    default:
        ErrorUnexpected(state, "SemText", "Alt0_of_SemText");
    }
}

// CodeBoth = "{=" { SKIP9 | STRING | IGNORE_CPP | NestedSemText } "=}" .
void CEditTextParser::CodeBoth(State& state, SSectionText& section)
{
    static const SSection kind{kRuleCodeBoth, "CodeBoth", kBothOpen, "{=", kScanBoth,
                               kSkipScanBoth, kSkipBoth, "SKIP9", kBothClose, "=}",
                               kAltCodeBoth};
    Section(state, kind, section);
}

// CodeExtern = LPE { SKIP14 | STRING | IGNORE_CPP | NestedSemText } RPE .
void CEditTextParser::CodeExtern(State& state, SSectionText& section)
{
    static const SSection kind{kRuleCodeExtern, "CodeExtern", kExternOpen, "LPE",
                               kScanExtern, kSkipScanExtern, kSkipExtern, "SKIP14",
                               kExternClose, "RPE", kAltCodeExtern};
    Section(state, kind, section);
}

// CodeIntern = "{-" { SKIP17 | STRING | IGNORE_CPP | NestedSemText } "-}" .
void CEditTextParser::CodeIntern(State& state, SSectionText& section)
{
    static const SSection kind{kRuleCodeIntern, "CodeIntern", kInternOpen, "{-", kScanIntern,
                               kSkipScanIntern, kSkipIntern, "SKIP17", kInternClose, "-}",
                               kAltCodeIntern};
    Section(state, kind, section);
}

// CodeOptional = "{{" { SKIP20 | STRING | IGNORE_CPP | NestedSemText } "}}" .
void CEditTextParser::CodeOptional(State& state, SSectionText& section)
{
    static const SSection kind{kRuleCodeOptional, "CodeOptional", kOptionalOpen, "{{",
                               kScanOptional, kSkipScanOptional, kSkipOptional, "SKIP20",
                               kOptionalClose, "}}", kAltCodeOptional};
    Section(state, kind, section);
}

// The body of the four section rules:
//   opening { skip | STRING | IGNORE_CPP | NestedSemText } closing .
// The section text runs without gaps from the opening bracket's end to the
// end of the last inner token: each token brings what was passed over in
// front of it.
void CEditTextParser::Section(State& state, const SSection& kind, SSectionText& section)
{
    auto guard = EnterRule(state, kScanNothing, kNone, kCanEnd, kind.rule, kind.name);
    MatchNext(state, kind.open, kind.scanner, kind.skip, kCannotEnd, kind.name, kind.openName);
    section.begin = state.Position();
    const char* const branchName = BranchName(kind.branch);
    for (;;) {
        const int32_t token = GetNext(state, kind.branch, kind.scanner, kind.skip, kCannotEnd,
                                      kind.name, branchName);
        if (state.GetBreak()) break;
        if (token == kind.skipToken) {
            MatchSkip(state, kind.skipToken, kind.name, kind.skipName);
            section.text += state.copy();
        } else if (token == kString || token == kIgnoreCpp) {
            MatchNext(state, token, kind.scanner, kind.skip, kCannotEnd, kind.name,
                      token == kString ? "STRING" : "IGNORE_CPP");
            section.text += state.copy();
        } else if (IsOpening(token)) {
            NestedSemText(state, kind.scanner, kind.skip);
        } else if (token == kTokenAny) {
            ErrorUnexpected(state, kind.name, branchName);
        } else {
            break;
        }
    }
    state.SetBreak(false);
    MatchNext(state, kind.close, kScanNothing, kNone, kCanEnd, kind.name, kind.closeName);
}

// NestedSemText = ( "{-" | "{=" | LPE | "{{" ) {{ error: sections do not nest }} .
void CEditTextParser::NestedSemText(State& state, int32_t scanner, int32_t skip)
{
    auto guard = EnterRule(state, scanner, skip, kCannotEnd, kRuleNestedSemText, "NestedSemText");
    int32_t passOver = kNone;  // the skip scanner up to the nested section's closing bracket
    switch (GetNext(state, kAltNestedSemText, kNone, kNone, kCannotEnd, "NestedSemText",
                    "Alt0_of_NestedSemText")) {
    case kInternOpen:
        passOver = kSkipScanToIntern;
        break;
    case kBothOpen:
        passOver = kSkipScanToBoth;
        break;
    case kExternOpen:
        passOver = kSkipScanToExtern;
        break;
    case kOptionalOpen:
        passOver = kSkipScanToOptional;
        break;
    default:
        ErrorUnexpected(state, "NestedSemText", "Alt0_of_NestedSemText");
        return;
    }
    MatchNext(state, state.CurrentId(), kScanNothing, passOver, kCannotEnd, "NestedSemText",
              "Alt0_of_NestedSemText");
    RaiseActionError(state, kNestedSectionText);
}

}  // namespace morva
