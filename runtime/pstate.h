// The runtime's parse state: the context of one parse.
//
// One token: `SetScanner`, then `GetNext`; the buffer answers when it holds a
// current token, else `Scan` runs the position's scanner, then, as far as the
// rules in between can end here, the enclosing rules' scanners (innermost
// first, each once, best match winning), finally the skip scanners; `TakeMatch`
// hands the result to the buffer (a short way writes it there); `Accept` consumes it. Rules are
// entered and left around every rule; the scan pushes inclusions, leaving
// their start rule pops them.
// Invariants: one token buffer, owned; a scan empties a tried set before it
// reads it; rule nesting is bounded by kRuleNesting; the text positions point
// into the input.
// Ownership: the buffer and the stacks; scanners, the plug-in (type P) and
// the input belong to others and outlive the state's use of them.
// Not the engine's run-time state (which derives from an instance of this).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/limits.h"
#include "foundation/stackguard.h"
#include "runtime/bufferall.h"
#include "runtime/bufferll1ex.h"
#include "runtime/conversions.h"
#include "runtime/pstateabs.h"
#include "runtime/pstateplugin.h"
#include "runtime/regexsearch.h"

namespace morva {

// The state code: what the last step of the parse did.
enum class EStateCode : uint8_t {
    Nothing = 0,          // nothing scanned at this position yet
    Token = 1,            // a token was scanned or accepted
    Skipped = 2,          // a skipped text was scanned
    EndOfInput = 4,       // the end-of-input token was scanned or accepted
    NoProgress = 5,       // stop: the parser made no progress
    Exit = 6,             // the parse ended regularly at an EXIT
    Expected = 7,         // stop: an expected token was missing
    Unexpected = 8,       // stop: an unexpected token
    SkipWithoutStop = 9,  // stop: a skipped text without its stop token
    ParseError = 10,      // stop: a parse error was recorded
    Incomplete = 11,      // the parse is incomplete
    StopCleared = 12,     // a stop was cleared
};

constexpr uint8_t Code(EStateCode code) { return static_cast<uint8_t>(code); }

// Codes 5, 7, 8, 9 and 10 stop the parse; 6 and 11 do not.
constexpr bool IsStopCode(uint8_t code)
{
    return code == Code(EStateCode::NoProgress) ||
           (code >= Code(EStateCode::Expected) && code <= Code(EStateCode::ParseError));
}

// Whether the rule being parsed can end at a parse position: the byte that
// `SetScanner` and `EnterRule` take and the rule-end records keep. While the
// rules in between can end, a scan also tries the enclosing rules' scanners.
enum class ERuleEnd : uint8_t {
    CannotEnd = 0,       // the rule cannot end here: only this position's scanner is tried
    CanEnd = 1,          // the rule can end here: the enclosing rules' scanners are tried too
    InclusionStart = 2,  // the rule is an inclusion's start rule, entered without scanners
};

constexpr uint8_t Code(ERuleEnd ruleEnd) { return static_cast<uint8_t>(ruleEnd); }

// The runtime's one rule for delivering a parse error, decided here only:
// a state that was stopped before the report reports nothing more (its first
// error stands); while exceptions are on (always so without a plug-in) the
// error is thrown; otherwise it is recorded, and the parse stops. The caller
// says what is thrown (`makeThrown` answers the object) and how it is
// recorded and the state stopped (`record`), since the parse state, the
// parser's messages and its reports throw different classes and stop with
// different codes.
template <class MakeThrown, class Record>
void DeliverParseError(bool stopped, bool useExcept, MakeThrown&& makeThrown, Record&& record)
{
    if (stopped) return;
    if (useExcept) throw makeThrown();
    record();
}

// The code a parse error of the runtime's own reports carries when it is
// recorded; a thrown one carries 0.
inline constexpr int32_t kRecordedParseErrorCode = 5;

// A search over input that Boost.Regex gave up on becomes a parse error at
// the position where the search began, by the rule of `DeliverParseError`:
// thrown with code 0, or recorded with code 5 and the parse stopped.
template <class C>
void ReportRegexFailure(CMV_ParseStateAbs<C>& state, const CMV_RegexFailure<C>& failure)
{
    const auto offset = static_cast<int32_t>(failure.Where() - state.Begin());
    const auto message = [&](int32_t code) {
        return CMV_ParseError(failure.GetText(), offset, offset, state.ProductionNameText(),
                              state.BranchNameText(), code);
    };
    DeliverParseError(
        state.IsStopped(), !state.HasPlugin() || state.GetUseExcept(), [&] { return message(0); },
        [&] {
            state.SetState(Code(EStateCode::ParseError));
            state.AddMessageObject(message(kRecordedParseErrorCode));
        });
}

// The token buffer a state makes for a kind given to `SetInput`.
enum class EBufferKind : uint8_t {
    OneToken = 0,   // CMV_BufferLL1ex; every kind but LookAhead means this one
    LookAhead = 1,  // CMV_BufferAll
    // CMV_BufferLL1ex answering sub-expressions as CMV_BufferAll does: the
    // look-ahead buffer's stand-in where nothing looks ahead.
    PlainOneToken = 2,
};

// Rule nesting a parse may reach; deeper input, or input deep enough to run
// the thread's stack low, is a parse error.
using limits::kMaxRuleDepth;
inline constexpr utl::SDepthLimit kRuleNesting{"too many nested rules", kMaxRuleDepth,
                                               limits::kStackReserve};

// One rule entered and not yet left.
template <class C, class S, class K>
struct prod_log {
    S* scanner;          // scanner after the rule in its caller; none: an inclusion's start rule
    K* skipScanner;      // skip scanner there, may be none
    uint8_t ruleEnd;     // ERuleEnd: whether the caller can end there
    const C* lastEnd;    // the buffer's LastEnd when the rule was entered
    const C* nextBegin;  // the buffer's NextBegin when the rule was entered
    // What a scan's walk over the enclosing rules meets from this record
    // down, fixed when the rule is entered (the records below outlive it).
    // Plain: every record the walk visits has a scanner and no skip
    // scanner, and they hold at most two scanners: this record's, then
    // `walkSecond` (none: no other), which the walk meets first at a record
    // whose rule-end byte is `walkSecondEnd`. Not plain: the scan walks.
    S* walkSecond;
    uint8_t walkSecondEnd;
    bool walkPlain;
};

// One inclusion started and not yet finished.
template <class S, class K>
struct incl {
    int32_t number;  // what the scanner's inclusion part reported
    S* scanner;      // the scanner active where the inclusion was found
    K* skipScanner;
    uint8_t ruleEnd;    // ERuleEnd of the position where the inclusion was found
    int32_t ruleCount;  // rules left while the inclusion was pending
};

namespace detail {
// Whether a plug-in type holds an XML document it can write.
template <class P, class = void>
struct HasDocument : std::false_type {};
template <class P>
struct HasDocument<P, std::void_t<decltype(std::declval<P&>().WriteDocument())>> : std::true_type {
};
}  // namespace detail

template <class C, class P = CMV_ParseStatePlugin<C>>
class KIV_EXPORT CMV_ParseState : public CMV_ParseStateAbs<C> {
public:
    using Abs = CMV_ParseStateAbs<C>;
    using typename Abs::NameCallback;
    using typename Abs::Ptr;
    using typename Abs::Scanner;
    using typename Abs::SkipScanner;
    using typename Abs::String;
    using typename Abs::SymbolCallback;
    using RuleRecord = prod_log<C, Scanner, SkipScanner>;
    using InclusionRecord = incl<Scanner, SkipScanner>;

    CMV_ParseState(P* plugin, Ptr begin, Ptr end, EBufferKind bufferKind = EBufferKind::OneToken)
        : m_plugin(plugin),
          m_laCopyBegin(begin),
          m_laBegin(begin),
          m_laEnd(begin),
          m_lpCopyBegin(begin),
          m_lpBegin(begin),
          m_lpEnd(begin)
    {
        m_match.Reset(begin);
        m_trial.Reset(begin);
        MakeBuffer(static_cast<uint8_t>(bufferKind), begin, begin, end, 0, 0);
    }
    ~CMV_ParseState() override = default;

