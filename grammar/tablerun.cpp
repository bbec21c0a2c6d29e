// The run of a compiled project from its run tables (grammar/runtable.h):
// one loop over steps with an explicit stack of frames, so that calls and
// structures nest on the heap, under the productions' nesting limit, and a
// deeply nested input takes no C++ stack of its own.
//
// What a step of each kind does (the node's `RunNode` does the same, one
// C++ frame deeper for each body or callee):
// - T: accepts the expected token (or records "expected"), reports it, runs
//   its action, reads the next token, runs the token's member function and
//   asks the progress question; then the next step. ANY takes whatever
//   token is current; SKIP accepts the text the step before skipped.
// - SEM: runs its code; its value ends the chain when it is a `return` or the
//   last step, else the next step waits with the action's machine. A run
//   without actions passes over the actions that would only hand over
//   (`quietNext`), unless an observer or the step trace would hear of them.
// - BR: a BREAK sets the flag the enclosing loop takes and ends the chain;
//   an EXIT ends the parse (thrown, or recorded where nothing throws).
// - NT: enters the callee's rule on the parse state, binds the arguments into
//   a parameter scope (none in a look-ahead) and runs the callee's head:
//   the nesting limit, the enter event, its chain, the exit event. Then the
//   value goes to a waiting action, the rule and the scope are left, and the
//   next step follows in the caller's scope.
// - ALT: tests the token, chooses an alternative (its entry, ANY, EPS or
//   none), runs it in a block scope when its code declares names, then the
//   next step unless a BREAK, `return` or stop ends the chain. IF chooses
//   its IF branch by the token and the condition, else its ELSE branch.
// - OPT: one pass when the token may begin the body; OREP: passes while it
//   may; REP: a first pass whatever the token, more while it may; COUNT: at
//   most its most passes, an error below its least; COND (WHILE): passes
//   while the condition holds and the token may begin the body. Each pass
//   has its branch events and block scope; a pass that consumed nothing ends
//   a loop, a BREAK leaves it (the flag is taken by the loop).
// - INCL and a call of a production outside the tables: the node's own
//   `RunNode`, whose bodies run through `steprun::Run` and so again through
//   the tables.
// The rare events (an observer, a pending inclusion, a BREAK, a stop, a
// progress object that hears every question) are served by every step
// here, through the same questions the nodes' runs ask, so that a run with
// them nests in the frames as a run without them does.
// The loop reads what a step does from the step: its token, break and skip
// symbols, token sets, scanners, code, callee and counts. A step's node
// names it in messages and events, is handed to an observer, serves a
// pending inclusion, and holds the scope the single-step forms left there.
// A thrown error leaves every frame as the nodes'
// own runs leave theirs (rules left, scopes popped, nesting counted down, an
// error line per node), innermost first.
// Ownership: the tables, nodes, parse state and scopes are borrowed; the
// frames and their block scopes are the run's.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/progress.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/callframe.h"
#include "grammar/nodescanner.h"
#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/production_br.h"
#include "grammar/production_if.h"
#include "grammar/production_cond.h"
#include "grammar/production_count.h"
#include "grammar/production_skip.h"
#include "grammar/production_any.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_sem.h"
#include "grammar/production_t.h"
#include "grammar/productionentry.h"
#include "grammar/run.h"
#include "grammar/runtable.h"
#include "grammar/steprun.h"
#include "grammar/tokenfunction.h"
#include "interpreter/machine.h"
#include "interpreter/scopes.h"
#include "runtime/message.h"
#include "runtime/symbol.h"

namespace {
constexpr char kTraceT[] = "CProduction_T::Step";
constexpr char kTraceNT[] = "CProduction_NT::Step";
constexpr char kTraceLink[] = "CProduction_LINK::Step";
constexpr char kTraceAlt[] = "CProduction_ALT::Step";
constexpr char kTraceOpt[] = "CProduction_OPT::Step";
constexpr char kTraceOrep[] = "CProduction_OREP::Step";
constexpr char kTraceRep[] = "CProduction_REP::Step";
constexpr char kTraceSem[] = "CProduction_SEM::Step";
constexpr char kTraceBr[] = "CProduction_BR::Step";
constexpr char kTraceAny[] = "CProduction_ANY::Step";
constexpr char kTraceSkip[] = "CProduction_SKIP::Step";
constexpr char kTraceCount[] = "CProduction_COUNT::Step";
constexpr char kTraceCond[] = "CProduction_COND::Step";
constexpr char kTraceIf[] = "CProduction_IF::Step";
constexpr int kMsgSkipExpected = 59;  // "expected text to skip in "%s""
constexpr int32_t kSkipFlag = 1;      // the host learns that a skip node accepted
constexpr int kMsgTooFewPasses = 45;  // "In the %s. loop no token was found, ..."
constexpr int kMsgCannotStart = 119;  // "Matching look-ahead "%s" cannot start with "%s""

void TraceStep(const char* name)
{
    if (trace::kStep > TraceLevel) TraceEnter(name, "", trace::kStep);
}

}  // namespace

class CTableRun {
public:
    CTableRun(const CRunTable& table, CMVStepState& state, bool execute)
        : m_table(table),
          m_state(state),
          m_execute(execute),
          // Without actions and without the trace lines of an action's step,
          // the actions that only hand over are passed over.
          m_quiet(!execute && !(trace::kStep > TraceLevel) && !(trace::kAccessor > TraceLevel))
    {
        m_stackWatch.Learn();
    }

    // The chain that begins at `place`'s step, or the production whose
    // head `place` names, in `scope`.
    CRunValue Run(const CRunTable::SPlace& place, CProduction& first, itp::CScopeBase* scope)
    {
        try {
            if (place.step != CRunTable::kNone) {
                m_at = {&Production(place.production), place.step, scope};
                return Loop();
            }
            auto& head = static_cast<CProduction_LINK&>(first);
            // The start of a parse runs once, through the head's own run.
            if (head.GetIsStartRule()) {
                CProduction* none = nullptr;
                return head.RunNode(m_state, scope, m_execute, none);
            }
            SFrame& frame = Push(EFrame::Head, nullptr, CRunTable::kNone, head, scope);
            if (EnterHead(frame, head, place.production, scope)) return Loop();
            return EndHead(frame, CRunValue());
        } catch (...) {
            Unwind();
            throw;
        }
    }

private:
    enum class EFrame : uint8_t { Head, Call, Alt, Opt, Orep, Rep, Count, Cond, If };

