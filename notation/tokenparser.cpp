// The only entry point is `CTokenParser::Parse`; the rule functions below
// are its recursive descent, one per rule of the notation.
#include "notation/tokenparser.h"

#include <loki/Singleton.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace morva {

namespace {
using CTokenParserHolder = Loki::SingletonHolder<CTokenParser>;

// Creates the instance at library start-up, so that it exists before any call.
[[maybe_unused]] CTokenParser& g_instanceAtLoad = CTokenParser::Instance();

// The project layer splits token definitions through this parser.
void SplitWithInstance(const char* begin, const char* end, TokenPieces& pieces)
{
    CTokenParser::Instance().Parse(begin, end, pieces, nullptr);
}
[[maybe_unused]] const bool g_splitterRegistered = [] {
    SetTokenDefinitionSplitter(&SplitWithInstance);
    return true;
}();

constexpr int32_t kNone = -1;  // no composed or skip scanner

// Composed scanners: what each position of the notation admits.
constexpr int32_t kScanStart = 0;     // "{DYNAMIC}", a macro or a counter
constexpr int32_t kScanPart = 1;      // any element after a definition part
constexpr int32_t kScanLineEnd = 2;   // end or line end
constexpr int32_t kScanAfterEof = 3;  // nothing: the text is done
constexpr int32_t kScanDynamic = 4;   // end, line end or comment after "{DYNAMIC}"
// Skip scanners.
constexpr int32_t kSkipToElement = 0;  // plain text up to the next element
constexpr int32_t kSkipToLineEnd = 1;  // the rest of a line

// The groups of the plain text's skip pattern,
// "(\s+\\\s*(\r?\n|//[^\n]*\r?\n))|(\{([[:alpha:]_]\w*)\})|(\{\d,?\d?\})|(\z)|(\r?\n)|(\s+//)".
constexpr int32_t kGroupConjunction = 1;     // blanks, a backslash, blanks, then group 2
constexpr int32_t kGroupConjunctionEnd = 2;  // the line end or the comment line closing it
constexpr int32_t kGroupMacro = 3;           // "{Name}"
constexpr int32_t kGroupMacroName = 4;       // its name
constexpr int32_t kGroupCounter = 5;         // "{d}", "{d,}", "{d,d}", "{dd}"
constexpr int32_t kGroupEnd = 6;             // the end of the text
constexpr int32_t kGroupLineEnd = 7;         // a line end
constexpr int32_t kGroupComment = 8;         // blanks then "//"
constexpr int32_t kPlainStopGroups = 8;

// The length of "\r?\n" at `at`; 0 when there is none.
std::ptrdiff_t LineEndAt(const char* at, const char* end)
{
    if (at != end && *at == '\n') return 1;
    if (end - at >= 2 && at[0] == '\r' && at[1] == '\n') return 2;
    return 0;
}

// The end of "//[^\n]*\r?\n" at `at`; null when there is none.
const char* CommentLineEnd(const char* at, const char* end)
{
    if (end - at < 2 || at[0] != '/' || at[1] != '/') return nullptr;
    const char* const lineEnd = std::find(at + 2, end, '\n');
    return lineEnd == end ? nullptr : lineEnd + 1;
}

// The end of the run of what "\s" takes that begins at `at`.
const char* SpacesEnd(const char* at, const char* end, const CMV_SkipScanner<char>& part)
{
    while (at != end && part.IsSpace(*at)) ++at;
    return at;
}

// What the pattern's "\d", "[[:alpha:]_]" and "\w" take, from traits of the
// kind a pattern compiled now would have (the same locale): made only when
// a brace is met, since plain text seldom holds one.
class CBraceClasses {
public:
    CBraceClasses() : m_digit(Lookup("d")), m_alpha(Lookup("alpha")), m_word(Lookup("w")) {}
    bool Digit(char c) const { return m_traits.isctype(c, m_digit); }
    bool NameStart(char c) const { return c == '_' || m_traits.isctype(c, m_alpha); }
    bool Word(char c) const { return m_traits.isctype(c, m_word); }

private:
    using Traits = CMV_SkipScanner<char>::Pattern::traits_type;

    Traits::char_class_type Lookup(std::string_view name) const
    {
        return m_traits.lookup_classname(name.data(), name.data() + name.size());
    }

