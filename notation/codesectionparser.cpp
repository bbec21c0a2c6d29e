// The rule functions of the code-block sub-grammar and the scanners they
// read with; the numbers come from the deriving parser's `SGrammar`.
#include "notation/codesectionparser.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

namespace morva {

namespace {

constexpr int32_t kNone = -1;  // no composed or skip scanner
constexpr uint8_t kCannotEnd = Code(ERuleEnd::CannotEnd);
constexpr uint8_t kCanEnd = Code(ERuleEnd::CanEnd);

// What every block's inner skip scanner stops at besides the four openings
// and its own closing bracket; these come last, so that their groups are
// 5, 9 and 12 in every block.
#define KIV_CODE_INNER "(" KIV_CODE_IGNORE ")|(" KIV_CODE_STRING ")|(" KIV_CODE_LPE ")"

// Per kind of block: the inner skip pattern, whether the closing bracket is
// its first group (else its fourth, after "{-", "{=" and "{{"), the pattern
// of the closing bracket alone, and the inner pattern's two-character stop
// texts one after the other (the brackets and the export-only opening) for
// its finder.
struct SBlockPatterns {
    const char* inner;
    bool closeFirst;
    const char* close;
    const char* fixedTexts;
};
const SBlockPatterns kPatterns[CCodeSectionParser::kBlockCount] = {
    {"(=\\})|(\\{-)|(\\{=)|(\\{\\{)|" KIV_CODE_INNER, true, "(=\\})", "=}{-{={{{_"},
    {"(\\{-)|(\\{=)|(\\{\\{)|(_\\})|" KIV_CODE_INNER, false, "(_\\})", "{-{={{_}{_"},
    {"(-\\})|(\\{-)|(\\{=)|(\\{\\{)|" KIV_CODE_INNER, true, "(-\\})", "-}{-{={{{_"},
    {"(\\{-)|(\\{=)|(\\{\\{)|(\\}\\})|" KIV_CODE_INNER, false, "(\\}\\})", "{-{={{}}{_"},
};

#undef KIV_CODE_INNER

// The groups of every inner pattern: the four brackets, then the ignorable
// text (5 to 8), the string (9 to 11) and the export-only opening (12).
constexpr int32_t kInnerGroups = 12;
// The one group of every closing pattern.
constexpr int32_t kClosingGroups = 1;
// The groups of the inner regex pattern: the whole alternation, then the
// ignorable text (2 to 5), the string (6 to 8) and the export-only opening (9).
constexpr int32_t kInnerRegexGroups = 9;

std::string Pair(int32_t group, int32_t token)
{
    return std::to_string(group) + ", " + std::to_string(token);
}

// The pattern is matched leftmost-longest: where a "//" comment holds a form
// feed, "$" holds before it as well as at the line end, and stopping there
// may let a "/*" comment that starts behind the feed run on past the line
// end, further than the way through the whole line. Such stops are kept as
// further starts and every way is followed; the others leave one way only.
template <class Part>
const char* PassIgnorableBy(const char* from, const char* end, const Part& part)
{
    const char* longest = from;
    std::priority_queue<const char*, std::vector<const char*>, std::greater<>> starts;
    const char* start = from;
    for (;;) {
        const char* at = start;
        while (at != end) {
            const char c = *at;
            const bool comment = c == '/' && end - at >= 2 && (at[1] == '/' || at[1] == '*');
            if (comment) {
                // Should the locale count '/' as white space, that is one more way.
                if (part.IsSpace(c)) starts.push(at + 1);
                const char* next = at + 2;
                if (at[1] == '/') {
                    for (; next != end && *next != '\r' && *next != '\n'; ++next)
                        if (*next == '\f') starts.push(next);
                } else {
                    while (next != end && !(*next == '*' && end - next >= 2 && next[1] == '/'))
                        ++next;
                    if (next == end) break;
                    next += 2;
                }
                at = next;
            } else if (part.IsSpace(c)) {
                ++at;
            } else {
                break;
            }
            if (at > longest) longest = at;
        }
        // Every further start lies behind the start it was found from.
        while (!starts.empty() && starts.top() <= start) starts.pop();
        if (starts.empty()) break;
        start = starts.top();
        starts.pop();
    }
    return longest;
}

// The length of the string at `at` that the code's string pattern
// (KIV_CODE_STRING) matches there: a double quote, characters other than
// quotes, backslashes and line ends, a backslash taking any next character,
// and the closing quote; 0 when there is none.
std::size_t StringLength(const char* at, const char* end)
{
    if (at == end || *at != '"') return 0;
    for (const char* next = at + 1; next != end;) {
        if (*next == '"') return static_cast<std::size_t>(next + 1 - at);
        if (*next == '\r' || *next == '\n') return 0;
        if (*next == '\\') {
            if (end - next < 2) return 0;
            next += 2;
        } else {
            ++next;
        }
    }
    return 0;
}

// Where the last escape of the string [at, end) that `StringLength` found
// begins, counted from `at`; 0 when it has none.
int32_t LastEscape(const char* at, const char* end)
{
    int32_t last = 0;
    for (const char* next = at + 1; next < end - 1;) {
        if (*next == '\\') {
            last = static_cast<int32_t>(next - at);
            next += 2;
        } else {
            ++next;
        }
    }
    return last;
}

}  // namespace

CCodeSectionParser::~CCodeSectionParser() = default;

const char* CCodeSectionParser::PassIgnorable(const char* from, const char* end,
                                              const CMV_IgnoreScanner<char>& part)
{
    return PassIgnorableBy(from, end, part);
}

// Every position from `from` on is tried in turn; at the first where a stop
// text begins, the longest there wins, as the search takes it. The groups
// are told where only one alternative can match there and it can match in
// one way only: a fixed text, a run of white space, a string. Comments and
// anything a locale makes ambiguous are left to Boost.
const char* CCodeSectionParser::FindInnerStop(const char* from, const char* end,
                                              const CMV_SkipScanner<char>& part, int32_t& length,
                                              CMV_SkipScanner<char>::SStopGroups& groups)
{
    const std::string_view fixed = part.FixedTexts();
    for (const char* at = from; at != end; ++at) {
        const char c = *at;
        // A stop text begins with a fixed text's first character, white
        // space, the slash of a comment or the quote of a string.
        if (!part.MayStartFixedOrSpace(c) && c != '/' && c != '"') continue;
        std::size_t longest = 0;
        std::size_t fixedAt = fixed.size();
        if (end - at >= 2)
            for (std::size_t i = 0; i + 1 < fixed.size(); i += 2)
                if (c == fixed[i] && at[1] == fixed[i + 1]) {
                    longest = 2;
                    fixedAt = i;
                }
        const bool space = part.IsSpace(c);
        std::size_t ignorable = 0;
        if (c == '/' || space) {
            ignorable = static_cast<std::size_t>(PassIgnorableBy(at, end, part) - at);
            longest = std::max(longest, ignorable);
        }
        std::size_t string = 0;
        if (c == '"') {
            string = StringLength(at, end);
            longest = std::max(longest, string);
        }
        if (longest == 0) continue;
        length = static_cast<int32_t>(longest);
        const bool onlyFixed = fixedAt < fixed.size() && ignorable == 0 && string == 0;
        const bool onlySpace =
            fixedAt == fixed.size() && string == 0 && ignorable == longest &&
            std::all_of(at, at + longest, [&](char b) { return b != '/' && part.IsSpace(b); });
        const bool onlyString = fixedAt == fixed.size() && ignorable == 0 && string == longest;
        const auto whole = static_cast<int32_t>(longest);
        if (onlyFixed) {
            // The brackets are the first four groups in the order of the
            // fixed texts; the export-only opening, the last, is group 12.
            const auto index = static_cast<int32_t>(fixedAt / 2);
            groups.count = 1;
            groups.groups[0] = {index < 4 ? index + 1 : 12, 0, 2};
        } else if (onlySpace) {
            // Group 5 is the whole run, group 6 its repetition's last pass.
            groups.count = 2;
            groups.groups[0] = {5, 0, whole};
            groups.groups[1] = {6, whole - 1, whole};
        } else if (onlyString) {
            // Group 9 is the string, group 10 the text between its quotes,
            // group 11 the last escape with the plain characters behind it:
            // every escape begins a pass of its repetition, so the passes
            // are fixed by where the escapes stand.
            groups.count = 2;
            groups.groups[0] = {9, 0, whole};
            groups.groups[1] = {10, 1, whole - 1};
            if (const int32_t escape = LastEscape(at, at + longest); escape > 0) {
                groups.count = 3;
                groups.groups[2] = {11, escape, whole - 1};
            }
        }
        return at;
    }
    return nullptr;
}

const char* CCodeSectionParser::FindClosing(const char* from, const char* end,
                                            const CMV_SkipScanner<char>& part, int32_t& length,
                                            CMV_SkipScanner<char>::SStopGroups& groups)
{
    const std::string_view closing = part.FixedTexts();
    for (const char* at = from; end - at >= 2; ++at) {
        if (at[0] != closing[0] || at[1] != closing[1]) continue;
        length = 2;
        groups.count = 1;
        groups.groups[0] = {1, 0, 2};
        return at;
    }
    return nullptr;
}

CMV_RegexScanner<char>::ERead CCodeSectionParser::ReadInnerToken(
    const char* at, const char* end, const CMV_RegexScanner<char>& part,
    CMV_RegexScanner<char>::SReadToken& token)
{
    using ERead = CMV_RegexScanner<char>::ERead;
    if (at == end) return ERead::None;
    const char c = *at;
    const std::size_t ignorable =
        c == '/' || part.IsSpace(c) ? static_cast<std::size_t>(PassIgnorableBy(at, end, part) - at)
                                    : 0;
    const std::size_t string = c == '"' ? StringLength(at, end) : 0;
    const std::size_t opening = end - at >= 2 && c == '{' && at[1] == '_' ? 2 : 0;
    const int found = (ignorable > 0 ? 1 : 0) + (string > 0 ? 1 : 0) + (opening > 0 ? 1 : 0);
    if (found == 0) return ERead::None;
    // A byte that starts two alternatives (a locale's white space) is Boost's.
    if (found > 1) return ERead::Unknown;
    const auto whole = static_cast<int32_t>(ignorable + string + opening);
    token.length = whole;
    token.groups[0] = {1, 0, whole};
    if (ignorable > 0) {
        // Group 2 is the whole run, group 3 its repetition's last pass;
        // a comment is left to Boost.
        if (!std::all_of(at, at + whole, [&](char b) { return b != '/' && part.IsSpace(b); }))
            return ERead::Unknown;
        token.count = 3;
        token.groups[1] = {2, 0, whole};
        token.groups[2] = {3, whole - 1, whole};
    } else if (string > 0) {
        // Group 6 is the string, group 7 the text between its quotes, group 8
        // the last escape with the plain characters behind it.
        token.count = 3;
        token.groups[1] = {6, 0, whole};
        token.groups[2] = {7, 1, whole - 1};
        if (const int32_t escape = LastEscape(at, at + whole); escape > 0) {
            token.count = 4;
            token.groups[3] = {8, escape, whole - 1};
        }
    } else {
        token.count = 2;
        token.groups[1] = {9, 0, whole};
    }
    return ERead::Token;
}

void CCodeSectionParser::AddCodeIgnoreScanner()
{
    // The reader scans instead of the pattern, which stays uncompiled until asked for.
    AddIgnoreScannerWhenUsed("\\A(" KIV_CODE_IGNORE ")");
    GetIgnoreScanner(IgnoreScannerCount() - 1)->SetReader(&CCodeSectionParser::PassIgnorable);
}

bool CCodeSectionParser::IsCodeOpening(int32_t token) const
{
    for (const SBlock& block : m_grammar.blocks)
        if (token == block.open) return true;
    return false;
}

void CCodeSectionParser::AddInnerSkipScanner(Block kind)
{
    const SGrammar& g = m_grammar;
    const SBlock& block = g.blocks[kind];
    const int32_t intern = g.blocks[kBlockIntern].open;
    const int32_t both = g.blocks[kBlockBoth].open;
    const int32_t optional = g.blocks[kBlockOptional].open;
    const std::string openings = kPatterns[kind].closeFirst
                                     ? Pair(1, block.close) + ", " + Pair(2, intern) + ", " +
                                           Pair(3, both) + ", " + Pair(4, optional)
                                     : Pair(1, intern) + ", " + Pair(2, both) + ", " +
                                           Pair(3, optional) + ", " + Pair(4, block.close);
    const std::string groups = openings + ", " + Pair(5, g.ignoreCpp) + ", " + Pair(9, g.string) +
                               ", " + Pair(12, g.blocks[kBlockExtern].open);
    // The longest patterns of the readers; a run compiles only those its code uses.
    AddSkipScannerWhenUsed(kPatterns[kind].inner, block.skipToken, /*ignoreCase=*/false,
                           /*separated=*/true, /*noFailAlt=*/false);
    AddSkipTokens(SkipScannerCount() - 1, groups.c_str());
    GetSkipScanner(SkipScannerCount() - 1)
        ->SetFinder(&CCodeSectionParser::FindInnerStop, kPatterns[kind].fixedTexts, kInnerGroups);
}

void CCodeSectionParser::AddPassOverSkipScanner(Block kind)
{
    const SBlock& block = m_grammar.blocks[kind];
    AddSkipScannerWhenUsed(kPatterns[kind].close, block.passOverToken, /*ignoreCase=*/false,
                           /*separated=*/true, /*noFailAlt=*/false);
    AddSkipTokens(SkipScannerCount() - 1, Pair(1, block.close).c_str());
    // The closing bracket is the first or the fourth of the inner fixed texts.
    const std::string_view fixed = kPatterns[kind].fixedTexts;
    GetSkipScanner(SkipScannerCount() - 1)
        ->SetFinder(&CCodeSectionParser::FindClosing,
                    fixed.substr(kPatterns[kind].closeFirst ? 0 : 6, 2), kClosingGroups);
}

void CCodeSectionParser::AddInnerRegexScanner()
{
    const std::string groups = Pair(2, m_grammar.ignoreCpp) + ", " + Pair(6, m_grammar.string) +
                               ", " + Pair(9, m_grammar.blocks[kBlockExtern].open);
    AddRegexScannerWhenUsed("\\A((" KIV_CODE_IGNORE ")|(" KIV_CODE_STRING ")|(" KIV_CODE_LPE "))",
                            /*ignoreCase=*/false, /*separated=*/true);
    AddRegexTokens(RegexScannerCount() - 1, groups.c_str());
    GetRegexScanner(RegexScannerCount() - 1)
        ->SetReader(&CCodeSectionParser::ReadInnerToken, kInnerRegexGroups);
}

// SemText = CodeBoth | CodeExtern | CodeIntern | CodeOptional .
CCodeSectionParser::SCodeText CCodeSectionParser::SemText(State& state, int32_t scanner,
                                                          int32_t skip, bool interpretable,
                                                          bool exportable)
{
    auto guard = EnterRule(state, scanner, skip, kCanEnd, m_grammar.ruleSemText, "SemText");
    SCodeText code;
    const int32_t token = GetNext(state, m_grammar.branchSemText, kNone, kNone, kCanEnd, "SemText",
                                  "Alt0_of_SemText");
    const SBlock* const blocks = m_grammar.blocks;
    if (token == blocks[kBlockBoth].open) {
        Code(state, blocks[kBlockBoth], code);
        code.interpretable = true;
        code.exportable = true;
    } else if (token == blocks[kBlockExtern].open) {
        Code(state, blocks[kBlockExtern], code);
        code.interpretable = false;
        code.exportable = true;
    } else if (token == blocks[kBlockIntern].open) {
        Code(state, blocks[kBlockIntern], code);
        code.interpretable = true;
        code.exportable = false;
    } else if (token == blocks[kBlockOptional].open) {
        Code(state, blocks[kBlockOptional], code);
        code.interpretable = interpretable;
        code.exportable = exportable;
    } else {
        ErrorUnexpected(state, "SemText", "Alt0_of_SemText");
    }
    return code;
}

// The body of the four block rules:
//   opening { skip | STRING | IGNORE_CPP | NestedSemText } closing .
// Each inner token brings what was passed over in front of it. The text is
// what the inner tokens cover; where each begins at the end of the one
// before (always, but behind a nested block passed over), they make one
// run, copied in one piece instead of token by token.
void CCodeSectionParser::Code(State& state, const SBlock& block, SCodeText& code)
{
    const int32_t enclosing = m_grammar.enclosing;
    auto guard = EnterRule(state, enclosing, kNone, kCanEnd, block.rule, block.name);
    MatchNext(state, block.open, block.scanner, block.skip, kCannotEnd, block.name, block.openName);
    code.position = state.Position();
    // Offsets of the run of text taken so far and not yet copied; empty at first.
    int32_t runBegin = 0;
    int32_t runEnd = 0;
    auto takeAccepted = [&] {
        const int32_t from = state.LastSkipPosition();
        if (from != runEnd) {
            code.text += state.TextBetween(runBegin, runEnd);
            runBegin = from;
        }
        runEnd = state.Position();
    };
    for (;;) {
        const int32_t token = GetNext(state, block.branch, block.scanner, block.skip, kCannotEnd,
                                      block.name, block.branchName);
        if (token == block.skipToken) {
            MatchSkip(state, block.skipToken, block.name, block.skipName);
            takeAccepted();
        } else if (token == m_grammar.string || token == m_grammar.ignoreCpp) {
            MatchNext(state, token, block.scanner, block.skip, kCannotEnd, block.name,
                      token == m_grammar.string ? "STRING" : "IGNORE_CPP");
            takeAccepted();
        } else if (IsCodeOpening(token)) {
            NestedSemText(state, block.scanner, block.skip);
        } else if (token == kTokenAny) {
            ErrorUnexpected(state, block.name, block.branchName);
        } else {
            break;
        }
    }
    code.text += state.TextBetween(runBegin, runEnd);
    MatchNext(state, block.close, enclosing, kNone, kCanEnd, block.name, block.closeName);
}

// NestedSemText = ( "{-" | "{=" | LPE | "{{" ) .   Blocks do not nest: the
// nested block is read up to its closing bracket, so that the error names it.
void CCodeSectionParser::NestedSemText(State& state, int32_t scanner, int32_t skip)
{
    auto guard =
        EnterRule(state, scanner, skip, kCannotEnd, m_grammar.ruleNestedSemText, "NestedSemText");
    const int32_t token = GetNext(state, m_grammar.branchNestedSemText, kNone, kNone, kCannotEnd,
                                  "NestedSemText", "Alt0_of_NestedSemText");
    const SBlock* nested = nullptr;
    for (const SBlock& block : m_grammar.blocks)
        if (token == block.open) nested = &block;
    if (!nested) {
        ErrorUnexpected(state, "NestedSemText", "Alt0_of_NestedSemText");
        return;
    }
    MatchNext(state, state.CurrentId(), m_grammar.enclosing, nested->passOver, kCannotEnd,
              "NestedSemText", "Alt0_of_NestedSemText");
    RaiseNestedBlock(state);
}

}  // namespace morva