    // ---- start, token and sub-expression access ----
    void SetInput(uint8_t bufferKind, Ptr begin, Ptr position, Ptr end, int32_t line,
                  int32_t column) override
    {
        MakeBuffer(bufferKind, begin, position, end, line, column);
        KeepTextsIn(begin, end);
        m_rareEvents = true;
    }
    int32_t size() override { return m_buffer->SubExpressionCount(); }
    int32_t next_size() override { return m_buffer->NextSubExpressionCount(); }
    bool matched_withparam(int32_t index, bool relative) override
    {
        return m_buffer->IsMatched(index, relative);
    }
    bool next_matched_withparam(int32_t index, bool relative) override
    {
        return m_buffer->NextIsMatched(index, relative);
    }
    int32_t length_withparam(int32_t index, bool relative) override
    {
        return m_buffer->SubLength(index, relative);
    }
    int32_t next_length_withparam(int32_t index, bool relative) override
    {
        return m_buffer->NextSubLength(index, relative);
    }
    String str_withparam(int32_t index, bool relative) override
    {
        return m_buffer->SubText(index, relative);
    }
    String next_str_withparam(int32_t index, bool relative) override
    {
        return m_buffer->NextSubText(index, relative);
    }
    String str() override { return m_buffer->TokenText(); }
    String next_str() override { return m_buffer->NextTokenText(); }

    // ---- look-ahead and last-rule texts ----
    Ptr GetLookAheadBegin() override { return m_laBegin; }
    Ptr SetLookAheadEnd(Ptr end) override
    {
        m_laCopyBegin = m_buffer->LastEnd();
        m_laEnd = end;
        return m_laCopyBegin;
    }
    String la_str_withparam(int32_t index) override
    {
        return Part(m_laCopyBegin, m_laBegin, m_laEnd, index);
    }
    String lp_str_withparam(int32_t index) override
    {
        return Part(m_lpCopyBegin, m_lpBegin, m_lpEnd, index);
    }
    String la_str() override { return Text(m_laBegin, m_laEnd); }
    String lp_str() override { return Text(m_lpBegin, m_lpEnd); }
    String la_copy() override { return Text(m_laCopyBegin, m_laEnd); }
    String lp_copy() override { return Text(m_lpCopyBegin, m_lpEnd); }
    int32_t la_length_withparam(int32_t index) override
    {
        return static_cast<int32_t>(la_str_withparam(index).size());
    }
    int32_t lp_length_withparam(int32_t index) override
    {
        return static_cast<int32_t>(lp_str_withparam(index).size());
    }

    // ---- input texts, conversions and token identity ----
    String TextFrom(int32_t offset) override { return m_buffer->TextFrom(offset); }
    String TextBetween(int32_t from, int32_t to) override
    {
        return m_buffer->TextBetween(from, to);
    }
    String copy() override { return m_buffer->CopyText(); }
    String next_copy() override { return m_buffer->NextCopyText(); }
    int32_t itg_withparam(int32_t index, bool relative) override
    {
        return StringToInt(str_withparam(index, relative));
    }
    int32_t next_itg_withparam(int32_t index, bool relative) override
    {
        return StringToInt(next_str_withparam(index, relative));
    }
    int32_t itg() override { return StringToInt(str()); }
    int32_t next_itg() override { return StringToInt(next_str()); }
    long double dbl_withparam(int32_t index, bool relative) override
    {
        return StringToDouble(str_withparam(index, relative));
    }
    long double next_dbl_withparam(int32_t index, bool relative) override
    {
        return StringToDouble(next_str_withparam(index, relative));
    }
    long double dbl() override { return StringToDouble(str()); }
    long double next_dbl() override { return StringToDouble(next_str()); }
    bool HasCurrent() override
    {
        return OnBuffer([](auto& buffer) { return buffer.HasCurrent(); });
    }
    int32_t CurrentId() override
    {
        return OnBuffer([](auto& buffer) { return buffer.CurrentId(); });
    }
    int32_t LastSymbolId() override
    {
        return OnBuffer([](auto& buffer) { return buffer.LastSymbolId(); });
    }
    int32_t CurrentSymbolId() override
    {
        return OnBuffer([](auto& buffer) { return buffer.CurrentSymbolId(); });
    }
    int32_t NextSymbolId() override { return m_buffer->NextSymbolId(); }
    const symbol<C>* LastSym() override
    {
        return OnBuffer([](auto& buffer) { return buffer.LastSymbol(); });
    }
    const symbol<C>* CurrentSymbol() override { return m_buffer->CurrentSymbol(); }
    const symbol<C>* NextSymbol() override { return m_buffer->NextSymbol(); }

    // ---- lines, offsets and positions ----
    int32_t Line() override { return m_buffer->Line(); }
    int32_t Col() override { return m_buffer->Col(); }
    int32_t Position() override
    {
        return OnBuffer([](auto& buffer) { return buffer.Position(); });
    }
    int32_t LastSkipPosition() override
    {
        return OnBuffer([](auto& buffer) { return buffer.LastSkipPosition(); });
    }
    int32_t LastPosition() override
    {
        return OnBuffer([](auto& buffer) { return buffer.LastPosition(); });
    }
    int32_t NextPosition() override
    {
        return OnBuffer([](auto& buffer) { return buffer.NextPosition(); });
    }
    int32_t AfterNextPosition() override { return m_buffer->AfterNextPosition(); }
    int32_t NextEndPosition() override { return m_buffer->NextEndPosition(); }
    bool IsLastAtEnd() override
    {
        return OnBuffer([](auto& buffer) { return buffer.IsLastAtEnd(); });
    }
    bool IsSubCall() override { return false; }
    bool IsLookAhead() override { return false; }
    int32_t LookAheadLevel() override { return 0; }
    void SetBegin(const Ptr& begin) override { m_buffer->SetBegin(begin); }
    void SetEnd(const Ptr& end) override { m_buffer->SetEnd(end); }
    Ptr End() override
    {
        return OnBuffer([](auto& buffer) { return buffer.End(); });
    }
    Ptr Begin() override
    {
        return OnBuffer([](auto& buffer) { return buffer.Begin(); });
    }
    Ptr LastSkipBegin() override { return m_buffer->LastSkipBegin(); }
    Ptr LastBegin() override
    {
        return OnBuffer([](auto& buffer) { return buffer.LastBegin(); });
    }
    Ptr LastEnd() override
    {
        return OnBuffer([](auto& buffer) { return buffer.LastEnd(); });
    }
    int32_t NextLen() override
    {
        return OnBuffer([](auto& buffer) { return buffer.NextLen(); });
    }
    int32_t LastLen() override
    {
        return OnBuffer([](auto& buffer) { return buffer.LastLen(); });
    }
    int32_t AfterNextLen() override { return m_buffer->AfterNextLen(); }
    Ptr NextSkipBegin() override { return m_buffer->NextSkipBegin(); }
    Ptr NextBegin() override
    {
        return OnBuffer([](auto& buffer) { return buffer.NextBegin(); });
    }
    bool AtEnd() override
    {
        return OnBuffer([](auto& buffer) { return buffer.AtEnd(); });
    }

    // ---- accepting and scanning ----

    // Keep (true) consumes nothing: the empty token EPS is matched that way.
    bool Accept(bool keep) override
    {
        return OnBuffer([&](auto& buffer) {
            if (!keep && !buffer.Accept() && CurrentId() != kTokenEof) return false;
            m_state = buffer.HasCurrent() ? Code(EStateCode::Token) : Code(EStateCode::Nothing);
            return true;
        });
    }

    bool AcceptSkip(int32_t skipNumber) override
    {
        if (!m_buffer->AcceptSkip(skipNumber) && CurrentId() != kTokenEof) return false;
        m_state = Code(EStateCode::Token);
        return true;
    }

