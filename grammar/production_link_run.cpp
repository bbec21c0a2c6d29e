// The production head at run time: the start of a parse (from the engine or
// from script code), the step of a called production with its events, and
// the definition that lets script code call the production.
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/engineabstr.h"
#include "grammar/exprprodimpl.h"
#include "grammar/production_link.h"
#include "grammar/productionentry.h"
#include "grammar/steprun.h"
#include "interpreter/machine.h"
#include "interpreter/memberfunctionimpl.h"
#include "runtime/bufferall.h"
#include "runtime/message.h"

namespace {

// Script functions a run calls before and after the start production.
constexpr char kOnBeginDocument[] = "OnBeginDocument";
constexpr char kOnEndDocument[] = "OnEndDocument";

// Calls the script function `name` without arguments when the scope sees one.
void CallDocumentFunction(itp::CScopeBase* scope, const char* name)
{
    if (!scope || !scope->HasMember(name)) return;
    if (itp::CVariable* function = scope->LookupRef(name)) {
        std::vector<itp::CVariable> arguments;
        (void)function->Call(scope, arguments);
    }
}

// The messages a plug-in holds, as many as there were when a start began
// and those recorded since.
std::size_t MessageCount(CMVStepState& state)
{
    CMVParseStatePlugin* plugin = state.GetPlugin();
    return plugin ? static_cast<std::size_t>(plugin->MessagesEnd() - plugin->MessagesBegin()) : 0;
}

// The texts of the errors and parse errors recorded since message `first`,
// one line each.
std::string ErrorsSince(CMVStepState& state, std::size_t first)
{
    CMVParseStatePlugin* plugin = state.GetPlugin();
    std::string text;
    const morva::CMV_Message* message = plugin->MessagesBegin() + first;
    for (; message < plugin->MessagesEnd(); ++message) {
        const morva::EMessageKind kind = message->GetKind();
        if (kind != morva::EMessageKind::ParseError && kind != morva::EMessageKind::Error) continue;
        if (!text.empty()) text += '\n';
        text += message->GetText();
    }
    return text;
}

// Drops the messages recorded since message `first`; earlier ones (a
// sub-parse shares its parent's plug-in) stay. The report that a nested
// call was refused at the bound of "MaxLAStackSize" goes too: it stopped
// the sub-parse the call was made in, which answers false to its caller.
void ClearMessagesSince(CMVStepState& state, std::size_t first)
{
    CMVParseStatePlugin* plugin = state.GetPlugin();
    if (!plugin) return;
    std::vector<morva::CMV_Message> messages;
    plugin->SwapMessages(messages);
    messages.erase(messages.begin() + static_cast<std::ptrdiff_t>(std::min(first, messages.size())),
                   messages.end());
    plugin->SwapMessages(messages);
}

}  // namespace

