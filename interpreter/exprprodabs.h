// `itp::CExprProdAbs`: a production that script code calls like a function,
// as the interpreter plug-in sees it: as a look-ahead on the input that
// follows the current position, or as a sub-parser on a text it supplies.
//
// The engine hands one object per callable production to the plug-in
// (`ExecuteProddef`). A call makes a parse state (`NewParseState`), runs the
// production on it (`Eval`) and deletes the state again (`DelParseState`);
// the states of nested calls form one stack, so every `NewParseState` has
// exactly one `DelParseState`, also when the run leaves by an exception.
// Invariants: `Eval` runs on the state the last `NewParseState` made;
// `GetParseState` is that state, or null between calls. The text of a
// sub-parse stays alive (the caller's) until its state is deleted.
// Ownership: the object belongs to its production head in the engine; the
// parse states belong to the object's class-wide stack.
// Not the production itself; no data of its own. The order of the virtual
// operations is shared with the plug-in.
#pragma once

#include "foundation/export.h"
#include "interpreter/itp_fwd.h"
#include "interpreter/variable.h"

namespace itp {

class KIV_EXPORT CExprProdAbs {
public:
    /* 1 */ virtual ~CExprProdAbs();
    // 2: whether the current state may not start another look-ahead.
    /* 2 */ virtual bool IsStackExhausted() = 0;
    // 3: reports a look-ahead without progress (`lookAhead`) or a run-away
    // sub-parse on the current state; throws or records as the run decides.
    /* 3 */ virtual void ThrowNoAheadProgress(CScopeBase* scope, bool lookAhead) = 0;
    // 4: runs the production on the current state; actions run unless
    // `lookAhead` (the execute argument is its negation).
    /* 4 */ virtual CVariable Eval(CScopeBase* scope, bool lookAhead) = 0;
    // 5: a look-ahead state on the input after the current position.
    /* 5 */ virtual morva::CMV_ParseStateAbs<char>* NewParseState(CScopeBase* scope) = 0;
    // 6: a sub-parse state on [begin, end), which the caller keeps alive.
    /* 6 */ virtual morva::CMV_ParseStateAbs<char>* NewParseState(const char* begin,
                                                                  const char* end,
                                                                  CScopeBase* scope) = 0;
    // 7: the current state, or null.
    /* 7 */ virtual morva::CMV_ParseStateAbs<char>* GetParseState() = 0;
    // 8: deletes the current state; the one it suspended becomes current.
    /* 8 */ virtual void DelParseState() = 0;
};

}  // namespace itp