    // The current token's number, scanned first when the buffer has none;
    // 0 when nothing was recognised.
    int32_t GetNext(int32_t branchIndex) override
    {
        if (branchIndex != 0) m_branchIndex = branchIndex;
        // A parser asks for the current token again before it accepts it:
        // a token the one-token buffer holds answers without the steps below.
        if (m_bufferKind != static_cast<uint8_t>(EBufferKind::LookAhead)) {
            using Buffer = CMV_BufferLL1ex<C>;
            const int32_t held = static_cast<Buffer&>(*m_buffer).HeldTokenId();
            if (held != Buffer::kTokenAbsent) return held;
        }
        return ScanNext();
    }

    // A search that Boost.Regex gives up on leaves nothing matched and is
    // reported at the scan position (see ReportRegexFailure).
    int32_t Scan() override
    {
        try {
            RunScan();
        } catch (const CMV_RegexFailure<C>& failure) {
            m_match.Reset(m_buffer->LastEnd());
            ReportRegexFailure<C>(*this, failure);
        }
        return 1;
    }

    // The look-ahead and last-rule texts stay while they lie in the new input.
    void Reset(Ptr begin, Ptr position, Ptr end) override
    {
        m_buffer->SetInput(begin, position, end);
        KeepTextsIn(begin, end);
        m_scanner = nullptr;
        m_skipScanner = nullptr;
        m_break = false;
        m_pendingInclusion = 0;
        m_state = Code(EStateCode::Nothing);
        m_rareEvents = true;
        m_RuleEndScannerStack.clear();
        m_InclusionStack.clear();
        m_triedScanners.clear();
        m_excludedTokens.clear();
    }

    int32_t TakeMatch() override
    {
        if (m_match.m_skipNo != -1) m_state = Code(EStateCode::Skipped);
        const int32_t number = OnBuffer([&](auto& buffer) { return buffer.StoreMatch(m_match); });
        if (m_state != Code(EStateCode::Skipped))
            m_state = number == kTokenEof ? Code(EStateCode::EndOfInput) : Code(EStateCode::Token);
        return number;
    }

    // ---- plug-in access and runtime literal tokens ----
    bool HasPlugin() override { return m_plugin != nullptr; }
    typename Abs::Plugin* GetPlugin() override { return m_plugin; }
    bool AddToken(const String& text, const String& placeholder) override
    {
        return m_plugin && m_plugin->AddToken(text, placeholder, LookAheadLevel());
    }
    bool AddToken(const String& text, const String& placeholder, const String& scope) override
    {
        return m_plugin && m_plugin->AddToken(text, placeholder, scope, LookAheadLevel());
    }
    void ClearTokens(const String& scope) override
    {
        if (m_plugin) m_plugin->ClearTokens(scope, LookAheadLevel());
    }
    void PushScope(const String& scope) override
    {
        if (m_plugin) m_plugin->PushScope(scope, LookAheadLevel());
    }
    void PopScope() override
    {
        if (m_plugin) m_plugin->PopScope(LookAheadLevel());
    }
    // Always the outermost level, whatever the state's own level.
    void ClearScopes() override
    {
        if (m_plugin) m_plugin->ClearScopes(0);
    }
    String ScopeStr() override { return m_plugin ? m_plugin->ScopeStr() : String(); }
    String SuccessScopeStr() override
    {
        const CMV_DynamicScanner<C>* dynamic = m_plugin ? m_plugin->GetDynamicScanner() : nullptr;
        return dynamic ? dynamic->SuccessScopeStr() : String();
    }

    // ---- UseExcept, stop state and messages ----
    bool GetUseExcept() override { return m_plugin ? m_plugin->GetUseExcept() : true; }
    void UseExcept(bool on) override
    {
        if (m_plugin) m_plugin->UseExcept(on);
    }
    bool IsStopped() override { return IsStopCode(m_state); }
    bool ClearStop() override
    {
        if (!IsStopped()) return false;
        m_state = Code(EStateCode::StopCleared);
        return true;
    }
    bool HasMessages() override { return m_plugin && m_plugin->HasMessages(); }
    void ClearMessages() override
    {
        if (m_plugin) m_plugin->ClearMessages();
    }
    void AddMessageObject(const CMV_Message& message) override
    {
        if (m_plugin) m_plugin->AddMessage(message);
    }
    void AddMessage(const String& text) override { ReportAtLastToken(text, EMessageKind::Message); }
    void AddWarning(const String& text) override { ReportAtLastToken(text, EMessageKind::Warning); }
    void AddError(const String& text) override { ReportAtLastToken(text, EMessageKind::Error); }

    void ParseError(const String& text, uint8_t code) override
    {
        ReportMessage(text, LastPosition(), Position(), ProductionNameText(), BranchNameText(),
                      EMessageKind::ParseError, code);
    }

    // ---- state code, rule and branch indexes, name callbacks ----
    uint8_t GetState() override { return m_state; }
    void SetState(uint8_t code) override
    {
        m_state = code;
        if (EndsSteps(code)) m_rareEvents = true;
    }
    void SetExit() override
    {
        m_state = Code(EStateCode::Exit);
        m_rareEvents = true;
    }
    bool CanContinue() override { return !IsStopped() && m_state != Code(EStateCode::Exit); }
    int32_t GetRuleIndex() override { return m_ruleIndex; }
    int32_t GetBranchIndex() override { return m_branchIndex; }
    void SetRuleIndex(int32_t index) override { m_ruleIndex = index; }
    void SetBranchIndex(int32_t index) override { m_branchIndex = index; }
    void SetSymbolCallback(SymbolCallback callback) override { m_symbolCallback = callback; }
    void SetRuleNameCallback(NameCallback callback) override { m_ruleNameCallback = callback; }
    void SetBranchNameCallback(NameCallback callback) override { m_branchNameCallback = callback; }
    const symbol<C>* SymbolOf(int32_t tokenNumber) override
    {
        return m_symbolCallback ? m_symbolCallback(tokenNumber) : nullptr;
    }
    const C* ProductionNameText() override
    {
        return m_ruleNameCallback ? m_ruleNameCallback(m_ruleIndex) : nullptr;
    }
    const C* BranchNameText() override
    {
        return m_branchNameCallback ? m_branchNameCallback(m_branchIndex) : nullptr;
    }
    const C* TokenNameText() override
    {
        static constexpr C kEmpty[] = {0};
        const symbol<C>* record = LastTokenRecord();
        return record && record->name ? record->name : kEmpty;
    }
    String ProductionName() override { return AsText(ProductionNameText()); }
    String BranchName() override { return AsText(BranchNameText()); }
    String TokenName() override
    {
        const symbol<C>* record = LastTokenRecord();
        return record ? AsText(record->name) : String();
    }