    // Where the loop stands: a step of a production's table and the scope
    // its chain runs in.
    struct SAt {
        const CRunTable::SProduction* production = nullptr;
        int32_t step = CRunTable::kNone;
        itp::CScopeBase* scope = nullptr;
    };

    // A call or structure whose body runs: what it resumes with when the
    // body's chain ends. Frames are kept for reuse; `Clear` gives back what
    // one holds, in the order the node's own run gives it back.
    struct SFrame {
        EFrame kind = EFrame::Head;
        SAt at;  // the call's or structure's step, in the scope of its chain
        CProduction* node = nullptr;
        int32_t symbol = 0;
        uint32_t passes = 0;     // a counted repetition's passes so far
        bool condition = false;  // a WHILE's condition before the next pass
        // A call: the callee's head, its scope, whether it hears the events.
        CProduction_LINK* head = nullptr;
        itp::CScopeBase* calleeScope = nullptr;
        bool events = false;
        bool lookAhead = false;
        std::optional<CCallFrame> call;
        std::optional<steprun::CProductionLevel> level;
        // A structure: its pass mark and the body's block scope.
        std::optional<steprun::CPassMark> mark;
        std::optional<itp::CScopeBlock> block;

        // The body's scope: a block of its own when the body's code
        // declares names, as `steprun::CBodyScope` makes it.
        itp::CScopeBase* OpenBody(const CRunTable::SStep& body, itp::CScopeBase* scope)
        {
            if (scope && body.ownScope) return &block.emplace(scope);
            return scope;
        }
        void Clear()
        {
            block.reset();
            mark.reset();
            level.reset();
            call.reset();
        }
    };

    // ---- the loop ---------------------------------------------------------

    // Runs from `m_at` until the chain the run began with ends.
    CRunValue Loop()
    {
        CRunValue result;
        for (;;) {
            const CRunTable::SStep& step = m_at.production->steps[static_cast<size_t>(m_at.step)];
            CProduction& node = *const_cast<CProduction*>(step.node);
            bool goOn = false;
            {
                switch (step.kind) {
                case ENodeKind::T:
                    goOn = Terminal(static_cast<CProduction_T&>(node), step, result);
                    break;
                case ENodeKind::SEM:
                    goOn = Action(static_cast<CProduction_SEM&>(node), step, result);
                    break;
                case ENodeKind::BR:
                    goOn = Break(node, step, result);
                    break;
                case ENodeKind::ANY:
                    goOn = AnyToken(static_cast<CProduction_T&>(node), step, result);
                    break;
                case ENodeKind::SKIP:
                    goOn = Skip(static_cast<CProduction_T&>(node), step, result);
                    break;
                case ENodeKind::COUNT:
                    goOn = Count(node, step, result);
                    break;
                case ENodeKind::COND:
                    goOn = While(node, step, result);
                    break;
                case ENodeKind::IF:
                    goOn = If(static_cast<CProduction_IF&>(node), step, result);
                    break;
                case ENodeKind::NT:
                    goOn = step.production == CRunTable::kNone ? Delegate(node, step, result)
                                                               : Call(node, step, result);
                    break;
                case ENodeKind::ALT:
                    goOn = Alternatives(static_cast<CProduction_ALT&>(node), step, result);
                    break;
                case ENodeKind::OPT:
                    goOn = Option(node, step, result);
                    break;
                case ENodeKind::OREP:
                    goOn = OptionalRepetition(node, step, result);
                    break;
                case ENodeKind::REP:
                    goOn = Repetition(node, step, result);
                    break;
                default:
                    goOn = Delegate(node, step, result);
                    break;
                }
            }
            // A chain ended: the frame around it resumes, until the chain
            // the run began with ends.
            while (!goOn) {
                if (m_depth == 0) return result;
                goOn = Resume(*m_frames[m_depth - 1], result);
            }
        }
    }

    // The step through its node's own run; true when it handed over to the
    // next step.
    bool Delegate(CProduction& node, const CRunTable::SStep& step, CRunValue& result)
    {
        CProduction* next = nullptr;
        result = node.RunNode(m_state, m_at.scope, m_execute, next);
        return Next(step, next != nullptr);
    }

    // Goes on with the step after `step` when `handOver`; false (the chain
    // ends) otherwise.
    bool Next(const CRunTable::SStep& step, bool handOver)
    {
        if (!handOver || step.next == CRunTable::kNone) return false;
        // An observer hears of every action, so none is passed over while
        // rare events are due.
        m_at.step = m_quiet && !m_state.RareEventsDue() ? step.quietNext : step.next;
        return true;
    }

    // `steprun::Tail`: the next step, unless the value is a `return` or the
    // parse cannot go on.
    bool Tail(const SAt& at, const CRunValue& result)
    {
        m_at = at;
        const CRunTable::SStep& step = StepAt(at);
        return Next(step, !steprun::IsReturn(result) && m_state.CanContinue());
    }

    bool Resume(SFrame& frame, CRunValue& result)
    {
        switch (frame.kind) {
        case EFrame::Head:
            result = EndHead(frame, result);
            return false;
        case EFrame::Call:
            return EndCall(frame, result);
        case EFrame::Alt:
            return EndAlternative(frame, result);
        case EFrame::Opt:
            return EndOption(frame, result);
        case EFrame::Orep:
            return OptionalPassEnded(frame, result);
        case EFrame::Rep:
            return RepetitionPassEnded(frame, result);
        case EFrame::Count:
            return CountPassEnded(frame, result);
        case EFrame::Cond:
            return WhilePassEnded(frame, result);
        case EFrame::If:
            return EndIf(frame, result);
        }
        return false;
    }

    // ---- terminals ----------------------------------------------------------

