// The run side of the engine: one transformation of one input text after a
// successful compilation.
//
// A run is always `SetInput`, `PrepareStart`, `ResetOutput`, then
// `ExecuteToText` or `ExecuteToFile`. `Execute` interprets the start
// production and turns every run-time exception it knows into a host
// callback and the success flag; the caller's output streams keep what the
// run wrote, also when it failed part way. A file run that stopped before
// the end of its input fails unless it ended through a successful exit, and
// its target then carries the incomplete-run banner. A file run's output
// streams into its target as the run writes it; a text run's output is
// collected and handed over whole.
#include <ostream>
#include <string>

#include "compiler/cosubdata.h"
#include "compiler/mvignorescanner.h"
#include "engine/engine.h"
#include "engine/kiv_engine.h"
#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/progress.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/production_incl.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_t.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/scopes.h"
#include "persistence/optionsprojectglobal.h"
#include "project/mvappldata.h"
#include "project/projectfault.h"
#include "runtime/banner.h"
#include "runtime/message.h"

namespace {

constexpr uint8_t kScriptElementPage = 8;  // diagnostics of script elements (functions)
constexpr int32_t kProgressDone = 100;     // no progress between a new input and its run
constexpr int32_t kRunPercentAtStart = 0;

// Called while the interpreter error `fault` describes is handled: an error
// that came out of a production's action (and out of no script function)
// gets a diagnostic naming the production, placed in its rule text, so that
// a host can show the action's line; the text the host is told stays the
// same.
void AddActionDiagnostic(CMVErrorData& errors, const SFault& fault)
{
    try {
        throw;
    } catch (const itp::CICppError& error) {
        if (error.GetActionProduction().empty()) return;
        errors.AddError(fault.text, error.GetActionProduction(), error.GetActionStartPos(),
                        error.GetActionEndPos(), itp::kElementTextField, kDgnPageGrammar,
                        kDgnLevelError, fault.code, EHlpCtxKind::Itp);
    } catch (...) {
    }
}

bool Failed(const std::ostream& out) { return out.bad() || out.fail(); }

// The start production interprets the run in a local scope of its own;
// afterwards, also when an exception leaves the run uncaught, it is given
// the start scope back, so it never keeps a pointer to the gone local scope.
class CRunScope {
public:
    CRunScope(CProduction_LINK& start, itp::CScopeLocal* startScope)
        : m_local(startScope), m_start(start), m_startScope(startScope)
    {
        m_start.SetScope(&m_local);
    }
    ~CRunScope() { m_start.SetScope(m_startScope); }
    CRunScope(const CRunScope&) = delete;
    CRunScope& operator=(const CRunScope&) = delete;

    itp::CScopeLocal* Local() { return &m_local; }

private:
    itp::CScopeLocal m_local;
    CProduction_LINK& m_start;
    itp::CScopeLocal* m_startScope;  // the engine's; not owned
};

// Streams a run's output into a file for the guard's life.
class CStreamedOutput {
public:
    CStreamedOutput(CRunOutput& out, std::ostream& file) : m_out(out) { m_out.StreamInto(file); }
    ~CStreamedOutput() { m_out.EndStreaming(false); }
    CStreamedOutput(const CStreamedOutput&) = delete;
    CStreamedOutput& operator=(const CStreamedOutput&) = delete;

    // The rest of the output into the file; back to collecting.
    void Deliver() { m_out.EndStreaming(true); }

private:
    CRunOutput& m_out;
};

// The token buffer a run reads with. The look-ahead buffer keeps the tokens
// a look-ahead read so that the parse replays them; a project whose code
// starts no look-ahead never replays any, and the one-token buffer gives
// such a parse every answer the look-ahead buffer would, with fewer steps.
// It then stands in for the look-ahead buffer, answering sub-expressions as
// that one does.
uint8_t RunBufferKind(bool lookAheadBuffer, int lookAheadProductions)
{
    morva::EBufferKind kind = morva::EBufferKind::OneToken;
    if (lookAheadBuffer)
        kind = lookAheadProductions != 0 ? morva::EBufferKind::LookAhead
                                         : morva::EBufferKind::PlainOneToken;
    return static_cast<uint8_t>(kind);
}

// The scope events a run may fire: those whose handler the project's code
// defines (a member of that name in the scope at the top of the start
// scope's chain, which every scope of a run shares). A run asks about no
// other event. Without a start scope every event is asked, as ever.
uint8_t HandledScopeEvents(itp::CScopeLocal* startScope)
{
    if (!startScope) return CMVStepState::kAllScopeEvents;
    itp::CScopeBase* top = startScope->Top();
    const struct {
        const char* name;
        CMVStepState::EScopeEvent event;
    } handlers[] = {{"OnAcceptToken", CMVStepState::kAcceptTokenEvent},
                    {"OnEnterProduction", CMVStepState::kEnterProductionEvent},
                    {"OnExitProduction", CMVStepState::kExitProductionEvent},
                    {"OnBeginBranch", CMVStepState::kBeginBranchEvent},
                    {"OnEndBranch", CMVStepState::kEndBranchEvent}};
    uint8_t events = 0;
    for (const auto& handler : handlers)
        if (top->HasMember(handler.name)) events |= handler.event;
    return events;
}

void EmptyStreams(CRunOutput* out, std::wostringstream* wout)
{
    if (out) out->Empty();
    if (wout) wout->str(std::wstring());
}

}  // namespace