    // ---- counters, file names and parameters, output ----
    int32_t GetCounter() override { return m_counter; }
    void SetCounter(int32_t value) override { m_counter = value; }
    void SetLookAheadMark(int32_t value) override { m_lookAheadMark = value; }
    int32_t GetLookAheadMark() override { return m_lookAheadMark; }
    void SetLookAheadDepth(int32_t value) override { m_lookAheadDepth = value; }
    int32_t GetLookAheadDepth() override { return m_lookAheadDepth; }
    String SourceName() override { return m_plugin ? m_plugin->SourceName() : String(); }
    void SetSourceName(const String& name, bool lastFile) override
    {
        if (m_plugin) m_plugin->SetSourceName(name, lastFile);
    }
    String TargetName() override { return m_plugin ? m_plugin->TargetName() : String(); }
    void SetTargetName(const String& name) override
    {
        if (m_plugin) m_plugin->SetTargetName(name);
    }
    bool IsLastFile() override { return m_plugin ? m_plugin->IsLastFile() : true; }
    String SourceRoot() override { return m_plugin ? m_plugin->SourceRoot() : String(); }
    void SetSourceRoot(const String& root) override
    {
        if (m_plugin) m_plugin->SetSourceRoot(root);
    }
    String TargetRoot() override { return m_plugin ? m_plugin->TargetRoot() : String(); }
    void SetTargetRoot(const String& root) override
    {
        if (m_plugin) m_plugin->SetTargetRoot(root);
    }
    String ConfigParam() override { return m_plugin ? m_plugin->ConfigParam() : String(); }
    void SetConfigParam(const String& text) override
    {
        if (m_plugin) m_plugin->SetConfigParam(text);
    }
    String ExtraParam() override { return m_plugin ? m_plugin->ExtraParam() : String(); }
    void SetExtraParam(const String& text) override
    {
        if (m_plugin) m_plugin->SetExtraParam(text);
    }
    void RedirectOutput(const String& path, bool append, bool flag) override
    {
        if (m_plugin) m_plugin->RedirectOutput(path, append, flag, false);
    }
    void RedirectOutputBinary(const String& path, bool append, bool flag) override
    {
        if (m_plugin) m_plugin->RedirectOutputBinary(path, append, flag, false);
    }
    void ResetOutput() override
    {
        if (m_plugin) m_plugin->ResetOutput();
    }
    // Only a plug-in that holds an XML document writes one; its answer is dropped.
    void WriteDocument() override
    {
        if constexpr (detail::HasDocument<P>::value) {
            if (m_plugin) m_plugin->WriteDocument();
        }
    }
    void WriteDocument(const String& path) override
    {
        if constexpr (detail::HasDocument<P>::value) {
            if (m_plugin) m_plugin->WriteDocument(path);
        } else {
            (void)path;
        }
    }
    // There is no stream to hand out without a plug-in.
    std::basic_ostream<C>& out() override
    {
        if (!m_plugin)
            throw CMV_Message("no output stream: the parse state has no plug-in",
                              EMessageKind::Message);
        return m_plugin->out();
    }

    // ---- indentation ----
    void SetIndentChar(uint8_t character) override
    {
        if (m_plugin) m_plugin->SetIndentChar(character);
    }
    void PushIndent(int32_t width) override
    {
        if (m_plugin) m_plugin->PushIndent(width);
    }
    void IncrIndent(int32_t delta) override
    {
        if (m_plugin) m_plugin->IncrIndent(delta);
    }
    void PopIndent() override
    {
        if (m_plugin) m_plugin->PopIndent();
    }
    void ClearIndents() override
    {
        if (m_plugin) m_plugin->ClearIndents();
    }
    String IndentStr() override { return m_plugin ? m_plugin->IndentStr() : String(); }
    CMV_Indent<C>* GetIndenter() override { return m_plugin ? m_plugin->GetIndenter() : nullptr; }

    // ---- position, rules, break flag, scanner, inclusions ----

    // A negative offset, or one beyond the input, moves to the input end.
    int32_t SetPosition(int32_t offset) override
    {
        m_buffer->SetPosition(offset);
        m_state = Code(EStateCode::Nothing);
        return GetNext(0);
    }

    // `scanner` and `skipScanner` are those of the position after the rule in
    // its caller; `ruleEnd` (ERuleEnd) says whether the caller can end there
    // (InclusionStart: the rule starts an inclusion and has no scanners). Nesting deeper than
    // kRuleNesting is a parse error (thrown, or recorded and the state
    // stopped); the record is pushed unless it was thrown, so that every
    // `LeaveRule` still finds its own. A sub-parse that script code started
    // on a text (not a look-ahead, which fails) throws the limit as an error
    // in either mode: recorded, it would read as "no match" to its caller.
    void EnterRule(Scanner* scanner, uint8_t ruleEnd, SkipScanner* skipScanner) override
    {
        PushRule(scanner, ruleEnd, skipScanner);
    }
    // `EnterRule` without the call: the run enters a rule at every production
    // call, so it takes the record's push inline. `stackRoomy`: the caller
    // knows that more than the nesting's stack reserve is left, so that only
    // the count can refuse the rule.
    [[gnu::always_inline]] void PushRule(Scanner* scanner, uint8_t ruleEnd,
                                         SkipScanner* skipScanner, bool stackRoomy = false)
    {
        // The run's outermost rule learns the stack the run is on.
        if (m_RuleEndScannerStack.empty()) m_stackWatch.Learn();
        if (stackRoomy ? m_RuleEndScannerStack.size() >= kRuleNesting.maxDepth
                       : kRuleNesting.Reached(m_RuleEndScannerStack.size(), m_stackWatch))
            NestedTooDeep();
        // The walk stops at a record whose caller cannot end there; below
        // this record it meets what it meets from the record underneath.
        Scanner* walkSecond = nullptr;
        uint8_t walkSecondEnd = 0;
        bool walkPlain = scanner && !skipScanner;
        if (walkPlain && ruleEnd != Code(ERuleEnd::CannotEnd) && !m_RuleEndScannerStack.empty()) {
            const RuleRecord& below = m_RuleEndScannerStack.back();
            if (below.walkPlain && below.scanner == scanner) {
                walkSecond = below.walkSecond;
                walkSecondEnd = below.walkSecondEnd;
            } else if (below.walkPlain && (!below.walkSecond || below.walkSecond == scanner)) {
                walkSecond = below.scanner;
                walkSecondEnd = below.ruleEnd;
            } else {
                walkPlain = false;  // the walk below is not plain, or meets a third scanner
            }
        }
        // Written in its place on the stack, not built aside and copied
        // there: the copying `push_back` of an empty record is inline (the
        // moving one and `emplace_back` are calls at every rule), and its
        // copy is overwritten below.
        static constexpr RuleRecord kEmptyRecord{};
        m_RuleEndScannerStack.push_back(kEmptyRecord);
        RuleRecord& record = m_RuleEndScannerStack.back();
        record.scanner = scanner;
        record.skipScanner = skipScanner;
        record.ruleEnd = ruleEnd;
        OnBuffer([&](auto& buffer) {
            record.lastEnd = buffer.LastEnd();
            record.nextBegin = buffer.NextBegin();
        });
        record.walkSecond = walkSecond;
        record.walkSecondEnd = walkSecondEnd;
        record.walkPlain = walkPlain;
    }

    void LeaveRule() override { PopRule(); }
    // `LeaveRule` without the call, as `PushRule` is `EnterRule`'s: the run
    // leaves a rule at every production's return.
    [[gnu::always_inline]] void PopRule()
    {
        if (m_pendingInclusion == 1) {
            // The inclusion has not run yet: its start rule pops this record later.
            if (!m_InclusionStack.empty()) ++m_InclusionStack.back().ruleCount;
            return;
        }
        if (m_RuleEndScannerStack.empty()) ThrowStackEmpty("m_RuleEndScannerStack.empty()");
        const RuleRecord& top = m_RuleEndScannerStack.back();
        int32_t further = 0;
        if (top.ruleEnd == Code(ERuleEnd::InclusionStart)) {
            if (m_InclusionStack.empty()) ThrowStackEmpty("m_InclusionStack.empty()");
            further = m_InclusionStack.back().ruleCount;
            if (static_cast<std::size_t>(further) >= m_RuleEndScannerStack.size())
                ThrowStackEmpty("m_RuleEndScannerStack.empty()");
            m_InclusionStack.pop_back();
        }
        m_lpCopyBegin = top.lastEnd;
        m_lpBegin = top.nextBegin;
        const Ptr lastEnd = OnBuffer([](auto& buffer) { return buffer.LastEnd(); });
        m_lpEnd = (m_lpBegin - m_lpCopyBegin) < (lastEnd - m_lpCopyBegin) ? lastEnd : m_lpBegin;
        m_scanner = top.scanner;
        m_RuleEndScannerStack.pop_back();
        for (int32_t i = 0; i < further; ++i) {
            m_scanner = m_RuleEndScannerStack.back().scanner;
            m_RuleEndScannerStack.pop_back();
        }
    }

    void SetBreak(bool on) override
    {
        m_break = on;
        if (on) m_rareEvents = true;
    }
    bool GetBreak() override { return m_break; }