    // `CProduction_T::RunNode` where no rare event is due, so that no
    // inclusion is pending: the same effects in the same order.
    bool Terminal(CProduction_T& node, const CRunTable::SStep& step, CRunValue& result)
    {
        m_active = kTraceT;
        TraceStep(kTraceT);
        itp::CScopeBase* scope = m_at.scope;
        result = Included(node, scope);
        steprun::Notify(m_state, &node, CStepObserver::kPass);
        if (!m_state.CanContinue()) return Done(false);
        if (m_state.AcceptIfExpected(step.symbol, step.breakSym, step.skipSym)) {
            node.ReportAccepted(m_state, scope, step.symbol, 0);
        } else if (m_state.IsLookAhead()) {
            result = steprun::LookAheadFailed(m_state, steprun::kLookAheadExpected);
            return Done(false);
        } else {
            CProduction::GenError(m_state, scope, steprun::kMsgTokenExpected, node.GetName(),
                                  node.GetParentLinkName());
        }
        node.ReportToken(m_state);
        if (step.runsAction && step.machine) step.machine->Execute(scope);
        SetScanner(step);
        node.GetNext(m_state, scope);
        if (step.function && !m_state.IsLookAhead()) {
            CCallFrame frame(m_state, step.machine);
            if (step.machine)
                result = CRunValue(step.function->Execute(frame.PushParameters(scope)));
            // A parse stopped by the function keeps its value; the frame
            // still drops the parameter scope.
            if (!m_state.CanContinue()) return Done(false);
            result = ExecuteReturn(step, scope, result);
            frame.PopParameters();
        }
        if (m_state.ProgressDue()) node.AskProgress(m_state);
        m_active = nullptr;
        if (!Next(step, m_state.CanContinue())) return false;
        result = CRunValue();  // the hand-over's value
        return true;
    }

    // ---- actions and breaks -------------------------------------------------

    // `CProduction_SEM::RunNode` where no rare event is due. With actions
    // off only the empty alternative's EPS is consumed: the step calls
    // nothing.
    bool Action(CProduction_SEM& node, const CRunTable::SStep& step, CRunValue& result)
    {
        m_active = kTraceSem;
        TraceStep(kTraceSem);
        steprun::Notify(m_state, &node, CStepObserver::kPass);
        // The empty alternative consumes the EPS token.
        if (step.emptyAlternative && m_state.CurrentId() == morva::kTokenEps) m_state.Accept(true);
        CMVMachine* machine = step.machine;
        if (!m_execute || !machine) {
            if (step.next == CRunTable::kNone) {
                result = CRunValue::Start();
                return Done(false);
            }
        } else {
            // The action's value matters only where it ends the chain: as
            // the chain's value or as a `return`.
            const itp::CVariable value = node.ExecuteAction(*machine, m_at.scope);
            if (step.next == CRunTable::kNone || value.GetRet() != 0) {
                result = CRunValue(value);
                return Done(false);
            }
        }
        // The step after waits with the action's machine; the compilation
        // set it there already, so it is written only when it differs or a
        // trace of the accessor is due.
        CProduction& next = *node.m_pNextSibling;
        if (next.m_pRtnMachine != machine || trace::kAccessor > TraceLevel)
            next.SetRtnMachine(machine);
        m_at.step = step.next;
        result = CRunValue();  // the hand-over's value
        return Done(true);
    }

    // `CProduction_BR::RunNode` where no rare event is due: a BREAK sets the
    // flag (which makes the rare events due), an EXIT ends the parse.
    bool Break(CProduction& node, const CRunTable::SStep& step, CRunValue& result)
    {
        m_active = kTraceBr;
        TraceStep(kTraceBr);
        result = CRunValue::Start();
        if (!step.exit) {
            m_state.SetBreak(true);
            steprun::Notify(m_state, &node, CStepObserver::kPass);
            return Done(false);
        }
        steprun::Notify(m_state, &node, CStepObserver::kPass);
        // Without plug-in UseExcept answers true; a look-ahead switched it off.
        if (m_state.GetUseExcept())
            throw morva::CMV_Exit(node.NameText(), step.exitOk, m_state.LastPosition(),
                                  m_state.Position(), m_state.ProductionNameText(),
                                  m_state.BranchNameText(), 0);
        m_state.SetExit();
        if (!step.exitOk && m_state.IsLookAhead()) {
            result = steprun::LookAheadFailed(m_state, 0);
        } else if (!step.exitOk && m_state.IsSubCall()) {
            // A sub-parse that script code started answers the failure
            // when its production ends (each call has a fresh state).
            m_state.SetExitFailed();
        }
        return Done(false);
    }

    // ---- ANY and SKIP ---------------------------------------------------------

    // `CProduction_ANY::RunNode` where no rare event is due: whatever token
    // is current is taken under the node's own name and number.
    bool AnyToken(CProduction_T& node, const CRunTable::SStep& step, CRunValue& result)
    {
        m_active = kTraceAny;
        TraceStep(kTraceAny);
        itp::CScopeBase* scope = m_at.scope;
        result = Included(node, scope);
        if (!m_state.CanContinue()) return Done(false);
        steprun::Notify(m_state, &node, CStepObserver::kPass);
        // The first and last numbers are equal: any current token is taken.
        m_state.AcceptIfExpected(morva::kTokenAny, step.breakSym, morva::kTokenAny);
        node.ReportAccepted(m_state, scope, step.symbol, 0);
        node.ReportToken(m_state);
        SetScanner(step);
        node.GetNext(m_state, scope);
        if (m_state.ProgressDue()) node.AskProgress(m_state);
        if (!Next(step, m_state.CanContinue())) return Done(false);
        result = CRunValue();  // the hand-over's value
        return Done(true);
    }

    // `CProduction_SKIP::RunNode` where no rare event is due: the skipped
    // text the step before read with its skip scanner is accepted.
    bool Skip(CProduction_T& node, const CRunTable::SStep& step, CRunValue& result)
    {
        m_active = kTraceSkip;
        TraceStep(kTraceSkip);
        itp::CScopeBase* scope = m_at.scope;
        Included(node, scope);
        steprun::Notify(m_state, &node, CStepObserver::kPass);
        if (m_state.AcceptSkip(step.skipSym)) {
            node.ReportAccepted(m_state, scope, step.symbol, kSkipFlag);
        } else if (m_state.IsLookAhead()) {
            result = steprun::LookAheadFailed(m_state, steprun::kLookAheadExpected);
            return Done(false);
        } else {
            CProduction::GenError(m_state, scope, kMsgSkipExpected, node.GetName(), "");
        }
        node.ReportToken(m_state);
        if (Next(step, m_state.CanContinue())) {
            result = CRunValue();  // the hand-over's value
            return Done(true);
        }
        result = CRunValue::Start();
        return Done(false);
    }

    // ---- counted repetitions and WHILE -------------------------------------