    Traits m_traits;
    Traits::char_class_type m_digit;
    Traits::char_class_type m_alpha;
    Traits::char_class_type m_word;
};

constexpr uint8_t kCannotEnd = Code(ERuleEnd::CannotEnd);
constexpr uint8_t kCanEnd = Code(ERuleEnd::CanEnd);

// Rule numbers and names.
enum Rule : int32_t {
    kRuleToken = 1,
    kRuleDynamic = 2,
    kRuleSubToken = 3,
    kRuleComment = 4,
    kRuleDefinitionPart = 5,
    kRuleMacroOrCount = 6,
};
const char* const kRuleNames[] = {"Token",   "Token",          "Dynamic",      "SubToken",
                                  "Comment", "DefinitionPart", "MacroOrCount", ""};

// Structure names, numbered as the fetches pass them.
const char* const kBranchNames[] = {"EOF",
                                    "EPS",
                                    "EXIT OK",
                                    "EXIT ERROR",
                                    "BREAK",
                                    "Alt0_of_Token",  // 5
                                    "Sem0_of_Token",
                                    "Sem0_of_Dynamic",
                                    "Sem1_of_Dynamic",
                                    "Opt0_of_Dynamic",
                                    "Alt0_of_Rep0_of_Dynamic",  // 10
                                    "Rep0_of_Dynamic",
                                    "Sem0_of_SubToken",
                                    "Alt0_of_OptRep0_of_SubToken",  // 13
                                    "Sem1_of_Alt0_of_OptRep0_of_SubToken",
                                    "OptRep0_of_SubToken",
                                    "Opt0_of_SubToken",          // 16
                                    "Alt1_of_Rep0_of_SubToken",  // 17
                                    "Rep0_of_SubToken",
                                    "Sem0_of_DefinitionPart",
                                    "Sem1_of_Alt0_of_DefinitionPart",
                                    "Sem2_of_Alt0_of_DefinitionPart",
                                    "Alt0_of_DefinitionPart",  // 22
                                    "Sem3_of_Alt0_of_DefinitionPart",
                                    "Sem0_of_Alt0_of_MacroOrCount",
                                    "Sem1_of_Alt0_of_MacroOrCount",
                                    "Alt0_of_MacroOrCount",  // 26
                                    "Sem2_of_Alt0_of_MacroOrCount",
                                    "Sem3_of_Alt0_of_MacroOrCount",
                                    ""};
enum Branch : int32_t {
    kAltToken = 5,
    kAltDynamicLineEnd = 10,
    kAltSubTokenLoop = 13,
    kOptSubTokenComment = 16,
    kAltSubTokenLineEnd = 17,
    kAltDefinitionPart = 22,
    kAltMacroOrCount = 26,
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
    { CTokenParser::kDynamic, true, "{DYNAMIC}", "{DYNAMIC}", 1 },
    { CTokenParser::kEol, false, "EOL", "\\r?\\n", 1 },
    {
        CTokenParser::kConjunction, false, "CONJUNCTION", "\\s+\\\\\\s*(\\r?\\n|//[^\\n]*\\r?\\n)",
            2
    },
    { CTokenParser::kLineComment, false, "LINE_COMMENT", "\\s+//", 1 },
    { CTokenParser::kSkipLine, false, "SKIP11", "", 1 },
    { CTokenParser::kSkipPlain, false, "SKIP12", "", 1 },
    { CTokenParser::kMacro, false, "MACRO", "\\{([[:alpha:]_]\\w*)\\}", 2 },
    {CTokenParser::kCounter, false, "COUNTER", "\\{\\d,?\\d?\\}", 1},
    {CTokenParser::kTokenCount, false, "", "", 0},
};
static_assert(sizeof kSymbols / sizeof kSymbols[0] == CTokenParser::kTokenCount + 1,
              "one row per token and the closing row");
}  // namespace

const symbol<char>* CTokenParser::Symbol(int32_t id)
{
    return id >= 0 && id <= kTokenCount ? &kSymbols[id] : nullptr;
}