    void SetScanner(Scanner* scanner, uint8_t ruleEnd, SkipScanner* skipScanner) override
    {
        m_scanner = scanner;
        m_ruleEnd = ruleEnd;
        m_skipScanner = skipScanner;
    }
    int32_t GetPendingInclusion() override { return m_pendingInclusion; }
    int32_t CurrentInclusion() override
    {
        return m_InclusionStack.empty() ? -1 : m_InclusionStack.back().number;
    }

    // ---- operations that are not part of the shared interface ----

    // Whether a stop, an exit, a break or a pending inclusion may be due (or
    // a derived state's own rare event): while not, a step skips asking.
    bool RareEventsDue() const { return m_rareEvents; }
    // Something only the run knows of is due (work it interrupted): every
    // step asks in full until a check settles the flag again.
    void RaiseRareEvents() { m_rareEvents = true; }
    // After a full check: the flag stays set while `more` (the derived
    // state's own events) or any of the base's is due, else it is cleared.
    void SettleRareEvents(bool more)
    {
        m_rareEvents = more || EndsSteps(m_state) || m_break || m_pendingInclusion != 0;
    }

    // The number of the innermost inclusion, -1 when none.
    int32_t TopInclusion() const
    {
        return m_InclusionStack.empty() ? -1 : m_InclusionStack.back().number;
    }

    // With a current token numbered a, b, c or `a`'s own number: accept it.
    [[gnu::always_inline]] bool AcceptIfExpected(int32_t a, int32_t b, int32_t c)
    {
        // The common case, a token the one-token buffer holds: read, tested
        // and accepted once, as the steps below would.
        if (m_bufferKind != static_cast<uint8_t>(EBufferKind::LookAhead)) {
            using Buffer = CMV_BufferLL1ex<C>;
            auto& buffer = static_cast<Buffer&>(*m_buffer);
            const int32_t held = buffer.HeldTokenId();
            if (held != Buffer::kTokenAbsent) {
                if (a != b && a != c && a != held) return false;
                if (buffer.AcceptHeld() || buffer.CurrentId() == kTokenEof)
                    m_state =
                        buffer.HasCurrent() ? Code(EStateCode::Token) : Code(EStateCode::Nothing);
                return true;
            }
        }
        const bool expected = OnBuffer([&](auto& buffer) {
            if (!buffer.HasCurrent()) return false;
            return a == b || a == c || a == buffer.CurrentId();
        });
        if (!expected) return false;
        Accept(false);
        return true;
    }

    // Records a message of `kind` in the plug-in (the plug-in keeps a copy).
    // A parse error, and without a plug-in every message, goes by the one
    // rule of `DeliverParseError`: thrown at the last token, or recorded at
    // [start, end) with the parse stopped at code 10.
    void ReportMessage(const String& text, int32_t start, int32_t end, const char* production,
                       const char* symbolName, EMessageKind kind, int32_t code)
    {
        if (!m_plugin || kind == EMessageKind::ParseError) {
            DeliverParseError(
                IsStopped(), !m_plugin || GetUseExcept(),
                [&] {
                    return CMV_ParseError(text, LastPosition(), Position(), production, symbolName,
                                          code);
                },
                [&] {
                    m_state = Code(EStateCode::ParseError);
                    m_rareEvents = true;
                    m_plugin->AddMessage(
                        CMV_ParseError(text, start, end, production, symbolName, code));
                });
            return;
        }
        switch (kind) {
        case EMessageKind::Message:
            m_plugin->AddMessage(
                CMV_Message(text, start, end, production, symbolName, EMessageKind::Message, code));
            break;
        case EMessageKind::Warning:
            m_plugin->AddMessage(CMV_Warning(text, start, end, production, symbolName, code));
            break;
        case EMessageKind::Error:
            m_plugin->AddMessage(CMV_Error(text, start, end, production, symbolName, code));
            break;
        case EMessageKind::ParseError:  // delivered above
        case EMessageKind::ExitOk:
        case EMessageKind::ExitFailed:
        case EMessageKind::SemError:
            break;
        }
    }

    // The plug-in with its own type, or none.
    P* Plugin() const { return m_plugin; }
    // Replaces the plug-in (null: none). Not one of the virtual operations:
    // the compile store sets and clears the plug-in it owns.
    void SetPlugin(P* plugin) { m_plugin = plugin; }
    CMV_BufferAbs<C>& Buffer() const { return *m_buffer; }
    uint8_t GetBufferKind() const { return m_bufferKind; }

    // The stacks, for the engine's production nodes and the parser base; the
    // innermost record is the back.
    const std::vector<RuleRecord>& RuleEndStack() const { return m_RuleEndScannerStack; }
    const std::vector<InclusionRecord>& InclusionStack() const { return m_InclusionStack; }
    // The production nodes clear it before they run the inclusion.
    void SetPendingInclusion(int32_t value)
    {
        m_pendingInclusion = value;
        if (value != 0) m_rareEvents = true;
    }
    // Restores the scanners of a position without going through SetScanner.
    void RestoreScanners(Scanner* scanner, uint8_t ruleEnd, SkipScanner* skipScanner)
    {
        m_scanner = scanner;
        m_ruleEnd = ruleEnd;
        m_skipScanner = skipScanner;
    }
    Scanner* GetScanner() const { return m_scanner; }
    SkipScanner* GetSkipScanner() const { return m_skipScanner; }
    uint8_t GetRuleEnd() const { return m_ruleEnd; }

protected:
    static String Text(Ptr from, Ptr to) { return from < to ? String(from, to) : String(); }
    // A code after which no further step runs: a stop or an exit.
    static bool EndsSteps(uint8_t code)
    {
        return IsStopCode(code) || code == Code(EStateCode::Exit);
    }
    static String AsText(const C* text) { return text ? String(text) : String(); }

    // -1 the part in front, 0 the text itself, anything else nothing.
    static String Part(Ptr copyBegin, Ptr begin, Ptr end, int32_t index)
    {
        if (index == -1) return Text(copyBegin, begin);
        if (index == 0) return Text(begin, end);
        return String();
    }

    [[noreturn]] static void ThrowStackEmpty(const char* text)
    {
        throw CMV_Message(text, EMessageKind::Message);
    }

    const symbol<C>* LastTokenRecord()
    {
        if (!m_symbolCallback) return nullptr;
        const int32_t number = LastSymbolId();
        return number < 0 ? nullptr : m_symbolCallback(number);
    }

    void ReportAtLastToken(const String& text, EMessageKind kind)
    {
        ReportMessage(text, LastPosition(), Position(), ProductionNameText(), BranchNameText(),
                      kind, 0);
    }

    // Calls `step` with the token buffer as its own class, so that the
    // per-token operations of the one-token buffer (final) are direct calls.
    template <class Step>
    decltype(auto) OnBuffer(Step&& step)
    {
        if (m_bufferKind == static_cast<uint8_t>(EBufferKind::LookAhead)) return step(*m_buffer);
        return step(static_cast<CMV_BufferLL1ex<C>&>(*m_buffer));
    }

    void MakeBuffer(uint8_t bufferKind, Ptr begin, Ptr position, Ptr end, int32_t line,
                    int32_t column)
    {
        m_buffer.reset();
        m_bufferKind = bufferKind;
        if (bufferKind == static_cast<uint8_t>(EBufferKind::LookAhead))
            m_buffer = std::make_unique<CMV_BufferAll<C>>(begin, position, end, line, column);
        else
            m_buffer = std::make_unique<CMV_BufferLL1ex<C>>(
                begin, position, end, line, column,
                bufferKind == static_cast<uint8_t>(EBufferKind::PlainOneToken));
    }