    // `CProduction_COUNT::RunNode` where no rare event is due: at most the
    // step's most passes, message 45 (in a look-ahead: code 8 and false)
    // when fewer than its least were made.
    bool Count(CProduction& node, const CRunTable::SStep& step, CRunValue& result)
    {
        m_active = kTraceCount;
        TraceStep(kTraceCount);
        itp::CScopeBase* scope = m_at.scope;
        result = Included(node, scope);
        if (!m_state.CanContinue()) return Done(false);
        // The first pass may also begin with a token that can only follow
        // the loop, so that the body reports it, unless no pass is required:
        // then such a token belongs to what follows.
        const int32_t symbol = TestToken(step, node, scope, step.minCount == 0 ? 1 : 0);
        steprun::Notify(m_state, &node, CStepObserver::kBegin);
        SFrame& frame = Push(EFrame::Count, m_at.production, m_at.step, node, scope);
        m_active = nullptr;
        frame.symbol = symbol;
        return CountPassOrEnd(frame, step, result);
    }

    // The next pass of a counted repetition, or its end.
    bool CountPassOrEnd(SFrame& frame, const CRunTable::SStep& step, CRunValue& result)
    {
        if (!m_state.TakeBreak() && m_state.CanContinue() && frame.passes < step.maxCount &&
            frame.symbol >= 1) {
            steprun::Notify(m_state, frame.node, CStepObserver::kPass);
            steprun::BeginBranch(m_state, frame.at.scope, *frame.node, steprun::kBranchCount);
            frame.mark.emplace(m_state);
            ++frame.passes;
            return EnterBody(frame, step);
        }
        return CountEnd(frame, step, result);
    }

    bool CountPassEnded(SFrame& frame, CRunValue& result)
    {
        const CRunTable::SStep& step = StepAt(frame.at);
        itp::CScopeBase* scope = frame.at.scope;
        if (steprun::IsReturn(result) || !m_state.CanContinue()) {
            frame.block.reset();
            return CountEnd(frame, step, result);
        }
        const bool broke = m_state.GetBreak();
        if (!broke) {
            result = Included(*frame.node, scope);
            if (!m_state.CanContinue()) return Leave(frame);
            frame.symbol = TestToken(step, *frame.node, scope, 1);
        }
        steprun::EndBranch(m_state, scope);
        frame.block.reset();
        // Without upper bound a pass that consumed nothing would be
        // repeated for ever.
        if (step.maxCount == CProduction_COUNT::kNoMaximum && !broke &&
            frame.mark->Unchanged(m_state))
            return CountEnd(frame, step, result);
        return CountPassOrEnd(frame, step, result);
    }

    bool CountEnd(SFrame& frame, const CRunTable::SStep& step, CRunValue& result)
    {
        if (frame.passes < step.minCount) {
            if (m_state.IsLookAhead()) {
                result = steprun::LookAheadFailed(m_state, steprun::kLookAheadUnexpected);
                return Leave(frame);
            }
            CProduction::GenError(m_state, frame.at.scope, kMsgTooFewPasses,
                                  steprun::NumberText(frame.passes + 1), frame.node->GetName());
        }
        steprun::Notify(m_state, frame.node, CStepObserver::kEnd);
        const SAt at = frame.at;
        Pop();
        return Tail(at, result);
    }

    // `CProduction_COND::RunNode` where no rare event is due: before every
    // pass the condition and the current token decide.
    bool While(CProduction& node, const CRunTable::SStep& step, CRunValue& result)
    {
        m_active = kTraceCond;
        TraceStep(kTraceCond);
        itp::CScopeBase* scope = m_at.scope;
        result = Included(node, scope);
        if (!m_state.CanContinue()) return Done(false);
        steprun::Notify(m_state, &node, CStepObserver::kBegin);
        SFrame& frame = Push(EFrame::Cond, m_at.production, m_at.step, node, scope);
        m_active = nullptr;
        WhileTest(frame, step, true);
        return WhilePassOrEnd(frame, step, result);
    }

    // The condition, then the token; before the first pass a true condition
    // before a token that cannot begin the body is message 119.
    void WhileTest(SFrame& frame, const CRunTable::SStep& step, bool first)
    {
        itp::CScopeBase* scope = frame.at.scope;
        frame.condition = steprun::EvaluateCondition(m_state, step.machine, scope);
        int32_t token = 0;
        frame.symbol = TestToken(step, *frame.node, scope, 1, token);
        if (!first || frame.symbol != 0 || token <= 0 || !frame.condition) return;
        const morva::symbol<char>* record = m_state.CurrentSymbol();
        CProduction::GenError(m_state, scope, kMsgCannotStart, frame.node->GetName(),
                              record && record->name ? std::string(record->name) + " " : "");
    }

    bool WhilePassOrEnd(SFrame& frame, const CRunTable::SStep& step, CRunValue& result)
    {
        if (!m_state.TakeBreak() && m_state.CanContinue() && frame.condition && frame.symbol >= 1) {
            // A body that reads nothing never reaches a token's progress
            // question: the passes ask the host themselves.
            if (!m_state.Run().CountPass()) throw CUserAbort();
            steprun::Notify(m_state, frame.node, CStepObserver::kPass);
            steprun::BeginBranch(m_state, frame.at.scope, *frame.node, steprun::kBranchCond);
            return EnterBody(frame, step);
        }
        steprun::Notify(m_state, frame.node, CStepObserver::kEnd);
        const SAt at = frame.at;
        Pop();
        return Tail(at, result);
    }

    bool WhilePassEnded(SFrame& frame, CRunValue& result)
    {
        const CRunTable::SStep& step = StepAt(frame.at);
        itp::CScopeBase* scope = frame.at.scope;
        if (steprun::IsReturn(result) || !m_state.CanContinue()) {
            frame.block.reset();
            steprun::Notify(m_state, frame.node, CStepObserver::kEnd);
            const SAt at = frame.at;
            Pop();
            return Tail(at, result);
        }
        if (!m_state.GetBreak()) {
            result = Included(*frame.node, scope);
            if (!m_state.CanContinue()) return Leave(frame);
            WhileTest(frame, step, false);
        }
        steprun::EndBranch(m_state, scope);
        frame.block.reset();
        return WhilePassOrEnd(frame, step, result);
    }

    // ---- IF ------------------------------------------------------------------

