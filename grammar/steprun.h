// Internal to grammar/: the pieces every node kind's `Step` forms share.
//
// The start, false and no-value results are shared constants (a step
// allocates no value of its own); the observer notifications, the host's
// and the scope's branch events, the end of a failed look-ahead and the
// hand-over to the next sibling are written once here, as every kind's run
// form uses them.
// Nothing here owns anything; the parse state and scopes are the caller's.
#pragma once

#include <cstdint>
#include <optional>

#include "grammar/parsestate.h"
#include "foundation/trace.h"
#include "grammar/prodtypes.h"
#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/run.h"
#include "interpreter/scopes.h"
#include "interpreter/variable.h"
#include "runtime/symbol.h"

// What a node's steps read of another node's analysis results, and what
// test fixtures set in their place while no analysis runs.
class CStepAccess {
public:
    static bool InFirstSet(const CProduction& node, int32_t symbol)
    {
        return symbol >= 0 && node.IsInFirstSet(symbol);
    }
    static bool InDbgFirstSet(const CProduction& node, int32_t symbol)
    {
        return symbol >= 0 && node.IsInDbgFirstSet(symbol);
    }
    static bool IsNullableNode(const CProduction& node) { return node.IsNullableNode(); }
    static void SetFirstSets(CProduction& node, const CBSet& first, const CBSet& second)
    {
        node.m_FirstSet = first;
        node.m_pDbgFirstSet = second.IsEmpty() ? nullptr : std::make_unique<CBSet>(second);
    }
    static void SetNullableNode(CProduction& node, bool value)
    {
        node.m_nNullable =
            value ? (node.m_nNullable | nullable::kNode) : (node.m_nNullable & ~nullable::kNode);
    }
    static void SetBreakSym(CProduction& node, int32_t symbol) { node.m_nBreakSym = symbol; }
    static void SetSkipSymbol(CProduction& node, int32_t symbol) { node.m_nSkipSym = symbol; }
    static void SetNeedsOwnScope(CProduction& node, bool value) { node.m_bNeedsOwnScope = value; }
    static void SetAtRuleEnd(CProduction& node, bool value) { node.m_bAtRuleEnd = value; }
    static void SetGenError(CProduction_ALT& node, bool value) { node.m_bGenError = value; }
};