    // A new input may replace one its caller has freed since: text positions
    // outside [begin, end] would read it, so then all six move to `begin`
    // (empty texts, as after construction). Positions inside the input stay.
    void KeepTextsIn(Ptr begin, Ptr end)
    {
        Ptr* const texts[] = {&m_laCopyBegin, &m_laBegin, &m_laEnd,
                              &m_lpCopyBegin, &m_lpBegin, &m_lpEnd};
        const std::less<Ptr> less;
        for (Ptr* text : texts) {
            if (less(*text, begin) || less(end, *text)) {
                for (Ptr* other : texts) *other = begin;
                return;
            }
        }
    }

    bool Tried(const Scanner* scanner) const
    {
        for (const Scanner* tried : m_triedScanners)
            if (tried == scanner) return true;
        return false;
    }

    // The nesting limit reached: thrown or recorded (see `EnterRule`). Out
    // of line, so that entering a rule saves and restores few registers.
    [[gnu::noinline, gnu::cold]] void NestedTooDeep()
    {
        const std::string text = kRuleNesting.TextAt(m_RuleEndScannerStack.size());
        if (IsSubCall() && !IsLookAhead()) throw CWhatError(text);
        ParseError(String(text.begin(), text.end()), 0);
    }

    // `IsStopped` asked only while a rare event is due: every stop code sets
    // the flag, so a state without one is not stopped, and the scan of
    // every token saves the virtual call.
    bool StoppedNow() { return m_rareEvents && IsStopped(); }

    // `GetNext` once no held token answered: the end of input, or a scan.
    int32_t ScanNext()
    {
        int32_t held = kTokenEof;
        const bool answered = OnBuffer([&](auto& buffer) {
            if (buffer.AtEnd()) {
                if (!StoppedNow()) m_state = Code(EStateCode::EndOfInput);
                return true;
            }
            if (!buffer.HasCurrent()) return false;
            held = buffer.CurrentId();
            return true;
        });
        if (answered) return held;
        if (StoppedNow()) return kTokenUnrecognized;
        m_state = Code(EStateCode::Nothing);
        // The scans whose token the one-token buffer takes in place: the
        // position's scanner alone, or at a plain rule end (`RunScan`).
        if (m_bufferKind != static_cast<uint8_t>(EBufferKind::LookAhead) && m_scanner &&
            !m_skipScanner) {
            const bool alone = !WalkGoesOn(m_ruleEnd) || (m_ruleEnd == Code(ERuleEnd::CanEnd) &&
                                                          m_RuleEndScannerStack.empty());
            if (alone ||
                (m_ruleEnd == Code(ERuleEnd::CanEnd) && m_RuleEndScannerStack.back().walkPlain)) {
                if (const auto* use = ShortWayOf(*m_scanner))
                    return alone ? ScanInPlace(*use) : ScanAtRuleEndInPlace(*use);
            }
        }
        Scan();
        return TakeScanned();
    }

    // What `GetNext` answers after `Scan`: the match taken by the buffer, or
    // no token.
    int32_t TakeScanned()
    {
        // No state overrides how a match is taken: the call is direct.
        if (m_match.m_matched) return CMV_ParseState::TakeMatch();
        if (m_match.m_kind == EMatchKind::Skip) {
            m_state = Code(EStateCode::SkipWithoutStop);
            m_rareEvents = true;
        }
        return kTokenUnrecognized;
    }

    // The short way of `scanner` for a scan that starts afresh (null: none).
    [[gnu::always_inline]] const auto* ShortWayOf(const Scanner& scanner) const
    {
        return scanner.ShortWay(
            [this] { return m_plugin && m_plugin->GetDynamicScanner() != nullptr; });
    }

    // The short way of `scanner` (`use`) from `begin` into the one-token
    // buffer's open slot; `begin` ends after the ignored text.
    template <class Use>
    [[gnu::always_inline]] bool PlaceShortWay(const Scanner& scanner, const Use& use, Ptr& begin,
                                              CMV_LocalScanner<C>*& ignoreCursor)
    {
        auto& buffer = OneTokenBuffer();
        auto& cache = buffer.OpenCache();
        return scanner.ScanShortWay(use, buffer.OpenSlot(), begin, buffer.End(), ignoreCursor,
                                    m_trial.m_subMatches,
                                    [&cache, &begin](const CMV_RegexScanner<C>* part, Ptr spanEnd,
                                                     Ptr end, const char* failureText) {
                                        cache.Owe(part, begin, spanEnd, end, failureText);
                                    });
    }

    // The one-token buffer that the scans in place write into; its class is
    // final, so its operations are called directly.
    CMV_BufferLL1ex<C>& OneTokenBuffer() { return static_cast<CMV_BufferLL1ex<C>&>(*m_buffer); }

    // The token written in place, taken as `TakeMatch` takes a match.
    int32_t TakePlaced()
    {
        const int32_t number = OneTokenBuffer().TakePlaced();
        m_state = number == kTokenEof ? Code(EStateCode::EndOfInput) : Code(EStateCode::Token);
        return number;
    }

    // `Scan` and `TakeMatch` where the position's scanner alone reads the
    // token and takes its short way (`RunScan`'s common case): the token is
    // written straight into the one-token buffer's open slot, not copied
    // there from the match. The state and the match are left as the two
    // calls leave them. A call of its own: the per-character loop then
    // keeps its values in registers, not on the stack of the caller's many.
    template <class Use>
    [[gnu::noinline]] int32_t ScanInPlace(const Use& use)
    {
        const Ptr start = OneTokenBuffer().LastEnd();
        Ptr begin = start;
        CMV_LocalScanner<C>* ignoreCursor = nullptr;
        bool found = false;
        try {
            found = PlaceShortWay(*m_scanner, use, begin, ignoreCursor);
        } catch (const CMV_RegexFailure<C>& failure) {
            return RegexFailureInPlace(start, failure);
        }
        if (found) return TakePlaced();
        m_match.Reset(start);
        m_match.m_begin = begin;
        return kTokenUnrecognized;
    }

    // `ScanInPlace` at a plain rule end (`ScanAtRuleEnd`): the position's
    // scanner (its short way, `use`) reads into the match; while that holds
    // nothing, each further scanner that takes its short way writes into
    // the slot, and one that does not reads into the match as before.
    template <class Use>
    [[gnu::noinline]] int32_t ScanAtRuleEndInPlace(const Use& use)
    {
        const Ptr start = OneTokenBuffer().LastEnd();
        const Ptr end = OneTokenBuffer().End();
        CMV_LocalScanner<C>* ignoreCursor = nullptr;
        Ptr begin = start;
        // The match (and the tried set) is made ready only where a scan
        // reads into it; until then `begin` alone is what it would hold.
        bool matchReady = false;
        const auto readyMatch = [&] {
            if (matchReady) return;
            matchReady = true;
            m_excludedTokens.clear();
            m_match.Reset(start);
            m_match.m_begin = begin;
        };
        try {
            // A scanner that admits no token here only passes the ignored
            // text, unless the input ends there.
            if (Scanner::FindsNothingShortWay(use))
                m_scanner->SkipIgnoredShortWay(use, begin, end, ignoreCursor);
            if (!Scanner::FindsNothingShortWay(use) || begin == end) {
                readyMatch();
                const bool found = m_scanner->ScanShortWay(
                    use, m_match, begin, end, ignoreCursor, m_match.m_subMatches,
                    [this](const CMV_RegexScanner<C>* part, Ptr spanEnd, Ptr inputEnd,
                           const char* failureText) {
                        m_match.OweSubMatches(part, spanEnd, inputEnd, failureText);
                    });
                m_match.m_begin = begin;
                if (found) {
                    ScanFurtherAtRuleEnd(start, end, ignoreCursor, DynamicScanner());
                    return TakeScanned();
                }
            }
            const RuleRecord& top = m_RuleEndScannerStack.back();
            Scanner* const further[2] = {
                top.scanner != m_scanner ? top.scanner : nullptr,
                top.walkSecond && top.walkSecond != m_scanner ? top.walkSecond : nullptr};
            const uint8_t furtherEnd[2] = {top.ruleEnd, top.walkSecondEnd};
            for (int i = 0; i < 2; ++i) {
                Scanner* const scanner = further[i];
                if (!scanner) continue;
                const bool fresh =
                    !matchReady || (!m_match.m_matched && m_match.m_kind == EMatchKind::None);
                const auto* shortWay = fresh ? ShortWayOf(*scanner) : nullptr;
                if (shortWay) {
                    if (matchReady) begin = m_match.m_begin;
                    const bool placed = PlaceShortWay(*scanner, *shortWay, begin, ignoreCursor);
                    if (matchReady) m_match.m_begin = begin;
                    if (placed) return TakePlaced();
                    continue;
                }
                readyMatch();
                if (ScanFurther(scanner, furtherEnd[i], start, end, ignoreCursor, DynamicScanner()))
                    break;
            }
        } catch (const CMV_RegexFailure<C>& failure) {
            return RegexFailureInPlace(start, failure);
        }
        readyMatch();
        return TakeScanned();
    }

