// The parser base: the primitives every generated parser is written from.
//
// A generated rule function: guard := `EnterRule`; then `GetNext` to choose an
// alternative by token number, `Match` / `MatchNext` / `MatchSkip` to consume,
// calls of other rule functions, `ErrorUnexpected` when nothing fits; the
// guard leaves the rule on every way out. Variants (LA, Test) differ in the
// hook they call and the report they make; generated parsers override both.
// Invariants: no parse data of its own, so one parser serves any number of
// parses; once the state is stopped every fetch answers -1 and nothing is
// matched, so the rule functions unwind; reports never resynchronise.
// Ownership: the scanners of its tables; the plug-in and the states belong to
// the caller. The order of the virtual operations is shared with the
// generated parsers and must never change.
// Not a parse state, and not the engine's production-graph interpreter.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "runtime/banner.h"
#include "runtime/match.h"
#include "runtime/message.h"
#include "runtime/parsertables.h"
#include "runtime/pstate.h"

namespace morva {

template <class C, class P>
class CMV_Parser;

// The types `AddMessageOfType` takes, numbered like the message kinds; what
// each one records is fixed here. Types above Last are ignored.
enum class EMessageType : uint8_t {
    Message = 0,     // a plain message (kind 0, code 0)
    ExitOk = 1,      // a parse error of code 5, always recorded; the parse stops
    ExitFailed = 2,  // a plain message (kind 0, code 0)
    Warning = 3,     // CMV_Warning (code 0)
    Error = 4,       // CMV_Error (code 0)
    ParseError = 5,  // a parse error of code 5, thrown instead while UseExcept is on; stops
    SemError = 6,    // a parse error of code 6, always recorded; the parse stops
    Note = 7,        // a plain message (kind 0, code 0)
    Last = Note,
};

constexpr uint8_t Code(EMessageType type) { return static_cast<uint8_t>(type); }
constexpr bool IsMessageType(uint8_t type) { return type <= Code(EMessageType::Last); }

// Leaves the rule a parser entered, on every way out of the rule function,
// and calls the exit hook of the entry that made it. Moved out of
// `EnterRule`, never copied.
template <class C, class P>
class [[nodiscard]] CMV_Guard {
public:
    using State = CMV_ParseStateAbs<C>;
    using Parser = CMV_Parser<C, P>;

    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the exit parsers, named at each use
    CMV_Guard(State* state, Parser* exitParser, Parser* exitParserLA)
        : m_state(state), m_exitParser(exitParser), m_exitParserLA(exitParserLA)
    {}
    CMV_Guard(CMV_Guard&& other) noexcept
        : m_state(other.m_state),
          m_exitParser(other.m_exitParser),
          m_exitParserLA(other.m_exitParserLA),
          m_uncaught(other.m_uncaught)
    {
        other.m_state = nullptr;
    }
    CMV_Guard(const CMV_Guard&) = delete;
    CMV_Guard& operator=(const CMV_Guard&) = delete;
    CMV_Guard& operator=(CMV_Guard&&) = delete;

    // A failure to leave the rule passes on, unless another exception is
    // already on its way out (it must not end the program then). Counted
    // only once leaving has failed: inside the handler the failure is
    // caught, so only an exception that was on its way out adds to the count.
    ~CMV_Guard() noexcept(false)
    {
        if (!m_state) return;
        try {
            Leave();
        } catch (...) {
            if (std::uncaught_exceptions() > m_uncaught) return;
            throw;
        }
    }

    void SetExitParser(Parser* parser) { m_exitParser = parser; }
    void SetExitParserLA(Parser* parser) { m_exitParserLA = parser; }

private:
    void Leave()
    {
        State& state = *m_state;
        state.LeaveRule();
        if (m_exitParser)
            m_exitParser->OnExitRule(state);
        else if (m_exitParserLA)
            m_exitParserLA->OnExitRuleLA(state);
    }

