// `CExprProdImpl`: the engine's production that script code calls like a
// function, as a look-ahead on the input after the current position or as a
// sub-parser on a text the script supplies.
//
// Every production head with script code owns one (made anew each time the
// production is defined for the interpreter). The parse states of the calls
// in progress belong to the run (`SRunShared::calls` of the engine's
// run-time state): one current state and a stack of the states a nested
// call suspended, shared by every production of the run, because a call of
// one production may run another; another engine's run has its own.
// `NewParseState` suspends the current state and makes a new one on it (on
// the engine's run-time state when none is current); `Eval` runs the
// production on the current state; `DelParseState` deletes it and brings
// back the one it suspended.
// Invariants: every state in the current slot or on the stack was made here
// and is owned here; a state is deleted before the state it was made on
// (a look-ahead writes into its parent when it goes). A report of
// `NewParseState` that throws leaves the stack and the current state as
// they were.
// Ownership: the head and the run-time state are borrowed; the run's call
// states are shared with the run, so the object may outlive the run-time
// state. Destroying any object deletes every state still current or
// suspended in its run. Without a run-time state there is no call: nothing
// is current, and a new state cannot be made.
#pragma once

#include <memory>

#include "interpreter/exprprodabs.h"

class CProduction_LINK;
template <class C>
class CMVParseState;
struct SCallStates;

class CExprProdImpl : public itp::CExprProdAbs {
public:
    CExprProdImpl(CProduction_LINK* production, CMVParseState<char>* baseState);
    CExprProdImpl(const CExprProdImpl&) = delete;
    CExprProdImpl& operator=(const CExprProdImpl&) = delete;
    ~CExprProdImpl() override;

    bool IsStackExhausted() override;
    // Without a current state there is nothing to report on: nothing happens.
    void ThrowNoAheadProgress(itp::CScopeBase* scope, bool lookAhead) override;
    itp::CVariable Eval(itp::CScopeBase* scope, bool lookAhead) override;
    morva::CMV_ParseStateAbs<char>* NewParseState(itp::CScopeBase* scope) override;
    morva::CMV_ParseStateAbs<char>* NewParseState(const char* begin, const char* end,
                                                  itp::CScopeBase* scope) override;
    morva::CMV_ParseStateAbs<char>* GetParseState() override;
    void DelParseState() override;

private:
    // The state a new one is made on: the current state, else the base state.
    CMVParseState<char>* Parent() const;
    // The run's call states; null without a base state.
    SCallStates* Calls() const;

    CProduction_LINK* m_pProduction;       // borrowed; the production to run
    CMVParseState<char>* m_pBaseState;     // borrowed; the engine's run-time state
    std::shared_ptr<SCallStates> m_calls;  // the run's; null without a run-time state
};
