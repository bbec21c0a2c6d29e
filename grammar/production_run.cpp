// The interpretation frame of every node: the shared values and events, the
// inclusion check, the token test, scanners, parse errors and return values,
// and the base forms of the three `Step` operations.
#include <string>

#include "foundation/mverrortexts.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/engineabstr.h"
#include "grammar/inclusiontable.h"
#include "grammar/nodescanner.h"
#include "grammar/production_incl.h"
#include "grammar/steprun.h"
#include "interpreter/enginevalues.h"
#include "interpreter/machine.h"

namespace steprun {

// Built on the first call and shared from then on. Both the branch forms and CheckInclusion can
// hand it out by reference or copy without making a new true.
const itp::CVariable& StartValue()
{
    static const itp::CVariable value(new itp::CValueBoolConst(true), true);
    return value;
}

const itp::CVariable& FalseValue()
{
    static const itp::CVariable value(new itp::CValueBoolConst(false), true);
    return value;
}

const itp::CVariable& NoValue()
{
    // Never destroyed: results handed to script variables may outlive every
    // static of this library.
    static const itp::CVariable* const value = new itp::CVariable();
    return *value;
}

// Tells two listeners in a fixed order: first the state's callback, then the scope's event, which
// also needs the state's consent through MayHandle. A sub-call returns before both, and EndBranch
// applies the same test, so neither half of the pair is sent from there.
void BeginBranch(CMVStepState& state, itp::CScopeBase* scope, const CProduction& node, int32_t kind)
{
    if (state.IsSubCall()) return;
    if (OnBeginBranchFn callback = state.GetOnBeginBranch()) callback(node.GetGenNamePtr(), kind);
    if (scope && state.MayHandle(CMVStepState::kBeginBranchEvent) && scope->OnBeginBranch())
        scope->OnBeginBranch(scope);
}

void EndBranch(CMVStepState& state, itp::CScopeBase* scope)
{
    if (state.IsSubCall()) return;
    if (OnEndBranchFn callback = state.GetOnEndBranch()) callback();
    if (scope && state.MayHandle(CMVStepState::kEndBranchEvent) && scope->OnEndBranch())
        scope->OnEndBranch(scope);
}

// The observer is told before the state code changes. A code of 0 leaves the state's code as it
// is; the answer is false either way.
CRunValue LookAheadFailed(CMVStepState& state, uint8_t code)
{
    if (CStepObserver* observer = state.ActiveObserver()) observer->OnLookAheadFailed();
    if (code != 0) state.SetState(code);
    return CRunValue::False();
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): symbol, then token
void ReportConditionWithoutToken(const CProduction& node, CMVStepState& state,
                                 itp::CScopeBase* scope, int32_t symbol, int32_t token,
                                 bool condition)
{
    constexpr int kMsgCannotStart = 119;  // "Matching look-ahead "%s" cannot start with "%s""
    // All three must hold for a report: symbol 0, a positive token and a true condition. Symbol 0
    // with token 7 and a true condition reports; symbol 7, or token 0, returns without a word.
    if (symbol != 0 || token <= 0 || !condition) return;
    const morva::symbol<char>* record = state.CurrentSymbol();
    CProduction::GenError(state, scope, kMsgCannotStart, node.GetName(),
                          record && record->name ? std::string(record->name) + " " : "");
}

// A node without a machine counts as a failed condition, not as an error.
bool EvaluateCondition(CMVStepState& state, CMVMachine* machine, itp::CScopeBase* scope)
{
    if (!machine) return false;
    if (CStepObserver* observer = state.ActiveObserver())
        state.SetStepObserver(observer->EnterCondition(state.Position()));
    // Runs under the observer that EnterCondition gave. That is why the active observer is asked
    // for again afterwards: LeaveCondition goes to the one now in force, and its result takes
    // over.
    const bool condition = machine->Execute(scope).AsBoolean();
    if (CStepObserver* observer = state.ActiveObserver())
        state.SetStepObserver(observer->LeaveCondition());
    return condition;
}

std::string NumberText(uint32_t value) { return std::to_string(value); }

}  // namespace steprun

namespace {
// The parse-state codes the frame sets or tests.
constexpr uint8_t kCodeStandstill = 5;
constexpr uint8_t kCodeRecorded = 10;
// Messages of the grammar table raised here.
constexpr int kMsgIncomplete = 38;
constexpr int kMsgStandstill = 50;

// The inclusion node of `number` in the project that `state` runs; null
// when the run has no inclusion table or no such node.
CProduction_INCL* FindInclusion(const CMVStepState& state, int32_t number)
{
    const CInclusionTable* numbers = state.Run().inclusions;
    return numbers == nullptr ? nullptr : numbers->Find(number);
}
}  // namespace

