// The run of a compiled project from its run tables (grammar/runtable.h):
// one loop over steps with an explicit stack of frames, so that calls and
// structures nest on the heap, under the productions' nesting limit, and a
// deeply nested input takes no C++ stack of its own.
//
// What a step of each kind does (the node's `RunNode` does the same, one
// C++ frame deeper for each body or callee):
// - T: accepts the expected token (or records "expected"), reports it, runs
//   its action, reads the next token, runs the token's member function and
//   asks the progress question; then the next step. Run here, not through
//   the node's `RunNode`: a token is the most frequent step.
// - SEM: runs its code; its value ends the chain when it is a `return` or the
//   last step, else the next step waits with the action's machine.
// - NT: enters the callee's rule on the parse state, binds the arguments into
//   a parameter scope (none in a look-ahead) and runs the callee's head:
//   the nesting limit, the enter event, its chain, the exit event. Then the
//   value goes to a waiting action, the rule and the scope are left, and the
//   next step follows in the caller's scope.
// - ALT: tests the token, chooses an alternative (its entry, ANY, EPS or
//   none), runs it in a block scope when its code declares names, then the
//   next step unless a BREAK, `return` or stop ends the chain.
// - OPT: one pass when the token may begin the body; OREP: passes while it
//   may; REP: a first pass whatever the token, more while it may. Each pass
//   has its branch events and block scope; a pass that consumed nothing ends
//   a loop, a BREAK leaves it (the flag is taken by the loop).
// - BR, COUNT, COND, IF, ANY, SKIP, INCL and a call of a production outside
//   the tables: the node's own `RunNode`, whose bodies run through
//   `steprun::Run` and so again through the tables.
// One check per step, of the parse state's rare-events flag, hands a step
// to its node's `RunNode` whenever anything unusual is due (an observer,
// a pending inclusion, a BREAK, a stop): the common step pays nothing for
// what it does not meet. A thrown error leaves every frame as the nodes'
// own runs leave theirs (rules left, scopes popped, nesting counted down, an
// error line per node), innermost first.
// Ownership: the tables, nodes, parse state and scopes are borrowed; the
// frames and their block scopes are the run's.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/callframe.h"
#include "grammar/nodescanner.h"
#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_t.h"
#include "grammar/productionentry.h"
#include "grammar/run.h"
#include "grammar/runtable.h"
#include "grammar/steprun.h"
#include "grammar/tokenfunction.h"
#include "interpreter/machine.h"
#include "interpreter/scopes.h"
#include "runtime/symbol.h"

namespace {
constexpr char kTraceT[] = "CProduction_T::Step";
constexpr char kTraceNT[] = "CProduction_NT::Step";
constexpr char kTraceLink[] = "CProduction_LINK::Step";
constexpr char kTraceAlt[] = "CProduction_ALT::Step";
constexpr char kTraceOpt[] = "CProduction_OPT::Step";
constexpr char kTraceOrep[] = "CProduction_OREP::Step";
constexpr char kTraceRep[] = "CProduction_REP::Step";

void TraceStep(const char* name)
{
    if (trace::kStep > TraceLevel) TraceEnter(name, "", trace::kStep);
}

// `steprun::Included` where no rare event is due, so no inclusion can be
// pending: the start value, with the checking method's trace line.
CRunValue NoneIncluded()
{
    if (trace::kQuery > TraceLevel) TraceEnter("CProduction::CheckInclusion", "", trace::kQuery);
    return CRunValue::Start();
}
}  // namespace

