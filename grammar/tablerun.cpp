// The run of a compiled project from its run tables (grammar/runtable.h):
// one loop over steps with an explicit stack of frames, so that calls and
// structures nest on the heap, under the productions' nesting limit, and a
// deeply nested input takes no C++ stack of its own.
//
// What a step of each kind does:
// - T: accepts the expected token (or records "expected"), reports it, runs
//   its action, reads the next token, runs the token's member function and
//   asks the progress question; then the next step. ANY takes whatever
//   token is current; SKIP accepts the text the step before skipped.
// - SEM: runs its code; its value ends the chain when it is a `return` or the
//   last step, else the next step waits with the action's machine. A run
//   without actions passes over the actions that would only hand over
//   (`quietNext`, and `quietStart` at a production's beginning), and ends a
//   token step's chain with it where only actions follow, unless an
//   observer or the step trace would hear of them.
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
// - INCL: enters the included rule without scanners, binds its arguments,
//   runs the included head as a call does, hands the value to a waiting
//   action and ends the chain (an inclusion never hands over).
// - A pending inclusion interrupts the step (or a loop's pass end) that
//   checks for it: every pending inclusion runs in turn, then the scanners
//   in force before them come back, the token after them is read and the
//   interrupted work goes on with the last inclusion's value.
// - A call of a production outside the run tables, or a chain no table
//   holds, runs from a table the run makes for it at its first use.
// - The start of a parse (its document functions and events around the
//   start production) runs once per parse, its body again through the loop.
// The rare events (an observer, a pending inclusion, a BREAK, a stop, a
// progress object that hears every question) are served by every step
// here, so that a run with them nests in the frames as a run without them
// does.
// The loop reads what a step does from the step: its token, break and skip
// symbols, token sets, scanners, code, callee and counts. A step's node
// names it in messages and events, is handed to an observer, serves a
// pending inclusion, and holds the scope the single-step forms left there.
// A thrown error leaves every frame as the nodes'
// own runs leave theirs (rules left, scopes popped, nesting counted down, an
// error line per node), innermost first.
// Ownership: the tables, nodes, parse state and scopes are borrowed; the
// frames and their block scopes are the run's.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/progress.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/callframe.h"
#include "grammar/inclusiontable.h"
#include "grammar/nodescanner.h"
#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/production_br.h"
#include "grammar/production_if.h"
#include "grammar/production_incl.h"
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
#include "interpreter/mv_mverror.h"
#include "interpreter/scopes.h"
#include "runtime/message.h"
#include "runtime/pstate.h"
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
constexpr char kTraceIncl[] = "CProduction_INCL::Step";
constexpr char kTracePlain[] = "CProduction::Step";
constexpr char kTraceCheckInclusion[] = "CProduction::CheckInclusion";
constexpr int kMsgSkipExpected = 59;  // "expected text to skip in "%s""
constexpr int32_t kSkipFlag = 1;      // the host learns that a skip node accepted
constexpr int kMsgTooFewPasses = 45;  // "In the %s. loop no token was found, ..."
constexpr uint8_t kCodeStandstill = morva::Code(morva::EStateCode::NoProgress);
constexpr int kMsgStandstill = 50;  // the standstill's message, as the nodes raise it
constexpr uint8_t kInclusionRule = morva::Code(morva::ERuleEnd::InclusionStart);

void TraceStep(const char* name)
{
    if (trace::kStep > TraceLevel) TraceEnter(name, "", trace::kStep);
}

}  // namespace

class CTableRun {
public:
    // `table`: the run's tables, null when the run has none (every chain
    // then runs from a table made for it).
    CTableRun(const CRunTable* table, CMVStepState& state, bool execute)
        : m_table(table),
          m_state(state),
          m_execute(execute),
          // Without actions (not executed, or compiled without code) and
          // without the trace lines of an action's step, the actions that
          // only hand over are passed over.
          m_quiet((!execute || (table && !table->ActionCode())) && !(trace::kStep > TraceLevel) &&
                  !(trace::kAccessor > TraceLevel)),
          m_lookAhead(state.IsLookAhead()),
          m_subCall(state.IsSubCall())
    {
        m_stackWatch.Learn();
    }

    // The chain that begins at `first`, or the production whose head
    // `first` is, in `scope`.
    CRunValue Run(CProduction& first, itp::CScopeBase* scope)
    {
        // Every step runs a bounded number of small frames below this one
        // (the loop does not nest), so with the production and rule
        // nestings' reserves and a margin left here the stack cannot refuse
        // a level or a rule below.
        m_stackRoomy =
            m_stackWatch.BytesLeft() >=
            std::max(steprun::kProductionNesting.stackReserve, morva::kRuleNesting.stackReserve) +
                kStepFrames;
        try {
            const CRunTable::SPlace* place = m_table ? m_table->PlaceOf(&first) : nullptr;
            if (place && place->step != CRunTable::kNone) {
                m_at = {m_table, &Production(*m_table, place->production), place->step, scope};
                return Loop();
            }
            CRunValue result;
            if (first.GetType() == ENodeKind::Link) {
                m_at = {nullptr, nullptr, CRunTable::kNone, scope};
                if (Head(static_cast<CProduction_LINK&>(first), result)) return Loop();
                return result;
            }
            if (first.IsInclusion()) {
                // An inclusion the check of a parse's start found pending.
                m_at = {nullptr, nullptr, CRunTable::kNone, scope};
                m_active = kTraceIncl;
                TraceStep(kTraceIncl);
                if (trace::kQuery > TraceLevel) TraceEnter(kTraceCheckInclusion, "", trace::kQuery);
                result = CRunValue::Start();
                if (Inclusion(static_cast<CProduction_NT&>(first), scope, false, result))
                    return Loop();
                m_active = nullptr;
                return result;
            }
            const CRunTable& chain = Extra(CRunTable::BuildChain(first));
            m_at = {&chain, &chain.Productions().front(), 0, scope};
            return Loop();
        } catch (...) {
            Unwind();
            throw;
        }
    }

private:
    enum class EFrame : uint8_t {
        Head,
        Call,
        Alt,
        Opt,
        Orep,
        Rep,
        Count,
        Cond,
        If,
        Incl,     // an inclusion's call of its production
        Pending,  // the pending inclusions a step or a pass end checked for
    };

    // What goes on after the pending inclusions: the step that checked for
    // them runs again, or the pass end of the loop frame below.
    enum class EResume : uint8_t { Step, PassEnd };

    // Where the loop stands: a step of a production's table and the scope
    // its chain runs in.
    struct SAt {
        const CRunTable* table = nullptr;
        const CRunTable::SProduction* production = nullptr;
        int32_t step = CRunTable::kNone;
        itp::CScopeBase* scope = nullptr;
    };

    // A call or structure whose body runs: what it resumes with when the
    // body's chain ends. Frames are kept for reuse; `Clear` gives back what
    // one holds, in the order the node's own run gives it back.
    struct SFrame {
        SAt at;  // the call's or structure's step, in the scope of its chain
        CProduction* node = nullptr;
        // A call: the callee's head and its scope.
        CProduction_LINK* head = nullptr;
        itp::CScopeBase* calleeScope = nullptr;
        // Pending inclusions: the name of the step they interrupted, for the
        // error line, and the scanners in force before them.
        const char* active = nullptr;
        CMVStepState::Scanner* scanner = nullptr;
        CMVStepState::SkipScanner* skip = nullptr;
        // A call or inclusion: what it holds while the callee runs, given
        // back by the call's end or, on every other way out, by `Release`:
        // the rule record on the state, the parameter scope on `machine`'s
        // stack, the production level counted under the nesting limit.
        CMVMachine* machine = nullptr;  // borrowed; the call's code
        bool ruleEntered = false;
        bool scopePushed = false;
        bool levelEntered = false;
        // A structure: the body's block scope and its pass mark.
        std::optional<itp::CScopeBlock> block;
        std::optional<steprun::CPassMark> mark;
        int32_t symbol = 0;
        uint32_t passes = 0;  // a counted repetition's passes so far
        EFrame kind = EFrame::Head;
        // Pending inclusions: what goes on after them, and the rule end in
        // force before them.
        EResume resume = EResume::Step;
        uint8_t ruleEnd = 0;
        bool condition = false;  // a WHILE's condition before the next pass
        // A call: whether it hears the events, whether it is a look-ahead's.
        bool events = false;
        bool lookAhead = false;
        // An inclusion's call: whether pending inclusions started it.
        bool fromPending = false;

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
                    goOn = step.inclusion
                               ? InclusionStep(static_cast<CProduction_NT&>(node), result)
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
                case ENodeKind::Link:
                    // A head in a chain runs its production and ends the chain.
                    goOn = Head(static_cast<CProduction_LINK&>(node), result);
                    break;
                default:
                    // A plain node does nothing and ends the chain.
                    TraceStep(kTracePlain);
                    result = CRunValue();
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