    // `CProduction_IF::RunNode`: the IF branch when the token can begin it
    // and the condition holds, else the ELSE branch when the token can begin
    // that, else the step is passed over or message 37 tells which part
    // failed. A pending BREAK is taken and the branches are skipped.
    bool If(CProduction_IF& node, const CRunTable::SStep& step, CRunValue& result)
    {
        m_active = kTraceIf;
        TraceStep(kTraceIf);
        itp::CScopeBase* scope = m_at.scope;
        result = Included(node, scope);
        if (!m_state.CanContinue()) return Done(false);
        if (!m_state.TakeBreak()) {
            steprun::Notify(
                m_state, &node,
                step.next != CRunTable::kNone ? CStepObserver::kBegin : CStepObserver::kPass);
            m_state.SetBranchName(node.NameText());
            if (step.body == CRunTable::kNone) throw CWhatErrorInternal("IF branch without step");
            const CRunTable::SStep& ifBranch = StepOf(step.body);
            int32_t token = node.GetNext(m_state, scope);
            int32_t symbol = BranchSymbol(ifBranch, token, node.GetNext(m_state, node.m_pScope));
            int condition = -1;
            bool fits = false;
            if (symbol >= 1 || ifBranch.nullable) {
                fits = true;
                if (trace::kQuery > TraceLevel)
                    TraceEnter("CProduction::AssertMachine", "", trace::kQuery);
                if (!step.machine) throw CWhatErrorInternal("m_pMachine == NULL");
                condition = steprun::EvaluateCondition(m_state, step.machine, scope) ? 1 : 0;
            }
            const CRunTable::SStep* branch = nullptr;
            int32_t body = CRunTable::kNone;
            if (condition == 1) {
                branch = &ifBranch;
                body = step.body;
            } else if (step.elseBody != CRunTable::kNone) {
                const CRunTable::SStep& elseBranch = StepOf(step.elseBody);
                token = node.GetNext(m_state, scope);
                symbol = BranchSymbol(elseBranch, token, node.GetNext(m_state, node.m_pScope));
                if (symbol >= 1 || elseBranch.nullable) {
                    branch = &elseBranch;
                    body = step.elseBody;
                } else if (step.nullable) {
                    // passed over
                } else if (m_state.IsLookAhead()) {
                    result = steprun::LookAheadFailed(m_state, steprun::kLookAheadExpected);
                    return Done(false);
                } else {
                    node.GenNotAcceptedError(m_state, scope, condition, fits, 0);
                }
            }
            if (branch && m_state.CanContinue()) {
                SFrame& frame = Push(EFrame::If, m_at.production, m_at.step, node, scope);
                m_active = nullptr;
                m_at = {m_at.production, body, frame.OpenBody(*branch, scope)};
                return true;
            }
        }
        m_active = nullptr;
        return IfTail(step, node, result);
    }

    bool EndIf(SFrame& frame, CRunValue& result)
    {
        const SAt at = frame.at;
        CProduction& node = *frame.node;
        Pop();
        m_at = at;
        return IfTail(StepAt(at), node, result);
    }

    // After the branch or without one. A BREAK in the chosen branch leaves
    // its loop from here, as it does from an alternative: the flag stays set
    // for the loop, and the tokens after the loop come next, not the step
    // after the IF.
    bool IfTail(const CRunTable::SStep& step, CProduction& node, CRunValue& result)
    {
        if (step.next == CRunTable::kNone || m_state.GetBreak() || steprun::IsReturn(result) ||
            !m_state.CanContinue())
            return false;
        steprun::Notify(m_state, &node, CStepObserver::kEnd);
        result = CRunValue();  // the hand-over's value
        return Next(step, true);
    }

    // A structure's chain ends with the structure, its value the answer.
    bool Leave(SFrame& frame)
    {
        const SAt at = frame.at;
        Pop();
        m_at = at;
        return false;
    }

    // ---- calls --------------------------------------------------------------

    bool Call(CProduction& call, const CRunTable::SStep& step, CRunValue& result)
    {
        m_active = kTraceNT;
        TraceStep(kTraceNT);
        result = Included(call, m_at.scope);
        steprun::Notify(m_state, &call, CStepObserver::kBegin);
        if (!m_state.CanContinue()) {
            steprun::Notify(m_state, &call, CStepObserver::kEnd);
            m_active = nullptr;
            return false;
        }
        if (step.emptyAlternative && m_state.CurrentId() == morva::kTokenEps) m_state.Accept(true);
        SFrame& frame = Push(EFrame::Call, m_at.production, m_at.step, call, m_at.scope);
        m_active = nullptr;
        frame.call.emplace(m_state, step.machine);
        frame.call->EnterRule(step.nextScanner, step.atRuleEnd ? 1 : 0, step.skipScanner);
        frame.lookAhead = m_state.IsLookAhead();
        itp::CScopeBase* scope = m_at.scope;
        if (!frame.lookAhead) {
            // A look-ahead only asks whether the production matches: no
            // argument is evaluated, the callee runs in the caller's scope.
            itp::CScopeBase* parameters = CalleeScope(step, *frame.call, m_at.scope);
            if (parameters) scope = parameters;
        }
        const CRunTable::SProduction& callee = Production(step.production);
        auto& head = *const_cast<CProduction_LINK*>(callee.head);
        if (callee.startRule) {
            CProduction* none = nullptr;
            result = head.RunNode(m_state, scope, m_execute, none);
            return EndCall(frame, result);
        }
        if (EnterHead(frame, head, step.production, scope)) return true;
        result = CRunValue();
        return EndCall(frame, result);
    }

    // The callee's head begins: false when its level is refused (the run
    // goes on at the call's end with no value).
    bool EnterHead(SFrame& frame, CProduction_LINK& head, int32_t production,
                   itp::CScopeBase* scope)
    {
        TraceStep(kTraceLink);
        frame.head = &head;
        frame.calleeScope = scope;
        m_state.SetProductionName(head.NameText());
        frame.events = !m_state.IsSubCall();
        frame.level.emplace(m_state, &m_stackWatch);
        if (!frame.level->Entered()) {
            frame.level.reset();
            frame.head = nullptr;
            return false;
        }
        if (Production(production).steps.empty())
            throw CWhatErrorInternal("production without rule: " + head.GetName());
        if (frame.events) steprun::EnterEvents(m_state, scope, head);
        steprun::Notify(m_state, &head, CStepObserver::kBegin);
        m_at = {&Production(production), 0, scope};
        return true;
    }

    // The callee's chain ended: the head's end.
    void LeaveHead(SFrame& frame)
    {
        if (!frame.head) return;
        steprun::Notify(m_state, frame.head, CStepObserver::kEnd);
        if (frame.events) steprun::ExitEvents(m_state, frame.calleeScope);
        frame.level.reset();
        frame.head = nullptr;
    }

