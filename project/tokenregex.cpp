// The only entry point is `ComputeAllRegexTexts`; everything else here is
// private to it.
//
// Passes: every pass computes, in name order, the tokens that still need an
// expression (all of them with `all`); a token whose macro has no expression
// yet descends into it (the path of names above it catches circular
// definitions). Passes repeat while they make progress; when one makes none,
// the first token left without an expression is reported.
#include "project/tokenregex.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/applrestexts.h"
#include "foundation/ids_hlpctx_map.h"
#include "foundation/limits.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/stackguard.h"
#include "foundation/trace.h"
#include "foundation/utlregex.h"
#include "project/restoken.h"
#include "project/token.h"
#include "project/tokensplitter.h"
#include "runtime/message.h"

namespace {

// Message ids of the application table.
constexpr int kCircularText = 16;
constexpr int kFailureText = 17;
constexpr int kUndefinedMacroText = 21;
constexpr int kUnknownErrorText = 22;
// Message ids of the token table, for two texts a parse error may carry.
constexpr int kSubactionText = 51;
constexpr int kSubtokenText = 52;

// Every diagnostic of the computation: field 2, page 1, an error.
constexpr int32_t kField = 2;
constexpr uint8_t kPage = 1;
constexpr uint8_t kLevelError = 1;

const char kDynamicPiece[] = "DYNAMIC";

const utl::SDepthLimit kMacroNesting{"macros nested too deeply", limits::kMaxMacroDepth,
                                     limits::kStackReserve};

// A bound was reached: the computation stops; `text` names the bound.
struct SLimitReached {
    std::string text;
};

// The state of one call of ComputeAllRegexTexts.
struct SRun {
    TokenMap::iterator first;
    TokenMap::iterator last;
    CMVErrorData& errors;
    std::unordered_map<std::string, CToken*> byName;  // exact-byte lookup of macro names
    int depth = 0;  // macro expansions under way below the top-level token
};

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): token then rule, as the message reads
void Report(SRun& run, int id, const std::string& name, const std::string& ruleName)
{
    const std::string base = GetResString<CApplrestexts>(id);
    const std::string text = name.empty() ? base : GetStringWithParams(base, name);
    run.errors.AddError(text, ruleName, 0, 0, kField, kPage, kLevelError, id,
                        EHlpCtxKind::Unmapped);
}

CToken* FindToken(SRun& run, const std::string& name)
{
    const auto found = run.byName.find(name);
    return found == run.byName.end() ? nullptr : found->second;
}

// Appends `text` to an expression, unless that makes it longer than the bound.
void Append(std::string& result, const std::string& text)
{
    if (text.size() > limits::kMaxRegexTextLength - result.size())
        throw SLimitReached{
            utl::LimitText("regular expression too long", limits::kMaxRegexTextLength)};
    result += text;
}

// Splits a definition, its trailing blanks and line ends removed, into
// pieces. A rejected definition becomes a ready diagnostic (thrown).
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): name then text, as a token reads
void ParseTokenText(const std::string& name, const std::string& text, TokenPieces& pieces)
{
    Traced("tokenregex: ParseTokenText", trace::kMethod, [&] {
        try {
            SplitTokenDefinition(utl::TrimRightCopy(text), pieces);
        } catch (const morva::CMV_ParseError& error) {
            std::string message = error.GetText();
            if (message == "Subtoken")
                message = GetResString<CRestoken>(kSubtokenText);
            else if (message == "Subaction")
                message = GetResString<CRestoken>(kSubactionText);
            throw CMVError(message, name, error.GetStartPos(), error.GetEndPos(), kField, kPage,
                           kLevelError, 0);
        }
    });
}

bool DoComputeRegexText(SRun& run, CToken& token, std::vector<std::string>& path);

// Puts a name on the path while a macro below it is expanded.
class [[nodiscard]] CPathEntry {
public:
    CPathEntry(std::vector<std::string>& path, const std::string& name) : m_path(path)
    {
        m_path.push_back(name);
    }
    ~CPathEntry() { m_path.pop_back(); }
    CPathEntry(const CPathEntry&) = delete;
    CPathEntry& operator=(const CPathEntry&) = delete;

private:
    std::vector<std::string>& m_path;
};

// Appends the expression of macro token `used` (computing it first when it
// has none) and records its part position. False when it cannot be had.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the token, then the macro it uses
bool AppendMacro(SRun& run, CToken& token, CToken& used, std::vector<std::string>& path,
                 std::string& result, int32_t& position)
{
    if (!used.HasRegexText()) {
        const CPathEntry entry(path, token.GetName());
        if (!DoComputeRegexText(run, used, path)) return false;
    }
    const std::string expression = used.GetRegexText();
    Append(result, expression);
    const auto length = static_cast<int32_t>(expression.size());
    token.AddPartPos(position, -length);
    position += length;
    used.SetIsContained(true);
    return true;
}