CTokenParser::CTokenParser()
{
    BuildTables([this] {
        InitScanners(5);
        SetTokenLookup(&CTokenParser::Symbol);
        AddLiteralScanner(/*ignoreCase=*/false, true);
        AddLiteralTokens(0, "7");
        AddRegexScannerWhenUsed("\\A((\\{([[:alpha:]_]\\w*)\\})|(\\{\\d,?\\d?\\}))", false, false);
        AddRegexTokens(0, "2, 13, 4, 14");
        AddRegexScannerWhenUsed(
            "\\A((\\s+\\\\\\s*(\\r?\\n|//[^\\n]*\\r?\\n))|(\\{([[:alpha:]_]\\w*)\\})|"
            "(\\{\\d,?\\d?\\})|(\\z)|(\\r?\\n)|(\\s+//))",
            false, false);
        AddRegexTokens(1, "2, 9, 4, 13, 6, 14, 7, 1, 8, 8, 9, 10");
        AddRegexScannerWhenUsed("\\A((\\z)|(\\r?\\n))", false, false);
        AddRegexTokens(2, "2, 1, 3, 8");
        AddRegexScannerWhenUsed("\\A((\\z)|(\\r?\\n)|(\\s+//))", false, false);
        AddRegexTokens(3, "2, 1, 3, 8, 4, 10");
        AddSkipScannerWhenUsed(
            "(\\s+\\\\\\s*(\\r?\\n|//[^\\n]*\\r?\\n))|(\\{([[:alpha:]_]\\w*)\\})|"
            "(\\{\\d,?\\d?\\})|(\\z)|(\\r?\\n)|(\\s+//)",
            CTokenParser::kSkipPlain, false, false, false);
        AddSkipTokens(0, "1, 9, 3, 13, 5, 14, 6, 1, 7, 8, 8, 10");
        GetSkipScanner(kSkipToElement)
            ->SetFinder(&CTokenParser::FindPlainStop, std::string_view(), kPlainStopGroups);
        AddSkipScannerWhenUsed("(\\z)|(\\r?\\n)", CTokenParser::kSkipLine, false, false, false);
        AddSkipTokens(1, "1, 1, 2, 8");
        const int32_t regexOf[] = {0, 1, 2, kNone, 3};
        const char* const tokensOf[] = {"7, 13, 14", "1, 8-10, 13, 14", "1, 8", "2", "1, 8, 10"};
        for (int32_t i = 0; i < 5; ++i) {
            AddScanner(i, /*ignoreCase=*/false, /*separated=*/false, /*testAllLiterals=*/false,
                       kNone, 0, regexOf[i], kNone);
            AddScannerTokens(i, tokensOf[i]);
        }
    });
}

CTokenParser::~CTokenParser() = default;

const char* CTokenParser::FindPlainStop(const char* from, const char* end,
                                        const CMV_SkipScanner<char>& part, int32_t& length,
                                        CMV_SkipScanner<char>::SStopGroups& groups)
{
    // The pattern's matches are leftmost-longest: at the first place where
    // an alternative matches, the longest match. A conjunction or a comment
    // there is longer than a line end can be, and the other alternatives
    // begin with different characters, so at most one is the longest. A
    // place inside a run of blanks whose end neither a backslash nor "//"
    // follows can only hold a line end.
    std::optional<CBraceClasses> classes;
    const char* failedRunEnd = from;
    const auto stop = [&](const char* at, const char* stopEnd,
                          std::initializer_list<CMV_SkipScanner<char>::SStopGroups::SGroup> told) {
        length = static_cast<int32_t>(stopEnd - at);
        groups.count = 0;
        for (const auto& group : told)
            groups.groups[static_cast<std::size_t>(groups.count++)] = group;
        return at;
    };
    const auto offset = [](const char* at, const char* to) {
        return static_cast<int32_t>(to - at);
    };
    for (const char* at = from; at != end; ++at) {
        const char c = *at;
        const bool blanks = at >= failedRunEnd && part.IsSpace(c);
        const char* const runEnd = blanks ? SpacesEnd(at + 1, end, part) : at;
        if (blanks && runEnd != end && *runEnd == '\\') {
            // The longest close: a comment line behind the blanks, else the
            // last line end among them, begun at its carriage return.
            const char* const after = runEnd + 1;
            const char* closeAt = SpacesEnd(after, end, part);
            const char* closed = CommentLineEnd(closeAt, end);
            for (const char* u = closeAt; !closed; --u) {
                if (const std::ptrdiff_t lineEnd = LineEndAt(u, end)) {
                    closed = u + lineEnd;
                    closeAt = lineEnd == 1 && u != after && u[-1] == '\r' ? u - 1 : u;
                }
                if (u == after) break;
            }
            if (closed)
                return stop(at, closed,
                            {{kGroupConjunction, 0, offset(at, closed)},
                             {kGroupConjunctionEnd, offset(at, closeAt), offset(at, closed)}});
        }
        if (c == '{' && end - at >= 2) {
            if (!classes) classes.emplace();
            if (classes->NameStart(at[1])) {
                const char* name = at + 2;
                while (name != end && classes->Word(*name)) ++name;
                if (name != end && *name == '}')
                    return stop(at, name + 1,
                                {{kGroupMacro, 0, offset(at, name + 1)},
                                 {kGroupMacroName, 1, offset(at, name)}});
            }
            if (classes->Digit(at[1])) {
                const char* close = at + 2;
                if (close != end && *close == ',') ++close;
                if (close != end && classes->Digit(*close)) ++close;
                if (close != end && *close == '}')
                    return stop(at, close + 1, {{kGroupCounter, 0, offset(at, close + 1)}});
            }
        }
        if (blanks) {
            if (end - runEnd >= 2 && runEnd[0] == '/' && runEnd[1] == '/')
                return stop(at, runEnd + 2, {{kGroupComment, 0, offset(at, runEnd + 2)}});
            failedRunEnd = runEnd;
        }
        if (const std::ptrdiff_t lineEnd = LineEndAt(at, end))
            return stop(at, at + lineEnd, {{kGroupLineEnd, 0, static_cast<int32_t>(lineEnd)}});
    }
    return stop(end, end, {{kGroupEnd, 0, 0}});
}