    CMV_DynamicScanner<C>* DynamicScanner() const
    {
        return m_plugin ? m_plugin->GetDynamicScanner() : nullptr;
    }

    // `Scan`'s answer to a search Boost gave up on, for the scans in place.
    [[gnu::noinline]] int32_t RegexFailureInPlace(Ptr start, const CMV_RegexFailure<C>& failure)
    {
        m_match.Reset(start);
        ReportRegexFailure<C>(*this, failure);
        return kTokenUnrecognized;
    }

    // Whether the walk over the rule records goes on past a rule with this
    // rule-end byte: only a rule that cannot end here stops it.
    static bool WalkGoesOn(uint8_t ruleEnd) { return ruleEnd != Code(ERuleEnd::CannotEnd); }

    // The scan loop: see the top of this file. Each repetition of the
    // retry loop moves the walk down at least one rule record, so the loop
    // ends after at most one pass over the stack.
    void RunScan()
    {
        m_excludedTokens.clear();
        const auto [start, end] = OnBuffer(
            [](auto& buffer) { return std::pair<Ptr, Ptr>(buffer.LastEnd(), buffer.End()); });
        m_match.Reset(start);
        // The common case: the position's scanner alone, where the rule cannot
        // end and no skip scanner waits; the walk would stop after it. The
        // tried scanners are not read on this way, nor the plug-in's dynamic
        // scanner unless the scanner reads it.
        if (m_scanner && !m_skipScanner && !WalkGoesOn(m_ruleEnd)) {
            CMV_DynamicScanner<C>* const dynamic =
                m_plugin && m_scanner->ReadsDynamic() ? m_plugin->GetDynamicScanner() : nullptr;
            CMV_LocalScanner<C>* ignoreCursor = nullptr;
            int32_t inclusionNumber = -1;
            if (m_scanner->Scan(m_match, start, end, inclusionNumber, EMatchKind::None,
                                ignoreCursor, dynamic, m_excludedTokens) &&
                inclusionNumber >= 0)
                InclusionFound(inclusionNumber, m_scanner, nullptr, m_ruleEnd);
            return;
        }
        CMV_DynamicScanner<C>* const dynamic = m_plugin ? m_plugin->GetDynamicScanner() : nullptr;
        if (m_scanner && !m_skipScanner && m_ruleEnd == Code(ERuleEnd::CanEnd) &&
            (m_RuleEndScannerStack.empty() || m_RuleEndScannerStack.back().walkPlain))
            return ScanAtRuleEnd(start, end, dynamic);
        RunWalk(start, end, dynamic);
    }

    // The scan at a rule end where the walk over the enclosing rules is
    // plain (see `prod_log`): the position's scanner, then the innermost
    // record's scanner and its second one, each unless tried already, the
    // better match winning, as the walk would try them, without walking.
    [[gnu::noinline]] void ScanAtRuleEnd(Ptr start, Ptr end, CMV_DynamicScanner<C>* dynamic)
    {
        CMV_LocalScanner<C>* ignoreCursor = nullptr;
        int32_t inclusionNumber = -1;
        if (m_scanner->Scan(m_match, start, end, inclusionNumber, EMatchKind::None, ignoreCursor,
                            dynamic, m_excludedTokens) &&
            inclusionNumber >= 0)
            return InclusionFound(inclusionNumber, m_scanner, nullptr, m_ruleEnd);
        ScanFurtherAtRuleEnd(start, end, ignoreCursor, dynamic);
    }

    // The rest of `ScanAtRuleEnd` once the position's scanner has read.
    void ScanFurtherAtRuleEnd(Ptr start, Ptr end, CMV_LocalScanner<C>*& ignoreCursor,
                              CMV_DynamicScanner<C>* dynamic)
    {
        if (m_RuleEndScannerStack.empty()) return;
        const RuleRecord& top = m_RuleEndScannerStack.back();
        if (top.scanner != m_scanner &&
            ScanFurther(top.scanner, top.ruleEnd, start, end, ignoreCursor, dynamic))
            return;
        if (top.walkSecond && top.walkSecond != m_scanner)
            ScanFurther(top.walkSecond, top.walkSecondEnd, start, end, ignoreCursor, dynamic);
    }

    // One more scanner of a scan, as the walk tries it: into the match while
    // it holds nothing, else into the trial, which replaces the match when
    // better. True when an inclusion starts (and was recorded).
    bool ScanFurther(Scanner* scanner, uint8_t ruleEnd, Ptr start, Ptr end,
                     CMV_LocalScanner<C>*& ignoreCursor, CMV_DynamicScanner<C>* dynamic)
    {
        int32_t inclusionNumber = -1;
        const EMatchKind previous = m_match.m_kind;
        if (!m_match.m_matched) {
            if (!scanner->Scan(m_match, start, end, inclusionNumber, previous, ignoreCursor,
                               dynamic, m_excludedTokens) ||
                inclusionNumber < 0)
                return false;
            InclusionFound(inclusionNumber, scanner, nullptr, ruleEnd);
            return true;
        }
        m_trial.Reset(m_match.m_begin);
        const bool found = scanner->Scan(m_trial, m_match.m_begin, end, inclusionNumber, previous,
                                         ignoreCursor, dynamic, m_excludedTokens);
        if (!CMV_Match<C>::IsBetterMatch(m_match, m_trial)) return false;
        m_match.swap(m_trial);
        if (!found || inclusionNumber < 0) return false;
        InclusionFound(inclusionNumber, scanner, nullptr, ruleEnd);
        return true;
    }