    // Goes on with the step after `step` when `handOver`; false (the chain
    // ends) otherwise.
    bool Next(const CRunTable::SStep& step, bool handOver)
    {
        if (!handOver) return false;
        // An observer hears of every action, so none is passed over while
        // rare events are due. Passed over, the actions that end a token
        // step's chain end it with the token step.
        const int32_t next = Quiet() ? step.quietNext : step.next;
        if (next == CRunTable::kNone) return false;
        m_at.step = next;
        return true;
    }

    // `m_state.CanContinue()` and `m_state.GetBreak()`: every stop, EXIT
    // and BREAK makes the rare events due, so while none is due the parse
    // goes on without a BREAK, and the steps ask no virtual operation.
    bool Alive() { return !m_state.RareEventsDue() || m_state.CanContinue(); }
    bool Broke() { return m_state.RareEventsDue() && m_state.GetBreak(); }

    // Whether the actions that only hand over are passed over now.
    bool Quiet() const { return m_quiet && !m_state.RareEventsDue(); }

    // `steprun::Tail`: the next step, unless the value is a `return` or the
    // parse cannot go on.
    bool Tail(const SAt& at, const CRunValue& result)
    {
        m_at = at;
        const CRunTable::SStep& step = StepAt(at);
        return Next(step, !steprun::IsReturn(result) && Alive());
    }

    bool Resume(SFrame& frame, CRunValue& result)
    {
        switch (frame.kind) {
        case EFrame::Head:
            result = EndHead(frame, result);
            return false;
        case EFrame::Call:
            return ReturnFromCall(frame, result);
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
        case EFrame::Incl:
            return EndInclusion(frame, result);
        case EFrame::Pending:
            // Its inclusions end in frames of their own.
            throw CWhatErrorInternal("pending inclusions without inclusion");
        }
        return false;
    }

    // ---- inclusions -----------------------------------------------------------

    // The beginning every step that checks for inclusions shares: the step's
    // trace line, then the check. False: inclusions are pending and run
    // first; the step runs again after them, and then `result` is the last
    // inclusion's value.
    [[gnu::always_inline]] bool Begin(const char* name, CRunValue& result)
    {
        m_active = name;
        if (m_state.RareEventsDue()) {
            // The rare events stay due while a step waits to run again.
            if (m_included) {
                m_included = false;
                result = m_includedValue;
                return true;
            }
            TraceStep(name);
            if (m_state.GetPendingInclusion() != 0) {
                BeginPending(EResume::Step, *const_cast<CProduction*>(StepAt(m_at).node),
                             m_at.scope, result);
                return false;
            }
            if (trace::kQuery > TraceLevel) TraceEnter(kTraceCheckInclusion, "", trace::kQuery);
        } else if (trace::kStep > TraceLevel) {
            // The check's line is of a lower level than the step's: without
            // the step's line none is written, and one test serves both.
            TraceEnter(name, "", trace::kStep);
            if (trace::kQuery > TraceLevel) TraceEnter(kTraceCheckInclusion, "", trace::kQuery);
        }
        result = CRunValue::Start();
        return true;
    }

    // The same check at the end of a loop's pass, where the frame's node
    // checks in the frame's scope: empty when `result` holds the value and
    // the pass end goes on, else what the pass end answers.
    [[gnu::always_inline]] std::optional<bool> PassIncluded(SFrame& frame, CRunValue& result)
    {
        if (m_included || m_state.RareEventsDue()) return PassIncludedRare(frame, result);
        if (trace::kQuery > TraceLevel) TraceEnter(kTraceCheckInclusion, "", trace::kQuery);
        result = CRunValue::Start();
        return std::nullopt;
    }
    [[gnu::noinline]] std::optional<bool> PassIncludedRare(SFrame& frame, CRunValue& result)
    {
        if (m_included) {
            m_included = false;
            result = m_includedValue;
            return std::nullopt;
        }
        if (m_state.RareEventsDue() && m_state.GetPendingInclusion() != 0) {
            m_at = frame.at;
            return BeginPending(EResume::PassEnd, *frame.node, frame.at.scope, result);
        }
        if (trace::kQuery > TraceLevel) TraceEnter(kTraceCheckInclusion, "", trace::kQuery);
        result = CRunValue::Start();
        return std::nullopt;
    }

    // The pending inclusions begin: the scanners in force where the
    // innermost began are kept for after them.
    bool BeginPending(EResume resume, CProduction& node, itp::CScopeBase* scope, CRunValue& result)
    {
        if (trace::kQuery > TraceLevel) TraceEnter(kTraceCheckInclusion, "", trace::kQuery);
        SFrame& pending =
            Push(EFrame::Pending, m_at.table, m_at.production, m_at.step, node, scope);
        pending.resume = resume;
        pending.active = m_active;
        m_active = nullptr;
        pending.scanner = nullptr;
        pending.skip = nullptr;
        pending.ruleEnd = 0;
        if (!m_state.InclusionStack().empty()) {
            const auto& top = m_state.InclusionStack().back();
            pending.scanner = top.scanner;
            pending.skip = top.skipScanner;
            pending.ruleEnd = top.ruleEnd;
        }
        result = CRunValue::Start();
        return PendingNext(pending, result);
    }

    // The next pending inclusion, or the end of them: the scanners come
    // back, the token after the inclusions is read, and the interrupted work
    // goes on with the last inclusion's value.
    bool PendingNext(SFrame& pending, CRunValue& result)
    {
        while (m_state.GetPendingInclusion() != 0) {
            m_state.SetPendingInclusion(0);
            const CInclusionTable* numbers = m_state.Run().inclusions;
            CProduction_INCL* inclusion =
                numbers == nullptr ? nullptr : numbers->Find(m_state.TopInclusion());
            if (!inclusion) throw CWhatErrorInternal("pending inclusion without inclusion node");
            m_active = kTraceIncl;
            TraceStep(kTraceIncl);
            // The inclusion's own check finds none pending.
            if (trace::kQuery > TraceLevel) TraceEnter(kTraceCheckInclusion, "", trace::kQuery);
            result = CRunValue::Start();
            if (Inclusion(*inclusion, pending.at.scope, true, result)) return true;
            m_active = nullptr;
        }
        m_state.SetScanner(pending.scanner, pending.ruleEnd, pending.skip);
        m_state.GetNext(0);
        const EResume resume = pending.resume;
        const SAt at = pending.at;
        Pop();
        m_included = true;
        m_includedValue = result;
        m_state.RaiseRareEvents();
        m_at = at;
        if (resume == EResume::Step) return true;
        return PassEnded(*m_frames[m_depth - 1], result);
    }

    // A step of an inclusion in a chain: the inclusion's value ends it.
    bool InclusionStep(CProduction_NT& node, CRunValue& result)
    {
        if (!Begin(kTraceIncl, result)) return true;
        if (Inclusion(node, m_at.scope, false, result)) return true;
        return Done(false);
    }

    // An inclusion's run: true when its production runs in a frame of its
    // own, false when it ended at once with `result` its value.
    bool Inclusion(CProduction_NT& node, itp::CScopeBase* scope, bool fromPending,
                   CRunValue& result)
    {
        if (!Alive()) return false;
        if (!node.GetFirstChild()) throw CWhatErrorInternal("NT node has no link");
        Notify(&node, CStepObserver::kBegin);
        if (node.m_bIsEmptyAlternative && m_state.CurrentId() == morva::kTokenEps)
            m_state.Accept(true);
        SFrame& frame = Push(EFrame::Incl, m_at.table, m_at.production, m_at.step, node, scope);
        m_active = nullptr;
        frame.fromPending = fromPending;
        frame.machine = node.GetMachine();
        EnterRule(frame, nullptr, kInclusionRule, nullptr);
        frame.lookAhead = m_lookAhead;
        itp::CScopeBase* calleeScope = scope;
        if (frame.lookAhead) {
            if (!Alive()) {
                LeaveRule(frame);
                Pop();
                return false;
            }
        } else if (itp::CScopeBase* parameters = PushParameters(frame, scope)) {
            calleeScope = parameters;
        }
        CProduction_LINK& head = *node.GetLink();
        if (EnterHead(frame, head, calleeScope)) return true;
        result = CRunValue();
        FinishInclusion(frame, result);
        return false;
    }

