// Internal to grammar/: what a production call or an inclusion holds while
// the called production runs (the rule record on the parse state and the
// call's parameter scope), given back on every way out.
//
// The normal way out leaves the rule and pops the scope at the places the
// run form names; an exception leaving the call (a thrown parse error, an
// exit, a user abort, an interpreter error) does both while it passes, so
// neither a rule record nor a scope of a failed call outlives it.
// Ownership: the parse state and the call's machine are borrowed; the scope
// belongs to that machine, whose stack it leaves through the machine itself (a
// terminal's own `PopScope` keeps no scopes and pops nothing).
#pragma once

#include <cstdint>

#include "grammar/parsestate.h"
#include "grammar/production.h"
#include "interpreter/machine.h"

class CCallFrame {
public:
    CCallFrame(CMVStepState& state, CProduction& node) : CCallFrame(state, node.GetMachine()) {}
    // `machine`: the call's code, which evaluates its arguments; null for none.
    CCallFrame(CMVStepState& state, CMVMachine* machine) : m_state(state), m_machine(machine) {}
    CCallFrame(const CCallFrame&) = delete;
    CCallFrame& operator=(const CCallFrame&) = delete;
    ~CCallFrame()
    {
        // Only an exception gets here with anything left. The frame must not
        // throw while one passes: a fault in giving back loses only the
        // bookkeeping of a parse that has failed already.
        try {
            if (m_ruleEntered) m_state.LeaveRule();
        } catch (...) {
        }
        try {
            if (m_scopePushed) m_machine->PopScope();
        } catch (...) {
        }
    }

    // A record the parse state refuses by throwing is not pushed: then there
    // is nothing to leave.
    void EnterRule(CMVStepState::Scanner* scanner, uint8_t ruleEnd, CMVStepState::SkipScanner* skip)
    {
        m_state.EnterRule(scanner, ruleEnd, skip);
        m_ruleEntered = true;
    }
    void LeaveRule()
    {
        if (!m_ruleEntered) return;
        m_ruleEntered = false;
        m_state.LeaveRule();
    }
    // The node's arguments evaluated in `scope` into a new scope on its
    // machine's stack; null without machine.
    itp::CScopeBase* PushParameters(itp::CScopeBase* scope)
    {
        if (!m_machine) return nullptr;
        itp::CScopeBase* parameters = m_machine->ParamsToNewScope(scope);
        m_scopePushed = true;
        return parameters;
    }
    void PopParameters()
    {
        if (!m_scopePushed) return;
        m_scopePushed = false;
        m_machine->PopScope();
    }

private:
    CMVStepState& m_state;
    CMVMachine* m_machine;  // borrowed
    bool m_ruleEntered = false;
    bool m_scopePushed = false;
};
