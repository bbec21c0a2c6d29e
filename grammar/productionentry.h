// Internal to grammar/: what entering and leaving a called production does
// at run time, shared by the head's own run and the table run.
//
// `CProductionLevel` counts one production entered under the run's nesting
// limit (recording or throwing the limit's parse error when it is reached);
// `EnterEvents` and `ExitEvents` tell the host and the scope's handlers that a
// production begins or ends.
// Nothing here owns anything; the parse state and scopes are the caller's.
#pragma once

#include <cstddef>
#include <string>

#include "foundation/limits.h"
#include "foundation/stackguard.h"
#include "foundation/whaterror.h"
#include "grammar/parsestate.h"
#include "grammar/production.h"
#include "interpreter/scopes.h"

namespace steprun {

// Productions running inside one another, over every parse state of a run
// at once (`SRunShared::nestedProductions`): calls, inclusions and
// productions that script code starts on parse states of their own (whose
// rule records start empty, so the rule nesting of one state does not bound
// them). The input decides how deep this goes. The
// stack kept free is twice the usual reserve: the actions and script
// functions a production runs take stack below its entry, and a nesting the
// input drives must stop here, as the parse error that names the production,
// not inside an action as an interpreter error.
inline const utl::SDepthLimit kProductionNesting{"too many nested productions",
                                                 limits::kMaxRuleDepth, 2 * limits::kStackReserve};

// One production entered for its lifetime, unless the nesting limit is
// reached: then the limit is a parse error on the state (thrown, or recorded
// with the state stopped) and nothing is entered. The limit is asked once: a
// refusal must be able to be recorded, which the stack guard's own entry (it
// always throws) does not allow; a look-ahead that reaches it fails. In a
// sub-parse that script code started on a text the limit is thrown as an
// error whatever the mode: recorded there, it would only stop that parse,
// which its caller reads as "no match" (and whose messages it drops), and
// the run would go on as if the input decided it.
// `EnterProductionLevel` counts one production entered in this way: true
// when entered, and then the caller counts it down again when the
// production ends; `CProductionLevel` does both for its lifetime. `watch`: the stack of the calling
// thread, learnt by the caller, so that the level asks no thread-local record; null asks the
// thread's.
inline bool EnterProductionLevel(CMVStepState& state, const utl::CStackWatch* watch)
{
    std::size_t& nested = state.Run().nestedProductions;
    if (watch ? kProductionNesting.Reached(nested, *watch) : kProductionNesting.Reached(nested)) {
        const std::string text = kProductionNesting.TextAt(nested);
        if (state.IsSubCall() && !state.IsLookAhead()) throw CWhatError(text);
        state.ParseError(text, 0);
        return false;
    }
    ++nested;
    return true;
}

class CProductionLevel {
public:
    explicit CProductionLevel(CMVStepState& state, const utl::CStackWatch* watch = nullptr)
        : m_nested(state.Run().nestedProductions), m_entered(EnterProductionLevel(state, watch))
    {}
    ~CProductionLevel()
    {
        if (m_entered) --m_nested;
    }
    CProductionLevel(const CProductionLevel&) = delete;
    CProductionLevel& operator=(const CProductionLevel&) = delete;
    bool Entered() const { return m_entered; }

private:
    std::size_t& m_nested;  // the run's count, shared by all its parse states
    bool m_entered;
};

inline void EnterEvents(CMVStepState& state, itp::CScopeBase* scope, const CProduction& head)
{
    if (OnEnterProductionFn callback = state.GetOnEnterProduction())
        callback(head.NameText(), head.GetSym());
    if (scope && state.MayHandle(CMVStepState::kEnterProductionEvent) && scope->OnEnterProduction())
        scope->OnEnterProduction(scope);
}

inline void ExitEvents(CMVStepState& state, itp::CScopeBase* scope)
{
    if (OnExitProductionFn callback = state.GetOnExitProduction()) callback();
    if (scope && state.MayHandle(CMVStepState::kExitProductionEvent) && scope->OnExitProduction())
        scope->OnExitProduction(scope);
}

}  // namespace steprun