    // The included production ended: its value goes to the action waiting
    // before the inclusion, the rule is left and the scope dropped.
    void FinishInclusion(SFrame& frame, CRunValue& result)
    {
        LeaveHead(frame);
        auto& node = static_cast<CProduction_NT&>(*frame.node);
        if (frame.lookAhead) {
            LeaveRule(frame);
        } else if (Alive()) {
            if (node.GetRtnMachine()) result = steprun::ExecuteReturn(node, frame.at.scope, result);
            Notify(&node, CStepObserver::kEnd);
            LeaveRule(frame);
            PopParameters(frame);
        }
        // A parse that stopped inside the inclusion keeps the included
        // value; the frame still leaves the rule and drops the scope.
        Pop();
    }

    bool EndInclusion(SFrame& frame, CRunValue& result)
    {
        const bool fromPending = frame.fromPending;
        const SAt at = frame.at;
        FinishInclusion(frame, result);
        m_at = at;
        if (fromPending) return PendingNext(*m_frames[m_depth - 1], result);
        return false;
    }

    // The pass end of a loop frame, run again after the inclusions its
    // check found pending.
    bool PassEnded(SFrame& frame, CRunValue& result)
    {
        switch (frame.kind) {
        case EFrame::Orep:
            return OptionalPassEnded(frame, result);
        case EFrame::Rep:
            return RepetitionPassEnded(frame, result);
        case EFrame::Count:
            return CountPassEnded(frame, result);
        case EFrame::Cond:
            return WhilePassEnded(frame, result);
        default:
            throw CWhatErrorInternal("pass end without loop");
        }
    }

    // ---- heads ------------------------------------------------------------------

    // A production's head run as a chain of its own: the start of a parse,
    // or the production in a frame. True when its body runs in the loop.
    bool Head(CProduction_LINK& head, CRunValue& result)
    {
        if (head.GetIsStartRule()) {
            result = StartRule(head, m_at.scope);
            return false;
        }
        SFrame& frame =
            Push(EFrame::Head, m_at.table, m_at.production, m_at.step, head, m_at.scope);
        if (EnterHead(frame, head, m_at.scope)) return true;
        result = EndHead(frame, CRunValue());
        return false;
    }

    // The start of a parse: once per parse, so its one C++ frame never
    // nests; its body runs through the loop again.
    CRunValue StartRule(CProduction_LINK& head, itp::CScopeBase* scope)
    {
        return Traced(kTraceLink, trace::kStep,
                      [&] { return head.RunStart(m_state, scope, m_execute); });
    }

    // ---- terminals ----------------------------------------------------------

    // A terminal: the expected token is accepted (or "expected" recorded),
    // reported, and the token after it read.
    bool Terminal(CProduction_T& node, const CRunTable::SStep& step, CRunValue& result)
    {
        if (!Begin(kTraceT, result)) return true;
        itp::CScopeBase* scope = m_at.scope;
        steprun::Notify(m_state, &node, CStepObserver::kPass);
        if (!Alive()) return Done(false);
        if (m_state.AcceptIfExpected(step.symbol, step.breakSym, step.skipSym)) {
            steprun::ReportAccepted(m_state, node.NameText(), scope, step.symbol, 0);
        } else if (m_lookAhead) {
            result = steprun::LookAheadFailed(m_state, steprun::kLookAheadExpected);
            return Done(false);
        } else {
            CProduction::GenError(m_state, scope, steprun::kMsgTokenExpected, node.GetName(),
                                  node.GetParentLinkName());
        }
        // Only an observer hears of the token, and one keeps the rare events due.
        if (m_state.RareEventsDue()) node.ReportToken(m_state);
        if (step.runsAction && step.machine) step.machine->Execute(scope);
        SetScanner(step);
        ReadAfterAccept(node, scope);
        if (CTokenFunction* function = step.Function(); function && !m_lookAhead) {
            CCallFrame frame(m_state, step.machine);
            if (step.machine) result = CRunValue(function->Execute(frame.PushParameters(scope)));
            // A parse stopped by the function keeps its value; the frame
            // still drops the parameter scope.
            if (!Alive()) return Done(false);
            result = ExecuteReturn(step, scope, result);
            frame.PopParameters();
        }
        if (m_state.ProgressDue()) node.AskProgress(m_state);
        m_active = nullptr;
        // The hand-over's value is left as it is: every step writes its
        // value before a chain can end with it.
        return Next(step, Alive());
    }

    // ---- actions and breaks -------------------------------------------------

    // An action runs its code. With actions
    // off only the empty alternative's EPS is consumed: the step calls
    // nothing. Inline in the loop: nearly every token has an action.
    [[gnu::always_inline]] bool Action(CProduction_SEM& node, const CRunTable::SStep& step,
                                       CRunValue& result)
    {
        m_active = kTraceSem;
        TraceStep(kTraceSem);
        Notify(&node, CStepObserver::kPass);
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
            // Made in `result`'s place, where it ends the chain, or dropped
            // below as the hand-over's value.
            result.HoldMade([&] { return node.ExecuteAction(*machine, m_at.scope); });
            if (step.next == CRunTable::kNone || result.IsReturn()) return Done(false);
        }
        // The step after waits with the action's machine; the compilation
        // set it there already, so it is written only when it differs or a
        // trace of the accessor is due.
        CProduction& next = *node.m_pNextSibling;
        if (next.m_pRtnMachine != machine || trace::kAccessor > TraceLevel)
            next.SetRtnMachine(machine);
        m_at.step = step.next;
        result.Clear();  // the hand-over's value
        return Done(true);
    }

    // A BREAK sets the
    // flag (which makes the rare events due), an EXIT ends the parse.
    bool Break(CProduction& node, const CRunTable::SStep& step, CRunValue& result)
    {
        m_active = kTraceBr;
        TraceStep(kTraceBr);
        result = CRunValue::Start();
        if (!step.exit) {
            m_state.SetBreak(true);
            Notify(&node, CStepObserver::kPass);
            return Done(false);
        }
        Notify(&node, CStepObserver::kPass);
        // Without plug-in UseExcept answers true; a look-ahead switched it off.
        if (m_state.GetUseExcept())
            throw morva::CMV_Exit(node.NameText(), step.exitOk, m_state.LastPosition(),
                                  m_state.Position(), m_state.ProductionNameText(),
                                  m_state.BranchNameText(), 0);
        m_state.SetExit();
        if (!step.exitOk && m_lookAhead) {
            result = steprun::LookAheadFailed(m_state, 0);
        } else if (!step.exitOk && m_subCall) {
            // A sub-parse that script code started answers the failure
            // when its production ends (each call has a fresh state).
            m_state.SetExitFailed();
        }
        return Done(false);
    }

    // ---- ANY and SKIP ---------------------------------------------------------

    // Any token: whatever token
    // is current is taken under the node's own name and number.
    bool AnyToken(CProduction_T& node, const CRunTable::SStep& step, CRunValue& result)
    {
        if (!Begin(kTraceAny, result)) return true;
        itp::CScopeBase* scope = m_at.scope;
        if (!Alive()) return Done(false);
        Notify(&node, CStepObserver::kPass);
        // The first and last numbers are equal: any current token is taken.
        m_state.AcceptIfExpected(morva::kTokenAny, step.breakSym, morva::kTokenAny);
        steprun::ReportAccepted(m_state, node.NameText(), scope, step.symbol, 0);
        node.ReportToken(m_state);
        SetScanner(step);
        ReadAfterAccept(node, scope);
        if (m_state.ProgressDue()) node.AskProgress(m_state);
        if (!Next(step, Alive())) return Done(false);
        result = CRunValue();  // the hand-over's value
        return Done(true);
    }

    // A skip: the skipped
    // text the step before read with its skip scanner is accepted.
    bool Skip(CProduction_T& node, const CRunTable::SStep& step, CRunValue& result)
    {
        if (!Begin(kTraceSkip, result)) return true;
        itp::CScopeBase* scope = m_at.scope;
        Notify(&node, CStepObserver::kPass);
        if (m_state.AcceptSkip(step.skipSym)) {
            steprun::ReportAccepted(m_state, node.NameText(), scope, step.symbol, kSkipFlag);
        } else if (m_lookAhead) {
            result = steprun::LookAheadFailed(m_state, steprun::kLookAheadExpected);
            return Done(false);
        } else {
            CProduction::GenError(m_state, scope, kMsgSkipExpected, node.GetName(), "");
        }
        node.ReportToken(m_state);
        if (Next(step, Alive())) {
            result = CRunValue();  // the hand-over's value
            return Done(true);
        }
        result = CRunValue::Start();
        return Done(false);
    }