void CEngine_Cl::SetInput(const char* begin, const char* end)
{
    Traced("CEngine_Cl:SetInput", trace::kQuery, [&] {
        m_inputBegin = begin;
        m_inputEnd = end;
        if (CMVParseStatePlugin* plugin = m_parseState.GetPlugin()) plugin->Clear();
        m_parseState.Run().percent = kProgressDone;
    });
}

bool CEngine_Cl::PrepareStart(const std::string& startName, bool* success,
                              const std::string& sourceName, bool lastInput,
                              const std::string& targetName, const std::string& sourceRoot,
                              const std::string& targetRoot, const std::string& configParam,
                              const std::string& extraParam)
{
    return Traced("CEngine_Cl::PrepareStart", trace::kMethod, [&] {
        CProduction_LINK* start = m_project->FindProduction(startName);
        if (!start) {
            EmptyStreams(m_out, m_wout);
            ClFinish(success, true);
            return false;
        }
        return PrepareStart(start, sourceName, lastInput, targetName, sourceRoot, targetRoot,
                            configParam, extraParam);
    });
}

bool CEngine_Cl::PrepareStart(CProduction_LINK* start, const std::string& sourceName,
                              // Source then target, as in every run.
                              // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
                              bool lastInput, const std::string& targetName,
                              const std::string& sourceRoot, const std::string& targetRoot,
                              const std::string& configParam, const std::string& extraParam)
{
    return Traced("CEngine_Cl::PrepareStart", trace::kMethod, [&] {
        EmptyStreams(m_out, m_wout);
        start->SetIsStartRule(true);
        m_runStart = start;
        start->SetScope(m_startScope.get());

        const bool laBuffer = m_project->GetProjectOptions()->GetUseLATokenBuffer();
        m_parseState.SetInput(RunBufferKind(laBuffer, m_coData.LookAheadStartProdCount()),
                              m_inputBegin, m_inputBegin, m_inputEnd, 0, 0);
        m_parseState.SetScopeEvents(HandledScopeEvents(m_startScope.get()));
        m_parseState.Reset(m_inputBegin, m_inputBegin, m_inputEnd);
        // The plug-in keeps its messages between runs in one start scope;
        // a run reports only the messages it recorded itself.
        m_parseState.ClearMessages();
        // Calls that script code makes into the grammar nest as deep as the
        // project allows; without a mark the first nested call would refuse.
        m_parseState.SetLookAheadMark(m_parseState.GetMaxLAStackSize());
        m_parseState.SetLookAheadDepth(0);

        m_parseState.SetSourceName(sourceName, lastInput);
        m_parseState.SetTargetName(targetName);
        m_parseState.SetSourceRoot(sourceRoot);
        m_parseState.SetTargetRoot(targetRoot);
        m_parseState.SetConfigParam(configParam);
        m_parseState.SetExtraParam(extraParam);
        m_runText = sourceName;

        // Nothing of the graph is reset here: a run keeps its state in the
        // parse state and its own frames, and every call gives its
        // parameter scope back on each way out, so a run leaves the nodes
        // as it found them.
        m_parseState.Run().percent = kRunPercentAtStart;
        if (m_coData.HasGlobalInclusion()) {
            if (CProduction_INCL* inclusion = m_coData.GetGlobalInclusionIncl())
                inclusion->SetScope(m_startScope.get());
        }
        return m_compiled;
    });
}

void CEngine_Cl::ResetOutput()
{
    Traced("CEngine_Cl:ResetOutput", trace::kQuery, [&] { m_parseState.ResetOutput(); });
}

bool CEngine_Cl::RedirectOutput(const std::string& path, bool append, bool utf8, bool bom)
{
    return Traced("CEngine_Cl:RedirectOutput", trace::kQuery, [&] {
        CMVParseStatePlugin* plugin = m_parseState.GetPlugin();
        if (!plugin) return true;
        plugin->SetMode(CMVParseStatePlugin::kModeFiles, 0);
        plugin->RedirectOutput(path, append, utf8, bom);
        return true;
    });
}

