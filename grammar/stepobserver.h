// `CStepObserver`: an optional observer of a run through a production graph,
// for a stepping debugger outside these libraries.
//
// A parse state may carry one (null unless installed; sub-parse and
// look-ahead states copy their parent's). Every `Step` reports to it when it
// is present and not disabled: `IsDisabled` is asked before every other call.
// While a condition runs, the parse state keeps the observer that
// `EnterCondition` answered and takes back the one `LeaveCondition` answers.
// Ownership: the parse state borrows the observer; whoever installs it owns it.
// The order of the virtual operations is fixed.
#pragma once

#include <cstdint>

#include "runtime/symbol.h"

class CProduction;

class CStepObserver {
public:
    // The phases of `OnNode`.
    static constexpr int32_t kBegin = 0;  // a structure or call begins
    static constexpr int32_t kPass = 1;   // a pass or branch begins; a token node, SEM or BR works
    static constexpr int32_t kEnd = 2;    // a node ends

    virtual ~CStepObserver();
    virtual bool IsDisabled() = 0;
    // A token node accepted a token.
    virtual void OnToken(CProduction* node, const morva::symbol<char>* symbol, int32_t start,
                         int32_t length) = 0;
    virtual void OnNode(CProduction* node, int32_t phase) = 0;
    // Before a condition runs, at the end of the last token; answers the
    // observer to keep while it runs.
    virtual CStepObserver* EnterCondition(int32_t position) = 0;
    // After the condition; answers the observer to keep from now on.
    virtual CStepObserver* LeaveCondition() = 0;
    // A node ended a look-ahead with false.
    virtual void OnLookAheadFailed() = 0;
};