    // ---- counted repetitions and WHILE -------------------------------------

    // A counted repetition: at most the
    // step's most passes, message 45 (in a look-ahead: code 8 and false)
    // when fewer than its least were made.
    bool Count(CProduction& node, const CRunTable::SStep& step, CRunValue& result)
    {
        if (!Begin(kTraceCount, result)) return true;
        itp::CScopeBase* scope = m_at.scope;
        if (!Alive()) return Done(false);
        // The first pass may also begin with a token that can only follow
        // the loop, so that the body reports it, unless no pass is required:
        // then such a token belongs to what follows.
        const int32_t symbol =
            TestToken(*m_at.table, step, node, scope, step.MinCount() == 0 ? 1 : 0);
        Notify(&node, CStepObserver::kBegin);
        SFrame& frame = Push(EFrame::Count, m_at.table, m_at.production, m_at.step, node, scope);
        m_active = nullptr;
        frame.symbol = symbol;
        return CountPassOrEnd(frame, step, result);
    }

    // The next pass of a counted repetition, or its end.
    bool CountPassOrEnd(SFrame& frame, const CRunTable::SStep& step, CRunValue& result)
    {
        if (!m_state.TakeBreak() && Alive() && frame.passes < step.MaxCount() &&
            frame.symbol >= 1) {
            Notify(frame.node, CStepObserver::kPass);
            BeginBranch(frame.at.scope, *frame.node, steprun::kBranchCount);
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
        // Back after the inclusions the pass end's check found pending.
        const bool resumed = m_included;
        if (!resumed && (steprun::IsReturn(result) || !Alive())) {
            frame.block.reset();
            return CountEnd(frame, step, result);
        }
        const bool broke = !resumed && Broke();
        if (!broke) {
            if (const auto taken = PassIncluded(frame, result)) return *taken;
            if (!Alive()) return Leave(frame);
            frame.symbol = TestToken(*frame.at.table, step, *frame.node, scope, 1);
        }
        EndBranch(scope);
        frame.block.reset();
        // Without upper bound a pass that consumed nothing would be
        // repeated for ever.
        if (step.MaxCount() == CProduction_COUNT::kNoMaximum && !broke &&
            frame.mark->Unchanged(m_state))
            return CountEnd(frame, step, result);
        return CountPassOrEnd(frame, step, result);
    }

    bool CountEnd(SFrame& frame, const CRunTable::SStep& step, CRunValue& result)
    {
        if (frame.passes < step.MinCount()) {
            if (m_lookAhead) {
                result = steprun::LookAheadFailed(m_state, steprun::kLookAheadUnexpected);
                return Leave(frame);
            }
            CProduction::GenError(m_state, frame.at.scope, kMsgTooFewPasses,
                                  steprun::NumberText(frame.passes + 1), frame.node->GetName());
        }
        Notify(frame.node, CStepObserver::kEnd);
        const SAt at = frame.at;
        Pop();
        return Tail(at, result);
    }

    // A WHILE loop: before every
    // pass the condition and the current token decide.
    bool While(CProduction& node, const CRunTable::SStep& step, CRunValue& result)
    {
        if (!Begin(kTraceCond, result)) return true;
        itp::CScopeBase* scope = m_at.scope;
        if (!Alive()) return Done(false);
        Notify(&node, CStepObserver::kBegin);
        SFrame& frame = Push(EFrame::Cond, m_at.table, m_at.production, m_at.step, node, scope);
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
        frame.symbol = TestToken(*frame.at.table, step, *frame.node, scope, 1, token);
        if (first)
            steprun::ReportConditionWithoutToken(*frame.node, m_state, scope, frame.symbol, token,
                                                 frame.condition);
    }

    bool WhilePassOrEnd(SFrame& frame, const CRunTable::SStep& step, CRunValue& result)
    {
        if (!m_state.TakeBreak() && Alive() && frame.condition && frame.symbol >= 1) {
            // A body that reads nothing never reaches a token's progress
            // question: the passes ask the host themselves.
            if (!m_state.Run().CountPass()) throw CUserAbort();
            Notify(frame.node, CStepObserver::kPass);
            BeginBranch(frame.at.scope, *frame.node, steprun::kBranchCond);
            return EnterBody(frame, step);
        }
        Notify(frame.node, CStepObserver::kEnd);
        const SAt at = frame.at;
        Pop();
        return Tail(at, result);
    }

    bool WhilePassEnded(SFrame& frame, CRunValue& result)
    {
        const CRunTable::SStep& step = StepAt(frame.at);
        itp::CScopeBase* scope = frame.at.scope;
        // Back after the inclusions the pass end's check found pending.
        const bool resumed = m_included;
        if (!resumed && (steprun::IsReturn(result) || !Alive())) {
            frame.block.reset();
            Notify(frame.node, CStepObserver::kEnd);
            const SAt at = frame.at;
            Pop();
            return Tail(at, result);
        }
        if (resumed || !Broke()) {
            if (const auto taken = PassIncluded(frame, result)) return *taken;
            if (!Alive()) return Leave(frame);
            WhileTest(frame, step, false);
        }
        EndBranch(scope);
        frame.block.reset();
        return WhilePassOrEnd(frame, step, result);
    }

    // ---- IF ------------------------------------------------------------------

    // An IF: the IF branch when the token can begin it
    // and the condition holds, else the ELSE branch when the token can begin
    // that, else the step is passed over or message 37 tells which part
    // failed. A pending BREAK is taken and the branches are skipped.
    bool If(CProduction_IF& node, const CRunTable::SStep& step, CRunValue& result)
    {
        if (!Begin(kTraceIf, result)) return true;
        itp::CScopeBase* scope = m_at.scope;
        if (!Alive()) return Done(false);
        if (!m_state.TakeBreak()) {
            steprun::Notify(
                m_state, &node,
                step.next != CRunTable::kNone ? CStepObserver::kBegin : CStepObserver::kPass);
            m_state.SetBranchName(node.NameText());
            if (step.body == CRunTable::kNone) throw CWhatErrorInternal("IF branch without step");
            const CRunTable::SStep& ifBranch = StepOf(step.body);
            int32_t token = ReadToken(node, scope);
            int32_t symbol = BranchSymbol(ifBranch, token, ReadToken(node, node.m_pScope));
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
            } else if (const int32_t elseBody = step.ElseBody(); elseBody != CRunTable::kNone) {
                const CRunTable::SStep& elseBranch = StepOf(elseBody);
                token = ReadToken(node, scope);
                symbol = BranchSymbol(elseBranch, token, ReadToken(node, node.m_pScope));
                if (symbol >= 1 || elseBranch.nullable) {
                    branch = &elseBranch;
                    body = elseBody;
                } else if (step.nullable) {
                    // passed over
                } else if (m_lookAhead) {
                    result = steprun::LookAheadFailed(m_state, steprun::kLookAheadExpected);
                    return Done(false);
                } else {
                    node.GenNotAcceptedError(m_state, scope, condition, fits, 0);
                }
            }
            if (branch && Alive()) {
                SFrame& frame =
                    Push(EFrame::If, m_at.table, m_at.production, m_at.step, node, scope);
                m_active = nullptr;
                m_at = {m_at.table, m_at.production, body, frame.OpenBody(*branch, scope)};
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
        if (step.next == CRunTable::kNone || Broke() || steprun::IsReturn(result) || !Alive())
            return false;
        Notify(&node, CStepObserver::kEnd);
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

    // Inline in the loop with its parts, as the return is: a call is the
    // most frequent structure.
    [[gnu::always_inline]] bool Call(CProduction& call, const CRunTable::SStep& step,
                                     CRunValue& result)
    {
        // Without a rare event due or a step trace no observer hears, no
        // inclusion is pending and the parse goes on; the call writes its
        // value on every way its chain can end with it.
        if (m_state.RareEventsDue() || trace::kStep > TraceLevel) {
            if (const std::optional<bool> answer = CallBegins(call, result)) return *answer;
        } else {
            m_active = kTraceNT;
        }
        if (step.emptyAlternative && m_state.CurrentId() == morva::kTokenEps) m_state.Accept(true);
        SFrame& frame = PushCall(call, step.machine);
        m_active = nullptr;
        // While the stack is roomy (see `Run`) only the count can refuse the
        // rule.
        m_state.StateBase::PushRule(step.nextScanner, step.atRuleEnd ? 1 : 0, step.skipScanner,
                                    m_stackRoomy);
        frame.ruleEntered = true;
        itp::CScopeBase* scope = m_at.scope;
        if (!frame.lookAhead) {
            // A look-ahead only asks whether the production matches: no
            // argument is evaluated, the callee runs in the caller's scope.
            itp::CScopeBase* parameters = CalleeScope(step, frame, m_at.scope);
            if (parameters) scope = parameters;
        }
        // The callee's table: the caller's, or one made for a production
        // outside it at its first call.
        if (step.production != CRunTable::kNone) {
            const CRunTable::SProduction& known = Production(*m_at.table, step.production);
            auto& head = *const_cast<CProduction_LINK*>(known.head);
            if (!known.startRule) {
                if (EnterHead(frame, head, SAt{m_at.table, &known}, scope)) return true;
                result = CRunValue();
                return EndCall(frame, result);
            }
            result = StartRule(head, scope);
            return EndCall(frame, result);
        }
        return CallOutside(frame, *static_cast<CProduction_NT&>(call).m_pLink, scope, result);
    }

    // A call of a production outside the caller's table, once its frame
    // holds the rule and the scope.
    [[gnu::noinline]] bool CallOutside(SFrame& frame, CProduction_LINK& head,
                                       itp::CScopeBase* scope, CRunValue& result)
    {
        if (head.GetIsStartRule()) {
            result = StartRule(head, scope);
            return EndCall(frame, result);
        }
        if (EnterHead(frame, head, TableOf(head), scope)) return true;
        result = CRunValue();
        return EndCall(frame, result);
    }

    // A call's beginning while rare events are due or steps are traced:
    // empty when the call goes on, else what the call answers.
    [[gnu::noinline]] std::optional<bool> CallBegins(CProduction& call, CRunValue& result)
    {
        if (!Begin(kTraceNT, result)) return true;
        if (m_state.RareEventsDue()) {
            Notify(&call, CStepObserver::kBegin);
            if (!Alive()) {
                Notify(&call, CStepObserver::kEnd);
                m_active = nullptr;
                return false;
            }
        }
        return std::nullopt;
    }

    // The callee's head begins: false when its level is refused (the run
    // goes on at the call's end with no value).
    bool EnterHead(SFrame& frame, CProduction_LINK& head, itp::CScopeBase* scope)
    {
        return EnterHead(frame, head, TableOf(head), scope);
    }
    [[gnu::always_inline]] bool EnterHead(SFrame& frame, CProduction_LINK& head, const SAt& callee,
                                          itp::CScopeBase* scope)
    {
        TraceStep(kTraceLink);
        frame.head = &head;
        frame.calleeScope = scope;
        m_state.SetProductionName(head.NameText());
        frame.events = !m_subCall;
        // The level's usual answer inline; a refusal records or throws there.
        std::size_t& nested = m_state.Run().nestedProductions;
        if (m_stackRoomy ? nested < steprun::kProductionNesting.maxDepth
                         : !steprun::kProductionNesting.Reached(nested, m_stackWatch)) {
            ++nested;
            frame.levelEntered = true;
        } else {
            frame.levelEntered = steprun::EnterProductionLevel(m_state, &m_stackWatch);
        }
        if (!frame.levelEntered) {
            frame.head = nullptr;
            return false;
        }
        if (callee.production->steps.empty())
            throw CWhatErrorInternal("production without rule: " + head.GetName());
        if (frame.events) steprun::EnterEvents(m_state, scope, head);
        Notify(&head, CStepObserver::kBegin);
        m_at = {callee.table, callee.production, Quiet() ? callee.production->quietStart : 0,
                scope};
        return true;
    }

    // The callee's chain ended: the head's end.
    void LeaveHead(SFrame& frame)
    {
        if (!frame.head) return;
        Notify(frame.head, CStepObserver::kEnd);
        if (frame.events) steprun::ExitEvents(m_state, frame.calleeScope);
        LeaveLevel(frame);
        frame.head = nullptr;
    }

    CRunValue EndHead(SFrame& frame, const CRunValue& result)
    {
        LeaveHead(frame);
        Pop();
        return result;
    }

    bool EndCall(SFrame& frame, CRunValue& result) { return ReturnFromCall(frame, result); }
    // Inline where a callee's chain ends, the most frequent resumption.
    [[gnu::always_inline]] bool ReturnFromCall(SFrame& frame, CRunValue& result)
    {
        LeaveHead(frame);
        const SAt at = frame.at;
        const CRunTable::SStep& step = StepAt(at);
        if (!frame.lookAhead) {
            // The called production's value goes to the action waiting
            // before the call; without one, or when that action's code
            // leaves nothing open to take it, the call has no value of its
            // own (the hand-over would answer an undefined value).
            if (trace::kMethod > TraceLevel ||
                (step.returnMachine && step.returnMachine->AwaitsReturn())) {
                result = Alive() ? ExecuteReturn(step, at.scope, result) : CRunValue();
            } else {
                result = CRunValue();
            }
        }
        LeaveRule(frame);
        Notify(frame.node, CStepObserver::kEnd);
        if (!frame.lookAhead) PopParameters(frame);
        // The frame gave back all it held, and a call's frame has no block
        // scope or pass mark.
        --m_depth;
        m_at = at;
        // A `return` in the callee ended the callee only: the chain goes on.
        return Next(step, Alive());
    }

    // ---- alternatives -------------------------------------------------------

    // The usual decision first, and in few instructions: nothing due, no
    // trace, the token the step before read still held and deciding an
    // alternative whose run needs no frame. The test of the token answers
    // the token itself then (it begins the step and the parse goes on), so
    // the row's entry for it is the alternative the whole decision takes.
    bool Alternatives(CProduction_ALT& node, const CRunTable::SStep& step, CRunValue& result)
    {
        if (m_state.RareEventsDue() || trace::kStep > TraceLevel || step.next != CRunTable::kNone ||
            ErrorLogEnabled)
            return Decide(node, step, result);
        const int32_t token = HeldToken();
        const std::vector<int32_t>& row = step.details->row;
        if (token < 0 || static_cast<size_t>(token) >= row.size() || token == morva::kTokenEps)
            return Decide(node, step, result);
        const int32_t alternative = row[static_cast<size_t>(token)];
        if (alternative == CRunTable::kNone || !InSet(*m_at.table, step.firstSet, token) ||
            (m_at.scope && StepOf(alternative).ownScope))
            return Decide(node, step, result);
        result = CRunValue::Start();
        m_state.SetBranchName(node.NameText());
        m_at.step = alternative;
        return Done(true);
    }

    [[gnu::noinline]] bool Decide(CProduction_ALT& node, const CRunTable::SStep& step,
                                  CRunValue& result)
    {
        if (!Begin(kTraceAlt, result)) return true;
        itp::CScopeBase* scope = m_at.scope;
        if (!Alive()) return Done(false);
        int32_t token = 0;
        int32_t symbol = TestToken(*m_at.table, step, node, scope, 1, token);
        if (token == -1 && m_lookAhead) {
            result = steprun::LookAheadFailed(m_state, 0);
            return Done(false);
        }
        int32_t alternative = Choice(step, symbol);
        bool unexpected = false;
        if (alternative == CRunTable::kNone) {
            const int32_t any = Choice(step, morva::kTokenAny);
            if (ReadToken(node, node.m_pScope) > 0 && any != CRunTable::kNone) {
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
            symbol = ReadToken(node, scope);
            // The token after EPS may begin no alternative: that is the
            // parse's fault, not a broken table.
            alternative = Choice(step, symbol);
            unexpected = alternative == CRunTable::kNone;
        }
        if (unexpected) {
            if (m_lookAhead) {
                result = steprun::LookAheadFailed(m_state, steprun::kLookAheadUnexpected);
                return Done(false);
            }
            CProduction::GenError(m_state, scope, steprun::kMsgUnexpectedSymbol, node.GetName(),
                                  "");
        }
        if (Alive()) {
            Notify(&node,
                   step.next != CRunTable::kNone ? CStepObserver::kBegin : CStepObserver::kPass);
            if (alternative == CRunTable::kNone)
                throw CWhatErrorInternal("m_mTokenAlts[iSym] == NULL");
            // Last in its chain, the alternatives step ends the chain with
            // its alternative's value whatever the alternative did: without
            // a block scope to hold, or an error line to write as an error
            // passes, a frame would only end the chain again, so the
            // alternative runs in the step's place.
            if (step.next == CRunTable::kNone && !(scope && StepOf(alternative).ownScope) &&
                !ErrorLogEnabled) {
                m_at.step = alternative;
                return Done(true);
            }
            SFrame& frame = Push(EFrame::Alt, m_at.table, m_at.production, m_at.step, node, scope);
            m_active = nullptr;
            itp::CScopeBase* body = frame.OpenBody(StepOf(alternative), scope);
            m_at = {m_at.table, m_at.production, alternative, body};
            return true;
        }
        return Done(AlternativesTail(step, result));
    }

    // The step the decision of `token` begins, `kNone` for none: the
    // dense row, else (a token number beyond it) the decisions.
    static int32_t Choice(const CRunTable::SStep& step, int32_t token)
    {
        const CRunTable::SDetails& choices = *step.details;
        if (token >= 0 && static_cast<size_t>(token) < choices.row.size())
            return choices.row[static_cast<size_t>(token)];
        const auto found =
            std::lower_bound(choices.decisions.begin(), choices.decisions.end(), token,
                             [](const std::pair<int32_t, int32_t>& decision, int32_t wanted) {
                                 return decision.first < wanted;
                             });
        return found != choices.decisions.end() && found->first == token ? found->second
                                                                         : CRunTable::kNone;
    }

    // The alternatives node after its alternative or without one.
    bool AlternativesTail(const CRunTable::SStep& step, CRunValue& result)
    {
        // A stopped parse steps no further node, also behind an alternatives node.
        if (step.next != CRunTable::kNone && Alive()) return Next(step, true);
        if (Alive()) return false;
        if (m_state.IsStopped()) {
            result = m_lookAhead ? steprun::LookAheadFailed(m_state, 0) : CRunValue();
        }
        return false;
    }

    bool EndAlternative(SFrame& frame, CRunValue& result)
    {
        const SAt at = frame.at;
        const CRunTable::SStep& step = StepAt(at);
        if (step.next != CRunTable::kNone) Notify(frame.node, CStepObserver::kEnd);
        const bool ends = Broke() || steprun::IsReturn(result) || !Alive();
        PopStructure();
        m_at = at;
        if (ends) return false;
        return AlternativesTail(step, result);
    }

    // ---- loops and options --------------------------------------------------

    bool Option(CProduction& node, const CRunTable::SStep& step, CRunValue& result)
    {
        if (!Begin(kTraceOpt, result)) return true;
        itp::CScopeBase* scope = m_at.scope;
        const int32_t symbol = TestFirst(step, node, scope);
        Notify(&node, CStepObserver::kBegin);
        // A break flag set when the option begins is taken, and the body skipped.
        if (!m_state.TakeBreak() && Alive() && symbol >= 1) {
            BeginBranch(scope, node, steprun::kBranchOpt);
            SFrame& frame = Push(EFrame::Opt, m_at.table, m_at.production, m_at.step, node, scope);
            m_active = nullptr;
            return EnterBody(frame, step);
        }
        Notify(&node, CStepObserver::kEnd);
        m_active = nullptr;
        // A BREAK in the body leaves the enclosing loop from here: the flag
        // stays set for the loop, and the next sibling is not stepped.
        if (Broke()) return false;
        return Tail(m_at, result);
    }

    bool EndOption(SFrame& frame, CRunValue& result)
    {
        const SAt at = frame.at;
        EndBranch(at.scope);
        frame.block.reset();
        Notify(frame.node, CStepObserver::kEnd);
        PopStructure();
        m_at = at;
        if (Broke()) return false;
        return Tail(at, result);
    }

    bool OptionalRepetition(CProduction& node, const CRunTable::SStep& step, CRunValue& result)
    {
        if (!Begin(kTraceOrep, result)) return true;
        itp::CScopeBase* scope = m_at.scope;
        const int32_t symbol = TestFirst(step, node, scope);
        Notify(&node, CStepObserver::kBegin);
        if (!m_state.TakeBreak() && Alive() && symbol >= 1) {
            SFrame& frame = Push(EFrame::Orep, m_at.table, m_at.production, m_at.step, node, scope);
            m_active = nullptr;
            frame.symbol = symbol;
            return LoopPass(frame, step, steprun::kBranchOrep);
        }
        Notify(&node, CStepObserver::kEnd);
        m_active = nullptr;
        return Tail(m_at, result);
    }

    // A pass of a `*` or `+` loop (`kind`: its branch kind) begins.
    bool LoopPass(SFrame& frame, const CRunTable::SStep& step, int32_t kind)
    {
        Notify(frame.node, CStepObserver::kPass);
        BeginBranch(frame.at.scope, *frame.node, kind);
        frame.mark.emplace(m_state);
        return EnterBody(frame, step);
    }

    // The usual end of a `*` or `+` loop's pass first, and in few
    // instructions: nothing due, no trace, no `return`, no block scope to
    // give back, no branch event to raise, and the token after the pass held
    // and in the loop's FIRST set. The pass end's test answers that token
    // then, and the next pass begins in the same frame unless the pass
    // consumed nothing. False where the full pass end decides.
    [[gnu::always_inline]] bool QuickNextPass(SFrame& frame, CRunValue& result)
    {
        if (m_included || m_state.RareEventsDue() || trace::kStep > TraceLevel || frame.block ||
            steprun::IsReturn(result) || BranchEventsDue(frame.at.scope))
            return false;
        const int32_t token = HeldToken();
        const CRunTable::SStep& step = StepAt(frame.at);
        if (token < 1 || !InSet(*frame.at.table, step.firstSet, token) ||
            step.body == CRunTable::kNone)
            return false;
        // Where the pass ends is where the next one begins: nothing runs
        // between.
        const steprun::CPassMark now(m_state.StateBase::LastPosition(),
                                     m_state.StateBase::Position(), m_state.StateBase::CurrentId());
        if (frame.mark->Unchanged(now)) return false;
        result = CRunValue::Start();
        m_state.SetBranchName(frame.node->NameText());
        frame.symbol = token;
        frame.mark = now;
        itp::CScopeBase* scope = frame.OpenBody(StepOf(step.body), frame.at.scope);
        m_at = {frame.at.table, frame.at.production, step.body, scope};
        return true;
    }

    [[gnu::noinline]] bool OptionalPassEnded(SFrame& frame, CRunValue& result)
    {
        if (QuickNextPass(frame, result)) return true;
        return OptionalPassEndedFully(frame, result);
    }
    [[gnu::noinline]] bool OptionalPassEndedFully(SFrame& frame, CRunValue& result)
    {
        const CRunTable::SStep& step = StepAt(frame.at);
        itp::CScopeBase* scope = frame.at.scope;
        bool more = false;
        // Back after the inclusions the pass end's check found pending.
        const bool resumed = m_included;
        if (resumed || (!steprun::IsReturn(result) && Alive())) {
            const bool broke = !resumed && Broke();
            if (!broke) {
                if (const auto taken = PassIncluded(frame, result)) return *taken;
                frame.symbol = TestToken(*frame.at.table, step, *frame.node, scope, 1);
            }
            EndBranch(scope);
            // A pass that consumed nothing would be repeated for ever; a
            // BREAK is taken by the loop's test.
            more = (broke || !frame.mark->Unchanged(m_state)) && !m_state.TakeBreak() && Alive() &&
                   frame.symbol >= 1;
        }
        frame.block.reset();
        if (more) return LoopPass(frame, step, steprun::kBranchOrep);
        Notify(frame.node, CStepObserver::kEnd);
        const SAt at = frame.at;
        PopStructure();
        return Tail(at, result);
    }

    bool Repetition(CProduction& node, const CRunTable::SStep& step, CRunValue& result)
    {
        if (!Begin(kTraceRep, result)) return true;
        itp::CScopeBase* scope = m_at.scope;
        m_state.SetBranchName(node.NameText());
        Notify(&node, CStepObserver::kBegin);
        m_active = nullptr;
        if (m_state.TakeBreak() || !Alive()) return false;
        SFrame& frame = Push(EFrame::Rep, m_at.table, m_at.production, m_at.step, node, scope);
        return LoopPass(frame, step, steprun::kBranchRep);
    }

    [[gnu::noinline]] bool RepetitionPassEnded(SFrame& frame, CRunValue& result)
    {
        if (QuickNextPass(frame, result)) return true;
        return RepetitionPassEndedFully(frame, result);
    }
    [[gnu::noinline]] bool RepetitionPassEndedFully(SFrame& frame, CRunValue& result)
    {
        const CRunTable::SStep& step = StepAt(frame.at);
        itp::CScopeBase* scope = frame.at.scope;
        bool more = false;
        // Back after the inclusions the pass end's check found pending.
        const bool resumed = m_included;
        if (resumed || (!steprun::IsReturn(result) && Alive())) {
            if (resumed || !Broke()) {
                if (const auto taken = PassIncluded(frame, result)) return *taken;
                if (!Alive()) {
                    // Stopped by an inclusion: the repetition ends without its end.
                    const SAt at = frame.at;
                    PopStructure();
                    m_at = at;
                    return false;
                }
                frame.symbol = TestToken(*frame.at.table, step, *frame.node, scope, 1);
            }
            EndBranch(scope);
            // A pass that consumed nothing would be repeated for ever.
            more = !m_state.TakeBreak() && Alive() && frame.symbol >= 1 &&
                   !frame.mark->Unchanged(m_state);
        }
        frame.block.reset();
        if (more) return LoopPass(frame, step, steprun::kBranchRep);
        Notify(frame.node, CStepObserver::kEnd);
        const SAt at = frame.at;
        PopStructure();
        return Tail(at, result);
    }

    // A structure's body begins, in a block scope of its own where its code
    // declares names.
    bool EnterBody(SFrame& frame, const CRunTable::SStep& step)
    {
        if (step.body == CRunTable::kNone) throw CWhatErrorInternal("structure without body");
        itp::CScopeBase* scope = frame.OpenBody(StepOf(step.body), frame.at.scope);
        m_at = {frame.at.table, frame.at.production, step.body, scope};
        return true;
    }

    // ---- frames -------------------------------------------------------------

    [[gnu::always_inline]] SFrame& Push(EFrame kind, const CRunTable* table,
                                        const CRunTable::SProduction* production, int32_t step,
                                        CProduction& node, itp::CScopeBase* scope)
    {
        if (m_depth == m_frames.size()) m_frames.push_back(std::make_unique<SFrame>());
        SFrame& frame = *m_frames[m_depth++];
        frame.kind = kind;
        frame.at = {table, production, step, scope};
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

    // A call's frame: only what a call reads is written, the rest of the
    // frame is a structure's (`Clear` left it empty) or written by the
    // callee's head (`EnterHead`). The head stays null until then, so that
    // an error before it writes no line of the head's.
    [[gnu::always_inline]] SFrame& PushCall(CProduction& node, CMVMachine* machine)
    {
        if (m_depth == m_frames.size()) m_frames.push_back(std::make_unique<SFrame>());
        SFrame& frame = *m_frames[m_depth++];
        frame.kind = EFrame::Call;
        frame.at = m_at;
        frame.node = &node;
        frame.machine = machine;
        frame.head = nullptr;
        frame.lookAhead = m_lookAhead;
        return frame;
    }

    [[gnu::always_inline]] void Pop()
    {
        SFrame& frame = *m_frames[--m_depth];
        frame.Clear();
        if (frame.levelEntered || frame.ruleEntered || frame.scopePushed) Release(frame);
    }

    // A structure's frame holds no rule, level or parameter scope (only
    // calls and inclusions do): it gives back its block scope and pass mark.
    void PopStructure() { m_frames[--m_depth]->Clear(); }

    // ---- what a call holds ----------------------------------------------------

    // A record the parse state refuses by throwing is not pushed: then there
    // is nothing to leave.
    void EnterRule(SFrame& frame, CMVStepState::Scanner* scanner, uint8_t ruleEnd,
                   CMVStepState::SkipScanner* skip)
    {
        m_state.StateBase::PushRule(scanner, ruleEnd, skip);
        frame.ruleEntered = true;
    }
    [[gnu::always_inline]] void LeaveRule(SFrame& frame)
    {
        if (!frame.ruleEntered) return;
        frame.ruleEntered = false;
        m_state.StateBase::PopRule();
    }
    // The call's arguments evaluated in `scope` into a new scope on its
    // machine's stack; null without machine.
    static itp::CScopeBase* PushParameters(SFrame& frame, itp::CScopeBase* scope)
    {
        if (!frame.machine) return nullptr;
        itp::CScopeBase* parameters = frame.machine->ParamsToNewScope(scope);
        frame.scopePushed = true;
        return parameters;
    }
    static void PopParameters(SFrame& frame)
    {
        if (!frame.scopePushed) return;
        frame.scopePushed = false;
        frame.machine->PopScope();
    }
    void LeaveLevel(SFrame& frame)
    {
        if (!frame.levelEntered) return;
        frame.levelEntered = false;
        --m_state.Run().nestedProductions;
    }
    // What a frame left other than by its end still holds: only an
    // exception or a stopped parse gets here with anything. Nothing may
    // throw while an exception passes: a fault in giving back loses only the
    // bookkeeping of a parse that has failed already.
    [[gnu::noinline, gnu::cold]] void Release(SFrame& frame) noexcept
    {
        LeaveLevel(frame);
        try {
            LeaveRule(frame);
        } catch (...) {
        }
        frame.ruleEntered = false;
        try {
            PopParameters(frame);
        } catch (...) {
        }
        frame.scopePushed = false;
    }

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
                LeaveLevel(frame);
                if (inHead) LogError(kTraceLink, "", what);
                Release(frame);
                if (const char* name = FrameName(frame.kind)) LogError(name, "", what);
                // The step the pending inclusions interrupted.
                if (frame.kind == EFrame::Pending && frame.active) LogError(frame.active, "", what);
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
        case EFrame::Incl:
            return kTraceIncl;
        case EFrame::Pending:
            return kTraceCheckInclusion;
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

    // The parse state's own class: every state the run is on (the look-ahead
    // and sub-parse states too) keeps its token, rule and scan operations, so
    // they are called directly, not through the virtual table.
    using StateBase = morva::CMV_ParseState<char, CMVParseStatePlugin>;

    // `node.GetNext(m_state, scope)`: the current token, scanned when the
    // buffer holds none. Without its trace line the state answers through a
    // direct call; a standstill stops the state, so it is looked for only
    // while the rare events are due.
    int32_t ReadToken(CProduction& node, itp::CScopeBase* scope)
    {
        if (trace::kQuery > TraceLevel) return node.GetNext(m_state, scope);
        // A token the one-token buffer holds (the structures test the token
        // a step before them read) answers here. The branch index the
        // state's `GetNext` would note is one this state never reads.
        if (!m_state.RareEventsDue()) {
            const int32_t held = HeldToken();
            if (held != kNoHeldToken) return held;
        }
        const int32_t token = m_state.StateBase::GetNext(-1);
        if (m_state.RareEventsDue()) Standstill(scope);
        return token;
    }
    // The token the one-token buffer holds, `kNoHeldToken` for none (or for
    // the look-ahead buffer, which is asked through the state).
    using HeldBuffer = morva::CMV_BufferLL1ex<char>;
    static constexpr int32_t kNoHeldToken = HeldBuffer::kTokenAbsent;
    int32_t HeldToken()
    {
        if (m_state.GetBufferKind() == static_cast<uint8_t>(morva::EBufferKind::LookAhead))
            return kNoHeldToken;
        return static_cast<HeldBuffer&>(m_state.Buffer()).HeldTokenId();
    }
    // `ReadToken` right after a token was accepted: the buffer holds the
    // next token only where a skip match was split, which the state's own
    // `GetNext` answers, so the test of a held token is not made twice.
    int32_t ReadAfterAccept(CProduction& node, itp::CScopeBase* scope)
    {
        if (trace::kQuery > TraceLevel) return node.GetNext(m_state, scope);
        const int32_t token = m_state.StateBase::GetNext(-1);
        if (m_state.RareEventsDue()) Standstill(scope);
        return token;
    }
    [[gnu::noinline, gnu::cold]] void Standstill(itp::CScopeBase* scope)
    {
        if (m_state.IsStopped() && m_state.GetState() == kCodeStandstill)
            CProduction::RaiseError(m_state, scope, kMsgStandstill, "", "");
    }

    // `node.SetScanner(m_state, skip)`: the scanners that read the token
    // and the skipped text after the step, with the trace lines of the
    // node's methods.
    void SetScanner(const CRunTable::SStep& step)
    {
        // The first line's level is below the second's: one test serves both.
        if (trace::kMethod > TraceLevel) {
            if (trace::kQuery > TraceLevel)
                TraceEnter("CProduction::SetScanner", "", trace::kQuery);
            TraceEnter("CProduction::IsAtRuleEnd", "", trace::kMethod);
        }
        m_state.StateBase::SetScanner(step.nextScanner, step.atRuleEnd ? 1 : 0, step.skipScanner);
    }

    // `node.TestNotConsumedSym` on the step's sets and symbols: the token
    // when it may begin the step (in its FIRST set, or with `firstSetOnly`
    // 0 its second one, or its break or skip symbol), else the break symbol
    // or 0; -1 once the parse stopped.
    int32_t TestSymbol(const CRunTable& table, const CRunTable::SStep& step, int32_t token,
                       int firstSetOnly)
    {
        if (trace::kQuery > TraceLevel)
            TraceEnter("CProduction::TestNotConsumedSym", "", trace::kQuery);
        if (m_state.IsStopped()) return -1;
        const bool inFirst =
            token >= 0 && (InSet(table, step.firstSet, token) ||
                           (firstSetOnly == 0 && InSet(table, step.secondSet, token)));
        if (token == step.skipSym || token == step.breakSym ||
            (token == morva::kTokenAny && step.skipSym > 0) || inFirst)
            return token;
        return step.breakSym == CRunTable::kNone ? 0 : step.breakSym;
    }

    // A step's sets are kept by the table that holds the step.
    [[gnu::always_inline]] static bool InSet(const CRunTable& table, int32_t set, int32_t token)
    {
        return set != CRunTable::kNone && table.Contains(set, token);
    }

    // `steprun::TestToken` on the step: the structure's name becomes the
    // state's branch name, the current token is read (into `token`) and
    // tested.
    int32_t TestToken(const CRunTable& table, const CRunTable::SStep& step, CProduction& node,
                      itp::CScopeBase* scope, int firstSetOnly, int32_t& token)
    {
        m_state.SetBranchName(node.NameText());
        token = ReadToken(node, scope);
        return TestSymbol(table, step, token, firstSetOnly);
    }
    int32_t TestToken(const CRunTable& table, const CRunTable::SStep& step, CProduction& node,
                      itp::CScopeBase* scope, int firstSetOnly)
    {
        int32_t token = 0;
        return TestToken(table, step, node, scope, firstSetOnly, token);
    }

    // `TestToken` on the step's FIRST set, answered inline where it usually
    // is: nothing due, no trace, and the token the step before read held
    // and in the set.
    [[gnu::always_inline]] int32_t TestFirst(const CRunTable::SStep& step, CProduction& node,
                                             itp::CScopeBase* scope)
    {
        if (!m_state.RareEventsDue() && !(trace::kQuery > TraceLevel)) {
            const int32_t token = HeldToken();
            if (token >= 0 && InSet(*m_at.table, step.firstSet, token)) {
                m_state.SetBranchName(node.NameText());
                return token;
            }
        }
        return TestToken(*m_at.table, step, node, scope, 1);
    }

    // `steprun::BranchSymbol` on an IF branch's first step.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): token, then recognised token
    int32_t BranchSymbol(const CRunTable::SStep& branch, int32_t token, int32_t recognised)
    {
        int32_t symbol = TestSymbol(*m_at.table, branch, token, 0);
        if (symbol < 1 && recognised > 0 && InSet(*m_at.table, branch.firstSet, morva::kTokenAny))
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
    itp::CScopeBase* CalleeScope(const CRunTable::SStep& step, SFrame& frame,
                                 itp::CScopeBase* scope)
    {
        if (step.bindsNothing) {
            if (itp::CScopeBase* classScope = ClassScope()) return classScope;
        }
        return PushParameters(frame, scope);
    }

    // The interpreter's class scope. The interpreter keeps one scope object
    // for its whole life (a reset empties it), so the run asks once and
    // keeps the answer; it asks at every call only while the question's
    // trace line is due, and again while there is no interpreter to answer.
    itp::CScopeBase* ClassScope()
    {
        if (m_classScope && !(trace::kQuery > TraceLevel)) return m_classScope;
        m_classScope = CMVMachine::StaticGetClassScope();
        return m_classScope;
    }

    // `steprun::Notify`, `BeginBranch` and `EndBranch` asked inline first:
    // only while a rare event is due does an observer listen, and a
    // sub-parse, or a run whose host and scopes take no branch event, has
    // none to raise.
    void Notify(CProduction* node, int32_t phase)
    {
        if (m_state.RareEventsDue()) steprun::Notify(m_state, node, phase);
    }
    void BeginBranch(itp::CScopeBase* scope, const CProduction& node, int32_t kind)
    {
        if (m_subCall) return;
        if (m_state.GetOnBeginBranch() ||
            (scope && m_state.MayHandle(CMVStepState::kBeginBranchEvent)))
            steprun::BeginBranch(m_state, scope, node, kind);
    }
    // Whether a branch's beginning or end raises an event.
    bool BranchEventsDue(itp::CScopeBase* scope) const
    {
        if (m_subCall) return false;
        return m_state.GetOnBeginBranch() || m_state.GetOnEndBranch() ||
               (scope && (m_state.MayHandle(CMVStepState::kBeginBranchEvent) ||
                          m_state.MayHandle(CMVStepState::kEndBranchEvent)));
    }
    void EndBranch(itp::CScopeBase* scope)
    {
        if (m_subCall) return;
        if (m_state.GetOnEndBranch() || (scope && m_state.MayHandle(CMVStepState::kEndBranchEvent)))
            steprun::EndBranch(m_state, scope);
    }

    bool Done(bool goOn)
    {
        m_active = nullptr;
        return goOn;
    }

    static const CRunTable::SProduction& Production(const CRunTable& table, int32_t production)
    {
        return table.Productions()[static_cast<size_t>(production)];
    }

    // The table and production of `head`: the run's, or one the run makes
    // for a production outside its tables at the first call.
    SAt TableOf(CProduction_LINK& head)
    {
        if (m_table) {
            const CRunTable::SPlace* place = m_table->PlaceOf(&head);
            if (place && place->step == CRunTable::kNone)
                return {m_table, &Production(*m_table, place->production)};
        }
        for (const auto& table : m_extra) {
            const CRunTable::SPlace* place = table->PlaceOf(&head);
            if (place && place->step == CRunTable::kNone)
                return {table.get(), &Production(*table, place->production)};
        }
        const CRunTable& table = Extra(CRunTable::Build({&head}, {}, nullptr));
        return {&table, &table.Productions().front()};
    }

    const CRunTable& Extra(CRunTable table)
    {
        // Actions with code in a table made here run as they are.
        if (m_execute && table.ActionCode()) m_quiet = false;
        m_extra.push_back(std::make_unique<CRunTable>(std::move(table)));
        return *m_extra.back();
    }
    const CRunTable::SStep& StepAt(const SAt& at) const
    {
        return at.production->steps[static_cast<size_t>(at.step)];
    }
    const CRunTable::SStep& StepOf(int32_t step) const
    {
        return m_at.production->steps[static_cast<size_t>(step)];
    }

    const CRunTable* m_table;  // null: the run has no tables
    // Tables made for productions and chains outside the run's tables.
    std::vector<std::unique_ptr<CRunTable>> m_extra;
    CMVStepState& m_state;
    const bool m_execute;
    bool m_quiet;  // actions that only hand over are passed over
    // What kind of state the run is on, asked once: a state is a look-ahead
    // or a sub-parse for its whole life.
    const bool m_lookAhead;
    const bool m_subCall;
    itp::CScopeBase* m_classScope = nullptr;  // borrowed; see `ClassScope`
    utl::CStackWatch m_stackWatch;  // the stack of the run's thread, for the nesting limit
    // Bytes of stack the steps take below `Run` at the most, with room to
    // spare: a step's own frame and the few it calls before a level is entered.
    static constexpr std::size_t kStepFrames = std::size_t{16} * 1024;
    // Whether the stack left where the run began keeps the nestings'
    // reserves below every step: then only the counts can refuse a level or
    // a rule.
    bool m_stackRoomy = false;
    SAt m_at;
    std::vector<std::unique_ptr<SFrame>> m_frames;
    std::size_t m_depth = 0;
    const char* m_active = nullptr;  // a node whose step runs outside a frame
    // A step or pass end runs again after the inclusions it found pending:
    // its check answers their value.
    bool m_included = false;
    CRunValue m_includedValue;
};

namespace steprun {

CRunValue TableRun(CProduction& first, CMVStepState& state, itp::CScopeBase* scope, bool execute)
{
    return CTableRun(state.Run().table, state, execute).Run(first, scope);
}

}  // namespace steprun