void CProduction::SetScanner(CMVStepState& state, CNodeSkipScanner* skip)
{
    Traced("CProduction::SetScanner", trace::kQuery,
           [&] { state.SetScanner(m_pNextScanner, IsAtRuleEnd() ? 1 : 0, skip); });
}

int32_t CProduction::GetNext(CMVStepState& state, itp::CScopeBase* scope)
{
    return Traced("CProduction::GetNext", trace::kQuery, [&] {
        const int32_t token = state.GetNext(-1);
        // The standstill has stopped the state already: reported through
        // `GenError`, it would be dropped, and the run would end without
        // telling anyone why.
        // A standstill is a stop: a state that is not stopped is asked nothing more.
        if (state.IsStopped() && state.GetState() == kCodeStandstill)
            RaiseError(state, scope, kMsgStandstill, "", "");
        // Returned also after a reported standstill, because RaiseError comes back normally when
        // it records the error instead of throwing.
        return token;
    });
}

itp::CVariable CProduction::Step(CMVStepState&, CProduction*&, CProduction*&, bool)
{
    return Traced("CProduction::Step", trace::kStep, [] { return steprun::NoValue(); });
}

SEngineStepResult CProduction::Step(CEngineAbstr& target)
{
    // The overload is chosen by the static type of *this, here CProduction. A derived class has to
    // repeat this line in its own override to reach the overload for its own type.
    return Traced("CProduction::Step", trace::kStep, [&] { return target.Step(*this); });
}

itp::CVariable CProduction::ExecuteReturn(itp::CScopeBase* scope, itp::CVariable value)
{
    return Traced("CProduction::ExecuteReturn", trace::kMethod, [&] {
        // Needs both a return machine and a scope. If either is null, the given value is dropped
        // and the shared empty value comes back.
        if (m_pRtnMachine && scope) return m_pRtnMachine->ExecuteReturn(scope, value);
        return steprun::NoValue();
    });
}

// Runs pending inclusions to their end within this call, unlike the step form below, which only
// hands the inclusion node over. With none pending the answer is the shared true value.
itp::CVariable CProduction::CheckInclusion(CMVStepState& state, itp::CScopeBase* scope,
                                           bool execute)
{
    return Traced("CProduction::CheckInclusion", trace::kQuery, [&]() -> itp::CVariable {
        if (state.GetPendingInclusion() == 0) return steprun::StartValue();
        // The scanners in force where the inclusion began; none when the
        // stack is empty.
        CMVStepState::Scanner* scanner = nullptr;
        CMVStepState::SkipScanner* skip = nullptr;
        uint8_t ruleEnd = 0;
        if (!state.InclusionStack().empty()) {
            const auto& top = state.InclusionStack().back();
            scanner = top.scanner;
            skip = top.skipScanner;
            ruleEnd = top.ruleEnd;
        }
        itp::CVariable result = steprun::StartValue();
        while (state.GetPendingInclusion() != 0) {
            // Cleared before the inclusion runs, so that a nonzero value after its Step means a
            // further inclusion to run. Left set, it would keep the loop going even when nothing
            // new was pending. Of several inclusions, only the last one's result is returned.
            state.SetPendingInclusion(0);
            CProduction_INCL* inclusion = FindInclusion(state, state.TopInclusion());
            if (!inclusion) throw CWhatErrorInternal("pending inclusion without inclusion node");
            result = inclusion->Step(state, scope, execute);
        }
        // Puts back the values copied before the loop, whatever the stack's top is by now. This
        // must come before GetNext, so that the token after the inclusion is read with the
        // restored scanners.
        state.SetScanner(scanner, ruleEnd, skip);
        state.GetNext(0);
        return result;
    });
}

// The out-positions in the order of every step.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
bool CProduction::CheckInclusion(CMVStepState& state, CProduction*& next,
                                 CProduction*& continuation)
{
    // True tells the calling Step to return at once, with next already set; false leaves both
    // out-positions untouched.
    return Traced("CProduction::CheckInclusion", trace::kQuery, [&] {
        if (state.GetPendingInclusion() == 0) return false;
        state.SetPendingInclusion(0);
        CProduction_INCL* inclusion = FindInclusion(state, state.TopInclusion());
        if (!inclusion) throw CWhatErrorInternal("pending inclusion without inclusion node");
        next = inclusion;
        // Makes this node the inclusion's successor, so that the chain leads back here and the
        // interrupted step can be tried again. The link and the scope are overwritten at every
        // use, so they hold only for the node that met the inclusion last.
        inclusion->SetNextSibling(this);
        inclusion->SetScope(m_pScope);
        continuation = nullptr;
        return true;
    });
}