    // The scan over the position's scanner and, as far as the rules can end
    // here, the enclosing rules' scanners, then the skip scanners. Kept out
    // of line, so that the common way above saves and restores few registers.
    [[gnu::noinline]] void RunWalk(Ptr start, Ptr end, CMV_DynamicScanner<C>* dynamic)
    {
        m_triedScanners.clear();
        CMV_LocalScanner<C>* ignoreCursor = nullptr;
        // What the scanner's inclusion part reported: -1 no inclusion starts here.
        int32_t inclusionNumber = -1;
        // The scanner tried next; none once every admissible one was tried.
        Scanner* candidate = m_scanner;
        // Rule-end byte of where the candidate comes from: whether the walk
        // may go on to the enclosing rules.
        uint8_t ruleEnd = m_ruleEnd;
        // The skip scanner the skip phase starts with: the position's own, or
        // the first one the walk meets, or that of an inclusion's position.
        SkipScanner* skip = m_skipScanner;
        // The skip scanner of the last rule record the walk visited; it may
        // take over a found token.
        SkipScanner* lastSkip = m_skipScanner;
        EMatchKind previous = EMatchKind::None;
        // Walk positions: the records below them are visited next; both only move down.
        std::size_t ruleWalk = m_RuleEndScannerStack.size();
        std::size_t inclusionWalk = m_InclusionStack.size();

        for (;;) {
            if (!candidate && !WalkGoesOn(ruleEnd)) break;
            // Most scanners of the enclosing rules admit none of the tokens
            // that can begin at a position: each one that surely finds
            // nothing there is passed by without a scan.
            if (candidate &&
                candidate->FindsNothingAt(m_match.m_begin, end, ignoreCursor, dynamic != nullptr)) {
                if (m_match.m_matched) m_trial.Reset(m_match.m_begin);
            } else if (candidate) {
                if (!m_match.m_matched) {
                    const bool found =
                        candidate->Scan(m_match, start, end, inclusionNumber, previous,
                                        ignoreCursor, dynamic, m_excludedTokens);
                    if (found && inclusionNumber >= 0)
                        return InclusionFound(inclusionNumber, candidate, skip, ruleEnd);
                    previous = m_match.m_kind;
                } else {
                    m_trial.Reset(m_match.m_begin);
                    const bool found =
                        candidate->Scan(m_trial, m_match.m_begin, end, inclusionNumber, previous,
                                        ignoreCursor, dynamic, m_excludedTokens);
                    const bool better = CMV_Match<C>::IsBetterMatch(m_match, m_trial);
                    if (found && inclusionNumber >= 0) {
                        if (better)
                            m_match.swap(m_trial);
                        else
                            inclusionNumber = -1;
                        if (inclusionNumber >= 0)
                            return InclusionFound(inclusionNumber, candidate, skip, ruleEnd);
                    } else if (better) {
                        m_match.swap(m_trial);
                    }
                    previous = m_match.m_kind;
                }
            }
            if (!WalkGoesOn(ruleEnd)) break;
            bool found = false;
            while (ruleWalk > 0 && !found) {
                const RuleRecord& rule = m_RuleEndScannerStack[ruleWalk - 1];
                lastSkip = rule.skipScanner;
                if (!skip) skip = rule.skipScanner;
                if (candidate && !Tried(candidate)) m_triedScanners.push_back(candidate);
                if (!rule.scanner) {
                    // An inclusion's start rule: next is the scanner of the
                    // position where the inclusion was found.
                    if (inclusionWalk > 0) {
                        const InclusionRecord& outer = m_InclusionStack[--inclusionWalk];
                        candidate = outer.scanner;
                        skip = outer.skipScanner;
                        ruleEnd = outer.ruleEnd;
                        found = true;
                        if (candidate && Tried(candidate)) candidate = nullptr;
                    }
                } else {
                    if (rule.scanner != candidate && !Tried(rule.scanner)) {
                        candidate = rule.scanner;
                        found = true;
                    }
                    ruleEnd = rule.ruleEnd;
                }
                ruleWalk = WalkGoesOn(ruleEnd) ? ruleWalk - 1 : 0;
            }
            if (!found) break;
        }

        if (m_match.m_kind == EMatchKind::None) {
            if (skip) ScanSkipped(skip, ruleEnd, end);
        } else if (skip) {
            TakeOverBySkip(lastSkip, ruleEnd, end);
        }
    }

    void InclusionFound(int32_t inclusionNumber, Scanner* scanner, SkipScanner* skip,
                        uint8_t ruleEnd)
    {
        m_pendingInclusion =
            CurrentInclusion() == inclusionNumber && m_ruleEnd == Code(ERuleEnd::CanEnd) ? -1 : 1;
        m_rareEvents = true;
        m_InclusionStack.push_back(InclusionRecord{inclusionNumber, scanner, skip, ruleEnd, 0});
    }

    // The next skip scanner further out, walking down from `ruleWalk`; none
    // when a rule on the way cannot end or the bottom is reached.
    SkipScanner* NextSkip(std::size_t& ruleWalk, const SkipScanner* current,
                          bool noFailAltOnly) const
    {
        while (ruleWalk > 0) {
            const RuleRecord& rule = m_RuleEndScannerStack[ruleWalk - 1];
            if (!WalkGoesOn(rule.ruleEnd)) {
                ruleWalk = 0;
                return nullptr;
            }
            --ruleWalk;
            if (rule.skipScanner && rule.skipScanner != current &&
                (!noFailAltOnly || rule.skipScanner->GetNoFailAlt()))
                return rule.skipScanner;
        }
        return nullptr;
    }

    // Nothing was recognised: a skipped text up to a stop token may be.
    void ScanSkipped(SkipScanner* skip, uint8_t ruleEnd, Ptr end)
    {
        std::size_t ruleWalk = m_RuleEndScannerStack.size();
        while (skip) {
            if (m_match.m_kind == EMatchKind::None) {
                skip->Scan(m_match, end, false);
            } else {
                m_trial.Reset(m_match.m_begin);
                if (skip->Scan(m_trial, end, false) &&
                    CMV_Match<C>::IsBetterMatch(m_match, m_trial))
                    m_match.swap(m_trial);
            }
            if (!WalkGoesOn(ruleEnd)) break;
            skip = NextSkip(ruleWalk, skip, /*noFailAltOnly=*/false);
        }
    }

    // A token was recognised: a skip scanner that may pass over tokens that
    // are no alternative of its own takes over the found token.
    void TakeOverBySkip(SkipScanner* skip, uint8_t ruleEnd, Ptr end)
    {
        std::size_t ruleWalk = m_RuleEndScannerStack.size();
        while (skip && m_match.m_symbol) {
            if (skip->GetNoFailAlt() && !skip->IsAlternative(m_match.m_symbol->id)) {
                m_trial.Reset(m_match.m_begin);
                if (skip->Scan(m_trial, end, false) && m_trial.m_matched) m_match.swap(m_trial);
            }
            if (!WalkGoesOn(ruleEnd)) break;
            skip = NextSkip(ruleWalk, skip, /*noFailAltOnly=*/true);
        }
    }

    CMV_Match<C> m_match;                           // what the last scan found
    CMV_Match<C> m_trial;                           // later scanners of one scan are tried into it
    uint8_t m_bufferKind = 0;                       // EBufferKind as given to SetInput
    std::unique_ptr<CMV_BufferAbs<C>> m_buffer;     // owned; made by SetInput
    P* m_plugin;                                    // not owned; may be none
    std::vector<RuleRecord> m_RuleEndScannerStack;  // one record per rule entered, innermost last
    std::vector<InclusionRecord>
        m_InclusionStack;          // one record per inclusion started, innermost last
    Scanner* m_scanner = nullptr;  // scanner of the current position; not owned
    std::vector<const Scanner*> m_triedScanners;  // scanners the running scan has tried
    utl::CStackWatch m_stackWatch;  // the stack of the run's thread, learnt at its outermost rule
    typename Scanner::TriedSet m_excludedTokens;  // dynamic tokens the running scan has tried
    SkipScanner* m_skipScanner = nullptr;         // skip scanner of the current position; not owned
    uint8_t m_ruleEnd = Code(ERuleEnd::CannotEnd);  // ERuleEnd of the current position
    bool m_break = false;                           // for SetBreak / GetBreak; never read here
    int32_t m_pendingInclusion =
        0;  // 0 none, 1 found and not run yet, -1 found again at a rule end
    uint8_t m_state = Code(EStateCode::Nothing);
    // Set whenever a stop, an exit, a break or a pending inclusion may have
    // come about (and by the derived states for their own rare events), so
    // that a run asks one byte per step instead of each question; only a
    // full check, which finds none of them due, clears it.
    bool m_rareEvents = true;
    int32_t m_ruleIndex = 0;    // index of the current rule (set by the parser)
    int32_t m_branchIndex = 0;  // index of the current branch (set through GetNext)
    Ptr m_laCopyBegin;          // look-ahead text: (copy begin, begin, end)
    Ptr m_laBegin;
    Ptr m_laEnd;
    Ptr m_lpCopyBegin;  // text of the last rule left: (copy begin, begin, end)
    Ptr m_lpBegin;
    Ptr m_lpEnd;
    int32_t m_lookAheadMark = 0;   // free integer
    int32_t m_lookAheadDepth = 0;  // free integer
    SymbolCallback m_symbolCallback = nullptr;
    NameCallback m_ruleNameCallback = nullptr;
    NameCallback m_branchNameCallback = nullptr;
    int32_t m_counter = 0;  // free integer
};

}  // namespace morva