// One token's expression. At the top level (`nested` false) a piece
// "DYNAMIC" makes the token dynamic; reached as a macro it is plain text.
bool ComputePieces(SRun& run, CToken& token, std::vector<std::string>& path, bool nested)
{
    token.SetRegexText(std::string(), false);
    token.ClearPartPos();
    TokenPieces pieces;
    ParseTokenText(token.GetName(), token.GetText(), pieces);

    std::string result;
    // Where the next part begins: grows by the length of each text and
    // conjunction piece and of each inserted expression.
    int32_t position = 0;
    for (const auto& [text, kind] : pieces) {
        const auto length = static_cast<int32_t>(text.size());
        if (kind == static_cast<int32_t>(ETokenPiece::Conjunction)) {
            position += length;
        } else if (kind == static_cast<int32_t>(ETokenPiece::Text)) {
            if (!nested && text == kDynamicPiece) {
                token.SetDynamic(true);
                result = std::string(kDynamicPiece) + " : " + token.GetName();
                break;
            }
            Append(result, text);
            token.AddPartPos(position, length);
            position += length;
        } else {
            if (text == token.GetName()) {
                Report(run, kCircularText, token.GetName(), token.GetName());
                return false;
            }
            if (nested && std::find(path.begin(), path.end(), text) != path.end()) {
                Report(run, kCircularText, text, token.GetName());
                return false;
            }
            CToken* used = FindToken(run, text);
            if (!used) {
                Report(run, kUndefinedMacroText, text, token.GetName());
                return false;
            }
            if (!AppendMacro(run, token, *used, path, result, position)) return false;
        }
    }
    token.SetRegexText(result, utl::IsLiteralRegex(result));
    return token.HasRegexText() || (!nested && token.GetDynamic());
}

// A token's expression computed at the top level of a pass.
bool ComputeRegexText(SRun& run, CToken& token)
{
    return Traced("tokenregex: ComputeRegexText", trace::kMethod, [&] {
        std::vector<std::string> path;
        return ComputePieces(run, token, path, /*nested=*/false);
    });
}

// A token's expression computed because another one uses it as a macro;
// `path` holds the names of the tokens whose expansion is under way above.
bool DoComputeRegexText(SRun& run, CToken& token, std::vector<std::string>& path)
{
    return Traced("tokenregex: DoComputeRegexText", trace::kMethod, [&] {
        const utl::CDepthGuard level(run.depth, kMacroNesting,
                                     [](const std::string& text) { throw SLimitReached{text}; });
        return ComputePieces(run, token, path, /*nested=*/true);
    });
}

CToken* FindEmptyRegexTextToken(TokenMap::iterator first, TokenMap::iterator last)
{
    return Traced("tokenregex: FindEmptyRegexTextToken", trace::kMethod, [&]() -> CToken* {
        for (auto it = first; it != last; ++it)
            if (!it->second->HasRegexText()) return it->second;
        return nullptr;
    });
}

bool DoComputeAllRegexTexts(SRun& run, bool all)
{
    return Traced("tokenregex: DoComputeAllRegexTexts", trace::kMethod, [&] {
        if (all)
            for (auto it = run.first; it != run.last; ++it) it->second->SetRegexText("", false);
        const auto total = static_cast<std::size_t>(std::distance(run.first, run.last));
        std::size_t finished = 0;
        // Every pass that goes on finishes another token, so total + 1
        // passes are more than enough; the bound only guards the loop.
        for (std::size_t pass = 0; pass <= total; ++pass) {
            if (finished == total) return true;
            const std::size_t before = finished;
            finished = 0;
            for (auto it = run.first; it != run.last; ++it) {
                CToken& token = *it->second;
                try {
                    if ((!all && token.HasRegexText()) || ComputeRegexText(run, token)) ++finished;
                } catch (const SLimitReached& limit) {
                    // The token keeps no expression (its computation emptied
                    // it first), and the computation stops here.
                    Report(run, kFailureText, token.GetName() + ": " + limit.text, token.GetName());
                    return false;
                }
            }
            if (finished == before) break;
        }
        if (CToken* empty = FindEmptyRegexTextToken(run.first, run.last))
            Report(run, kFailureText, empty->GetName(), std::string());
        else
            Report(run, kUnknownErrorText, std::string(), std::string());
        return false;
    });
}

}  // namespace

bool ComputeAllRegexTexts(TokenMap::iterator first, TokenMap::iterator last, CMVErrorData& errors,
                          bool all)
{
    return Traced("tokenregex: ComputeAllRegexTexts", trace::kMethod, [&] {
        SRun run{first, last, errors, {}, 0};
        for (auto it = first; it != last; ++it) run.byName.emplace(it->first, it->second);
        try {
            return DoComputeAllRegexTexts(run, all);
        } catch (const CMVError& error) {
            errors.AddError(error);
            return false;
        }
    });
}