// The return value and the outcome must be read together. A stopped state gives false and -1, an
// accepted symbol gives true and the symbol itself, and a refused one gives false and 0 or true
// and the break symbol.
bool CProduction::TestNotConsumedSym(CMVStepState& state, int32_t symbol, int32_t& outcome,
                                     int firstSetOnly)
{
    return Traced("CProduction::TestNotConsumedSym", trace::kQuery, [&] {
        if (state.IsStopped()) {
            outcome = -1;
            return false;
        }
        // The sign is tested first, so a negative symbol is never looked up in the sets. The debug
        // first set counts only when firstSetOnly is 0.
        const bool inFirst = symbol >= 0 && (m_FirstSet.Contains(symbol) ||
                                             (firstSetOnly == 0 && IsInDbgFirstSet(symbol)));
        // A negative symbol can still be accepted here by equality. The any token passes on a
        // positive skip symbol alone: with m_nSkipSym 5 it is accepted, with 0 it needs one of the
        // other tests.
        if (symbol == m_nSkipSym || symbol == m_nBreakSym ||
            (symbol == morva::kTokenAny && m_nSkipSym > 0) || inFirst) {
            outcome = symbol;
            return true;
        }
        outcome = 0;
        // A break symbol of -1 stands for none. With a break symbol of 12, a refused symbol 7
        // gives true and the outcome 12, so a true result does not prove that the symbol itself
        // matched.
        if (m_nBreakSym == -1) return false;
        outcome = m_nBreakSym;
        return true;
    });
}

void CProduction::ThrowIfNotDone(CMVStepState& state, itp::CScopeBase* scope)
{
    Traced("CProduction::ThrowIfNotDone", trace::kMethod, [&] {
        bool done = state.IsLastAtEnd();
        if (!done) {
            morva::CMV_Match<char> match;
            match.Reset(state.LastEnd());
            // Remaining text does no harm if the next scanner ignores all of it. If the last match
            // ends at offset 10 and the text at 12, the run is done when IgnoreChars moves m_begin
            // to 12; at 11 the incomplete message is raised.
            if (m_pNextScanner) m_pNextScanner->IgnoreChars(match, state.LastEnd(), state.End());
            done = match.m_begin == state.End();
        }
        if (!done) GenError(state, scope, kMsgIncomplete, "", "");
    });
}

void CProduction::AssertMachine() const
{
    Traced("CProduction::AssertMachine", trace::kQuery, [&] {
        if (!m_pMachine) throw CWhatErrorInternal("m_pMachine == NULL");
    });
}

void CProduction::GenError(CMVStepState& state, itp::CScopeBase* scope, int id,
                           const std::string& text1, const std::string& text2)
{
    Traced("CProduction::GenError", trace::kMethod, [&] {
        // An error in a state that cannot continue is dropped without a sign to the caller. Code
        // that must report even then calls RaiseError directly, as GetNext does.
        if (state.CanContinue()) RaiseError(state, scope, id, text1, text2);
    });
}

void CProduction::RaiseError(CMVStepState& state, itp::CScopeBase* scope, int id,
                             const std::string& text1, const std::string& text2)
{
    Traced("CProduction::RaiseError", trace::kMethod, [&] {
        // The scope's handler runs before the choice between throwing and recording, so it also
        // hears of errors raised during look-ahead.
        if (scope && scope->OnParseError()) scope->OnParseError(scope);
        const std::string text = GetParseErrorString(id, text1, text2);
        // Without a plugin the error always throws. With one, it throws only outside look-ahead
        // and when exceptions are in use; otherwise it is recorded and the call returns, so
        // callers must cope with both.
        if (!state.HasPlugin() || (!state.IsLookAhead() && state.GetUseExcept()))
            throw morva::CMV_ParseError(text, state.LastPosition(), state.Position(),
                                        state.ProductionNameText(), state.BranchNameText(), id);
        // Set before the message goes out, so the state already carries the code while the report
        // is handled.
        state.SetState(kCodeRecorded);
        state.ReportMessage(text, state.LastPosition(), state.Position(),
                            state.ProductionNameText(), state.BranchNameText(),
                            morva::EMessageKind::Error, id);
    });
}