    State* m_state;          // the state whose rule is left; none once moved from
    Parser* m_exitParser;    // whose OnExitRule is called, or none
    Parser* m_exitParserLA;  // whose OnExitRuleLA is called, or none
    int m_uncaught = std::uncaught_exceptions();  // exceptions in flight when made
};

template <class C, class P = CMV_ParseStatePlugin<C>>
class CMV_Parser : public CMV_ParserTables<C> {
public:
    using State = CMV_ParseStateAbs<C>;
    using String = std::basic_string<C>;
    using Guard = CMV_Guard<C, P>;

    CMV_Parser() = default;

    // Sets or replaces the plug-in the forwarding operations use; not owned.
    void SetPlugin(P* plugin) { m_plugin = plugin; }
    P* GetPlugin() const { return m_plugin; }

    // ---- virtual operations, in their shared order ----

    virtual ~CMV_Parser() = default;

    // Fetches the token at a parse position: `scanner` and `skip` index the
    // tables (negative: none); `ruleEnd` says whether the rule can end here.
    // -1 on a stopped state; 0 when nothing was recognised.
    virtual int32_t GetNext(State& state, int32_t branch, int32_t scanner, int32_t skip,
                            uint8_t ruleEnd, const char* production, const char* symbolName)
    {
        return Fetch(state, branch, scanner, skip, ruleEnd, production, symbolName,
                     &CMV_Parser::OnInclusion, &CMV_Parser::ErrorStandstill);
    }
    virtual int32_t GetNextLA(State& state, int32_t branch, int32_t scanner, int32_t skip,
                              uint8_t ruleEnd, const char* production, const char* symbolName)
    {
        return Fetch(state, branch, scanner, skip, ruleEnd, production, symbolName,
                     &CMV_Parser::OnInclusionLA, &CMV_Parser::ErrorStandstillLA);
    }
    virtual int32_t GetNextTest(State& state, int32_t branch, int32_t scanner, int32_t skip,
                                uint8_t ruleEnd, const char* production, const char* symbolName)
    {
        return Fetch(state, branch, scanner, skip, ruleEnd, production, symbolName,
                     &CMV_Parser::OnInclusionTest, &CMV_Parser::ErrorStandstillLA);
    }
    virtual int32_t Next(State& state, int32_t scanner, int32_t skip, int32_t branch,
                         const char* production, const char* symbolName)
    {
        return GetNext(state, branch, scanner, skip, 0, production, symbolName);
    }
    virtual int32_t NextLA(State& state, int32_t scanner, int32_t skip, int32_t branch,
                           const char* production, const char* symbolName)
    {
        return GetNextLA(state, branch, scanner, skip, 0, production, symbolName);
    }
    virtual int32_t NextLA2(State& state, int32_t scanner, int32_t skip, int32_t branch,
                            const char* production, const char* symbolName)
    {
        return NextLA(state, scanner, skip, branch, production, symbolName);
    }
    // The order every match call of a rule uses.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    virtual int32_t MatchNext(State& state, int32_t number, int32_t scanner, int32_t skip,
                              uint8_t ruleEnd, const char* production, const char* symbolName)
    {
        if (!Match(state, number, production, symbolName)) return 0;
        return GetNext(state, 0, scanner, skip, ruleEnd, production, symbolName);
    }
    // The order every match call of a rule uses.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    virtual bool TestNext(State& state, int32_t number, int32_t scanner, int32_t skip,
                          uint8_t ruleEnd, const char* production, const char* symbolName)
    {
        if (!Test(state, number, production, symbolName)) return false;
        return GetNextTest(state, 0, scanner, skip, ruleEnd, production, symbolName) >= 0;
    }
    // The order every match call of a rule uses.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    virtual int32_t MatchLANext(State& state, int32_t number, int32_t scanner, int32_t skip,
                                uint8_t ruleEnd, const char* production, const char* symbolName)
    {
        if (!MatchLA(state, number, production, symbolName)) return 0;
        return GetNextLA(state, 0, scanner, skip, ruleEnd, production, symbolName);
    }

    // Matches the expected token `number` (ANY matches whatever is current;
    // EPS consumes nothing). A stopped state matches nothing: accepting would
    // overwrite its stop code and let the parse run on past its error.
    virtual bool Match(State& state, int32_t number, const char* production, const char* symbolName)
    {
        if (state.GetPendingInclusion() != 0) {
            OnInclusion(state, number, production, symbolName);
            RestoreAfterInclusion(state);
            number = state.GetNext(0);
        }
        if (state.IsStopped()) return false;
        if ((number == state.CurrentId() || number == kTokenAny) &&
            state.Accept(/*keep=*/number == kTokenEps)) {
            if (!state.IsSubCall()) OnAccept(state);
            return true;
        }
        if (number != kTokenAny) ErrorExpected(state, number, production, symbolName);
        return false;
    }
    virtual bool Test(State& state, int32_t number, const char* production, const char* symbolName)
    {
        return MatchQuietly(state, number, production, symbolName, &CMV_Parser::OnInclusionTest)
            .accepted;
    }
    virtual bool MatchLA(State& state, int32_t number, const char* production,
                         const char* symbolName)
    {
        const Attempt attempt =
            MatchQuietly(state, number, production, symbolName, &CMV_Parser::OnInclusionLA);
        if (attempt.accepted) return true;
        if (attempt.compared != kTokenAny && !state.IsLookAhead())
            ErrorExpectedLA(state, attempt.compared, production, symbolName);
        return false;
    }
    virtual void MatchSkip(State& state, int32_t skipNumber, const char* production,
                           const char* symbolName)
    {
        if (state.IsStopped()) return;
        if (state.AcceptSkip(skipNumber)) {
            if (!state.IsSubCall()) OnAccept(state);
        } else if (!state.IsSubCall()) {
            ErrorExpectedSkip(state, skipNumber, production, symbolName);
        }
    }
    virtual void MatchSkipLA(State& state, int32_t skipNumber, const char* production,
                             const char* symbolName)
    {
        if (state.IsStopped()) return;
        if (state.AcceptSkip(skipNumber)) {
            if (!state.IsSubCall()) OnAcceptLA(state);
        } else if (!state.IsSubCall()) {
            ErrorExpectedSkipLA(state, skipNumber, production, symbolName);
        }
    }

    // Extension points, called when the state has a pending inclusion.
    virtual int32_t OnInclusion(State&, int32_t /*number*/, const char*, const char*) { return 0; }
    virtual int32_t OnInclusionLA(State&, int32_t /*number*/, const char*, const char*)
    {
        return 0;
    }
    virtual int32_t OnInclusionTest(State&, int32_t /*number*/, const char*, const char*)
    {
        return 0;
    }

    // Enters a rule; the returned guard leaves it. With `ruleEnd` 2 (the
    // start rule of an inclusion) both indexes are ignored.
    virtual Guard EnterRule(State& state, int32_t scanner, int32_t skip, uint8_t ruleEnd,
                            int32_t ruleIndex, const char* /*production*/)
    {
        Guard guard = Enter(state, scanner, skip, ruleEnd, ruleIndex);
        guard.SetExitParser(this);
        OnEnterRule(state);
        return guard;
    }
    virtual Guard EnterRuleLA(State& state, int32_t scanner, int32_t skip, uint8_t ruleEnd,
                              int32_t ruleIndex, const char* /*production*/)
    {
        Guard guard = Enter(state, scanner, skip, ruleEnd, ruleIndex);
        guard.SetExitParserLA(this);
        OnEnterRuleLA(state);
        return guard;
    }
    virtual Guard EnterRuleQuiet(State& state, int32_t scanner, int32_t skip, uint8_t ruleEnd,
                                 int32_t ruleIndex, const char* /*production*/)
    {
        return Enter(state, scanner, skip, ruleEnd, ruleIndex);
    }

    // ---- parse-error reports ----
    virtual void ErrorExpected(State& state, int32_t number, const char* production,
                               const char* symbolName)
    {
        Report<CMV_ErrorExpected>(state, EStateCode::Expected, &CMV_Parser::OnError, production,
                                  symbolName, [&] { return ExpectedText(state, number); });
    }
    virtual void ErrorExpectedLA(State& state, int32_t number, const char* production,
                                 const char* symbolName)
    {
        Report<CMV_ErrorExpected>(state, EStateCode::Expected, &CMV_Parser::OnErrorLA, production,
                                  symbolName, [&] { return ExpectedText(state, number); });
    }
    virtual void ErrorExpectedSkip(State& state, int32_t skipNumber, const char* production,
                                   const char* symbolName)
    {
        Report<CMV_ErrorExpected>(state, EStateCode::Expected, &CMV_Parser::OnError, production,
                                  symbolName, [&] { return ExpectedSkipText(state, skipNumber); });
    }
    virtual void ErrorExpectedSkipLA(State& state, int32_t skipNumber, const char* production,
                                     const char* symbolName)
    {
        Report<CMV_ErrorExpected>(state, EStateCode::Expected, &CMV_Parser::OnErrorLA, production,
                                  symbolName, [&] { return ExpectedSkipText(state, skipNumber); });
    }
    virtual void ErrorUnexpected(State& state, const char* production, const char* symbolName)
    {
        Report<CMV_ErrorUnexpected>(state, EStateCode::Unexpected, &CMV_Parser::OnError, production,
                                    symbolName,
                                    [&] { return FoundText(state) + "unexpected token"; });
    }
    virtual void ErrorUnexpectedLA(State& state, const char* production, const char* symbolName)
    {
        Report<CMV_ErrorUnexpected>(state, EStateCode::Unexpected, &CMV_Parser::OnErrorLA,
                                    production, symbolName,
                                    [&] { return FoundText(state) + "unexpected token"; });
    }
    virtual void ErrorStandstill(State& state, const char* production, const char* symbolName)
    {
        Report<CMV_ErrorStandstill>(state, EStateCode::NoProgress, &CMV_Parser::OnError, production,
                                    symbolName, [] { return std::string("no progress"); });
    }
    virtual void ErrorStandstillLA(State& state, const char* production, const char* symbolName)
    {
        Report<CMV_ErrorStandstill>(state, EStateCode::NoProgress, &CMV_Parser::OnErrorLA,
                                    production, symbolName,
                                    [] { return std::string("no progress"); });
    }
    virtual void ErrorIncomplete(State& state, const char* production, const char* symbolName)
    {
        Incomplete(state, &CMV_Parser::OnError, production, symbolName);
    }
    virtual void ErrorIncompleteLA(State& state, const char* production, const char* symbolName)
    {
        Incomplete(state, &CMV_Parser::OnErrorLA, production, symbolName);
    }

    // ---- messages at the last token ----
    virtual void AddMessage(State& state, const String& text)
    {
        AtLastToken(state, text, EMessageType::Message);
    }
    virtual void AddWarning(State& state, const String& text)
    {
        AtLastToken(state, text, EMessageType::Warning);
    }
    virtual void AddError(State& state, const String& text)
    {
        AtLastToken(state, text, EMessageType::Error);
    }

    // Stops the parse with a parse error at the last token, by the rule of
    // `DeliverParseError` (thrown with code 0, recorded with code 5).
    virtual void AddParseError(State& state, const String& text)
    {
        DeliverParseError(
            state.IsStopped(), state.GetUseExcept(),
            [&] {
                return CMV_ParseError(text, state.LastPosition(), state.Position(),
                                      state.ProductionNameText(), state.BranchNameText(), 0);
            },
            [&] {
                state.SetState(Code(EStateCode::ParseError));
                AddMessageOfType(state, text, state.LastPosition(), state.Position(),
                                 state.ProductionNameText(), state.BranchNameText(),
                                 Code(EMessageType::ParseError));
            });
    }

    // Records a message of `type` (EMessageType) at [start, end); a parse
    // error of type ParseError is thrown at the last token instead while
    // UseExcept is on. Types above Last record nothing.
    virtual void AddMessageOfType(State& state, const String& text, int32_t start, int32_t end,
                                  const char* production, const char* symbolName, uint8_t type)
    {
        const auto recordStop = [&](int32_t code) {
            state.SetState(Code(EStateCode::ParseError));
            state.AddMessageObject(CMV_ParseError(text, start, end, production, symbolName, code));
        };
        if (!IsMessageType(type)) return;
        switch (static_cast<EMessageType>(type)) {
        case EMessageType::Message:
        case EMessageType::ExitFailed:
        case EMessageType::Note:
            state.AddMessageObject(
                CMV_Message(text, start, end, production, symbolName, EMessageKind::Message, 0));
            break;
        case EMessageType::ParseError:
            // `AddParseError` stops the state before it records through
            // here, so this typed operation reports whatever it is given.
            DeliverParseError(
                /*stopped=*/false, state.GetUseExcept(),
                [&] {
                    return CMV_ParseError(text, state.LastPosition(), state.Position(), production,
                                          symbolName, kRecordedParseErrorCode);
                },
                [&] { recordStop(kRecordedParseErrorCode); });
            break;
        case EMessageType::ExitOk:
            recordStop(kRecordedParseErrorCode);
            break;
        case EMessageType::SemError:
            recordStop(Code(EMessageType::SemError));
            break;
        case EMessageType::Warning:
            state.AddMessageObject(CMV_Warning(text, start, end, production, symbolName, 0));
            break;
        case EMessageType::Error:
            state.AddMessageObject(CMV_Error(text, start, end, production, symbolName, 0));
            break;
        }
    }

    // ---- forwards to the plug-in (defaults without one) ----
    virtual void SetSourceName(const String& name, bool lastFile)
    {
        if (m_plugin) m_plugin->SetSourceName(name, lastFile);
    }
    virtual void SetTargetName(const String& text)
    {
        if (m_plugin) m_plugin->SetTargetName(text);
    }
    virtual void SetSourceRoot(const String& text)
    {
        if (m_plugin) m_plugin->SetSourceRoot(text);
    }
    virtual void SetTargetRoot(const String& text)
    {
        if (m_plugin) m_plugin->SetTargetRoot(text);
    }

    // ---- hooks; they do nothing here ----
    virtual void OnSpare() {}
    virtual void OnAccept(State&) {}
    virtual void OnAcceptLA(State&) {}
    virtual void OnError(State&) {}
    virtual void OnErrorLA(State&) {}
    virtual void OnEnterRule(State&) {}
    virtual void OnEnterRuleLA(State&) {}
    virtual void OnExitRule(State&) {}
    virtual void OnExitRuleLA(State&) {}

    // Whether only text the ignore scanner `ignore` passes over is left
    // after the last token (negative or unknown index: nothing at all). An
    // ignore search Boost.Regex gives up on is a parse error: not at the end.
    virtual bool AtEnd(State& state, int32_t ignore)
    {
        if (state.GetPendingInclusion() != 0) {
            OnInclusionLA(state, 0, nullptr, nullptr);
            RestoreAfterInclusion(state);
        }
        if (ignore < 0 || ignore >= this->IgnoreScannerCount()) return state.IsLastAtEnd();
        CMV_Match<C> match;
        match.Reset(state.LastEnd());
        try {
            this->GetIgnoreScanner(ignore)->Scan(match, state.End(), false);
        } catch (const CMV_RegexFailure<C>& failure) {
            ReportRegexFailure<C>(state, failure);
            return false;
        }
        return match.m_begin == state.End();
    }

    virtual String SourceName() { return m_plugin ? m_plugin->SourceName() : String(); }
    virtual String TargetName() { return m_plugin ? m_plugin->TargetName() : String(); }
    virtual bool IsLastFile() { return m_plugin ? m_plugin->IsLastFile() : true; }
    virtual String SourceRoot() { return m_plugin ? m_plugin->SourceRoot() : String(); }
    virtual String TargetRoot() { return m_plugin ? m_plugin->TargetRoot() : String(); }
    virtual void RedirectOutput(const String& path, bool append, bool flag)
    {
        if (m_plugin) m_plugin->RedirectOutput(path, append, flag, false);
    }
    virtual void RedirectOutputBinary(const String& path, bool append, bool flag)
    {
        if (m_plugin) m_plugin->RedirectOutputBinary(path, append, flag, false);
    }
    virtual void ResetOutput()
    {
        if (m_plugin) m_plugin->ResetOutput();
    }
    virtual void PushScope(const String& text)
    {
        if (m_plugin) m_plugin->PushScope(text, 0);
    }
    virtual void PopScope()
    {
        if (m_plugin) m_plugin->PopScope(0);
    }
    virtual void ClearScopes()
    {
        if (m_plugin) m_plugin->ClearScopes(0);
    }
    virtual String ScopeStr() { return m_plugin ? m_plugin->ScopeStr() : String(); }
    virtual void PushIndent(int32_t width)
    {
        if (m_plugin) m_plugin->PushIndent(width);
    }
    virtual void IncrIndent(int32_t delta)
    {
        if (m_plugin) m_plugin->IncrIndent(delta);
    }
    virtual void PopIndent()
    {
        if (m_plugin) m_plugin->PopIndent();
    }
    virtual void ClearIndents()
    {
        if (m_plugin) m_plugin->ClearIndents();
    }
    virtual String IndentStr() { return m_plugin ? m_plugin->IndentStr() : String(); }

    // The banner an incomplete parse writes to the plug-in's output.
    static const char* IncompleteBanner() { return kIncompleteBanner; }