    CRunValue EndHead(SFrame& frame, CRunValue result)
    {
        LeaveHead(frame);
        Pop();
        return result;
    }

    bool EndCall(SFrame& frame, CRunValue& result)
    {
        LeaveHead(frame);
        CProduction& call = *frame.node;
        const SAt at = frame.at;
        if (!frame.lookAhead) {
            // The called production's value goes to the action waiting
            // before the call; without one the call has no value of its own.
            result =
                m_state.CanContinue() ? ExecuteReturn(StepAt(at), at.scope, result) : CRunValue();
        }
        frame.call->LeaveRule();
        steprun::Notify(m_state, &call, CStepObserver::kEnd);
        if (!frame.lookAhead) frame.call->PopParameters();
        Pop();
        m_at = at;
        // A `return` in the callee ended the callee only: the chain goes on.
        return Next(StepAt(at), m_state.CanContinue());
    }

    // ---- alternatives -------------------------------------------------------

    bool Alternatives(CProduction_ALT& node, const CRunTable::SStep& step, CRunValue& result)
    {
        m_active = kTraceAlt;
        TraceStep(kTraceAlt);
        itp::CScopeBase* scope = m_at.scope;
        result = Included(node, scope);
        if (!m_state.CanContinue()) return Done(false);
        int32_t token = 0;
        int32_t symbol = TestToken(step, node, scope, 1, token);
        if (token == -1 && m_state.IsLookAhead()) {
            result = steprun::LookAheadFailed(m_state, 0);
            return Done(false);
        }
        int32_t alternative = Choice(step, symbol);
        bool unexpected = false;
        if (alternative == CRunTable::kNone) {
            const int32_t any = Choice(step, morva::kTokenAny);
            if (node.GetNext(m_state, node.m_pScope) > 0 && any != CRunTable::kNone) {
                alternative = any;
            } else if (!step.genError) {
                alternative = Choice(step, morva::kTokenEps);
                if (alternative == CRunTable::kNone) {
                    // No alternative fits and one may be empty: the node is passed over.
                    if (step.next != CRunTable::kNone) return Done(Next(step, true));
                    result = CRunValue::Start();
                    return Done(false);
                }
            } else {
                unexpected = true;
            }
        } else if (symbol == morva::kTokenEps) {
            m_state.Accept(true);
            symbol = node.GetNext(m_state, scope);
            // The token after EPS may begin no alternative: that is the
            // parse's fault, not a broken table.
            alternative = Choice(step, symbol);
            unexpected = alternative == CRunTable::kNone;
        }
        if (unexpected) {
            if (m_state.IsLookAhead()) {
                result = steprun::LookAheadFailed(m_state, steprun::kLookAheadUnexpected);
                return Done(false);
            }
            CProduction::GenError(m_state, scope, steprun::kMsgUnexpectedSymbol, node.GetName(),
                                  "");
        }
        if (m_state.CanContinue()) {
            steprun::Notify(
                m_state, &node,
                step.next != CRunTable::kNone ? CStepObserver::kBegin : CStepObserver::kPass);
            if (alternative == CRunTable::kNone)
                throw CWhatErrorInternal("m_mTokenAlts[iSym] == NULL");
            SFrame& frame = Push(EFrame::Alt, m_at.production, m_at.step, node, scope);
            m_active = nullptr;
            itp::CScopeBase* body = frame.OpenBody(StepOf(alternative), scope);
            m_at = {m_at.production, alternative, body};
            return true;
        }
        return Done(AlternativesTail(step, result));
    }

    // The step the decision of `token` begins, `kNone` for none: the
    // dense row, else (a token number beyond it) the decisions.
    static int32_t Choice(const CRunTable::SStep& step, int32_t token)
    {
        if (token >= 0 && static_cast<size_t>(token) < step.row.size())
            return step.row[static_cast<size_t>(token)];
        if (token <= CRunTable::kDenseRowTokens) return CRunTable::kNone;
        for (const auto& decision : step.decisions)
            if (decision.first == token) return decision.second;
        return CRunTable::kNone;
    }

    // The alternatives node after its alternative or without one.
    bool AlternativesTail(const CRunTable::SStep& step, CRunValue& result)
    {
        // A stopped parse steps no further node, also behind an alternatives node.
        if (step.next != CRunTable::kNone && m_state.CanContinue()) return Next(step, true);
        if (m_state.CanContinue()) return false;
        if (m_state.IsStopped()) {
            result = m_state.IsLookAhead() ? steprun::LookAheadFailed(m_state, 0) : CRunValue();
        }
        return false;
    }

    bool EndAlternative(SFrame& frame, CRunValue& result)
    {
        const SAt at = frame.at;
        const CRunTable::SStep& step = StepAt(at);
        if (step.next != CRunTable::kNone)
            steprun::Notify(m_state, frame.node, CStepObserver::kEnd);
        const bool ends = m_state.GetBreak() || steprun::IsReturn(result) || !m_state.CanContinue();
        Pop();
        m_at = at;
        if (ends) return false;
        return AlternativesTail(step, result);
    }

    // ---- loops and options --------------------------------------------------

    bool Option(CProduction& node, const CRunTable::SStep& step, CRunValue& result)
    {
        m_active = kTraceOpt;
        TraceStep(kTraceOpt);
        itp::CScopeBase* scope = m_at.scope;
        result = Included(node, scope);
        const int32_t symbol = TestToken(step, node, scope, 1);
        steprun::Notify(m_state, &node, CStepObserver::kBegin);
        // A break flag set when the option begins is taken, and the body skipped.
        if (!m_state.TakeBreak() && m_state.CanContinue() && symbol >= 1) {
            steprun::BeginBranch(m_state, scope, node, steprun::kBranchOpt);
            SFrame& frame = Push(EFrame::Opt, m_at.production, m_at.step, node, scope);
            m_active = nullptr;
            return EnterBody(frame, step);
        }
        steprun::Notify(m_state, &node, CStepObserver::kEnd);
        m_active = nullptr;
        // A BREAK in the body leaves the enclosing loop from here: the flag
        // stays set for the loop, and the next sibling is not stepped.
        if (m_state.GetBreak()) return false;
        return Tail(m_at, result);
    }