class CTableRun {
public:
    CTableRun(const CRunTable& table, CMVStepState& state, bool execute)
        : m_table(table), m_state(state), m_execute(execute)
    {}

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
    enum class EFrame : uint8_t { Head, Call, Alt, Opt, Orep, Rep };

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
        itp::CScopeBase* OpenBody(const CProduction& body, itp::CScopeBase* scope)
        {
            if (scope && body.NeedsOwnScope()) return &block.emplace(scope);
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
            if (m_state.RareEventsDue()) {
                goOn = Delegate(node, step, result);
            } else {
                switch (step.kind) {
                case ENodeKind::T:
                    goOn = Terminal(static_cast<CProduction_T&>(node), step, result);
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
        m_at.step = step.next;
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
        result = NoneIncluded();
        steprun::Notify(m_state, &node, CStepObserver::kPass);
        if (!m_state.CanContinue()) return Done(false);
        if (m_state.AcceptIfExpected(node.m_nSym, node.m_nBreakSym, node.m_nSkipSym)) {
            node.ReportAccepted(m_state, scope, node.m_nSym, 0);
        } else if (m_state.IsLookAhead()) {
            result = steprun::LookAheadFailed(m_state, steprun::kLookAheadExpected);
            return Done(false);
        } else {
            CProduction::GenError(m_state, scope, steprun::kMsgTokenExpected, node.GetName(),
                                  node.GetParentLinkName());
        }
        node.ReportToken(m_state);
        if (!node.m_sActionText.empty() && node.m_pMachine) node.m_pMachine->Execute(scope);
        node.SetScanner(m_state, node.m_pSkipScanner);
        node.GetNext(m_state, scope);
        if (node.m_pMemberFunction && !m_state.IsLookAhead()) {
            CCallFrame frame(m_state, node);
            if (node.m_pMachine)
                result = CRunValue(node.m_pMemberFunction->Execute(frame.PushParameters(scope)));
            // A parse stopped by the function keeps its value; the frame
            // still drops the parameter scope.
            if (!m_state.CanContinue()) return Done(false);
            result = steprun::ExecuteReturn(node, scope, result);
            frame.PopParameters();
        }
        node.AskProgress(m_state);
        m_active = nullptr;
        if (!Next(step, m_state.CanContinue())) return false;
        result = CRunValue();  // the hand-over's value
        return true;
    }

    // ---- calls --------------------------------------------------------------

    bool Call(CProduction& node, const CRunTable::SStep& step, CRunValue& result)
    {
        auto& call = static_cast<CProduction_NT&>(node);
        m_active = kTraceNT;
        TraceStep(kTraceNT);
        result = NoneIncluded();
        steprun::Notify(m_state, &call, CStepObserver::kBegin);
        if (!m_state.CanContinue()) {
            steprun::Notify(m_state, &call, CStepObserver::kEnd);
            m_active = nullptr;
            return false;
        }
        if (call.m_bIsEmptyAlternative && m_state.CurrentId() == morva::kTokenEps)
            m_state.Accept(true);
        SFrame& frame = Push(EFrame::Call, m_at.production, m_at.step, call, m_at.scope);
        m_active = nullptr;
        frame.call.emplace(m_state, call);
        frame.call->EnterRule(call.m_pNextScanner, call.IsAtRuleEnd() ? 1 : 0, call.m_pSkipScanner);
        frame.lookAhead = m_state.IsLookAhead();
        itp::CScopeBase* scope = m_at.scope;
        if (!frame.lookAhead) {
            // A look-ahead only asks whether the production matches: no
            // argument is evaluated, the callee runs in the caller's scope.
            itp::CScopeBase* parameters = call.CalleeScope(*frame.call, m_at.scope);
            if (parameters) scope = parameters;
        }
        CProduction_LINK& head = *call.m_pLink;
        if (head.GetIsStartRule()) {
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
        frame.level.emplace(m_state);
        if (!frame.level->Entered()) {
            frame.level.reset();
            frame.head = nullptr;
            return false;
        }
        CProduction* first = head.GetFirstChild();
        if (!first) throw CWhatErrorInternal("production without rule: " + head.GetName());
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
        auto& call = static_cast<CProduction_NT&>(*frame.node);
        const SAt at = frame.at;
        if (!frame.lookAhead) {
            // The called production's value goes to the action waiting
            // before the call; without one the call has no value of its own.
            result = m_state.CanContinue() ? steprun::ExecuteReturn(call, at.scope, result)
                                           : CRunValue();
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
        result = NoneIncluded();
        if (!m_state.CanContinue()) return Done(false);
        int32_t token = 0;
        int32_t symbol = steprun::TestToken(node, m_state, scope, 1, token);
        if (token == -1 && m_state.IsLookAhead()) {
            result = steprun::LookAheadFailed(m_state, 0);
            return Done(false);
        }
        CProduction* alternative = node.Choice(symbol);
        bool unexpected = false;
        if (!alternative) {
            CProduction* any = node.Choice(morva::kTokenAny);
            if (node.GetNext(m_state, node.m_pScope) > 0 && any) {
                alternative = any;
            } else if (!node.m_bGenError) {
                alternative = node.Choice(morva::kTokenEps);
                if (!alternative) {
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
            alternative = node.Choice(symbol);
            unexpected = !alternative;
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
            if (!alternative) throw CWhatErrorInternal("m_mTokenAlts[iSym] == NULL");
            SFrame& frame = Push(EFrame::Alt, m_at.production, m_at.step, node, scope);
            m_active = nullptr;
            itp::CScopeBase* body = frame.OpenBody(*alternative, scope);
            m_at = {m_at.production, AlternativeStep(step, *alternative), body};
            return true;
        }
        return Done(AlternativesTail(step, result));
    }

    // The step an alternative begins with, among the node's decisions.
    int32_t AlternativeStep(const CRunTable::SStep& step, const CProduction& alternative) const
    {
        for (const auto& decision : step.decisions)
            if (decision.second != CRunTable::kNone && StepOf(decision.second).node == &alternative)
                return decision.second;
        const CRunTable::SPlace* place = m_table.PlaceOf(&alternative);
        if (!place || place->step == CRunTable::kNone)
            throw CWhatErrorInternal("alternative without step");
        return place->step;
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
        result = NoneIncluded();
        const int32_t symbol = steprun::TestToken(node, m_state, scope, 1);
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
        result = NoneIncluded();
        const int32_t symbol = steprun::TestToken(node, m_state, scope, 1);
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
                result = steprun::Included(*frame.node, m_state, scope, m_execute);
                frame.symbol = steprun::TestToken(*frame.node, m_state, scope, 1);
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
        result = NoneIncluded();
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
                result = steprun::Included(*frame.node, m_state, scope, m_execute);
                if (!m_state.CanContinue()) {
                    // Stopped by an inclusion: the repetition ends without its end.
                    const SAt at = frame.at;
                    Pop();
                    m_at = at;
                    return false;
                }
                frame.symbol = steprun::TestToken(*frame.node, m_state, scope, 1);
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
        const CRunTable::SStep& body = StepOf(step.body);
        itp::CScopeBase* scope = frame.OpenBody(*body.node, frame.at.scope);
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