protected:
    using InclusionHook = int32_t (CMV_Parser::*)(State&, int32_t, const char*, const char*);
    using ErrorHook = void (CMV_Parser::*)(State&);
    using StandstillReport = void (CMV_Parser::*)(State&, const char*, const char*);

    // The outcome of a quiet match: whether it accepted, and the number it
    // compared (the one fetched again after a pending inclusion).
    struct Attempt {
        bool accepted;
        int32_t compared;
    };

    // The order every match call of a rule uses.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    int32_t Fetch(State& state, int32_t branch, int32_t scanner, int32_t skip, uint8_t ruleEnd,
                  const char* production, const char* symbolName, InclusionHook onInclusion,
                  StandstillReport standstill)
    {
        if (state.GetPendingInclusion() != 0) {
            (this->*onInclusion)(state, 0, production, symbolName);
            RestoreAfterInclusion(state);
        }
        if (state.IsStopped()) return -1;
        state.SetScanner(this->GetScanner(scanner), ruleEnd, this->GetSkipScanner(skip));
        const int32_t number = state.GetNext(branch);
        if (number == kTokenUnrecognized && state.GetState() == Code(EStateCode::NoProgress))
            (this->*standstill)(state, production, symbolName);
        return number;
    }

    // `Test` and `MatchLA`: the given number decides whether EPS is kept,
    // the fetched one what is compared; no report.
    Attempt MatchQuietly(State& state, int32_t number, const char* production,
                         const char* symbolName, InclusionHook onInclusion)
    {
        int32_t compared = number;
        if (state.GetPendingInclusion() != 0) {
            (this->*onInclusion)(state, number, production, symbolName);
            RestoreAfterInclusion(state);
            compared = state.GetNext(0);
        }
        if (state.IsStopped()) return {false, kTokenAny};
        if ((compared == state.CurrentId() || compared == kTokenAny) &&
            state.Accept(/*keep=*/number == kTokenEps)) {
            if (!state.IsSubCall()) OnAcceptLA(state);
            return {true, compared};
        }
        return {false, compared};
    }

    // After an inclusion: the scanners of the innermost rule-end record, or
    // none. Only the runtime's own states keep those records.
    void RestoreAfterInclusion(State& state)
    {
        auto* own = dynamic_cast<CMV_ParseState<C, P>*>(&state);
        if (!own) return;
        const auto& rules = own->RuleEndStack();
        if (rules.empty())
            own->RestoreScanners(nullptr, 0, nullptr);
        else
            own->RestoreScanners(rules.back().scanner, rules.back().ruleEnd,
                                 rules.back().skipScanner);
    }

    // The order every match call of a rule uses.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    Guard Enter(State& state, int32_t scanner, int32_t skip, uint8_t ruleEnd, int32_t ruleIndex)
    {
        if (ruleEnd == Code(ERuleEnd::InclusionStart))
            state.EnterRule(nullptr, Code(ERuleEnd::InclusionStart), nullptr);
        else
            state.EnterRule(this->GetScanner(scanner), ruleEnd, this->GetSkipScanner(skip));
        Guard guard(&state, nullptr, nullptr);
        state.SetRuleIndex(ruleIndex);
        return guard;
    }

    void AtLastToken(State& state, const String& text, EMessageType type)
    {
        AddMessageOfType(state, text, state.LastPosition(), state.Position(),
                         state.ProductionNameText(), state.BranchNameText(), Code(type));
    }

    // "<current token> found; " when the state holds a current token record.
    static std::string FoundText(State& state)
    {
        const symbol<C>* current = state.CurrentSymbol();
        if (!current || !current->name) return std::string();
        return std::string(current->name) + " found; ";
    }
    static std::string ExpectedText(State& state, int32_t number)
    {
        const symbol<C>* expected = state.SymbolOf(number);
        const char* name = expected && expected->name ? expected->name : "???";
        return FoundText(state) + name + " expected";
    }
    static std::string ExpectedSkipText(State& state, int32_t skipNumber)
    {
        return FoundText(state) + "SKIP" + std::to_string(skipNumber) + " expected";
    }

    // The common steps of the expected, unexpected and standstill reports.
    // A state that is not a sub-call is stopped with the report's code before
    // the error is delivered, and its hook may clear the stop (then nothing
    // is reported); a sub-call keeps its code.
    template <class Error, class MakeText>
    void Report(State& state, EStateCode code, ErrorHook hook, const char* production,
                const char* symbolName, MakeText makeText)
    {
        const bool stopped = state.IsStopped();
        if (!stopped && !state.IsSubCall()) {
            state.SetState(Code(code));
            (this->*hook)(state);
            if (!state.IsStopped()) return;
        }
        Raise<Error>(state, stopped, makeText, production, symbolName);
    }

    // An incomplete parse replaces any earlier code, a stop included, so no
    // earlier error stands in its way.
    // Production then symbol, as the message reads.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    void Incomplete(State& state, ErrorHook hook, const char* production, const char* symbolName)
    {
        if (auto* plugin = state.GetPlugin(); plugin && plugin->out().good())
            plugin->out() << kIncompleteBanner;
        if (!state.IsSubCall()) {
            state.SetState(Code(EStateCode::Incomplete));
            (this->*hook)(state);
            if (!state.IsStopped()) return;
        }
        Raise<CMV_ErrorIncomplete>(
            state, /*stopped=*/false, [] { return std::string("incomplete"); }, production,
            symbolName);
    }

    // By the rule of `DeliverParseError`: thrown as `Error` (code 0), or
    // recorded as a parse error (code 5) with the state code the report left.
    template <class Error, class MakeText>
    static void Raise(State& state, bool stopped, MakeText makeText, const char* production,
                      const char* symbolName)
    {
        DeliverParseError(
            stopped, state.GetUseExcept(),
            [&] {
                return Error(makeText(), state.LastPosition(), state.Position(), production,
                             symbolName, 0);
            },
            [&] {
                state.AddMessageObject(CMV_ParseError(makeText(), state.LastPosition(),
                                                      state.Position(), production, symbolName,
                                                      kRecordedParseErrorCode));
            });
    }

    P* m_plugin = nullptr;  // the plug-in of the parse being run; not owned
};

}  // namespace morva