bool CEngine_Cl::RedirectOutputBinary(const std::string& path, bool append, bool utf8, bool bom)
{
    return Traced("CEngine_Cl:RedirectOutputBinary", trace::kQuery, [&] {
        CMVParseStatePlugin* plugin = m_parseState.GetPlugin();
        if (!plugin) return true;
        plugin->SetMode(CMVParseStatePlugin::kModeFiles, 0);
        plugin->RedirectOutputBinary(path, append, utf8, bom);
        return true;
    });
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): run then exit, as the results are told
bool CEngine_Cl::Execute(bool* success, bool* exitSuccess)
{
    return Traced("CEngine_Cl::Execute", trace::kMethod, [&] {
        if (Failed(*m_out)) {
            if (m_callbacks->onException) m_callbacks->onException("stream error");
            // The run did not happen: no caller may take it for a success.
            *success = false;
            return false;
        }
        m_out->Empty();
        if (!m_runStart) {
            // A run without a prepared start production cannot begin.
            if (m_callbacks->onException)
                m_callbacks->onException("no start production prepared for the run");
            *success = false;
            return false;
        }
        if (!m_startScope) {
            if (m_callbacks->onException) m_callbacks->onException("no start scope for the run");
            *success = false;
            return false;
        }
        CRunScope scope(*m_runStart, m_startScope.get());
        if (m_callbacks->onBeginDocument) m_callbacks->onBeginDocument(m_runText.c_str());

        // Every caught kind ends the run the same way after its callback.
        auto exception = [&](const char* text) {
            if (m_callbacks->onException) m_callbacks->onException(text);
            *success = false;
            EndRunOutput();
        };
        // The run follows the project's run tables; they name no state
        // beyond the run, so a later compilation cannot find them stale.
        struct CRunTables {
            SRunShared& run;
            ~CRunTables() { run.table = nullptr; }
        } tables{m_parseState.Run()};
        tables.run.table = &GetRunTable();
        try {
            m_runStart->Step(m_parseState, scope.Local(), true);
            *success = true;
        } catch (...) {
            const SFault fault = DescribeFault(std::current_exception(), &RecogniseProjectFault);
            // The messages the run recorded before it met the fault come
            // first: the host hears every report in the order of the run.
            const bool caught = IsEngineFault(fault.root) || IsMessageFault(fault.root) ||
                                fault.root == EFaultRoot::Diagnostic ||
                                fault.root == EFaultRoot::TokenError;
            if (caught && m_parseState.HasMessages()) {
                PrintMessages();
                m_parseState.ClearMessages();
            }
            switch (fault.root) {
            case EFaultRoot::ParseError:
                ReportParserMessage(fault);
                *success = false;
                EndRunOutput();
                break;
            case EFaultRoot::Exit:
                if (fault.exitSuccess) {
                    *exitSuccess = true;
                } else {
                    ReportParserMessage(fault);
                }
                *success = fault.exitSuccess;
                EndRunOutput();
                break;
            case EFaultRoot::InterpreterError:
                // An error out of a script function's body gets a diagnostic
                // naming the function, so that a host can show where it
                // stands; the text the host is told stays the same.
                if (m_errors && !fault.function.empty()) {
                    m_errors->AddError(fault.text, fault.function, fault.functionStart,
                                       fault.functionEnd, itp::kElementTextField,
                                       kScriptElementPage, kDgnLevelError, fault.code,
                                       EHlpCtxKind::Itp);
                } else if (m_errors) {
                    AddActionDiagnostic(*m_errors, fault);
                }
                exception(fault.text.c_str());
                break;
            default:
                // The diagnostic's text, the message's, "Tokenerror" for a
                // token error and the engine's what(); other roots pass on.
                if (!IsEngineFault(fault.root) && !IsMessageFault(fault.root) &&
                    fault.root != EFaultRoot::Diagnostic && fault.root != EFaultRoot::TokenError)
                    throw;
                exception(fault.text.c_str());
                break;
            }
        }
        if (m_callbacks->onEndDocument) m_callbacks->onEndDocument();
        return *success;
    });
}

bool CEngine_Cl::ExecuteToText(bool* success, std::string& result, bool utf8Target)
{
    return Traced("CEngine_Cl::ExecuteToText", trace::kQuery, [&] {
        if (utf8Target) {
            // A note, not a failure: said once per compiled project, not at every run.
            if (m_callbacks->onException && !m_utf8NoteGiven) {
                m_utf8NoteGiven = true;
                m_callbacks->onException(KIV_UTF8_TEXT_RESULT_NOTE);
            }
            result.clear();
        }
        bool exitSuccess = false;
        Execute(success, &exitSuccess);
        result = m_out->TakeText();
        if (Failed(*m_out)) {
            if (m_callbacks->onException) m_callbacks->onException("stream error");
            // Output that may be cut short is no successful result.
            *success = false;
            return false;
        }
        if (m_parseState.HasMessages()) PrintMessages();
        return *success;
    });
}