CTokenParser& CTokenParser::Instance() { return CTokenParserHolder::Instance(); }

void CTokenParser::Parse(const char* begin, const char* end, TokenPieces& pieces, Plugin* plugin)
{
    CParseRun run(*this, plugin);
    CMV_ParseState<char> state(run.Get(), begin, end);
    state.SetSymbolCallback(&CTokenParser::Symbol);
    state.SetRuleNameCallback(&RuleName);
    state.SetBranchNameCallback(&BranchName);
    GetNext(state, 0, kScanStart, kSkipToElement, kCannotEnd, "Token", "");
    Token(state, pieces);
    if (!AtEnd(state, kNone)) ErrorIncomplete(state, "Token", "");
}

// Token = Dynamic | SubToken .
void CTokenParser::Token(State& state, TokenPieces& pieces)
{
    auto guard = EnterRule(state, kNone, kNone, kCanEnd, kRuleToken, "Token");
    switch (GetNext(state, kAltToken, kNone, kNone, kCanEnd, "Token", "Alt0_of_Token")) {
    case kDynamic:
        Dynamic(state, pieces);
        break;
    case kSkipPlain:
    case kMacro:
    case kCounter:
        SubToken(state, pieces);
        break;
    default:
        ErrorUnexpected(state, "Token", "Alt0_of_Token");
    }
}

// Dynamic = "{DYNAMIC}" [ Comment ] ( EOF BREAK | EOL )+ .
void CTokenParser::Dynamic(State& state, TokenPieces& pieces)
{
    auto guard = EnterRule(state, kNone, kNone, kCanEnd, kRuleDynamic, "Dynamic");
    const int32_t next =
        MatchNext(state, kDynamic, kScanDynamic, kNone, kCanEnd, "Dynamic", "{DYNAMIC}");
    pieces.emplace_back("DYNAMIC", static_cast<int32_t>(ETokenPiece::Text));
    if (next == kLineComment) Comment(state, kScanLineEnd);
    LineEnds(state, "Dynamic", kAltDynamicLineEnd, "Alt0_of_Rep0_of_Dynamic");
}