itp::CVariable CProduction_LINK::Start(CMVStepState& state, itp::CScopeBase* scope, bool execute,
                                       bool fromScript)
{
    return Traced("CProduction_LINK::Start", trace::kStep, [&]() -> itp::CVariable {
        const std::size_t firstMessage = MessageCount(state);
        CRunValue result = steprun::Included(*this, state, scope, execute);
        if (!state.CanContinue()) return result.Variable();
        steprun::CProductionLevel level(state);
        if (!level.Entered()) return fromScript ? steprun::FalseValue() : result.Variable();
        if (!m_pFirstChild) throw CWhatErrorInternal("production without rule: " + GetName());
        const char* production = state.CurrentProductionName();
        const char* symbol = state.CurrentBranchName();
        state.SetProductionName(NameText());
        m_bIsStartRule = false;
        SetScanner(state, m_pSkipScanner);
        // A production only script code calls may have no scope of its own
        // to report a standstill through: the caller's serves.
        GetNext(state, m_pScope ? m_pScope : scope);
        // Where the state scans next; a look-ahead goes back there.
        const int32_t scanPosition = static_cast<int32_t>(state.LastEnd() - state.Begin());
        // No call gives the parameters of the production a run starts at
        // their values: they start with their declared defaults.
        if (execute && !fromScript && m_pScope) DefaultParamValuesToScope(m_pScope);
        result = steprun::Included(*this, state, scope, execute);
        steprun::Notify(state, this, CStepObserver::kBegin);
        if (!state.CanContinue()) {
            steprun::Notify(state, this, CStepObserver::kEnd);
            return result.Variable();
        }
        result = steprun::Run(*m_pFirstChild, state, scope, execute);
        steprun::Notify(state, this, CStepObserver::kEnd);
        if (!fromScript) return result.Variable();
        if (!state.IsLookAhead()) {
            ThrowIfNotDone(state, scope);
            if (state.HasPlugin() && state.IsStopped() && state.GetUseExcept())
                throw CWhatError(ErrorsSince(state, firstMessage));
            ClearMessagesSince(state, firstMessage);
            state.SetProductionName(production);
            state.SetBranchName(symbol);
            // A parse that stopped, or ended at an EXIT without OK, did not
            // match, whatever value it made.
            return state.IsStopped() || state.GetExitFailed() ? steprun::FalseValue()
                                                              : result.Variable();
        }
        const bool failed = state.IsStopped();
        // The look-ahead buffer only goes back: the tokens the look-ahead
        // read are the enclosing parse's next ones. Moving it to the place
        // would drop them, and the parse would go on from nothing.
        auto* lookAheadBuffer = dynamic_cast<morva::CMV_BufferAll<char>*>(&state.Buffer());
        if (!lookAheadBuffer || !lookAheadBuffer->RewindLookAhead())
            state.Buffer().SetPosition(scanPosition);
        state.SetProductionName(production);
        state.SetBranchName(symbol);
        if (!failed) return result.Variable();
        if (CStepObserver* observer = state.ActiveObserver()) observer->OnLookAheadFailed();
        return steprun::FalseValue();
    });
}

CRunValue CProduction_LINK::RunStart(CMVStepState& state, itp::CScopeBase* scope, bool execute)
{
    state.SetProductionName(NameText());
    const bool events = !state.IsSubCall();
    if (events) {
        CallDocumentFunction(scope, kOnBeginDocument);
        steprun::EnterEvents(state, scope, *this);
    }
    CRunValue result(Start(state, scope, execute, false));
    if (events) {
        steprun::ExitEvents(state, scope);
        // Inclusions still pending at the end of the input.
        result = steprun::Included(*this, state, scope, execute);
        CallDocumentFunction(scope, kOnEndDocument);
    }
    return result;
}

itp::CVariable CProduction_LINK::Step(CMVStepState& state, CProduction*& next,
                                      CProduction*& continuation, bool execute)
{
    return Traced("CProduction_LINK::Step", trace::kStep, [&]() -> itp::CVariable {
        steprun::Notify(state, this, CStepObserver::kBegin);
        state.SetProductionName(NameText());
        const bool events = !state.IsSubCall() && m_pScope;
        if (!m_bIsStartRule) {
            next = m_pFirstChild;
            if (next) next->SetScope(m_pScope);
            if (events && m_pScope->OnEnterProduction()) m_pScope->OnEnterProduction(m_pScope);
            continuation = nullptr;
            return steprun::NoValue();
        }
        m_bIsStartRule = false;
        CallDocumentFunction(m_pScope, kOnBeginDocument);
        if (CheckInclusion(state, next, continuation)) return steprun::NoValue();
        if (events && m_pScope->OnEnterProduction()) m_pScope->OnEnterProduction(m_pScope);
        SetScanner(state, m_pSkipScanner);
        GetNext(state, m_pScope);
        if (execute && m_pScope) DefaultParamsToScope(m_pScope, GetName());
        if (CheckInclusion(state, next, continuation)) return steprun::NoValue();
        next = m_pFirstChild;
        if (next) next->SetScope(m_pScope);
        continuation = nullptr;
        return steprun::NoValue();
    });
}

SEngineStepResult CProduction_LINK::Step(CEngineAbstr& target)
{
    return Traced("CProduction_LINK::Step", trace::kStep, [&] { return target.Step(*this); });
}

void CProduction_LINK::ExecuteProddef(itp::CScopeBase* scope, CMVStepState* state)
{
    Traced("CProduction_LINK::ExecuteProddef", trace::kMethod, [&] {
        if (!m_pMachine) return;
        delete m_pExprProd;
        m_pExprProd = nullptr;
        m_pExprProd = new CExprProdImpl(this, state);
        m_pMachine->ExecuteProddef(GetName(), m_pExprProd, scope);
    });
}