namespace steprun {

// A constant true: the value of a chain that ran to its end or stopped.
const itp::CVariable& StartValue();
// A constant false: a look-ahead failed.
const itp::CVariable& FalseValue();
// An undefined value: a step or call that gives no value. Shared, as an
// undefined value holds nothing that could change.
const itp::CVariable& NoValue();

// `node.CheckInclusion`: the inclusions pending before the node run, and
// their value is the answer; the start value when none is pending. The
// usual case (none pending) is answered here, with the trace line the
// checking method writes, so that no step pays a call for it.
inline CRunValue Included(CProduction& node, CMVStepState& state, itp::CScopeBase* scope,
                          bool execute)
{
    if (state.GetPendingInclusion() != 0)
        return CRunValue(node.CheckInclusion(state, scope, execute));
    if (trace::kQuery > TraceLevel) TraceEnter("CProduction::CheckInclusion", "", trace::kQuery);
    return CRunValue::Start();
}

// The value of a script `return`: it ends every chain it passes.
inline bool IsReturn(const CRunValue& value) { return value.IsReturn(); }

// `node.ExecuteReturn(scope, value)`: the value handed to the action waiting
// before the node, and that action's answer; no value without one (the
// method's own answer then), with the method's trace line, and without
// making a variable for it.
inline CRunValue ExecuteReturn(CProduction& node, itp::CScopeBase* scope, const CRunValue& value)
{
    if (node.GetRtnMachine() && scope)
        return CRunValue(node.ExecuteReturn(scope, value.Variable()));
    if (trace::kMethod > TraceLevel) TraceEnter("CProduction::ExecuteReturn", "", trace::kMethod);
    return CRunValue();
}

// Tells the observer, when one is installed and not disabled.
inline void Notify(CMVStepState& state, CProduction* node, int32_t phase)
{
    if (CStepObserver* observer = state.ActiveObserver()) observer->OnNode(node, phase);
}

// An accepted token named `name`: the state's last-token name, then,
// outside sub-parses and look-aheads, the host's callback with `symbol` and
// `skipFlag` and the scope's event. Inline: the table run reports every
// token it accepts this way.
inline void ReportAccepted(CMVStepState& state, const char* name, itp::CScopeBase* scope,
                           int32_t symbol, int32_t skipFlag)
{
    state.SetLastTokenName(name);
    if (state.SubCall()) return;
    if (OnAcceptTokenFn callback = state.GetOnAcceptToken())
        callback(name, symbol, state.LastSkipPosition(), state.LastPosition(), state.Position(),
                 skipFlag);
    if (scope && state.MayHandle(CMVStepState::kAcceptTokenEvent) && scope->OnAcceptToken())
        scope->OnAcceptToken(scope);
}

// Branch kinds reported with the begin-branch events.
inline constexpr int32_t kBranchOpt = 3;
inline constexpr int32_t kBranchOrep = 4;
inline constexpr int32_t kBranchRep = 5;
inline constexpr int32_t kBranchCount = 6;
inline constexpr int32_t kBranchCond = 7;

// The host's callback and the scope's event; neither in a sub-parse or
// look-ahead, and no scope event without scope.
void BeginBranch(CMVStepState& state, itp::CScopeBase* scope, const CProduction& node,
                 int32_t kind);
void EndBranch(CMVStepState& state, itp::CScopeBase* scope);

// The codes a failed look-ahead leaves in the state, and the messages of a
// token or alternative the input does not have; every run form uses them.
inline constexpr uint8_t kLookAheadExpected = 7;    // another token, branch or text was needed
inline constexpr uint8_t kLookAheadUnexpected = 8;  // no alternative or too few passes fit
inline constexpr int kMsgTokenExpected = 65;        // ""%s" expected in "%s""
inline constexpr int kMsgUnexpectedSymbol = 70;     // "Unexpected symbol in %s"

// A node ends a look-ahead: the observer hears of it, the state gets `code`
// (0 leaves the code), and the false value is the answer.
CRunValue LookAheadFailed(CMVStepState& state, uint8_t code);

// A node is done and `next` runs after it, in the same scope: the run of
// the chain takes it from `handOver`.
inline CRunValue HandOver(CProduction* next, CMVStepState&, itp::CScopeBase*, bool,
                          CProduction*& handOver)
{
    handOver = next;
    return CRunValue();
}

// The hand-over to the next sibling: none without one, after a return value
// or once the state is no longer alive.
inline CRunValue Tail(CProduction& node, CMVStepState& state, itp::CScopeBase* scope, bool execute,
                      const CRunValue& result, CProduction*& handOver)
{
    CProduction* next = node.GetNextSibling();
    if (!next || IsReturn(result) || !state.CanContinue()) return result;
    return HandOver(next, state, scope, execute, handOver);
}

// Runs the node's condition machine in `scope` with the observer's
// condition bracket around it; false without machine.
bool EvaluateCondition(CMVStepState& state, CMVMachine* machine, itp::CScopeBase* scope);

// A WHILE whose condition holds before a token that cannot begin its body
// (`symbol` 0 for a real `token`) reports message 119 there.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): symbol, then token
void ReportConditionWithoutToken(const CProduction& node, CMVStepState& state,
                                 itp::CScopeBase* scope, int32_t symbol, int32_t token,
                                 bool condition);

// An IF's branch test: the token when it may begin `branch` (FIRST or second
// FIRST set), else the branch's break symbol or 0; ANY when the branch can
// begin with any token and a token was recognised (`recognised`, the token
// the scanner found there).
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): token, then recognised token
inline int32_t BranchSymbol(CProduction& branch, CMVStepState& state, int32_t token,
                            int32_t recognised)
{
    int32_t symbol = token;
    branch.TestNotConsumedSym(state, token, symbol, 0);
    if (symbol < 1 && recognised > 0 && CStepAccess::InFirstSet(branch, morva::kTokenAny))
        symbol = morva::kTokenAny;
    return symbol;
}