// SubToken = DefinitionPart { CONJUNCTION | DefinitionPart } [ Comment ]
//            ( EOF BREAK | EOL )+ .
void CTokenParser::SubToken(State& state, TokenPieces& pieces)
{
    auto guard = EnterRule(state, kNone, kNone, kCanEnd, kRuleSubToken, "SubToken");
    DefinitionPart(state, pieces, kCanEnd);
    for (;;) {
        const int32_t token = GetNext(state, kAltSubTokenLoop, kScanPart, kSkipToElement,
                                      kCannotEnd, "SubToken", "Alt0_of_OptRep0_of_SubToken");
        if (state.GetBreak()) break;
        if (token == kConjunction) {
            MatchNext(state, kConjunction, kScanPart, kSkipToElement, kCannotEnd, "SubToken",
                      "CONJUNCTION");
            pieces.emplace_back(state.copy(), static_cast<int32_t>(ETokenPiece::Conjunction));
        } else if (token == kSkipPlain || token == kMacro || token == kCounter) {
            DefinitionPart(state, pieces, kCannotEnd);
        } else if (token == kTokenAny) {
            ErrorUnexpected(state, "SubToken", "Alt0_of_OptRep0_of_SubToken");
        } else {
            break;
        }
    }
    state.SetBreak(false);
    if (GetNext(state, kOptSubTokenComment, kScanPart, kSkipToElement, kCannotEnd, "SubToken",
                "Opt0_of_SubToken") == kLineComment)
        Comment(state, kScanLineEnd);
    LineEnds(state, "SubToken", kAltSubTokenLineEnd, "Alt1_of_Rep0_of_SubToken");
}

// ( EOF BREAK | EOL )+ : the end of `Dynamic` and of `SubToken`.
void CTokenParser::LineEnds(State& state, const char* rule, int32_t branch, const char* branchName)
{
    for (bool first = true;; first = false) {
        const int32_t token = GetNext(state, branch, kNone, kNone, kCanEnd, rule, branchName);
        if (!first && (state.GetBreak() || (token != kTokenEof && token != kEol))) break;
        if (token == kTokenEof) {
            MatchNext(state, kTokenEof, kScanAfterEof, kNone, kCannotEnd, rule, "EOF");
            state.SetBreak(true);
        } else if (token == kEol) {
            MatchNext(state, kEol, kScanLineEnd, kNone, kCannotEnd, rule, "EOL");
        } else {
            ErrorUnexpected(state, rule, branchName);
            return;  // a stopped state reports nothing more
        }
    }
    state.SetBreak(false);
}

// DefinitionPart = SKIP12 | MacroOrCount .
void CTokenParser::DefinitionPart(State& state, TokenPieces& pieces, uint8_t ruleEnd)
{
    auto guard =
        EnterRule(state, kScanPart, kSkipToElement, ruleEnd, kRuleDefinitionPart, "DefinitionPart");
    switch (GetNext(state, kAltDefinitionPart, kNone, kNone, kCanEnd, "DefinitionPart",
                    "Alt0_of_DefinitionPart")) {
    case kSkipPlain:
        MatchSkip(state, kSkipPlain, "DefinitionPart", "SKIP12");
        pieces.emplace_back(state.str(), static_cast<int32_t>(ETokenPiece::Text));
        break;
    case kMacro:
    case kCounter:
        pieces.push_back(MacroOrCount(state));
        break;
    default:
        ErrorUnexpected(state, "DefinitionPart", "Alt0_of_DefinitionPart");
    }
}

// MacroOrCount = MACRO | COUNTER .
TokenPiece CTokenParser::MacroOrCount(State& state)
{
    auto guard = EnterRule(state, kNone, kNone, kCanEnd, kRuleMacroOrCount, "MacroOrCount");
    switch (const int32_t token = GetNext(state, kAltMacroOrCount, kNone, kNone, kCanEnd,
                                          "MacroOrCount", "Alt0_of_MacroOrCount")) {
    case kMacro:
    case kCounter:
        MatchNext(state, token, kNone, kNone, kCanEnd, "MacroOrCount",
                  token == kMacro ? "MACRO" : "COUNTER");
        if (token == kMacro)
            return {state.str_withparam(1, /*relative=*/true),
                    static_cast<int32_t>(ETokenPiece::Macro)};
        return {state.str(), static_cast<int32_t>(ETokenPiece::Text)};
    default:
        ErrorUnexpected(state, "MacroOrCount", "Alt0_of_MacroOrCount");
        return {};
    }
}

// Comment = LINE_COMMENT SKIP11 .
void CTokenParser::Comment(State& state, int32_t scanner)
{
    auto guard = EnterRule(state, scanner, kNone, kCanEnd, kRuleComment, "Comment");
    MatchNext(state, kLineComment, kNone, kSkipToLineEnd, kCannotEnd, "Comment",
              "LINE_COMMENT_T0_of_Comment");
    MatchSkip(state, kSkipLine, "Comment", "SKIP11");
}

}  // namespace morva