bool CEngine_Cl::ExecuteToFile(bool* success, std::ostream& file)
{
    return Traced("CEngine_Cl::ExecuteToFile", trace::kQuery, [&] {
        bool exitSuccess = false;
        {
            // The output leaves through a fixed block while the run goes on;
            // an exception that leaves the run drops what the block holds.
            CStreamedOutput streamed(*m_out, file);
            Execute(success, &exitSuccess);
            streamed.Deliver();
        }
        if (!ClFinish(success, exitSuccess)) file << morva::kIncompleteBanner;
        if (m_parseState.HasMessages()) PrintMessages();
        return *success;
    });
}

bool CEngine_Cl::ClFinish(bool* success, bool exitSuccess)
{
    return Traced("CEngine_Cl:ClFinish()", trace::kQuery, [&] {
        *success = *success && (exitSuccess || FinishMatch());
        EndRunOutput();
        return *success;
    });
}

bool CEngine_Cl::FinishMatch()
{
    return Traced("CEngine_Cl:FinishMatch()", trace::kQuery,
                  [&] { return m_parseState.IsLastAtEnd() || AllIgnoreCharTest(); });
}

bool CEngine_Cl::AllIgnoreCharTest()
{
    return Traced("CEngine_Cl::AllIgnoreCharTest", trace::kQuery, [&] {
        const CMVIgnoreScanner* ignore = m_coData.GetGlobalIgnoreScanner();
        if (!ignore) return false;
        const char* position = m_parseState.LastEnd();
        return ignore->IsIgnorableRest(position, m_parseState.End());
    });
}

int32_t CEngine_Cl::IgnoredLength(const char* text, int32_t length)
{
    return Traced("CEngine_Cl::IgnoredLength", trace::kQuery, [&]() -> int32_t {
        CMVIgnoreScanner* ignore = m_coData.GetGlobalIgnoreScanner();
        if (!ignore || text == nullptr || length <= 0) return 0;
        morva::CMV_Match<char> match;
        match.Reset(text);
        try {
            ignore->Scan(match, text + length, false);
        } catch (const morva::CMV_ParseError&) {
            return 0;  // a pattern Boost gives up on skips nothing here
        }
        return static_cast<int32_t>(match.m_begin - text);
    });
}

void CEngine_Cl::PrintMessages()
{
    Traced("CEngine_Cl::PrintMessages", trace::kMethod, [&] {
        CMVParseStatePlugin* plugin = m_parseState.GetPlugin();
        if (!plugin || !m_callbacks->onParserMessage) return;
        for (const morva::CMV_Message* m = plugin->MessagesBegin(); m != plugin->MessagesEnd(); ++m)
            ReportParserMessage(*m);
    });
}

void CEngine_Cl::ReportParserMessage(const SFault& message) const
{
    if (m_callbacks->onParserMessage)
        m_callbacks->onParserMessage(message.text.c_str(), message.start, message.end,
                                     message.production.c_str(), message.symbol.c_str(),
                                     message.kind, message.code);
}

void CEngine_Cl::ReportParserMessage(const morva::CMV_Message& message) const
{
    if (m_callbacks->onParserMessage)
        m_callbacks->onParserMessage(message.GetText(), message.GetStartPos(), message.GetEndPos(),
                                     message.GetProductionName(), message.GetSymbolName(),
                                     static_cast<int32_t>(message.GetKind()), message.m_code);
}

void CEngine_Cl::EndRunOutput()
{
    m_parseState.ResetOutput();
    if (CMVParseStatePlugin* plugin = m_parseState.GetPlugin())
        plugin->SetMode(CMVParseStatePlugin::kModeHost, 0);
}

void CEngine_Cl::ClearExecution()
{
    Traced("CEngine_Cl::ClearExecution", trace::kQuery, [&] {
        if (const CCoSubData* sub = m_coData.GetActualSubData()) {
            for (CProduction* node : sub->NodeVals()) node->ResetForStart();
            for (CProduction* node : sub->LAVals()) node->ResetForStart();
        }
        for (CProduction_T* node : m_coData.TermVals()) node->ResetForStart();
        if (const CCoSubData* sub = m_coData.GetActualSubData()) {
            for (CProduction_NT* node : sub->NTermVals()) node->ResetForStart();
        }
    });
}