// Test the token: the structure's name becomes the state's symbol name, the
// current token is read (into `token`) and tested against the node's FIRST
// set (`firstSetOnly` 0: also its second FIRST set). Answers the symbol: the
// token when it may begin the body, else the break symbol or 0; -1 stopped.
inline int32_t TestToken(CProduction& node, CMVStepState& state, itp::CScopeBase* scope,
                         int firstSetOnly, int32_t& token)
{
    state.SetBranchName(node.NameText());
    token = node.GetNext(state, scope);
    int32_t symbol = token;
    node.TestNotConsumedSym(state, token, symbol, firstSetOnly);
    return symbol;
}
inline int32_t TestToken(CProduction& node, CMVStepState& state, itp::CScopeBase* scope,
                         int firstSetOnly)
{
    int32_t token = 0;
    return TestToken(node, state, scope, firstSetOnly, token);
}

// Where a loop pass began: a pass that leaves the last and the current token
// as they were consumed nothing, and the next pass would do the same again.
class CPassMark {
public:
    explicit CPassMark(CMVStepState& state)
        : m_last(state.LastPosition()), m_end(state.Position()), m_current(state.CurrentId())
    {}
    // The mark of the last token's and the current token's positions and
    // the current token, asked by the caller.
    CPassMark(int32_t last, int32_t end, int32_t current)
        : m_last(last), m_end(end), m_current(current)
    {}
    bool Unchanged(CMVStepState& state) const
    {
        return m_last == state.LastPosition() && m_end == state.Position() &&
               m_current == state.CurrentId();
    }
    bool Unchanged(const CPassMark& now) const
    {
        return m_last == now.m_last && m_end == now.m_end && m_current == now.m_current;
    }

private:
    int32_t m_last;
    int32_t m_end;
    int32_t m_current;
};

// The one-step decision shared by the three kinds: whether to enter the body.
// `kind` is the branch kind; `firstUntested` enters whatever the token.
// The two out-positions, in the order of the step.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
inline bool EnterBody(CProduction& node, CProduction* body, CMVStepState& state, CProduction*& next,
                      CProduction*& continuation, int32_t kind, bool firstUntested,
                      int firstSetOnly)
{
    itp::CScopeBase* scope = node.GetScope();
    const int32_t symbol = steprun::TestToken(node, state, scope, firstSetOnly);
    if (!firstUntested && symbol < 1 && !CStepAccess::InDbgFirstSet(*body, symbol)) return false;
    steprun::Notify(state, &node, CStepObserver::kBegin);
    if (scope) steprun::BeginBranch(state, scope, node, kind);
    next = body;
    continuation = &node;
    return true;
}

// The scope a body runs in, for the run form: a block of its own below
// `scope` when the body's code declares names (they end with the branch or
// pass), else `scope` itself, as nothing the body reads could differ there.
class CBodyScope {
public:
    CBodyScope(const CProduction& body, itp::CScopeBase* scope) : m_scope(scope)
    {
        if (scope && body.NeedsOwnScope()) m_scope = &m_block.emplace(scope);
    }
    CBodyScope(const CBodyScope&) = delete;
    CBodyScope& operator=(const CBodyScope&) = delete;
    itp::CScopeBase* Get() const { return m_scope; }

private:
    std::optional<itp::CScopeBlock> m_block;
    itp::CScopeBase* m_scope;
};

// Gives the body a block scope of its own below the node's scope.
template <class Node>
void OpenBlock(Node& node, CProduction* body, CMVStepState& state)
{
    if (state.IsLookAhead() || !node.GetScope()) return;
    auto* block = new itp::CScopeBlock(node.GetScope());
    node.SetBlockScope(block);
    body->SetScope(block);
}

// The two out-positions, in the order of the step.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
inline void Leave(CProduction& node, CProduction*& next, CProduction*& continuation)
{
    next = node.GetNextSibling();
    if (next) next->SetScope(node.GetScope());
    continuation = nullptr;
}

// The text of a number, as messages show pass counts.
std::string NumberText(uint32_t value);

}  // namespace steprun