    bool EndOption(SFrame& frame, CRunValue& result)
    {
        const SAt at = frame.at;
        steprun::EndBranch(m_state, at.scope);
        frame.block.reset();
        steprun::Notify(m_state, frame.node, CStepObserver::kEnd);
        Pop();
        m_at = at;
        if (m_state.GetBreak()) return false;
        return Tail(at, result);
    }

    bool OptionalRepetition(CProduction& node, const CRunTable::SStep& step, CRunValue& result)
    {
        m_active = kTraceOrep;
        TraceStep(kTraceOrep);
        itp::CScopeBase* scope = m_at.scope;
        result = Included(node, scope);
        const int32_t symbol = TestToken(step, node, scope, 1);
        steprun::Notify(m_state, &node, CStepObserver::kBegin);
        if (!m_state.TakeBreak() && m_state.CanContinue() && symbol >= 1) {
            SFrame& frame = Push(EFrame::Orep, m_at.production, m_at.step, node, scope);
            m_active = nullptr;
            frame.symbol = symbol;
            return LoopPass(frame, step, steprun::kBranchOrep);
        }
        steprun::Notify(m_state, &node, CStepObserver::kEnd);
        m_active = nullptr;
        return Tail(m_at, result);
    }

    // A pass of a `*` or `+` loop (`kind`: its branch kind) begins.
    bool LoopPass(SFrame& frame, const CRunTable::SStep& step, int32_t kind)
    {
        steprun::Notify(m_state, frame.node, CStepObserver::kPass);
        steprun::BeginBranch(m_state, frame.at.scope, *frame.node, kind);
        frame.mark.emplace(m_state);
        return EnterBody(frame, step);
    }

    bool OptionalPassEnded(SFrame& frame, CRunValue& result)
    {
        const CRunTable::SStep& step = StepAt(frame.at);
        itp::CScopeBase* scope = frame.at.scope;
        bool more = false;
        if (!steprun::IsReturn(result) && m_state.CanContinue()) {
            const bool broke = m_state.GetBreak();
            if (!broke) {
                result = Included(*frame.node, scope);
                frame.symbol = TestToken(step, *frame.node, scope, 1);
            }
            steprun::EndBranch(m_state, scope);
            // A pass that consumed nothing would be repeated for ever; a
            // BREAK is taken by the loop's test.
            more = (broke || !frame.mark->Unchanged(m_state)) && !m_state.TakeBreak() &&
                   m_state.CanContinue() && frame.symbol >= 1;
        }
        frame.block.reset();
        if (more) return LoopPass(frame, step, steprun::kBranchOrep);
        steprun::Notify(m_state, frame.node, CStepObserver::kEnd);
        const SAt at = frame.at;
        Pop();
        return Tail(at, result);
    }

    bool Repetition(CProduction& node, const CRunTable::SStep& step, CRunValue& result)
    {
        m_active = kTraceRep;
        TraceStep(kTraceRep);
        itp::CScopeBase* scope = m_at.scope;
        result = Included(node, scope);
        m_state.SetBranchName(node.NameText());
        steprun::Notify(m_state, &node, CStepObserver::kBegin);
        m_active = nullptr;
        if (m_state.TakeBreak() || !m_state.CanContinue()) return false;
        SFrame& frame = Push(EFrame::Rep, m_at.production, m_at.step, node, scope);
        return LoopPass(frame, step, steprun::kBranchRep);
    }

    bool RepetitionPassEnded(SFrame& frame, CRunValue& result)
    {
        const CRunTable::SStep& step = StepAt(frame.at);
        itp::CScopeBase* scope = frame.at.scope;
        bool more = false;
        if (!steprun::IsReturn(result) && m_state.CanContinue()) {
            if (!m_state.GetBreak()) {
                result = Included(*frame.node, scope);
                if (!m_state.CanContinue()) {
                    // Stopped by an inclusion: the repetition ends without its end.
                    const SAt at = frame.at;
                    Pop();
                    m_at = at;
                    return false;
                }
                frame.symbol = TestToken(step, *frame.node, scope, 1);
            }
            steprun::EndBranch(m_state, scope);
            // A pass that consumed nothing would be repeated for ever.
            more = !m_state.TakeBreak() && m_state.CanContinue() && frame.symbol >= 1 &&
                   !frame.mark->Unchanged(m_state);
        }
        frame.block.reset();
        if (more) return LoopPass(frame, step, steprun::kBranchRep);
        steprun::Notify(m_state, frame.node, CStepObserver::kEnd);
        const SAt at = frame.at;
        Pop();
        return Tail(at, result);
    }

    // A structure's body begins, in a block scope of its own where its code
    // declares names.
    bool EnterBody(SFrame& frame, const CRunTable::SStep& step)
    {
        if (step.body == CRunTable::kNone) throw CWhatErrorInternal("structure without body");
        itp::CScopeBase* scope = frame.OpenBody(StepOf(step.body), frame.at.scope);
        m_at = {frame.at.production, step.body, scope};
        return true;
    }

    // ---- frames -------------------------------------------------------------

    SFrame& Push(EFrame kind, const CRunTable::SProduction* production, int32_t step,
                 CProduction& node, itp::CScopeBase* scope)
    {
        if (m_depth == m_frames.size()) m_frames.push_back(std::make_unique<SFrame>());
        SFrame& frame = *m_frames[m_depth++];
        frame.kind = kind;
        frame.at = {production, step, scope};
        frame.node = &node;
        frame.symbol = 0;
        frame.passes = 0;
        frame.condition = false;
        frame.head = nullptr;
        frame.calleeScope = nullptr;
        frame.events = false;
        frame.lookAhead = false;
        return frame;
    }

    void Pop() { m_frames[--m_depth]->Clear(); }

    // An error leaves every frame innermost first, with the error line each
    // node's own run writes as the error passes it.
    void Unwind() noexcept
    {
        try {
            const std::string what = ErrorText();
            if (m_active) LogError(m_active, "", what);
            while (m_depth > 0) {
                SFrame& frame = *m_frames[m_depth - 1];
                frame.block.reset();
                frame.mark.reset();
                const bool inHead = frame.head != nullptr;
                frame.level.reset();
                if (inHead) LogError(kTraceLink, "", what);
                frame.call.reset();
                if (const char* name = FrameName(frame.kind)) LogError(name, "", what);
                --m_depth;
            }
        } catch (...) {
            m_depth = 0;
        }
    }

    static const char* FrameName(EFrame kind)
    {
        switch (kind) {
        case EFrame::Head:
            return nullptr;
        case EFrame::Call:
            return kTraceNT;
        case EFrame::Alt:
            return kTraceAlt;
        case EFrame::Opt:
            return kTraceOpt;
        case EFrame::Orep:
            return kTraceOrep;
        case EFrame::Rep:
            return kTraceRep;
        case EFrame::Count:
            return kTraceCount;
        case EFrame::Cond:
            return kTraceCond;
        case EFrame::If:
            return kTraceIf;
        }
        return nullptr;
    }

    static std::string ErrorText()
    {
        try {
            throw;
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return UnknownErrorText();
        }
    }

    // ---- small helpers ------------------------------------------------------

    // `node.SetScanner(m_state, skip)`: the scanners that read the token
    // and the skipped text after the step, with the trace lines of the
    // node's methods.
    void SetScanner(const CRunTable::SStep& step)
    {
        if (trace::kQuery > TraceLevel) TraceEnter("CProduction::SetScanner", "", trace::kQuery);
        if (trace::kMethod > TraceLevel) TraceEnter("CProduction::IsAtRuleEnd", "", trace::kMethod);
        m_state.SetScanner(step.nextScanner, step.atRuleEnd ? 1 : 0, step.skipScanner);
    }

    // `node.TestNotConsumedSym` on the step's sets and symbols: the token
    // when it may begin the step (in its FIRST set, or with `firstSetOnly`
    // 0 its second one, or its break or skip symbol), else the break symbol
    // or 0; -1 once the parse stopped.
    int32_t TestSymbol(const CRunTable::SStep& step, int32_t token, int firstSetOnly)
    {
        if (trace::kQuery > TraceLevel)
            TraceEnter("CProduction::TestNotConsumedSym", "", trace::kQuery);
        if (m_state.IsStopped()) return -1;
        const bool inFirst = token >= 0 && (InSet(step.firstSet, token) ||
                                            (firstSetOnly == 0 && InSet(step.secondSet, token)));
        if (token == step.skipSym || token == step.breakSym ||
            (token == morva::kTokenAny && step.skipSym > 0) || inFirst)
            return token;
        return step.breakSym == CRunTable::kNone ? 0 : step.breakSym;
    }

    bool InSet(int32_t set, int32_t token) const
    {
        return set != CRunTable::kNone && m_table.Set(set).Contains(token);
    }

    // `steprun::TestToken` on the step: the structure's name becomes the
    // state's branch name, the current token is read (into `token`) and
    // tested.
    int32_t TestToken(const CRunTable::SStep& step, CProduction& node, itp::CScopeBase* scope,
                      int firstSetOnly, int32_t& token)
    {
        m_state.SetBranchName(node.NameText());
        token = node.GetNext(m_state, scope);
        return TestSymbol(step, token, firstSetOnly);
    }
    int32_t TestToken(const CRunTable::SStep& step, CProduction& node, itp::CScopeBase* scope,
                      int firstSetOnly)
    {
        int32_t token = 0;
        return TestToken(step, node, scope, firstSetOnly, token);
    }

    // `steprun::BranchSymbol` on an IF branch's first step.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): token, then recognised token
    int32_t BranchSymbol(const CRunTable::SStep& branch, int32_t token, int32_t recognised)
    {
        int32_t symbol = TestSymbol(branch, token, 0);
        if (symbol < 1 && recognised > 0 && InSet(branch.firstSet, morva::kTokenAny))
            symbol = morva::kTokenAny;
        return symbol;
    }

    // `steprun::ExecuteReturn` with the machine of the action the step's
    // value goes to.
    static CRunValue ExecuteReturn(const CRunTable::SStep& step, itp::CScopeBase* scope,
                                   const CRunValue& value)
    {
        if (step.returnMachine && scope) {
            return Traced("CProduction::ExecuteReturn", trace::kMethod, [&] {
                return CRunValue(step.returnMachine->ExecuteReturn(scope, value.Variable()));
            });
        }
        if (trace::kMethod > TraceLevel)
            TraceEnter("CProduction::ExecuteReturn", "", trace::kMethod);
        return CRunValue();
    }

    // `CProduction_NT::CalleeScope`: the class scope where the call binds
    // nothing and the callee declares nothing, else a new parameter scope.
    static itp::CScopeBase* CalleeScope(const CRunTable::SStep& step, CCallFrame& frame,
                                        itp::CScopeBase* scope)
    {
        if (step.bindsNothing) {
            if (itp::CScopeBase* classScope = CMVMachine::StaticGetClassScope()) return classScope;
        }
        return frame.PushParameters(scope);
    }

    // `steprun::Included`, the common case (no rare event due, so no
    // inclusion pending) answered without a call.
    [[gnu::always_inline]] CRunValue Included(CProduction& node, itp::CScopeBase* scope)
    {
        if (m_state.RareEventsDue() && m_state.GetPendingInclusion() != 0)
            return steprun::Included(node, m_state, scope, m_execute);
        if (trace::kQuery > TraceLevel)
            TraceEnter("CProduction::CheckInclusion", "", trace::kQuery);
        return CRunValue::Start();
    }

    bool Done(bool goOn)
    {
        m_active = nullptr;
        return goOn;
    }

    const CRunTable::SProduction& Production(int32_t production) const
    {
        return m_table.Productions()[static_cast<size_t>(production)];
    }
    const CRunTable::SStep& StepAt(const SAt& at) const
    {
        return at.production->steps[static_cast<size_t>(at.step)];
    }
    const CRunTable::SStep& StepOf(int32_t step) const
    {
        return m_at.production->steps[static_cast<size_t>(step)];
    }

    const CRunTable& m_table;
    CMVStepState& m_state;
    const bool m_execute;
    const bool m_quiet;             // actions that only hand over are passed over
    utl::CStackWatch m_stackWatch;  // the stack of the run's thread, for the nesting limit
    SAt m_at;
    std::vector<std::unique_ptr<SFrame>> m_frames;
    std::size_t m_depth = 0;
    const char* m_active = nullptr;  // a node whose step runs outside a frame
};

namespace steprun {

CRunValue TableRun(CProduction& first, CMVStepState& state, itp::CScopeBase* scope, bool execute)
{
    const CRunTable* table = state.Run().table;
    const CRunTable::SPlace* place = table ? table->PlaceOf(&first) : nullptr;
    if (!place) return RunLoop(first, state, scope, execute);
    return CTableRun(*table, state, execute).Run(*place, first, scope);
}

}  // namespace steprun
